/*
 * Tests CNSound, a single loaded sound: the volume law from 0..1 to attenuation, pitch and
 * frequency factor, the shared effect volume, membership in g_liveSounds, stop and rewind,
 * recovery of a lost buffer, and silence padding of short files. The NSoundTest fixture gives each
 * test its own device and temporary path root and captures the log. It also resets g_soundPitch
 * and the global volume to 1.0, because both are globals that tests change. Make writes the bytes
 * under Data/Sounds and builds a CNSound from the matching backslash path on that device.
 */
#include "Sound/NSound.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "../Platform/Audio/AudioTestSupport.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PRef.h"
#include "Platform/Audio/SoundBuffer.h"
#include "Platform/Audio/SoundDevice.h"
#include "Platform/System/PathResolver.h"

using namespace audiotest;

namespace {
OpenAlConfig g_config;

class NSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(m_dir.Path());
        // Each test's device; Make hands it to every sound it builds.
        ASSERT_EQ(CSoundDevice::Create(m_device), S_OK);
        m_previousSink = GetLog()->SetSink([this](int, const std::string& line) { m_log.push_back(line); });
        g_soundPitch = 1.0f;
        SetAllSoundsVolume(1.0f);
    }
    void TearDown() override {
        GetLog()->SetSink(m_previousSink);
        g_soundPitch = 1.0f;
        CollectGarbage();
        SetPathRoot("");
    }

    // A nonzero is3D asks for a 3D sound.
    CPRef<CNSound> Make(const std::string& name, const std::string& bytes, int is3D = 0) {
        m_dir.Write("Data/Sounds/" + name, bytes);
        return new CNSound(m_device.get(), "Data\\Sounds\\" + name, is3D);
    }

    static DWORD Frequency(const CNSound& sound) {
        DWORD hz = 0;
        sound.GetBuffer()->GetFrequency(&hz);
        return hz;
    }
    static LONG Volume(const CNSound& sound) {
        // Starts at 1, above every attenuation the law gives (0 down to -7000), so a read that
        // never writes shows up as a mismatch.
        LONG volume = 1;
        sound.GetBuffer()->GetVolume(&volume);
        return volume;
    }
    static DWORD Position(const CNSound& sound) {
        DWORD play = 0;
        // Only the play cursor is wanted; null skips the write cursor.
        sound.GetBuffer()->GetCurrentPosition(&play, nullptr);
        return play;
    }

    CTempDir m_dir;
    std::unique_ptr<CSoundDevice> m_device;
    CPLog::Sink m_previousSink;
    std::vector<std::string> m_log;
};
}

// Worked values: 1.0 gives 0, 0.5 gives -437, 0.0 reaches the floor of -7000, and 0.9 still gives
// 0.
TEST(VolumeLaw, MapsVolumeToHundredthsOfADecibelTruncated) {
    const struct {
        float volume;
        LONG want;
    } cases[] = {{1.0f, 0}, {0.9f, 0}, {0.75f, -27}, {0.5f, -437}, {0.25f, -2214}, {0.1f, -4592}, {0.0f, -7000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(VolumeToAttenuation(c.volume), c.want);
    }
}

// Play sets the buffer to the base frequency times g_soundPitch: 22050 × 0.5 = 11025. The factor
// of 2 then gives 44100 = 22050 × 2, not 11025 × 2, so the factor is applied to the base without
// the pitch.
TEST_F(NSoundTest, PlayAppliesThePitchAndTheFactorDoesNot) {
    CPRef<CNSound> sound = Make("a.wav", Wav(1, 22050, 16, Sine16(2205, 1, 22050)));
    ASSERT_TRUE(sound->IsLoaded());
    EXPECT_EQ(sound->GetBaseFrequency(), 22050u);
    SetSoundPitch(0.5f);
    EXPECT_EQ(sound->Play(0, 0), S_OK);
    EXPECT_EQ(Frequency(*sound), 11025u);
    sound->SetFrequencyFactor(2.0f);
    EXPECT_EQ(Frequency(*sound), 44100u);
}

TEST_F(NSoundTest, GlobalVolumeReachesLiveAndLaterSoundsUntilOneSetsItsOwn) {
    // 100 bytes of 0x80, the midpoint of unsigned 8-bit samples, which is silence.
    CPRef<CNSound> first = Make("a.wav", Wav(1, 22050, 8, std::string(100, '\x80')));
    // Reaches the sound that already exists.
    SetAllSoundsVolume(0.5f);
    EXPECT_EQ(g_soundEffectVolume, 0.5f);
    EXPECT_EQ(Volume(*first), -437);
    // A sound made after the call also starts at the global volume.
    CPRef<CNSound> later = Make("b.wav", Wav(1, 22050, 8, std::string(100, '\x80')));
    EXPECT_EQ(Volume(*later), -437);
    // A sound's own volume changes only that sound; the global stays at 0.5.
    later->SetVolume(1.0f);
    EXPECT_EQ(Volume(*later), 0);
    EXPECT_EQ(g_soundEffectVolume, 0.5f);
    // A new global volume overrides the earlier per-sound setting.
    SetAllSoundsVolume(0.0f);
    EXPECT_EQ(Volume(*first), -7000);
    EXPECT_EQ(Volume(*later), -7000);
}

// A sound enters g_liveSounds only if it loads, and leaves once its last reference is gone and
// garbage is collected.
TEST_F(NSoundTest, OnlyLoadedSoundsAreListedUntilCollected) {
    CPRef<CNSound> good = Make("good.wav", Wav(1, 22050, 8, std::string(100, '\x80')));
    CPRef<CNSound> bad = Make("bad.wav", "not a wave file");
    CPRef<CNSound> stereo3D = Make("stereo.wav", Wav(2, 22050, 8, std::string(100, '\x80')), 1);
    EXPECT_TRUE(good->IsLoaded());
    EXPECT_FALSE(bad->IsLoaded());
    EXPECT_FALSE(stereo3D->IsLoaded());   // 3D sounds are mono
    // The failed loads were logged.
    EXPECT_FALSE(m_log.empty());
    // The class name is CNSound_ followed by the path as given.
    EXPECT_EQ(good->GetClassName(), "CNSound_Data\\Sounds\\good.wav");
    // Every operation of an unloaded sound does nothing.
    EXPECT_EQ(bad->Play(0, 0), 0);
    bad->Stop();
    bad->SetVolume(1.0f);
    EXPECT_FALSE(bad->IsPlaying());

    auto isListed = [](CNSound* sound) {
        return std::find(g_liveSounds.begin(), g_liveSounds.end(), sound) != g_liveSounds.end();
    };
    // Kept as a raw pointer so the list can still be searched after the reference is dropped.
    CNSound* raw = good.Get();
    EXPECT_TRUE(isListed(raw));
    EXPECT_FALSE(isListed(bad.Get()));
    good = nullptr;
    CollectGarbage();
    EXPECT_FALSE(isListed(raw));
}

TEST_F(NSoundTest, StopKeepsThePlaceAndRewindGoesBack) {
    // 44100 frames at 22050 Hz is two seconds, so the sound is still playing when the cursor
    // passes 4000.
    CPRef<CNSound> sound = Make("a.wav", Wav(1, 22050, 16, Sine16(44100, 1, 22050)));
    sound->Play(0, 0);
    EXPECT_TRUE(sound->IsPlaying());
    ASSERT_TRUE(WaitFor([&] { return Position(*sound) > 4000; }, 2000));
    // Stop pauses without rewinding: the cursor stays past 4000.
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_GT(Position(*sound), 4000u);
    sound->Rewind();
    EXPECT_EQ(Position(*sound), 0u);
}

TEST_F(NSoundTest, LostBufferIsRestoredRefilledAndPlayedFromTheStart) {
    // Two seconds long, so that 20000 is reached before the sound ends.
    CPRef<CNSound> sound = Make("a.wav", Wav(1, 22050, 16, Sine16(44100, 1, 22050)));
    sound->Play(0, 0);
    ASSERT_TRUE(WaitFor([&] { return Position(*sound) > 20000; }, 2000));
    sound->Stop();
    sound->GetBuffer()->SimulateLoss(1);   // the first restore fails, the second succeeds
    // Play must restore the buffer, refill it and start again from the beginning, so the cursor
    // ends up below the 20000 reached before the loss.
    EXPECT_EQ(sound->Play(0, 0), S_OK);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_LT(Position(*sound), 20000u);
}

TEST_F(NSoundTest, BufferThatStaysLostGivesUpThePlayWithALogLine) {
    CPRef<CNSound> sound = Make("a.wav", Wav(1, 22050, 16, Sine16(2205, 1, 22050)));
    // -1 keeps the buffer lost through every restore attempt.
    sound->GetBuffer()->SimulateLoss(-1);
    m_log.clear();
    auto start = std::chrono::steady_clock::now();
    // Play gives up within 500 ms, returns DSERR_BUFFERLOST and logs a line.
    EXPECT_EQ(sound->Play(0, 0), DSERR_BUFFERLOST);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(m_log.empty());
    // Having given up, later plays do not wait again: waiting between attempts would take at
    // least 20 ms a play, 400 ms in all.
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(sound->Play(0, 0), DSERR_BUFFERLOST);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST(NSoundOutput, MissingPartOfAShortFileIsSilence) {
    // Each file's data chunk claims half a second; only 20 ms of silence is present. Padding
    // with the wrong value (0 for unsigned 8-bit samples) would be a full-scale offset.
    const struct {
        const char* what;
        WORD bits;
        std::string present;
        DWORD claimed;
    } cases[] = {
        {"8-bit", 8, std::string(440, '\x80'), 11025},
        {"16-bit", 16, std::string(882, '\0'), 22050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        SetPathRoot(dir.Path());
        // Chunk's third argument sets the size written in the header. 11025 bytes of 8-bit mono at
        // 22050 Hz, and 22050 bytes of 16-bit, are each half a second, while 440 and 882 bytes are
        // about 20 ms.
        dir.Write("Data/Sounds/short.wav",
                  Riff(Chunk("fmt ", FormatBody(1, 1, 22050, c.bits)) + Chunk("data", c.present, c.claimed)));
        {
            std::unique_ptr<CSoundDevice> device;
            ASSERT_EQ(CSoundDevice::Create(device), S_OK);
            SetAllSoundsVolume(1.0f);
            CPRef<CNSound> sound = new CNSound(device.get(), "Data\\Sounds\\short.wav", 0);
            ASSERT_TRUE(sound->IsLoaded());
            // Looping plays the padded tail over and over during the 200 ms.
            sound->Play(0, DSBPLAY_LOOPING);
            SleepMs(200);
            sound = nullptr;
            CollectGarbage();
        }
        // Read after the inner scope has destroyed the sound and the device.
        OutputLevels levels = ReadOutputLevels();
        EXPECT_LT(levels.left, 1.0);
        EXPECT_LT(levels.right, 1.0);
        SetPathRoot("");
    }
}
