#pragma once
#include <string>

#include "Core/PObject.h"
#include "Core/PRef.h"
#include "Platform/Math/D3DXTypes.h"

class CPLevelBranch;
class CPPerspectiveCamera;

// The level's one player camera: it owns the two render cameras of a race view, the main one
// for the scene (published as the renderer's current camera) and a second one with a short far
// distance for the render layers keyed 120 and above, through which the sky is drawn too. The
// level makes it at load (distance 7.0), hands the render cameras to the renderer's layers when
// the race starts and takes them back when it stops.
//
// What is here is what the level's load, start and stop need: the values they set and the
// handing over of the render cameras. The per-frame placement of the render cameras belongs to
// the race update.
class CPCamera : public CPObject {
public:
    // Field of view 90 degrees for both render cameras, near 1.0, up (0, 0, 1); far the setting
    // `distance` for the main one and 2000 for the second. Both are computed once, looking from
    // the origin along -y, so that their matrices are usable before the race places them; the
    // main one becomes the renderer's current camera.
    CPCamera();
    // Releases the render cameras; the current camera is cleared when it is the main one.
    ~CPCamera() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPCamera"; }

    // Only while a level exists and has a player car pointer: the target distance, and the
    // distance too while it is still 0.
    void SetDistance(float distance);
    float GetDistance() const { return m_distance; }
    float GetTargetDistance() const { return m_targetDistance; }
    // Radians.
    void SetAngle(float angle) { m_angle = angle; }
    float GetAngle() const { return m_angle; }
    void SetHeading(float heading) { m_heading = heading; }
    float GetHeading() const { return m_heading; }
    void SetTargetPoint(const D3DXVECTOR3& point) { m_targetPoint = point; }
    const D3DXVECTOR3& GetTargetPoint() const { return m_targetPoint; }
    // True: eye, target and up are taken as SetLookAt gives them.
    void SetLookAtMode(bool isLookAt) { m_isLookAtMode = isLookAt; }
    bool IsLookAtMode() const { return m_isLookAtMode; }
    void SetLookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const D3DXVECTOR3& up);
    // Degrees.
    float GetFieldOfView() const { return m_fieldOfView; }
    void SetDistanceDivisor(float divisor) { m_distanceDivisor = divisor; }
    float GetDistanceDivisor() const { return m_distanceDivisor; }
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
    float m_distance = 0.0f;
    float m_targetDistance = 10.0f;
    float m_angle = 0.0f;
    float m_fieldOfView = 90.0f;
    float m_fieldOfViewTarget = 90.0f;
    D3DXVECTOR3 m_targetPoint;
    CPLevelBranch* m_levelTree = nullptr;
    CPRef<CPPerspectiveCamera> m_mainCamera;
    CPRef<CPPerspectiveCamera> m_secondCamera;
    bool m_isLookAtMode = false;
    float m_heading = -1.5707964f;
    float m_distanceDivisor = 1.0f;
    D3DXVECTOR3 m_lookAtTarget;
    D3DXVECTOR3 m_lookAtEye;
    D3DXVECTOR3 m_lookAtUp;
};
