// Music files over any bytes, through the music stream on OpenAL Soft's null output. A file
// either opens or is refused; an open one plays from its start, seeks to its middle and past its
// end, and reports a duration and a position that are finite and not negative.
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "Platform/Audio/MusicStream.h"
#include "Platform/Audio/SoundDevice.h"

namespace {

// One device for the whole run, on the null output (no sound card, no real-time mixing cost).
CSoundDevice* Device() {
    static std::unique_ptr<CSoundDevice> device = [] {
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("ALSOFT_LOGLEVEL", "0", 1);
        std::unique_ptr<CSoundDevice> made;
        if (FAILED(CSoundDevice::Create(made)))
            made.reset();
        return made;
    }();
    return device.get();
}

void CheckTime(HRESULT result, double seconds, const char* what) {
    if (SUCCEEDED(result) && (!std::isfinite(seconds) || seconds < 0.0))
        fuzzsupport::Violated(what);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSoundDevice* device = Device();
    if (!device)
        return 0;
    fuzzsupport::WriteInput("Data/Music/fuzz.ogg", data, size);
    std::unique_ptr<CMusicStream> stream;
    if (FAILED(device->CreateMusicStream(stream)))
        return 0;
    if (FAILED(stream->RenderFile(fuzzsupport::Folder().Path() + "/Data/Music/fuzz.ogg")))
        return 0;
    double duration = 0.0;
    CheckTime(stream->GetDuration(&duration), duration, "a duration that is no time");
    stream->Run();
    stream->Update();
    stream->SetPosition(duration / 2.0);
    stream->Update();
    double position = 0.0;
    CheckTime(stream->GetPosition(&position), position, "a position that is no time");
    stream->SetPosition(duration + 1.0);
    stream->Update();
    long code = 0;
    while (stream->GetEvent(&code) == S_OK) {
    }
    stream->Stop();
    return 0;
}
