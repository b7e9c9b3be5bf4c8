// Contacts turned into effects: sparks and dust, the ramming rules between the player's car and
// the computer cars, and the one explosion of a barrel.
#include "Vehicles/PCollisionCallback.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Vehicles/CarRulesTestSupport.h"

namespace {

using namespace cartest;

constexpr float HALF_PI = 1.5707964f;

// The level with the shake its camera was given.
class CShakeRecordingLevel : public CPLevel {
public:
    void SetCameraShake(float seconds) override { shake = seconds; }
    float shake = -1.0f;
};

class PCollisionCallbackTest : public CarRulesFixture {
protected:
    void SetUp() override {
        CarRulesFixture::SetUp();
        m_existingSounds = {"hit"};
        g_psystems = 25;
        m_player = RayCar(true, {0, 0, 1}, 0.0f);
        StartLevel(m_player.Get());
        m_level = std::make_unique<CShakeRecordingLevel>();
        m_level->SetPlayerCar(m_player.Get());
    }

    float Shake() const { return static_cast<const CShakeRecordingLevel&>(*m_level).shake; }

    // A car with a collision box (2 x 4 x 1) for the ram rays, turned about Z by the angle (its
    // forward is -Y turned so).
    CPRef<CPPlayerCar> RayCar(bool isPlayer, const D3DXVECTOR3& at, float angle) {
        CPRef<CPPlayerCar> car = MakeCar(isPlayer, {}, at);
        car->AddCollisionBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 2, 0.5f)));
        car->SetRotation(vehicletest::AxisRotation(D3DXVECTOR3(0, 0, 1), angle));
        car->UpdateTransforms();
        car->Update(0.0f);   // its stored forward
        return car;
    }

    // The velocities the cars' vehicles see after one physics step.
    void Drive(const std::vector<std::pair<CPPlayerCar*, D3DXVECTOR3>>& velocities) {
        for (const auto& [car, velocity] : velocities)
            car->GetPhysicData()->GetRigidBody()->SetVelocity(velocity);
        Frame(0.01f);
        g_frameEffectCount = 0;
    }

    static CPhysBody* BodyOf(const CPGameObject& object) { return object.GetPhysicData()->GetRigidBody(); }

    void Touch(const CPGameObject& a, int materialA, const CPGameObject* b, int materialB, const D3DXVECTOR3& rv) {
        SPhysContact contact;
        contact.bodyA = BodyOf(a);
        contact.bodyB = b ? BodyOf(*b) : nullptr;
        contact.materialA = materialA;
        contact.materialB = materialB;
        contact.worldContactPointA = a.GetPosition();
        contact.worldContactPointB = b ? b->GetPosition() : a.GetPosition();
        contact.relativeVelocity = rv;
        contact.collisionNormal = D3DXVECTOR3(0, 0, 1);
        CollisionCallback(contact);
    }

    CPRef<CPPlayerCar> m_player;
};

TEST_F(PCollisionCallbackTest, RamRulesBetweenThePlayerAndAComputerCar) {
    struct Case {
        const char* name;
        D3DXVECTOR3 playerVelocity;
        D3DXVECTOR3 otherAt;
        float otherAngle;
        float playerHealth;
        float otherHealth;
        int hits;
        // The hit car rolls about its own forward axis with its speed, turning toward the
        // side the other car came from.
        D3DXVECTOR3 playerRoll;
        D3DXVECTOR3 otherRoll;
    };
    const Case cases[] = {
        // Side by side, headings within 30 degrees: sparks only.
        {"graze", {0, -10, 0}, {2.5f, 0, 1}, 0.2f, 100, 100, 0, {0, 0, 0}, {0, 0, 0}},
        // Driving straight into the side of a car 3 units ahead.
        {"ram", {0, -10, 0}, {0, -3.5f, 1}, HALF_PI, 100, 95, 1, {0, 0, 0}, {5, 0, 0}},
        // Sliding sideways while a car drives into the player's side.
        {"rammed", {10, 0, 0}, {-3.5f, 0, 1}, HALF_PI, 95, 100, 1, {0, 10, 0}, {0, 0, 0}},
        // Sliding sideways past a car whose nose points elsewhere.
        {"slide, not hit", {10, 0, 0}, {-3.5f, 0, 1}, -HALF_PI, 100, 100, 0, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_player->SetHealth(100.0f);
        CPRef<CPPlayerCar> other = RayCar(false, c.otherAt, c.otherAngle);
        Drive({{m_player.Get(), c.playerVelocity}, {other.Get(), other->GetForward() * 5.0f}});
        m_particles.clear();
        m_sounds.clear();
        for (CPPlayerCar* car : {m_player.Get(), other.Get()})
            BodyOf(*car)->SetAngularMomentum(D3DXVECTOR3(0, 0, 0));

        Touch(*m_player, 1, other.Get(), 6, D3DXVECTOR3(50, 0, 0));
        EXPECT_EQ(m_player->GetHealth(), c.playerHealth);
        EXPECT_EQ(other->GetHealth(), c.otherHealth);
        EXPECT_TRUE(m_player->IsCollided());
        EXPECT_EQ(CountSounds("hit"), c.hits);
        // |rv| x psystems x 0.008 = 10: 5 sparks of the touch; a hit adds 25 debris pieces and
        // their sparks, which stop at 40 effects in the frame.
        EXPECT_EQ(CountParticles("derbis"), c.hits ? 25 : 0);
        EXPECT_EQ(CountParticles("iskra"), c.hits ? 15 : 5);
        const D3DXVECTOR3 playerRoll = BodyOf(*m_player)->GetAngularMomentum() - c.playerRoll;
        const D3DXVECTOR3 otherRoll = BodyOf(*other)->GetAngularMomentum() - c.otherRoll;
        EXPECT_NEAR(D3DXVec3Length(&playerRoll), 0.0f, 1e-3f);
        EXPECT_NEAR(D3DXVec3Length(&otherRoll), 0.0f, 1e-3f);
        // Every touch of a computer car shakes the camera for I x 0.025 s, I = 10.
        EXPECT_NEAR(Shake(), 0.25f, 1e-6f);
        g_frameEffectCount = 0;
        m_player->SetCollided(false);
    }
}

TEST_F(PCollisionCallbackTest, SparksFlyBackFromTheCarsMotion) {
    CPRef<CPPlayerCar> other = RayCar(false, {2.5f, 0, 1}, 0.0f);
    Drive({{m_player.Get(), D3DXVECTOR3(0, -10, 0)}});
    Touch(*m_player, 1, other.Get(), 6, D3DXVECTOR3(50, 0, 0));
    ASSERT_EQ(CountParticles("iskra"), 5);
    // Base (0, 10, 4.5) normalised times 10; gravity on the acceleration.
    const D3DXVECTOR3 base = D3DXVECTOR3(0, 10, 4.5f) / std::sqrt(100.0f + 4.5f * 4.5f) * 10.0f;
    for (const SParticle& spark : m_particles) {
        EXPECT_NEAR(spark.velocity.z, base.z, 1e-4f) << "the spread is horizontal";
        EXPECT_LE(spark.acceleration.z, base.z - 9.8f + 1e-4f);
        EXPECT_TRUE(spark.isFading && spark.isStretched);
    }
}

TEST_F(PCollisionCallbackTest, NoParticleSettingNoSparks) {
    g_psystems = 0;
    CPRef<CPPlayerCar> other = RayCar(false, {0, -3.5f, 1}, HALF_PI);
    Drive({{m_player.Get(), D3DXVECTOR3(0, -10, 0)}});
    Touch(*m_player, 1, other.Get(), 6, D3DXVECTOR3(50, 0, 0));
    EXPECT_EQ(CountParticles("iskra"), 0);
    EXPECT_EQ(CountParticles("derbis"), 0);
    EXPECT_EQ(Shake(), 0.0f);
    EXPECT_EQ(other->GetHealth(), 95.0f) << "the ram itself still counts";
}

TEST_F(PCollisionCallbackTest, TwoComputerCarsOnlySparkAndRaiseDustOnceAFrame) {
    CPRef<CPPlayerCar> a = RayCar(false, {10, 0, 1}, 0.0f);
    CPRef<CPPlayerCar> b = RayCar(false, {10, -3.5f, 1}, HALF_PI);
    // s = 200 x 0.008 = 1.6: int(25 x 1.6 x 1.5) = 60 sparks, cut to 40.
    g_frameCount = 777;   // a frame no contact has been reported in yet
    Touch(*a, 6, b.Get(), 6, D3DXVECTOR3(200, 0, 0));
    Touch(*a, 6, b.Get(), 6, D3DXVECTOR3(200, 0, 0));
    EXPECT_EQ(CountParticles("iskra"), 40);
    EXPECT_EQ(CountParticles("pil_"), 1) << "dust for the first contact of the frame only";
    EXPECT_EQ(a->GetHealth(), 100.0f);
    EXPECT_EQ(b->GetHealth(), 100.0f);
    EXPECT_FALSE(a->IsCollided());
}

TEST_F(PCollisionCallbackTest, MineSparksWithoutAVehicle) {
    CPRef<CPGameObject> mine = vehicletest::Box("mine", D3DXVECTOR3(1, 1, 1), 5.0f, D3DXVECTOR3(5, 0, 1));
    m_physics->AddObject(mine, 1, 1);
    CPRef<CPPlayerCar> other = RayCar(false, {5, -1, 1}, 0.0f);
    Touch(*mine, 1, other.Get(), 6, D3DXVECTOR3(50, 0, 0));
    ASSERT_EQ(CountParticles("iskra"), 5);
    for (const SParticle& spark : m_particles)
        EXPECT_EQ(spark.velocity.z, 0.0f) << "no vehicle: a zero base";
    EXPECT_EQ(other->GetHealth(), 100.0f);
}

TEST_F(PCollisionCallbackTest, NothingWithoutALevelPlayerCar) {
    m_level->SetPlayerCar(nullptr);
    CPRef<CPPlayerCar> other = RayCar(false, {0, -3.5f, 1}, HALF_PI);
    Touch(*m_player, 1, other.Get(), 6, D3DXVECTOR3(50, 0, 0));
    EXPECT_TRUE(m_particles.empty());
    EXPECT_FALSE(m_player->IsCollided());
}

TEST_F(PCollisionCallbackTest, BarrelExplodesOnce) {
    CPRef<CPGameObject> barrel = vehicletest::Box("barrel", D3DXVECTOR3(1, 1, 1), 5.0f, D3DXVECTOR3(0, -3, 1));
    m_physics->AddObject(barrel, 1, 2);
    Touch(*barrel, 2, m_player.Get(), 1, D3DXVECTOR3(5, 0, 0));
    Touch(*m_player, 1, barrel.Get(), 2, D3DXVECTOR3(5, 0, 0));
    ASSERT_EQ(m_launcher.shots.size(), 1u);
    EXPECT_EQ(m_launcher.shots[0].weapon, "rocket_exp4");
    EXPECT_EQ(m_launcher.shots[0].position, D3DXVECTOR3(0, -3, 1));
    EXPECT_EQ(m_launcher.shots[0].direction, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(m_launcher.shots[0].value, -1.0f);
    EXPECT_TRUE(barrel->IsExploded());
}

}  // namespace
