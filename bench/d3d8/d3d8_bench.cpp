// Frames per second of the reference device on a reference scene: twelve
// lit, textured, alpha-blended spheres of 750 triangles each (9 000 in all)
// covering about a third of the screen, drawn with the viewer's states; and
// the cost of Clear + Present alone; and a large vertex buffer made and
// filled once, as a loader does with a big mesh. Arguments: width, height, threads
// (VOK_D3D8_THREADS; 0 leaves it unset: the device's default for the CPUs
// the process may use).
#include <benchmark/benchmark.h>
#include <d3d8.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Eight packed floats, 32 bytes, in the order position, normal, texture coordinates. Both the
// order and the size must agree with the format code 0x112 used in BuildSphere and SetStates, and
// with the stride given to SetStreamSource.
struct Vertex {
  float x, y, z, nx, ny, nz, u, v;
};

constexpr int kParts = 12, kSlices = 25, kStacks = 15;  // 2 * 25 * 15 = 750 triangles per part

// Holds raw interface pointers and has no destructor, so after a successful Create the caller ends
// with one call to Destroy.
struct Scene {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  IDirect3DTexture8* texture = nullptr;
  UINT vertices = 0, triangles = 0;

  // The thread count reaches the device through the environment, so it is set before the device is
  // made and removed right after, on failure too; otherwise a later scene with threads 0 would
  // inherit it. BuildSphere has to run before SetStates, which binds the buffers it makes.
  bool Create(UINT width, UINT height, int threads) {
    if (threads > 0) setenv("VOK_D3D8_THREADS", std::to_string(threads).c_str(), 1);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    const bool ok = d3d && d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                             &device) == D3D_OK;
    unsetenv("VOK_D3D8_THREADS");
    if (!ok) return false;
    BuildSphere();
    BuildTexture();
    SetStates();
    return true;
  }

  // Builds a latitude and longitude grid of 16 x 26 = 416 vertices. The last column repeats the
  // positions of the first, up to rounding, because u must run to 1 there instead of jumping back
  // to 0. On a unit sphere the position doubles as the normal.
  void BuildSphere() {
    std::vector<Vertex> v;
    std::vector<WORD> idx;
    constexpr float kPi = 3.14159265f;
    for (int i = 0; i <= kStacks; ++i) {
      const float phi = kPi * static_cast<float>(i) / kStacks;
      for (int j = 0; j <= kSlices; ++j) {
        const float theta = 2 * kPi * static_cast<float>(j) / kSlices;
        const float nx = std::sin(phi) * std::cos(theta), ny = std::cos(phi), nz = std::sin(phi) * std::sin(theta);
        v.push_back({nx, ny, nz, nx, ny, nz, static_cast<float>(j) / kSlices, static_cast<float>(i) / kStacks});
      }
    }
    for (int i = 0; i < kStacks; ++i)
      for (int j = 0; j < kSlices; ++j) {
        // a is a grid point and b the one a row further on. For i = 1, j = 0 they are 26 and 52,
        // giving triangles 26, 27, 52 and 52, 27, 53. The highest index is 415, well within a
        // WORD. In the first row a and a + 1 are both the pole, so the first triangle of each pair
        // there has no area, yet it still counts among the 750.
        const WORD a = static_cast<WORD>(i * (kSlices + 1) + j), b = static_cast<WORD>(a + kSlices + 1);
        idx.insert(idx.end(), {a, static_cast<WORD>(a + 1), b, b, static_cast<WORD>(a + 1), static_cast<WORD>(b + 1)});
      }
    vertices = static_cast<UINT>(v.size());
    triangles = static_cast<UINT>(idx.size() / 3);
    device->CreateVertexBuffer(vertices * sizeof(Vertex), D3DUSAGE_WRITEONLY, 0x112, D3DPOOL_MANAGED, &vb);
    device->CreateIndexBuffer(static_cast<UINT>(idx.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                              &ib);
    BYTE* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, v.data(), v.size() * sizeof(Vertex));
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, idx.data(), idx.size() * 2);
    ib->Unlock();
  }

  void BuildTexture() {
    // Zero levels asks for the whole mip chain, nine levels from 256 x 256 down to 1 x 1, and the
    // loop below fills each of them.
    device->CreateTexture(256, 256, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level) {
      D3DSURFACE_DESC desc;
      texture->GetLevelDesc(level, &desc);
      D3DLOCKED_RECT lr;
      texture->LockRect(level, &lr, nullptr, 0);
      for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x) {
          // Squares are 8 texels wide at every level rather than scaled down with it, so levels of
          // 8 x 8 and smaller hold just the second colour. Both colours have an alpha below 255,
          // which keeps blending at work on every texel.
          const uint32_t c = ((x / 8 + y / 8) & 1) ? 0xE0F0C080u : 0xC0604020u;
          // Rows are stepped by Pitch, which may be larger than four bytes times the width.
          std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + 4 * x, &c, 4);
        }
      texture->UnlockRect(level);
    }
  }

  // Sets what stays the same from frame to frame. View and projection are left at their identity
  // defaults, so the world matrix of each part maps straight into clip space.
  void SetStates() {
    // An orthographic view of the unit-radius spheres, scaled into place per part.
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF3C3C3C);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // The world matrix scales the spheres, which would change the length of the normals and with
    // it the brightness.
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Texture alpha times material alpha: 0xE0 gives about 0.88 * 0.85 = 0.75, and 0xC0 about
    // 0.64.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.8f, 0.8f, 0.8f, 0.0f};
    light.Ambient = {0.2f, 0.2f, 0.2f, 0.0f};
    light.Direction = {0.3f, -0.4f, 1.0f};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetVertexShader(0x112);
    device->SetStreamSource(0, vb, sizeof(Vertex));
    device->SetIndices(ib, 0);
  }

  void DrawFrame() {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    device->BeginScene();
    // Radius 0.188 in clip space: twelve discs cover a third of the screen.
    for (int part = 0; part < kParts; ++part) {
      D3DMATRIX world{};
      world._11 = world._22 = 0.188f;
      world._33 = 0.2f;
      // Four columns and three rows: part 0 lands at (-0.75, -0.6) and part 11 at (0.75, 0.6). The
      // spacing of 0.5 and 0.6 exceeds the diameter of 0.376, so no two spheres overlap. Depth
      // runs from 0.3 to 0.7, inside the 0 to 1 clip range.
      world._41 = -0.75f + 0.5f * static_cast<float>(part % 4);
      world._42 = -0.6f + 0.6f * static_cast<float>(part / 4);
      world._43 = 0.5f;
      world._44 = 1.0f;
      device->SetTransform(D3DTS_WORLD, &world);
      D3DMATERIAL8 m{};
      m.Diffuse = {0.9f, 0.8f, 0.7f, 0.85f};
      m.Ambient = m.Diffuse;
      m.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
      m.Power = 50.0f;
      device->SetMaterial(&m);
      device->SetTexture(0, texture);
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertices, 0, triangles);
    }
    // Drops the device's hold on the texture, so Destroy only has to unbind the vertex and index
    // buffers.
    device->SetTexture(0, nullptr);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }

  // Unbinds the buffers first, since the device keeps references to what is bound, then releases
  // the resources, the device and last the Direct3D object. The pointers are not cleared, so a
  // second call would release them again.
  void Destroy() {
    if (device) {
      device->SetStreamSource(0, nullptr, 0);
      device->SetIndices(nullptr, 0);
    }
    if (texture) texture->Release();
    if (vb) vb->Release();
    if (ib) ib->Release();
    if (device) device->Release();
    if (d3d) d3d->Release();
  }
};

// The scene is built before the loop, so only DrawFrame is timed.
void Frame(benchmark::State& state) {
  Scene scene;
  if (!scene.Create(static_cast<UINT>(state.range(0)), static_cast<UINT>(state.range(1)),
                    static_cast<int>(state.range(2)))) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) scene.DrawFrame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = static_cast<double>(kParts * scene.triangles);
  scene.Destroy();
}

// Builds the same scene but draws none of it. Each of its size and thread combinations also occurs
// in Frame, so the two can be compared directly.
void ClearPresent(benchmark::State& state) {
  Scene scene;
  if (!scene.Create(static_cast<UINT>(state.range(0)), static_cast<UINT>(state.range(1)),
                    static_cast<int>(state.range(2)))) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    scene.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    scene.device->BeginScene();
    scene.device->EndScene();
    scene.device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  scene.Destroy();
}

// A vertex buffer of range(0) MiB created, written once through Lock and
// released: what loading a large mesh costs the device.
void FillBuffer(benchmark::State& state) {
  Scene scene;
  if (!scene.Create(640, 480, 1)) {
    state.SkipWithError("no device");
    return;
  }
  // MiB to bytes: 32 becomes 33554432. The result is a 32-bit UINT, so the argument must stay
  // below 4096.
  const UINT bytes = static_cast<UINT>(state.range(0)) << 20;
  for (auto _ : state) {
    IDirect3DVertexBuffer8* vb = nullptr;
    BYTE* data = nullptr;
    if (scene.device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &vb) != D3D_OK ||
        vb->Lock(0, 0, &data, 0) != D3D_OK) {
      state.SkipWithError("no buffer");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    // Writes every byte, so the cost of touching the memory is part of the time.
    std::memset(data, 0x5a, bytes);
    benchmark::DoNotOptimize(data);
    vb->Unlock();
    vb->Release();
  }
  // The product is taken in 64 bits; at 32 MiB a round, 128 iterations already reach 4 GiB.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  scene.Destroy();
}

}  // namespace

// Threads 0 is the default; the others make the frame time against
// threads and resolution (bench/plot-frame-times.py draws it).
void FrameArgs(benchmark::internal::Benchmark* b) {
  // Two sizes by seven thread counts make 14 runs; the order width, height, threads is the one
  // Frame reads through range(0) to range(2).
  for (const auto& size : {std::pair{640, 480}, std::pair{1920, 1080}})
    for (int threads : {0, 1, 2, 3, 4, 6, 8}) b->Args({size.first, size.second, threads});
}
// Wall-clock time, because CPU time by default covers the calling thread alone and would miss work
// done on others.
BENCHMARK(Frame)
    ->ArgNames({"w", "h", "threads"})
    ->Apply(FrameArgs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ClearPresent)
    ->ArgNames({"w", "h", "threads"})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(FillBuffer)->ArgName("MiB")->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
