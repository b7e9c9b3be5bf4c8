#include "Core/Base/PSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Base/PDator.h"
#include "Core/Base/PLog.h"
#include "Support/FileFaults.h"
#include "Support/TempDir.h"

namespace {

const std::variant<int*, float*> VARIABLES[] = {
    &g_screenWidth, &g_screenHeight, &g_screenBPP, &g_fullScreen, &g_weightDiv, &g_static,
    &g_rolling,     &g_texlod,       &g_quadlevels, &g_bboxes,    &g_channels,  &g_frequency,
    &g_bitrate,     &g_soundVolume,  &g_musicVolume, &g_mouse,    &g_plane,     &g_camSpeed,
    &g_distance,    &g_startmenu,    &g_friction,  &g_restitution, &g_shadows,  &g_bloom,
    &g_lensflare,   &g_dust,         &g_wheel,     &g_psystems,   &g_weather,   &g_blur,
    &g_contrast,    &g_aniso,
};

const char DEFAULT_CONFIG[] =
    "fullScreen = 0\r\nfriction = 0.2\r\nrestitution = 0\r\nblur = 1\r\nshadows = 1\r\nbloom = 1\r\n"
    "weight_div = 0\r\ncam_speed = 0\r\nrolling = 0\r\npsystems = 25\r\nscreenBPP = 16\r\n"
    "musicVolume = 0.5\r\nweather = 1\r\nstartmenu = 1\r\ntexlod = -1\r\ndust = 1\r\naniso = 0\r\n"
    "mouse = 0\r\nplane = 0.5\r\ncontrast = 1\r\nbitrate = 8\r\nquadlevels = 0\r\nchannels = 2\r\n"
    "distance = 200\r\nstatic = 0\r\nbboxes = 0\r\nsoundVolume = 0.5\r\nscreenWidth = 640\r\n"
    "frequency = 22050\r\nlensflare = 1\r\nwheel = 1\r\nscreenHeight = 480\r\n";

// Each test starts from the defaults and leaves the variables as it found them, inside its own
// temporary folder.
class PSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        for (const auto& variable : VARIABLES)
            std::visit([this](auto* v) { m_saved.push_back(static_cast<double>(*v)); }, variable);
        m_settings = new CPSettings;
        ASSERT_TRUE(m_settings->LoadConfig(Write("defaults.cfg", DEFAULT_CONFIG)));
        m_previousSink = GetLog()->SetSink([this](int, const std::string& line) { m_log.push_back(line); });
    }

    void TearDown() override {
        GetLog()->SetSink(m_previousSink);
        delete m_settings;
        std::size_t i = 0;
        for (const auto& variable : VARIABLES)
            std::visit([&](auto* v) { *v = static_cast<std::remove_reference_t<decltype(*v)>>(m_saved[i++]); }, variable);
    }

    std::string Write(const std::string& name, const std::string& bytes) { return m_temp.Write(name, bytes); }

    std::string Load(const std::string& bytes) {
        std::string path = Write("config.cfg", bytes);
        EXPECT_TRUE(m_settings->LoadConfig(path));
        return path;
    }

    std::string Saved() {
        EXPECT_TRUE(m_settings->SaveConfig(m_folder + "/saved.cfg"));
        return m_temp.Read("saved.cfg");
    }

    CTempDir m_temp{"qr-settings"};
    const std::string m_folder = m_temp.Path();
    CPSettings* m_settings = nullptr;
    std::vector<std::string> m_log;

private:
    std::vector<double> m_saved;
    CPLog::Sink m_previousSink;
};

}  // namespace

TEST_F(PSettingsTest, DefaultsWriteInFixedOrder) {
    EXPECT_EQ(g_settings, m_settings);
    EXPECT_EQ(Saved(), DEFAULT_CONFIG);
}

TEST_F(PSettingsTest, LineForms) {
    const struct { const char* line; int* variable; int want; } cases[] = {
        {"+bloom", &g_bloom, 1},
        {"-blur", &g_blur, 0},
        {"dust", &g_dust, 0},
        {"+ wheel ", &g_wheel, 1},
        {" \t distance \t=\t 350 \r", &g_distance, 350},
        {"+distance=351", &g_distance, 351},         // the sign plays no part in an assignment
        {"-distance=352", &g_distance, 352},
        {"texlod=2=3", &g_texlod, 2},
        {"psystems=", &g_psystems, 25},              // no number: the value is kept
        {"psystems = many", &g_psystems, 25},
        {" +bloom", &g_bloom, 1},                    // the key " +bloom" names no setting
        {"Bloom = 0", &g_bloom, 1},                  // keys are case-sensitive
        {"-", &g_bloom, 1},
        {"=", &g_bloom, 1},
    };
    g_bloom = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        m_settings->ParseLine(c.line);
        EXPECT_EQ(*c.variable, c.want);
    }
    EXPECT_EQ(m_log.size(), 2u);   // one diagnostic line per unreadable value
}

TEST_F(PSettingsTest, LoadsFileInAnyOrderAndSavesCanonically) {
    Load("screenHeight=768\n\n+bloom\r\n-blur\ndust\nunknownKey = 5\nsoundVolume = 0.25\n"
         "screenWidth   =   1024\nfullScreen");
    EXPECT_EQ(g_screenWidth, 1024);
    EXPECT_EQ(g_screenHeight, 768);
    EXPECT_EQ(g_bloom, 1);
    EXPECT_EQ(g_blur, 0);
    EXPECT_EQ(g_dust, 0);
    EXPECT_EQ(g_soundVolume, 0.25f);
    EXPECT_EQ(g_fullScreen, 0);   // the last line, without a line feed, still counts

    std::string saved = Saved();
    std::string want = DEFAULT_CONFIG;
    for (auto [from, to] : {std::pair{"blur = 1", "blur = 0"}, {"dust = 1", "dust = 0"},
                            {"soundVolume = 0.5", "soundVolume = 0.25"}, {"screenWidth = 640", "screenWidth = 1024"},
                            {"screenHeight = 480", "screenHeight = 768"}})
        want.replace(want.find(from), std::string(from).size(), to);
    EXPECT_EQ(saved, want);
    EXPECT_EQ(saved.find("unknownKey"), std::string::npos);

    // Reading the saved file back gives the same file again.
    m_settings->LoadConfig(m_folder + "/saved.cfg");
    EXPECT_EQ(Saved(), want);
}

TEST_F(PSettingsTest, MissingFileKeepsValues) {
    g_distance = 123;
    EXPECT_FALSE(m_settings->LoadConfig(m_folder + "/absent.cfg"));
    EXPECT_EQ(g_distance, 123);
    EXPECT_TRUE(m_log.empty());
}

// A config.cfg that is a fifo is no settings file: the load does not wait for a program to
// write into it, says so in one line and leaves every setting as no file does (no word to the
// player). The save at the exit does not wait either: its new file takes the fifo's place.
TEST_F(PSettingsTest, AFifoAtTheFileIsTakenAsMissingAtOnce) {
    const std::string path = m_temp.Host("config.cfg");
    ASSERT_TRUE(filefaults::MakeNonFile(filefaults::NonFile::FIFO, path));
    g_distance = 123;
    bool isRead = true;
    EXPECT_TRUE(filefaults::EndsWithin(filefaults::FIFO_LIMIT, path, [&] { isRead = m_settings->LoadConfig(path); }))
        << "the load waited on the fifo";
    EXPECT_FALSE(isRead);
    EXPECT_EQ(g_distance, 123);
    EXPECT_FALSE(m_settings->IsConfigUnreadable());
    EXPECT_EQ(m_log, std::vector<std::string>{"[Settings] \"" + path + "\" is a fifo, not a file: taken as missing"});

    bool isSaved = false;
    EXPECT_TRUE(filefaults::EndsWithin(filefaults::FIFO_LIMIT, path, [&] { isSaved = m_settings->SaveConfig(path); }));
    EXPECT_TRUE(isSaved);
    EXPECT_NE(m_temp.Read("config.cfg").find("distance = 123\r\n"), std::string::npos);
}

// A file the player has but that gives the game nothing is told apart from no file at all (a
// first run) and from a file that sets at least one value: it is the one the game would replace
// with the values in use without having read anything from it.
TEST_F(PSettingsTest, AFileThatSetsNothingIsUnreadableAndNoFileIsNot) {
    const struct {
        const char* name;
        std::string bytes;   // "-": no file; "/": a folder where the file goes
        bool isUnreadable;
    } cases[] = {
        {"no file", "-", false},
        {"empty", "", false},
        {"blank lines", " \r\n\t\n\n", false},
        {"one setting among junk", "%$#@!\nnot a setting\ndistance = 300\n", false},
        {"a bare known key", "dust", false},
        {"binary junk", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe\n\x03", 14), true},
        {"zero bytes only", std::string(64, '\0'), true},
        {"two-byte text", std::string("d\0i\0s\0t\0a\0n\0c\0e\0=\0" "3\0\r\0\n\0", 24), true},
        {"no known key", "Bloom = 0\nresolution: 1024x768\n", true},
        {"only bad values", "distance = far\nbloom = yes\n", true},
        {"a folder", "/", true},
        {"a byte-order mark and one key", "\xEF\xBB\xBF" "dust", false},
        {"a byte-order mark alone", "\xEF\xBB\xBF\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_temp.Host("config.cfg"));
        if (c.bytes == "/")
            m_temp.MakeFolder("config.cfg");
        else if (c.bytes != "-")
            Write("config.cfg", c.bytes);
        g_distance = 123;
        m_log.clear();
        m_settings->LoadConfig(m_folder + "/config.cfg");
        EXPECT_EQ(m_settings->IsConfigUnreadable(), c.isUnreadable);
        if (c.isUnreadable) {
            EXPECT_EQ(g_distance, 123);
            // Every row is reported, whatever an earlier one did.
            EXPECT_FALSE(m_log.empty());
            if (!m_log.empty()) {
                EXPECT_NE(m_log.back().find("config.cfg"), std::string::npos) << m_log.back();
            }
        }
    }
    // A later load of a good file clears it.
    std::filesystem::remove_all(m_temp.Host("config.cfg"));
    Load("distance = 200\n");
    EXPECT_FALSE(m_settings->IsConfigUnreadable());
}

// An editor may open the file with a UTF-8 byte-order mark; the first line is read as if it
// were not there. Anywhere else the mark's bytes are text, as any other bytes are.
TEST_F(PSettingsTest, AByteOrderMarkIsSkippedAtTheStartOnly) {
    const struct {
        const char* name;
        const char* text;
        int distance;
        int bloom;
    } cases[] = {
        {"mark, first line", "\xEF\xBB\xBF" "distance = 300\r\nbloom = 0\r\n", 300, 0},
        {"mark, signed key", "\xEF\xBB\xBF-bloom", 200, 0},
        {"mark on the second line", "distance = 300\n\xEF\xBB\xBF" "bloom = 0\n", 300, 1},
        {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBF" "distance = 300\n", 200, 1},
        {"part of a mark", "\xEF\xBB" "distance = 300\nbloom = 0\n", 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_distance = 200;
        g_bloom = 1;
        Load(c.text);
        EXPECT_EQ(g_distance, c.distance);
        EXPECT_EQ(g_bloom, c.bloom);
    }
}

TEST_F(PSettingsTest, OverlongLinesAndZeroBytesAreContained) {
    std::string filler(1100, 'x');
    Load("distance = 300\n"
         "bloom = 0" + std::string(1014, ' ') + "\r\n"     // exactly 1023 characters: read
         "screenWidth = 800" + filler + "\n"               // too long: dropped whole
         "blur = 0\n" +
         std::string("screenHeight = 600\0junk\n", 24) +   // a zero byte ends the line's text
         "psystems = 5" + filler);                         // too long and unterminated
    EXPECT_EQ(g_distance, 300);
    EXPECT_EQ(g_bloom, 0);
    EXPECT_EQ(g_screenWidth, 640);
    EXPECT_EQ(g_blur, 0);
    EXPECT_EQ(g_screenHeight, 600);
    EXPECT_EQ(g_psystems, 25);
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_NE(m_log[0].find("line 3"), std::string::npos);
    EXPECT_NE(m_log[1].find("line 6"), std::string::npos);
}

TEST_F(PSettingsTest, SaveReplacesWholeFileAndReportsFailure) {
    std::string path = Write("config.cfg", std::string(5000, '#'));
    ASSERT_TRUE(m_settings->SaveConfig(path));
    EXPECT_EQ(m_temp.Read("config.cfg"), DEFAULT_CONFIG);

    Write("taken/keep", "kept");   // a folder where the file should go
    EXPECT_FALSE(m_settings->SaveConfig(m_temp.Host("taken")));
    EXPECT_EQ(m_temp.Read("taken/keep"), "kept");
    EXPECT_EQ(m_temp.Names(), (std::vector<std::string>{"config.cfg", "defaults.cfg", "taken"}));   // no temporary left
}

// A value set for this run only (a screen size the display cannot show) leaves the file with the
// value from before, however often it is saved, until the setting holds another value or is made
// lasting (the player's choice, even of that same value). A new file read forgets what was held.
TEST_F(PSettingsTest, AValueSetForThisRunOnlyIsNotSaved) {
    const auto setRun = [this] {
        EXPECT_TRUE(m_settings->SetForThisRun("screenWidth", "640"));
        EXPECT_TRUE(m_settings->SetForThisRun("screenHeight", "480"));
    };
    const struct {
        const char* name;
        std::function<void()> afterwards;
        int wantWidth, wantHeight;
    } cases[] = {
        {"set for this run", [] {}, 1024, 768},
        {"set for this run twice", setRun, 1024, 768},
        {"changed since", [] { g_screenWidth = 800; g_screenHeight = 600; }, 800, 600},
        {"one of the two changed since", [] { g_screenWidth = 800; }, 800, 768},
        {"made lasting", [this] { m_settings->MakeLasting("screenWidth"); m_settings->MakeLasting("screenHeight"); },
         640, 480},
        {"a new file read", [this] { Load("screenWidth = 640\nscreenHeight = 480\n"); }, 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load("screenWidth = 1024\nscreenHeight = 768\n");
        setRun();
        EXPECT_EQ(g_screenWidth, 640);
        EXPECT_EQ(g_screenHeight, 480);
        c.afterwards();
        for (int save = 0; save < 2; ++save) {
            const std::string saved = Saved();
            EXPECT_NE(saved.find("screenWidth = " + std::to_string(c.wantWidth) + "\r\n"), std::string::npos) << saved;
            EXPECT_NE(saved.find("screenHeight = " + std::to_string(c.wantHeight) + "\r\n"), std::string::npos) << saved;
        }
        m_settings->MakeLasting("screenWidth");
        m_settings->MakeLasting("screenHeight");
    }
    // A value the setting does not take changes nothing and holds nothing; nor does a key that
    // names no setting.
    Load("screenWidth = 1024\n");
    EXPECT_FALSE(m_settings->SetForThisRun("screenWidth", "wide"));
    EXPECT_FALSE(m_settings->SetForThisRun("Screenwidth", "640"));
    EXPECT_EQ(g_screenWidth, 1024);
    g_screenWidth = 800;
    EXPECT_NE(Saved().find("screenWidth = 800\r\n"), std::string::npos);
}

TEST_F(PSettingsTest, RegisterReplacesAndAddsSettings) {
    int extra = 0;
    m_settings->Register("extra", new CPDator<int>(&extra));
    m_settings->ParseLine("+extra");
    EXPECT_EQ(extra, 1);

    int other = 0;
    m_settings->Register("bloom", new CPDator<int>(&other));   // rebinds the key
    m_settings->ParseLine("bloom = 7");
    EXPECT_EQ(other, 7);
    EXPECT_EQ(g_bloom, 1);
    EXPECT_EQ(Saved().find("extra"), std::string::npos);   // only the fixed 32 are written
}

// A list setting records what it is asked to do with each item.
class CListSetting : public CPDatorBase {
public:
    bool SetFromString(const std::string& text) override { return Record("set " + text); }
    bool Add(const std::string& text) override { return Record("add " + text); }
    bool Subtract(const std::string& text) override { return Record("sub " + text); }
    bool Equals(const std::string&) const override { return false; }
    bool Differs(const std::string&) const override { return true; }
    bool IsList() const override { return true; }
    std::string ToString() const override { return ""; }
    int GetSize() const override { return static_cast<int>(sizeof(*this)); }
    std::string GetClassName() const override { return "CListSetting"; }

    std::vector<std::string> m_calls;

private:
    bool Record(const std::string& call) {
        m_calls.push_back(call);
        return true;
    }
};

TEST_F(PSettingsTest, ListSettingsTakeEachItemBySign) {
    const struct { const char* line; std::vector<std::string> want; } cases[] = {
        {"+list = a;b", {"add a", "add b"}},
        {"-list = a;;b;", {"sub a", "sub ", "sub b", "sub "}},
        {"list = one", {"set one"}},
        {"+list", {"add 1"}},
        {"list", {"set 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CPRef<CListSetting> list(new CListSetting);
        m_settings->Register("list", list);
        m_settings->ParseLine(c.line);
        EXPECT_EQ(list->m_calls, c.want);
    }
}

TEST_F(PSettingsTest, SettingObjectsGoWithTheSettings) {
    auto countDators = [] {
        CollectGarbage();
        int count = 0;
        for (CPObject* object : GetLiveObjects())
            count += object->GetClassName() == "CPDator";
        return count;
    };
    EXPECT_EQ(countDators(), 32);
    CPSettings::ReleaseHolders();   // the table still holds them and they keep working
    EXPECT_EQ(countDators(), 32);
    m_settings->ParseLine("distance = 50");
    EXPECT_EQ(g_distance, 50);

    delete m_settings;
    m_settings = nullptr;
    EXPECT_EQ(g_settings, nullptr);
    EXPECT_EQ(countDators(), 0);
    EXPECT_EQ(g_distance, 50);   // the variables outlive the settings

    m_settings = new CPSettings;   // a second instance binds afresh
    EXPECT_EQ(countDators(), 32);
}
