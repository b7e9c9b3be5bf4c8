/*
 * Tests CPPerspectiveCamera's matrices, frustum planes and box tests. The fixture fixes the global
 * screen size used for the aspect ratio, sets eye, target, up vector, field of view and clip
 * distances, and marks view and projection dirty. Update rebuilds only what is marked dirty,
 * returns true when it rebuilt something, and clears the marks. IsBoxInFrustum answers yes or no
 * while ClassifyBox answers three ways, and the tests hold the two to agree, including at rounding
 * edges with random boxes.
 */
#include "Render/PPerspectiveCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Core/Base/PSettings.h"

namespace {

constexpr auto OUTSIDE = CPPerspectiveCamera::EBoxSide::OUTSIDE;
constexpr auto CROSSING = CPPerspectiveCamera::EBoxSide::CROSSING;
constexpr auto INSIDE = CPPerspectiveCamera::EBoxSide::INSIDE;

class PPerspectiveCameraTest : public ::testing::Test {
protected:
    // Saves the global screen size and restores it in TearDown, so other tests keep their own
    // values.
    void SetUp() override {
        m_savedWidth = g_screenWidth;
        m_savedHeight = g_screenHeight;
        g_screenWidth = 1024;
        g_screenHeight = 768;
        // Looking along +x from the origin, z up, 70 degrees: the script camera's set-up.
        m_camera.SetEye({0, 0, 0});
        m_camera.SetLookAt({1, 0, 0});
        m_camera.SetUp({0, 0, 1});
        // 1.2217305 radians is 70 degrees.
        m_camera.SetFieldOfView(1.2217305f);
        m_camera.SetNear(1.0f);
        m_camera.SetFar(2000.0f);
        // Without both dirty marks, Update would keep the identity matrices, as the next test
        // shows.
        m_camera.SetViewDirty();
        m_camera.SetProjectionDirty();
    }
    void TearDown() override {
        g_screenWidth = m_savedWidth;
        g_screenHeight = m_savedHeight;
    }

    CPPerspectiveCamera m_camera;
    int m_savedWidth = 0;
    int m_savedHeight = 0;
};

}  // namespace

TEST(PPerspectiveCameraNew, UpdateWithoutFlagsChangesNothing) {
    CPPerspectiveCamera camera;
    // Nothing is dirty on a fresh camera, so Update reports no change and every matrix stays
    // identity.
    EXPECT_FALSE(camera.Update());
    EXPECT_TRUE(D3DXMatrixIsIdentity(&camera.GetView()));
    EXPECT_TRUE(D3DXMatrixIsIdentity(&camera.GetProjection()));
    EXPECT_TRUE(D3DXMatrixIsIdentity(&camera.GetRotationView()));
}

TEST_F(PPerspectiveCameraTest, MatricesFollowEyeAndAspect) {
    ASSERT_TRUE(m_camera.Update());
    EXPECT_FALSE(m_camera.Update());   // flags cleared

    // The view takes the look direction onto +z.
    D3DXVECTOR3 ahead;
    const D3DXVECTOR3 point(5, 0, 0);
    // A point five units ahead lands at z = 5.
    D3DXVec3TransformCoord(&ahead, &point, &m_camera.GetView());
    EXPECT_NEAR(ahead.z, 5.0f, 1e-5f);
    // Aspect 1024 / 768 as float division.
    EXPECT_FLOAT_EQ(m_camera.GetProjection()._22 / m_camera.GetProjection()._11, 1.3333334f);
    // The sky projection differs only by its far plane at 1000.
    EXPECT_FLOAT_EQ(m_camera.GetSkyProjection()._11, m_camera.GetProjection()._11);
    EXPECT_NE(m_camera.GetSkyProjection()._33, m_camera.GetProjection()._33);
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, &m_camera.GetView(), &m_camera.GetProjection());
    // The check is exact equality: the stored view-projection is view times projection, in that
    // order.
    EXPECT_EQ(product, m_camera.GetViewProjection());
}

TEST_F(PPerspectiveCameraTest, PlanesPointInwardAndBoxTest) {
    ASSERT_TRUE(m_camera.Update());
    const D3DXVECTOR3 inside(10, 0, 0);
    // Every plane is positive at a point inside the volume, so the plane normals face inward.
    for (int i = 0; i < CPPerspectiveCamera::PLANE_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(D3DXPlaneDotCoord(&m_camera.GetPlane(i), &inside), 0.0f);
    }
    // The near plane is x = 1 and the far one x = 2000.
    const D3DXVECTOR3 beforeNear(0.5f, 0, 0), beyondFar(2100, 0, 0);
    EXPECT_LT(D3DXPlaneDotCoord(&m_camera.GetPlane(0), &beforeNear), 0.0f);
    EXPECT_LT(D3DXPlaneDotCoord(&m_camera.GetPlane(1), &beyondFar), 0.0f);

    // want is true for both INSIDE and CROSSING; a box that reaches across any plane is CROSSING
    // rather than INSIDE, even one enclosing the whole volume.
    const struct {
        const char* name;
        D3DXVECTOR3 min;
        D3DXVECTOR3 max;
        bool want;
        CPPerspectiveCamera::EBoxSide side;
    } boxes[] = {
        {"in front", {9, -1, -1}, {11, 1, 1}, true, INSIDE},
        {"behind", {-11, -1, -1}, {-9, 1, 1}, false, OUTSIDE},
        {"between eye and near plane", {0.1f, -0.1f, -0.1f}, {0.9f, 0.1f, 0.1f}, false, OUTSIDE},
        {"straddling the near plane", {0.5f, -0.1f, -0.1f}, {1.5f, 0.1f, 0.1f}, true, CROSSING},
        {"beyond the far plane", {2100, -1, -1}, {2200, 1, 1}, false, OUTSIDE},
        {"straddling the far plane", {1990, -1, -1}, {2010, 1, 1}, true, CROSSING},
        {"far to the left", {9, 50, -1}, {11, 60, 1}, false, OUTSIDE},
        {"straddling the left plane", {9, 0, -1}, {11, 60, 1}, true, CROSSING},
        {"far above", {9, -1, 50}, {11, 1, 60}, false, OUTSIDE},
        {"below, touching the bottom plane from outside", {9, -1, -60}, {11, 1, -50}, false, OUTSIDE},
        {"enclosing the whole volume", {-5000, -5000, -5000}, {5000, 5000, 5000}, true, CROSSING},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(m_camera.IsBoxInFrustum(b.min, b.max), b.want);
        EXPECT_EQ(m_camera.ClassifyBox(b.min, b.max), b.side);
    }
}

// Boxes about the volume's edges, where rounding decides: a box classified inside holds only
// boxes that pass the box test, and one classified outside is exactly one that fails it.
TEST_F(PPerspectiveCameraTest, BoxesClassifiedInsideHoldOnlyBoxesThatPass) {
    ASSERT_TRUE(m_camera.Update());
    // The fixed seed 5 makes the 20000 boxes repeat on every run.
    std::mt19937 random(5);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    int inside = 0;
    for (int i = 0; i < 20000; ++i) {
        // The far corners of the volume lie near (2000, +-1400, +-1050).
        const D3DXVECTOR3 centre(uniform(0.5f, 2010.0f), uniform(-1500.0f, 1500.0f), uniform(-1100.0f, 1100.0f));
        // Sizes are spread evenly on a log scale from 0.001 to 100, so both tiny and large boxes
        // meet the edges.
        const float size = std::pow(10.0f, uniform(-3.0f, 2.0f));
        // Separate random factors for min and max put the centre off-middle and allow boxes close
        // to a single point.
        const D3DXVECTOR3 min = centre - D3DXVECTOR3(size, size, size) * uniform(0.0f, 1.0f);
        const D3DXVECTOR3 max = centre + D3DXVECTOR3(size, size, size) * uniform(0.0f, 1.0f);
        const auto side = m_camera.ClassifyBox(min, max);
        ASSERT_EQ(side == OUTSIDE, !m_camera.IsBoxInFrustum(min, max));
        if (side != INSIDE)
            continue;
        ++inside;
        for (int corner = 0; corner < 8; ++corner) {
            // Bits 0, 1 and 2 of corner pick max or min for x, y and z, so 0 to 7 covers all eight
            // corners, each tested as a zero-size box.
            const D3DXVECTOR3 point(corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 4 ? max.z : min.z);
            ASSERT_TRUE(m_camera.IsBoxInFrustum(point, point));
        }
    }
    // At least 1000 inside boxes keeps the corner check from passing vacuously.
    EXPECT_GT(inside, 1000);
}

TEST_F(PPerspectiveCameraTest, ProjectionOnlyChangeKeepsViews) {
    ASSERT_TRUE(m_camera.Update());
    const D3DXMATRIX view = m_camera.GetView();
    const D3DXMATRIX projection = m_camera.GetProjection();
    const D3DXPLANE left = m_camera.GetPlane(2);

    m_camera.SetEye({100, 100, 100});   // not marked dirty: must not be taken
    m_camera.SetFieldOfView(0.5f);
    m_camera.SetProjectionDirty();
    ASSERT_TRUE(m_camera.Update());
    // Only the projection was rebuilt: the view is unchanged, while the left plane, index 2, moves
    // with the narrower field.
    EXPECT_EQ(m_camera.GetView(), view);
    EXPECT_NE(m_camera.GetProjection(), projection);
    EXPECT_NE(m_camera.GetPlane(2), left);
    // A box at the old edge of the wider field is now outside.
    EXPECT_FALSE(m_camera.IsBoxInFrustum({9, 5, -0.1f}, {11, 6, 0.1f}));
}

TEST(PPerspectiveCameraPlanes, PlaneFromPointsIsUnnormalised) {
    // The three points lie on z = 2; the edges (2,0,0) and (0,2,0) cross to (0,0,4), and d =
    // -(0,0,4)·(0,0,2) = -8. The normal keeps length 4 instead of being scaled to 1.
    const D3DXPLANE plane = CPPerspectiveCamera::PlaneFromPoints({0, 0, 2}, {2, 0, 2}, {0, 2, 2});
    EXPECT_EQ(plane, D3DXPLANE(0, 0, 4, -8));
}
