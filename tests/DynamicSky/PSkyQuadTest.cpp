// Sky quads on the recording device: their orbit, facing, textures, effects and alpha.
#include "DynamicSky/PSkyQuad.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Math/D3DXMath.h"
#include "SkyTestSupport.h"

namespace {

using PSkyQuadTest = skytest::SkyTest;

// A looser default tolerance than 1e-5, since the positions here lie about 100 from the origin.
void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Sets the effect names, axis, orbit radius, offset and textures before BuildQuad, whose half size
// of 10 sets the corners.
std::unique_ptr<CPSkyQuad> MakeQuad(const D3DXVECTOR3& axis, std::vector<std::string> textures) {
    auto quad = std::make_unique<CPSkyQuad>();
    quad->SetEffectNames("Data\\Effects\\skybody.fx", "Data\\Effects\\skybody_glow.fx");
    quad->SetAxis(axis);
    quad->SetOrbitRadius(100.0f);
    quad->SetAngleOffset(0.0f);
    for (const std::string& texture : textures)
        quad->AddTexture(texture);
    quad->BuildQuad(10.0f);
    return quad;
}

TEST_F(PSkyQuadTest, QuadOrbitsItsAxisFacingTheOrigin) {
    auto quad = MakeQuad(D3DXVECTOR3(2.0f, 0.0f, 0.0f), {"Data\\Textures\\sun0.tga"});
    // The axis is normalised: (2, 0, 0) becomes (1, 0, 0).
    EXPECT_EQ(quad->GetAxis(), D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    // The orientation turns (0, 0, 1) onto the axis.
    D3DXVECTOR3 turned;
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    D3DXVec3TransformCoord(&turned, &up, &quad->GetOrientation());
    ExpectNear(turned, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(quad->GetPosition(), D3DXVECTOR3(0.0f, 0.0f, 0.0f)) << "zero before the first placement";

    quad->SetScale(2.0f);
    quad->SetOrbitAngle(0.0f);
    Device()->ClearRecord();
    // With orbit angle 0 the quad sits at radius 100 along +z, and scale 2 doubles the half size
    // of 10 to 20.
    quad->Update(0.25f);
    ExpectNear(quad->GetPosition(), D3DXVECTOR3(0.0f, 0.0f, 100.0f));
    // Its normal axis (0, 1, 0) points at the origin, its corners lie at twice the half size.
    D3DXVECTOR3 normal;
    const D3DXVECTOR3 yAxis(0.0f, 1.0f, 0.0f);
    D3DXVec3TransformNormal(&normal, &yAxis, &quad->GetWorld());
    D3DXVec3Normalize(&normal, &normal);
    ExpectNear(normal, D3DXVECTOR3(0.0f, 0.0f, -1.0f));
    for (const CPVertex& vertex : quad->GetUploadVertices()) {
        const D3DXVECTOR3 offset = vertex.position - quad->GetPosition();
        EXPECT_NEAR(offset.z, 0.0f, 1e-3f);
        // Each corner is 20 out on two axes in the quad's plane, so it lies 20 times the root of
        // 2, about 28.28, from the centre.
        EXPECT_NEAR(D3DXVec3Length(&offset), 20.0f * std::sqrt(2.0f), 1e-3f);
    }
    // Moved, uploaded and drawn.
    ASSERT_EQ(Device()->GetDraws().size(), 1u);
    EXPECT_EQ(Device()->GetDraws()[0].primitiveCount, 2u);
    // 192 bytes uploaded for the four corners, 48 bytes a vertex.
    EXPECT_EQ(Device()->FindCalls("UnlockBuffer").back().args, "0, 192, 0x0");
    CPVertex uploaded;
    // The first vertex is copied from the device buffer to show the upload holds the vertices just
    // computed.
    std::memcpy(&uploaded, quad->GetVertexBuffer()->GetData(), sizeof(uploaded));
    EXPECT_EQ(uploaded.position, quad->GetUploadVertices()[0].position);

    // A quarter turn of the orbit angle moves it a quarter round the axis, still at its radius.
    quad->SetOrbitAngle(1.5707964f);
    quad->Update(0.0f);
    EXPECT_NEAR(quad->GetPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(quad->GetPosition().y), 100.0f, 1e-3f);
}

TEST_F(PSkyQuadTest, ZeroRotationAxesTurnAboutX) {
    const struct {
        D3DXVECTOR3 axis;
        D3DXVECTOR3 upTurnsTo;
    } cases[] = {{{0, 0, 1}, {0, 0, 1}}, {{0, 0, -1}, {0, 0, -1}}, {{0, 0, 0}, {0, -1, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(skytest::Vector(c.axis));
        auto quad = MakeQuad(c.axis, {});
        D3DXVECTOR3 turned;
        const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
        D3DXVec3TransformCoord(&turned, &up, &quad->GetOrientation());
        ExpectNear(turned, c.upTurnsTo);
        quad->SetScale(1.0f);
        // Orbit angles of 0, a quarter turn and a half turn must all keep the corners finite and
        // the quad at radius 100.
        for (float angle : {0.0f, 1.5707964f, 3.1415927f}) {
            quad->SetOrbitAngle(angle);
            quad->Update(0.0f);
            for (const CPVertex& vertex : quad->GetUploadVertices()) {
                EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y) &&
                            std::isfinite(vertex.position.z));
            }
            EXPECT_NEAR(D3DXVec3Length(&quad->GetPosition()), 100.0f, 1e-2f);
        }
    }
}

TEST_F(PSkyQuadTest, TexturesCycleEffectsSwitchAndAlphaColoursTheCorners) {
    auto quad = MakeQuad(D3DXVECTOR3(1.0f, 0.0f, 0.0f),
                         {"Data\\Textures\\sun0.tga", "Data\\Textures\\sun1.tga", "Data\\Textures\\sun2.tga"});
    std::vector<int> indices{quad->GetTextureIndex()};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(quad->NextTexture(), D3D_OK);
        indices.push_back(quad->GetTextureIndex());
    }
    // The index starts at 0, and three steps over three textures come back to 0.
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 0}));
    // The texture in use is the one of the current name: sun1.tga is green.
    D3DLOCKED_RECT locked{};
    // A fourth step selects sun1.tga, whose texels read 0xff00ff00.
    ASSERT_EQ(quad->NextTexture(), D3D_OK);
    ASSERT_EQ(quad->GetTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<const DWORD*>(locked.pBits), 0xff00ff00u);
    quad->GetTexture()->UnlockRect(0);

    // Effect number 1 is loaded by the build; a number other than 0 or 1 keeps the effect.
    EXPECT_EQ(quad->GetEffectIndex(), 0);
    // Both out-of-range numbers fail and leave the current effect number as it was.
    for (int index : {2, -1}) {
        EXPECT_EQ(quad->SelectEffect(index), E_FAIL);
        EXPECT_EQ(quad->GetEffectIndex(), 0);
    }

    const struct {
        int alpha;
        D3DCOLOR colour;
    } alphas[] = {{255, 0xff000014}, {0, 0x00000014}, {128, 0x80000014}};
    // The alpha goes into the top byte of every corner's diffuse colour and the lower 24 bits
    // stay: 128 gives 0x80 on top.
    for (const auto& c : alphas) {
        quad->SetAlpha(c.alpha);
        for (const CPVertex& vertex : quad->GetUploadVertices())
            EXPECT_EQ(vertex.diffuse, c.colour);
    }
    // Nothing is uploaded until the next update.
    CPVertex uploaded;
    std::memcpy(&uploaded, quad->GetVertexBuffer()->GetData(), sizeof(uploaded));
    // SetAlpha changes only the upload vertices, so the buffer still holds the alpha 255 of the
    // build.
    EXPECT_EQ(uploaded.diffuse, 0xff000014u);

    // Without textures the quad still builds four corners: corner 2 sits at (10, 0, 10) with u =
    // 1, and the indices make the two triangles 0-1-2 and 0-2-3.
    auto bare = MakeQuad(D3DXVECTOR3(1.0f, 0.0f, 0.0f), {});
    EXPECT_EQ(bare->GetTexture(), nullptr);
    EXPECT_EQ(bare->NextTexture(), E_FAIL);
    EXPECT_EQ(bare->GetUploadVertices().size(), 4u);
    EXPECT_EQ(bare->GetUploadVertices()[2].u, 1.0f);
    EXPECT_EQ(bare->GetUploadVertices()[2].position, D3DXVECTOR3(10.0f, 0.0f, 10.0f));
    EXPECT_EQ(bare->GetIndices(), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(PSkyQuadTest, EffectsComeFromTheirNamesByNumber) {
    // Writes effect files whose techniques are named SkyBody and SkyGlow, so the technique in use
    // shows which effect is loaded.
    PutSkyEffects();
    auto quad = MakeQuad(D3DXVECTOR3(1.0f, 0.0f, 0.0f), {"Data\\Textures\\sun0.tga"});
    ASSERT_NE(quad->GetFirstEffect(), nullptr);
    D3DXHANDLE technique = quad->GetFirstEffect()->GetCurrentTechnique();
    D3DXTECHNIQUE_DESC desc{};
    quad->GetFirstEffect()->GetTechniqueDesc(technique, &desc);
    EXPECT_STREQ(desc.Name, "SkyGlow") << "the build loads effect number 1";
    // Selecting effect 0 switches the technique to SkyBody.
    ASSERT_EQ(quad->SelectEffect(0), D3D_OK);
    quad->GetFirstEffect()->GetTechniqueDesc(quad->GetFirstEffect()->GetCurrentTechnique(), &desc);
    EXPECT_STREQ(desc.Name, "SkyBody");
    EXPECT_EQ(quad->GetEffectIndex(), 0);
}

}  // namespace
