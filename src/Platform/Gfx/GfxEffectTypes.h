#pragma once
#include "Platform/System/WinTypes.h"

// The effect-framework types that renderer code names, with the numeric values callers of
// the original interface relied on.

// A parameter, technique or pass: either a handle returned by this effect or a name.
using D3DXHANDLE = const char*;

enum D3DXPARAMETER_CLASS : DWORD {
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};

enum D3DXPARAMETER_TYPE : DWORD {
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_STRING = 4,
    D3DXPT_TEXTURE = 5,
    D3DXPT_TEXTURE1D = 6,
    D3DXPT_TEXTURE2D = 7,
    D3DXPT_TEXTURE3D = 8,
    D3DXPT_TEXTURECUBE = 9,
    D3DXPT_SAMPLER = 10,
    D3DXPT_SAMPLER1D = 11,
    D3DXPT_SAMPLER2D = 12,
    D3DXPT_SAMPLER3D = 13,
    D3DXPT_SAMPLERCUBE = 14,
    D3DXPT_PIXELSHADER = 15,
    D3DXPT_VERTEXSHADER = 16,
};

// Flags of CGfxEffect::Begin. 0 saves every state the technique sets and End restores it.
constexpr DWORD D3DXFX_DONOTSAVESTATE = 1;
constexpr DWORD D3DXFX_DONOTSAVESHADERSTATE = 2;
constexpr DWORD D3DXFX_DONOTSAVESAMPLERSTATE = 4;

// A macro given to effect creation, as "#define Name Definition" would make it. Arrays of
// them end with an entry whose Name is null.
struct D3DXMACRO {
    const char* Name;
    const char* Definition;   // null: defined as nothing
};

enum D3DXINCLUDE_TYPE : DWORD {
    D3DXINC_LOCAL = 0,    // #include "name"
    D3DXINC_SYSTEM = 1,   // #include <name>
};

// The caller's source of included files, shaped like ID3DXInclude. Open gives the bytes of
// the file named in an #include line (parent: the bytes of the file holding that line, null
// for the effect itself); the data stays valid until Close is called with it. A failure code
// from Open makes the #include an error.
class CGfxEffectInclude {
public:
    virtual HRESULT Open(D3DXINCLUDE_TYPE type, const char* fileName, const void* parent, const void** data,
                         UINT* bytes) = 0;
    virtual HRESULT Close(const void* data) = 0;

protected:
    ~CGfxEffectInclude() = default;
};

using ID3DXInclude = CGfxEffectInclude;
using LPD3DXINCLUDE = CGfxEffectInclude*;

// Parameter flag: declared `shared`, so one value serves every effect of a pool.
constexpr DWORD D3DX_PARAMETER_SHARED = 1;

struct D3DXEFFECT_DESC {
    const char* Creator;
    UINT Parameters;
    UINT Techniques;
    UINT Functions;
};

struct D3DXPARAMETER_DESC {
    const char* Name;
    const char* Semantic;   // null when none was declared
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;          // array size, 0 for a single value
    UINT Annotations;
    UINT StructMembers;
    DWORD Flags;
    UINT Bytes;
};

struct D3DXTECHNIQUE_DESC {
    const char* Name;
    UINT Passes;
    UINT Annotations;
};

struct D3DXPASS_DESC {
    const char* Name;
    UINT Annotations;
    const DWORD* pVertexShaderFunction;   // always null: shaders are not kept as byte code
    const DWORD* pPixelShaderFunction;
};
