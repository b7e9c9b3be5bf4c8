#pragma once
#include <string>

#include "Core/PRef.h"
#include "Core/PTask.h"
#include "Platform/Math/D3DXTypes.h"

class CPGameObject;

// The weapons task: it updates the flying shots once per frame. The application creates it at
// start-up, gives it priority 390 and adds it; it lives until the application releases it.
//
// So far it holds no weapons and no shots: its start reads nothing and its frame has nothing to
// update. The weapon table ("Data\weapons.dat"), its pools and the shots come with the weapons
// themselves.
//
// A singleton: the constructor stores it for GetInstance, the destructor clears it.
class CPWeaponsSystem : public CPTask {
public:
    CPWeaponsSystem();
    ~CPWeaponsSystem() override;
    CPWeaponsSystem(const CPWeaponsSystem&) = delete;
    CPWeaponsSystem& operator=(const CPWeaponsSystem&) = delete;

    static CPWeaponsSystem* GetInstance();

    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPWeaponsSystem"; }
    int GetCategory() const override { return TASK_CATEGORY_LEVEL; }
    void Update() override {}

    // Launches a shot of the named weapon at the position along the direction (for most shots
    // the direction of flight); value 0 or more replaces the shot's damage where the shot has
    // one, -1 keeps it; owner (may be empty) is who fired; target is handed to the shot. Until
    // the weapon table and its shots come, no weapon has a shot and nothing is launched.
    void Fire(const std::string& weaponName, const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
              CPRef<CPGameObject> owner, void* target);
};

extern CPWeaponsSystem* g_weaponsSystem;
