/*
 * Declares the Direct3D 9 vocabulary the graphics layer uses: result codes, formats, state
 * enumerations, flag bits, plain records and the D3DX texture-loading sentinels, plus three
 * helpers defined in GfxTypes.cpp. Two constexpr builders produce values other declarations rely
 * on: GfxMakeFourCC packs the DXT format codes, and GfxMakeD3DResult builds each error code from a
 * fixed high prefix. The *_COUNT constants size tables for the state enumerations, and each must
 * stay above the largest value of its enumeration. Flag constants are bit masks to be ORed
 * together, while the enumerations are plain codes compared for equality.
 */
#pragma once
#include "Platform/Math/D3DXTypes.h"
#include "Platform/System/WinTypes.h"

// The Direct3D 9 enumerations, flags, records and result codes that the graphics layer keeps in
// its interface, with Direct3D's own names and numeric values, so that renderer code reads as it
// would against Direct3D 9 and numbers stored in data files (render states in effect files,
// vertex formats) keep their meaning.

constexpr DWORD GfxMakeFourCC(char a, char b, char c, char d) {
    // Packs four characters with the first in the lowest byte, so ('D','X','T','1'), bytes 0x44,
    // 0x58, 0x54 and 0x31, gives 0x31545844. Each char goes through BYTE first so a negative char
    // cannot sign-extend into the higher bytes.
    return DWORD(BYTE(a)) | (DWORD(BYTE(b)) << 8) | (DWORD(BYTE(c)) << 16) | (DWORD(BYTE(d)) << 24);
}

// ---- Result codes -------------------------------------------------------------------------
constexpr HRESULT GfxMakeD3DResult(DWORD code) { return static_cast<HRESULT>(0x88760000u | code); }
// Zero, the only success code here. Every code built by GfxMakeD3DResult has its top bit set and
// so tests as FAILED.
constexpr HRESULT D3D_OK = S_OK;
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = GfxMakeD3DResult(2072);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = GfxMakeD3DResult(2073);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = GfxMakeD3DResult(2075);
constexpr HRESULT D3DERR_TOOMANYOPERATIONS = GfxMakeD3DResult(2077);
constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = GfxMakeD3DResult(2081);
constexpr HRESULT D3DERR_NOTFOUND = GfxMakeD3DResult(2150);
constexpr HRESULT D3DERR_MOREDATA = GfxMakeD3DResult(2151);
constexpr HRESULT D3DERR_DEVICELOST = GfxMakeD3DResult(2152);
constexpr HRESULT D3DERR_DEVICENOTRESET = GfxMakeD3DResult(2153);
constexpr HRESULT D3DERR_NOTAVAILABLE = GfxMakeD3DResult(2154);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = GfxMakeD3DResult(380);
constexpr HRESULT D3DERR_INVALIDDEVICE = GfxMakeD3DResult(2155);
// Each code is the prefix ORed with a small number: 2156, hex 0x86C, gives 0x8876086C. Numbers
// stay below 0x10000, so they never disturb the prefix.
constexpr HRESULT D3DERR_INVALIDCALL = GfxMakeD3DResult(2156);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = GfxMakeD3DResult(2087);
constexpr HRESULT D3DERR_WASSTILLDRAWING = GfxMakeD3DResult(540);
constexpr HRESULT D3DXERR_INVALIDDATA = GfxMakeD3DResult(2905);

// ---- Formats, pools, usage, locks ---------------------------------------------------------
enum D3DFORMAT : DWORD {
    // In the texture loader, 0 doubles as no preference, and the file's format is kept.
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,   // bytes in memory: B, G, R, A (a D3DCOLOR as a little-endian DWORD)
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_A8 = 28,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A8B8G8R8 = 32,
    D3DFMT_X8B8G8R8 = 33,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D16 = 80,
    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    // The DXT codes are their four-character codes, so they lie far above the small numbered
    // formats, and GfxFormatBytesPerPixel returns 0 for them.
    D3DFMT_DXT1 = GfxMakeFourCC('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = GfxMakeFourCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = GfxMakeFourCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = GfxMakeFourCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = GfxMakeFourCC('D', 'X', 'T', '5'),
    // Same value as D3DX_FROM_FILE. As a requested texture format, it keeps the file's format.
    D3DFMT_FROM_FILE = 0xfffffffdu,
};

// D3DXCreateTextureFromFileInMemory creates its textures in D3DPOOL_MANAGED.
enum D3DPOOL : DWORD { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };

enum D3DRESOURCETYPE : DWORD {
    // FillInfo reports D3DRTYPE_CUBETEXTURE for a six-face image and D3DRTYPE_TEXTURE otherwise.
    D3DRTYPE_SURFACE = 1, D3DRTYPE_VOLUME = 2, D3DRTYPE_TEXTURE = 3, D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5, D3DRTYPE_VERTEXBUFFER = 6, D3DRTYPE_INDEXBUFFER = 7,
};

// Usage and lock values are single bits to be ORed. The texture loaders clear
// D3DUSAGE_RENDERTARGET from whatever usage they are given.
constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_SOFTWAREPROCESSING = 0x10;
constexpr DWORD D3DUSAGE_DONOTCLIP = 0x20;
constexpr DWORD D3DUSAGE_POINTS = 0x40;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;
constexpr DWORD D3DUSAGE_AUTOGENMIPMAP = 0x400;

constexpr DWORD D3DLOCK_READONLY = 0x10;
constexpr DWORD D3DLOCK_NOSYSLOCK = 0x800;
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
constexpr DWORD D3DLOCK_DISCARD = 0x2000;
constexpr DWORD D3DLOCK_DONOTWAIT = 0x4000;
constexpr DWORD D3DLOCK_NO_DIRTY_UPDATE = 0x8000;

enum D3DMULTISAMPLE_TYPE : DWORD {
    D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_NONMASKABLE = 1, D3DMULTISAMPLE_2_SAMPLES = 2,
    D3DMULTISAMPLE_4_SAMPLES = 4, D3DMULTISAMPLE_8_SAMPLES = 8, D3DMULTISAMPLE_16_SAMPLES = 16,
};

// The texture loader fills cube faces 0 to 5 in this order, so face i of a six-face file lands on
// the face with value i.
enum D3DCUBEMAP_FACES : DWORD {
    D3DCUBEMAP_FACE_POSITIVE_X = 0, D3DCUBEMAP_FACE_NEGATIVE_X = 1, D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3, D3DCUBEMAP_FACE_POSITIVE_Z = 4, D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

// ---- Device creation and presentation -----------------------------------------------------
enum D3DDEVTYPE : DWORD { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3, D3DDEVTYPE_NULLREF = 4 };
// GfxWindowedPresentParameters uses D3DSWAPEFFECT_DISCARD.
enum D3DSWAPEFFECT : DWORD { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum D3DBACKBUFFER_TYPE : DWORD { D3DBACKBUFFER_TYPE_MONO = 0 };

constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x2;
constexpr DWORD D3DCREATE_MULTITHREADED = 0x4;
constexpr DWORD D3DCREATE_PUREDEVICE = 0x10;
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;
// Only the top bit is set, unlike DEFAULT and ONE. GfxWindowedPresentParameters uses this value.
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
constexpr DWORD D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL = 0x2;
constexpr UINT D3DADAPTER_DEFAULT = 0;
constexpr UINT D3D_SDK_VERSION = 32;

// The only device capability bit GfxFillDeviceCaps sets.
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;

// An opaque window: the platform window layer creates it (an OpenGL-capable window) and hands
// it over; engine code never sees the windowing library behind it.
struct GfxWindow;
using GfxWindowHandle = GfxWindow*;
using HWND = GfxWindowHandle;

// GfxWindowedPresentParameters value-initialises this record, so fields it does not set, such as
// MultiSampleType and Flags, read 0.
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    // An opaque GfxWindow pointer under the HWND name, not an operating-system handle.
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    // Holds one of the D3DPRESENT_INTERVAL_* values.
    UINT PresentationInterval;
};

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

// The capabilities the renderer reads; the rest of Direct3D's record is left out.
struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD DevCaps;
    // GfxFillDeviceCaps reports 8192 for both sides.
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxAnisotropy;
    // GfxFillDeviceCaps sets this and MaxTextureBlendStages to GFX_MAX_TEXTURE_STAGES, 8, not to
    // GFX_MAX_SAMPLERS.
    DWORD MaxSimultaneousTextures;
    DWORD MaxTextureBlendStages;
    DWORD MaxActiveLights;
    // Set to GFX_MAX_LIGHTS, 30, by GfxFillDeviceCaps.
    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
    // GfxFillDeviceCaps reports a single vertex stream.
    DWORD MaxStreams;
    DWORD VertexShaderVersion;
    DWORD PixelShaderVersion;
};

// ---- Records ------------------------------------------------------------------------------
struct D3DRECT {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

struct D3DVIEWPORT9 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
};

// Pitch is a signed byte count per row. pBits points at the locked memory between a lock and its
// unlock.
struct D3DLOCKED_RECT {
    INT Pitch;
    void* pBits;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width;
    UINT Height;
};

struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    DWORD FVF;
};

struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
};

enum D3DLIGHTTYPE : DWORD { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

// Direct3D's plain vector, colour and matrix records are the math layer's types, so that D3DX
// values assign straight into lights, materials and transforms.
using D3DVECTOR = D3DXVECTOR3;
using D3DCOLORVALUE = D3DXCOLOR;
using D3DMATRIX = D3DXMATRIX;

struct D3DLIGHT9 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range;
    float Falloff;
    float Attenuation0;
    float Attenuation1;
    float Attenuation2;
    float Theta;
    float Phi;
};

struct D3DMATERIAL9 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};

// ---- Render states ------------------------------------------------------------------------
enum D3DRENDERSTATETYPE : DWORD {
    // Values are sparse, from 7 up to 209, and all lie below GFX_RENDER_STATE_COUNT.
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    D3DRS_FOGSTART = 36,      // float bits, as Direct3D stores them
    D3DRS_FOGEND = 37,        // float bits
    D3DRS_FOGDENSITY = 38,    // float bits
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_POINTSIZE = 154,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
    D3DRS_SCISSORTESTENABLE = 174,
    D3DRS_SLOPESCALEDEPTHBIAS = 175,
    D3DRS_BLENDFACTOR = 193,  // the constant colour of D3DBLEND_BLENDFACTOR
    D3DRS_DEPTHBIAS = 195,
    D3DRS_SEPARATEALPHABLENDENABLE = 206,
    D3DRS_SRCBLENDALPHA = 207,
    D3DRS_DESTBLENDALPHA = 208,
    D3DRS_BLENDOPALPHA = 209,
};
constexpr DWORD GFX_RENDER_STATE_COUNT = 256;   // every D3DRENDERSTATETYPE is below this

enum D3DZBUFFERTYPE : DWORD { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum D3DFILLMODE : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum D3DCULL : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
// Comparison codes start at 1, as do the fill, shade, cull and blend codes, so 0 is none of them.
enum D3DCMPFUNC : DWORD {
    D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5, D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8,
};
enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7, D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9, D3DBLEND_INVDESTCOLOR = 10, D3DBLEND_SRCALPHASAT = 11,
    D3DBLEND_BOTHSRCALPHA = 12, D3DBLEND_BOTHINVSRCALPHA = 13, D3DBLEND_BLENDFACTOR = 14,
    D3DBLEND_INVBLENDFACTOR = 15,
};
enum D3DBLENDOP : DWORD {
    D3DBLENDOP_ADD = 1, D3DBLENDOP_SUBTRACT = 2, D3DBLENDOP_REVSUBTRACT = 3, D3DBLENDOP_MIN = 4, D3DBLENDOP_MAX = 5,
};
enum D3DFOGMODE : DWORD { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum D3DMATERIALCOLORSOURCE : DWORD { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };

// ---- Texture stages and samplers ----------------------------------------------------------
enum D3DTEXTURESTAGESTATETYPE : DWORD {
    // Sparse values from 1 to 32, which is why GFX_STAGE_STATE_COUNT is 33, one more than the
    // largest.
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
    D3DTSS_CONSTANT = 32,
};
constexpr DWORD GFX_STAGE_STATE_COUNT = 33;

enum D3DTEXTUREOP : DWORD {
    D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5, D3DTOP_MODULATE4X = 6, D3DTOP_ADD = 7, D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9, D3DTOP_SUBTRACT = 10, D3DTOP_ADDSMOOTH = 11, D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13, D3DTOP_BLENDFACTORALPHA = 14, D3DTOP_BLENDTEXTUREALPHAPM = 15,
    D3DTOP_BLENDCURRENTALPHA = 16, D3DTOP_PREMODULATE = 17, D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
    D3DTOP_MODULATECOLOR_ADDALPHA = 19, D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
    D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21, D3DTOP_BUMPENVMAP = 22, D3DTOP_BUMPENVMAPLUMINANCE = 23,
    D3DTOP_DOTPRODUCT3 = 24, D3DTOP_MULTIPLYADD = 25, D3DTOP_LERP = 26,
};

// The low four bits, D3DTA_SELECTMASK, pick the argument source, and the higher bits are modifiers
// ORed onto it. D3DTA_TEXTURE | D3DTA_COMPLEMENT is 0x12, and 0x12 & D3DTA_SELECTMASK gives back
// 2, the texture.
constexpr DWORD D3DTA_SELECTMASK = 0x0f;
constexpr DWORD D3DTA_DIFFUSE = 0x00;
constexpr DWORD D3DTA_CURRENT = 0x01;
constexpr DWORD D3DTA_TEXTURE = 0x02;
constexpr DWORD D3DTA_TFACTOR = 0x03;
constexpr DWORD D3DTA_SPECULAR = 0x04;
constexpr DWORD D3DTA_TEMP = 0x05;
constexpr DWORD D3DTA_CONSTANT = 0x06;
constexpr DWORD D3DTA_COMPLEMENT = 0x10;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;

enum D3DSAMPLERSTATETYPE : DWORD {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    D3DSAMP_MIPMAPLODBIAS = 8,
    D3DSAMP_MAXMIPLEVEL = 9,
    D3DSAMP_MAXANISOTROPY = 10,
    D3DSAMP_SRGBTEXTURE = 11,
};
// Above the largest sampler state, D3DSAMP_SRGBTEXTURE at 11.
constexpr DWORD GFX_SAMPLER_STATE_COUNT = 14;

enum D3DTEXTUREADDRESS : DWORD {
    D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3, D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5,
};
enum D3DTEXTUREFILTERTYPE : DWORD {
    D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2, D3DTEXF_ANISOTROPIC = 3,
    D3DTEXF_PYRAMIDALQUAD = 6, D3DTEXF_GAUSSIANQUAD = 7,
};

// Texture stages of the fixed-function emulation (their stage states and texture transforms).
constexpr DWORD GFX_MAX_TEXTURE_STAGES = 8;
// Textures and sampler states: the 16 samplers pixel shaders of model 2.0 and later read. The
// fixed-function emulation blends the first GFX_MAX_TEXTURE_STAGES of them.
constexpr DWORD GFX_MAX_SAMPLERS = 16;
constexpr DWORD GFX_MAX_LIGHTS = 30;   // lights enabled at once in the fixed-function emulation

// ---- Transforms and primitives ------------------------------------------------------------
enum D3DTRANSFORMSTATETYPE : DWORD {
    // Texture transforms sit at 16 plus the stage, 16 and 17 here, and the world matrix at 256.
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE1 = 17,
    D3DTS_WORLD = 256,
};

enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1, D3DPT_LINELIST = 2, D3DPT_LINESTRIP = 3, D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5, D3DPT_TRIANGLEFAN = 6,
};

// Clear flags are bits to OR: target and depth together are 0x3.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

// ---- Flexible vertex formats --------------------------------------------------------------
constexpr DWORD D3DFVF_XYZ = 0x002;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
// Masks the position bits: D3DFVF_XYZ & mask is 0x002 and D3DFVF_XYZRHW & mask is 0x004, so the
// position kind is read by comparing the masked value.
constexpr DWORD D3DFVF_POSITION_MASK = 0x400e;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_PSIZE = 0x020;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
// (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT gives the number of texture-coordinate
// sets: D3DFVF_TEX2, 0x200, gives 2.
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xf00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX0 = 0x000;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;

// ---- D3DX texture creation ----------------------------------------------------------------
constexpr UINT D3DX_DEFAULT = 0xffffffffu;
// The three D3DX sentinels fill the top of the UINT range, 0xfffffffd to 0xffffffff. ChooseSize
// and ChooseLevels compare against them before treating a value as a size or count.
constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xfffffffeu;
constexpr UINT D3DX_FROM_FILE = 0xfffffffdu;
// Filter kinds are small codes; D3DX_FILTER_DITHER is a separate high bit ORed onto one of them.
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;
constexpr DWORD D3DX_FILTER_DITHER = 0x80000;

// FillInfo copies the decoder's file format into ImageFileFormat.
enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0, D3DXIFF_JPG = 1, D3DXIFF_TGA = 2, D3DXIFF_PNG = 3, D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5, D3DXIFF_DIB = 6, D3DXIFF_HDR = 7, D3DXIFF_PFM = 8,
};

// Filled by FillInfo from the decoded file: Depth is always 1, and ResourceType tells a cube map
// from a plain texture.
struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// Bytes per pixel of an uncompressed format, 0 for block-compressed and unknown ones.
UINT GfxFormatBytesPerPixel(D3DFORMAT format);

// The caps of the OpenGL device (a HAL device with hardware transform and lighting, shader
// model 3), with 16x anisotropic filtering: every OpenGL 3.3 implementation we run on offers
// it, and a device's own caps report what its context has.
void GfxFillDeviceCaps(D3DCAPS9* caps);

// Present parameters of a windowed device on window: an A8R8G8B8 back buffer of width x
// height, a D16 depth buffer, immediate presentation, no multisampling.
D3DPRESENT_PARAMETERS GfxWindowedPresentParameters(UINT width, UINT height, HWND window);
