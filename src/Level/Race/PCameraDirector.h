#pragma once
#include <array>

#include "Platform/Math/D3DXTypes.h"

class CPLevel;
class CPPlayerCar;
class TiXmlDocument;

// How the level drives its chase camera: the camera modes with their values from the player
// car's description, the orbit sub-mode, the automatic cuts of demo mode, the camera's share of
// the frame's camera step for the followed car, and the fly-over along the centre line of a level
// without a player. The level owns one and hands its operations on (CPLevel::SetCameraMode and
// the like); the director reaches the chase camera, the cars and the splines through the level.
//
// Modes: 0 and 1 chase the car at the "camera" and the "camera2" distance and height, 2 looks
// from a fixed point on the car ("camera3"). Orbit sub-mode 1 looks from lower and widens the
// distance with speed; the others behave alike. The angles of the description are degrees and
// are handed to the chase camera unconverted, which takes them as radians. A description without
// a value leaves it at 0 (the fields of view at 50).
class CPCameraDirector {
public:
    // The camera set-up read from the player car's description, in the level's order. The two
    // switch values are the active mode's angle and distance divisors.
    struct CameraSetup {
        float camera2Distance = 0.0f;
        float camera2Height = 0.0f;
        float cameraDistance = 0.0f;
        float cameraHeight = 0.0f;
        float camera3Distance = 0.0f;
        float camera3Height = 0.0f;
        float camera2Blur = 0.0f;
        float cameraBlur = 0.0f;
        float camera3Blur = 0.0f;
        float switchValues[2] = {0.0f, 0.0f};
        float camera2AngleDiv = 0.0f;
        float camera2DistanceDiv = 0.0f;
        float cameraAngleDiv = 0.0f;
        float cameraDistanceDiv = 0.0f;
    };

    // Seconds between the demo mode's cuts.
    static constexpr float DEMO_CUT_TIME = 1.5f;

    explicit CPCameraDirector(CPLevel& level) : m_level(level) {}
    CPCameraDirector(const CPCameraDirector&) = delete;
    CPCameraDirector& operator=(const CPCameraDirector&) = delete;

    // The "camera", "camera2" and "camera3" elements of the player car's description; an
    // "angle" also becomes the chase camera's angle, in radians.
    void ReadPlayerCamera(const TiXmlDocument& description);
    // A computer car's "camera" element: its distance, height and angle become the "camera2"
    // ones; returns its driver limits "min" and "max" (truncated, 0 when absent).
    std::array<int, 2> ReadComputerCarCamera(const TiXmlDocument& description);

    // See CPLevel::SetCameraMode and CPLevel::SetOrbitMode.
    void SetCameraMode(int mode);
    void SetOrbitMode(int mode);
    // Demo mode: once more than DEMO_CUT_TIME has passed, an odd rand() switches the orbit
    // sub-mode to a second rand() % 3, an even one the camera mode to rand() % 2; the timer
    // restarts from 0.
    void CutDemoCamera(float frameTime);

    // The camera step for the followed car, around the level's own share (its track node and
    // the checkpoints). Begin: the pitch target and angle, the target point and distance of the
    // mode, the speed and speed record. End: mode 2's fixed view, the followed forward and
    // heading.
    void BeginStep(const CPPlayerCar& car);
    void EndStep(const CPPlayerCar& car);
    // A level without a player: the view glides along the centre line at 10 units a second
    // (backwards on a reversed level), 3 above it, going round as long as the level runs. It
    // starts on the line, looking along it.
    void FlyOver(float frameTime);

    int GetCameraMode() const { return m_cameraMode; }
    int GetOrbitMode() const { return m_orbitMode; }
    const CameraSetup& GetCameraSetup() const { return m_cameraSetup; }
    // The active mode's distance and height.
    float GetCameraDistance() const { return m_cameraDistance; }
    float GetCameraHeight() const { return m_cameraHeight; }
    // Degrees, as the description gives them ("camera2", "camera").
    float GetCamera2Angle() const { return m_camera2Angle; }
    float GetCameraAngle() const { return m_cameraAngle; }
    // Degrees ("camera", "camera2").
    float GetFieldOfView(int index) const { return m_fieldsOfView[index & 1]; }
    float GetActiveAngle() const { return m_activeAngle; }
    float GetActiveDistanceDivisor() const { return m_cameraSetup.switchValues[1]; }
    const D3DXVECTOR3& GetFollowedForward() const { return m_followedForward; }
    void SetFollowedForward(const D3DXVECTOR3& forward) { m_followedForward = forward; }
    float GetFollowedHeading() const { return m_followedHeading; }
    float GetPlayerSpeed() const { return m_playerSpeed; }

private:
    CPLevel& m_level;
    int m_cameraMode = 0;
    float m_camera2Angle = 0.0f;
    float m_cameraAngle = 0.0f;
    float m_cameraDistance = 7.0f;
    float m_cameraHeight = 2.0f;
    CameraSetup m_cameraSetup;
    float m_fieldsOfView[2] = {50.0f, 50.0f};
    int m_orbitMode = 0;
    float m_activeAngle = 0.0f;
    float m_playerSpeed = 0.0f;
    // The step's forward, up and heading, from its beginning to its end.
    D3DXVECTOR3 m_stepForward;
    D3DXVECTOR3 m_stepUp;
    float m_stepHeading = 0.0f;
    float m_followedHeading = 0.0f;
    D3DXVECTOR3 m_followedForward;
    float m_demoCutTimer = 0.0f;
    float m_flyOverDistance = 0.0f;
    D3DXVECTOR3 m_flyOverEye;
    D3DXVECTOR3 m_flyOverDirection;
    bool m_isFlyingOver = false;
};
