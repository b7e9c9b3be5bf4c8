#pragma once
// The game as start-up assembles it, for the fuzz targets that follow data past its reader into
// the game: the sample game's data folder (as the build assembles it) copied into a temporary
// folder that becomes the root of every data path, the managers in start-up order, the renderer
// started on a recording device, keyboard and mouse from the input, and frames run through the
// task kernel's main loop on a clock the input sets.
//
// What a level or a script changes (the script manager with its scripts, the game data, the
// physics, the computer drivers) is made anew for every input, so that an input's outcome does
// not hang on the inputs before it. The renderer, the material library with its effect and
// texture caches, the render-object library, the animation cache and the fonts stay, as they
// stay over the levels of one game.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "AI/AI_Task.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PMessagePump.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "DynamicSky/PSkyscape.h"
#include "Input/NInput.h"
#include "Interface/PFontManager.h"
#include "Interface/PInterface.h"
#include "Interface/PInterfaceInputReceiver.h"
#include "Level/Data/PGameData.h"
#include "Level/Race/PLevel.h"
#include "Platform/Input/InputSystem.h"
#include "Platform/System/PathResolver.h"
#include "Platform/System/Rand.h"
#include "Platform/System/ShellOpener.h"
#include "Render/PAnimationCache.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PParticlesManager.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObjectLibrary.h"
#include "Render/RenderTestSupport.h"
#include "Script/Functions/PEngineScriptFunctions.h"
#include "Script/Host/PScriptFunctions.h"
#include "Script/Host/PScriptManager.h"
#include "ScriptApi/PGameScriptFunctions.h"
#include "Support/TempDir.h"
#include "Vehicles/PPhysics.h"
#include "Weapons/PWeaponsSystem.h"

namespace worldfuzz {

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

// The keyboard and mouse of the coming frame, as the input task reads them.
struct SInputState {
    BYTE keys[DI_KEYBOARD_STATE_SIZE] = {};
    DIMOUSESTATE mouse{};
};

class CFakeDevice final : public CInputDevice {
public:
    CFakeDevice(SInputState* state, bool isKeyboard) : m_state(state), m_isKeyboard(isKeyboard) {}
    HRESULT SetDataFormat(DIDataFormat) override { return DI_OK; }
    HRESULT SetCooperativeLevel(void*, DWORD) override { return DI_OK; }
    HRESULT Acquire() override { return DI_OK; }
    HRESULT Unacquire() override { return DI_OK; }
    HRESULT Poll() override { return DI_NOEFFECT; }
    DWORD GetAxisCount() const override { return 0; }
    HRESULT SetAxisRange(DWORD, LONG, LONG) override { return DIERR_INVALIDPARAM; }
    HRESULT GetDeviceState(DWORD size, void* data) override {
        if (m_isKeyboard && size == DI_KEYBOARD_STATE_SIZE)
            std::memcpy(data, m_state->keys, size);
        else if (!m_isKeyboard && size == sizeof(DIMOUSESTATE))
            std::memcpy(data, &m_state->mouse, size);
        else
            return DIERR_INVALIDPARAM;
        return DI_OK;
    }

private:
    SInputState* m_state;
    bool m_isKeyboard;
};

class CFakeInputSystem final : public CInputSystem {
public:
    explicit CFakeInputSystem(SInputState* state) : m_state(state) {}
    HRESULT CreateKeyboard(std::unique_ptr<CInputDevice>& out) override {
        out = std::make_unique<CFakeDevice>(m_state, true);
        return DI_OK;
    }
    HRESULT CreateMouse(std::unique_ptr<CInputDevice>& out) override {
        out = std::make_unique<CFakeDevice>(m_state, false);
        return DI_OK;
    }
    HRESULT CreateFirstController(std::unique_ptr<CInputDevice>& out) override {
        out.reset();
        return DI_NOEFFECT;
    }

private:
    SInputState* m_state;
};

// Nothing the game opens (files, web addresses) starts a program while the world lives.
class CNoOpener final : public CShellOpener {
public:
    CNoOpener() { SetShellOpener(this); }
    ~CNoOpener() override { SetShellOpener(nullptr); }
    std::intptr_t Open(const char*, const char*, const char*, const char*, int) override { return SE_ERR_FNF; }
};

// A task that calls a function once a frame, at its priority.
class CCallTask final : public CPTask {
public:
    explicit CCallTask(std::function<void()> call) : m_call(std::move(call)) {}
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CCallTask"; }
    void Update() override { m_call(); }
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }

private:
    std::function<void()> m_call;
};

// The main loop's window messages: none until the frames are done, then the quit message, which
// stops every task as closing the window does.
class CFramePump final : public CPMessagePump {
public:
    explicit CFramePump(int frames) : m_framesLeft(frames) {}
    bool Peek() override { return m_framesLeft-- <= 0; }
    bool Get() override { return false; }
    void TranslateAndDispatch() override { g_taskKernel->KillAllTasks(); }

private:
    int m_framesLeft;
};

// Copies the folder's files and sub-folders into the destination; false when it is missing.
inline bool CopyFolder(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          error);
    return !error;
}

class CWorld {
public:
    static constexpr int TIMER_PRIORITY = 10;
    static constexpr int INPUT_PRIORITY = 12;
    static constexpr int DRIVER_PRIORITY = 11;
    static constexpr int WEAPONS_PRIORITY = 390;
    static constexpr int PARTICLES_PRIORITY = 9000;
    static constexpr int RENDER_PRIORITY = 10000;

    CWorld() {
        // The game's diagnostic lines are expected for most inputs: shown only when asked for.
        if (!std::getenv("QUELLRUN_LOG"))
            GetLog()->SetSink([](int, const std::string&) {});
        SetPathRoot(m_data.Path());
        if (!CopyFolder(QUELLRUN_SAMPLE_DIR, m_data.Path()))
            Fail("the sample game's data folder cannot be copied (is the sample built?)");
        SRenderSettingsGuard::Defaults();
        m_settings = std::make_unique<CPSettings>();
        SRenderSettingsGuard::Defaults();
        g_screenWidth = SCREEN_WIDTH;
        g_screenHeight = SCREEN_HEIGHT;
        m_kernel = std::make_unique<CPTaskKernel>();
        m_materials = std::make_unique<CPMaterialLibrary>();
        m_library = std::make_unique<CPRenderObjectLibrary>();
        m_animations = std::make_unique<CPAnimationCache>();
        SetScriptFunctionTable(ScriptFunctionTable::ENGINE, g_engineScriptFunctions);
        SetScriptFunctionTable(ScriptFunctionTable::GAME, g_gameScriptFunctions);
        CPSkyscape::InstallFactory();

        STestAdapterConfig config;
        auto log = m_adapterLog;
        m_render = new CPRender([config, log] { return std::unique_ptr<CPDisplayAdapter>(NewTestAdapter(config, log)); });
        m_render->SetPriority(RENDER_PRIORITY);
        if (!m_render->Start())
            Fail("the renderer does not start on the recording device");
        m_particles = new CPParticlesManager();
        m_particles->SetPriority(PARTICLES_PRIORITY);
        m_weapons = new CPWeaponsSystem();
        m_weapons->SetPriority(WEAPONS_PRIORITY);
        InstallInterfaceInputReceiver();
        m_fonts = std::make_unique<CPFontManager>();
        m_fonts->LoadFonts();
        CPLevel::SetClock([] { return DWORD(100000); });
        Device()->ClearRecord();
    }

    ~CWorld() {
        CPLevel::SetClock(nullptr);
        m_fonts.reset();
        UninstallInterfaceInputReceiver();
        m_weapons = nullptr;
        m_particles = nullptr;
        CollectGarbage();
        m_animations.reset();
        m_library.reset();
        CollectGarbage();
        m_materials.reset();
        m_render->Stop();
        m_render = nullptr;
        m_kernel.reset();
        CollectGarbage();
        m_settings.reset();
        SetPathRoot("");
    }

    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    const CTempDir& Data() const { return m_data; }
    CPRender* Render() const { return m_render.Get(); }
    CGfxRecordingDevice* Device() const { return m_adapterLog->device; }
    SInputState& Input() { return m_input; }
    CPScriptManager* Scripts() const { return m_scripts.get(); }
    CPGameData* GameData() const { return m_gameData.get(); }

    // The managers an input may change, made anew: the scripts of the list (compiled, none
    // started), the game data with its strings, the physics over Bullet and the computer
    // drivers' task.
    void BeginInput() {
        QrSrand(1);
        g_timeScale = 1.0f;
        g_deltaTime = 0.0f;
        g_appActive = true;
        m_input = SInputState();
        m_scripts = std::make_unique<CPScriptManager>();
        m_scripts->LoadList();
        m_gameData = std::make_unique<CPGameData>();
        m_gameData->LoadStrings();
        m_physics = new CPPhysics();
        m_drivers = new AI_Task();
    }

    // Runs the main loop for that many frames: the clock's task first (the frame's delta from
    // the function), then eachFrame (before the input task reads m_input), then the game's
    // tasks, the particles and the renderer. The quit that follows stops every task.
    void RunFrames(int frames, const std::function<float(int)>& delta, const std::function<void(int)>& eachFrame) {
        int frame = 0;
        CPRef<CCallTask> timer = new CCallTask([&] {
            g_frameEffectCount = 0;
            ++g_frameCount;
            g_deltaTime = delta(frame) * g_timeScale;
            g_totalTime += g_deltaTime;
        });
        timer->SetPriority(TIMER_PRIORITY);
        CPRef<CCallTask> driver = new CCallTask([&] { eachFrame(frame++); });
        driver->SetPriority(DRIVER_PRIORITY);
        CPRef<CCallTask> draw = new CCallTask([this] {
            m_render->Update();
            Device()->ClearRecord();
        });
        draw->SetPriority(RENDER_PRIORITY);
        CPRef<CNInput> input = new CNInput(INPUT_PRIORITY, [this](std::unique_ptr<CInputSystem>& out) {
            out = std::make_unique<CFakeInputSystem>(&m_input);
            return DI_OK;
        });
        for (const CPRef<CPTask>& task : {CPRef<CPTask>(timer), CPRef<CPTask>(driver), CPRef<CPTask>(input),
                                          CPRef<CPTask>(m_weapons), CPRef<CPTask>(m_particles), CPRef<CPTask>(draw)})
            m_kernel->AddTask(task);
        CFramePump pump(frames);
        m_kernel->SetMessagePump(&pump);
        m_kernel->Execute();
        m_kernel->SetMessagePump(nullptr);
        // Stopped, not deleted: their last references go with these locals.
        input = nullptr;
        CollectGarbage();
    }

    // Deletes what BeginInput made, in shut-down order, and every object released meanwhile.
    void EndInput() {
        // The screens stop taking input here; the references the scripts hold on them (and on
        // all else) go with the script manager.
        for (CPInterface* screen : std::vector<CPInterface*>(g_interfaces.begin(), g_interfaces.end()))
            screen->Deactivate();
        m_scripts.reset();
        // What is queued and not drawn holds this input's render objects, whose owners the
        // collection below deletes: a script that ends the game in the middle of a frame
        // (KillAllTasks) leaves that frame's queue, and the scripts' last slice (the one that
        // sees "release_all") may queue its screens again.
        if (const CPRef<CPRenderBlock> block = m_render->GetRenderBlock())
            block->Clear();
        m_materials->ClearAllRenderables();
        CollectGarbage();
        m_drivers = nullptr;
        m_physics = nullptr;
        m_gameData.reset();
        m_particles->Reset();
        CollectGarbage();
        Device()->ClearRecord();
    }

private:
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "fuzz world: %s\n", what);
        std::abort();
    }

    CTempDir m_data{"quellrun-worldfuzz"};
    std::shared_ptr<STestAdapterLog> m_adapterLog = std::make_shared<STestAdapterLog>();
    std::unique_ptr<CPSettings> m_settings;
    std::unique_ptr<CPTaskKernel> m_kernel;
    std::unique_ptr<CPMaterialLibrary> m_materials;
    std::unique_ptr<CPRenderObjectLibrary> m_library;
    std::unique_ptr<CPAnimationCache> m_animations;
    CPRef<CPRender> m_render;
    CPRef<CPParticlesManager> m_particles;
    CPRef<CPWeaponsSystem> m_weapons;
    std::unique_ptr<CPFontManager> m_fonts;
    std::unique_ptr<CPScriptManager> m_scripts;
    std::unique_ptr<CPGameData> m_gameData;
    CPRef<CPPhysics> m_physics;
    CNoOpener m_opener;
    CPRef<AI_Task> m_drivers;
    SInputState m_input;
};

}  // namespace worldfuzz
