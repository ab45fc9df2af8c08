// Drawing from vertex and index buffers, the way D3DX meshes draw: a managed
// vertex buffer on stream 0, a 16-bit index buffer with a base vertex index,
// DrawIndexedPrimitive with a start index and DrawPrimitive with a start
// vertex.
#include "scene_util.h"
#include "scenes.h"

namespace conformance {
namespace {

// Quad k covers a cell of a 2 x 2 grid in clip space, corners in strip order.
void QuadVertices(ColorVertex* v, int k, DWORD color) {
  const float x0 = (k % 2 == 0) ? -0.9f : 0.1f, y1 = (k < 2) ? 0.9f : -0.1f;
  const float x1 = x0 + 0.8f, y0 = y1 - 0.8f;
  const ColorVertex corners[4] = {{x0, y1, 0.5f, color}, {x1, y1, 0.5f, color}, {x0, y0, 0.5f, color},
                                  {x1, y0, 0.5f, color}};
  for (int i = 0; i < 4; ++i) v[i] = corners[i];
}

}  // namespace

bool SceneIndexedBuffers(SceneRun& run) {
  IDirect3DDevice8* d = run.device;
  D3DMATRIX id = Identity();
  SCENE_CHECK(d->SetTransform(D3DTS_WORLD, &id));
  SCENE_CHECK(d->SetTransform(D3DTS_VIEW, &id));
  SCENE_CHECK(d->SetTransform(D3DTS_PROJECTION, &id));
  SCENE_CHECK(d->SetRenderState(D3DRS_LIGHTING, FALSE));
  SCENE_CHECK(d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE));

  // Quads 0-3 one after the other: 16 vertices.
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  bool ok = SUCCEEDED(d->CreateVertexBuffer(16 * sizeof(ColorVertex), D3DUSAGE_WRITEONLY, kColorFvf,
                                            D3DPOOL_MANAGED, &vb)) && vb &&
            SUCCEEDED(d->CreateIndexBuffer(12 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                           &ib)) && ib;
  BYTE* data = nullptr;
  if (ok && SUCCEEDED(vb->Lock(0, 0, &data, 0))) {
    const DWORD colors[4] = {0xFFD04040, 0xFF40D040, 0xFF4040D0, 0xFFD0D040};
    for (int k = 0; k < 4; ++k) QuadVertices(reinterpret_cast<ColorVertex*>(data) + 4 * k, k, colors[k]);
    vb->Unlock();
  } else {
    ok = false;
  }
  // Two triangle lists for a quad: indices 0-3, then 4-7.
  if (ok && SUCCEEDED(ib->Lock(0, 0, &data, 0))) {
    const WORD indices[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
    memcpy(data, indices, sizeof indices);
    ib->Unlock();
  } else {
    ok = false;
  }
  ok = ok && BeginFrame(d, 0xFF181818) && SUCCEEDED(d->SetVertexShader(kColorFvf)) &&
       SUCCEEDED(d->SetStreamSource(0, vb, sizeof(ColorVertex)));
  // Base vertex 4: the first six indices reach quad 1, the next six (start
  // index 6) quad 2. Quad 0 is never drawn.
  ok = ok && SUCCEEDED(d->SetIndices(ib, 4)) &&
       SUCCEEDED(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2)) &&
       SUCCEEDED(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 4, 6, 2));
  // Quad 3 as a strip straight from the buffer, starting at vertex 12.
  ok = ok && SUCCEEDED(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 12, 2)) && SUCCEEDED(d->EndScene());
  d->SetStreamSource(0, nullptr, 0);
  d->SetIndices(nullptr, 0);
  if (ib) ib->Release();
  if (vb) vb->Release();
  return ok;
}

}  // namespace conformance
