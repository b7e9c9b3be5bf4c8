// The physics description: stored sizes and masses, the weight divisor, copies without a body;
// and the body made from it: kit shapes, inertia, pose, animated bodies, the forced controller.
#include <gtest/gtest.h>

#include <vector>

#include "Core/Base/PSettings.h"
#include "Core/GameObject/PPhysicData.h"
#include "Vehicles/VehicleTestSupport.h"

namespace {

// Each case builds a fresh description with a box body and two geometries, all of mass 12, and
// expects every stored mass divided by the usable divisor: for example, divisor 4 gives 12 / 4 =
// 3, while 0 and -3 give 12.
TEST(PPhysicData, MassesAreDividedByAUsableWeightDivisor) {
    // The divisor is a global shared by every test, so it is restored at the end.
    const int saved = g_weightDiv;
    // A divisor below 1 (the settings file may leave it 0) divides by 1 and stays as it was.
    const struct {
        int weightDiv;
        float wantMass;
    } cases[] = {{0, 12.0f}, {-3, 12.0f}, {1, 12.0f}, {4, 3.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weightDiv);
        g_weightDiv = c.weightDiv;
        // A fresh description per case, so no records carry over from the previous divisor.
        CPRef<CPPhysicData> data = new CPPhysicData(nullptr);
        data->SetBoxBody(1, 2, 3, 12);
        data->AddBoxGeometry(D3DXVECTOR3(), D3DXQUATERNION(0, 0, 0, 1), 1, 1, 1, 12);
        data->AddCylinderGeometry(D3DXVECTOR3(), D3DXQUATERNION(0, 0, 0, 1), 1, 1, 12);
        EXPECT_EQ(data->GetMass(), c.wantMass);
        EXPECT_EQ(data->GetGeometries()[0].mass, c.wantMass);
        EXPECT_EQ(data->GetGeometries()[1].mass, c.wantMass);
        EXPECT_EQ(g_weightDiv, c.weightDiv);
    }
    g_weightDiv = saved;
}

TEST(PPhysicData, RecordsKeepTheirOrderAndCopiesTakeThemWithoutABody) {
    CPRef<CPPhysicData> data = new CPPhysicData(nullptr);
    // A mass of -1 is read back as -1 from the copy below.
    data->SetBoxBody(1, 2, 3, -1);
    const D3DXQUATERNION turned(0, 0, 0.5f, 0.8660254f);
    data->AddBoxGeometry(D3DXVECTOR3(1, 0, 0), turned, 4, 5, 6, 2);
    data->AddCylinderGeometry(D3DXVECTOR3(0, 2, 0), turned, 0.5f, 3, 1);
    // Pose setters may be called before AddToPhysics; they must not fail when there is no body.
    data->SetPosition(D3DXVECTOR3(9, 9, 9));   // no body yet: nothing to move
    data->SetRotation(turned);

    EXPECT_EQ(data->GetShape(), CPPhysicData::SHAPE_BOX);
    const float* sizes = data->GetBoxSizes();
    // SetBoxBody(1, 2, 3) stores {2, 1, 3}: its first two sizes come back swapped.
    EXPECT_EQ((std::vector<float>{sizes[0], sizes[1], sizes[2]}), (std::vector<float>{2, 1, 3}));
    ASSERT_EQ(data->GetGeometries().size(), 2u);
    const CPPhysicData::SPGeometry& box = data->GetGeometries()[0];
    const CPPhysicData::SPGeometry& cylinder = data->GetGeometries()[1];
    EXPECT_EQ(box.kind, CPPhysicData::SHAPE_BOX);
    // Box geometry sizes are kept as given, with the fourth slot left 0.
    EXPECT_EQ((std::vector<float>(box.sizes, box.sizes + 4)), (std::vector<float>{4, 5, 6, 0}));
    EXPECT_EQ(box.position, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(cylinder.kind, CPPhysicData::SHAPE_CYLINDER);
    // A cylinder of diameter 0.5 and height 3 is stored as {5, 3, 5, 0.5}: the height is in the
    // second slot and the diameter in the last.
    EXPECT_EQ((std::vector<float>(cylinder.sizes, cylinder.sizes + 4)), (std::vector<float>{5, 3, 5, 0.5f}));
    EXPECT_EQ(cylinder.rotation.z, 0.5f);

    CPRef<CPPhysicData> copy = new CPPhysicData(nullptr);
    // The copy takes the shape, mass, box sizes and geometry records, but no body is made for it.
    copy->CopyFrom(*data);
    EXPECT_FALSE(copy->HasBody());
    EXPECT_EQ(copy->GetMass(), -1.0f);
    EXPECT_EQ(copy->GetBoxSizes()[0], 2.0f);
    ASSERT_EQ(copy->GetGeometries().size(), 2u);
    EXPECT_EQ(copy->GetGeometries()[1].sizes[3], 0.5f);
}

}  // namespace

// --- Bodies (through the physics manager over the recording simulator)

namespace {

using namespace vehicletest;

// The fixture sets the divisor to 1, so masses reach the body unchanged, and creates the simulator
// before any body is added.
class PPhysicDataBodyTest : public PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        g_weightDiv = 1;
        m_physics->CreateSimulator();
    }
};

TEST_F(PPhysicDataBodyTest, GeometriesBecomeKitShapesWithTheirRotationsConjugated) {
    CPRef<CPGameObject> object = new CPGameObject("crate");
    CPRef<CPPhysicData> data = new CPPhysicData(object.Get());
    object->SetPhysicData(data);
    data->SetBoxBody(1, 2, 3, 6);
    const D3DXQUATERNION turned = AxisRotation({1, 2, 3}, 0.7f);
    data->AddBoxGeometry(D3DXVECTOR3(0, 0, 1), turned, 1, 2, 3, 6);
    data->AddCylinderGeometry(D3DXVECTOR3(2, 0, 0), Identity(), 0.5f, 4, 1);
    // Calling AddToPhysics a second time on a description that already has a body adds nothing.
    data->AddToPhysics(5);
    data->AddToPhysics(5);
    EXPECT_EQ(m_recording->GetBodyCount(), 1) << "added twice, made once";

    CPhysBody* body = data->GetRigidBody();
    ASSERT_TRUE(body);
    ASSERT_EQ(body->GetGeometryCount(), 2);
    const CPhysGeometry* box = body->GetGeometry(0);
    EXPECT_EQ(box->GetBoxSize(), D3DXVECTOR3(1, 3, 2)) << "width a, height c, depth b";
    // The kit rotation is the conjugate of the stored one: x, y and z are negated and w is kept,
    // each checked within a tolerance.
    EXPECT_NEAR(box->GetRotation().x, -turned.x, 1e-6f);
    EXPECT_NEAR(box->GetRotation().y, -turned.y, 1e-6f);
    EXPECT_NEAR(box->GetRotation().z, -turned.z, 1e-6f);
    EXPECT_NEAR(box->GetRotation().w, turned.w, 1e-6f);
    EXPECT_EQ(box->GetPosition(), D3DXVECTOR3(0, 0, 1));
    // The material index passed to AddToPhysics is given to each geometry.
    EXPECT_EQ(box->GetMaterialIndex(), 5);
    // Each record keeps a pointer to the kit geometry made from it.
    EXPECT_EQ(data->GetGeometries()[0].kitGeometry, box);
    const CPhysGeometry* cylinder = body->GetGeometry(1);
    EXPECT_EQ(cylinder->GetKind(), EPhysGeometryKind::CYLINDER);
    EXPECT_EQ(cylinder->GetDiameter(), 0.5f);
    EXPECT_EQ(cylinder->GetHeight(), 4.0f);
    // The global geometry counter counts both kit shapes.
    EXPECT_EQ(g_physicsGeometryCount, 2);

    // The box body's inertia goes by its largest size: 2/3 x 6 x 3^2 about every axis.
    EXPECT_EQ(body->GetMass(), 6.0f);
    EXPECT_NEAR(body->GetInertiaTensor().x, 36.0f, 1e-4f);
    EXPECT_NEAR(body->GetInertiaTensor().z, 36.0f, 1e-4f);
}

TEST_F(PPhysicDataBodyTest, BodyTakesTheOwnersPoseAndShape) {
    const struct {
        const char* what;
        int shape;
        float mass;
        D3DXVECTOR3 inertia;
    } cases[] = {
        // Cylinder of diameter 2 and height a = 3: axis m r^2 / 2, across m h^2 / 12 + m r^2 / 4.
        {"cylinder", CPPhysicData::SHAPE_CYLINDER, 4.0f, {4.0f * 9 / 12 + 1.0f, 2.0f, 4.0f * 9 / 12 + 1.0f}},
        {"no mass keeps the default inertia", CPPhysicData::SHAPE_BOX, 0.0f, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPRef<CPGameObject> object = new CPGameObject("thing");
        CPRef<CPPhysicData> data = new CPPhysicData(object.Get());
        object->SetPhysicData(data);
        // Box sizes (3, 1, 1) with a cylinder diameter of 2; the cylinder's height comes from the
        // first size.
        data->SetBoxBody(3, 1, 1, c.mass);
        data->SetShape(c.shape);
        data->SetCylinderDiameter(2.0f);
        data->AddBoxGeometry(D3DXVECTOR3(), Identity(), 1, 1, 1, c.mass);
        const D3DXQUATERNION pose = AxisRotation({0, 0, 1}, 0.3f);
        object->SetPosition({1, 2, 3});
        // The quaternion is scaled by 2, so the body's z matches pose.z only if the rotation is
        // normalised on the way into the body.
        object->SetRotation(D3DXQUATERNION(pose.x * 2, pose.y * 2, pose.z * 2, pose.w * 2));
        data->AddToPhysics(4);
        CPhysBody* body = data->GetRigidBody();
        ASSERT_TRUE(body);
        EXPECT_EQ(body->GetMass(), c.mass);
        EXPECT_NEAR(body->GetInertiaTensor().x, c.inertia.x, 1e-5f);
        EXPECT_NEAR(body->GetInertiaTensor().y, c.inertia.y, 1e-5f);
        EXPECT_EQ(body->GetPosition(), D3DXVECTOR3(1, 2, 3));
        EXPECT_NEAR(body->GetRotation().z, pose.z, 1e-6f) << "normalised";
        // Rigid bodies are flagged active once they are added.
        EXPECT_TRUE(data->IsActive());
    }
}

TEST_F(PPhysicDataBodyTest, AnimatedBodyFollowsTheObject) {
    // A negative mass makes an animated body instead of a rigid one.
    CPRef<CPGameObject> gate = Box("gate", {1, 1, 1}, -1.0f, {0, 0, 2});
    CPRef<CPPhysicData> data = gate->GetPhysicData();
    data->AddToPhysics(2);
    ASSERT_FALSE(data->GetRigidBody());
    CPhysBody* body = data->GetAnimatedBody();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->GetKind(), EPhysBodyKind::ANIMATED);
    EXPECT_EQ(body->GetPosition(), D3DXVECTOR3(0, 0, 2));
    EXPECT_FALSE(data->IsActive()) << "only rigid bodies take the active flag";
    // Moving or turning the object moves its animated body directly, with no physics step needed.
    gate->SetPosition({5, 0, 2});
    const D3DXQUATERNION turned = AxisRotation({0, 0, 1}, 1.2f);
    gate->SetRotation(turned);
    EXPECT_EQ(body->GetPosition(), D3DXVECTOR3(5, 0, 2));
    EXPECT_NEAR(body->GetRotation().z, turned.z, 1e-6f);
    // Removing returns 0, moves the old body to (0, 0, -1000) and drops it from the description.
    EXPECT_EQ(data->RemoveFromPhysics(), 0);
    EXPECT_EQ(body->GetPosition(), D3DXVECTOR3(0, 0, -1000));
    EXPECT_FALSE(data->HasBody());
    gate->SetPosition({6, 0, 2});   // no body: nothing to move
    // Adding again after a removal makes a new animated body.
    data->AddToPhysics(2);
    EXPECT_NE(data->GetAnimatedBody(), nullptr) << "brought back with a new body";
}

TEST_F(PPhysicDataBodyTest, ForcedControllerHoldsTheStoredMotion) {
    CPRef<CPGameObject> unit = Box("unit", {1, 1, 1}, 2.0f);
    CPRef<CPPhysicData> data = unit->GetPhysicData();
    // The controller flag and the stored motion are set before AddToPhysics, which attaches a
    // controller with period 1.
    data->SetControllerFlag(true);
    data->SetStoredVelocity({1, 2, 3});
    data->SetStoredAngularMomentum({0, 0, 4});
    data->AddToPhysics(4);
    CPhysBody* body = data->GetRigidBody();
    ASSERT_TRUE(data->GetController());
    EXPECT_EQ(data->GetController()->GetPeriod(), 1);
    // While the forced flag is clear, the controller leaves the body at rest.
    Frame(0.01f);
    EXPECT_EQ(body->GetVelocity(), D3DXVECTOR3()) << "not while the forced flag is clear";
    data->SetForced(true);
    // Once forced, each step writes the stored velocity and angular momentum onto the body.
    Frame(0.01f);
    EXPECT_EQ(body->GetVelocity(), D3DXVECTOR3(1, 2, 3));
    EXPECT_NEAR(body->GetAngularMomentum().z, 4.0f, 1e-5f);
    // Rebuilding the body does not add a second controller.
    data->BuildBody();
    EXPECT_EQ(body->GetControllerCount(), 1) << "one controller however often the body is built";
}

}  // namespace
