#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "App/PWindowMessagePump.h"
#include "Core/Base/PRef.h"
#include "Input/NInput.h"
#include "Render/PRender.h"

class AI_Task;
class CPGlobalTimer;
class CPLuaScript;
class CPMusic;
class CPParticlesManager;
class CPPhysics;
class CPWeaponsSystem;

// The address opened at exit: "http://" followed by the first field of the links file's second
// line ("http://" alone without one).
extern std::string g_exitUrl;

// The exit address that the links file's text (already unscrambled) gives: "http://" followed by
// the first blank-separated field of the second line the text reader yields; "http://" alone
// when there is no second line. The first line's field is read and not used.
std::string ReadExitUrl(const void* text, std::size_t size);

// What tests put in place of parts of the platform; an empty member keeps the real part.
struct SPApplicationSeams {
    // The renderer's graphics adapter (a recording device, or none for a renderer that cannot
    // start).
    CPRender::AdapterFactory renderAdapter;
    // The input task's devices (fakes, or a failure).
    CNInput::InputSystemFactory inputSystem;
    // Runs once the loading has finished, just before the main loop, with every start-up task
    // in the kernel.
    std::function<void()> beforeMainLoop;
    // The display whose modes the launcher's Options lists and the screen size must fit (an
    // adapter with chosen modes).
    CPRender::AdapterFactory displayAdapter;
};

// The whole run of the program between the entry point's set-up and its exit launches: it
// creates the engine's singletons, reads the settings, the strings and the links file, runs the
// launcher, opens the main window, adds the start-up tasks while the loading screen shows
// progress, runs the main loop and takes everything down again in the reverse order.
//
// Start-up, in this order (each step relies on the ones before it):
//  1. the diagnostic log made, the pack archives mounted (the log first, so that it takes the
//     lines of the mounting);
//  2. the singletons: CPSettings, CPTaskKernel, CPScriptManager, CPMaterialLibrary,
//     CPRenderObjectLibrary, CNAudio, CPAnimationCache, CPGameData;
//  3. the engine's and the game's script function tables, then the script list;
//  4. config.cfg, the strings file, the links file "data\links.txt" (scrambled);
//  5. the display modes and the launcher. Anything but a start leaves at once: no window,
//     nothing saved, the singletons left to the end of the process;
//  6. the main window "Quellrun" (windowed unless the setting fullScreen), its message queue as
//     the kernel's pump; the music task (12); the audio system with the listener at the origin,
//     facing (0, 0, 1), top (0, -1, 0);
//  7. the renderer (10000); when it cannot start, the loading and the main loop are skipped;
//  8. the loading screen at 10, the frame timer (10); 20, the script "main" (20) when listed;
//     30, the particles manager (9000); 40, the weapons system (390); the input task (12, after
//     the music), with the interface's input receiver installed first; AI_Task and CPPhysics
//     made and held, not added; when the input task cannot start (a device failure) the fonts
//     and the main loop are skipped;
//  9. 50, the fonts; 60, the main loop.
// Shut-down, in three nested cases, each also running the ones after it:
//  1. after the main loop: the font manager, then the script manager (the scripts' last slice
//     runs without fonts); the sound table emptied, the sound cache stopped; a collection;
//  2. once the renderer was added: Actions.cfg from the input task's bindings and config.cfg
//     written; CPRenderObjectLibrary, CPGameData and CPAnimationCache deleted; a collection; the
//     held tasks released;
//  3. once the window was made: CPMaterialLibrary, CPTaskKernel, CPSettings and CNAudio deleted,
//     the renderer and the music released; a last collection.
//
// Departures from the plain sequence, each for a fault:
// - A screen size the display cannot use (below 640 x 480, or larger than every display mode)
//   is replaced before the launcher by the largest mode of at most 1024 x 768: config.cfg could
//   otherwise make a window a pixel high, or far larger than the screen. A size of at least
//   640 x 480 that is only too large for this display is replaced for this run only: config.cfg
//   keeps it at the exit, unless the launcher's Options chose a mode (that one is written).
// - An Actions.cfg that is missing, cannot be read or binds no key does not end the game
//   before its main loop, without a word: the input task starts without bindings and says so
//   in one line, the menus still answer Esc and Enter, and the scripts can load bindings of
//   their own (the sample's do, and tell the player).
// - Actions.cfg is not written when a file of that name with content exists on disk but could
//   not be used: writing the bindings the game used instead would wipe the player's keys (a
//   diagnostic line says so). A missing or empty file is written from the bindings in use.
// - A config.cfg that could not be used (see CPSettings::IsConfigUnreadable) and a weapon table
//   that gives no weapon (missing or damaged: no weapon would fire in any race) are told to the
//   script "main", once the weapons system is added, as the commands "config_unreadable" and
//   "weapons_none" with the file's name: the sample's main script says so on its menu. Neither
//   stops the game. The config.cfg is judged as it stands after the launcher: one that its
//   Options replaced with the settings in use is no longer told.
// - A close or quit handled while the window was shown, before any task existed, flagged no
//   task, and the pending quit stops the message pump: such a run flags every task just before
//   the main loop, which then ends after one walk and shuts down as usual.
// - So does a run without a script "main" that compiles (no script list, no such line, a text
//   that does not compile), with a diagnostic line: every other script is started from "main",
//   so the game could only show a black window that ignores every key, Escape included.
//
// A singleton: the constructor stores it in g_app, the destructor clears it.
class CPApplication {
public:
    CPApplication();
    virtual ~CPApplication();
    CPApplication(const CPApplication&) = delete;
    CPApplication& operator=(const CPApplication&) = delete;

    // Set before Run.
    void SetSeams(SPApplicationSeams seams) { m_seams = std::move(seams); }

    // The instance handle is handed to the window and the kernel; the show command to the window.
    void Run(void* instance, int showCommand);

    // The loading screen's percentages in the order they were shown by the last Run.
    const std::vector<int>& GetLoadingSteps() const { return m_loadingSteps; }

private:
    void ReadLinksFile();
    // A screen size from config.cfg that no window of the display can use falls back to a mode
    // that fits (see FitScreenSize), with a diagnostic line. The fallback for a size below
    // 640 x 480 is saved at exit like any size; for a larger one, config.cfg keeps the player's.
    void CheckScreenSize();
    void ShowLoading(int percent);
    // Sends "main" the commands for config.cfg and the weapon table (see above).
    void TellBadFiles();
    // Steps 8 and 9 of the start-up; false when the input task was not added.
    bool LoadAndRun();
    void ShutDownAfterMainLoop();
    void ShutDownTasks();
    void ShutDownWindow();

    SPApplicationSeams m_seams;
    CPWindowMessagePump m_pump;
    std::vector<int> m_loadingSteps;
    // Whether the input task found an Actions.cfg on disk, not empty, that it could not use:
    // the player's file is then not written over at exit.
    bool m_keepsActionsFile = false;

    CPRef<CPMusic> m_music;
    CPRef<CPRender> m_renderer;
    CPRef<CPGlobalTimer> m_timer;
    CPRef<CPLuaScript> m_mainScript;
    CPRef<CPParticlesManager> m_particles;
    CPRef<CPWeaponsSystem> m_weapons;
    CPRef<CNInput> m_input;
    CPRef<AI_Task> m_aiTask;
    CPRef<CPPhysics> m_physics;
};

extern CPApplication* g_app;
