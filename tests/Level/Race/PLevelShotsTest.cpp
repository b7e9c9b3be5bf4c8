// The weapons against the cars of a race, on Bullet: a level made by the level tool with the
// player's car and two computer cars on a flat road, the weapons system reading a small table,
// and each car's own script receiving what hits it. The player's shots meet the computer cars
// and never the player's car, the enemies' shots meet the player's car too, and no shot meets
// the car that fired it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Level/LevelTestSupport.h"
#include "Platform/Physics/PhysSimulator.h"
#include "Script/Host/PScriptFunctions.h"
#include "Weapons/PWeaponsSystem.h"

namespace {

// A tracer of each side (25 damage, no push) and the player's homing rocket (30 damage); the
// impact and explosion weapons are not in the table, so they fire nothing.
const char* const WEAPONS = "trasser11 trasser player;200;25;0.2;t.dds;t.fx;30;spark;0;none\n"
                            "trasser21 trasser enemy;200;25;0.2;t.dds;t.fx;30;spark;0;none\n"
                            "srocket1 s_rocket rocket;player;60;30;boom;trail;0.5;0.5;0.1;1;none\n";

class PLevelShotsTest : public leveltest::LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        UseBulletOnAFlatRoad();
        for (const char* file : {"buggy.rdf", "buggy_enemy1.rdf", "buggy_enemy2.rdf"})
            m_models[file] = [] {
                CPRef<CPPlayerCar> car = vehicletest::Car(58.0f);
                // The body's box, as a model's physics box gives it, and the gun that fires.
                const D3DXVECTOR3 half(1.0f, 2.0f, 0.5f);
                car->AddCollisionBox(CPBoundingBox(D3DXVECTOR3(0.0f, 0.0f, 0.0f), half));
                car->GetOwnBox().SetHalfSize(half);
                car->AddChild(CPRef<CPGameObject>(new CPGameObject("mgun")));
                return CPRef<CPGameObject>(car);
            };
        m_weapons = new CPWeaponsSystem();
        m_weapons->ReadTable(WEAPONS, std::char_traits<char>::length(WEAPONS));

        // The player in the middle facing -y, one computer car ahead of it and one far off to
        // the side, clear of the line to the first.
        WriteLevel("level0", R"(
object player 0 0 0 0 0 0 1
object enemy1 0 -30 0 0 0 0 1
object enemy2 30 -60 0 0 0 0 1
spline path 0
point -50 -50 0
point 50 -50 0
point 50 50 0
)");
        ASSERT_TRUE(Load("level0", true));
        m_level->Start();
        ASSERT_EQ(m_level->GetComputerCars().size(), 2u);
        m_player = m_level->GetPlayerCar();
        m_first = m_level->GetComputerCars()[0].Get();
        m_second = m_level->GetComputerCars()[1].Get();
        m_player->SetScript(m_scripts->GetScript("jeep"));
        m_first->SetScript(m_scripts->GetScript("enemy1"));
        m_second->SetScript(m_scripts->GetScript("enemy2"));
        // Held at their places as in the countdown; settled on the road.
        m_first->SetLocked(true);
        m_second->SetLocked(true);
        for (int i = 0; i < 120; ++i)
            Frame();
        ForgetHits();
    }

    void TearDown() override {
        m_weapons = nullptr;
        LevelFixture::TearDown();
    }

    // One race frame in task order: weapons, physics, level.
    void Frame() {
        g_deltaTime = CPPhysics::STEP;
        m_weapons->Update();
        m_physics->Update();
        m_level->Update();
        ++g_frameCount;
    }

    // Fires the weapon with the shooter's gun as its owner, level along the line from the
    // shooter's centre to the target's, and runs frames until the shot is over. The shot starts
    // 3 units behind the shooter's centre, outside its box, so that it crosses its own car
    // first (as a gun on the roof fires past the cab).
    void FireAndFinish(const char* weapon, CPPlayerCar& shooter, const CPPlayerCar& target, float value = -1.0f) {
        D3DXVECTOR3 direction = target.GetPosition() - shooter.GetPosition();
        direction.z = 0.0f;
        D3DXVec3Normalize(&direction, &direction);
        const D3DXVECTOR3 from = shooter.GetPosition() - direction * 3.0f;
        m_weapons->Fire(weapon, from, direction, value, shooter.FindObject("mgun"), nullptr);
        ASSERT_EQ(m_weapons->GetActiveShots().size(), 1u);
        for (int i = 0; i < 600 && !m_weapons->GetActiveShots().empty(); ++i)
            Frame();
        ASSERT_TRUE(m_weapons->GetActiveShots().empty());
    }

    // What the car's script was told of hits since the last call: "damage" from the shots that
    // damage, "shot" from the rockets.
    std::vector<std::string> Hits(const char* script) {
        std::vector<std::string> hits;
        for (const std::string& line : Sent(script))
            if (line.rfind("damage ", 0) == 0 || line.rfind("shot ", 0) == 0)
                hits.push_back(line);
        return hits;
    }
    void ForgetHits() {
        for (const char* script : {"jeep", "enemy1", "enemy2", "game_interface"})
            Sent(script);
    }

    CPRef<CPWeaponsSystem> m_weapons;
    CPPlayerCar* m_player = nullptr;
    CPPlayerCar* m_first = nullptr;
    CPPlayerCar* m_second = nullptr;
};

TEST_F(PLevelShotsTest, ShotsMeetEveryCarTheirSideMayHitButNeverTheirOwn) {
    const std::string second = ScriptAddressText(m_second);
    const std::vector<std::string> none;
    struct Case {
        const char* name;
        const char* weapon;
        CPPlayerCar* shooter;
        CPPlayerCar* target;
        std::vector<std::string> player, first, second;
    } cases[] = {
        {"the player's tracer", "trasser11", m_player, m_first, none, {"damage 25.00"}, none},
        {"the player's rocket, far from the player", "srocket1", m_player, m_second, none, none,
         {"shot " + second + " " + second + " 30.00"}},
        {"a computer car's tracer leaves its own car", "trasser11", m_first, m_second, none, none, {"damage 25.00"}},
        {"a player's-side shot passes the player's car", "trasser11", m_first, m_player, none, none, none},
        {"an enemy tracer meets the player's car", "trasser21", m_first, m_player, {"damage 25.00"}, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FireAndFinish(c.weapon, *c.shooter, *c.target);
        EXPECT_EQ(Hits("jeep"), c.player);
        EXPECT_EQ(Hits("enemy1"), c.first);
        EXPECT_EQ(Hits("enemy2"), c.second);
    }
}

TEST_F(PLevelShotsTest, AComputerCarWreckedByThePlayersRocketComesBackOnTheTrack) {
    const D3DXVECTOR3 grid = m_first->GetPosition();
    FireAndFinish("srocket1", *m_player, *m_first, 1000.0f);
    // The car's script answers each hit as the race scripts do, with DamagePlayer(car, amount).
    const std::vector<std::string> hits = Hits("enemy1");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_FALSE(m_first->Damage(float(std::atof(hits[0].substr(hits[0].rfind(' ') + 1).c_str())), nullptr));
    EXPECT_TRUE(m_first->IsCrashed());
    // The in-race screen counts the kill from this message.
    std::vector<std::string> messages = Sent("game_interface");
    std::erase_if(messages, [](const std::string& line) { return line.rfind("checkpoint ", 0) != 0; });
    EXPECT_EQ(messages, (std::vector<std::string>{"checkpoint crashed! 1"}));

    int frames = 0;
    for (; frames < 600 && m_first->IsCrashed(); ++frames)
        Frame();
    EXPECT_FALSE(m_first->IsCrashed()) << "the level respawns a wreck after 5 s";
    EXPECT_NEAR(frames * CPPhysics::STEP, 5.0f, 0.1f);
    EXPECT_EQ(m_first->GetHealth(), m_first->GetMaxHealth());
    EXPECT_FALSE(m_first->IsLocked());
    ASSERT_EQ(m_level->GetComputerCars().size(), 2u) << "a wreck is not an elimination";
    const D3DXVECTOR3 moved = m_first->GetPosition() - grid;
    EXPECT_GT(D3DXVec3Length(&moved), 5.0f) << "put back on the track";
}

TEST_F(PLevelShotsTest, TheRangeQueryFindsTheComputerCarsWhereverTheyAre) {
    struct Case {
        const char* name;
        D3DXVECTOR3 centre;
        float radius;
        std::vector<CPPlayerCar*> cars;
    } cases[] = {
        {"at the far car", m_second->GetPosition(), 3.0f, {m_second}},
        {"between the computer cars", D3DXVECTOR3(15, -45, 1), 25.0f, {m_first, m_second}},
        {"near none", D3DXVECTOR3(-60, 60, 1), 10.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPGameObjectSet found;
        m_level->CollectObjectsInRange(c.centre, c.radius, found);
        std::vector<CPPlayerCar*> cars;
        for (CPPlayerCar* car : {m_player, m_first, m_second})
            if (found.count(CPRef<CPGameObject>(car)))
                cars.push_back(car);
        EXPECT_EQ(cars, c.cars);
    }
}

}  // namespace
