/*
 * Draws one frame for the renderer in two calls. Begin writes the prepared render blocks into
 * their buffers, takes the view and projection from g_camera, builds the rotation-only sky
 * view-projection and sets the shared effect parameters. Draw then sets fixed-function transforms,
 * draws the persistent line strips and walks the layers in key order. It runs the post-effect
 * hooks at their key thresholds, draws each effect's material batches and the fade quad, and
 * clears the debug lists. Layers, effect entries and batches left unused for more than KEEP_FRAMES
 * frames are erased and their materials unregistered. m_device is set only for the length of Draw,
 * and Bind caches the bound buffers until ForgetBoundBuffers.
 */
#include "Render/PRenderFrame.h"

#include <cmath>
#include <string>

#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PSettings.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PBaseCamera.h"
#include "Render/PDxError.h"
#include "Render/PEffect.h"
#include "Render/PEffectManager.h"
#include "Render/PIVBlock.h"
#include "Render/PMaterial.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderLayer.h"
#include "Render/PRenderObject.h"
#include "Render/PTextureBlock.h"

namespace {

constexpr const char* SOURCE = "PRender";
// The first layer with a key of 120 or more runs the motion-blur hook before it is drawn, and a
// later layer of 195 or more runs bloom. Because of the else, one layer runs at most one hook:
// with keys 10, 200 and 210, motion blur runs at 200 and bloom at 210.
constexpr int MOTION_BLUR_KEY = 120;
constexpr int BLOOM_KEY = 195;
// Pre-transformed screen position with rhw, a diffuse colour and one texture coordinate pair, in
// the field order of SScreenVertex.
constexpr DWORD SCREEN_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The pre-transformed vertex of the fade quad (format 0x144).
struct SScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

// True when more than KEEP_FRAMES frames passed since lastUsed (a never-used -1 counts as old).
bool IsStale(int lastUsed) {
    // The difference is taken unsigned, so a lastUsed later than g_frameCount wraps to a very
    // large value and also counts as stale.
    return static_cast<unsigned int>(g_frameCount - lastUsed) > CPRenderFrame::KEEP_FRAMES;
}

// A material leaving its layer must register again when next queued, and must not keep the
// blocks it was handed.
void Unregister(CPMaterial* material) {
    if (!material)
        return;
    material->ClearRenderables();
    material->SetRegistered(false);
}

}  // namespace

// Identity matrices let ProjectSkyPoint and a Draw before the first Begin work without a camera.
CPRenderFrame::CPRenderFrame(CPRender* render) : m_render(render) {
    D3DXMatrixIdentity(&m_view);
    D3DXMatrixIdentity(&m_projection);
    D3DXMatrixIdentity(&m_viewProjection);
    D3DXMatrixIdentity(&m_skyViewProjection);
}

CPRenderFrame::~CPRenderFrame() = default;

void CPRenderFrame::Begin() {
    m_drawCalls = 0;
    m_triangles = 0;
    // Stays true unless some draw call in this frame sets it false.
    m_isBlank = true;
    // Other code, such as the loading screen, may have changed the device's streams since the last
    // frame, so the cache must not skip the next SetStreamSource.
    ForgetBoundBuffers();

    // The render queue is written only once the renderer has found the device usable: after a
    // failed reset the ring has no buffers to lock.
    CPRenderBlock::FillPrepared();

    // Before the sky: the shared parameters carry the light and ambient the sky left last
    // frame, and effects the sky draws with see this frame's camera.
    SetSharedParameters();
}

void CPRenderFrame::Draw() {
    // Kept only for this Draw; without a device nothing is drawn and the debug lists are kept.
    m_device = m_render ? m_render->GetDevice() : nullptr;
    if (!m_device)
        return;

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Line strips are drawn in world coordinates through the frame camera, with an identity world.
    m_device->SetFVF(CPVertex::FVF);
    m_device->SetTransform(D3DTS_WORLD, &identity);
    m_device->SetTransform(D3DTS_VIEW, &m_view);
    m_device->SetTransform(D3DTS_PROJECTION, &m_projection);
    DrawLineStrips();

    DrawLayers(m_render->GetLayers());
    // Closes the last pass timing opened by DrawLayer.
    m_device->EndPassTime();
    // Post-effect hooks and the fade may bind other buffers.
    ForgetBoundBuffers();

    DrawFade();

    ForgetDebugLists();
    // Helpers called outside Draw fall back to the renderer's device.
    m_device = nullptr;
}

void CPRenderFrame::ForgetDebugLists() {
    m_lines.clear();
    m_hasLines = false;
    m_secondLines.clear();
    m_hasSecondLines = false;
    m_boxes.clear();
}

void CPRenderFrame::SetSharedParameters() {
    // Without a camera the sky view-projection keeps last frame's value, and the shared effect
    // parameters are left untouched.
    if (!g_camera) {
        D3DXMatrixIdentity(&m_view);
        D3DXMatrixIdentity(&m_projection);
        D3DXMatrixIdentity(&m_viewProjection);
        return;
    }
    m_view = g_camera->GetView();
    m_projection = g_camera->GetProjection();
    D3DXMatrixMultiply(&m_viewProjection, &m_view, &m_projection);

    D3DXVECTOR3 direction = g_camera->GetLookAt() - g_camera->GetEye();
    D3DXVec3Normalize(&direction, &direction);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    D3DXMATRIX skyView, skyProjection;
    // The sky view sits at the origin and looks along the camera direction, so only rotation
    // reaches the sky and it never moves with the eye.
    D3DXMatrixLookAtLH(&skyView, &origin, &direction, &g_camera->GetUp());
    // 60 degrees in radians, aspect 4/3, near plane 1 and far plane 2000.
    D3DXMatrixPerspectiveFovLH(&skyProjection, 1.0471976f, 4.0f / 3.0f, 1.0f, 2000.0f);
    D3DXMatrixMultiply(&m_skyViewProjection, &skyView, &skyProjection);

    CPEffectManager* manager = CPEffectManager::GetInstance();
    ID3DXEffect* shared = manager ? manager->GetSharedEffect() : nullptr;
    if (!shared)
        return;
    using Param = CPEffectManager::ESharedParam;
    const float c = m_render->GetLightCoeff();
    const D3DLIGHT9& light = m_render->GetDirectionalLight();
    const D3DXCOLOR& ambient = m_render->GetAmbientColour();
    const D3DXVECTOR4 lightDirection(light.Direction.x, light.Direction.y, light.Direction.z, 1.0f);
    // Colours are scaled by the light coefficient, and w carries the coefficient itself: a diffuse
    // red of 0.5 with c = 2 gives 1.0, and w = 2.
    const D3DXVECTOR4 lightColour(light.Diffuse.r * c, light.Diffuse.g * c, light.Diffuse.b * c, c);
    const D3DXVECTOR4 ambientColour(ambient.r * c, ambient.g * c, ambient.b * c, ambient.a * c);
    const D3DXVECTOR4 eye(g_camera->GetEye(), 1.0f);
    // A parameter that the shared effect does not declare yields no handle and is skipped.
    if (D3DXHANDLE h = manager->GetSharedHandle(Param::VIEW_INVERSE))
        shared->SetMatrix(h, &g_camera->GetViewInverse());
    if (D3DXHANDLE h = manager->GetSharedHandle(Param::LIGHT))
        shared->SetVector(h, &lightDirection);
    if (D3DXHANDLE h = manager->GetSharedHandle(Param::LIGHT_COLOUR))
        shared->SetVector(h, &lightColour);
    if (D3DXHANDLE h = manager->GetSharedHandle(Param::AMBIENT))
        shared->SetVector(h, &ambientColour);
    if (D3DXHANDLE h = manager->GetSharedHandle(Param::CAMERA_POSITION))
        shared->SetVector(h, &eye);
}

void CPRenderFrame::RunPostEffect(const std::function<void()>& hook) {
    // Multisample antialiasing is off while a hook runs and on again afterwards. Both hooks run
    // only while the global g_bloom is not 0.
    const bool isMultisampled = m_render->IsMultisampled();
    if (isMultisampled)
        m_device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    if (g_bloom != 0 && hook)
        hook();
    ForgetBoundBuffers();
    if (isMultisampled)
        m_device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
}

void CPRenderFrame::DrawLayers(std::map<int, CPRenderLayer>& layers) {
    bool isMotionBlurDone = false;
    bool isBloomDone = false;
    m_isWorldChanged = false;
    // Counts the layers with a camera drawn so far, so that the debug lists are handled only when
    // key 20 or 200 is the first camera layer.
    m_cameraLayers = 0;
    for (auto it = layers.begin(); it != layers.end();) {
        // The next entry is taken first: the current one may be erased.
        auto next = std::next(it);
        CPRenderLayer& layer = it->second;
        const int key = it->first;

        if (key >= MOTION_BLUR_KEY && !isMotionBlurDone) {
            isMotionBlurDone = true;
            RunPostEffect(m_motionBlurHook);
        } else if (key >= BLOOM_KEY && !isBloomDone) {
            isBloomDone = true;
            RunPostEffect(m_bloomHook);
        }

        // A layer with no uses, or with a negative key, is not drawn. A negative-key layer that
        // still has uses is kept.
        if (layer.useCount < 1 || key < 0) {
            // Nothing is drawn, yet the materials of the layer must not keep this frame's
            // blocks; a layer left without uses is dropped once it is old.
            const bool isErased = layer.useCount < 1 && IsStale(layer.lastUsedFrame);
            for (auto& [effect, entry] : layer.effects) {
                for (auto& [block, batch] : entry.batches) {
                    if (isErased)
                        Unregister(batch.material.Get());
                    else if (batch.material)
                        batch.material->ClearRenderables();
                }
            }
            // Safe because next was taken before erasing, and erasing from a map invalidates only
            // the erased iterator.
            if (isErased)
                layers.erase(it);
            it = next;
            continue;
        }

        DrawLayer(layer);

        if (m_cameraLayers == 1 && key == 20) {
            // The single-frame line list is dropped here undrawn, and the boxes are drawn on top
            // of layer 20.
            if (m_hasLines) {
                m_lines.clear();
                m_hasLines = false;
            }
            DrawBoundingBoxes();
        } else if (m_cameraLayers == 1 && key == 200 && m_hasSecondLines) {
            m_secondLines.clear();
            m_hasSecondLines = false;
        }
        it = next;
    }
}

bool CPRenderFrame::DrawLayer(CPRenderLayer& layer) {
    // The layer camera changes only the fixed-function transforms. The effect matrices below come
    // from g_camera's view and projection, set by Begin.
    if (layer.camera) {
        ++m_cameraLayers;
        m_device->SetTransform(D3DTS_VIEW, &layer.camera->GetView());
        m_device->SetTransform(D3DTS_PROJECTION, &layer.camera->GetProjection());
    }
    if (layer.hasWorld)
        m_device->SetTransform(D3DTS_WORLD, &layer.world);
    layer.lastUsedFrame = g_frameCount;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Restored after static meshes have changed the world transform.
    const D3DXMATRIX& layerWorld = layer.hasWorld ? layer.world : identity;

    for (auto entryIt = layer.effects.begin(); entryIt != layer.effects.end();) {
        auto nextEntry = std::next(entryIt);
        CPRenderLayerEffect& entry = entryIt->second;
        // An entry without uses stays undrawn until it is stale; then its materials are
        // unregistered and the entry is erased.
        if (entry.useCount < 1) {
            if (IsStale(entry.lastUsedFrame)) {
                for (auto& [block, batch] : entry.batches)
                    Unregister(batch.material.Get());
                layer.effects.erase(entryIt);
            }
            entryIt = nextEntry;
            continue;
        }
        ID3DXEffect* effect = entry.effect ? entry.effect->GetEffect() : nullptr;
        UINT passes = 0;
        // When the effect is missing or Begin fails, the materials are cleared so that this
        // frame's blocks do not carry over.
        if (!effect || FAILED(effect->Begin(&passes, 0))) {
            // Nothing of this effect is drawn this frame; its blocks are this frame's only.
            for (auto& [block, batch] : entry.batches) {
                if (batch.material)
                    batch.material->ClearRenderables();
            }
            entryIt = nextEntry;
            continue;
        }
        entry.lastUsedFrame = g_frameCount;
        if (m_device->IsPassTiming())
            m_device->BeginPassTime("layer " + std::to_string(layer.key) + " " + entry.effect->GetSpec());

        for (auto batchIt = entry.batches.begin(); batchIt != entry.batches.end();) {
            auto nextBatch = std::next(batchIt);
            CPRenderLayerBatch& batch = batchIt->second;
            CPMaterial* material = batch.material.Get();
            // A batch with nothing queued this frame is dropped once stale. The entry and layer
            // use counts drop with it, so an emptied layer can reach zero uses and later be erased
            // by DrawLayers.
            if (!material || material->GetRenderables().empty()) {
                if (IsStale(batch.lastUsedFrame)) {
                    Unregister(material);
                    entry.batches.erase(batchIt);
                    --entry.useCount;
                    --layer.useCount;
                }
                batchIt = nextBatch;
                continue;
            }
            entry.effect->SetTextures(batch.textureBlock.Get());
            batch.lastUsedFrame = g_frameCount;

            for (CPIVBlock* block : material->GetRenderables()) {
                // A block not written into the ring this frame, for example because the lock
                // failed, has nothing to draw.
                if (!block->IsFilled())
                    continue;
                if (block->GetVertexCount() > 0 && block->GetVertexBuffer() && block->GetIndexBuffer()) {
                    // A static mesh drawn earlier left its own world matrix set, so the layer
                    // world is restored once before the next ring block.
                    if (m_isWorldChanged) {
                        m_device->SetTransform(D3DTS_WORLD, &layerWorld);
                        m_isWorldChanged = false;
                    }
                    Bind(block->GetVertexBuffer(), block->GetIndexBuffer());
                    // These are set before BeginPass, which applies pending changes, so no
                    // CommitChanges is needed here.
                    effect->SetMatrix("g_mViewProjection", &m_viewProjection);
                    effect->SetMatrix("g_mView", &m_view);
                    // For example, 300 indices give 100 triangles. With 2 passes that adds 2 draw
                    // calls and 200 triangles.
                    const UINT triangles = static_cast<UINT>(block->GetIndexCount() / 3);
                    for (UINT pass = 0; pass < passes; ++pass) {
                        if (FAILED(effect->BeginPass(pass)))
                            continue;
                        ++m_drawCalls;
                        m_triangles += static_cast<int>(triangles);
                        m_isBlank = false;
                        // The ring block's vertices and indices lie at offsets inside the shared
                        // buffers: first vertex, vertex count and start index locate the block
                        // there.
                        const HRESULT hr = m_device->DrawIndexedPrimitive(
                            D3DPT_TRIANGLELIST, 0, static_cast<UINT>(block->GetFirstVertex()),
                            static_cast<UINT>(block->GetVertexCount()), static_cast<UINT>(block->GetStartIndex()),
                            triangles);
                        // A failed draw is logged and the remaining passes still run.
                        if (FAILED(hr))
                            LogDxError(SOURCE, 1110, hr);
                        effect->EndPass();
                    }
                }
                const auto& statics = block->GetStaticDrawables();
                if (statics.empty())
                    continue;
                for (UINT pass = 0; pass < passes; ++pass) {
                    if (FAILED(effect->BeginPass(pass)))
                        continue;
                    for (const CPRef<CPRenderable>& drawable : statics) {
                        auto* object = dynamic_cast<CPRenderObject*>(drawable.Get());
                        CPStaticMesh* mesh = object ? object->GetStaticMesh() : nullptr;
                        // A mesh released by a level's stop is made again for a drawable that
                        // outlived the level.
                        if (mesh && m_render)
                            CPStaticMeshTable::Rebuild(m_render->GetDevice(), *mesh);
                        // A released or unmade mesh has nothing to draw from.
                        if (!mesh || !mesh->vertexBuffer || !mesh->indexBuffer || mesh->triangleCount <= 0)
                            continue;
                        // Tells the next ring block to restore the layer world.
                        m_isWorldChanged = true;
                        const D3DXMATRIX& world = object->GetWorldMatrix();
                        D3DXMATRIX worldView, worldViewProjection;
                        D3DXMatrixMultiply(&worldView, &world, &m_view);
                        D3DXMatrixMultiply(&worldViewProjection, &world, &m_viewProjection);
                        effect->SetMatrix("g_mWorldViewProjection", &worldViewProjection);
                        effect->SetMatrix("g_mWorldView", &worldView);
                        effect->SetMatrix("g_mWorld", &world);
                        // The matrices changed inside an active pass, so they must be committed
                        // before the draw.
                        effect->CommitChanges();
                        m_device->SetTransform(D3DTS_WORLD, &world);
                        Bind(mesh->vertexBuffer, mesh->indexBuffer);
                        m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(mesh->vertexCount),
                                                       0, static_cast<UINT>(mesh->triangleCount));
                        ++m_drawCalls;
                        m_triangles += mesh->triangleCount;
                        m_isBlank = false;
                    }
                    effect->EndPass();
                }
            }
            // Emptied after drawing, so the material starts the next frame with no blocks.
            material->ClearRenderables();
            batchIt = nextBatch;
        }
        effect->End();
        entryIt = nextEntry;
    }
    return true;
}

// Skips the device calls when the same buffers are already bound. The stride is sizeof(CPVertex)
// for both ring blocks and static meshes.
void CPRenderFrame::Bind(IDirect3DVertexBuffer9* vertexBuffer, IDirect3DIndexBuffer9* indexBuffer) {
    if (vertexBuffer != m_boundVertexBuffer) {
        m_device->SetStreamSource(0, vertexBuffer, 0, sizeof(CPVertex));
        m_boundVertexBuffer = vertexBuffer;
    }
    if (indexBuffer != m_boundIndexBuffer) {
        m_device->SetIndices(indexBuffer);
        m_boundIndexBuffer = indexBuffer;
    }
}

void CPRenderFrame::ForgetBoundBuffers() {
    m_boundVertexBuffer = nullptr;
    m_boundIndexBuffer = nullptr;
}

void CPRenderFrame::DrawLoadingScreen(int percent) {
    // The loading screen gets a null device when there is no renderer.
    m_loadingScreen.Draw(m_render ? m_render->GetDevice() : nullptr, percent);
}

void CPRenderFrame::SetFade(float value) {
    // A NaN fails the comparison and becomes 0.
    if (!(value > 0.0f))   // below 0 or not a number
        value = 0.0f;
    if (value > 1.0f)
        value = 1.0f;
    // Stored on a 0 to 256 scale: 0.5 becomes 128.
    m_fade = 256.0f * value;
}

void CPRenderFrame::DrawFade() {
    if (!(static_cast<float>(FADE_LIMIT) > m_fade))
        return;
    IDirect3DDevice9* d = m_device;
    d->BeginPassTime("fade");
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetFVF(SCREEN_FVF);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    const float w = static_cast<float>(g_screenWidth);
    const float h = static_cast<float>(g_screenHeight);
    // Black with alpha 255 minus the fade: a fade of 128 gives alpha 127, and a fade of 0 gives an
    // opaque black.
    const DWORD alpha = static_cast<DWORD>(static_cast<int>(255.0f - m_fade)) & 0xff;
    const D3DCOLOR colour = alpha << 24;
    // The -0.5 offsets line pixel centres up with texel centres under the Direct3D 9 rasterisation
    // rules. The strip order is top-right, bottom-right, top-left, bottom-left.
    const SScreenVertex quad[4] = {
        {w - 0.5f, -0.5f, 1.0f, 1.0f, colour, 1.0f, 0.0f},
        {w - 0.5f, h - 0.5f, 1.0f, 1.0f, colour, 1.0f, 1.0f},
        {-0.5f, -0.5f, 1.0f, 1.0f, colour, 0.0f, 0.0f},
        {-0.5f, h - 0.5f, 1.0f, 1.0f, colour, 0.0f, 1.0f},
    };
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SScreenVertex));

    // Fixed values are restored, not the previous ones, so later drawing sees depth, fog and
    // lighting on and counter-clockwise culling.
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGENABLE, TRUE);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetFVF(CPVertex::FVF);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

void CPRenderFrame::DrawLine(D3DCOLOR colour, const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
    CPVertex vertex;
    vertex.diffuse = colour;
    vertex.position = from;
    m_lines.push_back(vertex);
    vertex.position = to;
    m_lines.push_back(vertex);
    // Nothing in this file draws m_lines; layer 20 or the end of Draw clears them.
    m_hasLines = true;
}

void CPRenderFrame::DrawLineStrips() {
    IDirect3DDevice9* d = m_device ? m_device : (m_render ? m_render->GetDevice() : nullptr);
    if (!d)
        return;
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    for (const auto& strip : m_lineStrips) {
        if (strip.size() < 2)
            continue;
        // A strip of n vertices is n - 1 segments: 5 vertices draw 4 lines.
        d->DrawPrimitiveUP(D3DPT_LINESTRIP, static_cast<UINT>(strip.size() - 1), strip.data(), sizeof(CPVertex));
        m_isBlank = false;
    }
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

void CPRenderFrame::DrawBoundingBoxes() {
    IDirect3DDevice9* d = m_device ? m_device : (m_render ? m_render->GetDevice() : nullptr);
    if (!d || m_boxes.empty())
        return;
    // DrawPrimitiveUP leaves stream 0 unset in Direct3D 9, so the cached bindings would no longer
    // match the device.
    ForgetBoundBuffers();
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // The 12 edges of a box as pairs of corner indices 0 to 7, which gives 24 line vertices per
    // box.
    static constexpr int EDGES[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                         {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const CPBoundingBox& box : m_boxes) {
        CPVertex lines[24];
        for (int e = 0; e < 12; ++e) {
            for (int end = 0; end < 2; ++end) {
                lines[e * 2 + end].position = box.GetCorner(EDGES[e][end]);
                lines[e * 2 + end].diffuse = 0xff00ff00;
            }
        }
        d->DrawPrimitiveUP(D3DPT_LINELIST, 12, lines, sizeof(CPVertex));
        m_isBlank = false;
    }
    // Boxes are drawn once and forgotten. Lighting and the colour operation are not restored here.
    m_boxes.clear();
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}

CPStaticMesh* CPRenderFrame::GetStaticMesh(const std::string& name, const CPVertex* vertices,
                                           const uint16_t* indices, int vertexCount, int indexCount) {
    // The table is handed the renderer's device, or null when there is no renderer.
    return m_staticMeshes.Get(m_render ? m_render->GetDevice() : nullptr, name, vertices, indices, vertexCount,
                              indexCount);
}

D3DXVECTOR3 CPRenderFrame::ProjectSkyPoint(const D3DXVECTOR3& point) const {
    D3DXVECTOR4 p;
    D3DXVec3Transform(&p, &point, &m_skyViewProjection);
    const float w = static_cast<float>(g_screenWidth);
    const float h = static_cast<float>(g_screenHeight);
    // Perspective divide, then mapping to pixels with y flipped. On an 800x600 screen, x/w = 0.5
    // and y/w = 0.5 give (600, 150).
    return D3DXVECTOR3((p.x / p.w + 1.0f) * w * 0.5f, h * 0.5f - h * (p.y / p.w) * 0.5f, 0.0f);
}
