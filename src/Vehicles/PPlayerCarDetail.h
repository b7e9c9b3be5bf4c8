#pragma once
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/Rand.h"
#include "Render/PParticleEmission.h"
#include "Script/Host/PScriptManager.h"
#include "Vehicles/PCar.h"

// What the files of CPPlayerCar share (its damage, drawing, bonuses, weapons and update).
namespace PlayerCarDetail {

inline constexpr float PI = 3.14159265f;
inline constexpr float HALF_PI = 1.5707964f;
inline const char* const REAR_FLARES[] = {"lflarerear", "rflarerear"};
// rand() / 32767: a fresh uniform draw in [0, 1].
inline float Random() { return float(QrRand()) * 0.00003051851f; }

inline void Send(const char* script, const char* command, const char* params) {
    CPScriptManager::Send(script, command, params);
}

inline D3DXVECTOR3 WorldPosition(const CPGameObject& object) {
    const D3DXMATRIX& world = object.GetWorldMatrix();
    return D3DXVECTOR3(world._41, world._42, world._43);
}

inline void EmitParticle(const CPParticleEmission& request) { CPCar::EmitParticle(request); }

}  // namespace PlayerCarDetail
