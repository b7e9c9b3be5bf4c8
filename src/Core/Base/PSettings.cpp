/*
 * Keeps the game's settings in plain global variables, each tied by key to a CPDator wrapper that
 * CPSettings registers. Constructing CPSettings publishes it in g_settings and registers every
 * binding. LoadConfig reads a text file line by line; each line is parsed into a key, a value and
 * an optional leading + or -, and applied through Set. SaveConfig writes the current values back
 * in a fixed order. SetForThisRun changes a value while remembering the one the file should keep,
 * and MakeLasting drops that memory so the new value is saved.
 */
#include "Core/Base/PSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <variant>

#include "Core/Base/PDator.h"
#include "Core/Base/PLog.h"
#include "Core/Base/POutputFile.h"
#include "Core/Base/PStringHelpers.h"
#include "Platform/System/DataFile.h"
#include "Platform/System/PathResolver.h"

// These values stay in force for any key that no loaded line sets.
int g_screenWidth = 640;
int g_screenHeight = 480;
int g_screenBPP = 16;
int g_fullScreen = 0;
int g_weightDiv = 0;
int g_static = 0;
int g_rolling = 0;
int g_texlod = -1;
int g_quadlevels = 0;
int g_bboxes = 0;
int g_channels = 2;
int g_frequency = 22050;
int g_bitrate = 8;
float g_soundVolume = 0.5f;
float g_musicVolume = 0.5f;
float g_mouse = 0.0f;
float g_plane = 0.5f;
int g_camSpeed = 0;
int g_distance = 200;
int g_startmenu = 1;
float g_friction = 0.2f;
float g_restitution = 0.0f;
int g_shadows = 1;
int g_bloom = 1;
int g_lensflare = 1;
int g_dust = 1;
int g_wheel = 1;
int g_psystems = 25;
int g_weather = 1;
int g_blur = 1;
int g_contrast = 1;
float g_aniso = 0.0f;

// Set by the constructor and cleared by the destructor.
CPSettings* g_settings = nullptr;

namespace {

// Longer lines, a final carriage return not counted, are skipped whole.
constexpr std::size_t MAX_LINE_LENGTH = 1023;
constexpr std::string_view UTF8_MARK = "\xEF\xBB\xBF";

// The pointer type chosen in the variant decides whether the constructor makes a CPDator<int> or a
// CPDator<float>.
struct SettingBinding {
    const char* key;
    std::variant<int*, float*> variable;
};

// Registration order.
const SettingBinding SETTINGS[] = {
    {"screenWidth", &g_screenWidth}, {"screenHeight", &g_screenHeight}, {"screenBPP", &g_screenBPP},
    {"fullScreen", &g_fullScreen},   {"weight_div", &g_weightDiv},      {"static", &g_static},
    {"rolling", &g_rolling},         {"texlod", &g_texlod},             {"quadlevels", &g_quadlevels},
    {"bboxes", &g_bboxes},           {"channels", &g_channels},         {"frequency", &g_frequency},
    {"bitrate", &g_bitrate},         {"soundVolume", &g_soundVolume},   {"musicVolume", &g_musicVolume},
    {"mouse", &g_mouse},             {"plane", &g_plane},               {"cam_speed", &g_camSpeed},
    {"distance", &g_distance},       {"startmenu", &g_startmenu},       {"friction", &g_friction},
    {"restitution", &g_restitution}, {"shadows", &g_shadows},           {"bloom", &g_bloom},
    {"lensflare", &g_lensflare},     {"dust", &g_dust},                 {"wheel", &g_wheel},
    {"psystems", &g_psystems},       {"weather", &g_weather},           {"blur", &g_blur},
    {"contrast", &g_contrast},       {"aniso", &g_aniso},
};
constexpr std::size_t SETTING_COUNT = sizeof(SETTINGS) / sizeof(SETTINGS[0]);

// The order config.cfg is written in; existing files and tools expect exactly this order.
const char* const WRITE_ORDER[] = {
    "fullScreen", "friction", "restitution", "blur", "shadows", "bloom", "weight_div", "cam_speed",
    "rolling", "psystems", "screenBPP", "musicVolume", "weather", "startmenu", "texlod", "dust",
    "aniso", "mouse", "plane", "contrast", "bitrate", "quadlevels", "channels", "distance",
    "static", "bboxes", "soundVolume", "screenWidth", "frequency", "lensflare", "wheel", "screenHeight",
};
// Only the count is checked: a name here without a registered setting is skipped by SaveConfig,
// and a setting missing here is never written.
static_assert(sizeof(WRITE_ORDER) / sizeof(WRITE_ORDER[0]) == SETTING_COUNT);

// One holder per setting. Deliberately never destroyed: releasing during static destruction
// could reach an object registry that is already gone. ReleaseHolders empties them.
CPRef<CPDatorBase>* Holders() {
    static auto* holders = new CPRef<CPDatorBase>[SETTING_COUNT];
    return holders;
}

}  // namespace

// Each binding gets a new dator over its global, referenced both from its holder slot and from
// m_settings.
CPSettings::CPSettings() {
    g_settings = this;
    CPRef<CPDatorBase>* holders = Holders();
    for (std::size_t i = 0; i < SETTING_COUNT; ++i) {
        if (auto* variable = std::get_if<int*>(&SETTINGS[i].variable))
            holders[i] = new CPDator<int>(*variable);
        else
            holders[i] = new CPDator<float>(std::get<float*>(SETTINGS[i].variable));
        Register(SETTINGS[i].key, holders[i]);
    }
}

CPSettings::~CPSettings() {
    ReleaseHolders();
    m_settings.clear();
    g_settings = nullptr;
}

// Registering a key again replaces the earlier dator.
void CPSettings::Register(const std::string& key, const CPRef<CPDatorBase>& setting) {
    m_settings[key] = setting;
}

// Nulling a slot drops only the holder's reference; m_settings may still hold the dator.
void CPSettings::ReleaseHolders() {
    CPRef<CPDatorBase>* holders = Holders();
    for (std::size_t i = 0; i < SETTING_COUNT; ++i)
        holders[i] = nullptr;
}

// Returns false only when the file cannot be opened. A file that opened but could not be read to
// its end, or that set nothing, still returns true, with m_isConfigUnreadable raised. Any held
// run-only values are forgotten, and the path is kept so SaveConfig can clear the flag when it
// rewrites this same file.
bool CPSettings::LoadConfig(const std::string& path) {
    m_isConfigUnreadable = false;
    m_heldValues.clear();
    m_configPath = path;
    // From disk only: the settings file is never taken from a pack.
    std::FILE* file = OpenDataFile("Settings", ResolveReadPath(path), "rb");
    if (!file) {
        // No file is a first run's; one that is there but cannot be opened is the player's.
        if (errno != ENOENT && errno != ENOTDIR) {
            m_isConfigUnreadable = true;
            LogWarning("Settings", "%s cannot be read (%s): every setting keeps its value", path.c_str(),
                       std::strerror(errno));
        }
        return false;
    }

    // Read byte by byte so that a line of any length costs at most MAX_LINE_LENGTH bytes of
    // memory: a longer one is dropped whole rather than split or truncated into a wrong value.
    std::string line;
    bool isOverlong = false;
    int lineNumber = 1;
    bool isAnySet = false;
    bool hasText = false;
    // Called for each newline and for a last line without one, so lineNumber also counts skipped
    // lines and warnings name the right line.
    auto finishLine = [&] {
        if (isOverlong) {
            LogWarning("Settings", "%s: line %d longer than %zu characters, skipped", path.c_str(), lineNumber,
                       MAX_LINE_LENGTH);
        } else {
            // A zero byte ends the text of its line.
            line.resize(std::strlen(line.c_str()));
            // ParseLine comes first so that it still runs once an earlier line has set something.
            isAnySet = ParseLine(line) || isAnySet;
        }
        line.clear();
        isOverlong = false;
        ++lineNumber;
    };
    // A UTF-8 byte-order mark (an editor's) opens the file only: left on, it would stick to the
    // first key and lose that line. Bytes that only begin like one are the first line's text.
    std::string start;
    // Reads at most three bytes, stopping at the first one that breaks the mark; a file starting
    // with 0xEF then 'a' keeps both bytes as text.
    for (int c; start.size() < UTF8_MARK.size() && (c = std::getc(file)) != EOF;) {
        start += static_cast<char>(c);
        if (start.back() != UTF8_MARK[start.size() - 1])
            break;
    }
    if (start == UTF8_MARK)
        start.clear();
    std::size_t startRead = 0;
    // The held bytes are replayed before the file is read on, and unsigned char keeps a byte of
    // 0x80 or more from reading as EOF.
    auto next = [&] {
        return startRead < start.size() ? static_cast<unsigned char>(start[startRead++]) : std::getc(file);
    };
    for (int c; (c = next()) != EOF;) {
        // Non-blank bytes count even on skipped lines, so a file of only overlong lines is flagged
        // as setting nothing.
        hasText = hasText || (c != ' ' && c != '\t' && c != '\r' && c != '\n');
        if (c == '\n') {
            finishLine();
        } else if (line.size() < MAX_LINE_LENGTH || (line.size() == MAX_LINE_LENGTH && c == '\r')) {
            // The carriage return of a CR LF line end is not part of the line's length.
            line += static_cast<char>(c);
        } else {
            isOverlong = true;
        }
    }
    // A last line without a newline is still parsed; an empty one is not.
    if (!line.empty() || isOverlong)
        finishLine();
    const bool isReadError = std::ferror(file) != 0;
    std::fclose(file);
    // A read error takes precedence; a file of only blank lines is not flagged.
    if (isReadError) {
        m_isConfigUnreadable = true;
        LogWarning("Settings", "%s cannot be read to its end", path.c_str());
    } else if (hasText && !isAnySet) {
        m_isConfigUnreadable = true;
        LogWarning("Settings", "%s sets no setting (damaged?): every setting keeps its value", path.c_str());
    }
    return true;
}

// "key = value" assigns, "+key" alone gives the value "1", and "-key" or a bare "key" gives "0".
// The sign is removed before trimming, so a line with a space before the '+' keeps the '+' in its
// key, matches nothing and sets nothing. Key and value are split at the first '=' and then
// trimmed.
bool CPSettings::ParseLine(const std::string& line) {
    if (line.empty())
        return false;
    int sign = 0;
    std::string rest = line;
    if (rest[0] == '+')
        sign = 1;
    else if (rest[0] == '-')
        sign = -1;
    if (sign != 0)
        rest.erase(0, 1);

    std::string key;
    std::string value;
    std::string::size_type equals = rest.find('=');
    if (equals != std::string::npos) {
        key = rest.substr(0, equals);
        value = rest.substr(equals + 1);
    } else {
        key = rest;
        value.assign(1, sign == 1 ? '1' : '0');
    }
    TrimString(key);
    TrimString(value);
    return Set(key, value, sign);
}

bool CPSettings::Set(const std::string& key, const std::string& value, int sign) {
    auto found = m_settings.find(key);
    // An unknown key, or one whose dator is gone, fails without a warning.
    if (found == m_settings.end() || !found->second)
        return false;
    CPDatorBase* setting = found->second.Get();

    if (!setting->IsList()) {
        // The sign plays no part in an assignment.
        if (setting->SetFromString(value))
            return true;
        LogWarning("Settings", "%s: bad value %s, kept %s", key.c_str(), QuoteForLog(value).c_str(),
                   setting->ToString().c_str());
        return false;
    }
    // A list value is split at ';', and each item is added, subtracted or assigned by the sign:
    // "a;;b" gives "a", "", "b", and an empty value gives one empty item. The call succeeds when
    // at least one item applied.
    bool isAnyApplied = false;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type end = value.find(';', start);
        std::string item = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        bool isApplied = sign > 0 ? setting->Add(item) : sign < 0 ? setting->Subtract(item) : setting->SetFromString(item);
        if (!isApplied)
            LogWarning("Settings", "%s: bad item %s", key.c_str(), QuoteForLog(item).c_str());
        isAnyApplied = isAnyApplied || isApplied;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return isAnyApplied;
}

// Writes one "key = value" line with CR LF per setting in WRITE_ORDER. A held setting whose value
// still equals the one set for this run is written with its remembered value; one changed since
// then is written as it now stands.
bool CPSettings::SaveConfig(const std::string& path) {
    CPOutputFile file(path, false);
    for (const char* key : WRITE_ORDER) {
        auto found = m_settings.find(key);
        if (found == m_settings.end() || !found->second)
            continue;
        std::string value = found->second->ToString();
        const auto held = m_heldValues.find(key);
        if (held != m_heldValues.end() && held->second.thisRun == value)
            value = held->second.saved;
        file.Write(key, static_cast<DWORD>(std::strlen(key)));
        file.Write(" = ", 3);
        file.Write(value.data(), static_cast<DWORD>(value.size()));
        file.Write("\r\n", 2);
    }
    if (FAILED(file.Save())) {
        LogWarning("Settings", "%s: could not be written, previous file kept", path.c_str());
        return false;
    }
    // The flag is cleared only when the file written is the one that was loaded.
    if (path == m_configPath)
        m_isConfigUnreadable = false;
    return true;
}

// A failed assignment records nothing. For example, with bloom at 1, SetForThisRun("bloom","0")
// holds {1, 0}; a further call with "2" finds "0" still current and holds {1, 2}. Had bloom been
// set to 3 in between, 3 would become the saved value.
bool CPSettings::SetForThisRun(const std::string& key, const std::string& value) {
    auto found = m_settings.find(key);
    if (found == m_settings.end() || !found->second)
        return false;
    CPDatorBase* setting = found->second.Get();
    const std::string before = setting->ToString();
    if (!setting->SetFromString(value))
        return false;
    const auto held = m_heldValues.find(key);
    // The value from before the first call is the one the file keeps.
    const std::string saved = held != m_heldValues.end() && held->second.thisRun == before ? held->second.saved : before;
    m_heldValues[key] = {saved, setting->ToString()};
    return true;
}

// The next SaveConfig writes this setting's current value.
void CPSettings::MakeLasting(const std::string& key) {
    m_heldValues.erase(key);
}
