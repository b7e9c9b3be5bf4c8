#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PSettings.h"
#include "GameScriptTestSupport.h"
#include "Input/KeyNames.h"
#include "Input/NInput.h"
#include "Platform/Audio/AudioTestSupport.h"
#include "Platform/Audio/SoundBuffer.h"
#include "Sound/NAudio.h"
#include "Sound/NSound.h"
#include "Sound/PMusic.h"
#include "Support/TempDir.h"

namespace {

using gamescripttest::GameScriptFixture;

audiotest::OpenAlConfig g_openAlConfig;

// Settings keep their values whatever a test set.
class SettingsGuard {
public:
    ~SettingsGuard() {
        g_soundVolume = m_sound;
        g_musicVolume = m_music;
        g_mouse = m_mouse;
        g_plane = m_plane;
        g_screenWidth = m_width;
        g_camSpeed = m_camSpeed;
    }

private:
    float m_sound = g_soundVolume;
    float m_music = g_musicVolume;
    float m_mouse = g_mouse;
    float m_plane = g_plane;
    int m_width = g_screenWidth;
    int m_camSpeed = g_camSpeed;
};

class PSettingsScriptFunctions : public GameScriptFixture {
protected:
    SettingsGuard m_settings;
};

// Names of the file in a folder beside the game's folder, as a script might give them to a
// function that reads from a folder `depth` levels below the game's: absolute, with a drive,
// climbing with "..", with either separator. Those that climb reach the file when nothing
// checks them, and so does the absolute one where the folder is the game's own.
std::vector<std::string> NamesOutside(const CTempDir& outside, const std::string& file, int depth) {
    const std::string absolute = outside.Host(file);
    std::string up;
    std::string upBack;
    for (int i = 0; i <= depth; ++i) {
        up += "../";
        upBack += "..\\";
    }
    const std::string leaf = std::filesystem::path(outside.Path()).filename().string();
    std::string absoluteBack = absolute;
    std::replace(absoluteBack.begin(), absoluteBack.end(), '/', '\\');
    return {absolute,      absoluteBack, up + leaf + "/" + file, upBack + leaf + "\\" + file,
            "Data\\..\\" + upBack + leaf + "\\" + file, "C:" + absolute};
}

TEST_F(PSettingsScriptFunctions, SettingsReadAndWritten) {
    g_plane = 0.75f;
    g_screenWidth = 1280;
    EXPECT_EQ(RunLine("SetSoundVolume(0.25) SetMusicVolume('0.5') SetMouse(1.5) SetBrightness(0.1)\n"
                      "R(GetSoundVolume(), GetMusicVolume(), GetMouse(), GetBrightness(), GetCurrentResolution())"),
              "0.25 0.5 1.5 0.75 1280");
    EXPECT_EQ(g_soundVolume, 0.25f);
    EXPECT_EQ(g_plane, 0.75f) << "SetBrightness has no effect";
}

// Named sounds over the recording output: a long sound placed, restarted or kept.
class PSettingsSoundScriptFunctions : public PSettingsScriptFunctions {
protected:
    void SetUp() override {
        PSettingsScriptFunctions::SetUp();
        if (audiotest::IsNoDeviceRun())
            GTEST_SKIP() << "needs an output device";
        // Ten seconds: playing throughout the test on a loaded machine.
        const std::string mono = audiotest::Wav(1, 8000, 16, std::string(160000, '\0'));
        WriteFile("Data/Sounds/engine.wav", mono);
        WriteFile("Data/Sounds/click.wav", mono);
        WriteFile("Data/Sounds/Sounds.dat", "engine;engine.wav;3d\nclick;click.wav\n");
        m_audio = std::make_unique<CNAudio>();
        ASSERT_TRUE(m_audio->Init(nullptr));
        m_engine = m_audio->GetSound("engine");
        ASSERT_TRUE(m_engine);
    }
    void TearDown() override {
        m_engine = nullptr;
        m_audio.reset();
        PSettingsScriptFunctions::TearDown();
    }

    DWORD PlayPosition() const {
        DWORD play = 0;
        DWORD write = 0;
        m_engine->GetBuffer()->GetCurrentPosition(&play, &write);
        return play;
    }
    bool IsLooping() const {
        DWORD status = 0;
        m_engine->GetBuffer()->GetStatus(&status);
        return (status & DSBSTATUS_LOOPING) != 0;
    }
    D3DXVECTOR3 Position() const {
        const DSVECTOR& v = m_engine->Get3DParameters().vPosition;
        return D3DXVECTOR3(v.x, v.y, v.z);
    }
    D3DXVECTOR3 Velocity() const {
        const DSVECTOR& v = m_engine->Get3DParameters().vVelocity;
        return D3DXVECTOR3(v.x, v.y, v.z);
    }

    std::unique_ptr<CNAudio> m_audio;
    CPRef<CNSound> m_engine;
};

// Loop and keep count only as boolean true; a kept sound moves and plays on, false coming back.
TEST_F(PSettingsSoundScriptFunctions, PlaySpecialSound3D) {
    // Half way: far beyond where a restart could have got to.
    constexpr DWORD HALF = 80000;
    EXPECT_EQ(RunLine("R(PlaySpecialSound3D('engine', 1, 2, 3, 1), IsSpecialSoundPlaying('engine'))"), "true true");
    EXPECT_EQ(Position(), D3DXVECTOR3(1, 2, 3));
    EXPECT_FALSE(IsLooping()) << "1 is no boolean";

    m_engine->GetBuffer()->SetCurrentPosition(HALF);
    EXPECT_EQ(RunLine("R(PlaySpecialSound3D('engine', 4, 5, 6, true, true))"), "false");
    EXPECT_EQ(Position(), D3DXVECTOR3(4, 5, 6));
    EXPECT_GE(PlayPosition(), HALF) << "kept: not restarted";
    EXPECT_FALSE(IsLooping()) << "kept: the loop flag is not applied either";

    EXPECT_EQ(RunLine("R(PlaySpecialSound3D('engine', 7, 8, 9, true, 'yes'))"), "true");
    EXPECT_LT(PlayPosition(), HALF) << "restarted";
    EXPECT_TRUE(IsLooping());
    EXPECT_EQ(RunLine("R(PlaySpecialSound3D('nothing', 1, 2, 3), PlaySpecialSound3D(5, 1, 2, 3))"), "true true");
}

TEST_F(PSettingsSoundScriptFunctions, PositionStopAndPlay) {
    RunLine("UpdateSoundPosition('engine', 1, 2, 3, 4, 5, 6)");
    EXPECT_EQ(Position(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(Velocity(), D3DXVECTOR3(4, 5, 6));
    RunLine("UpdateSoundPosition('engine', 7, 8, 9, 4, 5)");
    EXPECT_EQ(Position(), D3DXVECTOR3(7, 8, 9));
    EXPECT_EQ(Velocity(), D3DXVECTOR3(0, 0, 0)) << "two numbers of three";
    RunLine("UpdateSoundPosition('engine', 1, 1, 1, 4, '5', 6)");
    EXPECT_EQ(Velocity(), D3DXVECTOR3(0, 0, 0)) << "a numeric string is no number";
    RunLine("UpdateSoundPosition(nil, 0, 0, 0)");

    EXPECT_EQ(RunLine("PlaySpecialSound('engine') PlaySpecialSound('click') PlaySpecialSound('none')\n"
                      "R(IsSpecialSoundPlaying('engine'), IsSpecialSoundPlaying('click'), IsSpecialSoundPlaying('none'))"),
              "true true false");
    m_engine->GetBuffer()->SetCurrentPosition(80000);
    EXPECT_EQ(RunLine("StopSpecialSound('engine') R(IsSpecialSoundPlaying('engine'))"), "false");
    EXPECT_GE(PlayPosition(), 80000u) << "stopped where it was";
    RunLine("PlaySpecialSound('engine')");
    EXPECT_GE(PlayPosition(), 80000u) << "a stopped sound goes on where it stopped";
    RunLine("PlaySpecialSound('engine')");
    EXPECT_LT(PlayPosition(), 80000u) << "a playing one starts again";
    EXPECT_EQ(RunLine("StopSounds() R(IsSpecialSoundPlaying('engine'), IsSpecialSoundPlaying('click'))"),
              "false false");
}

TEST_F(PSettingsSoundScriptFunctions, MusicPlaysOnce) {
    CPRef<CPMusic> music(new CPMusic);
    WriteFile("Data/Music/theme.wav", audiotest::Wav(2, 22050, 16, std::string(88200, '\0')));
    EXPECT_EQ(RunLine("PlayMusicNoLoop('theme.wav') R(GetMusicName())"), "theme.wav");
    EXPECT_TRUE(music->IsLoaded());
    EXPECT_FALSE(music->IsLooping());
    RunLine("StopPlayingMusic()");
    EXPECT_FALSE(music->IsLoaded());
    EXPECT_EQ(RunLine("R(GetMusicName())"), "theme.wav") << "the name stays";
}

// A track is taken from the music folder only: a name that leaves it plays nothing, though the
// file it names exists.
TEST_F(PSettingsSoundScriptFunctions, MusicStaysInItsFolder) {
    CPRef<CPMusic> music(new CPMusic);
    const std::string track = audiotest::Wav(2, 22050, 16, std::string(88200, '\0'));
    WriteFile("Data/Music/theme.wav", track);
    WriteFile("Data/theme.wav", track);
    CTempDir outside("qr-outside");
    outside.Write("theme.wav", track);
    std::vector<std::string> names = NamesOutside(outside, "theme.wav", 2);
    names.push_back("..\\theme.wav");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        RunLine("PlayMusicNoLoop('theme.wav') PlayMusicNoLoop([[" + name + "]])");
        EXPECT_FALSE(music->IsLoaded());
    }
}

// Key bindings of the input task (its devices are not needed for them).
class PSettingsKeyScriptFunctions : public PSettingsScriptFunctions {
protected:
    void SetUp() override {
        PSettingsScriptFunctions::SetUp();
        WriteFile("Actions.cfg", "accelerate;Accelerate;Up;false\nfire;Fire;LCtrl;false\njoy;Button five;5;true\n");
        m_input = new CNInput;
        ASSERT_EQ(m_input->LoadActions("Actions.cfg"), 0);
    }
    void TearDown() override {
        m_input = nullptr;
        PSettingsScriptFunctions::TearDown();
    }

    CPRef<CNInput> m_input;
};

TEST_F(PSettingsKeyScriptFunctions, ActionNamesInFileOrder) {
    EXPECT_EQ(RunLine("local n, keys, texts = GetActionNames('extra', 'arguments')\n"
                      "R(n, table.concat(keys, ','), table.concat(texts, ','))"),
              "3 Up,LCtrl,5 Accelerate,Fire,Button five");
}

// SetAction moves a key to the labelled action; UpdateActions writes Actions.cfg (a numeric
// binding as its code and "true") and reads it back, so the key sends the new action.
TEST_F(PSettingsKeyScriptFunctions, RebindWriteAndReload) {
    RunLine("SetAction('Fire', 'Up', 0)");
    const int up = FindKeyCode("Up");
    EXPECT_EQ(m_input->GetBindings().GetKeyboardBinding(up).text, "accelerate") << "not yet read back";
    RunLine("UpdateActions()");
    EXPECT_EQ(m_temp.Read("Actions.cfg"),
              "accelerate;Accelerate;undefined key;false\r\nfire;Fire;Up;false\r\njoy;Button five;5;true\r\n");
    EXPECT_EQ(m_input->GetBindings().GetKeyboardBinding(up).text, "fire");

    RunLine("SetAction('Accelerate', 'W', true) SaveActions()");
    EXPECT_EQ(m_temp.Read("Actions.cfg"),
              "accelerate;Accelerate;W;false\r\nfire;Fire;Up;false\r\njoy;Button five;5;true\r\n");
    EXPECT_EQ(m_input->GetBindings().GetKeyboardBinding(up).text, "fire") << "saving alone reads nothing back";

    WriteFile("other.cfg", "brake;Brake;Down;false\n");
    EXPECT_EQ(RunLine("LoadActions('other.cfg') local n, keys = GetActionNames() R(n, keys[1])"), "1 Down");
}

// Bindings are read from the game's folder only: a name that leaves it changes nothing, though
// the file it names exists; a name in a subfolder, with either separator, is read.
TEST_F(PSettingsKeyScriptFunctions, LoadActionsStaysInTheGameFolder) {
    const std::string other = "brake;Brake;Down;false\n";
    CTempDir outside("qr-outside");
    outside.Write("bind.cfg", other);
    const char* const read = "local n, keys = GetActionNames() R(n, keys[1])";
    for (const std::string& name : NamesOutside(outside, "bind.cfg", 0)) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunLine("LoadActions('Actions.cfg') LoadActions([[" + name + "]]) " + read), "3 Up");
    }
    WriteFile("Data/bind.cfg", other);
    EXPECT_EQ(RunLine(std::string("LoadActions([[Data\\bind.cfg]]) ") + read), "1 Down");
}

TEST_F(PSettingsKeyScriptFunctions, ActionFlags) {
    g_deltaTime = 0.5f;
    RunLine("SetActions(false)");
    EXPECT_FALSE(m_input->AreActionsEnabled());
    EXPECT_EQ(g_deltaTime, 0.0f);
    RunLine("SetActions(0)");
    EXPECT_TRUE(m_input->AreActionsEnabled()) << "0 is true";
    EXPECT_FALSE(m_input->IsAssignKey());
    RunLine("SetAssignKey()");
    EXPECT_TRUE(m_input->IsAssignKey());
}

}
