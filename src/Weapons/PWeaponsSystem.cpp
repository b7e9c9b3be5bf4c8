#include "Weapons/PWeaponsSystem.h"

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
