// Printed forms of the trace: platform names for enumerated values, 0x%08X
// for colours and masks, %.9g for floats (exact round trip).
#include "trace_names.h"

#include <cstdio>
#include <cstring>

#include "device_state.h"

// GCC 12 at -O3 reports -Wrestrict inside std::string's inlined _M_replace
// for "literal" + std::string: the copies it names cannot overlap (a known
// false positive of that compiler). Every function here builds text that way.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace vokd3d8::names {

namespace {

// Turns the values seen in API calls into the text of one trace line. Constant tables pair a
// number with its platform spelling; a linear search picks the name, and a number takes its place
// when the table has none, so an unknown value still prints. The two state value functions first
// look at which state is being set, since that decides whether the same 32 bits are a name, a
// float, a switch or a mask. The structure printers join these small forms into one braced or
// bracketed string and give NULL for a null pointer. Nothing is kept between calls, so they can
// run in any order.
struct Named {
  DWORD value;
  const char* name;
};

// #x takes the argument as it is spelled, before macro expansion, so a constant that is itself a
// macro still yields its own name. The cast brings signed HRESULTs and the various enums to the
// DWORD that Find compares.
#define N(x) {static_cast<DWORD>(x), #x}

// Success is the value 0 and prints as D3D_OK. The search stops at the first match, so if two
// names ever share a value, the earlier one is what the trace shows.
constexpr Named kResults[] = {
    N(D3D_OK), N(D3DERR_INVALIDCALL), N(D3DERR_NOTAVAILABLE), N(D3DERR_DEVICELOST), N(D3DERR_DEVICENOTRESET),
    N(D3DERR_NOTFOUND), N(D3DERR_MOREDATA), N(D3DERR_OUTOFVIDEOMEMORY), N(D3DERR_INVALIDDEVICE),
    N(D3DERR_DRIVERINTERNALERROR), N(D3DERR_WRONGTEXTUREFORMAT), N(D3DERR_UNSUPPORTEDCOLOROPERATION),
    N(D3DERR_UNSUPPORTEDCOLORARG), N(D3DERR_UNSUPPORTEDALPHAOPERATION), N(D3DERR_UNSUPPORTEDALPHAARG),
    N(D3DERR_TOOMANYOPERATIONS), N(D3DERR_CONFLICTINGTEXTUREFILTER), N(D3DERR_UNSUPPORTEDTEXTUREFILTER),
    N(E_NOTIMPL), N(E_NOINTERFACE), N(E_POINTER), N(E_FAIL), N(E_OUTOFMEMORY), N(E_INVALIDARG), N(S_FALSE),
};

// Names the state itself; the value set for it goes through RenderStateValue, which has its own
// switch. A state added here also needs a case there unless hex suits it.
constexpr Named kRenderStates[] = {
    N(D3DRS_ZENABLE), N(D3DRS_FILLMODE), N(D3DRS_SHADEMODE), N(D3DRS_LINEPATTERN), N(D3DRS_ZWRITEENABLE),
    N(D3DRS_ALPHATESTENABLE), N(D3DRS_LASTPIXEL), N(D3DRS_SRCBLEND), N(D3DRS_DESTBLEND), N(D3DRS_CULLMODE),
    N(D3DRS_ZFUNC), N(D3DRS_ALPHAREF), N(D3DRS_ALPHAFUNC), N(D3DRS_DITHERENABLE), N(D3DRS_ALPHABLENDENABLE),
    N(D3DRS_FOGENABLE), N(D3DRS_SPECULARENABLE), N(D3DRS_ZVISIBLE), N(D3DRS_FOGCOLOR), N(D3DRS_FOGTABLEMODE),
    N(D3DRS_FOGSTART), N(D3DRS_FOGEND), N(D3DRS_FOGDENSITY), N(D3DRS_EDGEANTIALIAS), N(D3DRS_ZBIAS),
    N(D3DRS_RANGEFOGENABLE), N(D3DRS_STENCILENABLE), N(D3DRS_STENCILFAIL), N(D3DRS_STENCILZFAIL),
    N(D3DRS_STENCILPASS), N(D3DRS_STENCILFUNC), N(D3DRS_STENCILREF), N(D3DRS_STENCILMASK),
    N(D3DRS_STENCILWRITEMASK), N(D3DRS_TEXTUREFACTOR), N(D3DRS_WRAP0), N(D3DRS_WRAP1), N(D3DRS_WRAP2),
    N(D3DRS_WRAP3), N(D3DRS_WRAP4), N(D3DRS_WRAP5), N(D3DRS_WRAP6), N(D3DRS_WRAP7), N(D3DRS_CLIPPING),
    N(D3DRS_LIGHTING), N(D3DRS_AMBIENT), N(D3DRS_FOGVERTEXMODE), N(D3DRS_COLORVERTEX), N(D3DRS_LOCALVIEWER),
    N(D3DRS_NORMALIZENORMALS), N(D3DRS_DIFFUSEMATERIALSOURCE), N(D3DRS_SPECULARMATERIALSOURCE),
    N(D3DRS_AMBIENTMATERIALSOURCE), N(D3DRS_EMISSIVEMATERIALSOURCE), N(D3DRS_VERTEXBLEND),
    N(D3DRS_CLIPPLANEENABLE), N(D3DRS_SOFTWAREVERTEXPROCESSING), N(D3DRS_POINTSIZE), N(D3DRS_POINTSIZE_MIN),
    N(D3DRS_POINTSPRITEENABLE), N(D3DRS_POINTSCALEENABLE), N(D3DRS_POINTSCALE_A), N(D3DRS_POINTSCALE_B),
    N(D3DRS_POINTSCALE_C), N(D3DRS_MULTISAMPLEANTIALIAS), N(D3DRS_MULTISAMPLEMASK), N(D3DRS_PATCHEDGESTYLE),
    N(D3DRS_PATCHSEGMENTS), N(D3DRS_DEBUGMONITORTOKEN), N(D3DRS_POINTSIZE_MAX),
    N(D3DRS_INDEXEDVERTEXBLENDENABLE), N(D3DRS_COLORWRITEENABLE), N(D3DRS_TWEENFACTOR), N(D3DRS_BLENDOP),
    N(D3DRS_POSITIONORDER), N(D3DRS_NORMALORDER),
};

// Names the stage state, with StageStateValue as the counterpart for its value.
constexpr Named kStageStates[] = {
    N(D3DTSS_COLOROP), N(D3DTSS_COLORARG1), N(D3DTSS_COLORARG2), N(D3DTSS_ALPHAOP), N(D3DTSS_ALPHAARG1),
    N(D3DTSS_ALPHAARG2), N(D3DTSS_BUMPENVMAT00), N(D3DTSS_BUMPENVMAT01), N(D3DTSS_BUMPENVMAT10),
    N(D3DTSS_BUMPENVMAT11), N(D3DTSS_TEXCOORDINDEX), N(D3DTSS_ADDRESSU), N(D3DTSS_ADDRESSV),
    N(D3DTSS_BORDERCOLOR), N(D3DTSS_MAGFILTER), N(D3DTSS_MINFILTER), N(D3DTSS_MIPFILTER),
    N(D3DTSS_MIPMAPLODBIAS), N(D3DTSS_MAXMIPLEVEL), N(D3DTSS_MAXANISOTROPY), N(D3DTSS_BUMPENVLSCALE),
    N(D3DTSS_BUMPENVLOFFSET), N(D3DTSS_TEXTURETRANSFORMFLAGS), N(D3DTSS_ADDRESSW), N(D3DTSS_COLORARG0),
    N(D3DTSS_ALPHAARG0), N(D3DTSS_RESULTARG),
};

// Small enumeration values and four-character codes such as D3DFMT_DXT1 sit side by side. The
// codes are huge numbers, which is why the table is searched and not indexed.
constexpr Named kFormats[] = {
    N(D3DFMT_UNKNOWN), N(D3DFMT_R8G8B8), N(D3DFMT_A8R8G8B8), N(D3DFMT_X8R8G8B8), N(D3DFMT_R5G6B5),
    N(D3DFMT_X1R5G5B5), N(D3DFMT_A1R5G5B5), N(D3DFMT_A4R4G4B4), N(D3DFMT_R3G3B2), N(D3DFMT_A8),
    N(D3DFMT_A8R3G3B2), N(D3DFMT_X4R4G4B4), N(D3DFMT_A2B10G10R10), N(D3DFMT_G16R16), N(D3DFMT_A8P8),
    N(D3DFMT_P8), N(D3DFMT_L8), N(D3DFMT_A8L8), N(D3DFMT_A4L4), N(D3DFMT_V8U8), N(D3DFMT_L6V5U5),
    N(D3DFMT_X8L8V8U8), N(D3DFMT_Q8W8V8U8), N(D3DFMT_V16U16), N(D3DFMT_W11V11U10), N(D3DFMT_A2W10V10U10),
    N(D3DFMT_UYVY), N(D3DFMT_YUY2), N(D3DFMT_DXT1), N(D3DFMT_DXT2), N(D3DFMT_DXT3), N(D3DFMT_DXT4),
    N(D3DFMT_DXT5), N(D3DFMT_D16_LOCKABLE), N(D3DFMT_D32), N(D3DFMT_D15S1), N(D3DFMT_D24S8), N(D3DFMT_D24X8),
    N(D3DFMT_D24X4S4), N(D3DFMT_D16), N(D3DFMT_VERTEXDATA), N(D3DFMT_INDEX16), N(D3DFMT_INDEX32),
};

constexpr Named kPools[] = {N(D3DPOOL_DEFAULT), N(D3DPOOL_MANAGED), N(D3DPOOL_SYSTEMMEM), N(D3DPOOL_SCRATCH)};
constexpr Named kPrimitives[] = {N(D3DPT_POINTLIST), N(D3DPT_LINELIST), N(D3DPT_LINESTRIP),
                                 N(D3DPT_TRIANGLELIST), N(D3DPT_TRIANGLESTRIP), N(D3DPT_TRIANGLEFAN)};
constexpr Named kDeviceTypes[] = {N(D3DDEVTYPE_HAL), N(D3DDEVTYPE_REF), N(D3DDEVTYPE_SW)};
constexpr Named kTransforms[] = {N(D3DTS_VIEW), N(D3DTS_PROJECTION), N(D3DTS_TEXTURE0), N(D3DTS_TEXTURE1),
                                 N(D3DTS_TEXTURE2), N(D3DTS_TEXTURE3), N(D3DTS_TEXTURE4), N(D3DTS_TEXTURE5),
                                 N(D3DTS_TEXTURE6), N(D3DTS_TEXTURE7)};
// Depth testing has three settings, so D3DRS_ZENABLE uses this table where other switches go
// through Bool.
constexpr Named kZb[] = {N(D3DZB_FALSE), N(D3DZB_TRUE), N(D3DZB_USEW)};
constexpr Named kFill[] = {N(D3DFILL_POINT), N(D3DFILL_WIREFRAME), N(D3DFILL_SOLID)};
constexpr Named kShade[] = {N(D3DSHADE_FLAT), N(D3DSHADE_GOURAUD), N(D3DSHADE_PHONG)};
// Serves both the source and the destination blend factor.
constexpr Named kBlend[] = {N(D3DBLEND_ZERO), N(D3DBLEND_ONE), N(D3DBLEND_SRCCOLOR), N(D3DBLEND_INVSRCCOLOR),
                            N(D3DBLEND_SRCALPHA), N(D3DBLEND_INVSRCALPHA), N(D3DBLEND_DESTALPHA),
                            N(D3DBLEND_INVDESTALPHA), N(D3DBLEND_DESTCOLOR), N(D3DBLEND_INVDESTCOLOR),
                            N(D3DBLEND_SRCALPHASAT), N(D3DBLEND_BOTHSRCALPHA), N(D3DBLEND_BOTHINVSRCALPHA)};
constexpr Named kBlendOp[] = {N(D3DBLENDOP_ADD), N(D3DBLENDOP_SUBTRACT), N(D3DBLENDOP_REVSUBTRACT),
                              N(D3DBLENDOP_MIN), N(D3DBLENDOP_MAX)};
constexpr Named kCull[] = {N(D3DCULL_NONE), N(D3DCULL_CW), N(D3DCULL_CCW)};
// Shared by the depth, alpha and stencil comparisons, which take the same enumeration.
constexpr Named kCmp[] = {N(D3DCMP_NEVER), N(D3DCMP_LESS), N(D3DCMP_EQUAL), N(D3DCMP_LESSEQUAL),
                          N(D3DCMP_GREATER), N(D3DCMP_NOTEQUAL), N(D3DCMP_GREATEREQUAL), N(D3DCMP_ALWAYS)};
constexpr Named kFog[] = {N(D3DFOG_NONE), N(D3DFOG_EXP), N(D3DFOG_EXP2), N(D3DFOG_LINEAR)};
constexpr Named kStencilOp[] = {N(D3DSTENCILOP_KEEP), N(D3DSTENCILOP_ZERO), N(D3DSTENCILOP_REPLACE),
                                N(D3DSTENCILOP_INCRSAT), N(D3DSTENCILOP_DECRSAT), N(D3DSTENCILOP_INVERT),
                                N(D3DSTENCILOP_INCR), N(D3DSTENCILOP_DECR)};
constexpr Named kMcs[] = {N(D3DMCS_MATERIAL), N(D3DMCS_COLOR1), N(D3DMCS_COLOR2)};
// The values are not contiguous: the weights run from 0 to 3, then tweening is 255 and
// D3DVBF_0WEIGHTS is 256. Searching by value copes with the gap.
constexpr Named kVbf[] = {N(D3DVBF_DISABLE), N(D3DVBF_1WEIGHTS), N(D3DVBF_2WEIGHTS), N(D3DVBF_3WEIGHTS),
                          N(D3DVBF_TWEENING), N(D3DVBF_0WEIGHTS)};
constexpr Named kTop[] = {
    N(D3DTOP_DISABLE), N(D3DTOP_SELECTARG1), N(D3DTOP_SELECTARG2), N(D3DTOP_MODULATE), N(D3DTOP_MODULATE2X),
    N(D3DTOP_MODULATE4X), N(D3DTOP_ADD), N(D3DTOP_ADDSIGNED), N(D3DTOP_ADDSIGNED2X), N(D3DTOP_SUBTRACT),
    N(D3DTOP_ADDSMOOTH), N(D3DTOP_BLENDDIFFUSEALPHA), N(D3DTOP_BLENDTEXTUREALPHA), N(D3DTOP_BLENDFACTORALPHA),
    N(D3DTOP_BLENDTEXTUREALPHAPM), N(D3DTOP_BLENDCURRENTALPHA), N(D3DTOP_PREMODULATE),
    N(D3DTOP_MODULATEALPHA_ADDCOLOR), N(D3DTOP_MODULATECOLOR_ADDALPHA), N(D3DTOP_MODULATEINVALPHA_ADDCOLOR),
    N(D3DTOP_MODULATEINVCOLOR_ADDALPHA), N(D3DTOP_BUMPENVMAP), N(D3DTOP_BUMPENVMAPLUMINANCE),
    N(D3DTOP_DOTPRODUCT3), N(D3DTOP_MULTIPLYADD), N(D3DTOP_LERP)};
// Holds just the selector part of a texture argument. The modifier bits are split off and appended
// by Argument.
constexpr Named kTa[] = {N(D3DTA_DIFFUSE), N(D3DTA_CURRENT), N(D3DTA_TEXTURE), N(D3DTA_TFACTOR),
                         N(D3DTA_SPECULAR), N(D3DTA_TEMP)};
constexpr Named kAddress[] = {N(D3DTADDRESS_WRAP), N(D3DTADDRESS_MIRROR), N(D3DTADDRESS_CLAMP),
                              N(D3DTADDRESS_BORDER), N(D3DTADDRESS_MIRRORONCE)};
constexpr Named kFilter[] = {N(D3DTEXF_NONE), N(D3DTEXF_POINT), N(D3DTEXF_LINEAR), N(D3DTEXF_ANISOTROPIC),
                             N(D3DTEXF_FLATCUBIC), N(D3DTEXF_GAUSSIANCUBIC)};
// D3DTTFF_PROJECTED is a flag that can be added to a count. Such a sum matches no entry:
// D3DTTFF_COUNT3 with the flag is 259 and prints as 0x00000103, because StageStateValue asks for
// the hex fallback here.
constexpr Named kTtff[] = {N(D3DTTFF_DISABLE), N(D3DTTFF_COUNT1), N(D3DTTFF_COUNT2), N(D3DTTFF_COUNT3),
                           N(D3DTTFF_COUNT4), N(D3DTTFF_PROJECTED)};
#undef N

// Taking the table by reference lets the compiler deduce its length, so no count has to be kept in
// step with the entries. The result points to a string literal, which lives as long as the program
// and must not be freed; nullptr means the value has no name.
template <size_t n>
const char* Find(const Named (&table)[n], DWORD value) {
  for (const Named& e : table)
    if (e.value == value) return e.name;
  return nullptr;
}

// The hex flag matters only when no name is found. With kCull, 2 gives D3DCULL_CW while 7 gives
// "7"; an unnamed HRESULT passes hex and comes out as eight digits, the form in which error codes
// are usually looked up.
template <size_t n>
std::string NameOr(const Named (&table)[n], DWORD value, bool hex = false) {
  if (const char* name = Find(table, value)) return name;
  return hex ? Hex(value) : Uint(value);
}

// Components are parted by spaces, since Line already uses a comma between the arguments of a
// call.
std::string Colour(const D3DCOLORVALUE& c) {
  return "(" + Float(c.r) + " " + Float(c.g) + " " + Float(c.b) + " " + Float(c.a) + ")";
}

std::string Vector(const D3DVECTOR& v) { return "(" + Float(v.x) + " " + Float(v.y) + " " + Float(v.z) + ")"; }

// Splits a texture argument into its selector and two modifier bits. For 0x12 the selector is 2,
// D3DTA_TEXTURE, and bit 0x10 is the complement, so the text is D3DTA_TEXTURE|D3DTA_COMPLEMENT.
std::string Argument(DWORD value) {
  const char* base = Find(kTa, value & D3DTA_SELECTMASK);
  // An unnamed selector or a bit beyond the known modifiers turns the whole value into hex, so
  // that no bit is silently dropped. 0x42 has a valid selector but a stray 0x40, and prints as
  // 0x00000042.
  if (!base || (value & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE))) return Hex(value);
  std::string s = base;
  if (value & D3DTA_COMPLEMENT) s += "|D3DTA_COMPLEMENT";
  if (value & D3DTA_ALPHAREPLICATE) s += "|D3DTA_ALPHAREPLICATE";
  return s;
}

}  // namespace

std::string Uint(DWORD value) { return std::to_string(value); }

std::string Hex(DWORD value) {
  // The text needs 11 bytes: the prefix, eight digits and the terminator.
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", value);
  return buf;
}

std::string Float(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
  return buf;
}

// Anything other than 1 and 0 prints as a number, so a caller that passes 2 for true shows up in
// the trace. A value of -1 goes through the unsigned form and reads 4294967295.
std::string Bool(BOOL value) { return value == TRUE ? "TRUE" : value == FALSE ? "FALSE" : Uint(value); }

// HRESULT is signed and failures are negative; the cast gives the bit pattern that the table
// stores.
std::string Result(HRESULT hr) { return NameOr(kResults, static_cast<DWORD>(hr), true); }
std::string RenderState(DWORD state) { return NameOr(kRenderStates, state); }
std::string StageState(DWORD type) { return NameOr(kStageStates, type); }
// The fallback is hex because an unlisted format may be a four-character code, which keeps one
// character in each byte.
std::string Format(DWORD format) { return NameOr(kFormats, format, true); }
std::string Pool(DWORD pool) { return NameOr(kPools, pool); }
std::string Primitive(DWORD type) { return NameOr(kPrimitives, type); }
std::string DeviceType(DWORD type) { return NameOr(kDeviceTypes, type); }

// World matrices occupy the 256 values from 256 to 511, too many for a table, so their index is
// computed: 259 prints as D3DTS_WORLDMATRIX(3). The plain name is used for index 0. View,
// projection and the texture transforms lie below that range and are looked up.
std::string Transform(DWORD type) {
  if (type == 256) return "D3DTS_WORLD";
  if (type > 256 && type < 512) return "D3DTS_WORLDMATRIX(" + Uint(type - 256) + ")";
  return NameOr(kTransforms, type);
}

// The state decides how the value is read. The same DWORD 1 is D3DZB_TRUE for D3DRS_ZENABLE, TRUE
// for D3DRS_LIGHTING and 0x00000001 for a mask.
std::string RenderStateValue(DWORD state, DWORD value) {
  // For a state the device does not know, no meaning can be given to the value, so it stays a
  // plain decimal number.
  if (!IsKnownRenderState(state)) return Uint(value);
  switch (state) {
    case D3DRS_ZENABLE: return NameOr(kZb, value);
    case D3DRS_FILLMODE: return NameOr(kFill, value);
    case D3DRS_SHADEMODE: return NameOr(kShade, value);
    case D3DRS_SRCBLEND: case D3DRS_DESTBLEND: return NameOr(kBlend, value);
    case D3DRS_CULLMODE: return NameOr(kCull, value);
    case D3DRS_ZFUNC: case D3DRS_ALPHAFUNC: case D3DRS_STENCILFUNC: return NameOr(kCmp, value);
    case D3DRS_FOGTABLEMODE: case D3DRS_FOGVERTEXMODE: return NameOr(kFog, value);
    case D3DRS_STENCILFAIL: case D3DRS_STENCILZFAIL: case D3DRS_STENCILPASS: return NameOr(kStencilOp, value);
    case D3DRS_DIFFUSEMATERIALSOURCE: case D3DRS_SPECULARMATERIALSOURCE: case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
      return NameOr(kMcs, value);
    case D3DRS_VERTEXBLEND: return NameOr(kVbf, value);
    case D3DRS_BLENDOP: return NameOr(kBlendOp, value);
    // These states are on or off. Bool still shows the number if the caller passed something other
    // than 0 or 1.
    case D3DRS_ZWRITEENABLE: case D3DRS_ALPHATESTENABLE: case D3DRS_LASTPIXEL: case D3DRS_DITHERENABLE:
    case D3DRS_ALPHABLENDENABLE: case D3DRS_FOGENABLE: case D3DRS_SPECULARENABLE: case D3DRS_ZVISIBLE:
    case D3DRS_EDGEANTIALIAS: case D3DRS_RANGEFOGENABLE: case D3DRS_STENCILENABLE: case D3DRS_CLIPPING:
    case D3DRS_LIGHTING: case D3DRS_COLORVERTEX: case D3DRS_LOCALVIEWER: case D3DRS_NORMALIZENORMALS:
    case D3DRS_SOFTWAREVERTEXPROCESSING: case D3DRS_POINTSPRITEENABLE: case D3DRS_POINTSCALEENABLE:
    case D3DRS_MULTISAMPLEANTIALIAS: case D3DRS_INDEXEDVERTEXBLENDENABLE:
      return Bool(static_cast<BOOL>(value));
    // The API carries these floats as raw bits in a DWORD, so they must be turned back before
    // printing: 0x42C80000 reads as 100. Printed as an integer it would be 1120403456.
    case D3DRS_FOGSTART: case D3DRS_FOGEND: case D3DRS_FOGDENSITY: case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN: case D3DRS_POINTSCALE_A: case D3DRS_POINTSCALE_B: case D3DRS_POINTSCALE_C:
    case D3DRS_PATCHSEGMENTS: case D3DRS_POINTSIZE_MAX: case D3DRS_TWEENFACTOR:
      return Float(DwordToFloat(value));
    case D3DRS_ALPHAREF: case D3DRS_ZBIAS: case D3DRS_STENCILREF: case D3DRS_PATCHEDGESTYLE:
    case D3DRS_POSITIONORDER: case D3DRS_NORMALORDER:
      return Uint(value);
    // Known states with no case above land here too, such as D3DRS_LINEPATTERN and the D3DRS_WRAP
    // states. A newly added state shows as hex until it gets its own case.
    default:  // colours and masks
      return Hex(value);
  }
}

// Works like RenderStateValue, for one texture stage: the type picks the table or the numeric
// form.
std::string StageStateValue(DWORD type, DWORD value) {
  if (!IsKnownStageState(type)) return Uint(value);
  switch (type) {
    case D3DTSS_COLOROP: case D3DTSS_ALPHAOP: return NameOr(kTop, value);
    case D3DTSS_COLORARG1: case D3DTSS_COLORARG2: case D3DTSS_ALPHAARG1: case D3DTSS_ALPHAARG2:
    // D3DTSS_RESULTARG names a destination but uses the same constants as the sources, so it
    // shares their decoder.
    case D3DTSS_COLORARG0: case D3DTSS_ALPHAARG0: case D3DTSS_RESULTARG:
      return Argument(value);
    case D3DTSS_ADDRESSU: case D3DTSS_ADDRESSV: case D3DTSS_ADDRESSW: return NameOr(kAddress, value);
    case D3DTSS_MAGFILTER: case D3DTSS_MINFILTER: case D3DTSS_MIPFILTER: return NameOr(kFilter, value);
    // Hex is asked for because a count combined with the projected flag has no single name.
    case D3DTSS_TEXTURETRANSFORMFLAGS: return NameOr(kTtff, value, true);
    case D3DTSS_BORDERCOLOR: return Hex(value);
    case D3DTSS_BUMPENVMAT00: case D3DTSS_BUMPENVMAT01: case D3DTSS_BUMPENVMAT10: case D3DTSS_BUMPENVMAT11:
    case D3DTSS_MIPMAPLODBIAS: case D3DTSS_BUMPENVLSCALE: case D3DTSS_BUMPENVLOFFSET:
      return Float(DwordToFloat(value));
    // The low half is a coordinate set and the high half selects generated coordinates. A plain
    // set prints as "1"; once a high bit is present, as in 0x00010000, hex keeps the two halves
    // apart.
    case D3DTSS_TEXCOORDINDEX: return value > 0xFFFF ? Hex(value) : Uint(value);
    default: return Uint(value);
  }
}

// Prints all sixteen elements in row order. With row vectors the translation is therefore in the
// 13th to 15th numbers.
std::string Matrix(const D3DMATRIX* m) {
  if (!m) return "NULL";
  std::string s = "[";
  for (int i = 0; i < 16; ++i) {
    if (i) s += ' ';
    // The division gives the row and the remainder the column: i = 13 reads m[3][1].
    s += Float(m->m[i / 4][i % 4]);
  }
  return s + "]";
}

// Prints every field whatever the light type is, so values that a directional light does not use,
// such as Range and Theta, still appear as the caller left them.
std::string Light(const D3DLIGHT8* l) {
  if (!l) return "NULL";
  // The names are written out in full because the N macro is already undefined at this point.
  static constexpr Named kTypes[] = {{D3DLIGHT_POINT, "D3DLIGHT_POINT"},
                                     {D3DLIGHT_SPOT, "D3DLIGHT_SPOT"},
                                     {D3DLIGHT_DIRECTIONAL, "D3DLIGHT_DIRECTIONAL"}};
  return "{Type=" + NameOr(kTypes, static_cast<DWORD>(l->Type)) + " Diffuse=" + Colour(l->Diffuse) +
         " Specular=" + Colour(l->Specular) + " Ambient=" + Colour(l->Ambient) + " Position=" + Vector(l->Position) +
         " Direction=" + Vector(l->Direction) + " Range=" + Float(l->Range) + " Falloff=" + Float(l->Falloff) +
         " Attenuation0=" + Float(l->Attenuation0) + " Attenuation1=" + Float(l->Attenuation1) +
         " Attenuation2=" + Float(l->Attenuation2) + " Theta=" + Float(l->Theta) + " Phi=" + Float(l->Phi) + "}";
}

std::string Material(const D3DMATERIAL8* m) {
  if (!m) return "NULL";
  return "{Diffuse=" + Colour(m->Diffuse) + " Ambient=" + Colour(m->Ambient) + " Specular=" + Colour(m->Specular) +
         " Emissive=" + Colour(m->Emissive) + " Power=" + Float(m->Power) + "}";
}

std::string Viewport(const D3DVIEWPORT8* v) {
  if (!v) return "NULL";
  return "{X=" + Uint(v->X) + " Y=" + Uint(v->Y) + " Width=" + Uint(v->Width) + " Height=" + Uint(v->Height) +
         " MinZ=" + Float(v->MinZ) + " MaxZ=" + Float(v->MaxZ) + "}";
}

// RECT members are signed, so they bypass Uint: a left edge of -5 must print as -5 and not wrap to
// a large unsigned number.
std::string Rect(const RECT* r) {
  if (!r) return "NULL";
  return "{" + std::to_string(r->left) + " " + std::to_string(r->top) + " " + std::to_string(r->right) + " " +
         std::to_string(r->bottom) + "}";
}

// Covers the whole structure except hDeviceWindow. The multisample type and the presentation
// interval have no table and print in decimal, so D3DPRESENT_INTERVAL_IMMEDIATE, 0x80000000,
// appears as 2147483648.
std::string PresentParameters(const D3DPRESENT_PARAMETERS* p) {
  if (!p) return "NULL";
  static constexpr Named kSwap[] = {{D3DSWAPEFFECT_DISCARD, "D3DSWAPEFFECT_DISCARD"},
                                    {D3DSWAPEFFECT_FLIP, "D3DSWAPEFFECT_FLIP"},
                                    {D3DSWAPEFFECT_COPY, "D3DSWAPEFFECT_COPY"},
                                    {D3DSWAPEFFECT_COPY_VSYNC, "D3DSWAPEFFECT_COPY_VSYNC"}};
  // Usable both for what the caller passed and for a structure filled in by a call, since it just
  // reads the fields as they are at that moment.
  return "{BackBufferWidth=" + Uint(p->BackBufferWidth) + " BackBufferHeight=" + Uint(p->BackBufferHeight) +
         " BackBufferFormat=" + Format(p->BackBufferFormat) + " BackBufferCount=" + Uint(p->BackBufferCount) +
         " MultiSampleType=" + Uint(p->MultiSampleType) + " SwapEffect=" + NameOr(kSwap, p->SwapEffect) +
         " Windowed=" + Bool(p->Windowed) + " EnableAutoDepthStencil=" + Bool(p->EnableAutoDepthStencil) +
         " AutoDepthStencilFormat=" + Format(p->AutoDepthStencilFormat) + " Flags=" + Hex(p->Flags) +
         " FullScreen_RefreshRateInHz=" + Uint(p->FullScreen_RefreshRateInHz) +
         " FullScreen_PresentationInterval=" + Uint(p->FullScreen_PresentationInterval) + "}";
}

std::string DisplayMode(const D3DDISPLAYMODE* m) {
  if (!m) return "NULL";
  return "{Width=" + Uint(m->Width) + " Height=" + Uint(m->Height) + " RefreshRate=" + Uint(m->RefreshRate) +
         " Format=" + Format(m->Format) + "}";
}

// The resource type prints as a number, and MultiSampleType is not part of the text.
std::string SurfaceDesc(const D3DSURFACE_DESC* d) {
  if (!d) return "NULL";
  return "{Format=" + Format(d->Format) + " Type=" + Uint(d->Type) + " Usage=" + Hex(d->Usage) +
         " Pool=" + Pool(d->Pool) + " Size=" + Uint(d->Size) + " Width=" + Uint(d->Width) +
         " Height=" + Uint(d->Height) + "}";
}

}  // namespace vokd3d8::names

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
