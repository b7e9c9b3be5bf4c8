#pragma once
#include <string>
#include <vector>

#include "Platform/System/WinTypes.h"

// The states an effect pass or a sampler_state block may assign, by the names effect files
// use (case-insensitive), with the device enumeration each maps to and the value names it
// accepts ("SrcAlpha", "CCW", "Modulate").
enum class EFxStateKind { Render, Stage, Sampler, Texture, VertexShader, PixelShader };
enum class EFxValueKind { Dword, Bool, Float, Color, Enum };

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
};
