#pragma once
#include <string>
#include <vector>

#include "Platform/Math/D3DXTypes.h"

class CPPlayerCar;

// One timed shot of a cinema sequence: a camera placed relative to a car (or to a fixed pivot
// without one), turning about the vertical at its spin rate.
struct CPCinemaShot {
    float duration = 0.0f;                 // seconds
    CPPlayerCar* targetCar = nullptr;      // not counted; null: a fixed shot about the pivot
    D3DXVECTOR3 eyeOffset;
    D3DXVECTOR3 pivot;
    D3DXVECTOR3 up;
    float spinRate = 0.0f;                 // radians per second about the vertical
    float fieldOfView = 0.0f;              // degrees; kept, not applied
    std::string caption;                   // sent to the letterbox script; empty for none
    bool isHeldForCrash = false;
    bool isHeldWhileFlag = false;
    bool isFixed = false;                  // the shot ignores the car's orientation
};

// The level's cinema camera: a list of shots played in order through the level's chase camera,
// with the in-race screen hidden and the letterbox shown meanwhile. The level makes it at the
// end of its load, queues the start shot and starts it when the race starts, plays it from its
// frame (Update) and deletes it when the race stops. Scripts and the crash rules refill it.
//
// A shot ends once its time reaches its duration, unless it holds: a hold-for-crash shot while
// the level's crash-sequence flag is clear, a hold-while-flag shot while the level's second
// hold flag is set. The end of the sequence gives the view back to the chase camera and the
// screen back to the in-race display, and tells the player's car script to reset its controls;
// the field of view and the lock of the followed car stay as they are.
class CPCinemaCamera {
public:
    CPCinemaCamera() = default;
    virtual ~CPCinemaCamera() = default;
    CPCinemaCamera(const CPCinemaCamera&) = delete;
    CPCinemaCamera& operator=(const CPCinemaCamera&) = delete;

    void AddShot(const CPCinemaShot& shot) { m_shots.push_back(shot); }
    void ClearShots() { m_shots.clear(); }
    const std::vector<CPCinemaShot>& GetShots() const { return m_shots; }
    // Back to the state of construction, the shots and the exit flag apart: inactive, first
    // shot, no time played.
    void Reset();

    // Starts the sequence with its first shot (call it only with a shot listed): keeps the
    // chase camera's look-at mode and field of view, turns look-at mode on, sends "set_active"
    // "false" to "game_interface" and "true" to "stripes", clears the level's crash-sequence
    // flag and, unless the level has no player, locks the car the cameras follow.
    void Start();

    // One frame of the current shot (nothing while inactive): the chase camera looks from the
    // shot's eye at its car (or pivot), the caption goes to "stripes" as "set_text", and the
    // shot time advances by the frame time capped at 0.1 s.
    void Update();

    bool IsActive() const { return m_isActive; }
    int GetShotIndex() const { return m_shotIndex; }
    float GetShotTime() const { return m_shotTime; }
    // When set, the end of a sequence also ends the player's game ("player_exit" to "main",
    // "game_over" to "jeep"); nothing in the game sets it.
    bool IsExit() const { return m_isExit; }
    void SetExit(bool isExit) { m_isExit = isExit; }

private:
    void End();

    bool m_isExit = false;
    std::vector<CPCinemaShot> m_shots;
    float m_shotTime = 0.0f;
    bool m_isActive = false;
    int m_shotIndex = 0;
    bool m_savedLookAtMode = false;
    float m_savedFieldOfView = 0.0f;
};
