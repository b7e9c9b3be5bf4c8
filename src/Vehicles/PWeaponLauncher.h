#pragma once
#include <string>

#include "Core/Base/PRef.h"
#include "Platform/Math/D3DXTypes.h"

class CPGameObject;

// How the cars and their collision handling fire a weapon of the weapon table by name. The
// weapons system, which stands above the vehicles, implements this and installs itself for its
// lifetime; while none is installed (no weapons system, or one whose table could not be read)
// GetInstance is null and nothing is fired.
class CPWeaponLauncher {
public:
    // The installed launcher, or null.
    static CPWeaponLauncher* GetInstance();
    // Null removes it.
    static void SetInstance(CPWeaponLauncher* launcher);

    // Launches one shot of the named weapon at the position (world units). What the direction
    // means depends on the weapon's shot type (mostly the direction of flight; for debris the
    // impulse). A value of 0 or more replaces the damage of the weapons that have one; -1 keeps
    // the table's. The owner is the object that fires (may be empty); the target is passed
    // through to the shot untouched. A name the table does not define fires nothing.
    virtual void Fire(const std::string& weaponName, const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                      float value, CPRef<CPGameObject> owner, void* target) = 0;

protected:
    ~CPWeaponLauncher() = default;
};
