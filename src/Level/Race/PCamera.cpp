/*
 * Drives a main and a second render camera from one chase or look-at state. Construction gives
 * both the same field of view, the main one reaching g_distance and the second a fixed far plane,
 * and publishes the main one through g_camera, which the destructor clears only if it still points
 * there. Each Update places both cameras at the stored look-at pose or runs the chase: easing
 * field of view, distance and pitch toward their targets, turning yaw toward the followed heading,
 * adding a decaying side shake and orbiting while the game is paused. Renderer layers receive the
 * cameras only through the Apply and Release calls.
 */
#include "Level/Race/PCamera.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PGeometryHelpers.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PSettings.h"
#include "Level/Data/PLevelBranch.h"
#include "Level/Race/PLevel.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPlayerCar.h"

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr float SECOND_CAMERA_FAR = 2000.0f;
constexpr float PI = 3.1415927f;
constexpr float HALF_PI = 1.5707964f;
constexpr float TWO_PI = 6.2831855f;
constexpr float SHAKE_RATE = -120.0f;
constexpr float SHAKE_SIZE = 0.5f;

// Wheels on the ground of the car the cameras follow; 0 without a level, car or vehicle.
int FollowedWheelContacts() {
    const CPLevel* level = CPLevel::GetInstance();
    const CPPlayerCar* car = level ? level->GetPlayerCar() : nullptr;
    const CPCar* vehicle = car ? car->GetCar() : nullptr;
    return vehicle ? vehicle->GetWheelsInContact() : 0;
}

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &v);
    return n;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 c;
    D3DXVec3Cross(&c, &a, &b);
    return c;
}

// TransformNormal ignores the matrix's translation, so only the direction turns.
D3DXVECTOR3 Turned(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, &m);
    return out;
}

// Update runs before returning, so the new camera's matrices are valid before its first frame.
CPRef<CPPerspectiveCamera> MakeRenderCamera(float fieldOfView, float farDistance) {
    CPRef<CPPerspectiveCamera> camera = new CPPerspectiveCamera();
    camera->SetEye(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    camera->SetLookAt(D3DXVECTOR3(0.0f, -1.0f, 0.0f));
    camera->SetUp(D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    camera->SetFieldOfView(fieldOfView);
    camera->SetNear(1.0f);
    camera->SetFar(farDistance);
    camera->SetViewDirty();
    camera->SetProjectionDirty();
    camera->Update();
    return camera;
}

}  // namespace

CPCamera::CPCamera() {
    m_mainCamera = MakeRenderCamera(m_fieldOfView * DEGREES_TO_RADIANS, static_cast<float>(g_distance));
    m_secondCamera = MakeRenderCamera(m_fieldOfView * DEGREES_TO_RADIANS, SECOND_CAMERA_FAR);
    g_camera = m_mainCamera.Get();
}

CPCamera::~CPCamera() {
    if (g_camera == m_mainCamera.Get())
        g_camera = nullptr;
}

void CPCamera::SetHeading(float heading) {
    m_heading = heading;
    // Heading sets yaw directly only until a chase frame clears the flag; later yaw eases toward
    // it.
    if (m_isYawFromHeading)
        m_yaw = heading;
}

void CPCamera::SetPitchTarget(float pitch) {
    // A new pitch target is taken only with four or more wheels down; airborne, UpdateChase forces
    // AIRBORNE_PITCH.
    if (FollowedWheelContacts() >= 4)
        m_pitchTarget = pitch;
}

void CPCamera::Update() {
    if (m_isLookAtMode)
        PlaceRenderCameras(m_lookAtEye, m_lookAtTarget, m_lookAtUp);
    else
        UpdateChase();
}

void CPCamera::PlaceRenderCameras(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const D3DXVECTOR3& up) {
    for (CPPerspectiveCamera* camera : {m_mainCamera.Get(), m_secondCamera.Get()}) {
        camera->SetEye(eye);
        camera->SetLookAt(target);
        camera->SetUp(up);
        camera->SetViewDirty();
        camera->Update();
    }
}

void CPCamera::UpdateChase() {
    const CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return;
    const float dt = std::min(g_deltaTime, MAX_FRAME_TIME);

    // Each value closes dt × 2 of its gap: field of view 60 toward 70 with dt 0.05 becomes 61.
    m_fieldOfView += (m_fieldOfViewTarget - m_fieldOfView) * dt * 2.0f;
    m_distance += (m_targetDistance - m_distance) * dt * 2.0f;
    for (CPPerspectiveCamera* camera : {m_mainCamera.Get(), m_secondCamera.Get()}) {
        camera->SetFieldOfView(m_fieldOfView * DEGREES_TO_RADIANS);
        camera->SetProjectionDirty();
    }

    if (FollowedWheelContacts() < 4)
        m_pitchTarget = AIRBORNE_PITCH;
    m_pitch += (m_pitchTarget - m_pitch) * dt * 0.5f;

    const D3DXVECTOR3& followed = level->GetFollowedForward();
    const D3DXVECTOR3 flat = Normalized(D3DXVECTOR3(followed.x, followed.y, 0.0f));
    // The heading is the flat forward angle in [0, 2π): forward (0, −1) gives π/2, negated for y <
    // 0, then moved up to 3π/2.
    m_heading = ClampedAcos(flat.x);
    if (flat.y < 0.0f)
        m_heading = -m_heading;
    if (m_heading < 0.0f)
        m_heading += TWO_PI;

    // Turn the short way round: bring the yaw within half a turn of the heading, then ease;
    // a heading still more than half a turn away is taken at once.
    m_isYawFromHeading = false;
    const float rate = std::min(2.0f * dt, 1.0f);
    // Heading 0.1 and yaw 6.2 differ by −6.1, so yaw drops by 2π to about −0.08 and then eases the
    // remaining 0.18.
    if (m_heading - m_yaw > PI)
        m_yaw += TWO_PI;
    else if (m_heading - m_yaw < -PI)
        m_yaw -= TWO_PI;
    const float error = m_heading - m_yaw;
    if (std::fabs(error) > PI)
        m_yaw = m_heading;
    else
        m_yaw += error * rate;

    // The shake runs along the side axis of last frame's view.
    const D3DXVECTOR3 view = Normalized(m_mainCamera->GetLookAt() - m_mainCamera->GetEye());
    const D3DXVECTOR3 side = Cross(view, Normalized(m_mainCamera->GetUp()));
    // The timer counts down in unscaled frame time and stops at 0, where the sine term and so the
    // offset are zero.
    m_shakeTimer = std::max(m_shakeTimer - g_deltaTime, 0.0f);
    m_shakeOffset = side * (std::sin(SHAKE_RATE * m_shakeTimer * m_shakeTimer) * SHAKE_SIZE);

    // While the game is paused the camera circles the car at one radian per real second.
    const float orbit = g_timeScale == 0.0f ? level->GetRealTimeSeconds() : 0.0f;
    D3DXMATRIX elevation, turn, rotation;
    // The unit z offset is tilted about y by m_angle − π/2 plus the pitch, then turned about z by
    // yaw and any orbit.
    D3DXMatrixRotationY(&elevation, m_angle - HALF_PI + m_pitch);
    D3DXMatrixRotationZ(&turn, orbit + m_yaw);
    D3DXMatrixMultiply(&rotation, &elevation, &turn);
    D3DXVECTOR3 offset = Turned(D3DXVECTOR3(0.0f, 0.0f, 1.0f), rotation);

    // Speed pulls the camera in, but never nearer than half its distance along the view: the
    // rest of the shortfall lowers it instead.
    const float wanted =
        m_distance - (m_distanceDivisor != 0.0f ? m_speedMagnitude / m_distanceDivisor : 0.0f);
    // Distance 10, speed 30 and divisor 5 give wanted 4; reach is held at 5, and the eye drops by
    // the remaining 1.
    const float reach = std::max(0.5f * m_distance, wanted);
    offset *= reach;
    if (reach != wanted)
        offset.z += wanted - reach;

    // The target sits at the eye's height above the car, so the untilted view is level; the shake
    // moves only the target.
    const D3DXVECTOR3 target = m_targetPoint + D3DXVECTOR3(0.0f, 0.0f, offset.z) + m_shakeOffset;
    const D3DXVECTOR3 eye = m_targetPoint + offset;
    const D3DXVECTOR3 up = Turned(D3DXVECTOR3(1.0f, 0.0f, 0.0f), rotation);

    // Pitch-down: the view and up turn together about the view's side axis.
    const D3DXVECTOR3 forward = Normalized(target - eye);
    const D3DXVECTOR3 upright = Normalized(up);
    const D3DXVECTOR3 axis = Cross(forward, upright);
    D3DXMATRIX tilt;
    D3DXMatrixRotationAxis(&tilt, &axis, -m_pitch);
    const D3DXVECTOR3 tiltedForward = Turned(forward, tilt);
    const D3DXVECTOR3 tiltedUp = Turned(upright, tilt);
    // Both render cameras get the same pose.
    PlaceRenderCameras(eye, eye + tiltedForward, tiltedUp);
}

void CPCamera::SetDistance(float distance) {
    const CPLevel* level = CPLevel::GetInstance();
    if (!level || !level->GetPlayerCar())
        return;
    m_targetDistance = distance;
    // The first call snaps the distance when it is still 0; later calls only move the target it
    // eases toward.
    if (m_distance == 0.0f)
        m_distance = distance;
}

void CPCamera::SetLookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& target, const D3DXVECTOR3& up) {
    m_lookAtEye = eye;
    m_lookAtTarget = target;
    m_lookAtUp = up;
}

void CPCamera::SetLevelTree(const CPRef<CPLevelBranch>& tree) { m_levelTree = tree.Get(); }

CPRef<CPPerspectiveCamera> CPCamera::GetRenderCamera() const { return m_mainCamera; }

CPRef<CPPerspectiveCamera> CPCamera::GetSecondCamera() const { return m_secondCamera; }

const D3DXVECTOR3& CPCamera::GetEye() const { return m_mainCamera->GetEye(); }

// Without a renderer these calls do nothing.
void CPCamera::ApplyMainCamera(int layerKey) const {
    if (CPRender* render = CPRender::GetInstance())
        render->SetLayerCamera(layerKey, m_mainCamera);
}

void CPCamera::ApplySecondCamera(int layerKey) const {
    if (CPRender* render = CPRender::GetInstance())
        render->SetLayerCamera(layerKey, m_secondCamera);
}

void CPCamera::ReleaseRenderCamera(int layerKey) const {
    if (CPRender* render = CPRender::GetInstance())
        render->ReleaseLayer(layerKey);
}
