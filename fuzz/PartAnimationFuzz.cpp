// The part-animation reader on any bytes: tracks read whole or not at all, then played, looping
// and not, over short and long frames.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPartAnimation.h"
#include "Render/PRenderObjectLibrary.h"
#include "RenderFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CPRenderObjectLibrary library;
    renderfuzz::DataFolder();
    if (!renderfuzz::Put("Data/Animations/p.prt", data, size))
        return 0;
    std::unordered_map<std::string, CPRef<CPPartAnimation>> tracks;
    const bool isRead = library.LoadPartAnimations("p.prt", tracks);
    // A refused file gives no tracks at all.
    if (!isRead && !tracks.empty())
        __builtin_trap();
    CPRef<CPGameObject> target = new CPGameObject("target");
    for (auto& [name, track] : tracks) {
        if (name.size() > 260 || track->GetKeys().size() != track->GetDurations().size())
            __builtin_trap();
        track->SetTarget(target.Get());
        for (bool isLooping : {false, true}) {
            track->SetLoop(isLooping);
            track->Start();
            for (float dt : {0.016f, 0.5f, 1e5f}) {
                g_deltaTime = dt;
                track->Update();
            }
            track->Stop();
        }
    }
    g_deltaTime = 0.0f;
    tracks.clear();
    target = nullptr;
    CollectGarbage();
    return 0;
}
