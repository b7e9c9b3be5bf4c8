// Sound tables ("Data\Sounds\Sounds.dat") over any bytes, read by the audio system on OpenAL
// Soft's null output, beside the sound files a table may name: a mono one, a stereo one (which
// cannot be 3D) and a damaged one. Every name then gives the same sound each time it is asked
// for, and every sound of the table stops and rewinds. One audio system serves the whole run:
// opening an output costs far more than reading a table.
#include <stdlib.h>

#include <cstdint>
#include <memory>

#include "Core/Base/PObject.h"
#include "FuzzSupport.h"
#include "Platform/Audio/AudioTestSupport.h"
#include "Sound/NAudio.h"

namespace {

// Null when no output opens: then nothing of a table is read.
CNAudio* Audio() {
    static std::unique_ptr<CNAudio> audio = [] {
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("ALSOFT_LOGLEVEL", "0", 1);
        const CTempDir& folder = fuzzsupport::Folder();
        folder.Write("Data/Sounds/click.wav", audiotest::Wav(1, 22050, 16, audiotest::Sine16(64, 1, 22050)));
        folder.Write("Data/Sounds/stereo.wav", audiotest::Wav(2, 22050, 16, audiotest::Sine16(64, 2, 22050)));
        folder.Write("Data/Sounds/damaged.wav", audiotest::Wav(1, 22050, 16, "").substr(0, 30));
        auto made = std::make_unique<CNAudio>();
        if (!made->Init(nullptr))
            made.reset();
        return made;
    }();
    return audio.get();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CNAudio* audio = Audio();
    if (!audio)
        return 0;
    fuzzsupport::WriteInput("Data/Sounds/Sounds.dat", data, size);
    audio->ReadSoundTable();
    for (const char* name : {"click", "engine", "horn", "semi;colon", "damaged", "stereo3d", "twice", ""}) {
        if (audio->GetSound(name) != audio->GetSound(name))
            fuzzsupport::Violated("a name gave two different sounds");
    }
    audio->StopTableSounds();
    audio->ClearSounds();
    CollectGarbage();
    return 0;
}
