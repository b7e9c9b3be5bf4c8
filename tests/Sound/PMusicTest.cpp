#include "Sound/PMusic.h"

#include <gtest/gtest.h>

#include "../Platform/Audio/AudioTestSupport.h"
#include "Platform/System/PathResolver.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptManager.h"
#include "Sound/NAudio.h"

using namespace audiotest;

namespace {
OpenAlConfig g_config;

// Runs the music task's frames, 10 ms apart, for the given time.
void RunMusicFrames(CPMusic& music, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        music.Update();
        SleepMs(10);
    }
}

// A 400 ms track, in the letter case the scripts do not use: long enough that a loaded machine
// does not reach its end during the first frames.
class PMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPathRoot(m_dir.Path());
        m_dir.Write("Data/Music/Track.WAV", Wav(2, 22050, 16, Sine16(8820, 2, 22050)));
        m_dir.Write("Data/Scripts/list.dat", "main t_system\n");
        m_dir.Write("Data/Scripts/main.lua", "while true do Update() end\n");
        m_scripts = std::make_unique<CPScriptManager>();
        ASSERT_TRUE(m_scripts->LoadList());
        m_main = m_scripts->GetScript("main");
        ASSERT_TRUE(m_main && m_main->Start());
        m_music = new CPMusic;
        m_audio = std::make_unique<CNAudio>();
        ASSERT_TRUE(m_audio->Init(nullptr));
    }
    void TearDown() override {
        m_audio.reset();
        m_music = nullptr;
        m_main = nullptr;
        m_scripts.reset();
        CollectGarbage();
        SetPathRoot("");
    }

    void RunFrames(int ms) { RunMusicFrames(*m_music, ms); }

    // The commands "main" received, as "name:param|param".
    std::vector<std::string> Received() {
        std::vector<std::string> commands;
        while (m_main->SetNextCommand()) {
            const CPScriptMessage* message = m_main->GetCurrentMessage();
            std::string text = message->command;
            for (std::size_t i = 0; i < message->params.size(); ++i)
                text += (i == 0 ? ":" : "|") + message->params[i];
            commands.push_back(text);
        }
        return commands;
    }

    CTempDir m_dir;
    std::unique_ptr<CPScriptManager> m_scripts;
    CPRef<CPLuaScript> m_main;
    CPRef<CPMusic> m_music;
    std::unique_ptr<CNAudio> m_audio;
};
}

TEST_F(PMusicTest, TrackPlayedOnceReportsItsEndToMainOnce) {
    EXPECT_EQ(g_music, m_music.Get());
    ASSERT_EQ(m_music->Load("track.wav", false), S_OK);
    EXPECT_TRUE(m_music->IsLoaded());
    EXPECT_TRUE(m_music->Start());
    RunFrames(50);
    EXPECT_TRUE(m_music->IsLoaded());
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(WaitFor([&] {
        m_music->Update();
        return !m_music->IsLoaded();
    }, 3000));
    EXPECT_EQ(Received(), std::vector<std::string>{"stop_music:track.wav"});
    EXPECT_EQ(m_music->GetName(), "track.wav");
    RunFrames(100);
    EXPECT_TRUE(Received().empty());
}

TEST_F(PMusicTest, StoppedOrMissingTracksSendNoReport) {
    ASSERT_EQ(m_music->Load("track.wav", false), S_OK);
    m_music->Start();
    m_music->Stop();
    EXPECT_FALSE(m_music->IsLoaded());
    m_music->Stop();   // nothing loaded: nothing happens
    EXPECT_TRUE(FAILED(m_music->Load("nothere.ogg", false)));
    EXPECT_FALSE(m_music->IsLoaded());
    EXPECT_EQ(m_music->GetName(), "nothere.ogg");
    EXPECT_TRUE(m_music->Start());
    RunFrames(300);
    EXPECT_TRUE(Received().empty());
}

TEST_F(PMusicTest, StopAndStartActOnTheTrackNotTheTask) {
    EXPECT_TRUE(m_music->Start());   // as the kernel adds it, with no track
    EXPECT_FALSE(m_music->IsRunning());
    ASSERT_EQ(m_music->Load("track.wav", true), S_OK);
    m_music->Stop();
    EXPECT_FALSE(m_music->IsStopRequested());
    EXPECT_EQ(m_music->GetPriority(), MUSIC_TASK_PRIORITY);
}

// Music through the wave-file output, a 100 ms track at the given volume for the given time.
// The audio system and the music are closed before the output is read.
void PlayMusic(bool isLooping, float volume, int ms) {
    CTempDir dir;
    SetPathRoot(dir.Path());
    dir.Write("Data/Music/track.wav", Wav(2, 22050, 16, Sine16(2205, 2, 22050)));
    {
        CPRef<CPMusic> music = new CPMusic;
        CNAudio audio;
        EXPECT_TRUE(audio.Init(nullptr));
        // Set before the load: a track loaded later starts at this volume.
        audio.SetMusicVolume(volume);
        EXPECT_EQ(music->Load("track.wav", isLooping), S_OK);
        if (!isLooping)
            music->Start();   // a looping track starts in the next frame
        RunMusicFrames(*music, ms);
        music->Stop();
        music = nullptr;
        CollectGarbage();
    }
    SetPathRoot("");
}

TEST(PMusicOutput, LoopingTrackStartsAgainAtItsEnd) {
    // Ten times the track's length: a track that restarts is heard most of the time, one
    // played once for its 100 ms only. A loaded machine runs fewer frames and leaves gaps
    // between the loops, so the looping track is only asked to sound for a quarter of it.
    PlayMusic(true, 1.0f, 1000);
    double looping = SoundingSeconds();
    PlayMusic(false, 1.0f, 500);
    double once = SoundingSeconds();
    EXPECT_GT(looping, 0.25);
    EXPECT_GT(once, 0.05);
    EXPECT_LT(once, 0.2);
}

TEST(PMusicOutput, VolumeFollowsTheVolumeLaw) {
    PlayMusic(true, 1.0f, 300);
    OutputLevels full = ReadOutputLevels();
    PlayMusic(true, 0.5f, 300);   // -437: a gain of 0.605
    OutputLevels half = ReadOutputLevels();
    ASSERT_GT(full.peak, 1000.0);
    EXPECT_NEAR(half.peak / full.peak, 0.605, 0.02);
}

TEST(PMusicOutput, LoadingAnotherTrackStopsThePlayingOneAtOnce) {
    // A two-second track, fully queued at its start: left alone it would play on without any
    // further frame of the task.
    CTempDir dir;
    SetPathRoot(dir.Path());
    dir.Write("Data/Music/long.wav", Wav(2, 22050, 16, Sine16(44100, 2, 22050)));
    double playedSeconds = 0.0;
    {
        CPRef<CPMusic> music = new CPMusic;
        CNAudio audio;
        ASSERT_TRUE(audio.Init(nullptr));
        audio.SetMusicVolume(1.0f);
        ASSERT_EQ(music->Load("long.wav", true), S_OK);
        auto start = std::chrono::steady_clock::now();
        // Frames until the output has sounded the track for a moment (read from the file as it is
        // written): the output mixes in real time, and on a loaded machine it falls behind the
        // frames, so a fixed time of frames may leave it barely begun.
        const auto deadline = start + std::chrono::seconds(10);
        do
            RunMusicFrames(*music, 50);
        while (SoundingSeconds() < 0.1 && std::chrono::steady_clock::now() < deadline);
        EXPECT_TRUE(FAILED(music->Load("nothere.ogg", true)));
        playedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        RunMusicFrames(*music, 600);
        music = nullptr;
        CollectGarbage();
    }
    SetPathRoot("");
    double heard = SoundingSeconds();
    EXPECT_GT(heard, 0.05);
    EXPECT_LT(heard, playedSeconds + 0.2);
}

TEST(PMusicOutput, MusicPlaysOnWhileNoFrameRuns) {
    // A 4 s track at 48 kHz: the output's queue holds about 1.4 s of it, so music fed only by
    // the task's frames would fall silent long before 3 s without one.
    CTempDir dir;
    SetPathRoot(dir.Path());
    dir.Write("Data/Music/long.wav", Wav(1, 48000, 16, Sine16(192000, 1, 48000)));
    {
        CPRef<CPMusic> music = new CPMusic;
        CNAudio audio;
        ASSERT_TRUE(audio.Init(nullptr));
        audio.SetMusicVolume(1.0f);
        ASSERT_EQ(music->Load("long.wav", false), S_OK);
        ASSERT_TRUE(music->Start());
        SleepMs(3000);   // a minimised window: no task update at all
        music->Update();
        EXPECT_TRUE(music->IsLoaded());   // still playing, nothing reported
        music->Stop();
        music = nullptr;
        CollectGarbage();
    }
    SetPathRoot("");
    EXPECT_GT(SoundingSeconds(), 2.7);
}
