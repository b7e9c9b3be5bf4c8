#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gfx/GfxEffectTypes.h"
#include "Platform/Math/D3DXTypes.h"

class CGfxBaseTexture;
class CGfxDevice;
class CGfxEffectPool;
struct SGfxEffectData;

// A Direct3D 9 effect (.fx) on the device, shaped like ID3DXEffect: parameters, techniques
// of passes that set device states, and HLSL shaders run as the device's shader programs.
//
// Handles: a D3DXHANDLE given to a call is either a handle this effect returned or a name.
// Calls return S_OK, or D3DERR_INVALIDCALL for an unknown handle, a value of the wrong type,
// or a call out of order (BeginPass outside Begin/End, ...). Nothing throws.
//
// A pass may set both shaders, neither (fixed-function), or only one: the missing stage is
// then a plain stand-in (vertices pre-transformed or transformed by the device's world, view
// and projection, without lighting; or diffuse colour times the texture of stage 0). As in
// Direct3D, the stand-ins read those device states at each draw, so a SetTransform or
// SetTexture between BeginPass and a draw needs no CommitChanges. Names beginning with qrfx_
// are the stand-ins' own. A pass's shader states may also name a shader variable
// ("VertexShader = (vs);"), or an element of a shader array picked by a parameter
// ("VertexShader = (vsArray[Bones]);"): the element is chosen at BeginPass and again at
// CommitChanges, an index beyond the array reading its last element.
class CGfxEffect {
public:
    CGfxEffect(const CGfxEffect&) = delete;
    CGfxEffect& operator=(const CGfxEffect&) = delete;

    UINT AddRef();
    UINT Release();
    // A new reference to the device.
    HRESULT GetDevice(CGfxDevice** device);
    HRESULT GetPool(CGfxEffectPool** pool);

    HRESULT GetDesc(D3DXEFFECT_DESC* desc);
    // parent null: the top-level parameter of that index / name; null when there is none.
    D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index);
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name);
    D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic);
    HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc);
    // Annotations of a parameter, technique or pass; read them with GetString/GetFloat/...
    D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index);
    D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, const char* name);

    D3DXHANDLE GetTechnique(UINT index);
    D3DXHANDLE GetTechniqueByName(const char* name);
    HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc);
    D3DXHANDLE GetPass(D3DXHANDLE technique, UINT index);
    HRESULT GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc);

    // The first valid technique after `technique` (null: from the first) in *next, or null
    // in *next when there is none (S_FALSE). Valid: every pass's states and values are known
    // and its shaders compiled and linked on this device.
    HRESULT FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next);
    HRESULT ValidateTechnique(D3DXHANDLE technique);
    HRESULT SetTechnique(D3DXHANDLE technique);
    D3DXHANDLE GetCurrentTechnique();

    // Values. Conversions follow the effect framework: numbers convert between float, int
    // and bool; a matrix fills the parameter's rows and columns from the top-left.
    HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes);
    HRESULT GetValue(D3DXHANDLE parameter, void* data, UINT bytes);
    HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix);
    HRESULT GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix);
    HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector);
    HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector);
    HRESULT SetFloat(D3DXHANDLE parameter, float value);
    HRESULT GetFloat(D3DXHANDLE parameter, float* value);
    HRESULT SetFloatArray(D3DXHANDLE parameter, const float* values, UINT count);
    HRESULT GetFloatArray(D3DXHANDLE parameter, float* values, UINT count);
    HRESULT SetInt(D3DXHANDLE parameter, INT value);
    HRESULT GetInt(D3DXHANDLE parameter, INT* value);
    HRESULT SetBool(D3DXHANDLE parameter, BOOL value);
    HRESULT GetBool(D3DXHANDLE parameter, BOOL* value);
    // The effect holds a reference on the texture (null clears).
    HRESULT SetTexture(D3DXHANDLE parameter, CGfxBaseTexture* texture);
    // A new reference (or null) in *texture.
    HRESULT GetTexture(D3DXHANDLE parameter, CGfxBaseTexture** texture);
    // A string parameter's or annotation's text, valid while the effect lives.
    HRESULT GetString(D3DXHANDLE parameter, const char** text);

    // Starts the current technique; *passes gets its pass count. Flags 0 saves every device
    // state the technique's passes set (textures, samplers and the shader program included)
    // and End restores them; D3DXFX_DONOTSAVESTATE, ..._DONOTSAVESHADERSTATE and
    // ..._DONOTSAVESAMPLERSTATE leave those out.
    HRESULT Begin(UINT* passes, DWORD flags);
    // Sets the pass's states, textures, shader program and parameter values on the device.
    HRESULT BeginPass(UINT pass);
    // Sends parameter values set since BeginPass to the device.
    HRESULT CommitChanges();
    HRESULT EndPass();
    HRESULT End();

    // The device's reset protocol: call OnLostDevice before CGfxDevice::Reset and
    // OnResetDevice after it. An effect holds no default-pool resource, so both only end a
    // Begin that is still open (its saved states are dropped, not restored).
    HRESULT OnLostDevice();
    HRESULT OnResetDevice();

private:
    friend HRESULT D3DXCreateEffect(CGfxDevice*, const void*, UINT, const D3DXMACRO*, CGfxEffectInclude*, DWORD,
                                    CGfxEffectPool*, CGfxEffect**, std::string*);
    CGfxEffect();
    ~CGfxEffect();
    static HRESULT Create(CGfxDevice* device, const void* data, UINT size, const D3DXMACRO* defines,
                          CGfxEffectInclude* include, DWORD flags, CGfxEffectPool* pool, CGfxEffect** effect,
                          std::string* errors);

    UINT m_refs = 1;
    std::unique_ptr<SGfxEffectData> m_data;
};

using ID3DXEffect = CGfxEffect;
using LPD3DXEFFECT = CGfxEffect*;

// Creates an effect from the bytes of an effect file on the device. The text is preprocessed
// first (see CFxPreprocessor): defines adds macros (null, or ended by a null Name), include
// gives the files of #include lines (null: an #include fails); flags must be 0. With a pool,
// the parameters declared `shared` take their values from the pool. On success S_OK with one
// reference in *effect; *errors (when not null) gets the compiler's warnings, such as those of
// techniques that did not compile. On failure (a preprocessor or syntax error, an unknown
// state or value, a missing function, a shared parameter whose type differs from the pool's,
// no technique that compiles) an HRESULT failure code, null in *effect and the messages, one
// per line, in *errors.
HRESULT D3DXCreateEffect(CGfxDevice* device, const void* data, UINT size, const D3DXMACRO* defines,
                         CGfxEffectInclude* include, DWORD flags, CGfxEffectPool* pool, CGfxEffect** effect,
                         std::string* errors);
