/*
 * Holds what the rocket shots share: Init reads the parameters into fields and into one trail
 * emission request that is reused for every particle. Subclass clones call CopyRocketFrom after
 * CopyShotFrom. TakeDamage lets a launch value override the damage, ReportHit tells the hit
 * object's owner and fires the explosion, and EmitTrail emits a single trail particle.
 */
#include "Weapons/PRocketBase.h"

#include <cstdio>

#include "Core/GameObject/PRayQuery.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptFunctions.h"
#include "Script/Host/PScriptManager.h"

bool CPRocketBase::Init(const CPShotParameters& parameters) {
    LoadModel(Parameter(parameters, 0));
    m_isPlayerShot = IsPlayerSide(Parameter(parameters, 1));
    m_speed = FloatParameter(parameters, 2);
    m_damage = FloatParameter(parameters, 3);
    m_explosionWeapon = Parameter(parameters, 4);
    m_trail.typeName = Parameter(parameters, 5);
    m_trail.startSize = FloatParameter(parameters, 6);
    m_trail.lifetime = FloatParameter(parameters, 7);
    // Every trail particle fades.
    m_trail.isFading = true;
    m_trailInterval = FloatParameter(parameters, 8);
    m_reach = FloatParameter(parameters, 9);
    // The negated test also rejects NaN.
    if (!(m_trailInterval > 0.0f))
        return Reject("trail interval %s is not above 0", Parameter(parameters, 8).c_str());
    return CPShot::Init(parameters);
}

void CPRocketBase::CopyRocketFrom(const CPRocketBase& source) {
    // m_trailTime is not copied, because each launch resets it.
    m_isPlayerShot = source.m_isPlayerShot;
    m_speed = source.m_speed;
    m_damage = source.m_damage;
    m_explosionWeapon = source.m_explosionWeapon;
    m_trail.typeName = source.m_trail.typeName;
    m_trail.startSize = source.m_trail.startSize;
    m_trail.lifetime = source.m_trail.lifetime;
    m_trail.isFading = source.m_trail.isFading;
    m_trailInterval = source.m_trailInterval;
    m_reach = source.m_reach;
}

void CPRocketBase::TakeDamage(float value) {
    // A negative value, such as -1, keeps the configured damage.
    if (value >= 0.0f)
        m_damage = value;
}

void CPRocketBase::ReportHit(const CPRayQuery& query) {
    CPGameObject* owner = query.hitOwner.Get();
    // With no owner there is no script message and no bleeding, but the explosion still fires.
    if (owner) {
        if (CPRef<CPLuaScript> script = owner->GetScript()) {
            if (CPScriptManager* scripts = CPScriptManager::GetInstance()) {
                char damage[64];
                // The damage is written with two decimals, so 12.5 becomes "12.50".
                std::snprintf(damage, sizeof(damage), "%.2f", static_cast<double>(m_damage));
                scripts->SendCommandByObject(script, "shot", ScriptAddressText(owner) + "," +
                                                                 ScriptAddressText(query.hitObject.Get()) + "," + damage);
            }
        }
        owner->SetBleeding(true);
    }
    // The explosion fires at the hit point, along the rocket's direction, with the launch value.
    FireWeapon(m_explosionWeapon, HitPoint(query), GetDirection(), GetValue());
}

void CPRocketBase::EmitTrail(const D3DXVECTOR3& position) {
    m_trail.position = position;
    EmitParticle(m_trail);
}
