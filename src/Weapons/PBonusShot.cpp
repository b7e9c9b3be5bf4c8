/*
 * Runs a track pick-up in two stages. Launch resets the state, shows the model and fires the
 * appear weapon. Each Update then goes through UpdateWaiting until the lifetime runs out (expire
 * weapon, shot ends) or the player's car comes near (pick-up weapon, model hidden). From the next
 * Update on, the kind is applied: money, armor and super act once and end, while time runs
 * UpdateTime over many frames and writes the global time scale and the sound pitch. m_isWaiting,
 * m_age and m_phase carry the state between these stages.
 */
#include "Weapons/PBonusShot.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PGlobalTimer.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PRaceState.h"
#include "Sound/NSound.h"
#include "Vehicles/PPlayerCar.h"

namespace {

constexpr const char* KIND_NAMES[] = {"time", "money", "armor", "super"};
// Compared with the squared distance in x and y, so the pick-up radius is 2 units and height is
// ignored.
constexpr float PICK_UP_DISTANCE_SQUARED = 4.0f;
constexpr float MONEY = 100.0f;
constexpr float ARMOR = 50.0f;
constexpr int MOST_SMART_BOMBS = 3;
const D3DXVECTOR3 UP(0.0f, 0.0f, 1.0f);

}  // namespace

bool CPBonusShot::Init(const CPShotParameters& parameters) {
    LoadModel(Parameter(parameters, 0) + ".rdf");
    m_appearWeapon = Parameter(parameters, 1);
    m_expireWeapon = Parameter(parameters, 2);
    m_pickUpWeapon = Parameter(parameters, 3);
    m_lifetime = FloatParameter(parameters, 4);
    const std::string& kind = Parameter(parameters, 5);
    // An exact, case-sensitive match; the found index becomes m_kind, so the order of KIND_NAMES
    // must match EKind.
    const auto* found = std::find(std::begin(KIND_NAMES), std::end(KIND_NAMES), kind);
    if (found == std::end(KIND_NAMES))
        return Reject("unknown bonus kind \"%s\"", kind.c_str());
    // For example "armor" is found at index 2, which gives KIND_ARMOR.
    m_kind = static_cast<int>(found - std::begin(KIND_NAMES));
    return CPShot::Init(parameters);
}

CPRef<CPShot> CPBonusShot::Clone() {
    CPRef<CPBonusShot> copy = new CPBonusShot(GetWeaponName());
    copy->CopyShotFrom(*this);
    copy->m_appearWeapon = m_appearWeapon;
    copy->m_expireWeapon = m_expireWeapon;
    copy->m_pickUpWeapon = m_pickUpWeapon;
    copy->m_lifetime = m_lifetime;
    copy->m_age = m_age;
    copy->m_isWaiting = m_isWaiting;
    copy->m_phase = m_phase;
    copy->m_timeFactor = m_timeFactor;
    copy->m_kind = m_kind;
    return copy;
}

void CPBonusShot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value,
                         CPRef<CPGameObject>, void* target) {
    // Reset before the base Launch so a reused shot starts waiting, in phase 0, at normal speed.
    m_phase = 0;
    m_timeFactor = 1.0f;
    m_isWaiting = true;
    // The owner passed in is dropped, and the base gets an empty reference.
    CPShot::Launch(position, direction, value, CPRef<CPGameObject>(), target);
    SetPosition(position);
    UpdateTransforms();
    SetVisible(true);
    m_age = 0.0f;
    FireWeapon(m_appearWeapon, position, UP, -1.0f);
}

bool CPBonusShot::Update(float seconds) {
    if (m_isWaiting)
        return UpdateWaiting(seconds);
    switch (m_kind) {
    case KIND_TIME:
        return UpdateTime();
    case KIND_MONEY:
        if (CPGameData* data = CPGameData::GetInstance())
            data->SetMoney(data->GetMoney() + MONEY);
        return false;
    case KIND_ARMOR:
        if (const CPRaceState* level = CPRaceState::GetInstance())
            if (CPPlayerCar* car = level->GetPlayerCar())
                car->SetHealth(std::min(car->GetHealth() + ARMOR, car->GetMaxHealth()));
        SendToNamedScript("gamemenu", "update_game_interface", "");
        return false;
    default:
        if (CPGameData* data = CPGameData::GetInstance())
            if (data->GetSmartBombCount() < MOST_SMART_BOMBS)
                data->SetSmartBombCount(data->GetSmartBombCount() + 1);
        SendToNamedScript("gamemenu", "update_game_interface", "");
        return false;
    }
}

bool CPBonusShot::UpdateWaiting(float seconds) {
    m_age += seconds;
    const D3DXVECTOR3& position = GetPosition();
    // Expiry is tested before the car's distance, so a car that arrives on the last frame does not
    // collect the pick-up.
    if (m_age >= m_lifetime) {
        FireWeapon(m_expireWeapon, position, UP, -1.0f);
        return false;
    }
    const CPRaceState* level = CPRaceState::GetInstance();
    const CPPlayerCar* car = level ? level->GetPlayerCar() : nullptr;
    if (car) {
        const float dx = car->GetPosition().x - position.x;
        const float dy = car->GetPosition().y - position.y;
        if (dx * dx + dy * dy < PICK_UP_DISTANCE_SQUARED) {
            FireWeapon(m_pickUpWeapon, position, D3DXVECTOR3(0.0f, 0.0f, 5.0f), -1.0f);
            m_isWaiting = false;
            SetVisible(false);
            // The age restarts here so that UpdateTime counts the effect's 2, 18 and 20 seconds
            // from the pick-up.
            m_age = 0.0f;
        }
    }
    // True both while waiting and on the frame of pick-up, so the kind is applied on the following
    // Update.
    return true;
}

bool CPBonusShot::UpdateTime() {
    // The effect runs in real time, not the world's: the frame's time is scaled by the factor
    // this sets. The factor becomes the next frame's time scale, so a frame time that is not a
    // finite number from 0 up (one a caller set) passes no time here: the factor stays within
    // 0.5 to 1.
    const float frame = std::isfinite(g_deltaTime) && g_deltaTime > 0.0f ? g_deltaTime : 0.0f;
    // Dividing by the factor undoes the slowdown: at factor 0.5, a 0.01-second frame counts as
    // 0.02 real seconds.
    const float d = frame / m_timeFactor;
    m_age += d;
    switch (m_phase) {
    case 0:
        // The factor falls by 0.25 per real second, from 1 to 0.5 in 2 seconds; whichever limit is
        // reached first clamps it to 0.5.
        m_timeFactor -= 0.25f * d;
        if (m_timeFactor < 0.5f || m_age >= 2.0f) {
            m_timeFactor = 0.5f;
            m_phase = 1;
        }
        break;
    case 1:
        // The factor holds at 0.5 until 18 seconds have passed.
        if (m_age >= 18.0f)
            m_phase = 2;
        break;
    default:
        // The factor rises by 0.25 per second, so from 0.5 it is back at 1 at about 20 seconds.
        m_timeFactor += 0.25f * d;
        if (m_timeFactor > 1.0f || m_age >= 20.0f) {
            m_timeFactor = 1.0f;
            // The world time scale and the pitch are restored before the effect ends, so nothing
            // stays slowed.
            g_timeScale = 1.0f;
            SetSoundPitch(1.0f);
            return false;
        }
        break;
    }
    g_timeScale = m_timeFactor;
    SetSoundPitch(m_timeFactor);
    return true;
}
