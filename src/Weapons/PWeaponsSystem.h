#pragma once
#include <string>

#include "Core/PTask.h"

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
};

extern CPWeaponsSystem* g_weaponsSystem;
