/*
 * Places a mine as a physics body at the launch point and removes it once its lifetime runs out or
 * once an object with a creature controller comes within the trigger radius from its shop record.
 * Init fills the record, the explosion weapon, the lifetime and the timer flag, and Clone copies
 * all of them. Launch must run before Update, because it resets the age and adds the body to the
 * simulation. Each exit path calls Remove and then returns false from Update, so the caller can
 * drop the shot.
 */
#include "Weapons/PMineShot.h"

#include "Core/GameObject/PPhysicData.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Physics/PhysBody.h"
#include "Vehicles/PPhysics.h"

namespace {

constexpr int MINE_MATERIAL = 1;

}  // namespace

bool CPMineShot::Init(const CPShotParameters& parameters) {
    // Reset first, so a weapon name missing from the catalogue cannot keep a record from an
    // earlier Init.
    m_record = CPMineInfo();
    if (CPGameData* data = CPGameData::GetInstance())
        if (const CPMineInfo* record = data->GetMines().Find(GetWeaponName()))
            m_record = *record;
    m_explosionWeapon = Parameter(parameters, 0);
    m_lifetime = FloatParameter(parameters, 1);
    // Only the exact text "timer" sets the flag.
    m_hasTimer = Parameter(parameters, 2) == "timer";
    LoadModel(GetWeaponName() + ".rdf");
    return CPShot::Init(parameters);
}

CPRef<CPShot> CPMineShot::Clone() {
    CPRef<CPMineShot> copy = new CPMineShot(GetWeaponName());
    copy->CopyShotFrom(*this);
    copy->m_record = m_record;
    copy->m_explosionWeapon = m_explosionWeapon;
    copy->m_lifetime = m_lifetime;
    copy->m_hasTimer = m_hasTimer;
    return copy;
}

void CPMineShot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
                        CPRef<CPGameObject>, void*) {
    // The mine is placed, not turned: the base launch is not used, but its value is kept.
    SetValue(value);
    LaunchPosition() = position;
    Direction() = direction;
    SetPosition(position);
    SetRotation(D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f));
    UpdateTransforms();
    // A reused clone starts a full lifetime again.
    m_age = 0.0f;
    const CPRef<CPPhysicData> physics = GetPhysicData();
    // Without physic data the mine stays placed but has no body, and Update still counts its age.
    if (!physics)
        return;
    physics->AddToPhysics(MINE_MATERIAL);
    if (g_physics)
        g_physics->ActivateObject(CPRef<CPGameObject>(this));
    if (CPhysBody* body = physics->GetRigidBody())
        body->ApplyImpulse(direction, position);
}

void CPMineShot::Remove() {
    if (const CPRef<CPPhysicData> physics = GetPhysicData()) {
        physics->RemoveFromPhysics();
        if (g_physics)
            g_physics->DeactivateObject(CPRef<CPGameObject>(this));
    }
}

bool CPMineShot::Update(float seconds) {
    m_age += seconds;
    // With a lifetime of 10 and steps of 0.5 seconds, the age reaches 10 on the 20th Update. A
    // lifetime of 0 or less ends the mine on its first Update.
    if (m_age >= m_lifetime) {
        if (m_hasTimer)
            FireWeapon(m_explosionWeapon, GetPosition(), D3DXVECTOR3(0.0f, 0.0f, 1.0f), -1.0f);
        Remove();
        return false;
    }
    const CPRaceState* level = CPRaceState::GetInstance();
    if (!level)
        return true;
    CPGameObjectSet objects;
    level->CollectObjectsInRange(GetPosition(), static_cast<float>(m_record.stats[TRIGGER_RADIUS_STAT]), objects);
    for (const CPRef<CPGameObject>& object : objects) {
        // The first object in range with a creature controller sets the mine off, and the rest are
        // not looked at.
        if (object->GetCreatureController()) {
            FireWeapon(m_explosionWeapon, GetPosition(), D3DXVECTOR3(0.0f, 0.0f, 5.0f), GetValue());
            Remove();
            return false;
        }
    }
    return true;
}
