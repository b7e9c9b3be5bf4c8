// The sky files of Data\Clouds through the sky: the input is split at its first three zero bytes
// into the skyscape file, the cloud-type file, a cloud-set file and a cloud file (named as the
// seeds name them: skyscape1.txt, types.txt, set.txt, cloud.txt). The sky is loaded over a
// recording device and a level, prewarmed as the renderer does, and run through frames long
// enough to change its cloud type. Every frame must end; the values it hands on stay numbers
// where the files gave numbers.
// Inputs above 4 KB are skipped: every sky quad holds its own buffers of about 1 MB, and a long
// file of quads is a memory search, not a reader one.
#include <cstdint>
#include <memory>
#include <string>

#include "Core/Base/PLog.h"
#include "DynamicSky/PSkyscape.h"
#include "Level/Race/PLevel.h"
#include "Platform/System/Rand.h"
#include "Render/RenderTestSupport.h"

namespace {

constexpr std::size_t MAX_INPUT_BYTES = 4096;
const char* const SKY_FILES[] = {"Data/Clouds/skyscape1.txt", "Data/Clouds/types.txt", "Data/Clouds/set.txt",
                                 "Data/Clouds/cloud.txt"};

struct SWorld {
    SWorld() {
        GetLog()->SetSink([](int, const std::string&) {});
        if (!harness.Start())
            __builtin_trap();
    }
    CRenderHarness harness;
    CPLevel level;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MAX_INPUT_BYTES)
        return 0;
    static SWorld world;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t end = i < 3 ? input.find('\0', start) : std::string::npos;
        world.harness.Data().Put(SKY_FILES[i], start <= input.size() ? input.substr(start, end - start) : std::string());
        start = end == std::string::npos ? input.size() + 1 : end + 1;
    }
    QrSrand(7);
    g_sunPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    {
        auto sky = std::make_unique<CPSkyscape>();
        sky->Load("skyscape1.txt");
        for (int i = 0; i < 10; ++i)
            sky->Render(0.01f);
        sky->SetStartFlags(1, 0);
        for (float frameTime : {0.01f, 0.02f, 500.0f, 500.0f, 1.0e6f})
            sky->Render(frameTime);
        world.harness.Device()->ClearRecord();
    }
    CollectGarbage();
    return 0;
}
