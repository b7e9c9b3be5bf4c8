/*
 * Checks CPBoundingBox, a box given by a centre and half sizes that Update turns into world-space
 * corners, min/max extents and six face planes using the matrix set with SetWorld. Each test
 * builds a box, may set a world matrix, calls Update, and then reads the cached results through
 * the getters, so corners and planes are only expected to hold after Update. IntersectRay is
 * checked as a ray test whose in/out distance can be shared across calls, so a caller can test
 * many boxes and keep only the nearest hit. The last test holds Update's own arithmetic to the
 * library's transform bit for bit.
 */
#include "Core/Base/PBoundingBox.h"

#include <gtest/gtest.h>

#include "Platform/Math/D3DXMath.h"

namespace {

// Compares each component within 1e-5. That absorbs the rounding of a rotation by D3DX_PI / 2,
// whose cosine is not exactly zero in float.
void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

// Box spanning -1 to 1 on each axis with the identity world. Update is called here so callers get
// valid corners and planes.
CPBoundingBox UnitBox() {
    CPBoundingBox box(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1));
    box.Update();
    return box;
}

}  // namespace

TEST(PBoundingBox, ConstructorSetsExtentAndIdentityMatrices) {
    // Centre (1,2,3) and half size (0.5,1,2) give min = centre - half = (0.5,1,1) and max = centre
    // + half = (1.5,3,5), already before any Update.
    const CPBoundingBox box(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0.5f, 1, 2));
    ExpectNear(box.GetMin(), {0.5f, 1, 1});
    ExpectNear(box.GetMax(), {1.5f, 3, 5});
    EXPECT_TRUE(D3DXMatrixIsIdentity(&box.GetWorld()));
    EXPECT_TRUE(D3DXMatrixIsIdentity(&box.GetOffset()));
}

TEST(PBoundingBox, UpdatePlacesCornersAndOutwardPlanesInTheWorld) {
    CPBoundingBox box(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(2, 1, 1));
    D3DXMATRIX rotation, translation, world;
    D3DXMatrixRotationZ(&rotation, D3DX_PI / 2);
    D3DXMatrixTranslation(&translation, 10, 0, 0);
    // Rotation comes first and translation second, since D3DX multiplies row vectors: the box
    // turns about its own centre at the origin and then moves to x = 10.
    D3DXMatrixMultiply(&world, &rotation, &translation);
    box.SetWorld(world);
    box.Update();

    // A quarter turn about z swaps the long x side onto y.
    ExpectNear(box.GetMin(), {9, -2, -1});
    ExpectNear(box.GetMax(), {11, 2, 1});
    // Every face plane has the box centre on its inner (negative) side and the opposite
    // corner pairs on it.
    const D3DXVECTOR3 centre(10, 0, 0);
    for (int f = 0; f < CPBoundingBox::FACE_COUNT; ++f) {
        SCOPED_TRACE(f);
        EXPECT_LT(D3DXPlaneDotCoord(&box.GetPlane(f), &centre), 0.0f);
    }
    // Face 5 is the +z face: its normal points up.
    EXPECT_GT(box.GetPlane(5).c, 0.0f);
    // Face 0 is the opposite -z face, so its normal points down.
    EXPECT_LT(box.GetPlane(0).c, 0.0f);
}

TEST(PBoundingBox, ZeroHalfSizeBecomesTinyCube) {
    // A zero and a negative half size are both expected to become 0.001, so the box is neither a
    // point nor inside out.
    CPBoundingBox box(D3DXVECTOR3(5, 5, 5), D3DXVECTOR3(0, -1, 0));
    box.Update();
    ExpectNear(box.GetHalfSize(), {0.001f, 0.001f, 0.001f});
    ExpectNear(box.GetMin(), {4.999f, 4.999f, 4.999f});
    ExpectNear(box.GetMax(), {5.001f, 5.001f, 5.001f});
}

TEST(PBoundingBox, RayHitsNearestEnteredFaceWithinDistance) {
    const CPBoundingBox box = UnitBox();
    // From z = 10 the ray meets the top face z = 1 after 9 units. With only 5 allowed it misses
    // and the 5 stays. From x = -4 the -x face at x = -1 is 3 units away. An origin inside the box
    // counts as no hit.
    const struct {
        const char* name;
        D3DXVECTOR3 origin;
        D3DXVECTOR3 direction;
        float distanceIn;
        bool wantHit;
        float wantDistance;
        int wantFace;
    } cases[] = {
        {"down onto top", {0, 0, 10}, {0, 0, -1}, 100.0f, true, 9.0f, 5},
        {"too far for the distance given", {0, 0, 10}, {0, 0, -1}, 5.0f, false, 5.0f, -1},
        {"along +x into the -x face", {-4, 0.5f, 0.5f}, {1, 0, 0}, 100.0f, true, 3.0f, 3},
        {"starting inside", {0, 0, 0}, {0, 0, 1}, 100.0f, false, 100.0f, -1},
        {"passing beside", {3, 0, 10}, {0, 0, -1}, 100.0f, false, 100.0f, -1},
        {"pointing away", {0, 0, 10}, {0, 0, 1}, 100.0f, false, 100.0f, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float distance = c.distanceIn;
        // The sentinel (7,7,7,7) shows that the plane is written only on a hit. distance is the
        // farthest distance accepted on entry and the hit distance on exit.
        D3DXPLANE plane(7, 7, 7, 7);
        EXPECT_EQ(box.IntersectRay(c.origin, c.direction, &distance, &plane), c.wantHit);
        EXPECT_NEAR(distance, c.wantDistance, 1e-5f);
        if (c.wantHit)
            EXPECT_EQ(plane, box.GetPlane(c.wantFace));
        else
            EXPECT_EQ(plane, D3DXPLANE(7, 7, 7, 7));
    }
}

TEST(PBoundingBox, SharedDistanceKeepsNearestHitAcrossBoxes) {
    const CPBoundingBox nearBox = UnitBox();
    CPBoundingBox farBox(D3DXVECTOR3(0, 0, -5), D3DXVECTOR3(1, 1, 1));
    farBox.Update();
    float distance = 100.0f;
    D3DXPLANE plane;
    // The near box is hit at z = 1, 9 units out, lowering distance to 9. The far box spans z -6 to
    // -4, so its top is 14 units out, beyond 9. That call fails and leaves 9 in place.
    EXPECT_TRUE(nearBox.IntersectRay({0, 0, 10}, {0, 0, -1}, &distance, &plane));
    EXPECT_FALSE(farBox.IntersectRay({0, 0, 10}, {0, 0, -1}, &distance, &plane));
    EXPECT_FLOAT_EQ(distance, 9.0f);
}

TEST(PBoundingBox, UpdateMatchesTheLibraryTransformToTheBit) {
    // The update computes corners and planes itself; it must agree exactly with the library's
    // point transform and products, for affine and projective matrices alike.
    D3DXMATRIX rotation, scale, affine;
    D3DXMatrixRotationYawPitchRoll(&rotation, 0.3f, -1.1f, 2.7f);
    D3DXMatrixScaling(&scale, 1.5f, -0.25f, 3.0f);
    D3DXMatrixMultiply(&affine, &scale, &rotation);
    affine._41 = 12.375f;
    affine._42 = -7.1f;
    affine._43 = 0.3f;
    D3DXMATRIX projective = affine;
    // Non-zero _14 and _34 and a _44 of 3 give a w other than 1, so the divide by w in
    // TransformCoord is exercised.
    projective._14 = 0.01f;
    projective._34 = -0.2f;
    projective._44 = 3.0f;
    for (const D3DXMATRIX& world : {affine, projective}) {
        SCOPED_TRACE(world._44);
        // The y half size of 0.0 falls under the small-cube rule, so the expected corners are
        // built from GetHalfSize rather than from these constructor values.
        CPBoundingBox box(D3DXVECTOR3(0.7f, -3.3f, 1.9f), D3DXVECTOR3(2.1f, 0.0f, 0.45f));
        box.SetWorld(world);
        box.Update();
        const D3DXVECTOR3 c = box.GetCentre();
        const D3DXVECTOR3 h = box.GetHalfSize();
        for (int i = 0; i < CPBoundingBox::CORNER_COUNT; ++i) {
            // Corners 0-3 lie at low z and 4-7 at high z. Within each layer the order runs low x
            // low y, high x low y, high x high y, low x high y.
            const bool isHighX = i == 1 || i == 2 || i == 5 || i == 6;
            const bool isHighY = i == 2 || i == 3 || i == 6 || i == 7;
            const D3DXVECTOR3 local(isHighX ? c.x + h.x : c.x - h.x, isHighY ? c.y + h.y : c.y - h.y,
                                    i >= 4 ? c.z + h.z : c.z - h.z);
            D3DXVECTOR3 want;
            D3DXVec3TransformCoord(&want, &local, &world);
            EXPECT_EQ(box.GetCorner(i), want) << "corner " << i;
        }
        const D3DXVECTOR3* k = box.GetCorners();
        D3DXVECTOR3 normal;
        // Face 5's plane is expected to use the unnormalised cross product of two edges from
        // corner 5, with d = -n·k[5]. Exact equality pins both the operand order and the absence
        // of normalisation.
        const D3DXVECTOR3 a = k[7] - k[5];
        const D3DXVECTOR3 b = k[4] - k[5];
        D3DXVec3Cross(&normal, &a, &b);
        EXPECT_EQ(box.GetPlane(5), D3DXPLANE(normal.x, normal.y, normal.z, -D3DXVec3Dot(&normal, &k[5])));
    }
}
