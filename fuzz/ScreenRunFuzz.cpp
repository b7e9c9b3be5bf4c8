// An interface screen past its reader, as the game shows it: the input's screen file takes the
// place of the sample's menu (Data\Interface\menu1024.int), the sample's scripts run
// (the main script creates and activates the screen and asks for its drawing every frame; the
// screen's own script takes its clicks), keyboard and mouse reach it through the input task, and
// the renderer draws it on a recording device, fonts and texture included.
//
// Input: the screen file; a zero byte may end it and start the frames' input, 4 bytes a frame
// (at most 64 frames, one more frame after the last): mouse x and y movement (signed, 8 pixels a
// step), the buttons (bits 0 to 2 held, bit 3 wheel towards the user, bit 4 away), and a key
// code whose state flips (0: none).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "WorldFuzzSupport.h"

namespace {

constexpr std::size_t FRAME_BYTES = 4;
constexpr int MAX_FRAMES = 64;
// A screen of many controls is a search for the cost of its quads, not for faults in what a
// screen holds.
constexpr std::size_t MAX_SCREEN_BYTES = 32768;

worldfuzz::CWorld& World() {
    static worldfuzz::CWorld world;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string screen = input.substr(0, split);
    const std::string events = split == std::string::npos ? std::string() : input.substr(split + 1);
    if (screen.size() > MAX_SCREEN_BYTES)
        return 0;
    worldfuzz::CWorld& world = World();
    world.Data().Write("Data/Interface/menu1024.int", screen);
    const int frames = static_cast<int>(std::min<std::size_t>(events.size() / FRAME_BYTES, MAX_FRAMES)) + 1;

    world.BeginInput();
    if (CPRef<CPLuaScript> main = world.Scripts()->GetScript("main")) {
        main->SetPriority(20);
        g_taskKernel->AddTask(main);
    }
    worldfuzz::SInputState& state = world.Input();
    world.RunFrames(frames, [](int) { return 1.0f / 60.0f; }, [&](int frame) {
        state.mouse = DIMOUSESTATE{};
        if (static_cast<std::size_t>(frame + 1) * FRAME_BYTES > events.size())
            return;
        const auto* bytes = reinterpret_cast<const uint8_t*>(events.data()) + static_cast<std::size_t>(frame) * FRAME_BYTES;
        state.mouse.lX = static_cast<int8_t>(bytes[0]) * 8;
        state.mouse.lY = static_cast<int8_t>(bytes[1]) * 8;
        for (int button = 0; button < 3; ++button)
            state.mouse.rgbButtons[button] = (bytes[2] >> button) & 1 ? DI_KEY_DOWN : 0;
        state.mouse.lZ = (bytes[2] & 0x08) ? -WHEEL_DELTA : (bytes[2] & 0x10) ? WHEEL_DELTA : 0;
        if (bytes[3] != 0)
            state.keys[bytes[3]] ^= DI_KEY_DOWN;
    });
    world.EndInput();
    return 0;
}
