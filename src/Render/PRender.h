#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PRef.h"
#include "Core/Base/PTask.h"
#include "Platform/Gfx/GfxDirect3D.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/Bloom.h"
#include "Render/PDisplayAdapter.h"
#include "Render/PRadialBlurGrid.h"
#include "Render/PRenderLayer.h"
#include "Render/PStaticMesh.h"
#include "Render/PVertex.h"

class CPBaseCamera;
class CPMaterial;
class CPBoundingBox;
class CPRenderBlock;
class CPRenderFrame;
class CPSkyBase;

// One usable full-screen display mode, for the log.
struct SPVideoMode {
    UINT height;
    UINT width;
    D3DFORMAT format;
};

// The renderer: the one system task that owns the Direct3D object and device, sets the device
// up, resets it after loss and draws one frame per main-loop iteration. Constructed after the
// main window exists and added to the task kernel at priority 10000 (the constructor leaves the
// default 5000); everything else reaches it through GetInstance.
//
// The device is made on the window the task kernel holds (CPTaskKernel::GetMainWindow), which
// must be a graphics-layer window handle (HWND).
class CPRender : public CPTask {
public:
    using AdapterFactory = std::function<std::unique_ptr<CPDisplayAdapter>()>;

    // The Direct3D object comes from the graphics layer (Direct3DCreate9).
    CPRender();
    // Tests give their own adapter (a recording device, chosen capabilities). A factory that
    // returns null stands for Direct3DCreate9 yielding nothing.
    explicit CPRender(AdapterFactory factory);
    ~CPRender() override;
    CPRender(const CPRender&) = delete;
    CPRender& operator=(const CPRender&) = delete;

    static CPRender* GetInstance();

    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPRender"; }
    // Creates the device and everything that depends on it; false (and nothing left held)
    // when the Direct3D object, the device or the render block's buffers cannot be made.
    bool Start() override;
    void Suspend() override {}
    // One frame: skipped (queue and lights emptied) while the device is lost.
    void Update() override;
    void Resume() override {}
    // Releases the device, the Direct3D object and the post-effect resources; safe to call
    // again (the second call finds nothing to release).
    void Stop() override;
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }
    CPRef<CPTask> Clone() override { return nullptr; }

    // Fills the present parameters from the settings and creates the device; the result of the
    // failing Direct3D call, or D3D_OK.
    HRESULT CreateDevice();
    // Lists the full-screen modes of 640x480, 800x600, 1024x768 and 1280x1024 in the 16-bit and
    // the 32-bit format, each once, and logs them. Windowed: nothing.
    void EnumVideoModes();
    void SetDefaultStates();
    // Filter states of samplers 0 and 1 from the setting `aniso`.
    void SetTextureFilters();
    // The lost-device cycle, called by the window procedure on every restore or size change:
    // every device object is told of the loss, the device is reset with the kept present
    // parameters and, only on success, every device object is reset and the default states set
    // again. A failed reset empties the queue and leaves the device lost until the next call.
    void ResetDevice();
    void EvictManagedResources();
    // A new counted reference to the frame's render block (null before Start).
    CPRef<CPRenderBlock> GetRenderBlock() const;

    // Null before Start and after Stop.
    IDirect3DDevice9* GetDevice() const { return m_device; }
    CPDisplayAdapter* GetDirect3D() const { return m_d3d.get(); }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_presentParams; }
    bool IsMultisampled() const { return m_isMultisampled; }
    DWORD GetMultisampleQualityLevels() const { return m_multisampleQualityLevels; }
    DWORD GetBehaviourFlags() const { return m_behaviourFlags; }
    D3DFORMAT GetFormat16() const { return m_format16; }
    D3DFORMAT GetFormat32() const { return m_format32; }
    DWORD GetMaxAnisotropy() const { return m_maxAnisotropy; }
    const std::vector<SPVideoMode>& GetVideoModes() const { return m_videoModes; }
    CPMaterial* GetShadowMaterial() const { return m_shadowMaterial.Get(); }

    // ---- Render layers ------------------------------------------------------------------
    // Each looks the layer up (creating it) and counts one use.
    void SetLayerCamera(int key, const CPRef<CPBaseCamera>& camera);
    void SetLayerWorld(const D3DXMATRIX& world, int key);
    // Registers a material with the layer of its key, under its effect and texture block.
    void AddMaterial(CPMaterial* material);
    // Takes one use away (creating the layer when absent).
    void ReleaseLayer(int key);
    // Null when no layer of that key exists.
    const CPRenderLayer* FindLayer(int key) const;
    const std::map<int, CPRenderLayer>& GetLayers() const { return m_layers; }
    // The frame updates and erases entries while it draws.
    std::map<int, CPRenderLayer>& GetLayers() { return m_layers; }

    // ---- Lights, ambient and fog ----------------------------------------------------------
    // Queues a light for this frame; false (dropped) when 30 are queued already.
    bool QueueLight(const D3DLIGHT9& light);
    int GetQueuedLightCount() const { return m_lightCount; }
    // Sets and enables the queued lights, keeps the last directional one, disables the other
    // indices up to 29 and empties the queue. The sky calls it once per frame.
    void ApplyLights();
    // colour for D3DRS_AMBIENT (set at once), red, green and blue from 0 to 1.
    void SetAmbient(D3DCOLOR colour, float red, float green, float blue);
    D3DCOLOR GetAmbient() const { return m_ambient; }
    const D3DXCOLOR& GetAmbientColour() const { return m_ambientColour; }
    const D3DLIGHT9& GetDirectionalLight() const { return m_directionalLight; }
    float GetLightCoeff() const { return m_lightCoeff; }
    void SetLightCoeff(float coeff) { m_lightCoeff = coeff; }
    D3DCOLOR GetFogColour() const { return m_fogColour; }
    void SetFogColour(D3DCOLOR colour) { m_fogColour = colour; }

    // ---- Sky and the frame ---------------------------------------------------------------
    // The sky drawn before the layers while one is set; owned (deleted when replaced and with
    // the renderer). Null removes it.
    void SetSky(CPSkyBase* sky);
    CPSkyBase* GetSky() const { return m_sky; }
    // Replaces the sky by a new one (CPSkyBase::s_factory) loaded from "skyscape<number>.txt";
    // the level loader calls it.
    void CreateSky(int number);
    // Runs the sky's update and drawing 10 times with a step of 0.01 s, then sets its start
    // flags to 1 and 0; nothing without a sky.
    void PrewarmSky();
    // The camera the sky is drawn through: the level hands in its chase camera's second render
    // camera when it loads and takes it back when it goes. The frame draws the sky only while
    // one is set (a level exists), with its rotation-only view and its sky projection; between
    // races, and after a load that made no camera, the sky is not drawn.
    void SetLevelCamera(const CPRef<CPBaseCamera>& camera);
    CPBaseCamera* GetLevelCamera() const { return m_levelCamera.Get(); }
    // The frame's drawing (render layers, post effects, fade), made with the renderer and owned
    // by it. Update runs, in this order: the render block hands its queued blocks to their
    // materials; the device check (a lost device empties the queue, the light queue and the
    // debug lists and ends the frame); the frame's Begin (fill, camera matrices, shared effect
    // parameters); BeginScene; clear to black; multisampling on when multisampled; the sky with
    // fog off; the frame's Draw; the scene hook; the materials' queued blocks forgotten; the
    // light queue emptied; EndScene; Present; the queue emptied.
    CPRenderFrame* GetFrame() const { return m_frame.get(); }
    // Runs inside the scene after the frame's drawing (tests read the back buffer there).
    void SetSceneHook(std::function<void()> hook) { m_sceneHook = std::move(hook); }

    // ---- Loading screen, fade, debug drawing, static meshes, sky points ---------------------
    // Draws and presents one loading-screen frame (start-up steps, script warnings); nothing
    // without a device.
    void DrawLoadingScreen(int percent);
    // value 0 (black) to 1 (no fade), clamped; below 0 or not a number is 0.
    void SetFade(float value);
    float GetFade() const;
    // A debug line (diffuse colour, all else zero); the list holds one frame's lines and is
    // never drawn.
    void DrawLine(D3DCOLOR colour, const D3DXVECTOR3& from, const D3DXVECTOR3& to);
    // Line strips drawn every frame until removed; strips of fewer than two vertices are kept
    // but not drawn.
    void AddLineStrip(std::vector<CPVertex> strip);
    void DrawLineStrips();
    // Boxes drawn green from their world corners once, after layer 20, then forgotten.
    void AddBoundingBox(const CPBoundingBox& box);
    void DrawBoundingBoxes();
    // The static mesh of that name (any letter case), made from the data on first use.
    CPStaticMesh* GetStaticMesh(const std::string& name, const CPVertex* vertices, const uint16_t* indices,
                                int vertexCount, int indexCount);
    // Releases every static mesh; drawables still naming one must be gone first.
    void ReleaseStaticMeshes();
    // The static render block: a block of one non-dynamic buffer pair into which the level
    // writes its static geometry once while it loads (CPRenderBlock::BeginStaticFill,
    // FillObjectTree, EndStaticFill). Made on first use; null without a device or when its
    // buffers cannot be made.
    CPRef<CPRenderBlock> GetStaticBlock();
    // Screen position of a camera-centred direction under the sky view-projection of the last
    // frame (60 degrees, aspect 4/3).
    D3DXVECTOR3 ProjectSkyPoint(const D3DXVECTOR3& point) const;
    // Draws and triangles of the last frame (nothing displays them).
    int GetDrawCallCount() const;
    int GetTriangleCount() const;
    // The objects the scene producers (quadtree leaves, the level's branches) queued for this
    // frame; counted from the end of one frame to the end of the next (nothing displays it).
    void AddQueuedObjects(int count) { m_queuedObjectCount += count; }
    void SetQueuedObjectCount(int count) { m_queuedObjectCount = count; }
    int GetQueuedObjectCount() const { return m_queuedObjectCount; }

    // ---- Post effects ------------------------------------------------------------------------
    // Bloom and motion blur; the frame runs them at its post-effect points.
    CPBloom& GetBloom() { return m_bloom; }
    // The radial-blur grid: made by Start, built only with the setting `blur`.
    const CPRadialBlurGrid& GetRadialBlurGrid() const { return m_radialBlurGrid; }
    // Recomputes the grid's directions from the centre (screenWidth / 2, (f + 1) x
    // screenHeight / 2); nothing while the setting `blur` is 0.
    void UpdateRadialBlurGrid(float centreHeightFactor);
    void SetRadialBlurStrength(float strength) { m_radialBlurGrid.SetStrength(strength); }

    // ---- Values the script functions keep here --------------------------------------------
    // The motion-blur switch, amount and alpha; nothing in the renderer reads them.
    void SetMotionBlur(int isOn, float amount) { m_motionBlur = isOn; m_motionBlurAmount = amount; }
    // The amount, and the switch on exactly when the amount is not 0.
    void SetBlurAmount(float amount) { SetMotionBlur(amount != 0.0f ? 1 : 0, amount); }
    void SetBlurAlpha(BYTE alpha) { m_motionBlurAlpha = alpha; }
    int GetMotionBlur() const { return m_motionBlur; }
    float GetMotionBlurAmount() const { return m_motionBlurAmount; }
    BYTE GetMotionBlurAlpha() const { return m_motionBlurAlpha; }
    // The vehicle parameter 0..18 chosen on the tuning panel.
    int GetTuningSelector() const { return m_tuningSelector; }
    void SetTuningSelector(int index) { m_tuningSelector = index; }

protected:
    // Makes the frame's render block with its ring of buffers (2 pairs with the setting
    // `static`, else 4); null when the ring cannot be made.
    virtual CPRef<CPRenderBlock> CreateRenderBlock();

private:
    void ReleaseDevice();
    // The device on that window with the kept present parameters; a failure is logged with
    // the given line.
    HRESULT CreateDeviceOn(HWND window, int logLine);
    D3DFORMAT Choose16BitFormat();

    AdapterFactory m_factory;
    std::unique_ptr<CPDisplayAdapter> m_d3d;
    IDirect3DDevice9* m_device = nullptr;
    D3DPRESENT_PARAMETERS m_presentParams{};
    DWORD m_behaviourFlags = 0;
    D3DFORMAT m_format16 = D3DFMT_UNKNOWN;
    D3DFORMAT m_format32 = D3DFMT_A8R8G8B8;
    bool m_isMultisampled = false;
    DWORD m_multisampleQualityLevels = 0;
    DWORD m_maxAnisotropy = 1;
    std::vector<SPVideoMode> m_videoModes;

    CPRef<CPRenderBlock> m_renderBlock;
    CPRef<CPRenderBlock> m_staticBlock;
    std::map<int, CPRenderLayer> m_layers;

    CPRef<CPMaterial> m_shadowMaterial;

    static constexpr int MAX_LIGHTS = 30;
    D3DLIGHT9 m_lights[MAX_LIGHTS]{};
    int m_lightCount = 0;
    D3DLIGHT9 m_directionalLight{};
    // Until the sky first sets it: a dim grey, so that a scene without a sky is not black.
    D3DCOLOR m_ambient = 0xff404040;
    D3DXCOLOR m_ambientColour{0.25f, 0.25f, 0.25f, 1.0f};
    float m_lightCoeff = 2.0f;
    D3DCOLOR m_fogColour = 0;

    CPSkyBase* m_sky = nullptr;
    CPRef<CPBaseCamera> m_levelCamera;
    std::unique_ptr<CPRenderFrame> m_frame;
    std::function<void()> m_sceneHook;

    int m_queuedObjectCount = 0;
    int m_motionBlur = 0;
    float m_motionBlurAmount = 0.0f;
    BYTE m_motionBlurAlpha = 0;
    int m_tuningSelector = 0;

    CPBloom m_bloom;
    CPRadialBlurGrid m_radialBlurGrid;
};

// The one renderer: set by the constructor, cleared by the destructor.
extern CPRender* g_renderer;
inline CPRender* CPRender::GetInstance() { return g_renderer; }
