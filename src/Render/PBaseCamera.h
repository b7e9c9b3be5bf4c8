#pragma once
#include <string>

#include "Core/Base/PObject.h"
#include "Platform/Math/D3DXMath.h"

// A plain holder of the matrices the frame gives to the device: the renderer's screen-space
// camera of layer 195 is one of these. Every matrix is the identity at construction; the sky
// projection is only computed by CPPerspectiveCamera::Update.
class CPBaseCamera : public CPObject {
public:
    CPBaseCamera();
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPBaseCamera"; }

    void SetView(const D3DXMATRIX& view) { m_view = view; }
    const D3DXMATRIX& GetView() const { return m_view; }
    void SetProjection(const D3DXMATRIX& projection) { m_projection = projection; }
    const D3DXMATRIX& GetProjection() const { return m_projection; }
    // The projection with the far plane at 1000, for the sky pass.
    const D3DXMATRIX& GetSkyProjection() const { return m_skyProjection; }
    // The view from the origin along the camera's direction, and its inverse.
    const D3DXMATRIX& GetRotationView() const { return m_rotationView; }
    const D3DXMATRIX& GetRotationViewInverse() const { return m_rotationViewInverse; }

protected:
    D3DXMATRIX m_view;
    D3DXMATRIX m_projection;
    D3DXMATRIX m_skyProjection;
    D3DXMATRIX m_rotationView;
    D3DXMATRIX m_rotationViewInverse;
};
