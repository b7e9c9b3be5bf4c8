/*
 * Tests for the enemy controller attached to a creature game object. SetUp builds a temporary data
 * root with two looping scripts, a unit object at (1,2,3), a mover with fixed heading and
 * position, a behaviour that counts notices, and a player car whose controller logs damage; it
 * also installs a static fire hook that records each shot. Each test edits m_unit and then calls
 * Make to attach a fresh controller. It drives that controller through UpdateAnimation, animation
 * ends, UpdateCreature or damage, then checks the recorded shots, the script commands, the
 * behaviour's state and the game data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AI/PEnemyController.h"
#include "AiTestSupport.h"
#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPhysicData.h"
#include "Level/Data/PGameData.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysRecordingSimulator.h"
#include "Platform/System/PathResolver.h"
#include "Platform/System/Rand.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptManager.h"
#include "Script/Host/PScriptMessage.h"
#include "Support/SentCommands.h"
#include "Support/TempDir.h"

using aitest::CFakeRace;

namespace {

// One call of the fire hook, in the order fired: the weapon or effect name, its origin and its
// direction.
struct Shot {
    std::string weapon;
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
};

// A mover whose heading and position are plain fields the tests set before Make.
class CFixedMover : public CPEnemyMover {
public:
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CFixedMover"; }
    D3DXVECTOR2 GetHeading() const override { return heading; }
    D3DXVECTOR3 GetPosition() const override { return position; }
    // With this heading the offsets are used unturned: the gun test's muzzle (10,-1,1) is
    // muzzleOffset (0,-1,1) plus a mover position of (10,0,0).
    D3DXVECTOR2 heading = D3DXVECTOR2(0.0f, -1.0f);
    D3DXVECTOR3 position;
};

// Counts Notify calls, so a test can tell how often the controller signalled its behaviour during
// a burst.
class CCountingBehaviour : public CPEnemyBehaviour {
public:
    void Notify() override { ++notices; }
    int notices = 0;
};

// Stands on the player's car for the damage it takes.
class CDamageLog : public CPEnemyControllerBase {
public:
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CDamageLog"; }
    void OnAnimationEnd() override {}
    void Think() override {}
    // Keeps only the point and amount of each hit; the melee test expects exactly one entry per
    // strike that lands.
    void Damage(const D3DXVECTOR3& point, const D3DXVECTOR3&, float amount, CPGameObject*, bool) override {
        points.push_back(point);
        amounts.push_back(amount);
    }
    void SetBleeding(bool) override {}
    std::vector<D3DXVECTOR3> points;
    std::vector<float> amounts;
};

// Angle in radians; the cosine is clamped to 1 so rounding just above it cannot make acos return
// NaN for parallel vectors.
float AngleBetween(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::acos(std::fmin(1.0f, D3DXVec3Dot(&a, &b) / (D3DXVec3Length(&a) * D3DXVec3Length(&b))));
}

class PEnemyControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The root must be set before LoadList, which reads Data/Scripts/list.dat from under it.
        SetPathRoot(m_temp.Path());
        m_temp.Write("Data/Scripts/list.dat", "gamemenu t_menu\nmission t_level level\n");
        for (const char* name : {"gamemenu", "mission"})
            m_temp.Write(std::string("Data/Scripts/") + name + ".lua", "while true do Update() end\n");
        m_scripts = std::make_unique<CPScriptManager>();
        // ASSERT in SetUp ends SetUp on failure, and gtest then skips the test body.
        ASSERT_TRUE(m_scripts->LoadList());
        for (const char* name : {"gamemenu", "mission"})
            m_scripts->GetScript(name)->Start();
        // Gives the kill and money tests a game-data instance to read counts and money back from.
        m_gameData = std::make_unique<CPGameData>();

        // The hook is static and the lambda captures this, so TearDown clears it before the
        // fixture is gone.
        CPEnemyController::SetFireHook([this](const std::string& weapon, const D3DXVECTOR3& position,
                                              const D3DXVECTOR3& direction) {
            m_shots.push_back({weapon, position, direction});
        });
        // This position, not the mover's, is what the death report and the gibs are placed from.
        m_object = new CPGameObject("unit");
        m_object->SetPosition(D3DXVECTOR3(1.0f, 2.0f, 3.0f));
        // Physic data is needed for the damage test, which sets and reads its forced flag.
        m_object->SetPhysicData(new CPPhysicData(m_object.Get()));
        m_mover = new CFixedMover();
        m_behaviour = new CCountingBehaviour();

        m_player = aitest::SolidCar(D3DXVECTOR3(0.0f, 2.5f, 1.5f));
        m_playerDamage = new CDamageLog();
        // Melee damage to the player's car is routed to this controller, which records it.
        m_player->SetCreatureController(m_playerDamage);
        m_race.playerCar = m_player;

        m_unit.weapon = "mgun";
        m_unit.unitName = "walker";
        m_unit.reward = 25;
        m_unit.hitEffect = "blood1";
        m_unit.meleeCount = 2;
        // Fields as the tests read them back: report frame 7, strike offset and push direction in
        // model space, a push of 50 and a damage of 12; the second entry uses frame 9, an offset
        // of -3 and a damage of 20.
        m_unit.melee[0] = {7, D3DXVECTOR3(0.0f, -2.0f, 0.0f), D3DXVECTOR3(0.0f, -1.0f, 0.0f), 50.0f, 12.0f};
        m_unit.melee[1] = {9, D3DXVECTOR3(0.0f, -3.0f, 0.0f), D3DXVECTOR3(0.0f, -1.0f, 0.0f), 50.0f, 20.0f};
        // Becomes the report frame of the "fire" animation that follows "fire_in".
        m_unit.fireReportFrame = 4;
        m_unit.muzzleOffset = D3DXVECTOR3(0.0f, -1.0f, 1.0f);
    }

    void TearDown() override {
        // Refs are dropped before CollectGarbage so the objects they held can be collected, and
        // the player leaves the race before its own ref is released.
        CPEnemyController::SetFireHook(nullptr);
        m_controller = nullptr;
        m_object = nullptr;
        m_race.playerCar = nullptr;
        m_player = nullptr;
        m_gameData.reset();
        m_scripts.reset();
        CollectGarbage();
        SetPathRoot("");
    }

    CPEnemyController& Make() {
        // m_unit is read at attach time, so edits must precede this call; each call replaces
        // m_controller, which lets loops start from a fresh controller.
        m_controller = CPEnemyController::Attach(m_object.Get(), m_unit, m_mover, m_behaviour);
        return *m_controller;
    }

    // The commands queued for a script since the last call, "command param param".
    std::vector<std::string> Sent(const std::string& script) {
        return TakeSentCommands(*m_scripts, script);
    }

    std::vector<std::string> Weapons() const {
        // Shot names in firing order, for comparing whole sequences.
        std::vector<std::string> names;
        for (const Shot& shot : m_shots)
            names.push_back(shot.weapon);
        return names;
    }

    CTempDir m_temp{"quellrun-enemy"};
    std::unique_ptr<CPScriptManager> m_scripts;
    std::unique_ptr<CPGameData> m_gameData;
    CFakeRace m_race;
    SPEnemyUnit m_unit;
    CPRef<CPGameObject> m_object;
    CPRef<CFixedMover> m_mover;
    CPRef<CCountingBehaviour> m_behaviour;
    CPRef<CPEnemyController> m_controller;
    CPRef<aitest::CRecordingCar> m_player;
    CPRef<CDamageLog> m_playerDamage;
    std::vector<Shot> m_shots;
};

TEST_F(PEnemyControllerTest, AnimationEndsRunTheChains) {
    CPEnemyController& unit = Make();
    unit.UpdateAnimation("fire_in", true, true, -1);
    unit.SetAnimationBusy(true);
    m_object->OnCreatureAnimationEnd();
    // The end of "fire_in" chains into "fire", played once with the unit's report frame.
    EXPECT_EQ(unit.GetAnimation().name, "fire");
    EXPECT_EQ(unit.GetAnimation().loopCount, 1);
    EXPECT_EQ(unit.GetAnimation().reportFrame, 4);
    EXPECT_TRUE(unit.IsFiring());
    EXPECT_FALSE(unit.IsAnimationBusy());

    // A further "fire" end during the burst notifies the behaviour once.
    m_object->OnCreatureAnimationEnd();   // "fire" again while firing
    EXPECT_EQ(m_behaviour->notices, 1);

    unit.UpdateAnimation("fire_out", true, true, -1);
    // The end of "fire_out" closes the burst and moves the behaviour to its after-fire state.
    m_object->OnCreatureAnimationEnd();
    EXPECT_FALSE(unit.IsFiring());
    EXPECT_EQ(m_behaviour->GetStateKey(), CPEnemyBehaviour::STATE_AFTER_FIRE);
    unit.UpdateAnimation("fire", true, true, 4);
    m_object->OnCreatureAnimationEnd();
    EXPECT_EQ(m_behaviour->notices, 1) << "a burst that ended shoots no more";

    // An unforced request for the running animation changes nothing; a forced one restarts it.
    unit.UpdateAnimation("walk", false, false, 3);
    unit.UpdateAnimation("walk", true, false, 3);
    EXPECT_EQ(unit.GetAnimation().loopCount, 0);
    EXPECT_EQ(unit.GetAnimation().reportFrame, -1);
    // Only with both flags set does the request take the loop count 1 and report frame 3; the two
    // calls above left 0 and -1.
    unit.UpdateAnimation("walk", true, true, 3);
    EXPECT_EQ(unit.GetAnimation().loopCount, 1);
    EXPECT_EQ(unit.GetAnimation().reportFrame, 3);

    unit.UpdateAnimation("death2", true, true, -1);
    // The end of a death animation kills the unit and turns off its collision.
    m_object->OnCreatureAnimationEnd();
    EXPECT_FALSE(unit.IsAlive());
    EXPECT_FALSE(m_object->IsCollisionEnabled());
}

// A melee end picks the next attack at random among the unit's; none to pick ends the chain,
// and a count above two picks among the two that exist.
TEST_F(PEnemyControllerTest, MeleeChainsByTheAttackCount) {
    // A count of 7 is above the two entries that exist, so only melee1 and melee2 may be chosen.
    for (int count : {0, 1, 2, 7}) {
        SCOPED_TRACE(count);
        m_unit.meleeCount = count;
        CPEnemyController& unit = Make();
        bool isSecondSeen = false;
        // The choice is random, so 40 rounds are run to see melee2 come up when a count above one
        // allows it.
        for (int i = 0; i < 40; ++i) {
            unit.UpdateAnimation("melee1", true, true, 7);
            m_object->OnCreatureAnimationEnd();
            // With no attacks the chain stops: the animation stays melee1 and nothing is chosen.
            if (count == 0) {
                EXPECT_EQ(unit.GetAnimation().name, "melee1");
                EXPECT_EQ(unit.GetChosenMelee(), "");
                continue;
            }
            const std::string& chosen = unit.GetChosenMelee();
            ASSERT_TRUE(chosen == "melee1" || (count > 1 && chosen == "melee2")) << chosen;
            EXPECT_EQ(unit.GetAnimation().name, chosen);
            EXPECT_EQ(unit.GetAnimation().reportFrame, chosen == "melee1" ? 7 : 9);
            isSecondSeen = isSecondSeen || chosen == "melee2";
        }
        EXPECT_EQ(isSecondSeen, count > 1);
    }
}

// The unit faces +y (its model faces -y): the strike point and push are the attack's turned half
// round. A strike that reaches the player's car pushes its body and damages it at that point;
// one that falls short, or that something else stops first, does nothing.
TEST_F(PEnemyControllerTest, MeleeStrikesOnlyThePlayersCar) {
    // The heading's length, 5, does not scale the strike: offsets -2 and -3 land at y 2 and 3.
    m_mover->heading = D3DXVECTOR2(0.0f, 5.0f);
    // Records the impulses applied to its bodies, so the push can be checked.
    CPhysRecordingSimulator simulator;
    CPhysBody* body = simulator.CreateRigidBody();
    body->AddGeometry()->SetBoxSize(D3DXVECTOR3(2.0f, 4.0f, 1.0f));
    body->SetMass(58.0f);
    body->SetInertiaTensor(D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    m_player->SetPhysicData(new CPPhysicData(m_player.Get()));
    m_player->GetPhysicData()->AttachBodies(body, nullptr);
    struct Case {
        const char* animation;
        float playerY;
        bool isObstacle;
        float damage;   // 0: none
    };
    const Case cases[] = {
        {"melee1", 2.5f, false, 12.0f}, {"melee2", 3.5f, false, 20.0f}, {"melee1", 5.5f, false, 0.0f},
        {"melee1", 2.5f, true, 0.0f},   {"walk", 2.5f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.animation << " " << c.playerY << " " << c.isObstacle);
        // The comma clears both logs, so each case sees only its own hit.
        m_playerDamage->amounts.clear(), m_playerDamage->points.clear();
        simulator.ClearImpulses();
        m_player->SetPosition(D3DXVECTOR3(0.0f, c.playerY, 1.5f));
        m_player->UpdateTransforms();
        m_race.obstacles.clear();
        if (c.isObstacle) {
            CPRef<CPGameObject> wall = new CPGameObject("wall");
            wall->AddCollisionBox(CPBoundingBox(D3DXVECTOR3(), D3DXVECTOR3(1.0f, 0.1f, 1.0f)));
            // The wall lies on the way toward the strike point, so it is met before the car.
            wall->SetPosition(D3DXVECTOR3(0.0f, 0.3f, 1.5f));
            wall->UpdateTransforms();
            m_race.obstacles.push_back(wall);
        }
        CPEnemyController& unit = Make();
        unit.UpdateAnimation(c.animation, true, true, 1);
        // One creature update reaches the strike, which fires nothing since melee uses no gun.
        m_object->UpdateCreature();
        if (c.damage == 0.0f) {
            EXPECT_TRUE(m_playerDamage->amounts.empty());
            EXPECT_TRUE(simulator.GetImpulses().empty());
            continue;
        }
        ASSERT_EQ(m_playerDamage->amounts.size(), 1u);
        EXPECT_EQ(m_playerDamage->amounts[0], c.damage);
        // melee1 reaches y 2 and melee2 reaches y 3, their offsets turned half round.
        const float reach = c.damage == 12.0f ? 2.0f : 3.0f;
        EXPECT_NEAR(m_playerDamage->points[0].y, reach, 1e-5f);
        EXPECT_NEAR(m_playerDamage->points[0].x, 0.0f, 1e-5f);
        ASSERT_EQ(simulator.GetImpulses().size(), 1u);
        EXPECT_EQ(simulator.GetImpulses()[0].point, m_playerDamage->points[0]);
        // The push (0,-1,0) turned half round, times 50.
        EXPECT_NEAR(simulator.GetImpulses()[0].impulse.y, 50.0f, 1e-4f);
        EXPECT_NEAR(simulator.GetImpulses()[0].impulse.x, 0.0f, 1e-4f);
    }
    // Detaches the body before the simulator that made it goes out of scope.
    m_player->GetPhysicData()->ForgetBodies();
    EXPECT_TRUE(m_shots.empty());
}

// A unit that blows itself up does so at its first strike, hit or miss, and reports its death
// once.
TEST_F(PEnemyControllerTest, SuicideUnitReportsItsDeathOnce) {
    m_unit.weapon = "explosion";
    // At y 40 the car is out of reach, so the strikes miss.
    m_player->SetPosition(D3DXVECTOR3(0.0f, 40.0f, 1.5f));
    m_player->UpdateTransforms();
    CPEnemyController& unit = Make();
    // Drains commands queued earlier, so the check below sees only the death.
    Sent("mission");
    for (int i = 0; i < 2; ++i) {
        unit.UpdateAnimation("melee1", true, true, 7);
        m_object->UpdateCreature();
    }
    ASSERT_EQ(Weapons(), (std::vector<std::string>{"rocket_exp2", "rocket_exp2"}));
    // melee1's offset (0,-2,0) plus the mover's position, unturned under the default heading.
    EXPECT_EQ(m_shots[0].position, D3DXVECTOR3(0.0f, -2.0f, 0.0f));   // offset + mover position
    // The death report carries the object's position (1,2,3), reported once across both strikes.
    EXPECT_EQ(Sent("mission"), std::vector<std::string>{"enemy_death walker 1.00 2.00 3.00"});
    EXPECT_EQ(m_behaviour->GetStateKey(), CPEnemyBehaviour::STATE_DEAD);
    EXPECT_TRUE(m_playerDamage->amounts.empty());
    EXPECT_EQ(m_gameData->GetKillCount(), 0) << "no reward for a unit that blew itself up";
}

TEST_F(PEnemyControllerTest, GunsFireByWeaponName) {
    m_mover->position = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
    m_player->SetPosition(D3DXVECTOR3(10.0f, -20.0f, 1.0f));
    const D3DXVECTOR3 muzzle(10.0f, -1.0f, 1.0f);
    // The expected aim; the cone column bounds each shot's angle to it in radians.
    D3DXVECTOR3 aim(0.0f, -19.0f, 0.3f);
    D3DXVec3Normalize(&aim, &aim);
    struct Case {
        const char* weapon;
        const char* shot;
        std::size_t count;
        float cone;
    };
    const Case cases[] = {
        {"mgun", "trasser21", 1, 0.0f},    {"lgun", "trasser21", 1, 0.0f}, {"plasma", "plazma_shot2", 1, 0.0f},
        {"hmgun", "trasser22", 1, 0.1f},   {"shotgun", "trasser23", 8, 0.4f}, {"sword", "", 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        m_shots.clear();
        m_unit.weapon = c.weapon;
        CPEnemyController& unit = Make();
        // Only the "fire" animation shoots; a sword fires nothing.
        unit.UpdateAnimation("fire", true, true, 4);
        m_object->UpdateCreature();
        ASSERT_EQ(m_shots.size(), c.count);
        for (const Shot& shot : m_shots) {
            EXPECT_EQ(shot.weapon, c.shot);
            EXPECT_EQ(shot.position, muzzle);
            EXPECT_NEAR(D3DXVec3Length(&shot.direction), 1.0f, 1e-5f);
            EXPECT_LE(AngleBetween(shot.direction, aim), c.cone + 1e-3f);
        }
    }
}

// Two plasma shots, then a rocket or plasma by the parity of rand(), and over again.
TEST_F(PEnemyControllerTest, RocketUnitFiresInCyclesOfThree) {
    m_unit.weapon = "rocket";
    CPEnemyController& unit = Make();
    unit.UpdateAnimation("fire", true, true, 4);
    for (unsigned seed : {3u, 4u, 5u, 6u}) {
        m_shots.clear();
        // Seeding before the three updates makes the third shot's choice repeatable.
        QrSrand(seed);
        for (int i = 0; i < 3; ++i)
            m_object->UpdateCreature();
        // Re-seeding replays the first draw, which the test expects to decide the third shot,
        // since the two plasma shots draw nothing.
        QrSrand(seed);
        const char* third = QrRand() % 2 == 0 ? "srocket2" : "plazma_shot2";
        EXPECT_EQ(Weapons(), (std::vector<std::string>{"plazma_shot2", "plazma_shot2", third}));
        // The counter returns to 0 after each cycle, so the next seed's cycle again opens with
        // plasma.
        EXPECT_EQ(unit.GetRocketCounter(), 0);
    }
}

// Special damage (the variant explosions) hurts only "oil1" units; every damage not ignored
// clears the body's force flag and marks the hit; the hit effect fires against the direction,
// scaled by the amount, unless the damage comes without effect.
TEST_F(PEnemyControllerTest, DamageCountsByKind) {
    struct Case {
        const char* effect;
        bool isSpecial;
        bool isNoEffect;
        bool isIgnored;
        float health;
    };
    // The health column starts from 100 and loses 30 when the hit counts.
    const Case cases[] = {
        {"blood1", false, false, false, 70.0f}, {"blood1", true, false, false, 100.0f},
        {"oil1", true, false, false, 70.0f},    {"oil1", false, true, false, 70.0f},
        {"oil1", false, false, true, 100.0f},
    };
    CPGameObject source("source");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.effect << c.isSpecial << c.isNoEffect << c.isIgnored);
        m_shots.clear();
        m_unit.hitEffect = c.effect;
        m_unit.isIgnoringDamage = c.isIgnored;
        CPEnemyController& unit = Make();
        // Set first so the test can see a counted hit clear it.
        m_object->GetPhysicData()->SetForced(true);
        m_object->Damage(D3DXVECTOR3(1.0f, 1.0f, 1.0f), D3DXVECTOR3(0.0f, 2.0f, 0.0f), 30.0f,
                         c.isNoEffect ? &source : nullptr, c.isSpecial);
        EXPECT_EQ(unit.GetHealth(), c.health);
        EXPECT_EQ(unit.IsHit(), !c.isIgnored);
        EXPECT_EQ(m_object->GetPhysicData()->IsForced(), c.isIgnored);
        const bool isFired = c.health < 100.0f && !c.isNoEffect;
        ASSERT_EQ(m_shots.size(), isFired ? 1u : 0u);
        if (isFired) {
            EXPECT_EQ(m_shots[0].weapon, c.effect);
            // Against the damage direction (0,2,0), scaled by the amount 30.
            EXPECT_EQ(m_shots[0].direction, D3DXVECTOR3(0.0f, -60.0f, 0.0f));
        }
    }
}

// A unit killed twice pays its reward, counts its kill and reports its death once; each hit
// at or below 0 health enters the dead state.
TEST_F(PEnemyControllerTest, KillPaysOnce) {
    // With a reward of 25, a single payment gives 125.
    m_gameData->SetMoney(100.0f);
    m_unit.health = 10.0f;
    m_unit.hitEffect = "oil1";
    CPEnemyController& unit = Make();
    Sent("gamemenu"), Sent("mission");
    for (int i = 0; i < 2; ++i) {
        // Resets the behaviour so the second kill must enter the dead state again.
        m_behaviour->EnterState(0);
        // 15 exceeds the 10 health, so each call kills the unit.
        unit.TakeDamage(D3DXVECTOR3(), D3DXVECTOR3(0.0f, 0.0f, 1.0f), 15.0f, true, false);
        EXPECT_EQ(m_behaviour->GetStateKey(), CPEnemyBehaviour::STATE_DEAD);
    }
    EXPECT_EQ(m_gameData->GetMoney(), 125.0f);
    EXPECT_EQ(m_gameData->GetKillCount(), 1);
    EXPECT_EQ(Sent("gamemenu"), std::vector<std::string>{"change_money 125.00"});
    EXPECT_EQ(Sent("mission"), std::vector<std::string>{"enemy_death walker 1.00 2.00 3.00"});
    // The unit was not set bleeding, so no gibs are spawned.
    EXPECT_TRUE(m_object->IsVisible()) << "no gibs without the gib flag";

    // With its report off, a unit dies silently.
    m_unit.isDeathReportOff = true;
    // The flag is read at attach, so a new controller is made after setting it.
    Make().TakeDamage(D3DXVECTOR3(), D3DXVECTOR3(), 15.0f, true, false);
    EXPECT_TRUE(Sent("mission").empty());
}

// A bleeding "blood1" unit bursts at death into 5 to 9 gibs from above its position, each
// along its own direction; the body hides.
TEST_F(PEnemyControllerTest, BleedingUnitBurstsIntoGibs) {
    m_unit.health = 1.0f;
    // The gibs start 0.5 above the object's z of 3, at 3.5.
    m_unit.gibHeight = 0.5f;
    std::vector<std::size_t> counts;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        m_shots.clear();
        m_object->SetVisible(true);
        CPEnemyController& unit = Make();
        unit.SetBleeding(true);
        QrSrand(seed);
        // The first draw after seeding gives the count: 0 to 4, plus 5, so 5 to 9.
        const std::size_t want = static_cast<std::size_t>(QrRand() % 5 + 5);
        QrSrand(seed);
        unit.TakeDamage(D3DXVECTOR3(), D3DXVECTOR3(), 5.0f, true, false);
        EXPECT_FALSE(m_object->IsVisible());
        ASSERT_EQ(m_shots.size(), want);
        for (const Shot& shot : m_shots) {
            EXPECT_TRUE(shot.weapon == "gib1" || shot.weapon == "gib2") << shot.weapon;
            EXPECT_EQ(shot.position, D3DXVECTOR3(1.0f, 2.0f, 3.5f));
            EXPECT_NEAR(D3DXVec3Length(&shot.direction), 1.0f, 1e-5f);
        }
        counts.push_back(m_shots.size());
    }
    // Over 12 seeds the counts must not all be equal, showing the count follows rand().
    EXPECT_NE(std::count(counts.begin(), counts.end(), counts[0]), static_cast<long>(counts.size()));
}

TEST_F(PEnemyControllerTest, ThinkWithoutPlayerOrMoverDoesNothing) {
    m_unit.weapon = "explosion";
    // Without a player car, the creature update fires no explosion.
    m_race.playerCar = nullptr;
    CPEnemyController& unit = Make();
    unit.UpdateAnimation("melee1", true, true, 7);
    m_object->UpdateCreature();
    m_race.playerCar = m_player;
    // Attached with an empty mover ref, the unit again neither fires nor reports a death.
    m_controller = CPEnemyController::Attach(m_object.Get(), m_unit, CPRef<CPEnemyMover>(), m_behaviour);
    m_controller->UpdateAnimation("melee1", true, true, 7);
    m_object->UpdateCreature();
    EXPECT_TRUE(m_shots.empty());
    EXPECT_FALSE(m_controller->IsDeathReported());
}

}  // namespace
