#include "Platform/Audio/SoundBuffer.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "Platform/Audio/SoundDevice.h"
#include "Platform/Audio/SoundListener.h"

namespace {
audiotest::OpenAlConfig g_config;

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

// A buffer filled with the bytes given.
std::unique_ptr<CSoundBuffer> MakeBuffer(CSoundDevice& device, const WAVEFORMATEX& format, const std::string& data,
                                         DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY) {
    DSBUFFERDESC desc;
    desc.dwFlags = flags;
    desc.dwBufferBytes = static_cast<DWORD>(data.size());
    desc.lpwfxFormat = &format;
    std::unique_ptr<CSoundBuffer> buffer;
    if (FAILED(device.CreateSoundBuffer(desc, buffer)))
        return nullptr;
    void* memory = nullptr;
    DWORD bytes = 0;
    EXPECT_EQ(buffer->Lock(&memory, &bytes), S_OK);
    EXPECT_EQ(bytes, data.size());
    std::memcpy(memory, data.data(), bytes);
    EXPECT_EQ(buffer->Unlock(), S_OK);
    return buffer;
}

std::unique_ptr<CSoundDevice> OpenDevice() {
    std::unique_ptr<CSoundDevice> device;
    EXPECT_EQ(CSoundDevice::Create(device), S_OK);
    return device;
}

DWORD Position(const CSoundBuffer& buffer) {
    DWORD play = 0;
    buffer.GetCurrentPosition(&play, nullptr);
    return play;
}

bool IsPlaying(const CSoundBuffer& buffer) {
    DWORD status = 0;
    buffer.GetStatus(&status);
    return (status & DSBSTATUS_PLAYING) != 0;
}
}

TEST(SoundBuffer, RejectsFormatsAndSizesItCannotPlay) {
    auto device = OpenDevice();
    ASSERT_TRUE(device);
    const WAVEFORMATEX mono16 = Pcm(1, 22050, 16), stereo8 = Pcm(2, 22050, 8), mono24 = Pcm(1, 22050, 24);
    WAVEFORMATEX adpcm = Pcm(1, 22050, 4);
    adpcm.wFormatTag = 2;
    const struct {
        const char* what;
        const WAVEFORMATEX* format;
        DWORD bytes;
        DWORD flags;
        HRESULT want;
    } cases[] = {
        {"mono 16-bit", &mono16, 4000, 0, S_OK},
        {"stereo 8-bit", &stereo8, 4000, 0, S_OK},
        {"mono 3D", &mono16, 4000, DSBCAPS_CTRL3D, S_OK},
        {"stereo 3D", &stereo8, 4000, DSBCAPS_CTRL3D, DSERR_BADFORMAT},
        {"24-bit", &mono24, 4000, 0, DSERR_BADFORMAT},
        {"compressed", &adpcm, 4000, 0, DSERR_BADFORMAT},
        {"no format", nullptr, 4000, 0, DSERR_INVALIDPARAM},
        {"empty", &mono16, 0, 0, DSERR_INVALIDPARAM},
        {"too large", &mono16, DSBSIZE_MAX + 1, 0, DSERR_INVALIDPARAM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DSBUFFERDESC desc;
        desc.dwFlags = c.flags;
        desc.dwBufferBytes = c.bytes;
        desc.lpwfxFormat = c.format;
        std::unique_ptr<CSoundBuffer> buffer;
        EXPECT_EQ(device->CreateSoundBuffer(desc, buffer), c.want);
        EXPECT_EQ(buffer != nullptr, c.want == S_OK);
    }
}

TEST(SoundBuffer, StopKeepsThePositionAndPlayGoesOnFromIt) {
    auto device = OpenDevice();
    ASSERT_TRUE(device);
    // Five seconds: long enough never to end during the test, even on a loaded machine.
    auto buffer = MakeBuffer(*device, Pcm(1, 22050, 16), audiotest::Sine16(110250, 1, 22050));
    ASSERT_TRUE(buffer);

    ASSERT_EQ(buffer->Play(0, 0, 0), S_OK);
    // Far enough in (over a second) that a restart from 1000 bytes stays clearly behind it,
    // however late the checks run.
    ASSERT_TRUE(audiotest::WaitFor([&] { return Position(*buffer) > 50000; }, 4000));
    DWORD before = Position(*buffer);
    // Playing again does not restart.
    ASSERT_EQ(buffer->Play(0, 0, 0), S_OK);
    EXPECT_GE(Position(*buffer), before);

    ASSERT_EQ(buffer->Stop(), S_OK);
    EXPECT_FALSE(IsPlaying(*buffer));
    DWORD stopped = Position(*buffer);
    EXPECT_GE(stopped, before);
    audiotest::SleepMs(50);
    EXPECT_EQ(Position(*buffer), stopped);

    ASSERT_EQ(buffer->Play(0, 0, 0), S_OK);
    EXPECT_TRUE(IsPlaying(*buffer));
    EXPECT_GE(Position(*buffer), stopped);

    // A position set while stopped is where the next play starts.
    buffer->Stop();
    ASSERT_EQ(buffer->SetCurrentPosition(1001), S_OK);
    EXPECT_EQ(Position(*buffer), 1000u);   // whole samples
    ASSERT_EQ(buffer->Play(0, 0, 0), S_OK);
    DWORD restarted = Position(*buffer);
    EXPECT_GE(restarted, 1000u);
    EXPECT_LT(restarted, stopped);
    EXPECT_EQ(buffer->SetCurrentPosition(220500), DSERR_INVALIDPARAM);
}

TEST(SoundBuffer, OnceEndsAndLoopingGoesOn) {
    auto device = OpenDevice();
    ASSERT_TRUE(device);
    // A second once, so that it still plays when checked right after a Play however loaded the
    // machine is; 50 ms looping.
    auto once = MakeBuffer(*device, Pcm(1, 22050, 16), audiotest::Sine16(22050, 1, 22050));
    auto looping = MakeBuffer(*device, Pcm(2, 22050, 8), std::string(2204, '\x80'));
    ASSERT_TRUE(once && looping);
    once->Play(0, 0, 0);
    looping->Play(0, 0, DSBPLAY_LOOPING);
    DWORD status = 0;
    looping->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);

    EXPECT_TRUE(audiotest::WaitFor([&] { return !IsPlaying(*once); }, 5000));
    audiotest::SleepMs(150);
    EXPECT_TRUE(IsPlaying(*looping));
    // A sound that ran to its end plays again from the start.
    once->Play(0, 0, 0);
    EXPECT_TRUE(IsPlaying(*once));
    EXPECT_LT(Position(*once), 22050u);   // within its first half
}

TEST(SoundBuffer, LostBufferIsReportedUntilRestored) {
    auto device = OpenDevice();
    ASSERT_TRUE(device);
    auto buffer = MakeBuffer(*device, Pcm(1, 22050, 16), audiotest::Sine16(1000, 1, 22050));
    ASSERT_TRUE(buffer);
    buffer->SimulateLoss(1);
    DWORD status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
    EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_BUFFERLOST);
    void* memory = nullptr;
    DWORD bytes = 0;
    EXPECT_EQ(buffer->Lock(&memory, &bytes), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Restore(), S_OK);
    buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(buffer->Play(0, 0, 0), S_OK);
}

// What the listener hears, through the wave-file output: each case opens the output, plays
// one sound for a moment and closes it, which finishes the file.
audiotest::OutputLevels PlayAndMeasure(const DSVECTOR* position, LONG volume, const DS3DLISTENER* listenerParams) {
    {
        auto device = OpenDevice();
        if (!device)
            return {};
        std::unique_ptr<CSoundListener> listener;
        EXPECT_EQ(device->CreateListener(listener), S_OK);
        if (listenerParams) {
            EXPECT_EQ(listener->SetAllParameters(*listenerParams, DS3D_IMMEDIATE), S_OK);
        }
        auto buffer = MakeBuffer(*device, Pcm(1, 22050, 16), audiotest::Sine16(22050, 1, 22050),
                                 DSBCAPS_CTRLVOLUME | (position ? DSBCAPS_CTRL3D : 0));
        if (!buffer)
            return {};
        if (position) {
            DS3DBUFFER params;
            buffer->GetAllParameters(&params);
            params.vPosition = *position;
            EXPECT_EQ(buffer->SetAllParameters(params, DS3D_IMMEDIATE), S_OK);
        }
        EXPECT_EQ(buffer->SetVolume(volume), S_OK);
        buffer->Play(0, 0, DSBPLAY_LOOPING);
        audiotest::SleepMs(250);
    }
    return audiotest::ReadOutputLevels();
}

TEST(SoundBuffer, SoundOnTheListenersRightIsHeardOnTheRight) {
    // In the game's left-handed world a listener facing +z with +y up has +x on its right;
    // turned to face +x, it has -z on its right.
    DS3DLISTENER facingX;
    facingX.vOrientFront = {1.0f, 0.0f, 0.0f};
    const struct {
        const char* what;
        DSVECTOR position;
        const DS3DLISTENER* listener;
        bool isRight;
    } cases[] = {
        {"+x, facing +z", {1.0f, 0.0f, 0.0f}, nullptr, true},
        {"-x, facing +z", {-1.0f, 0.0f, 0.0f}, nullptr, false},
        {"+z, facing +x", {0.0f, 0.0f, 1.0f}, &facingX, false},
        {"-z, facing +x", {0.0f, 0.0f, -1.0f}, &facingX, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        audiotest::OutputLevels levels = PlayAndMeasure(&c.position, 0, c.listener);
        double loud = c.isRight ? levels.right : levels.left;
        double quiet = c.isRight ? levels.left : levels.right;
        EXPECT_GT(loud, 200.0);
        EXPECT_GT(loud, 2.0 * quiet);
    }
}

TEST(SoundBuffer, VolumeIsHundredthsOfADecibel) {
    audiotest::OutputLevels full = PlayAndMeasure(nullptr, 0, nullptr);
    audiotest::OutputLevels quieter = PlayAndMeasure(nullptr, -2000, nullptr);   // -20 dB: a tenth
    audiotest::OutputLevels silent = PlayAndMeasure(nullptr, DSBVOLUME_MIN, nullptr);
    ASSERT_GT(full.left, 200.0);
    EXPECT_NEAR(full.left, full.right, full.left * 0.05);   // 2D mono: centred
    EXPECT_NEAR(quieter.peak / full.peak, 0.1, 0.01);
    EXPECT_LT(silent.peak, 3.0);   // the output's dither only
}

TEST(SoundBuffer, ManySoundsLoadAtOnce) {
    auto device = OpenDevice();
    ASSERT_TRUE(device);
    // The primary format's reset must keep the room for them too.
    ASSERT_EQ(device->SetPrimaryFormat(Pcm(2, 22050, 8)), S_OK);
    const WAVEFORMATEX format = Pcm(1, 22050, 8);
    std::vector<std::unique_ptr<CSoundBuffer>> buffers(1500);
    DSBUFFERDESC desc;
    desc.dwBufferBytes = 64;
    desc.lpwfxFormat = &format;
    for (auto& buffer : buffers)
        ASSERT_EQ(device->CreateSoundBuffer(desc, buffer), S_OK);
}
