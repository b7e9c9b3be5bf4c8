#pragma once
#include <string>
#include <vector>

#include "Platform/System/WinTypes.h"

class CGfxDevice;

// The states an effect pass or a sampler_state block may assign, by the names effect files
// use (case-insensitive), with the device enumeration each maps to and the value names it
// accepts ("SrcAlpha", "CCW", "Modulate").
//
// Kinds beyond the device's render, stage and sampler states: Transform (WorldTransform[n],
// ViewTransform, ...; id the D3DTRANSFORMSTATETYPE, plus the index), Material and Light (id an
// EFxMaterialField / EFxLightField; a light's index is its number), LightEnable[n],
// SamplerBinding (Sampler[n] = (s): the sampler parameter's states and texture on stage n),
// Fvf, and Ignored: states with no counterpart on this device (shader constant registers,
// clip planes, N-patches), accepted so that their passes still work.
enum class EFxStateKind {
    Render, Stage, Sampler, Texture, VertexShader, PixelShader,
    Transform, Material, Light, LightEnable, SamplerBinding, Fvf, Ignored,
};
// Vector: float components (a colour value, a position); Matrix: 16 floats, row after row.
enum class EFxValueKind { Dword, Bool, Float, Color, Enum, Vector, Matrix };

enum class EFxMaterialField : DWORD { Diffuse, Ambient, Specular, Emissive, Power };
enum class EFxLightField : DWORD {
    Type, Diffuse, Specular, Ambient, Position, Direction, Range, Falloff,
    Attenuation0, Attenuation1, Attenuation2, Theta, Phi,
};

struct SFxStateInfo {
    const char* name;
    EFxStateKind kind;
    DWORD id;                     // D3DRENDERSTATETYPE, D3DTEXTURESTAGESTATETYPE or D3DSAMPLERSTATETYPE
    EFxValueKind valueKind;
    const struct SFxValueName* names;   // value names of an Enum state (null-terminated list)
};

struct SFxValueName {
    const char* name;
    DWORD value;
};

class CGfxEffectStates {
public:
    // The state of that name, or null when effect files have no such state.
    static const SFxStateInfo* Find(const std::string& name);
    // The value a name stands for in an assignment to `state` (true/false for every state).
    static bool FindValue(const SFxStateInfo& state, const std::string& name, DWORD* value);
    // The device value of evaluated components: float bits for Float states, a D3DCOLOR for
    // colours given as 3 or 4 components (0..1), an unsigned number otherwise. Values out of
    // range are clamped; false for an empty value.
    static bool ToDword(const SFxStateInfo& state, const std::vector<double>& values, DWORD* value);

    // Sets a Render, Stage, Sampler, Transform, Material, Light, LightEnable or Fvf state on
    // the device from evaluated components (index: the [n] written, 0 when none). A material
    // or light field changes only that field of the device's current material or light (a
    // light never set starts as Direct3D's default, white and directional along +z). False,
    // leaving the device as it was, when the value has the wrong number of components or
    // the device refuses it; other kinds are left to the caller.
    static bool Apply(CGfxDevice* device, const SFxStateInfo& state, DWORD index, const std::vector<double>& values);
};
