#pragma once
#include <string>

#include "Render/PBaseCamera.h"

// A camera computed from an eye, a look point, an up vector and a vertical field of view,
// with the six planes of its view volume for visibility tests. Whoever makes one sets eye,
// look point, up, field of view, near and far, marks both matrices dirty and calls Update;
// the constructor sets only the base matrices.
//
// Planes are (a, b, c, d) with a*x + b*y + c*z + d > 0 inside the volume; the normals are not
// normalised. Order: near, far, left, right, top, bottom.
class CPPerspectiveCamera : public CPBaseCamera {
public:
    static constexpr int PLANE_COUNT = 6;

    CPPerspectiveCamera() = default;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPPerspectiveCamera"; }

    // Recomputes the views (view dirty) and both projections (projection dirty, aspect from
    // the settings screenWidth / screenHeight), then the products, their inverses and the
    // planes. False, changing nothing, when neither flag was set.
    bool Update();
    // False when the axis-aligned box (min, max) lies wholly outside one plane (no corner
    // strictly inside it); boxes straddling a plane count as visible.
    bool IsBoxInFrustum(const D3DXVECTOR3& min, const D3DXVECTOR3& max) const;

    enum class EBoxSide { OUTSIDE, CROSSING, INSIDE };
    // OUTSIDE exactly when IsBoxInFrustum is false. INSIDE when every corner is inside every
    // plane by more than rounding could take back, so that IsBoxInFrustum is true for every box
    // within this one: a walk over nested boxes may then take them all untested.
    EBoxSide ClassifyBox(const D3DXVECTOR3& min, const D3DXVECTOR3& max) const;

    void SetEye(const D3DXVECTOR3& eye) { m_eye = eye; }
    const D3DXVECTOR3& GetEye() const { return m_eye; }
    void SetLookAt(const D3DXVECTOR3& lookAt) { m_lookAt = lookAt; }
    const D3DXVECTOR3& GetLookAt() const { return m_lookAt; }
    void SetUp(const D3DXVECTOR3& up) { m_up = up; }
    const D3DXVECTOR3& GetUp() const { return m_up; }
    // Radians.
    void SetFieldOfView(float fov) { m_fov = fov; }
    float GetFieldOfView() const { return m_fov; }
    void SetNear(float zNear) { m_near = zNear; }
    float GetNear() const { return m_near; }
    void SetFar(float zFar) { m_far = zFar; }
    float GetFar() const { return m_far; }
    void SetViewDirty() { m_isViewDirty = true; }
    void SetProjectionDirty() { m_isProjectionDirty = true; }

    const D3DXPLANE& GetPlane(int i) const { return m_planes[i]; }
    const D3DXMATRIX& GetViewProjection() const { return m_viewProjection; }
    const D3DXMATRIX& GetViewInverse() const { return m_viewInverse; }
    const D3DXMATRIX& GetViewProjectionInverse() const { return m_viewProjectionInverse; }
    const D3DXMATRIX& GetSkyViewProjection() const { return m_skyViewProjection; }

    // The plane through three points: normal (b - a) x (c - a), d = -normal . a.
    static D3DXPLANE PlaneFromPoints(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);

private:
    D3DXPLANE m_planes[PLANE_COUNT];
    D3DXVECTOR3 m_lookAt;
    D3DXVECTOR3 m_eye;
    D3DXVECTOR3 m_up;
    float m_fov = 0.0f;
    float m_near = 0.0f;
    float m_far = 0.0f;
    bool m_isProjectionDirty = false;
    bool m_isViewDirty = false;
    D3DXMATRIX m_viewProjection;
    D3DXMATRIX m_viewInverse;
    D3DXMATRIX m_viewProjectionInverse;
    D3DXMATRIX m_skyViewProjection;
};

// The current camera, published by the player camera that owns it (not counted); the frame
// reads its matrices every frame and skips them while it is null.
extern CPPerspectiveCamera* g_camera;
