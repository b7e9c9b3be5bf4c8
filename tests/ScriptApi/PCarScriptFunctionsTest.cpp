#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Core/Base/PBoundingBox.h"
#include "Core/GameObject/PPhysicData.h"
#include "Interface/PInterface.h"
#include "Level/Data/PGameRecords.h"
#include "Level/Race/PCamera.h"
#include "LevelScriptTestSupport.h"
#include "Platform/Audio/AudioTestSupport.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysRecordingSimulator.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Rand.h"
#include "Render/PPerspectiveCamera.h"
#include "Sound/NAudio.h"
#include "Sound/NSound.h"
#include "Vehicles/PCar.h"
#include "Weapons/PShot.h"

audiotest::OpenAlConfig g_openAlConfig;

namespace {

using gamescripttest::LevelScriptFixture;

class PCarScriptFunctions : public LevelScriptFixture {
protected:
    void Init() {
        RunLine("InitLevel('level3', false)");
        ASSERT_NE(Level(), nullptr);
        m_car = Level()->GetPlayerCar();
        ASSERT_NE(m_car, nullptr);
        m_simulator = dynamic_cast<CPhysRecordingSimulator*>(m_physics->GetSimulator());
        ASSERT_NE(m_simulator, nullptr);
        m_simulator->ClearImpulses();
        m_prelude = "car = StringToPointer('" + ScriptAddressText(static_cast<CPObject*>(m_car)) + "')\n";
    }
    std::string Line(const std::string& chunk) { return RunLine(m_prelude + chunk); }
    // The impulses since the last call, as "ix iy iz at px py pz" relative to the car's position.
    std::vector<std::string> Impulses() {
        std::vector<std::string> lines;
        for (const auto& i : m_simulator->GetImpulses()) {
            const D3DXVECTOR3 at = i.point - m_car->GetPosition();
            char line[160];
            std::snprintf(line, sizeof line, "%g %g %g at %g %g %g", i.impulse.x, i.impulse.y, i.impulse.z, at.x, at.y,
                          at.z);
            lines.push_back(line);
        }
        m_simulator->ClearImpulses();
        return lines;
    }

    CPPlayerCar* m_car = nullptr;
    CPhysRecordingSimulator* m_simulator = nullptr;
    std::string m_prelude;
};

TEST_F(PCarScriptFunctions, WithoutALevel) {
    EXPECT_EQ(RunLine("R(IsDead(), GetPlayerSpeed(), GetPlayerSlide(), DamagePlayer(nil, 5), GetPlayerPosition())"),
              "true 0 1 true 0 0 0");
    EXPECT_EQ(RunLine("AddNitro(5) PlayerNitro(1) LockPlayers(true) LockPlayer(true) StopPlayerCar() KillPlayer(nil)\n"
                      "PlayerApplyImpulse(1, 2, 3) CheckIntersection(0, 0, 0, 5) ThrowPlayer(nil) Jump(nil, 1, 2, 3)\n"
                      "R(select('#', GetNitro()), select('#', IsNitro()), select('#', GetPlayerDirection()),\n"
                      "  select('#', GetPlayerMass()), select('#', IsPlayerMoveForward()),\n"
                      "  select('#', IsPlayerMovingBackwards()), select('#', GetPlayerSpeedAI(nil)))"),
              "0 0 0 0 0 0 0");
}

TEST_F(PCarScriptFunctions, DamageAndAbilities) {
    EXPECT_EQ(RunLine("R(select('#', IsPlayerDead()), select('#', GetPlayerDamage()), select('#', GetAIDamage('x')),\n"
                      "  select('#', GetHelthBarCoord(nil)), select('#', ActivateAbilities()), IsDamageMsg(), IsInGloom(nil))\n"
                      "SetTimeBonus(nil) Spawn(nil) SetAbilitiesCount(2) SetAbilitiesCountAI(nil, 2)"),
              "0 0 0 0 0 false false");
    Init();
    m_car->SetDamageValue(40.0f);
    const struct {
        const char* chunk;
        const char* expected;
    } cases[] = {
        {"R(GetPlayerDamage(), IsPlayerDead(), GetAIDamage('no_such_car'))", "40 false 0"},
        {"R(IsInGloom(car), IsDamageMsg(), select('#', GetHelthBarCoord(car)))", "false false 3"},
        {"SetAbilitiesCount(3) R(ActivateAbilities())", "3 0"},
        {"SetAbilitiesCountAI(car, 2) R(ActivateAbilitiesAI(car))", "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Line(c.chunk), c.expected) << c.chunk;
    m_car->SetDamageValue(100.0f);
    EXPECT_EQ(Line("R(IsPlayerDead())"), "true");
    Line("SetTimeBonus(car)");
    EXPECT_EQ(m_car->GetTimeBonus(), 4.0f);
}

TEST_F(PCarScriptFunctions, NitroLocksAndControls) {
    Init();
    CPCar* vehicle = m_car->GetCar();
    vehicle->SetNitro(80.0f);
    EXPECT_EQ(Line("AddNitro(30) R(GetNitro())"), "100");
    Line("PlayerNitroAI(car, 1)");
    EXPECT_TRUE(m_car->IsThrottleCut());
    EXPECT_EQ(vehicle->GetNitro(), 100.0f) << "the throttle is cut, nitro stays";
    Line("PlayerNitroAI(car)");
    EXPECT_EQ(vehicle->GetNitro(), 0.0f);
    EXPECT_EQ(Line("R(IsNitro())"), "false");
    Line("LockPlayers(true)");
    EXPECT_TRUE(m_car->IsLocked());
    for (const CPRef<CPPlayerCar>& computer : Level()->GetComputerCars())
        EXPECT_TRUE(computer->IsLocked());
    Line("LockPlayer(false) SetBrake(car, true) SetCarParams(car, 0.5, -0.25)");
    EXPECT_FALSE(m_car->IsLocked());
    EXPECT_EQ(m_car->GetSteering(), -0.25f);
    EXPECT_EQ(Line("R(GetPlayerMass(), GetPlayerMass(globalObject))"),
              std::to_string(static_cast<int>(m_car->GetPhysicData()->GetMass())) + " 0");
}

// Impulses at the car's centre or at a point; a throw lifts a day-side car from behind, the
// truck at twice the distance with half the factor.
TEST_F(PCarScriptFunctions, Impulses) {
    Init();
    Line("PlayerApplyImpulse(1, 2, 3)");
    EXPECT_EQ(Impulses(), (std::vector<std::string>{"1 2 3 at 0 0 0"}));
    const D3DXVECTOR3 p = m_car->GetPosition();
    Line("PlayerApplyImpulse(" + std::to_string(p.x + 1) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
         ", 4, 5, 6)");
    EXPECT_EQ(Impulses(), (std::vector<std::string>{"4 5 6 at 1 0 0"}));
    Line("ApplyImpulse(car, 0, 0, 2) ThrowPlayer(car)");
    EXPECT_EQ(Impulses(), (std::vector<std::string>{"0 0 2 at 0 0 0"})) << "no day-side bit: no throw";

    const float mass = m_car->GetPhysicData()->GetMass();
    m_car->SetCarKind(1);
    Line("ThrowPlayer(car)");
    std::vector<std::string> thrown = Impulses();
    ASSERT_EQ(thrown.size(), 1u);
    char want[160];
    std::snprintf(want, sizeof want, "0 0 %g at 0 1 0", mass * 62.5f);
    EXPECT_EQ(thrown[0], want) << "the forward direction is -y";
    m_car->SetModelName("zil_130_");
    Line("ThrowPlayer(car)");
    thrown = Impulses();
    ASSERT_EQ(thrown.size(), 1u);
    std::snprintf(want, sizeof want, "0 0 %g at 0 2 0", mass * 31.25f);
    EXPECT_EQ(thrown[0], want);
    EXPECT_EQ(Line("R(GetPlayerDirection())"), "0 -1 0");

    // Night-side cars within the radius are pushed against their motion (a standing car's is
    // zero); farther ones are not pushed.
    m_car->SetCarKind(2);
    Line("CheckIntersection(" + std::to_string(p.x + 3) + ", " + std::to_string(p.y) + ", 0, 3)");
    const std::vector<std::string> pushed = Impulses();
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0], "-0 -0 -0 at 0 0 0");
    Line("CheckIntersection(" + std::to_string(p.x + 3.5) + ", " + std::to_string(p.y) + ", 0, 3)");
    EXPECT_TRUE(Impulses().empty());
}

TEST_F(PCarScriptFunctions, NamesAndSetUp) {
    m_gameData->SetPlayerName("gaz_3110_main");
    EXPECT_EQ(RunLine("R(GetActiveCar())"), "gaz_z110");
    m_gameData->SetPlayerName("tank");
    EXPECT_EQ(RunLine("R(GetActiveCar())"), "tank");
    CPCarSetup setup{"w1", "w2", "", "e1", "", "b", "en", "ar", "sw", 2, "mine"};
    m_gameData->SetShopCarSetup(setup);
    m_gameData->CommitCarSetup();
    EXPECT_EQ(RunLine("R(GetRealCarInfo())"), "w1 w2  e1  b en ar sw 2 mine");
    EXPECT_EQ(RunLine("SetPlayerMana(7.9) SetMaxAbilityCount(3) R(GetPlayerMana())"), "7");
    EXPECT_EQ(m_gameData->GetMaxAbilityCount(), 3);
}

}

namespace {

// The bonus list: the counter falls on every erase, found or not, and stays on a clear.
TEST_F(PCarScriptFunctions, BonusList) {
    CPRef<CPGameObject> first = new CPGameObject("first");
    CPRef<CPGameObject> second = new CPGameObject("second");
    const std::string objects = "a = StringToPointer('" + ScriptAddressText(static_cast<CPObject*>(first.Get())) +
                                "') b = StringToPointer('" +
                                ScriptAddressText(static_cast<CPObject*>(second.Get())) + "')\n";
    EXPECT_EQ(RunLine(objects + "AddBonus(a, 3.7) AddBonus(b, 4) AddBonus(nil, 5) local t = GetBonusList()\n"
                                "R(GetBonusesCount(), table.getn(t), t[1][2], t[2][2], PointerToString(t[2][1]) == "
                                "PointerToString(b))"),
              "2 2 3 4 true");
    EXPECT_EQ(m_gameData->GetBonusCount(), 2);
    RunLine(objects + "EraseBonus(a) EraseBonus(a)");
    EXPECT_EQ(m_gameData->GetBonusCount(), 0);
    EXPECT_EQ(RunLine("R(GetBonusesCount())"), "1");
    EXPECT_EQ(RunLine("ClearBonuses() R(GetBonusesCount(), table.getn(GetBonusList()))"), "0 0");
    EXPECT_EQ(m_gameData->GetBonusCount(), 0);
    EXPECT_EQ(RunLine("PlayerShot() DrawLine(0, 0, 0, 1, 1, 1) SetWeaponPos(1, 2, 3, nil) R('ok')"), "ok");
}

}

namespace {

// Firing by name needs no level; the smart bomb spends a charge only while one is left, and
// the calls that need an owner or a mission item do nothing without one.
TEST_F(PCarScriptFunctions, SmartBombAndFiringWithoutTargets) {
    const struct {
        int bombs;
        int left;
    } cases[] = {{2, 1}, {1, 0}, {0, 0}, {-3, -3}};
    for (const auto& c : cases) {
        m_gameData->SetSmartBombCount(c.bombs);
        EXPECT_EQ(RunLine("SmartBomb() R('ok')"), "ok");
        EXPECT_EQ(m_gameData->GetSmartBombCount(), c.left) << c.bombs;
    }
    EXPECT_EQ(RunLine("Shot('rocket', nil, 1, 2, 3) Explosion('blast', 1, 2, 3)\n"
                      "DirectionalExplosion('blast', 1, 2, 3, 0, 0, 1) SetBonus(1, 2, 0) SetBonus(1, 2, -1) R('ok')"),
              "ok");
}

}

namespace {

// Cycling skips empty slots of the bought set-up and wraps; with none filled the car has no
// weapon, and a car without a weapon gets no fire request.
TEST_F(PCarScriptFunctions, WeaponCyclingAndRequests) {
    EXPECT_EQ(RunLine("SetNextWeapon(nil) SetPrevWeapon(nil) SetShot(nil, true) SetMineShot(nil, true)\n"
                      "SetCurrentWeapon(nil, 'gun') R('ok')"),
              "ok");
    m_gameData->SetShopCarSetup(CPCarSetup{"w1", "", "w3", "", "", "", "", "", "", 0, ""});
    m_gameData->CommitCarSetup();
    Init();
    m_car->SetWeaponIndex(0);
    const struct {
        const char* chunk;
        int index;
    } cases[] = {{"SetNextWeapon(car)", 2}, {"SetNextWeapon(car)", 0}, {"SetPrevWeapon(car)", 2}, {"SetPrevWeapon(car)", 0}};
    for (const auto& c : cases) {
        Line(c.chunk);
        EXPECT_EQ(m_car->GetWeaponIndex(), c.index) << c.chunk;
    }
    Line("SetShot(car, true) SetMineShot(car, true) SetCurrentWeapon(car, 'no_such_part')");
    EXPECT_TRUE(m_car->IsFireRequested());
    EXPECT_FALSE(m_car->GetWeaponModel());
    m_gameData->SetShopCarSetup(CPCarSetup{});
    m_gameData->CommitCarSetup();
    Line("SetNextWeapon(car) SetShot(car, true)");
    EXPECT_EQ(m_car->GetWeaponIndex(), -1);
    EXPECT_FALSE(m_car->IsFireRequested());
}

}

namespace {

// A lightning lives until its level goes; growing one answers its state, -1 without one. Each
// step grows it by the world's time of the frame: at 10 units a second to its 20 units, 2 s of
// the world, which frames of 0.4 s give 0.05 s at a time (40 steps, then -1).
TEST_F(PCarScriptFunctions, Lightning) {
    EXPECT_EQ(RunLine("R(UpdateTrasser(nil))"), "-1");
    Init();
    EXPECT_EQ(RunLine("bolt = StartLighting('lightning', 0, 0, 5, 1, 0, 0)\n"
                      "R(type(bolt), type(UpdateTrasser(bolt)))"),
              "userdata number");
    g_deltaTime = 0.4f;
    EXPECT_EQ(RunLine("bolt = StartLighting('lightning', 0, 30, 5, 1, 0, 0)\n"
                      "steps = 0\n"
                      "while steps < 1000 and UpdateTrasser(bolt) == 1 do steps = steps + 1 end\n"
                      "R(steps, UpdateTrasser(bolt))"),
              "40 -1");
    RunLine("DeleteLevel()");
    EXPECT_EQ(Level(), nullptr);
}

}

namespace {

// The weapon panel: the current slot's weapon lit at its slot window's place, the others unlit,
// an empty slot's own window, the super-weapon charges and the empty mine slot.
TEST_F(PCarScriptFunctions, WeaponPanel) {
    CPCarSetup setup;
    setup.weapon1 = "lgun";
    setup.weapon3 = "rlauncher";
    m_gameData->SetShopCarSetup(setup);
    m_gameData->CommitCarSetup();
    Init();
    m_car->SetWeaponIndex(0);
    std::string text = "none\nmenu.tga,256,256\nlight,off\n";
    for (const char* name : {"slot1 40,50", "slot2 0,0", "slot3 90,50", "lgun 0,0", "lgun_off 0,0", "rlauncher 0,0",
                             "rlauncher_off 0,0", "super1 0,0", "nosuper1 0,0", "no_mina 0,0"})
        text += std::string("window\n") + name + ",8,8,0,0,16,16\n";
    CPRef<CPInterface> screen = new CPInterface();
    screen->LoadFromMemory("display", 0, text.data(), text.size());
    Line("screen = StringToPointer('" + ScriptAddressText(static_cast<CPObject*>(screen.Get())) +
         "') UpdateGameInterface(screen)");
    std::vector<std::string> visible;
    for (const CPRef<CPWindow>& window : screen->GetControls())
        if (window->IsVisible())
            visible.push_back(window->GetName());
    EXPECT_EQ(visible, (std::vector<std::string>{"slot2", "lgun", "rlauncher_off", "nosuper1", "no_mina"}));
    for (const auto& [weapon, slot] : {std::pair{"lgun", "slot1"}, std::pair{"rlauncher_off", "slot3"}}) {
        EXPECT_EQ(screen->FindControl(weapon)->GetX(), screen->FindControl(slot)->GetX()) << weapon;
        EXPECT_EQ(screen->FindControl(weapon)->GetY(), screen->FindControl(slot)->GetY()) << weapon;
        EXPECT_NE(screen->FindControl(weapon)->GetX(), screen->FindControl("slot2")->GetX()) << weapon;
    }
}

// The ammunition bar rounds the current slot's level to 17 windows, "life" is the health
// truncated in three digits, each super-weapon charge lights its window, and the cursor follows
// the kind of the current weapon.
TEST_F(PCarScriptFunctions, AmmunitionLifeChargesAndCursor) {
    const struct {
        const char* weapon;
        float ammunition;
        float health;
        int charges;
        int bullets;
        const char* life;
        const char* cursor;
    } cases[] = {
        {"lgun", 1.0f, 100.0f, 3, 17, "100", "bullet"},
        {"lgun2x", 0.5f, 7.9f, 1, 9, "007", "bullet"},   // 8.5 rounds up
        {"hmgun", 0.47f, 0.0f, 0, 8, "000", "bullet"},   // 7.99
        {"ssrlauncher", 0.02f, 55.5f, 2, 0, "055", "rocket"},
        {"rlauncher", 1.0f, 100.0f, 3, 17, "100", "rocket"},
        {"plasma", 1.0f, 100.0f, 3, 17, "100", "plazma"},
        {"shotgun", 1.0f, 100.0f, 3, 17, "100", "bullet"},
        {"gauss", 1.0f, 100.0f, 3, 17, "100", "plazma"},
        {"firethrower", 1.0f, 100.0f, 3, 17, "100", "shotgun"},
        {"unknown", 1.0f, 100.0f, 3, 17, "100", "before"},   // no kind: the cursor stays
    };
    Init();
    std::string text = "none\nmenu.tga,256,256\nlight,off\n";
    for (int i = 1; i <= 17; ++i)
        text += "window\nbullet" + std::to_string(i) + " 0,0,8,8,0,0,16,16\n";
    for (int i = 1; i <= 3; ++i)
        text += "window\nsuper" + std::to_string(i) + " 0,0,8,8,0,0,16,16\nwindow\nnosuper" + std::to_string(i) +
                " 0,0,8,8,0,0,16,16\n";
    text += "text\nlife f,0,0,x\n";
    CPRef<CPInterface> screen = new CPInterface();
    screen->LoadFromMemory("display", 0, text.data(), text.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weapon);
        CPCarSetup setup;
        setup.weapon1 = c.weapon;
        setup.superWeaponCount = c.charges;
        m_gameData->SetShopCarSetup(setup);
        m_gameData->CommitCarSetup();
        m_car->SetWeaponIndex(0);
        m_car->SelectWeapon();
        m_car->SetAmmunition(0, c.ammunition);
        m_car->SetHealth(c.health);
        screen->SetCursor("before");
        Line("UpdateGameInterface(StringToPointer('" + ScriptAddressText(static_cast<CPObject*>(screen.Get())) +
             "'))");
        for (int i = 1; i <= 17; ++i)
            EXPECT_EQ(screen->FindControl("bullet" + std::to_string(i))->IsVisible(), i <= c.bullets) << i;
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(screen->FindControl("super" + std::to_string(i))->IsVisible(), i <= c.charges) << i;
            EXPECT_EQ(screen->FindControl("nosuper" + std::to_string(i))->IsVisible(), i > c.charges) << i;
        }
        EXPECT_EQ(screen->FindText("life")->text, c.life);
        EXPECT_EQ(screen->GetCursorName(), c.cursor);
    }
}

}

namespace {

// How a shot of the probe weapon was launched: what the weapons system handed on.
struct SLaunch {
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    float value;
    CPGameObject* owner;
    void* target;
};

// A weapon whose shots note their launches and fly on, drawing no random numbers.
class CProbeShot : public CPShot {
public:
    CProbeShot(const std::string& weaponName, std::vector<SLaunch>* launches)
        : CPShot(weaponName), m_launches(launches) {}
    CPRef<CPShot> Clone() override { return new CProbeShot(GetWeaponName(), m_launches); }
    bool Update(float) override { return true; }
    void Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                void* target) override {
        CPShot::Launch(position, direction, value, owner, target);
        m_launches->push_back({position, direction, value, owner.Get(), target});
    }

private:
    std::vector<SLaunch>* m_launches;
};

class PFiringScriptFunctions : public PCarScriptFunctions {
protected:
    void SetUp() override {
        PCarScriptFunctions::SetUp();
        UseWeapons();
        for (const char* name : {"probe", "probe2"})
            m_weapons->AddTemplate(name, CPRef<CPShot>(new CProbeShot(name, &m_launches)));
    }
    void TearDown() override {
        m_launches.clear();
        PCarScriptFunctions::TearDown();
    }
    // The flying shots since the last call, as "name x y z dx dy dz value".
    std::vector<std::string> Fired() {
        std::vector<std::string> lines;
        for (const CPRef<CPShot>& shot : m_weapons->GetActiveShots()) {
            const D3DXVECTOR3& p = shot->GetLaunchPosition();
            const D3DXVECTOR3& d = shot->GetDirection();
            char line[200];
            std::snprintf(line, sizeof line, "%s %g %g %g %g %g %g %g", shot->GetWeaponName().c_str(), p.x, p.y, p.z,
                          d.x, d.y, d.z, shot->GetValue());
            lines.push_back(line);
        }
        m_weapons->ReleaseShots();
        return lines;
    }

    std::vector<SLaunch> m_launches;
};

// Shot fires from the point in the owner's frame, without direction, owner or target and with
// the table's damage; Explosion and DirectionalExplosion fire at the point whatever the level's
// state, Shot not while the level is stopped.
TEST_F(PFiringScriptFunctions, ShotsByName) {
    CPRef<CPGameObject> owner = new CPGameObject("owner");
    EXPECT_EQ(RunLine("local owner = StringToPointer('" + ScriptAddressText(static_cast<CPObject*>(owner.Get())) +
                      "')\n"
                      "Explosion('probe', 1, 2, 3) DirectionalExplosion('hit_spark', 1, 2, 3, 0, 0, 1)\n"
                      "Shot('probe', owner, 1, 2, 3) Shot('probe', nil, 1, 2, 3) R('ok')"),
              "ok");
    EXPECT_EQ(Fired(), (std::vector<std::string>{"probe 1 2 3 0 0 0 -1", "hit_spark 1 2 3 0 0 1 -1"}))
        << "no level: Shot fires nothing";
    Init();
    // A quarter turn about z: the owner's x axis points along world y.
    m_car->SetPosition(D3DXVECTOR3(10, 20, 0));
    D3DXQUATERNION turn;
    const D3DXVECTOR3 up(0, 0, 1);
    D3DXQuaternionRotationAxis(&turn, &up, 1.5707964f);
    m_car->SetRotation(turn);
    m_car->UpdateTransforms();
    m_launches.clear();
    Line("Shot('probe', car, 0, 0, 0, 7, 8, 9) Shot('probe', car, 1, 0, 0) Shot('probe', car, 0, 0, 1)\n"
         "Shot('hit_spark', car, 0, 0, 0) Shot('no_such_weapon', car, 0, 0, 0)");
    const std::vector<std::string> fired = Fired();
    ASSERT_EQ(fired.size(), 4u);
    const D3DXVECTOR3 want[] = {{10, 20, 0}, {10, 21, 0}, {10, 20, 1}};
    ASSERT_EQ(m_launches.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(m_launches[i].position.x, want[i].x, 1e-5f);
        EXPECT_NEAR(m_launches[i].position.y, want[i].y, 1e-5f);
        EXPECT_NEAR(m_launches[i].position.z, want[i].z, 1e-5f);
        EXPECT_EQ(m_launches[i].direction, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(m_launches[i].value, -1.0f);
        EXPECT_EQ(m_launches[i].owner, nullptr);
        EXPECT_EQ(m_launches[i].target, nullptr);
    }
    EXPECT_EQ(fired[3], "hit_spark 10 20 0 0 0 0 -1") << "a line of the table fires the same way";

    Line("StopLevel() Shot('probe', car, 0, 0, 0) Explosion('probe', 4, 5, 6)");
    EXPECT_EQ(Fired(), (std::vector<std::string>{"probe 4 5 6 0 0 0 -1"}));
}

// The smart bomb fires the flash with neither vector while a charge is left, and tells the
// menu; without one nothing fires and nothing is sent.
TEST_F(PFiringScriptFunctions, SmartBomb) {
    ASSERT_NE(m_weapons->FindPool("super"), nullptr);
    m_gameData->SetSmartBombCount(1);
    RunLine("SmartBomb() SmartBomb()");
    EXPECT_EQ(Fired(), (std::vector<std::string>{"super 0 0 0 0 0 0 -1"}));
    EXPECT_EQ(m_gameData->GetSmartBombCount(), 0);
    EXPECT_EQ(Sent("gamemenu"), (std::vector<std::string>{"update_game_interface"}));
}

// A bonus drop reseeds the generator from the clock, draws once for the chance (scaled by the
// difficulty and truncated) and, when it drops, once more for the entry of the item's bonus
// list; the pick-up is fired at (x, y) on the ground with that point as its direction.
TEST_F(PFiringScriptFunctions, BonusDropsByChance) {
    const struct {
        const char* coefficients;   // c1, c3, c2, c4 in the file's order
        const char* item;
        bool isSure;                 // whatever the draws
    } cases[] = {
        {"1\n1\n1\n1\n", "0 0 0 0 x,100 100 probe,50;probe2,50", true},
        {"1\n1\n0.5\n1\n", "0 0 0 0 x,100 199 probe,50;probe2,50", true},      // 99.5 -> 99
        {"1\n1\n1\n1\n", "0 0 0 0 x,100 -1 probe,100", false},                    // never
        {"1\n1\n0.9\n1\n", "0 0 0 0 x,100 -1 probe,100", false},                  // -0.9 -> 0
        {"1\n1\n1\n1\n", "0 0 0 0 x,100 30 probe,30;probe2,30", false},        // 60..99: none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        m_gameData->ReadCoefficients(c.coefficients, std::strlen(c.coefficients));
        m_gameData->ReadMissionInfo(c.item, std::strlen(c.item));
        const CPMissionItem& item = m_gameData->GetMissionItems().at(0);
        const int chance = static_cast<int>(m_gameData->GetCoefficients().c2 * static_cast<float>(item.bonusChance));
        m_launches.clear();
        const DWORD before = timeGetTime();
        RunLine("SetBonus(3, 4, 0)");
        const DWORD after = timeGetTime();
        const int next = QrRand();
        const std::vector<std::string> fired = Fired();

        // The seed the clock gave: the one whose draws lead to the draw after the call.
        bool isSeedFound = false;
        for (DWORD seed = before; seed <= after && !isSeedFound; ++seed) {
            QrSrand(seed);
            const int roll = QrRand() % 100;
            const bool drops = roll <= chance;
            const int w = drops ? QrRand() % 100 : -1;
            if (QrRand() != next)
                continue;
            isSeedFound = true;
            std::string want;
            for (const CPChanceEntry& entry : item.bonusList)
                if (drops && want.empty() && entry.lower <= w && w < entry.upper)
                    want = entry.name;
            if (c.isSure) {
                EXPECT_FALSE(want.empty());
            }
            if (want.empty()) {
                EXPECT_TRUE(fired.empty()) << roll << " " << w;
            } else {
                EXPECT_EQ(fired, (std::vector<std::string>{want + " 3 4 0 3 4 0 -1"})) << roll << " " << w;
            }
        }
        EXPECT_TRUE(isSeedFound) << "reseeded from the clock, one draw without a drop and two with one";
        for (const SLaunch& launch : m_launches) {
            EXPECT_EQ(launch.owner, nullptr);
            EXPECT_EQ(launch.target, nullptr);
        }
    }
}

}

namespace {

// Cycling to another slot sounds "change_weapon", staying on the same one "undo_weapon"; with no
// slot filled the car has no weapon.
TEST_F(PCarScriptFunctions, WeaponCyclingSounds) {
    const std::string tone = audiotest::Wav(1, 8000, 16, std::string(160000, '\0'));
    WriteFile("Data/Sounds/change.wav", tone);
    WriteFile("Data/Sounds/undo.wav", tone);
    WriteFile("Data/Sounds/Sounds.dat", "change_weapon;change.wav;2d\nundo_weapon;undo.wav;2d\n");
    std::unique_ptr<CNAudio> audio = std::make_unique<CNAudio>();
    const bool hasSound = !audiotest::IsNoDeviceRun() && audio->Init(nullptr);
    CPRef<CNSound> change = hasSound ? audio->GetSound("change_weapon") : nullptr;
    CPRef<CNSound> undo = hasSound ? audio->GetSound("undo_weapon") : nullptr;
    ASSERT_EQ(hasSound, change && undo);
    Init();
    const struct {
        const char* weapon2;   // the only slot that may be filled
        int from;
        const char* chunk;
        int to;
        const char* sound;
    } cases[] = {
        {"gun", -1, "SetNextWeapon(car)", 1, "change_weapon"},
        {"gun", 0, "SetNextWeapon(car)", 1, "change_weapon"},
        {"gun", 1, "SetNextWeapon(car)", 1, "undo_weapon"},
        {"gun", 1, "SetPrevWeapon(car)", 1, "undo_weapon"},
        {"gun", 2, "SetPrevWeapon(car)", 1, "change_weapon"},
        {"", -1, "SetPrevWeapon(car)", -1, "undo_weapon"},
        {"", 0, "SetPrevWeapon(car)", -1, "change_weapon"},
        {"", 2, "SetNextWeapon(car)", -1, "change_weapon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chunk) + " from " + std::to_string(c.from) + " with '" + c.weapon2 + "'");
        CPCarSetup setup;
        setup.weapon2 = c.weapon2;
        m_gameData->SetShopCarSetup(setup);
        m_gameData->CommitCarSetup();
        m_car->SetWeaponIndex(c.from);
        if (hasSound) {
            change->Stop();
            undo->Stop();
        }
        Line(c.chunk);
        EXPECT_EQ(m_car->GetWeaponIndex(), c.to);
        if (hasSound) {
            EXPECT_EQ(change->IsPlaying(), std::string(c.sound) == "change_weapon");
            EXPECT_EQ(undo->IsPlaying(), std::string(c.sound) == "undo_weapon");
        }
    }
    change = nullptr;
    undo = nullptr;
}

// The health bar: the top-left corner of the car's box shrunk to half about its centre, on a
// screen whose y runs down, and a length of 0.47 pixels a point of health left; nothing for a
// car outside the field of view or behind the camera.
TEST_F(PCarScriptFunctions, HealthBar) {
    Init();
    const int savedWidth = g_screenWidth;
    const int savedHeight = g_screenHeight;
    g_screenWidth = 800;
    g_screenHeight = 600;
    // A box of half size (1, 2, 0.5) about (100, 200, 1); the camera 20 units before it (along
    // -y), 3 below its centre, looking along +y with z up and a field of view of 90 degrees.
    m_car->SetPosition(D3DXVECTOR3(100, 200, 0));
    m_car->SetRotation(D3DXQUATERNION(0, 0, 0, 1));
    m_car->UpdateTransforms();
    CPBoundingBox& box = m_car->GetOwnBox();
    box.SetCentre(D3DXVECTOR3(0, 0, 1));
    box.SetHalfSize(D3DXVECTOR3(1, 2, 0.5f));
    box.SetWorld(m_car->GetWorldMatrix());
    box.Update();
    CPPerspectiveCamera& view = *Level()->GetCamera()->GetRenderCamera();
    const auto look = [&](const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
        view.SetEye(eye);
        view.SetLookAt(at);
        view.SetUp(D3DXVECTOR3(0, 0, 1));
        view.SetFieldOfView(1.5707964f);
        view.SetNear(0.5f);
        view.SetFar(1000.0f);
        view.SetViewDirty();
        view.SetProjectionDirty();
        view.Update();
    };
    look(D3DXVECTOR3(100, 180, -2), D3DXVECTOR3(100, 181, -2));
    // Looking along +y with z up, view x is world -x. The nearest half-box face lies 19 units
    // ahead; the focal length of 90 degrees is 1, the aspect 4:3. Leftmost: view x -0.5 at
    // depth 19; topmost: 3.25 units above the eye at depth 19, negated on screen.
    const float left = (-0.5f / 19.0f / (4.0f / 3.0f) + 1.0f) * 400.0f;
    const float top = (-3.25f / 19.0f + 1.0f) * 300.0f;
    const struct {
        float damage;
        float length;
    } damages[] = {{0.0f, 47.001317f}, {40.0f, 28.20079f}, {99.5f, 0.2350066f}, {100.0f, 0.0f}, {130.0f, -14.100395f}};
    for (const auto& d : damages) {
        SCOPED_TRACE(d.damage);
        m_car->SetDamageValue(d.damage);
        const std::vector<std::string> lines = Run(m_prelude + "local x, y, l = GetHelthBarCoord(car) R(x) R(y) R(l)");
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_NEAR(std::stof(lines[0]), left, 0.01f);
        EXPECT_NEAR(std::stof(lines[1]), top, 0.01f);
        EXPECT_NEAR(std::stof(lines[2]), d.length, 1e-4f);
    }
    // Beside the view (more than 90 degrees off it) and behind the camera.
    look(D3DXVECTOR3(100, 180, -2), D3DXVECTOR3(101, 179.9f, -2));
    EXPECT_EQ(Line("R(GetHelthBarCoord(car))"), "-100 -100 0");
    look(D3DXVECTOR3(100, 180, -2), D3DXVECTOR3(100, 179, -2));
    EXPECT_EQ(Line("R(GetHelthBarCoord(car))"), "-100 -100 0");
    g_screenWidth = savedWidth;
    g_screenHeight = savedHeight;
}

}

namespace {

// The time left as minutes and seconds, the engine heat in twelve lamps (rounded half up) and
// the kills, on a running level.
TEST_F(PCarScriptFunctions, TimeHeatAndKillsOnARunningLevel) {
    Init();
    std::string text = "none\nmenu.tga,256,256\nlight,off\n";
    for (int i = 1; i <= 12; ++i)
        text += "window\noverheat" + std::to_string(i) + " 0,0,8,8,0,0,16,16\n";
    text += "text\ntime f,0,0,x\ntext\nkills f,0,0,x\n";
    CPRef<CPInterface> screen = new CPInterface();
    screen->LoadFromMemory("display", 0, text.data(), text.size());
    const std::string update =
        "UpdateTime(StringToPointer('" + ScriptAddressText(static_cast<CPObject*>(screen.Get())) + "'))";
    const auto lit = [&] {
        int count = 0;
        for (const CPRef<CPWindow>& window : screen->GetControls())
            count += window->IsVisible() ? 1 : 0;
        return count;
    };

    RunLine("StartLevel() SetUpdateTime(true)");
    for (int frame = 0; frame < 90; ++frame) {
        g_deltaTime = 1.0f / 60.0f;
        Level()->Update();
    }
    m_gameData->SetKillCount(7);
    RunLine(update);
    EXPECT_EQ(screen->FindText("time")->text, "09:58") << Level()->GetLevelTime();
    EXPECT_EQ(screen->FindText("kills")->text, "00007");

    const struct {
        const char* seconds;
        const char* shown;
    } times[] = {{"59.9", "00:59"}, {"61.5", "01:01"}, {"3600", "60:00"}, {"0", "00:00"}};
    for (const auto& t : times) {
        RunLine(std::string("SetLevelTime(") + t.seconds + ") " + update);
        EXPECT_EQ(screen->FindText("time")->text, t.shown) << t.seconds;
    }

    // Heating and cooling at 1 per second; cooled down to nothing between the cases.
    m_car->SetLocked(false);
    m_car->GetEngineRecord().stats[3] = 1.0;
    m_car->GetEngineRecord().stats[4] = 1.0;
    const struct {
        float seconds;
        int lamps;
    } heats[] = {{0.04f, 0}, {0.05f, 1}, {0.5f, 6}, {1.0f, 12}, {0.0f, 0}};
    for (const auto& h : heats) {
        SCOPED_TRACE(h.seconds);
        m_car->SetControls(0.0f, 0.0f);
        m_car->Update(10.0f);
        m_car->SetControls(1.0f, 0.0f);
        if (h.seconds > 0.0f)
            m_car->Update(h.seconds);
        ASSERT_FLOAT_EQ(m_car->GetEngineTemperature(), h.seconds);
        RunLine(update);
        EXPECT_EQ(lit(), h.lamps);
        for (int i = 1; i <= 12; ++i)
            EXPECT_EQ(screen->FindControl("overheat" + std::to_string(i))->IsVisible(), i <= h.lamps) << i;
    }
}

}
