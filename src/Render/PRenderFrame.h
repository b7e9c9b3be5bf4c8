#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Core/Base/PBoundingBox.h"
#include "Platform/Gfx/GfxDevice.h"
#include "Platform/Math/D3DXTypes.h"
#include "Render/PLoadingScreen.h"
#include "Render/PStaticMesh.h"
#include "Render/PVertex.h"

class CPRender;
struct CPRenderLayer;

// The frame's drawing between the sky and the end of the scene, and the renderer's small
// services around it: the fade, the debug line and box lists, the named static meshes and the
// projection of sky points.
//
// The renderer task makes and owns its frame and runs it: it prepares the render queue, checks
// the device (a lost device skips everything here), begins the scene, clears, draws the sky,
// and then calls Draw; after it, the renderer forgets the materials' queued blocks, empties
// the light queue, ends the scene, presents and empties the queue. Before the scene begins,
// Begin:
//   1. fills every render block prepared this frame (only now, with the device known usable);
//   2. sets the camera matrices and the shared effect parameters "g_mViewInv", "g_vLight",
//      "g_vLightColor", "g_vAmbient" and "g_vCameraPos" once, from g_camera.
// After the sky, Draw:
//   3. draws the line strips with the camera's transforms;
//   4. draws the render layers in ascending key order, each through its own camera and world
//      matrix, effect by effect, texture block by texture block, with motion blur before the
//      first layer keyed 120 or more and bloom before the first later one keyed 195 or more;
//   5. draws the fade quad.
//
// The renderer's services (fade, debug lists, static meshes, loading screen, sky points) are
// reached through CPRender, which forwards here.
class CPRenderFrame {
public:
    static constexpr int FADE_LIMIT = 256;
    // A layer, effect entry or batch unused for more than this many frames is dropped.
    static constexpr unsigned int KEEP_FRAMES = 10;

    explicit CPRenderFrame(CPRender* render);
    ~CPRenderFrame();
    CPRenderFrame(const CPRenderFrame&) = delete;
    CPRenderFrame& operator=(const CPRenderFrame&) = delete;

    // The frame's start, once the device is known usable and before the scene begins: zeroes
    // the counters, fills every render block prepared this frame and sets the camera matrices
    // and shared effect parameters.
    void Begin();
    // The frame's drawing inside the scene, after the sky: line strips, layers, fade.
    void Draw();
    // The debug lines and boxes hold one frame, whether or not the layers that empty them were
    // drawn: the end of Draw and a frame skipped on a lost device forget them.
    void ForgetDebugLists();

    // True while nothing has been drawn since the frame's clear, so that the back buffer is
    // black all over: the post effects leave out what could only leave such a frame as it
    // was. Begin makes it true; the layers, the line strips and boxes, and MarkDrawn (the
    // renderer's sky) make it false.
    bool IsBlank() const { return m_isBlank; }
    void MarkDrawn() { m_isBlank = false; }

    // Run at the post-effect points while the setting `bloom` is on; the renderer connects
    // them to its bloom object. The multisample state is switched off around them either way.
    void SetMotionBlurHook(std::function<void()> hook) { m_motionBlurHook = std::move(hook); }
    void SetBloomHook(std::function<void()> hook) { m_bloomHook = std::move(hook); }

    // Draws and presents one loading-screen frame (start-up steps, script warnings); nothing
    // without a device.
    void DrawLoadingScreen(int percent);
    const CPLoadingScreen& GetLoadingScreen() const { return m_loadingScreen; }

    // value 0 (black) to 1 (no fade), clamped; below 0 or not a number is 0.
    void SetFade(float value);
    float GetFade() const { return m_fade; }

    // A debug line (diffuse colour, all else zero); the list holds one frame's lines and is
    // never drawn.
    void DrawLine(D3DCOLOR colour, const D3DXVECTOR3& from, const D3DXVECTOR3& to);
    const std::vector<CPVertex>& GetLines() const { return m_lines; }
    // Line strips drawn every frame until removed; strips of fewer than two vertices are kept
    // but not drawn.
    void AddLineStrip(std::vector<CPVertex> strip) { m_lineStrips.push_back(std::move(strip)); }
    void ClearLineStrips() { m_lineStrips.clear(); }
    void DrawLineStrips();
    // Boxes drawn green from their world corners once, after layer 20, then forgotten.
    void AddBoundingBox(const CPBoundingBox& box) { m_boxes.push_back(box); }
    size_t GetBoundingBoxCount() const { return m_boxes.size(); }
    void DrawBoundingBoxes();

    // The static mesh of that name (any letter case), made from the data on first use.
    CPStaticMesh* GetStaticMesh(const std::string& name, const CPVertex* vertices, const uint16_t* indices,
                                int vertexCount, int indexCount);
    // Releases every static mesh; drawables still naming one must be gone first.
    void ReleaseStaticMeshes() { m_staticMeshes.Release(); }

    // Screen position of a camera-centred direction under the sky view-projection of the last
    // frame (60 degrees, aspect 4/3).
    D3DXVECTOR3 ProjectSkyPoint(const D3DXVECTOR3& point) const;

    int GetDrawCallCount() const { return m_drawCalls; }
    int GetTriangleCount() const { return m_triangles; }
    int GetCameraLayerCount() const { return m_cameraLayers; }

private:
    void SetSharedParameters();
    void DrawLayers(std::map<int, CPRenderLayer>& layers);
    // False when the layer was erased.
    bool DrawLayer(CPRenderLayer& layer);
    void RunPostEffect(const std::function<void()>& hook);
    void DrawFade();
    void ForgetBoundBuffers();
    void Bind(IDirect3DVertexBuffer9* vertexBuffer, IDirect3DIndexBuffer9* indexBuffer);

    CPRender* m_render;
    IDirect3DDevice9* m_device = nullptr;   // the renderer's, for the current Draw only
    std::function<void()> m_motionBlurHook;
    std::function<void()> m_bloomHook;

    D3DXMATRIX m_view;
    D3DXMATRIX m_projection;
    D3DXMATRIX m_viewProjection;
    D3DXMATRIX m_skyViewProjection;
    bool m_isWorldChanged = false;
    const D3DXMATRIX* m_layerWorld = nullptr;
    IDirect3DVertexBuffer9* m_boundVertexBuffer = nullptr;
    IDirect3DIndexBuffer9* m_boundIndexBuffer = nullptr;
    int m_drawCalls = 0;
    int m_triangles = 0;
    bool m_isBlank = true;
    int m_cameraLayers = 0;

    float m_fade = 256.0f;
    std::vector<CPVertex> m_lines;
    bool m_hasLines = false;
    std::vector<CPVertex> m_secondLines;   // nothing fills it; emptied after layer 200
    bool m_hasSecondLines = false;
    std::vector<std::vector<CPVertex>> m_lineStrips;
    std::vector<CPBoundingBox> m_boxes;
    CPStaticMeshTable m_staticMeshes;
    CPLoadingScreen m_loadingScreen;
};
