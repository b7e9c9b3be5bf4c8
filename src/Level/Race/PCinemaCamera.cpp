/*
 * Plays a list of cinema shots through the level's chase camera. Start records the camera's
 * look-at mode and field of view, swaps the on-screen displays by script messages and locks the
 * followed car. Update, once a frame, places the camera for the current shot and advances its
 * time, moving to the next shot or calling End when the list runs out; End hands the view and the
 * in-race display back. The level is fetched from its global instance on every call, and each step
 * copes with it missing.
 */
#include "Level/Race/PCinemaCamera.h"

#include <algorithm>

#include "Core/Base/PGlobalTimer.h"
#include "Level/Race/PCamera.h"
#include "Level/Race/PLevel.h"
#include "Platform/Math/D3DXMath.h"
#include "Script/Host/PScriptManager.h"
#include "Vehicles/PPlayerCar.h"

namespace {

constexpr float MAX_FRAME_TIME = 0.1f;

void Send(const char* script, const char* command, const char* params) {
    CPScriptManager::Send(script, command, params);
}

}  // namespace

void CPCinemaCamera::Reset() {
    m_shotTime = 0.0f;
    m_isActive = false;
    m_shotIndex = 0;
}

void CPCinemaCamera::Start() {
    CPLevel* level = CPLevel::GetInstance();
    // Without a level or camera the recorded look-at mode and field of view keep their earlier
    // values.
    CPCamera* camera = level ? level->GetCamera().Get() : nullptr;
    if (camera) {
        m_savedLookAtMode = camera->IsLookAtMode();
        m_savedFieldOfView = camera->GetFieldOfView();
    }
    m_isActive = true;
    m_shotIndex = 0;
    m_shotTime = 0.0f;
    if (camera)
        camera->SetLookAtMode(true);
    Send("game_interface", "set_active", "false");
    Send("stripes", "set_active", "true");
    if (!level)
        return;
    level->SetCrashSequence(false);
    if (!level->IsNoPlayer() && level->GetPlayerCar())
        level->GetPlayerCar()->SetLocked(true);
}

void CPCinemaCamera::Update() {
    if (!m_isActive)
        return;
    CPLevel* level = CPLevel::GetInstance();
    // Emptying the list while a sequence runs ends nothing: the sequence waits for shots.
    if (!level || m_shotIndex < 0 || static_cast<std::size_t>(m_shotIndex) >= m_shots.size())
        return;
    // One long frame advances a shot by at most 0.1 s.
    const float dt = std::min(g_deltaTime, MAX_FRAME_TIME);
    const CPCinemaShot& shot = m_shots[static_cast<std::size_t>(m_shotIndex)];

    D3DXMATRIX spin;
    // The spin angle grows with shot time: a spin rate of 0.5 after 2 s turns the eye 1 radian
    // about z.
    D3DXMatrixRotationZ(&spin, shot.spinRate * m_shotTime);
    D3DXVECTOR3 eye, up, target;
    if (shot.targetCar) {
        // Fixed shots spin about the car in world axes; others spin in the car's frame and then
        // turn with it, since row vectors take the spin before the car's rotation.
        D3DXMATRIX transform = spin;
        if (!shot.isFixed) {
            D3DXMATRIX carRotation;
            D3DXMatrixRotationQuaternion(&carRotation, &shot.targetCar->GetOrientation());
            D3DXMatrixMultiply(&transform, &spin, &carRotation);
        }
        target = shot.targetCar->GetPosition();
        // Transformed as a normal, the offset is only turned, then moved onto the car's position.
        D3DXVec3TransformNormal(&eye, &shot.eyeOffset, &transform);
        eye += target;
        D3DXVec3TransformNormal(&up, &shot.up, &transform);
    } else {
        // About the pivot; the up vector is moved as a point, translations included.
        D3DXMATRIX toPivot, fromPivot, transform;
        D3DXMatrixTranslation(&toPivot, -shot.pivot.x, -shot.pivot.y, -shot.pivot.z);
        D3DXMatrixTranslation(&fromPivot, shot.pivot.x, shot.pivot.y, shot.pivot.z);
        // The eye is moved into the pivot's frame, spun and moved back, so it circles the pivot:
        // pivot (10, 0, 0), eye (12, 0, 0) and a spin of pi give (8, 0, 0).
        D3DXMatrixMultiply(&transform, &toPivot, &spin);
        D3DXMatrixMultiply(&transform, &transform, &fromPivot);
        target = shot.pivot;
        D3DXVec3TransformCoord(&eye, &shot.eyeOffset, &transform);
        D3DXVec3TransformCoord(&up, &shot.up, &transform);
    }
    if (CPCamera* camera = level->GetCamera().Get()) {
        camera->SetLookAtMode(true);
        camera->SetLookAt(eye, target, up);
    }
    if (!shot.caption.empty())
        CPScriptManager::Send("stripes", "set_text", shot.caption);

    m_shotTime += dt;
    // A hold-for-crash shot waits past its duration until the crash-sequence flag is set; a
    // hold-while-flag shot waits while the second hold flag stays set.
    const bool isHeld = (shot.isHeldForCrash && !level->IsCrashSequence()) ||
                        (shot.isHeldWhileFlag && level->IsSecondHold());
    if (m_shotTime < shot.duration || isHeld)
        return;
    // Time past the duration is dropped; the next shot starts at 0 with the crash flag cleared, so
    // a later hold-for-crash shot waits for a fresh crash.
    ++m_shotIndex;
    if (static_cast<std::size_t>(m_shotIndex) < m_shots.size()) {
        m_shotTime = 0.0f;
        level->SetCrashSequence(false);
        return;
    }
    End();
}

void CPCinemaCamera::End() {
    CPLevel* level = CPLevel::GetInstance();
    m_isActive = false;
    if (level && level->GetCamera())
        level->GetCamera()->SetLookAtMode(false);
    Send("game_interface", "set_active", "true");
    Send("stripes", "set_active", "false");
    // Sent on every end, whether or not the exit flag is set.
    Send("jeep", "reset_controls", "");
    if (m_isExit) {
        Send("main", "player_exit", "");
        Send("jeep", "game_over", "");
    }
    if (level)
        level->SetCrashSequence(false);
}
