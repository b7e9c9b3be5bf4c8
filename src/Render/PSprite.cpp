/*
 * Builds the geometry of a camera-facing sprite quad from its owner's world position. The count
 * queries and the fill each rerun the visibility test, which also rewrites the colour, so counts
 * and fill agree only while the camera and owner stay put between the calls. FillVertices turns a
 * square of half size m_halfSize by the sprite's roll and lays it in the camera's view plane at
 * the owner's position. It then lets each owned modifier change the corners in place and writes
 * six indices after baseVertex. CopyForOwner makes an independent sprite for a new owner, with
 * cloned modifiers.
 */
#include "Render/PSprite.h"

#include <algorithm>
#include <cmath>

#include "Core/GameObject/PGameObject.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PMaterial.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PVertexModifier.h"

namespace {

// value truncated to its low 8 bits, the same grey in all four channels; a value outside int's
// range (where the plain conversion is undefined) gives 0.
D3DCOLOR Grey(double value) {
    const int whole = (value > -2147483648.0 && value < 2147483648.0) ? static_cast<int>(value) : 0;
    const DWORD g = static_cast<DWORD>(whole) & 0xffu;
    return (g << 24) | (g << 16) | (g << 8) | g;
}

// The translation row of the owner's world matrix, which the D3DX row-vector layout keeps in _41,
// _42 and _43; the origin when there is no owner.
D3DXVECTOR3 WorldPosition(const CPGameObject* owner) {
    if (!owner)
        return D3DXVECTOR3(0, 0, 0);
    const D3DXMATRIX& w = owner->GetWorldMatrix();
    return D3DXVECTOR3(w._41, w._42, w._43);
}

}

CPSprite::CPSprite(float halfSize) : m_halfSize(halfSize) {}

// Each modifier came through AddModifier, and copying is deleted, so no two sprites delete the
// same one.
CPSprite::~CPSprite() {
    for (CPVertexModifier* modifier : m_modifiers)
        delete modifier;
}

CPRef<CPMaterial> CPSprite::GetMaterial() const { return m_material; }

void CPSprite::SetMaterial(const CPRef<CPMaterial>& material) { m_material = material; }

void CPSprite::SetDirection(const D3DXVECTOR3& direction, float viewAngle) {
    m_direction = direction;
    m_viewAngle = viewAngle;
}

void CPSprite::SetTextureRect(float left, float top, float right, float bottom) {
    m_textureRect[0] = left;
    m_textureRect[1] = top;
    m_textureRect[2] = right;
    m_textureRect[3] = bottom;
}

// A null modifier is dropped, so the list never holds null entries for Apply or Clone to meet.
void CPSprite::AddModifier(CPVertexModifier* modifier) {
    if (modifier)
        m_modifiers.push_back(modifier);
}

// Called from the const count queries, hence the mutable fields it writes. A view angle of exactly
// 0 leaves the stored colour untouched.
bool CPSprite::IsVisibleNow() const {
    m_isTested = true;
    const float p = m_viewAngle;
    bool isVisible = true;
    if (!g_camera) {
        isVisible = false;
    } else if (p < 0.0f) {
        // Example: p = -0.5 gives Grey(127.5) = 0x7f7f7f7f, alpha included, while p = -0.05 hides
        // the sprite.
        isVisible = p <= -0.1f;
        if (isVisible)
            m_colour = Grey(-static_cast<double>(p) * 255.0);
    } else if (p > 0.0f) {
        D3DXVECTOR3 toEye = g_camera->GetEye() - WorldPosition(m_owner);
        // Only x and y count: the z difference is dropped before normalising, while the facing
        // axis keeps its z.
        toEye.z = 0.0f;
        // Straight above or below the sprite there is no horizontal direction: that camera
        // counts as on the axis.
        float angle = 0.0f;
        if (D3DXVec3LengthSq(&toEye) > 0.0f) {
            D3DXVec3Normalize(&toEye, &toEye);
            // The facing direction turns with the topmost ancestor's orientation, not with the
            // owner's own.
            const CPGameObject* root = m_owner;
            while (root && root->GetParent())
                root = root->GetParent().Get();
            D3DXMATRIX rotation;
            if (root)
                D3DXMatrixRotationQuaternion(&rotation, &root->GetOrientation());
            else
                D3DXMatrixIdentity(&rotation);
            D3DXVECTOR3 axis;
            D3DXVec3TransformNormal(&axis, &m_direction, &rotation);
            D3DXVec3Normalize(&axis, &axis);
            // Clamped because rounding can push the dot of two unit vectors just past ±1, where
            // acos gives NaN.
            const float dot = std::clamp(D3DXVec3Dot(&axis, &toEye), -1.0f, 1.0f);
            angle = std::fabs(std::acos(dot));
        }
        isVisible = angle <= p;
        // Example: p = 1 and angle 0.5 give (1 - 0.35) × 255 = 165.75, so grey 165; at the edge,
        // where angle = p, it is 0.3 × 255 = 76.
        if (isVisible)
            m_colour = Grey((1.0 - static_cast<double>(angle) / p * 0.7) * 255.0);
    }
    m_isVisible = isVisible;
    return isVisible;
}

// The caller supplies room for four vertices and six indices. Nothing is written while the sprite
// is hidden, matching the zero counts.
void CPSprite::FillVertices(CPVertex* vertices, uint16_t* indices, uint16_t baseVertex, int) {
    if (!IsVisibleNow()) {
        m_isTested = false;
        return;
    }
    // The camera's axes, moved to the owner: the quad lies in the view plane.
    D3DXMATRIX m = g_camera->GetViewInverse();
    const D3DXVECTOR3 position = WorldPosition(m_owner);
    // Only the translation is replaced, so the camera's rotation keeps the quad's local x and y on
    // the screen axes.
    m._41 = position.x;
    m._42 = position.y;
    m._43 = position.z;
    D3DXMATRIX roll;
    D3DXMatrixRotationZ(&roll, m_rotation);
    // The roll comes first, then the camera frame, so the corners turn about the view axis before
    // they are placed.
    D3DXMatrixMultiply(&m, &roll, &m);

    const float s = m_halfSize;
    const D3DXVECTOR3 corners[4] = {{-s, -s, 0.0f}, {s, -s, 0.0f}, {s, s, 0.0f}, {-s, s, 0.0f}};
    // Corner 0 (-s, -s) takes left and top and corner 2 (s, s) takes right and bottom, so top v
    // lies on the corners with negative local y.
    const float u[4] = {m_textureRect[0], m_textureRect[2], m_textureRect[2], m_textureRect[0]};
    const float v[4] = {m_textureRect[1], m_textureRect[1], m_textureRect[3], m_textureRect[3]};
    for (int i = 0; i < 4; ++i) {
        CPVertex& out = vertices[i];
        out = CPVertex();
        D3DXVec3TransformCoord(&out.position, &corners[i], &m);
        out.diffuse = m_colour;
        out.u = u[i];
        out.v = v[i];
    }
    if (m_areModifiersEnabled) {
        for (CPVertexModifier* modifier : m_modifiers)
            modifier->Apply(vertices, vertices, 4);
    }
    const uint16_t b = baseVertex;
    // The same winding as PutQuadIndices with isReversed; with baseVertex 8 the indices are 8, 10,
    // 9, 8, 11, 10.
    const uint16_t quad[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; ++i)
        indices[i] = static_cast<uint16_t>(b + quad[i]);
    m_isTested = false;
}

// Colour and texture rectangle stay at their defaults. Each modifier is cloned, so the two sprites
// advance and delete theirs separately.
CPRef<CPObject> CPSprite::CopyForOwner(CPGameObject* owner) {
    CPRef<CPSprite> copy = new CPSprite(m_halfSize);
    copy->SetMaterial(GetMaterial());
    copy->SetRotation(m_rotation);
    copy->SetDirection(m_direction, m_viewAngle);
    copy->SetModifiersEnabled(m_areModifiersEnabled);
    for (const CPVertexModifier* modifier : m_modifiers)
        copy->AddModifier(modifier->Clone());
    copy->SetOwner(owner);
    return copy;
}
