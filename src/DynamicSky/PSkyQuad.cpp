#include "DynamicSky/PSkyQuad.h"

#include <cmath>

#include "Core/Base/PGeometryHelpers.h"
#include "DynamicSky/SkyMath.h"
#include "Platform/Math/D3DXMath.h"

namespace {

constexpr float PI = 3.1415927f;
constexpr float HALF_PI = 1.5707964f;
constexpr D3DCOLOR QUAD_COLOUR = 0xff000014;

}  // namespace

CPSkyQuad::CPSkyQuad() {
    D3DXMatrixIdentity(&m_orientation);
    D3DXMatrixIdentity(&m_world);
}

CPSkyQuad::~CPSkyQuad() = default;

void CPSkyQuad::SetEffectNames(const std::string& effect0, const std::string& effect1) {
    m_effectNames[0] = effect0;
    m_effectNames[1] = effect1;
}

void CPSkyQuad::SetAxis(const D3DXVECTOR3& axis) {
    D3DXVec3Normalize(&m_axis, &axis);
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    D3DXVECTOR3 turnAxis;
    D3DXVec3Cross(&turnAxis, &up, &m_axis);
    RotationAbout(&m_orientation, turnAxis, ClampedAcos(D3DXVec3Dot(&up, &m_axis)));
}

void CPSkyQuad::AddTexture(const std::string& path) { m_textureNames.push_back(path); }

void CPSkyQuad::BuildQuad(float halfSize) {
    const float h = halfSize;
    const struct {
        float x, z, u, v;
    } corners[4] = {{-h, -h, 0.0f, 0.0f}, {h, -h, 1.0f, 0.0f}, {h, h, 1.0f, 1.0f}, {-h, h, 0.0f, 1.0f}};
    std::vector<CPVertex> vertices;
    for (const auto& corner : corners) {
        CPVertex vertex;
        vertex.position = D3DXVECTOR3(corner.x, 0.0f, corner.z);
        vertex.normal = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
        vertex.diffuse = QUAD_COLOUR;
        vertex.u = corner.u;
        vertex.v = corner.v;
        vertices.push_back(vertex);
    }
    std::vector<std::uint16_t> indices(6);
    PutQuadIndices(indices.data(), 0);
    SetGeometry(vertices, indices, false);
    if (m_textureIndex < static_cast<int>(m_textureNames.size()))
        LoadTexture(m_textureNames[m_textureIndex]);
    LoadEffect(m_effectNames[1]);
}

HRESULT CPSkyQuad::SelectEffect(int index) {
    if (index != 0 && index != 1)
        return E_FAIL;
    m_effectIndex = index;
    return LoadEffect(m_effectNames[index]);
}

HRESULT CPSkyQuad::NextTexture() {
    if (m_textureNames.empty())
        return E_FAIL;
    if (++m_textureIndex >= static_cast<int>(m_textureNames.size()))
        m_textureIndex = 0;
    return LoadTexture(m_textureNames[m_textureIndex]);
}

void CPSkyQuad::SetAlpha(int alpha) {
    const D3DCOLOR colour = (static_cast<DWORD>(alpha) << 24) | 0x14u;
    for (CPVertex& vertex : m_uploadVertices)
        vertex.diffuse = colour;
}

void CPSkyQuad::Update(float) {
    // All products are row-vector products: the left matrix acts first.
    D3DXMATRIX orbit;
    RotationAbout(&orbit, m_axis, m_angleOffset - m_orbitAngle + PI);
    D3DXMATRIX placement;
    D3DXMatrixMultiply(&placement, &m_orientation, &orbit);
    const D3DXVECTOR3 start(m_orbitRadius, 0.0f, 0.0f);
    D3DXVec3TransformCoord(&m_position, &start, &placement);

    // Facing: the quad's normal axis (0, 1, 0) turns towards the origin.
    const D3DXVECTOR3 toOrigin = -m_position;
    D3DXVECTOR3 look;
    D3DXVec3Normalize(&look, &toOrigin);
    D3DXMATRIX face;
    RotationAbout(&face, D3DXVECTOR3(look.z, 0.0f, -look.x), ClampedAcos(look.y));
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, m_scale, m_scale, m_scale);
    D3DXMatrixMultiply(&m_world, &scaling, &face);

    // Upright roll: the quad's up edge turns onto the direction that keeps it level.
    const D3DXVECTOR3 flat(-m_position.x, 0.0f, -m_position.z);
    D3DXVECTOR3 horizontal;
    D3DXVec3Normalize(&horizontal, &flat);
    D3DXMATRIX quarterY;
    D3DXMatrixRotationY(&quarterY, HALF_PI);
    D3DXVECTOR3 turnedHorizontal;
    D3DXVec3TransformCoord(&turnedHorizontal, &horizontal, &quarterY);
    D3DXMATRIX quarterH;
    RotationAbout(&quarterH, turnedHorizontal, HALF_PI);
    D3DXVECTOR3 upright;
    D3DXVec3TransformCoord(&upright, &toOrigin, &quarterH);
    D3DXVec3Normalize(&upright, &upright);
    const D3DXVECTOR3 zAxis(0.0f, 0.0f, 1.0f);
    D3DXVECTOR3 edge;
    D3DXVec3TransformCoord(&edge, &zAxis, &face);
    // The roll turns C onto B. Both lie across the line of sight, so C x B lies along the quad's
    // normal: turning about the normal by the signed angle is that rotation, and it stays defined
    // where C and B are opposite (their cross product is then zero or rounding noise).
    D3DXVECTOR3 rollAxis;
    D3DXVec3Cross(&rollAxis, &edge, &upright);
    const float rollAngle = std::atan2(D3DXVec3Dot(&rollAxis, &look), D3DXVec3Dot(&upright, &edge));
    D3DXMATRIX roll;
    RotationAbout(&roll, look, rollAngle);
    D3DXMATRIX translation;
    D3DXMatrixTranslation(&translation, m_position.x, m_position.y, m_position.z);
    D3DXMatrixMultiply(&m_world, &m_world, &roll);
    D3DXMatrixMultiply(&m_world, &m_world, &translation);

    TransformVertices(m_world);
    SetGeometry(m_baseVertices, m_indices, true);
    Draw();
}
