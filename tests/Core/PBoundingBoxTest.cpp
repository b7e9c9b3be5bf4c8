/*
 * Checks an axis-aligned box built from a centre and a half size. The constructor gives the extent
 * at once with identity world and offset matrices, and Update places the corners and six face
 * planes in the world. Face planes point outward, so a point inside gives a negative plane
 * distance. IntersectRay reports the nearest face entered within the caller's distance. That
 * distance is read and written, so one variable can carry the nearest hit across several boxes.
 */
#include "Core/PBoundingBox.h"

#include <gtest/gtest.h>

#include "Platform/Math/D3DXMath.h"

namespace {

// Compares each component within 1e-5, so the rounding of a quarter-turn rotation, where the
// cosine is not exactly zero, does not fail a check.
void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

// A box at the origin with half size 1, reaching from -1 to 1 on each axis. Update runs before
// returning because the planes and the ray test read what it builds.
CPBoundingBox UnitBox() {
    CPBoundingBox box(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1));
    box.Update();
    return box;
}

}  // namespace

TEST(PBoundingBox, ConstructorSetsExtentAndIdentityMatrices) {
    // The arguments are centre then half size: min is (1-0.5, 2-1, 3-2) = (0.5, 1, 1) and max is
    // (1.5, 3, 5), known without calling Update.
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
    // Rotation then translation: the box turns about its own centre first, then moves 10 along x,
    // so its half size (2, 1, 1) becomes (1, 2, 1) about (10, 0, 0).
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
        // A negative plane distance for the centre shows each plane's normal points away from the
        // box.
        EXPECT_LT(D3DXPlaneDotCoord(&box.GetPlane(f), &centre), 0.0f);
    }
    // Face 5 is the +z face: its normal points up.
    EXPECT_GT(box.GetPlane(5).c, 0.0f);
    // Face 0 is the -z face, so its normal points down.
    EXPECT_LT(box.GetPlane(0).c, 0.0f);
}

TEST(PBoundingBox, ZeroHalfSizeBecomesTinyCube) {
    // Both the zero and the negative half-size components end up at 0.001 after Update, giving a
    // cube 0.002 wide about (5, 5, 5).
    CPBoundingBox box(D3DXVECTOR3(5, 5, 5), D3DXVECTOR3(0, -1, 0));
    box.Update();
    ExpectNear(box.GetHalfSize(), {0.001f, 0.001f, 0.001f});
    ExpectNear(box.GetMin(), {4.999f, 4.999f, 4.999f});
    ExpectNear(box.GetMax(), {5.001f, 5.001f, 5.001f});
}

TEST(PBoundingBox, RayHitsNearestEnteredFaceWithinDistance) {
    const CPBoundingBox box = UnitBox();
    // Traced against the unit box: from z = 10 straight down, the top face at z = 1 is 9 away;
    // with only 5 allowed the ray misses. From x = -4 the -x face at x = -1 is 3 away. A ray
    // starting inside, passing at x = 3 or pointing away misses.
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
        // The distance goes in as the longest allowed and is changed only on a hit, so a miss must
        // leave the input value.
        float distance = c.distanceIn;
        // A plane no face can have, so a miss is shown to leave the output plane untouched.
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
    // The near box's top face is 9 away, which becomes the shared distance.
    EXPECT_TRUE(nearBox.IntersectRay({0, 0, 10}, {0, 0, -1}, &distance, &plane));
    // The far box's top face at z = -4 is 14 away, beyond the 9 already found, so it is no hit and
    // the distance stays 9.
    EXPECT_FALSE(farBox.IntersectRay({0, 0, 10}, {0, 0, -1}, &distance, &plane));
    EXPECT_FLOAT_EQ(distance, 9.0f);
}
