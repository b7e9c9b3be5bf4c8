#include "App/PApplication.h"

#include <filesystem>
#include <system_error>

#include "AI/AI_Task.h"
#include "App/DisplayModes.h"
#include "App/LauncherDialog.h"
#include "App/MainWindow.h"
#include "App/PWebHost.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PPackArchive.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"
#include "DynamicSky/PSkyscape.h"
#include "Interface/PFontManager.h"
#include "Interface/PInterfaceInputReceiver.h"
#include "Level/Data/PGameData.h"
#include "Platform/System/PathResolver.h"
#include "Render/PAnimationCache.h"
#include "Render/PDisplayAdapter.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PParticlesManager.h"
#include "Render/PRenderObjectLibrary.h"
#include "Script/Functions/PEngineScriptFunctions.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptFunctions.h"
#include "Script/Host/PScriptManager.h"
#include "ScriptApi/PGameScriptFunctions.h"
#include "Sound/NAudio.h"
#include "Sound/PMusic.h"
#include "Sound/PSoundCache.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPhysics.h"
#include "Weapons/PWeaponsSystem.h"

std::string g_exitUrl;
CPApplication* g_app = nullptr;

namespace {

const char* const CAPTION = "Quellrun";
const char* const ACTIONS_FILE = "Actions.cfg";
const char* const CONFIG_FILE = "config.cfg";
const char* const WEAPONS_FILE = "Data\\weapons.dat";

constexpr int RENDER_PRIORITY = 10000;
constexpr int TIMER_PRIORITY = 10;
constexpr int MAIN_SCRIPT_PRIORITY = 20;
constexpr int PARTICLES_PRIORITY = 9000;
constexpr int WEAPONS_PRIORITY = 390;
constexpr int INPUT_PRIORITY = 12;

// A file of that name lies on disk (any letter case) and is no folder.
bool IsLooseFile(const std::string& path) {
    std::error_code error;
    const std::string hostPath = ResolveReadPath(path);
    return std::filesystem::exists(hostPath, error) && !std::filesystem::is_directory(hostPath, error);
}

// A file of that name lies on disk and holds at least one byte.
bool IsLooseFileWithContent(const std::string& path) {
    std::error_code error;
    return IsLooseFile(path) && std::filesystem::file_size(ResolveReadPath(path), error) > 0 && !error;
}

// The first field of the reader's next line, or "" when no line is left.
std::string NextLineFirstField(CPTextReader& reader) {
    std::string line;
    std::string field;
    if (reader.ReadLine(line))
        CPTokenizer(line, " ", true).NextToken(field);
    return field;
}

}

CPApplication::CPApplication() {
    g_app = this;
}

CPApplication::~CPApplication() {
    if (g_app == this)
        g_app = nullptr;
}

void CPApplication::Run(void* instance, int showCommand) {
    m_loadingSteps.clear();
    m_keepsActionsFile = false;
    // The log before the packs, which are read first: the platform layer's line on a pack that
    // is no file (a fifo) reaches the log only once the log is there to take it.
    GetLog();
    MountPacks();

    new CPSettings;
    new CPTaskKernel;
    new CPScriptManager;
    new CPMaterialLibrary;
    new CPRenderObjectLibrary;
    new CNAudio;
    new CPAnimationCache;
    new CPGameData;

    // Every script state registers these tables when the list compiles its scripts.
    SetScriptFunctionTable(ScriptFunctionTable::ENGINE, g_engineScriptFunctions);
    SetScriptFunctionTable(ScriptFunctionTable::GAME, g_gameScriptFunctions);
    SetScriptFunctionTable(ScriptFunctionTable::GAME2, g_gameScriptFunctions2);
    // The renderer makes each level's sky through this factory.
    CPSkyscape::InstallFactory();
    g_scriptManager->LoadList();
    g_settings->LoadConfig(CONFIG_FILE);
    CPGameData::GetInstance()->LoadStrings();
    ReadLinksFile();

    if (const std::unique_ptr<CPDisplayAdapter> display = m_seams.displayAdapter ? m_seams.displayAdapter() : nullptr)
        EnumDisplayModes(*display);
    else
        EnumDisplayModes(instance);
    CheckScreenSize();
    // The launcher closes its web view and releases its host itself before it returns.
    if (RunLauncher() != LAUNCHER_START)
        return;

    HWND window = nullptr;
    // A window that cannot be made leaves the renderer without one: its start fails below.
    CreateMainWindow(instance, showCommand, &window, g_fullScreen == 0, g_screenWidth, g_screenHeight, CAPTION);

    m_music = new CPMusic;
    m_music->SetPriority(MUSIC_TASK_PRIORITY);
    g_taskKernel->AddTask(m_music);

    g_audio->Init(window);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    g_audio->SetListenerPosition(origin, origin);
    g_audio->SetListenerOrientation(D3DXVECTOR3(0.0f, 0.0f, 1.0f), D3DXVECTOR3(0.0f, -1.0f, 0.0f));

    g_taskKernel->SetMainWindow(window);
    g_taskKernel->SetInstance(instance);
    // Without the pump the main loop never sees the quit message.
    g_taskKernel->SetMessagePump(&m_pump);

    m_renderer = m_seams.renderAdapter ? new CPRender(m_seams.renderAdapter) : new CPRender;
    m_renderer->SetPriority(RENDER_PRIORITY);
    if (g_taskKernel->AddTask(m_renderer)) {
        if (LoadAndRun())
            ShutDownAfterMainLoop();
        ShutDownTasks();
    }
    ShutDownWindow();
}

std::string ReadExitUrl(const void* text, std::size_t size) {
    CPTextReader reader(text, size);
    NextLineFirstField(reader);
    return "http://" + NextLineFirstField(reader);
}

void CPApplication::ReadLinksFile() {
    CPInputFile file("data\\links.txt", true);
    file.Load();   // a missing file reads as no lines
    g_webViewUrl = DEFAULT_WEB_VIEW_URL;
    g_exitUrl = ReadExitUrl(file.GetData(), file.GetSize());
}

void CPApplication::CheckScreenSize() {
    const std::int32_t width = g_screenWidth;
    const std::int32_t height = g_screenHeight;
    std::int32_t fitWidth = width;
    std::int32_t fitHeight = height;
    if (FitScreenSize(&fitWidth, &fitHeight))
        return;
    // A size too large for this display is still the player's choice, for a larger display or
    // the next run: config.cfg keeps it. One that no display shows is a damaged value, and the
    // size that replaces it is written like any other.
    const bool isPlayersSize = IsPlausibleScreenSize(width, height);
    if (isPlayersSize) {
        g_settings->SetForThisRun("screenWidth", std::to_string(fitWidth));
        g_settings->SetForThisRun("screenHeight", std::to_string(fitHeight));
    } else {
        g_screenWidth = fitWidth;
        g_screenHeight = fitHeight;
    }
    LogWarning("App", "%s: screen size %d x %d cannot be used (at least 640 x 480, at most the display's "
               "largest mode): %d x %d instead%s", CONFIG_FILE, width, height, g_screenWidth, g_screenHeight,
               isPlayersSize ? ", for this run only" : "");
}

void CPApplication::TellBadFiles() {
    // The main script runs from here on and takes these with its first commands; one that
    // started later would miss them.
    if (g_settings->IsConfigUnreadable())
        CPScriptManager::Send("main", "config_unreadable", CONFIG_FILE);
    if (m_weapons->GetPools().empty())
        CPScriptManager::Send("main", "weapons_none", WEAPONS_FILE);
}

void CPApplication::ShowLoading(int percent) {
    m_loadingSteps.push_back(percent);
    m_renderer->DrawLoadingScreen(percent);
}

bool CPApplication::LoadAndRun() {
    // The results of these additions do not matter: a task that cannot start is left out and
    // the game runs without it.
    ShowLoading(10);
    m_timer = new CPGlobalTimer;
    m_timer->SetPriority(TIMER_PRIORITY);
    g_taskKernel->AddTask(m_timer);

    ShowLoading(20);
    m_mainScript = g_scriptManager->GetScript("main");
    if (m_mainScript) {
        m_mainScript->SetPriority(MAIN_SCRIPT_PRIORITY);
        g_taskKernel->AddTask(m_mainScript);
    }
    // Only "main" runs in the first frame, and every other script is started from it: without
    // one that compiles, nothing would ever draw or answer a key (Escape included).
    const bool hasMainScript = m_mainScript && m_mainScript->IsCompiled();
    if (!hasMainScript)
        LogWarning("App", "Data\\Scripts\\list.dat names no script \"main\" that compiles: nothing to run, "
                          "the game ends");

    ShowLoading(30);
    m_particles = new CPParticlesManager;
    m_particles->SetPriority(PARTICLES_PRIORITY);
    g_taskKernel->AddTask(m_particles);
    // The cars' wheel dust goes to the particles manager while there is one.
    CPCar::SetParticleEmitter([](const CPParticleEmission& request) {
        if (CPParticlesManager* particles = CPParticlesManager::GetInstance())
            particles->Emit(request);
    });

    ShowLoading(40);
    m_weapons = new CPWeaponsSystem;
    m_weapons->SetPriority(WEAPONS_PRIORITY);
    g_taskKernel->AddTask(m_weapons);
    TellBadFiles();

    // Same priority as the music task, added after it: music, then input, in every frame.
    m_input = new CNInput(INPUT_PRIORITY, m_seams.inputSystem);
    m_aiTask = new AI_Task;
    m_physics = new CPPhysics;

    // The screens take the input task's broadcasts from its first frame on.
    InstallInterfaceInputReceiver();
    const bool isInputAdded = g_taskKernel->AddTask(m_input);
    m_keepsActionsFile = m_input->IsActionsFileUnusable() && IsLooseFileWithContent(ACTIONS_FILE);
    if (!isInputAdded)
        return false;

    ShowLoading(50);
    new CPFontManager;
    g_fontManager->LoadFonts();

    ShowLoading(60);
    g_taskKernel->AddAfterLoopHook([] {
        if (g_materialLibrary)
            g_materialLibrary->ClearAllRenderables();
    });
    if (m_seams.beforeMainLoop)
        m_seams.beforeMainLoop();
    // A close handled before any task existed flagged nothing, and the quit it posted keeps the
    // pump from ever seeing the close again: flag the tasks now, so the first walk ends them all.
    // A game without a main script ends the same way, and shuts down as usual.
    if (IsMainWindowClosing() || !hasMainScript)
        g_taskKernel->KillAllTasks();
    g_taskKernel->Execute();
    return true;
}

void CPApplication::ShutDownAfterMainLoop() {
    // Fonts go before the scripts: the scripts' last slice runs without fonts.
    delete g_fontManager;
    delete g_scriptManager;
    if (g_audio)
        g_audio->ClearSounds();
    if (g_soundCache)
        g_soundCache->StopAll();
    CollectGarbage();
}

void CPApplication::ShutDownTasks() {
    // Written also when the input task did not start. A file that is there but could not be
    // used keeps the player's keys instead of being replaced by whatever the game used instead.
    if (m_keepsActionsFile)
        LogWarning("App", "%s is there but could not be used: left as it is, not written", ACTIONS_FILE);
    else
        m_input->SaveActions(ACTIONS_FILE);
    g_settings->SaveConfig(CONFIG_FILE);

    delete g_renderObjectLibrary;
    delete CPGameData::GetInstance();
    delete g_animationCache;
    CollectGarbage();

    m_physics = nullptr;
    m_aiTask = nullptr;
    m_input = nullptr;
    m_weapons = nullptr;
    m_particles = nullptr;
    m_mainScript = nullptr;
    m_timer = nullptr;
    UninstallInterfaceInputReceiver();
}

void CPApplication::ShutDownWindow() {
    delete g_materialLibrary;
    delete g_taskKernel;
    delete g_settings;
    delete g_audio;
    m_renderer = nullptr;
    m_music = nullptr;
    // The renderer, the music and the sounds they held wait on the released list: collected
    // now, the music's stream and the sounds give back the audio output, which would otherwise
    // still be open at the exit.
    CollectGarbage();
}
