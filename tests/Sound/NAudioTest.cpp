/*
 * Tests the audio system that reads the named-sound table Data\Sounds\Sounds.dat and loads the
 * sounds it names. The tests cover how table lines are parsed, a table held in a pack, running
 * with no table, the mix rate and volume settings, 3D placement of sounds and of the listener, and
 * sounds kept after the system is gone. The NAudioTest fixture points path lookup at a temporary
 * folder, writes the wave files there and collects log lines in m_log. TearDown unmounts packs,
 * puts back the earlier log sink, collects garbage and clears the path root. Some tests change the
 * globals g_frequency, g_soundVolume and g_musicVolume, and set them back by hand before they
 * return.
 */
#include "Sound/NAudio.h"

#include <gtest/gtest.h>

#include "../Platform/Audio/AudioTestSupport.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PPackArchive.h"
#include "Core/Base/PPackWriter.h"
#include "Core/Base/PSettings.h"
#include "Platform/Audio/SoundBuffer.h"
#include "Platform/Audio/SoundDevice.h"
#include "Platform/System/PathResolver.h"
#include "Sound/NSound.h"
#include "Sound/PMusic.h"
#include "Sound/PSoundCache.h"

using namespace audiotest;

// The NAudioNoDevice tests run in a second pass of this executable with
// QUELLRUN_TEST_AUDIO=none (see CMakeLists.txt); the others need the test output device.

namespace {
// Namespace-scope object, so it is built once for this file and lives for the whole run.
OpenAlConfig g_config;

class NAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In the no-device pass every fixture test is skipped here, before any file or sink is set
        // up.
        if (IsNoDeviceRun())
            GTEST_SKIP() << "needs an output device";
        // From here on, relative data paths such as Data/Sounds resolve under this test's
        // temporary folder.
        SetPathRoot(m_dir.Path());
        // Log lines go into m_log so that tests can compare them. The old sink is kept so that
        // TearDown can put it back.
        m_previousSink = GetLog()->SetSink([this](int, const std::string& line) { m_log.push_back(line); });
        // A second long: a sound checked right after its Play is still playing on a loaded machine.
        const std::string mono = Wav(1, 22050, 16, Sine16(22050, 1, 22050));
        m_dir.Write("Data/Sounds/engine.wav", mono);
        // Upper-case name and extension, so the table line naming horn.wav checks that files are
        // found whatever their letter case.
        m_dir.Write("Data/Sounds/Horn.WAV", mono);
        m_dir.Write("Data/Sounds/click.wav", mono);
        // Two channels of 2205 frames, 0.1 s at 22050 Hz. The table line stereo3d asks for it as
        // 3D, which must be refused.
        m_dir.Write("Data/Sounds/stereo.wav", Wav(2, 22050, 16, Sine16(2205, 2, 22050)));
    }
    void TearDown() override {
        // Runs after every test, including those that mounted no pack.
        UnmountPacks();
        GetLog()->SetSink(m_previousSink);
        CollectGarbage();
        SetPathRoot("");
    }

    // Init reads this table. Tests that never call WriteTable run with no table at all.
    void WriteTable(const std::string& text) { m_dir.Write("Data/Sounds/Sounds.dat", text); }

    CTempDir m_dir;
    CPLog::Sink m_previousSink;
    std::vector<std::string> m_log;
};

// A null sound counts as not 3D, so unloaded names in the cases below expect is3D false.
bool Is3D(const CPRef<CNSound>& sound) {
    return sound && sound->Get3DBuffer() != nullptr;
}
}

TEST_F(NAudioTest, ReadsTheSoundTable) {
    WriteTable("// the table of named sounds\n"
               "engine;engine.wav;3d\n"
               "  horn ; horn.wav ; 3D \n"
               "click;click.wav\n"
               "\"semi;colon\";click.wav;2d\n"
               "/* a block\n"
               "hidden;click.wav\n"
               "*/\n"
               "missing;nothere.wav;3d\n"
               "stereo3d;stereo.wav;3d\n"
               "twice;click.wav\n"
               "twice;engine.wav;3d\n"
               "nameonly\n");
    CNAudio audio;
    // Constructing a CNAudio makes it the instance GetInstance returns.
    EXPECT_EQ(CNAudio::GetInstance(), &audio);
    ASSERT_TRUE(audio.Init(nullptr));
    const struct {
        const char* name;
        bool isLoaded;
        bool is3D;
    } cases[] = {
        {"engine", true, true},
        {"horn", true, true},          // kind compared after lower-casing; file found in any case
        {"click", true, false},        // no kind: 2D
        {"semi;colon", true, false},   // quoted name
        {"hidden", false, false},      // inside a comment
        {"missing", false, false},     // file not on disk
        {"stereo3d", false, false},    // 3D sounds are mono
        {"twice", true, true},         // the later line wins
        {"nameonly", false, false},
        {"Engine", false, false},      // names are case-sensitive
        {"nosuch", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPRef<CNSound> sound = audio.GetSound(c.name);
        EXPECT_EQ(static_cast<bool>(sound), c.isLoaded);
        EXPECT_EQ(Is3D(sound), c.is3D);
        // Loaded and null results alike must come back identical on a second lookup.
        EXPECT_EQ(sound, audio.GetSound(c.name));   // the same sound every time
    }
}

TEST_F(NAudioTest, TableMayComeFromAPackButSoundFilesOnlyFromDisk) {
    const std::string table = "loose;click.wav\npacked;packed.wav\n";
    const std::string packedWave = Wav(1, 22050, 16, Sine16(2205, 1, 22050));
    CPPackWriter writer;
    ASSERT_TRUE(writer.AddFile("Data\\Sounds\\Sounds.dat", std::vector<BYTE>(table.begin(), table.end())));
    ASSERT_TRUE(writer.AddFile("Data\\Sounds\\packed.wav", std::vector<BYTE>(packedWave.begin(), packedWave.end())));
    // Saved under the temporary root, where MountPacks picks it up, since the table inside it is
    // read.
    ASSERT_TRUE(writer.Save(m_dir.Path() + "/Data/game1.dat"));
    ASSERT_EQ(MountPacks(), S_OK);
    CNAudio audio;
    ASSERT_TRUE(audio.Init(nullptr));
    EXPECT_TRUE(audio.GetSound("loose"));
    EXPECT_FALSE(audio.GetSound("packed"));
}

TEST_F(NAudioTest, RunsWithoutATable) {
    CNAudio audio;
    // Init still succeeds with no Sounds.dat.
    EXPECT_TRUE(audio.Init(nullptr));
    // Cleared after Init, so only lines from the lookups below remain.
    m_log.clear();
    EXPECT_FALSE(audio.GetSound("engine"));
    // The second lookup of the same name must not log again.
    EXPECT_FALSE(audio.GetSound("engine"));
    // A name played that no table line gives shows once.
    EXPECT_EQ(m_log, (std::vector<std::string>{"[Sound] sound \"engine\": not in Data\\Sounds\\Sounds.dat"}));
    // LoadSound goes by file name and needs no table line, so it works even here.
    EXPECT_TRUE(audio.LoadSound("engine.wav", 1, true));
}

TEST_F(NAudioTest, MixesAtTheRateOfTheSettings) {
    {
        g_frequency = 32000;
        // The inner scope destroys this system before the next CNAudio is built.
        CNAudio audio;
        ASSERT_TRUE(audio.Init(nullptr));
        EXPECT_EQ(audio.GetDevice()->GetMixFrequency(), 32000u);
    }
    // A rate no output takes fails the start, logged; sounds loaded later still play.
    g_frequency = 5;
    CNAudio audio;
    m_log.clear();
    EXPECT_FALSE(audio.Init(nullptr));
    EXPECT_FALSE(m_log.empty());
    // The failed Init still leaves loaded sounds playable.
    CPRef<CNSound> sound = audio.LoadSound("click.wav", 0, true);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->Play(0, 0), S_OK);
    EXPECT_TRUE(sound->IsPlaying());
    // Puts the rate back to 22050 for later tests.
    g_frequency = 22050;
}

// Init applies the settings globals: g_soundVolume becomes the effect volume for sounds, and
// g_musicVolume the volume of the music object.
TEST_F(NAudioTest, AppliesTheVolumeSettings) {
    WriteTable("click;click.wav\n");
    g_soundVolume = 0.5f;
    g_musicVolume = 0.25f;
    // The music object exists before Init, which must reach it.
    CPMusic music;
    CNAudio audio;
    ASSERT_TRUE(audio.Init(nullptr));
    EXPECT_EQ(g_soundEffectVolume, 0.5f);
    EXPECT_EQ(music.GetVolume(), 0.25f);
    CPRef<CNSound> click = audio.GetSound("click");
    ASSERT_TRUE(click);
    LONG volume = 1;
    click->GetBuffer()->GetVolume(&volume);
    // 0.5 becomes -437 hundredths of a decibel, the value VolumeLaw in NSoundTest also expects.
    EXPECT_EQ(volume, -437);

    // The setters write the globals as well as applying the new volume to live sounds and music.
    audio.SetSoundVolume(1.0f);
    audio.SetMusicVolume(0.75f);
    EXPECT_EQ(g_soundVolume, 1.0f);
    EXPECT_EQ(g_soundEffectVolume, 1.0f);
    EXPECT_EQ(g_musicVolume, 0.75f);
    EXPECT_EQ(music.GetVolume(), 0.75f);
    click->GetBuffer()->GetVolume(&volume);
    // Volume 1.0 gives 0, no attenuation.
    EXPECT_EQ(volume, 0);
    // Both globals go back to 0.5 for later tests.
    g_soundVolume = 0.5f;
    g_musicVolume = 0.5f;
}

TEST_F(NAudioTest, PlacesThreeDSoundsAndLeavesTwoDSoundsAlone) {
    CNAudio audio;
    ASSERT_TRUE(audio.Init(nullptr));
    CPRef<CNSound> placed = audio.LoadSound("engine.wav", 1, true);
    CPRef<CNSound> flat = audio.LoadSound("click.wav", 0, true);
    ASSERT_TRUE(placed && flat);
    // The arguments are the sound, then its position, then its velocity.
    CNAudio::SetSoundPosition(placed, {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, -4.0f});
    CNAudio::SetSoundDistances(placed, 5.0f, 50.0f);
    DS3DBUFFER params;
    ASSERT_EQ(placed->Get3DBuffer()->GetAllParameters(&params), S_OK);
    EXPECT_EQ(params.vPosition.z, 3.0f);
    EXPECT_EQ(params.vVelocity.z, -4.0f);
    EXPECT_EQ(params.flMinDistance, 5.0f);
    EXPECT_EQ(params.flMaxDistance, 50.0f);
    // On a 2D sound, and on null, these calls do nothing; the 2D sound still gets no 3D buffer.
    CNAudio::SetSoundPosition(flat, {1.0f, 2.0f, 3.0f}, {});
    CNAudio::SetSoundPosition(nullptr, {1.0f, 2.0f, 3.0f}, {});
    EXPECT_EQ(flat->Get3DBuffer(), nullptr);
}

// Setting the orientation must leave alone the position, velocity, rolloff and Doppler values
// already held by the listener.
TEST_F(NAudioTest, ListenerOrientationKeepsPositionVelocityAndFactors) {
    CNAudio audio;
    ASSERT_TRUE(audio.Init(nullptr));
    audio.SetListenerPosition({1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f});
    // Front along +z, top along -y.
    audio.SetListenerOrientation({0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f});
    DS3DLISTENER params = audio.GetListenerParameters();
    EXPECT_EQ(params.vPosition.y, 2.0f);
    EXPECT_EQ(params.vVelocity.z, 6.0f);
    EXPECT_EQ(params.vOrientTop.y, -1.0f);
    EXPECT_EQ(params.flRolloffFactor, 1.0f);
    EXPECT_EQ(params.flDopplerFactor, 1.0f);
    // A front along the top is refused and logged; the listener stays as it was.
    m_log.clear();
    // Front (0,1,0) and top (0,2,0) point the same way, so no orientation follows from them.
    audio.SetListenerOrientation({0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 0.0f});
    EXPECT_FALSE(m_log.empty());
    EXPECT_EQ(audio.GetListenerParameters().vOrientTop.y, -1.0f);
    EXPECT_EQ(audio.GetListenerParameters().vOrientFront.z, 1.0f);
}

// A sound held by the caller stays playable after ClearSounds and after its CNAudio is destroyed.
TEST_F(NAudioTest, SoundsOutliveTheAudioSystem) {
    WriteTable("click;click.wav\n");
    CPRef<CNSound> kept;
    {
        CNAudio audio;
        ASSERT_TRUE(audio.Init(nullptr));
        kept = audio.GetSound("click");
        ASSERT_TRUE(kept);
        // ClearSounds empties the named sounds, so the name no longer resolves, while kept still
        // holds its own reference.
        audio.ClearSounds();
        EXPECT_FALSE(audio.GetSound("click"));
    }
    // Destroying CNAudio resets both globals.
    EXPECT_EQ(g_audio, nullptr);
    EXPECT_EQ(g_soundCache, nullptr);
    EXPECT_EQ(kept->Play(0, 0), S_OK);
    EXPECT_TRUE(kept->IsPlaying());
}

TEST(NAudioNoDevice, EverySoundAndMusicCallDoesNothing) {
    if (!IsNoDeviceRun())
        GTEST_SKIP() << "runs with QUELLRUN_TEST_AUDIO=none";
    // This test has no fixture, so it sets up its own folder and path root.
    CTempDir dir;
    SetPathRoot(dir.Path());
    dir.Write("Data/Sounds/Sounds.dat", "click;click.wav\n");
    dir.Write("Data/Sounds/click.wav", Wav(1, 22050, 16, Sine16(2205, 1, 22050)));
    // Music is looked up under Data/Music, sounds under Data/Sounds.
    dir.Write("Data/Music/track.wav", Wav(1, 22050, 16, Sine16(2205, 1, 22050)));
    {
        CPMusic music;
        CNAudio audio;
        // Init fails and no device exists, yet every call below is still made.
        EXPECT_FALSE(audio.Init(nullptr));
        EXPECT_EQ(audio.GetDevice(), nullptr);
        EXPECT_FALSE(audio.GetSound("click"));
        EXPECT_FALSE(audio.LoadSound("click.wav", 1, true));
        // Code that reaches the loader directly finds one, which hands out null sounds.
        ASSERT_NE(g_soundCache, nullptr);
        EXPECT_FALSE(g_soundCache->Load("click.wav", 0, true));
        audio.SetListenerPosition({1.0f, 0.0f, 0.0f}, {});
        audio.SetListenerOrientation({0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f});
        audio.SetSoundVolume(0.5f);
        audio.SetMusicVolume(0.5f);
        // A sound built straight from a null device must construct without loading.
        CPRef<CNSound> sound = new CNSound(nullptr, "Data\\Sounds\\click.wav", 0);
        EXPECT_FALSE(sound->IsLoaded());
        // 0 is S_OK: a play that does nothing still reports success.
        EXPECT_EQ(sound->Play(0, 0), 0);

        // The track file exists, but loading it fails. The name is kept anyway, and Start still
        // returns true.
        EXPECT_TRUE(FAILED(music.Load("track.wav", false)));
        EXPECT_FALSE(music.IsLoaded());
        EXPECT_TRUE(music.Start());
        music.Update();
        music.Stop();
        EXPECT_EQ(music.GetName(), "track.wav");
    }
    CollectGarbage();
    SetPathRoot("");
}

// Without a device no sound loads, but the table is read for its names: a name it gives is not
// told as missing (its file is on disk or not), one it lacks is, once.
TEST(NAudioNoDevice, OnlyANameTheTableLacksIsToldAsMissing) {
    if (!IsNoDeviceRun())
        GTEST_SKIP() << "runs with QUELLRUN_TEST_AUDIO=none";
    CTempDir dir;
    SetPathRoot(dir.Path());
    // voice_go and slam are in the table but have no file on disk; click has one.
    dir.Write("Data/Sounds/Sounds.dat", "click;click.wav\nvoice_go;voice_go.wav\nslam;slam.wav;3d\n");
    dir.Write("Data/Sounds/click.wav", Wav(1, 22050, 16, Sine16(2205, 1, 22050)));
    std::vector<std::string> log;
    // A local sink, since this test has no fixture. The earlier sink is put back after the scope.
    const CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { log.push_back(line); });
    {
        CNAudio audio;
        EXPECT_FALSE(audio.Init(nullptr));
        // Dropped here so that only lines from the lookups remain.
        log.clear();
        // click and nosuch are each asked for twice, to show that a missing name is logged only
        // once.
        for (const char* name : {"click", "voice_go", "slam", "nosuch", "click", "nosuch"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(audio.GetSound(name));
        }
    }
    GetLog()->SetSink(previous);
    EXPECT_EQ(log, (std::vector<std::string>{"[Sound] sound \"nosuch\": not in Data\\Sounds\\Sounds.dat"}));
    CollectGarbage();
    SetPathRoot("");
}
