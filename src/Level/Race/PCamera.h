#pragma once
#include <string>

#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"
#include "Platform/Math/D3DXTypes.h"

class CPLevelBranch;
class CPPerspectiveCamera;

// The level's one player camera: it owns the two render cameras of a race view, the main one
// for the scene (published as the renderer's current camera) and a second one with a short far
// distance for the render layers keyed 120 and above, through which the sky is drawn too. The
// level makes it at load (distance 7.0), hands the render cameras to the renderer's layers when
// the race starts and takes them back when it stops.
//
// Every frame the level feeds it (the point to look at, the wanted distance, the elevation
// angle, the followed car's speed) and calls Update. In chase mode the camera eases its
// heading, distance, field of view and pitch towards their targets, shakes after hits and
// tilts the view down by its pitch; in look-at mode it takes an eye, target and up as set (the
// level's fixed view and fly-over, the cinema camera). Update reads from the level the followed
// car's forward direction, the real-time seconds (the orbit while the game is paused) and the
// followed car's wheel contacts; without a level it holds still.
//
// Angles are radians, fields of view degrees; the easing takes the frame time capped at 0.1 s.
class CPCamera : public CPObject {
public:
    static constexpr float MAX_FRAME_TIME = 0.1f;
    // The pitch target while the followed car has fewer than 4 wheels on the ground.
    static constexpr float AIRBORNE_PITCH = 0.3926991f;

    // Field of view 90 degrees for both render cameras, near 1.0, up (0, 0, 1); far the setting
    // `distance` for the main one and 2000 for the second. Both are computed once, looking from
    // the origin along -y, so that their matrices are usable before the race places them; the
    // main one becomes the renderer's current camera.
    CPCamera();
    // Releases the render cameras; the current camera is cleared when it is the main one.
    ~CPCamera() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPCamera"; }

    // Places both render cameras for this frame (see the class comment) and updates them.
    void Update();

    // Only while a level exists and has a player car pointer: the target distance, and the
    // distance too while it is still 0.
    void SetDistance(float distance);
    float GetDistance() const { return m_distance; }
    float GetTargetDistance() const { return m_targetDistance; }
    // The elevation angle, used as radians.
    void SetAngle(float angle) { m_angle = angle; }
    float GetAngle() const { return m_angle; }
    // The followed car's heading; the next chase update computes it afresh from the level's
    // followed forward. Until the first chase update the view's yaw starts from it too.
    void SetHeading(float heading);
    float GetHeading() const { return m_heading; }
    // The eased heading the view turns by.
    float GetYaw() const { return m_yaw; }
    void SetTargetPoint(const D3DXVECTOR3& point) { m_targetPoint = point; }
    const D3DXVECTOR3& GetTargetPoint() const { return m_targetPoint; }
    // True: eye, target and up are taken as SetLookAt gives them.
    void SetLookAtMode(bool isLookAt) { m_isLookAtMode = isLookAt; }
    bool IsLookAtMode() const { return m_isLookAtMode; }
    // The point SetLookAt looks at.
    const D3DXVECTOR3& GetLookAtTarget() const { return m_lookAtTarget; }
    void SetLookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const D3DXVECTOR3& up);
    // Degrees: the current field of view and the one it eases towards.
    float GetFieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float degrees) { m_fieldOfView = degrees; }
    float GetFieldOfViewTarget() const { return m_fieldOfViewTarget; }
    void SetFieldOfViewTarget(float degrees) { m_fieldOfViewTarget = degrees; }
    // The followed car's speed over this divisor shortens the chase distance; a divisor of 0
    // drops that term.
    void SetDistanceDivisor(float divisor) { m_distanceDivisor = divisor; }
    float GetDistanceDivisor() const { return m_distanceDivisor; }
    // The length of the followed car's velocity.
    void SetSpeedMagnitude(float speed) { m_speedMagnitude = speed; }
    float GetSpeedMagnitude() const { return m_speedMagnitude; }
    // Stored only while the followed car's vehicle has at least 4 wheels on the ground.
    void SetPitchTarget(float pitch);
    float GetPitchTarget() const { return m_pitchTarget; }
    float GetPitch() const { return m_pitch; }
    // Seconds of shake left; a hit sets it.
    void SetShakeTimer(float seconds) { m_shakeTimer = seconds; }
    float GetShakeTimer() const { return m_shakeTimer; }
    const D3DXVECTOR3& GetShakeOffset() const { return m_shakeOffset; }
    // Keeps a plain pointer to the level's tree (which the level holds).
    void SetLevelTree(const CPRef<CPLevelBranch>& tree);
    CPLevelBranch* GetLevelTree() const { return m_levelTree; }

    // The main render camera's eye.
    const D3DXVECTOR3& GetEye() const;
    CPRef<CPPerspectiveCamera> GetRenderCamera() const;
    CPRef<CPPerspectiveCamera> GetSecondCamera() const;
    // Give the main or the second render camera to the renderer for a render layer.
    void ApplyMainCamera(int layerKey) const;
    void ApplySecondCamera(int layerKey) const;
    // Takes one use away from the renderer's layer.
    void ReleaseRenderCamera(int layerKey) const;

private:
    void UpdateChase();
    // Eye, target and up for both render cameras, then their matrices.
    void PlaceRenderCameras(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const D3DXVECTOR3& up);

    float m_distance = 0.0f;
    float m_targetDistance = 10.0f;
    float m_angle = 0.0f;
    float m_fieldOfView = 90.0f;
    float m_fieldOfViewTarget = 90.0f;
    D3DXVECTOR3 m_targetPoint;
    CPLevelBranch* m_levelTree = nullptr;
    D3DXVECTOR3 m_shakeOffset;
    CPRef<CPPerspectiveCamera> m_mainCamera;
    CPRef<CPPerspectiveCamera> m_secondCamera;
    bool m_isLookAtMode = false;
    float m_heading = -1.5707964f;
    float m_speedMagnitude = 0.0f;
    float m_distanceDivisor = 1.0f;
    float m_pitchTarget = 0.0f;
    float m_pitch = 0.0f;
    float m_shakeTimer = 0.0f;
    float m_yaw = -1.5707964f;
    // Cleared by the first chase update; until then SetHeading also sets the yaw.
    bool m_isYawFromHeading = true;
    D3DXVECTOR3 m_lookAtTarget;
    D3DXVECTOR3 m_lookAtEye;
    D3DXVECTOR3 m_lookAtUp;
};
