/*
 * Starts every camera matrix, the sky projection included, as the identity until something sets
 * it.
 */
#include "Render/PBaseCamera.h"

CPBaseCamera::CPBaseCamera() {
    D3DXMatrixIdentity(&m_view);
    D3DXMatrixIdentity(&m_projection);
    D3DXMatrixIdentity(&m_skyProjection);
    D3DXMatrixIdentity(&m_rotationView);
    D3DXMatrixIdentity(&m_rotationViewInverse);
}
