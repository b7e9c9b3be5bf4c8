/*
 * Drives the smart bomb's screen flash. Init builds a screen-sized quad and its material, and
 * Launch resets the ramp, restarts the sound and notifies the scripts. Update then advances a
 * phase machine over the grey level: 0 rising, 1 holding at white, 2 falling, 3 finished. Each
 * frame it writes the level into every vertex colour of both vertex lists through SetFlashColour.
 * Every step needs the visual, and without one the colour writes are skipped while the timing
 * still runs.
 */
#include "Weapons/PSuperShot.h"

#include <algorithm>

#include "Core/Base/PSettings.h"
#include "Render/PMaterial.h"
#include "Render/PRenderObject.h"
#include "Script/Host/PScriptManager.h"
#include "Sound/NAudio.h"
#include "Sound/NSound.h"

namespace {

constexpr D3DCOLOR OPAQUE_BLACK = 0xff000000u;
// At 1000 per second the rise alone would take 0.255 s, so the WHITE_BY cut at 0.2 s (level 200)
// ends it first and snaps the level to white.
constexpr float RISE_RATE = 1000.0f;   // grey levels per second
// Falling from 255 at 255 per second from second 1 reaches 0 at second 2, the same moment BLACK_BY
// gives.
constexpr float FALL_RATE = 255.0f;
constexpr float WHITE_BY = 0.2f;
constexpr float FALL_FROM = 1.0f;
constexpr float BLACK_BY = 2.0f;

}  // namespace

bool CPSuperShot::Init(const CPShotParameters& parameters) {
    m_soundName = Parameter(parameters, 0);
    // Without a visual no quad is built, but the base Init still runs.
    if (CPRenderObject* flash = GetVisual()) {
        const float w = static_cast<float>(g_screenWidth);
        const float h = static_cast<float>(g_screenHeight);
        const D3DXVECTOR3 corners[4] = {{0.0f, 0.0f, 0.0f}, {w, 0.0f, 0.0f}, {w, h, 0.0f}, {0.0f, h, 0.0f}};
        // Clearing first lets a repeated Init replace the quad rather than add a second one.
        flash->GetVertices().clear();
        for (const D3DXVECTOR3& corner : corners) {
            CPVertex vertex;
            vertex.position = corner;
            vertex.diffuse = 0xffffffffu;
            flash->GetVertices().push_back(vertex);
        }
        // The world list starts as a copy of the local one, and SetFlashColour keeps both in step.
        flash->GetWorldVertices() = flash->GetVertices();
        // Two triangles, 0-1-2 and 0-2-3, cover the quad.
        flash->GetIndices() = {0, 1, 2, 0, 2, 3};
        flash->SetMaterial(GetMaterial(FLASH_LAYER, "super.fx", {}));
    }
    return CPShot::Init(parameters);
}

CPRef<CPShot> CPSuperShot::Clone() {
    CPRef<CPSuperShot> copy = new CPSuperShot(GetWeaponName());
    copy->CopyShotFrom(*this);
    copy->m_soundName = m_soundName;
    return copy;
}

void CPSuperShot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
                         CPRef<CPGameObject>, void* target) {
    // The given owner is dropped, and the base launch gets an empty one.
    CPShot::Launch(position, direction, value, CPRef<CPGameObject>(), target);
    // A shot reused from its pool must start again from black at phase 0.
    m_time = 0.0f;
    m_phase = 0;
    m_level = 0.0f;
    SetFlashColour(OPAQUE_BLACK);
    if (CNAudio* audio = CNAudio::GetInstance()) {
        if (const CPRef<CNSound> sound = audio->GetSound(m_soundName)) {
            // A sound still playing from an earlier flash is stopped and rewound so this one
            // starts from the beginning.
            if (sound->IsPlaying()) {
                sound->Stop();
                sound->Rewind();
            }
            sound->Play(0, 0);
        }
    }
    if (CPScriptManager* scripts = CPScriptManager::GetInstance())
        scripts->SendCommandByCategory("main", "say_super", "");
}

bool CPSuperShot::Update(float seconds) {
    m_time += seconds;
    // The phases are taken in turn: one long frame may pass through several.
    if (m_phase == 0) {
        m_level += seconds * RISE_RATE;
        // Either test ends the rise. With a frame of 0.05 s the level is 50, 100, 150 and then 200
        // at 0.2 s, where time cuts it to 255.
        if (m_level >= 255.0f || m_time >= WHITE_BY) {
            m_level = 255.0f;
            m_phase = 1;
        }
    }
    // Phase 1 only waits. The checks run in sequence, so a frame that crosses 1 s starts falling
    // in the same call.
    if (m_phase == 1 && m_time >= FALL_FROM)
        m_phase = 2;
    if (m_phase == 2) {
        m_level -= seconds * FALL_RATE;
        if (m_level <= 0.0f || m_time >= BLACK_BY) {
            m_level = 0.0f;
            m_phase = 3;
            // Returning here skips the colour write, so the last colour set stays on the quad.
            return false;
        }
    }
    // The level is truncated and clamped to 0..255 before it is packed.
    const D3DCOLOR c = static_cast<D3DCOLOR>(std::clamp(TruncateToInt(m_level), 0, 255));
    // The grey goes into the red, green and blue bytes under opaque alpha: c = 200 gives
    // 0xffc8c8c8.
    SetFlashColour(OPAQUE_BLACK + c * 0x10000u + c * 0x100u + c);
    return true;
}

void CPSuperShot::SetFlashColour(D3DCOLOR colour) {
    CPRenderObject* flash = GetVisual();
    if (!flash)
        return;
    for (CPVertex& vertex : flash->GetVertices())
        vertex.diffuse = colour;
    for (CPVertex& vertex : flash->GetWorldVertices())
        vertex.diffuse = colour;
}
