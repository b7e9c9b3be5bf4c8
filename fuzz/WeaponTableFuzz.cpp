// The weapon table over any bytes: every line that is taken must give a template that fires,
// flies and ends without touching memory it does not own, with no level, physics or renderer
// present. Each weapon is fired once and the shots are stepped for a few seconds. However the
// table's weapons fire each other, one Fire and one frame launch at most the system's budget,
// and the shots alive never pass the bound, though shots that come back add more every frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Platform/Math/D3DXMath.h"
#include "Weapons/PShot.h"
#include "Weapons/PWeaponsSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        CPRef<CPWeaponsSystem> system = new CPWeaponsSystem();
        system->ReadTable(data, size);
        std::vector<std::string> names;
        for (const auto& [name, pool] : system->GetPools())
            names.push_back(name);
        CPRef<CPGameObject> owner = new CPGameObject("owner");
        const auto launchedBeyondBounds = [&](std::size_t before) {
            const std::size_t alive = system->GetActiveShots().size();
            return alive > before + CPWeaponsSystem::SHOT_BUDGET || alive > CPWeaponsSystem::SHOTS_ALIVE_BOUND;
        };
        for (const std::string& name : names) {
            const std::size_t before = system->GetActiveShots().size();
            system->Fire(name, D3DXVECTOR3(1.0f, 2.0f, 3.0f), D3DXVECTOR3(0.0f, 1.0f, 0.2f), -1.0f, owner, nullptr);
            if (launchedBeyondBounds(before))
                std::abort();
        }
        g_deltaTime = 0.25f;
        for (int frame = 0; frame < 20; ++frame) {
            const std::size_t before = system->GetActiveShots().size();
            system->Update();
            if (launchedBeyondBounds(before))
                std::abort();
        }
        system->ReleaseShots();
    }
    CollectGarbage();
    return 0;
}
