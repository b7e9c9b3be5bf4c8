/*
 * Runs the start and reset of the cinema camera's shot sequence. Start saves the chase camera's
 * look-at mode and field of view, switches it to look-at mode, swaps the in-race interface script
 * for the stripes script, ends any crash sequence and locks the player's car.
 */
#include "Level/PCinemaCamera.h"

#include "Level/PCamera.h"
#include "Level/PLevel.h"
#include "Script/PScriptManager.h"
#include "Vehicles/PPlayerCar.h"

namespace {

void Send(const char* script, const char* command, const char* params) {
    if (CPScriptManager* scripts = CPScriptManager::GetInstance())
        scripts->SendCommandByName(script, command, params);
}

}  // namespace

void CPCinemaCamera::Reset() {
    m_shotTime = 0.0f;
    m_isActive = false;
    m_shotIndex = 0;
}

void CPCinemaCamera::Start() {
    CPLevel* level = CPLevel::GetInstance();
    CPCamera* camera = level ? level->GetCamera().Get() : nullptr;
    if (camera) {
        // These are saved before SetLookAtMode(true) below overwrites the mode.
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
