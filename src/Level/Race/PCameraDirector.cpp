/*
 * Reads the camera set-up from car descriptions and turns it, each frame, into what the level's
 * chase camera is fed. SetCameraMode copies the chosen mode's distance, height, divisors and angle
 * into the active values. BeginStep derives the followed car's forward, up, pitch and heading and
 * feeds the chase camera its target point, distance and speed. EndStep places mode 2's fixed view
 * and publishes the step's forward and heading, so it must follow BeginStep within a step. Without
 * a player, FlyOver moves an eased eye along the level's centre spline and updates the camera
 * itself.
 */
#include "Level/Race/PCameraDirector.h"

#include <algorithm>
#include <cmath>

#include <tinyxml.h>

#include "Core/Base/PGeometryHelpers.h"
#include "Core/Base/PSettings.h"
#include "Level/Data/PSpline.h"
#include "Level/Race/PCamera.h"
#include "Level/Race/PLevel.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/Rand.h"
#include "Render/PRender.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPlayerCar.h"

namespace {

// Multiplies degrees into radians, e.g. 45 degrees gives about 0.785.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
// Subtracted from the angle between the car's forward and the vertical, so a level forward gives a
// pitch of 0 and a forward pointing straight down gives pi/2.
constexpr float HALF_PI = 1.5707964f;
// The cameras take at most this much of a long frame.
constexpr float MAX_FRAME_TIME = 0.1f;
// Units of centre-line distance per second of capped frame time.
constexpr float FLY_OVER_SPEED = 10.0f;
constexpr float FLY_OVER_HEIGHT = 3.0f;
constexpr float FLY_OVER_EASING = 1.5f;
// Orbit sub-mode 1 aims at two thirds of the mode's height, e.g. a height of 2.0 becomes about
// 1.33.
constexpr float ORBIT_HEIGHT_FACTOR = 0.6666667f;
// Below this squared length, a speed of 0.001, the speed handed to the chase camera is 0.
constexpr float MIN_SPEED_SQUARED = 1e-6f;

// The attribute when present and numeric.
bool ReadAttribute(const TiXmlElement* element, const char* name, float* out) {
    double value = 0.0;
    // A missing element and a missing or non-numeric attribute both leave *out untouched, so
    // callers keep what they held.
    if (!element || element->QueryDoubleAttribute(name, &value) != TIXML_SUCCESS)
        return false;
    *out = static_cast<float>(value);
    return true;
}

// An attribute as an int, truncated; values beyond int range are held at its ends.
int ReadLimit(const TiXmlElement* element, const char* name) {
    float value = 0.0f;
    // NaN and infinities read as 0, like a missing attribute, since converting them to int is
    // undefined.
    if (!ReadAttribute(element, name, &value) || !std::isfinite(value))
        return 0;
    // The bounds lie within int's range, so the cast cannot overflow; e.g. 3e9 becomes 2147483520
    // and 12.9 becomes 12.
    return static_cast<int>(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

}  // namespace

void CPCameraDirector::ReadPlayerCamera(const TiXmlDocument& description) {
    CPCamera* chase = m_level.GetCamera().Get();
    const TiXmlElement* camera = description.FirstChildElement("camera");
    ReadAttribute(camera, "distance", &m_cameraSetup.cameraDistance);
    ReadAttribute(camera, "height", &m_cameraSetup.cameraHeight);
    // Both the "camera" and the "camera2" angle set the chase camera's angle, so when both are
    // present the "camera2" one wins.
    if (ReadAttribute(camera, "angle", &m_cameraAngle) && chase)
        chase->SetAngle(m_cameraAngle * DEGREES_TO_RADIANS);
    ReadAttribute(camera, "angle_div", &m_cameraSetup.cameraAngleDiv);
    ReadAttribute(camera, "distance_div", &m_cameraSetup.cameraDistanceDiv);
    ReadAttribute(camera, "blur", &m_cameraSetup.cameraBlur);
    // Slot 0 is the "camera" mode's field of view; "camera2" fills slot 1 below.
    ReadAttribute(camera, "fov", &m_fieldsOfView[0]);

    const TiXmlElement* camera2 = description.FirstChildElement("camera2");
    ReadAttribute(camera2, "distance", &m_cameraSetup.camera2Distance);
    ReadAttribute(camera2, "height", &m_cameraSetup.camera2Height);
    if (ReadAttribute(camera2, "angle", &m_camera2Angle) && chase)
        chase->SetAngle(m_camera2Angle * DEGREES_TO_RADIANS);
    ReadAttribute(camera2, "angle_div", &m_cameraSetup.camera2AngleDiv);
    ReadAttribute(camera2, "distance_div", &m_cameraSetup.camera2DistanceDiv);
    ReadAttribute(camera2, "blur", &m_cameraSetup.camera2Blur);
    ReadAttribute(camera2, "fov", &m_fieldsOfView[1]);

    // Mode 2's fixed view has no angle, divisors or field of view; only its distance, height and
    // blur are read.
    const TiXmlElement* camera3 = description.FirstChildElement("camera3");
    ReadAttribute(camera3, "distance", &m_cameraSetup.camera3Distance);
    ReadAttribute(camera3, "height", &m_cameraSetup.camera3Height);
    ReadAttribute(camera3, "blur", &m_cameraSetup.camera3Blur);
}

// Writes into the "camera2" values, so whichever of this and ReadPlayerCamera runs last decides
// mode 1's distance, height and angle.
std::array<int, 2> CPCameraDirector::ReadComputerCarCamera(const TiXmlDocument& description) {
    const TiXmlElement* camera = description.FirstChildElement("camera");
    ReadAttribute(camera, "distance", &m_cameraSetup.camera2Distance);
    ReadAttribute(camera, "height", &m_cameraSetup.camera2Height);
    ReadAttribute(camera, "angle", &m_camera2Angle);
    return {ReadLimit(camera, "min"), ReadLimit(camera, "max")};
}

void CPCameraDirector::SetCameraMode(int mode) {
    // The mode is stored even when out of range; such a mode changes nothing else here, and
    // BeginStep then sets distance and target point only in orbit sub-mode 1.
    m_cameraMode = mode;
    if (mode < 0 || mode > 2)
        return;
    CPPlayerCar* car = m_level.GetPlayerCarRef().Get();
    m_level.SetPlayerCar(car);
    float blur = 0.0f;
    // Mode 1 takes the "camera2" values; modes 0 and 2 both take the "camera" distance, height,
    // divisors and angle and differ only in blur.
    if (mode == 1) {
        m_cameraDistance = m_cameraSetup.camera2Distance;
        m_cameraHeight = m_cameraSetup.camera2Height;
        m_cameraSetup.switchValues[0] = m_cameraSetup.camera2AngleDiv;
        m_cameraSetup.switchValues[1] = m_cameraSetup.camera2DistanceDiv;
        m_activeAngle = m_camera2Angle;
        blur = m_cameraSetup.camera2Blur;
    } else {
        m_cameraDistance = m_cameraSetup.cameraDistance;
        m_cameraHeight = m_cameraSetup.cameraHeight;
        m_cameraSetup.switchValues[0] = m_cameraSetup.cameraAngleDiv;
        m_cameraSetup.switchValues[1] = m_cameraSetup.cameraDistanceDiv;
        m_activeAngle = m_cameraAngle;
        blur = mode == 0 ? m_cameraSetup.cameraBlur : m_cameraSetup.camera3Blur;
    }
    // Mode 2 alone puts the chase camera into look-at mode, for the fixed view EndStep sets.
    if (CPCamera* chase = m_level.GetCamera().Get())
        chase->SetLookAtMode(mode == 2);
    // The radial blur grid is rebuilt only while the global blur setting is on.
    if (g_blur)
        if (CPRender* render = CPRender::GetInstance())
            render->UpdateRadialBlurGrid(blur);
    if (car)
        car->SetEngineVolume(g_soundVolume * (mode == 0 ? 0.3f : mode == 1 ? 0.35f : 0.4f));
}

void CPCameraDirector::SetOrbitMode(int mode) {
    // Re-selecting the current sub-mode leaves the real-time clock running; a change restarts it
    // at 0, which the chase camera reads for its orbit while paused.
    if (mode == m_orbitMode)
        return;
    m_orbitMode = mode;
    m_level.SetRealTimeSeconds(0.0f);
}

void CPCameraDirector::CutDemoCamera(float frameTime) {
    m_demoCutTimer += frameTime;
    // The timer must pass 1.5 s strictly before a cut.
    if (!(m_demoCutTimer > DEMO_CUT_TIME))
        return;
    // Any excess over the cut time is dropped, so cuts come at least 1.5 s apart whatever the
    // frame length.
    m_demoCutTimer = 0.0f;
    // Two draws: the odd or even first chooses the kind of cut, the second the mode.
    if (QrRand() & 1)
        SetOrbitMode(QrRand() % 3);
    else
        SetCameraMode(QrRand() % 2);
}

void CPCameraDirector::BeginStep(const CPPlayerCar& car) {
    // The level must hold a chase camera here; it is dereferenced unchecked.
    CPCamera& chase = *m_level.GetCamera();
    const D3DXVECTOR3& position = car.GetPosition();
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &car.GetOrientation());
    const D3DXVECTOR3 back(0.0f, -1.0f, 0.0f), top(0.0f, 0.0f, 1.0f);
    // The car's local -y is its forward and +z its up, both turned into world space by its
    // orientation.
    D3DXVec3TransformNormal(&m_stepForward, &back, &rotation);
    D3DXVec3TransformNormal(&m_stepUp, &top, &rotation);
    // acos of a component that rounding pushed past 1 would be no number at all.
    const float pitch = std::fabs(ClampedAcos(m_stepForward.z)) - HALF_PI;

    const CPCar* vehicle = car.GetCar();
    // A player car without a vehicle counts as standing still.
    const float speed = vehicle ? vehicle->GetSpeed() : 0.0f;
    m_playerSpeed = speed;
    // Passed every step; the chase camera keeps it only while four wheels touch the ground.
    chase.SetPitchTarget(pitch);
    chase.SetAngle(m_activeAngle);

    const float divisor = m_cameraSetup.switchValues[1];
    // Orbit sub-mode 1 overrides the camera mode: the director adds the speed term itself, e.g.
    // speed 20, divisor 4 and distance 7 give 12.
    if (m_orbitMode == 1) {
        // A divisor of 0 drops the speed term instead of dividing by it.
        chase.SetDistance((divisor != 0.0f ? speed / divisor : 0.0f) + m_cameraDistance);
        chase.SetTargetPoint(position + D3DXVECTOR3(0.0f, 0.0f, m_cameraHeight * ORBIT_HEIGHT_FACTOR));
    } else if (m_cameraMode == 0 || m_cameraMode == 1) {
        // In these modes the chase camera shortens the distance by speed over this divisor itself.
        chase.SetDistanceDivisor(divisor);
        chase.SetDistance(m_cameraDistance);
        chase.SetTargetPoint(position + D3DXVECTOR3(0.0f, 0.0f, m_cameraHeight));
    }
    // The chase camera gets the velocity's length, while m_playerSpeed holds the vehicle's own
    // speed.
    const D3DXVECTOR3 velocity = car.GetVelocity();
    const float speedSquared = D3DXVec3LengthSq(&velocity);
    chase.SetSpeedMagnitude(speedSquared < MIN_SPEED_SQUARED ? 0.0f : std::sqrt(speedSquared));

    // A signed heading from +x, taken from the x component alone: forward (1, 0, 0) gives 0 and
    // (0, -1, 0) gives -pi/2.
    m_stepHeading = ClampedAcos(m_stepForward.x);
    if (m_stepForward.y < 0.0f)
        m_stepHeading = -m_stepHeading;
}

void CPCameraDirector::EndStep(const CPPlayerCar& car) {
    // The eye sits camera3Distance along the car's forward and camera3Height along its up, looking
    // one unit ahead with the car's up, so the view pitches and rolls with the car.
    if (m_cameraMode == 2) {
        const D3DXVECTOR3 eye =
            car.GetPosition() + m_stepForward * m_cameraSetup.camera3Distance + m_stepUp * m_cameraSetup.camera3Height;
        m_level.GetCamera()->SetLookAt(eye, eye + m_stepForward, m_stepUp);
    }
    // Published only here, so during the step GetFollowedForward still gives the previous step's
    // direction.
    m_followedForward = m_stepForward;
    m_followedHeading = m_stepHeading;
}

void CPCameraDirector::FlyOver(float frameTime) {
    CPCamera* chase = m_level.GetCamera().Get();
    if (!chase)
        return;
    // A stalled frame moves the eye at most 1 unit along the line.
    const float dt = std::min(frameTime, MAX_FRAME_TIME);
    const CPRef<CPSpline> centreLine = m_level.GetCPathSpline();
    // Without a spline or with zero length, the eye and direction stay as last set and are still
    // handed to the camera below.
    const float total = centreLine ? centreLine->GetTotalLength() : 0.0f;
    if (total > 0.0f) {
        const bool isReversed = m_level.IsReversed();
        m_flyOverDistance += (isReversed ? -dt : dt) * FLY_OVER_SPEED;
        // The spline answers distances up to two lengths beyond either end; kept within one
        // length, the flight goes round for ever.
        m_flyOverDistance = std::fmod(m_flyOverDistance, total);
        // fmod keeps the dividend's sign, so a negative distance is lifted by one length, e.g. -3
        // on a length of 100 becomes 97.
        if (m_flyOverDistance < 0.0f)
            m_flyOverDistance += total;
        D3DXVECTOR3 point, direction;
        const int segment = centreLine->GetPointAtDistance(m_flyOverDistance, point, direction);
        // A segment index past the list's end means no point was found; the eye then keeps its
        // last place.
        if (segment < static_cast<int>(centreLine->GetSegments().size())) {
            if (isReversed)
                direction = -direction;
            point.z += FLY_OVER_HEIGHT;
            // The smoothing starts from the flight's first point, not from the world's origin:
            // from there the view would cross the void inside the track first, and the first
            // frame (a race's first frame has no time gone by) would look along no direction.
            if (!m_isFlyingOver) {
                m_flyOverEye = point;
                m_flyOverDirection = direction;
                m_isFlyingOver = true;
            }
            m_flyOverEye += (point - m_flyOverEye) * (FLY_OVER_EASING * dt);
            // The direction is eased without normalising, so its length can shrink while it turns;
            // it only sets the look-at target.
            m_flyOverDirection += (direction - m_flyOverDirection) * (FLY_OVER_EASING * dt);
        }
    }
    chase->SetLookAtMode(true);
    chase->SetLookAt(m_flyOverEye, m_flyOverEye + m_flyOverDirection, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    // FlyOver drives the camera's Update itself.
    chase->Update();
}
