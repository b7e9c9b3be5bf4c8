// Camera-facing sprites: the visibility test of the view angle, the quad and its indices.
#include "Render/PSprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PVertexModifier.h"

namespace {

class CShiftModifier : public CPVertexModifier {
public:
    void Update(float) override {}
    void Apply(CPVertex* output, const CPVertex* input, int count) override {
        for (int i = 0; i < count; ++i) {
            output[i] = input[i];
            output[i].v2 += 1.0f;
        }
    }
    CPVertexModifier* Clone() const override { return new CShiftModifier(); }
};

class PSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root->AddChild(m_owner);
        m_owner->SetPosition(D3DXVECTOR3(0, 0, 5));
        m_sprite->SetParent(m_owner);
        m_owner->SetRepresentation(CPGameObject::REPRESENTATION_SPRITE, m_sprite);
        m_root->UpdateTransforms();
        m_camera.SetLookAt(D3DXVECTOR3(0, 0, 5));
        m_camera.SetUp(D3DXVECTOR3(0, 0, 1));
        m_camera.SetFieldOfView(1.0f);
        m_camera.SetNear(0.1f);
        m_camera.SetFar(100.0f);
        Look(D3DXVECTOR3(10, 0, 5));
        g_camera = &m_camera;
    }
    void TearDown() override {
        g_camera = nullptr;
        m_sprite = nullptr;
        m_owner = nullptr;
        m_root = nullptr;
        CollectGarbage();
    }
    void Look(const D3DXVECTOR3& eye) {
        m_camera.SetEye(eye);
        m_camera.SetViewDirty();
        m_camera.SetProjectionDirty();
        m_camera.Update();
    }
    // The eye 10 units away, at the angle in radians around z from +x, and the height given.
    void LookFrom(float angle, float height = 5.0f) {
        Look(D3DXVECTOR3(10.0f * std::cos(angle), 10.0f * std::sin(angle), height));
    }
    // What a fill writes: 0 vertices when it writes none (after checking the counts agree).
    int Fill(uint16_t base = 0) {
        const int vertexCount = m_sprite->GetVertexCount();
        const int indexCount = m_sprite->GetIndexCount();
        EXPECT_EQ(indexCount, vertexCount == 4 ? 6 : 0);
        CPVertex unwritten;
        unwritten.v2 = -7.0f;
        m_vertices.assign(5, unwritten);
        m_indices.assign(7, 0xbeef);
        m_sprite->FillVertices(m_vertices.data(), m_indices.data(), base, 0);
        const int written = m_vertices[0].v2 == -7.0f ? 0 : 4;
        EXPECT_EQ(written, vertexCount);
        EXPECT_EQ(m_vertices[4].v2, -7.0f);
        EXPECT_EQ(m_indices[static_cast<size_t>(indexCount)], 0xbeef);
        return written;
    }

    CPPerspectiveCamera m_camera;
    CPRef<CPGameObject> m_root = new CPGameObject("root");
    CPRef<CPGameObject> m_owner = new CPGameObject("glow");
    CPRef<CPSprite> m_sprite = new CPSprite(1.0f);
    std::vector<CPVertex> m_vertices;
    std::vector<uint16_t> m_indices;
};

TEST_F(PSpriteTest, TheViewAngleDecidesVisibilityAndBrightness) {
    const struct {
        float viewAngle;
        float eyeAngle;      // around the facing direction +x
        float eyeHeight;
        bool isVisible;
        D3DCOLOR colour;
    } cases[] = {
        {0.0f, 3.0f, 5, true, 0xffffffff},        // always shown in its own colour
        {-0.5f, 0.0f, 5, true, 0x7f7f7f7f},       // fixed brightness
        {-0.1f, 0.0f, 5, true, 0x19191919},
        {-0.05f, 0.0f, 5, false, 0},
        {0.5f, 0.0f, 5, true, 0xffffffff},        // on the axis
        {0.5f, 0.4999f, 5, true, 0x4c4c4c4c},     // at the edge: 30 %
        {0.5f, -0.25f, 5, true, 0xa5a5a5a5},
        {0.5f, 0.6f, 5, false, 0},
        {0.5f, 0.0f, 500, true, 0xffffffff},      // height does not count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewAngle);
        SCOPED_TRACE(c.eyeAngle);
        m_sprite->SetColour(0xffffffff);
        m_sprite->SetDirection(D3DXVECTOR3(2, 0, 0), c.viewAngle);
        LookFrom(c.eyeAngle, c.eyeHeight);
        EXPECT_EQ(Fill(), c.isVisible ? 4 : 0);
        if (c.isVisible) {
            EXPECT_EQ(m_vertices[0].diffuse, c.colour);
        }
    }

    // The direction turns with the object's root, not with the object itself.
    D3DXQUATERNION quarter;
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&quarter, &z, 1.5707964f);
    m_sprite->SetDirection(D3DXVECTOR3(1, 0, 0), 0.5f);
    m_owner->SetRotation(quarter);
    m_root->UpdateTransforms();
    LookFrom(0.0f);
    EXPECT_EQ(Fill(), 4);
    m_root->SetRotation(quarter);
    m_root->UpdateTransforms();
    EXPECT_EQ(Fill(), 0);
    LookFrom(1.5707964f);
    EXPECT_EQ(Fill(), 4);

    // Without a camera there is nothing to face.
    g_camera = nullptr;
    EXPECT_EQ(m_sprite->GetVertexCount(), 0);
}

TEST_F(PSpriteTest, TheQuadFacesTheCameraAroundItsOwner) {
    m_sprite->SetTextureRect(0.25f, 0.5f, 0.75f, 1.0f);
    ASSERT_EQ(Fill(65533), 4);
    // Corners go round (-s, -s), (s, -s), (s, s), (-s, s) in the view plane: seen from +x with z
    // up, right is -y.
    const D3DXVECTOR3 want[4] = {{0, 1, 4}, {0, -1, 4}, {0, -1, 6}, {0, 1, 6}};
    const float u[4] = {0.25f, 0.75f, 0.75f, 0.25f};
    const float v[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(m_vertices[i].position.x, want[i].x, 1e-5f);
        EXPECT_NEAR(m_vertices[i].position.y, want[i].y, 1e-5f);
        EXPECT_NEAR(m_vertices[i].position.z, want[i].z, 1e-5f);
        EXPECT_EQ(m_vertices[i].u, u[i]);
        EXPECT_EQ(m_vertices[i].v, v[i]);
    }
    EXPECT_EQ(std::vector<uint16_t>(m_indices.begin(), m_indices.begin() + 6),
              (std::vector<uint16_t>{65533, 65535, 65534, 65533, 0, 65535}));

    // A quarter turn about the view axis, and modifiers in place on the four vertices.
    m_sprite->SetRotation(1.5707964f);
    m_sprite->AddModifier(new CShiftModifier());
    m_sprite->SetModifiersEnabled(true);
    ASSERT_EQ(Fill(), 4);
    EXPECT_NEAR(m_vertices[0].position.y, -1.0f, 1e-5f);
    EXPECT_NEAR(m_vertices[0].position.z, 4.0f, 1e-5f);
    EXPECT_EQ(m_vertices[0].v2, 1.0f);
}

}  // namespace
