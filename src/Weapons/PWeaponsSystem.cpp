#include "Weapons/PWeaponsSystem.h"

#include "Core/PGameObject.h"

CPWeaponsSystem* g_weaponsSystem = nullptr;

CPWeaponsSystem::CPWeaponsSystem() {
    g_weaponsSystem = this;
}

CPWeaponsSystem::~CPWeaponsSystem() {
    if (g_weaponsSystem == this)
        g_weaponsSystem = nullptr;
}

CPWeaponsSystem* CPWeaponsSystem::GetInstance() {
    return g_weaponsSystem;
}

void CPWeaponsSystem::Fire(const std::string& weaponName, const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                           float value, CPRef<CPGameObject> owner, void* target) {
    (void)weaponName, (void)position, (void)direction, (void)value, (void)owner, (void)target;
}
