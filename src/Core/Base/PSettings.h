#pragma once
#include <string>
#include <unordered_map>

#include "Core/Base/PRef.h"

class CPDatorBase;

// The configurable values of the game. Each module reads its variable directly; CPSettings binds
// them to their config.cfg keys only to read the file at start-up and write it back. Scripts, the
// launcher and the options dialog change some of them directly. The variables keep their values
// after the settings object is gone.
extern int g_screenWidth;      // screenWidth, 640: client size of the window and back buffer
extern int g_screenHeight;     // screenHeight, 480
extern int g_screenBPP;        // screenBPP, 16: full-screen colour depth, 16 or else 32
extern int g_fullScreen;       // fullScreen, 0: 1 full screen, 0 windowed
extern int g_weightDiv;        // weight_div, 0: divisor of the physics boxes' masses
extern int g_static;           // static, 0: two vertex-buffer pairs instead of four
extern int g_rolling;          // rolling, 0: a level flag
extern int g_texlod;           // texlod, -1: level of detail of loaded textures unless -1
extern int g_quadlevels;       // quadlevels, 0: scene quadtree depth, 0 builds none
extern int g_bboxes;           // bboxes, 0: unused
extern int g_channels;         // channels, 2: primary sound buffer
extern int g_frequency;        // frequency, 22050: primary sound buffer sample rate
extern int g_bitrate;          // bitrate, 8: bits per sample
extern float g_soundVolume;    // soundVolume, 0.5: 0 to 1
extern float g_musicVolume;    // musicVolume, 0.5: 0 to 1
extern float g_mouse;          // mouse, 0: mouse sensitivity
extern float g_plane;          // plane, 0.5: ground object when not 0; the brightness
extern int g_camSpeed;         // cam_speed, 0: the difficulty
extern int g_distance;         // distance, 200: drawing distance
extern int g_startmenu;        // startmenu, 1: unused
extern float g_friction;       // friction, 0.2: unused
extern float g_restitution;    // restitution, 0: unused
extern int g_shadows;          // shadows, 1: options dialog only
extern int g_bloom;            // bloom, 1: bloom and motion-blur passes
extern int g_lensflare;        // lensflare, 1
extern int g_dust;             // dust, 1: dust particles of the cars
extern int g_wheel;            // wheel, 1: options dialog only
extern int g_psystems;         // psystems, 25: amount of particle effects, 5 to 25
extern int g_weather;          // weather, 1: at 0 snow particle systems are skipped
extern int g_blur;             // blur, 1: motion blur
extern int g_contrast;         // contrast, 1: multisampling when supported
extern float g_aniso;          // aniso, 0: anisotropic filtering

// Singleton: the constructor stores it in g_settings, the destructor clears it. Keys are matched
// byte by byte, case-sensitive ("Bloom" names no setting).
//
// config.cfg is read from disk only, never from a pack: one setting per line, "key = value";
// "+key" means 1, "-key" and a bare "key" mean 0; a '+' or '-' counts only as the very first
// character, and a sign before an assignment plays no part ("+distance=350" sets 350).
class CPSettings {
public:
    // Registers the 32 settings, each bound to its variable above, and keeps each setting object
    // also in a static holder until ReleaseHolders.
    CPSettings();
    // ReleaseHolders, then the table is emptied and g_settings cleared.
    virtual ~CPSettings();

    // Enters the setting under key, releasing one entered under it before.
    void Register(const std::string& key, const CPRef<CPDatorBase>& setting);

    // Applies every line of the file. A file that cannot be opened leaves every setting as it is
    // (false; nothing logged when there is no file). Lines longer than 1023 characters are
    // skipped with a diagnostic line; a zero byte ends the text of its line. A UTF-8 byte-order
    // mark at the very start of the file is skipped (anywhere else it is part of its line).
    bool LoadConfig(const std::string& path);

    // Whether the file of the last LoadConfig is one it could not use: one that is there but
    // cannot be opened or read, or one that holds more than blanks while no line of it set a
    // setting (binary junk, another program's file). Such a file gets one diagnostic line and
    // leaves every setting as it was. No file at all, an empty one or one of blank lines is no
    // such file: a first run has none. A SaveConfig that has since written that same path (the
    // launcher's Options) replaced it with a good one, and clears it.
    bool IsConfigUnreadable() const { return m_isConfigUnreadable; }

    // Interprets one line of config.cfg; true when it set a setting.
    bool ParseLine(const std::string& line);

    // Applies one value; sign is +1 ("+key"), -1 ("-key") or 0. Unknown keys are ignored. A
    // value that does not begin with a number leaves the setting as it is, with a diagnostic line.
    // True when the setting took the value (for a list, at least one item).
    bool Set(const std::string& key, const std::string& value, int sign);

    // Writes the 32 settings in their fixed order as "key = value" CR LF lines, replacing the
    // file in one piece. False when it could not be written; the old file then stays as it was.
    // A setting set for this run only is written with the value it had before (see SetForThisRun).
    bool SaveConfig(const std::string& path);

    // Sets a setting for this run only, as Set does: a value the run has to take whatever the
    // player chose (a screen size the display cannot show) is not the player's choice, and
    // SaveConfig goes on writing the value the setting had before. It writes the setting's own
    // value again once the setting holds another value than this one (something changed it
    // since), or after MakeLasting. A second call while the setting still holds the first one's
    // value keeps the value from before the first. False, with the setting and what is held left
    // as they were, when the setting does not take the value.
    bool SetForThisRun(const std::string& key, const std::string& value);

    // The setting's value is the player's choice again, to be written as it stands: the launcher's
    // Options chose it, even where it equals the value set for this run.
    void MakeLasting(const std::string& key);

    // Releases the static holders; the table still holds the setting objects. Called when the
    // main loop ends and by the destructor.
    static void ReleaseHolders();

private:
    // What a setting set for this run only writes: the value from before, while it holds the
    // value it was set to.
    struct SHeldValue {
        std::string saved;
        std::string thisRun;
    };

    std::unordered_map<std::string, CPRef<CPDatorBase>> m_settings;
    std::unordered_map<std::string, SHeldValue> m_heldValues;
    bool m_isConfigUnreadable = false;
    std::string m_configPath;   // the last LoadConfig's
};

extern CPSettings* g_settings;
