/*
 * Tests CPSoundCache, which loads sounds for a given device. Each Load builds a separate CNSound
 * with its own buffer, and nothing is kept for Find or StopAll. A 3D load gets its distances
 * before it is returned. Load returns null for a missing file, for a stereo file asked for as 3D,
 * and when the device is null. The fixture writes one second of mono sound as mono.wav and creates
 * a device for each test.
 */
#include "Sound/PSoundCache.h"

#include <gtest/gtest.h>

#include "../Platform/Audio/AudioTestSupport.h"
#include "Platform/Audio/SoundBuffer.h"
#include "Platform/Audio/SoundDevice.h"
#include "Platform/System/PathResolver.h"
#include "Sound/NSound.h"

using namespace audiotest;

namespace {
OpenAlConfig g_config;

class PSoundCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(m_dir.Path());
        m_dir.Write("Data/Sounds/mono.wav", Wav(1, 22050, 16, Sine16(22050, 1, 22050)));
        ASSERT_EQ(CSoundDevice::Create(m_device), S_OK);
    }
    void TearDown() override {
        CollectGarbage();
        SetPathRoot("");
    }

    CTempDir m_dir;
    std::unique_ptr<CSoundDevice> m_device;
};
}

TEST_F(PSoundCacheTest, EveryLoadMakesAnIndependentSound) {
    CPSoundCache cache(m_device.get());
    // Constructing the cache makes it g_soundCache.
    EXPECT_EQ(g_soundCache, &cache);
    CPRef<CNSound> first = cache.Load("mono.wav", 0, false);
    CPRef<CNSound> second = cache.Load("mono.wav", 0, false);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_NE(first->GetBuffer(), second->GetBuffer());
    first->Play(0, 0);
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_FALSE(second->IsPlaying());
    // Nothing is filed: there is nothing to find or to stop.
    EXPECT_FALSE(cache.Find("mono.wav"));
    cache.StopAll();
    // Since nothing was kept, StopAll cannot reach first, which goes on playing.
    EXPECT_TRUE(first->IsPlaying());
}

TEST_F(PSoundCacheTest, ThreeDLoadsGetTheirDistancesBeforeTheyAreHandedOut) {
    CPSoundCache cache(m_device.get());
    CPRef<CNSound> placed = cache.Load("mono.wav", 1, true);
    CPRef<CNSound> flat = cache.Load("mono.wav", 0, true);
    ASSERT_TRUE(placed && flat);
    ASSERT_NE(placed->Get3DBuffer(), nullptr);
    DS3DBUFFER params;
    ASSERT_EQ(placed->Get3DBuffer()->GetAllParameters(&params), S_OK);
    // Load sets these distances, 1 and 1000, on every 3D sound.
    EXPECT_EQ(params.flMinDistance, 1.0f);
    EXPECT_EQ(params.flMaxDistance, 1000.0f);
    EXPECT_EQ(params.dwMode, DS3DMODE_NORMAL);
    // The sound's own copy of the parameters agrees with its buffer.
    EXPECT_EQ(placed->Get3DParameters().flMaxDistance, 1000.0f);
    EXPECT_EQ(flat->Get3DBuffer(), nullptr);
}

TEST_F(PSoundCacheTest, SoundsThatDoNotLoadAreNull) {
    m_dir.Write("Data/Sounds/stereo.wav", Wav(2, 22050, 16, Sine16(100, 2, 22050)));
    CPSoundCache cache(m_device.get());
    EXPECT_FALSE(cache.Load("missing.wav", 0, true));
    EXPECT_FALSE(cache.Load("stereo.wav", 1, true));   // a 3D sound must be mono
    EXPECT_TRUE(cache.Load("stereo.wav", 0, true));
    // With a null device nothing loads, even a good mono file.
    CPSoundCache silent(nullptr);
    EXPECT_FALSE(silent.Load("mono.wav", 0, true));
}
