/*
 * Creates the chase camera's two perspective render cameras, publishes the main one as the global
 * current camera, and hands either one to the renderer's layers by key. Each renderer call is
 * skipped while no renderer instance exists.
 */
#include "Level/PCamera.h"

#include "Core/PSettings.h"
#include "Level/PLevel.h"
#include "Level/PLevelBranch.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"

namespace {

// Pi / 180. The field of view is kept in degrees and the render cameras take radians, so 90
// becomes about 1.5708.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr float SECOND_CAMERA_FAR = 2000.0f;

CPRef<CPPerspectiveCamera> MakeRenderCamera(float fieldOfView, float farDistance) {
    CPRef<CPPerspectiveCamera> camera = new CPPerspectiveCamera();
    camera->SetEye(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    camera->SetLookAt(D3DXVECTOR3(0.0f, -1.0f, 0.0f));
    camera->SetUp(D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    camera->SetFieldOfView(fieldOfView);
    camera->SetNear(1.0f);
    camera->SetFar(farDistance);
    camera->SetViewDirty();
    // Both flags are set before Update so that the first Update computes the view and projection
    // matrices, which are then valid before the race places the camera.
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
    // The global is cleared only while it still points at this main camera, so a pointer published
    // by another camera stays in place.
    if (g_camera == m_mainCamera.Get())
        g_camera = nullptr;
}

void CPCamera::SetDistance(float distance) {
    const CPLevel* level = CPLevel::GetInstance();
    if (!level || !level->GetPlayerCar())
        return;
    m_targetDistance = distance;
    // A distance of 0 means none has been set yet: the first call snaps the distance to the
    // target, and later calls move only the target.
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
