// The bonus list against the cars: each pick-up and faction object, who may take it, the sounds
// that gate the effects, and the timed states they start.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Core/Base/PSettings.h"
#include "Render/PRender.h"
#include "Vehicles/CarRulesTestSupport.h"

namespace {

using namespace cartest;

using Kind = int;
// These are short names for the car kinds the cases are built from.
constexpr Kind DAY = CPPlayerCar::KIND_DAY;
constexpr Kind NIGHT = CPPlayerCar::KIND_NIGHT;
constexpr Kind TRAFFIC = CPPlayerCar::KIND_TRAFFIC;
constexpr Kind PLAYER = CPPlayerCar::KIND_PLAYER;

class PPlayerCarBonusTest : public CarRulesFixture {
protected:
    void SetUp() override {
        CarRulesFixture::SetUp();
        // Every sound a bonus can need exists by default. A case clears the list to test a bonus
        // whose sound is missing.
        m_existingSounds = {"chik", "bonus_fast", "bonus_slow", "bonus_minus", "bonus_plus", "enter_sumrak"};
        StartLevel(nullptr);
        m_level->SetRaceRunning(true);
        // The maximum of 3 abilities is what the ability plus bonus runs against in
        // AbilityPlusAtTheMaximumStillShowsAndGoes.
        m_gameData->SetMaxAbilityCount(3);
    }

    // A car at the origin with its rear flares.
    CPRef<CPPlayerCar> Racer(Kind kind) {
        CPRef<CPPlayerCar> car = MakeCar(false, {"lflarerear", "rflarerear"}, D3DXVECTOR3(0, 0, 0));
        car->SetCarKind(kind);
        return car;
    }

    // A bonus object of the name, with a part of that name when given, in the list at the point.
    CPRef<CPGameObject> Bonus(const std::string& name, const std::string& part, const D3DXVECTOR3& at = {0, 0, 0}) {
        CPRef<CPGameObject> bonus = new CPGameObject(name);
        bonus->CopyBoundingBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1)));
        // Several bonuses are told apart by the name of their child part, such as glow3 or
        // portal_a, while the object itself is just named "b".
        if (!part.empty())
            bonus->AddChild(CPRef<CPGameObject>(new CPGameObject(part)));
        bonus->SetPosition(at);
        bonus->UpdateTransforms();
        // The bonus is added to the game data's list, which is what CheckBonuses walks for the
        // car.
        m_gameData->AddBonus(bonus, 0);
        return bonus;
    }

    std::vector<CPhysRecordingSimulator::SImpulse> Impulses() const { return m_recording->GetImpulses(); }

    // One frame of the given length as the level runs it for a computer car: the car's update is
    // given the world's time of the frame.
    static void ComputerCarFrame(CPPlayerCar& car, float frameTime) {
        g_deltaTime = frameTime;
        g_totalTime += frameTime;
        // GetWorldFrameTime gives the capped world time of the frame, not g_deltaTime. That is why
        // a frame of 0.4 s counts as 0.05 s in the tests below.
        car.Update(CPPhysics::GetWorldFrameTime());
    }
};

// Each case sets up a car with damage 50, two abilities and full throttle, then adds one bonus. It
// checks whether the bonus is taken, what messages go to main and to game_interface, and the
// effect on the car.
TEST_F(PPlayerCarBonusTest, PickUpRows) {
    struct Case {
        const char* name;
        const char* bonusName;
        const char* part;
        Kind kind;
        bool hasSound;
        bool isTaken;
        std::vector<std::string> toMain;
        std::vector<std::string> toScreen;
        std::function<void(CPPlayerCar&)> check;
    };
    const Case cases[] = {
        {"repair", "bonus_remont", "", PLAYER, true, true, {"update_bonus_list repair"}, {"show_message remont!"},
         [](CPPlayerCar& car) { EXPECT_EQ(car.GetDamageValue(), 30.0f); }},
        {"repair without its sound", "bonus_remont", "", PLAYER, false, true, {"update_bonus_list repair"},
         {"show_message remont!"}, [](CPPlayerCar& car) { EXPECT_EQ(car.GetDamageValue(), 50.0f); }},
        {"repair by a computer car", "bonus_remont", "", DAY, true, true, {"update_bonus_list repair"}, {},
         [](CPPlayerCar& car) { EXPECT_EQ(car.GetDamageValue(), 30.0f); }},
        {"repair passed by traffic", "bonus_remont", "", TRAFFIC, true, false, {}, {},
         [](CPPlayerCar& car) { EXPECT_EQ(car.GetDamageValue(), 50.0f); }},
        {"speed-up", "b", "glow3", PLAYER, true, true, {"update_bonus_list axel"}, {"show_message uskorenie!"},
         [](CPPlayerCar& car) {
             EXPECT_TRUE(car.IsThrottleCut());
             EXPECT_EQ(car.GetThrottle(), 0.0f);
             EXPECT_TRUE(car.IsHeld());
             EXPECT_EQ(car.GetHoldTimer(), 2.0f);
         }},
        {"speed-up without its sound", "b", "glow3", PLAYER, false, true, {"update_bonus_list axel"},
         {"show_message uskorenie!"}, [](CPPlayerCar& car) { EXPECT_FALSE(car.IsThrottleCut()); }},
        {"slow-down", "b", "glow2", PLAYER, true, true, {"update_bonus_list brake"}, {"show_message zamedlenie!"},
         [](CPPlayerCar& car) {
             EXPECT_TRUE(car.IsSlow());
             EXPECT_TRUE(car.GetCar()->IsBraking());
         }},
        {"ability minus", "b", "glow6", PLAYER, true, true, {"update_bonus_list minus"},
         {"redraw_abilities", "show_message sposobnost-1!"}, [](CPPlayerCar& car) { EXPECT_EQ(car.GetAbilityCount(), 1); }},
        {"ability plus", "b", "glow4", PLAYER, true, true, {"update_bonus_list plus"},
         {"redraw_abilities", "show_message sposobnost+1!"}, [](CPPlayerCar& car) { EXPECT_EQ(car.GetAbilityCount(), 3); }},
        {"gloom portal", "b", "portal_a", DAY, true, true, {"update_bonus_list gloom"}, {},
         [](CPPlayerCar& car) {
             EXPECT_TRUE(car.IsGloom());
             EXPECT_FALSE(car.IsVisible()) << "a computer car vanishes while the followed car is outside";
         }},
        {"light on the night side", "light", "", NIGHT, true, false, {}, {},
         [](CPPlayerCar& car) {
             EXPECT_TRUE(car.IsLocked());
             EXPECT_TRUE(car.IsHeld());
             EXPECT_EQ(car.GetHoldTimer(), 0.0f);
         }},
        {"light passes the day side", "light", "", DAY, true, false, {}, {},
         [](CPPlayerCar& car) { EXPECT_FALSE(car.IsLocked()); }},
        {"beacon on the day side", "b", "v_bii", DAY, true, false, {}, {},
         [](CPPlayerCar& car) { EXPECT_EQ(car.GetTimeBonus(), 4.0f); }},
        {"beacon passes the night side", "b", "v_bii", NIGHT, true, false, {}, {},
         [](CPPlayerCar& car) { EXPECT_EQ(car.GetTimeBonus(), 0.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_gameData->ClearBonusList();
        m_sounds.clear();
        m_launcher.shots.clear();
        // A case without its sound still has its bonus taken and its messages sent. Only the
        // effect that the sound gates is skipped: repair leaves damage at 50, and speed-up leaves
        // the throttle alone.
        if (!c.hasSound)
            m_existingSounds.clear();
        CPRef<CPPlayerCar> car = Racer(c.kind);
        car->SetDamageValue(50.0f);
        car->SetAbilityCount(2);
        car->SetControls(1.0f, 0.2f);
        Bonus(c.bonusName, c.part);

        car->CheckBonuses();
        EXPECT_EQ(m_gameData->GetBonusList().empty(), c.isTaken);
        EXPECT_EQ(Sent("main"), c.toMain);
        EXPECT_EQ(Sent("game_interface"), c.toScreen);
        c.check(*car);
        // The sound list is put back after every case, because the cases that test a missing sound
        // clear it.
        m_existingSounds = {"chik", "bonus_fast", "bonus_slow", "bonus_minus", "bonus_plus", "enter_sumrak"};
    }
}

// At the maximum of 3, the ability plus bonus adds nothing, yet it still shows its message and
// leaves the list. Unlike the row in PickUpRows, no redraw_abilities is sent.
TEST_F(PPlayerCarBonusTest, AbilityPlusAtTheMaximumStillShowsAndGoes) {
    CPRef<CPPlayerCar> car = Racer(PLAYER);
    car->SetAbilityCount(3);
    Bonus("b", "glow4");
    car->CheckBonuses();
    EXPECT_EQ(car->GetAbilityCount(), 3);
    EXPECT_EQ(Sent("game_interface"), std::vector<std::string>({"show_message sposobnost+1!"}));
    EXPECT_TRUE(m_gameData->GetBonusList().empty());
}

TEST_F(PPlayerCarBonusTest, OnlyWhatTouchesAndOnlyWhileTheRaceRuns) {
    CPRef<CPPlayerCar> car = Racer(PLAYER);
    Bonus("bonus_remont", "", D3DXVECTOR3(0.7f, 0, 0));   // (1 + 0.001) / 3.3 < 0.7
    Bonus("bonus_remont", "", D3DXVECTOR3(0.3f, 0, 0));
    // While the race is stopped, CheckBonuses takes nothing, even a bonus the car touches.
    m_level->SetRaceRunning(false);
    car->CheckBonuses();
    EXPECT_EQ(m_gameData->GetBonusList().size(), 2u);
    m_level->SetRaceRunning(true);
    car->CheckBonuses();
    ASSERT_EQ(m_gameData->GetBonusList().size(), 1u);
    // Only the bonus at 0.3 touches the car. The one at 0.7 stays, and GetBonusCount still counts
    // both.
    EXPECT_EQ(m_gameData->GetBonusList().front().object->GetPosition().x, 0.7f);
    EXPECT_EQ(m_gameData->GetBonusCount(), 2) << "taking a bonus leaves the counter";
}

TEST_F(PPlayerCarBonusTest, EveryTouchedBonusGoesInOneWalk) {
    CPRef<CPPlayerCar> car = Racer(PLAYER);
    Bonus("bonus_remont", "");
    Bonus("b", "glow6");
    Bonus("bonus_remont", "");
    car->CheckBonuses();
    EXPECT_TRUE(m_gameData->GetBonusList().empty());
    // All three touched bonuses are taken in a single CheckBonuses call, and each sends its own
    // message to main.
    EXPECT_EQ(Sent("main").size(), 3u);
}

TEST_F(PPlayerCarBonusTest, TwoCarsOnePickUp) {
    CPRef<CPPlayerCar> first = Racer(DAY);
    CPRef<CPPlayerCar> second = Racer(NIGHT);
    Bonus("b", "glow6");
    first->SetAbilityCount(1);
    second->SetAbilityCount(1);
    // The first car takes the only ability minus bonus and drops from 1 to 0 abilities. The second
    // car then finds the list empty and keeps its 1.
    first->CheckBonuses();
    second->CheckBonuses();
    EXPECT_EQ(first->GetAbilityCount(), 0);
    EXPECT_EQ(second->GetAbilityCount(), 1);
}

// The sphere's and the halo's limits count the world's seconds of the car's updates. The level
// gives a computer car the world's time of each frame, which a long frame (a slow machine) cuts
// to 0.05 s, so a frame of 0.4 s counts 0.05 s towards them, as it does for the race.
TEST_F(PPlayerCarBonusTest, SpherePushesTenTimesARun) {
    for (const float frameTime : {0.05f, 0.4f}) {
        SCOPED_TRACE(frameTime);
        m_recording->ClearImpulses();
        m_gameData->ClearBonusList();
        CPRef<CPPlayerCar> car = Racer(NIGHT);
        Bonus("b", "sphera");
        const auto frames = [&](const D3DXVECTOR3& at, int count) {
            car->SetPosition(at);
            car->UpdateTransforms();
            for (int i = 0; i < count; ++i)
                ComputerCarFrame(*car, frameTime);
        };
        const D3DXVECTOR3 touching(0.5f, 0.25f, 0.125f), away(50.0f, 0.0f, 0.125f);
        // Twelve touching frames give ten pushes, the cap of a run. The last two frames come 0.05
        // s and 0.1 s after the tenth push.
        frames(touching, 12);
        ASSERT_EQ(Impulses().size(), 10u);
        // At rest the push is only upwards, twice the mass.
        EXPECT_EQ(Impulses()[0].impulse, D3DXVECTOR3(0, 0, 40.0f));
        EXPECT_EQ(m_gameData->GetBonusList().size(), 1u) << "a sphere stays";
        // Back within a second of the world after the last push: the run goes on.
        frames(away, 15);
        // The time since the last push is 0.1 s from the last two touching frames, plus 15 × 0.05
        // s away, plus 0.05 s for this frame. That makes 0.9 s, which is still inside the run.
        frames(touching, 1);
        EXPECT_EQ(Impulses().size(), 10u) << "0.9 s of the world after the last push";
        // Twenty more frames away add 1.0 s, so the touch after them starts a new run.
        frames(away, 20);
        frames(touching, 1);
        EXPECT_EQ(Impulses().size(), 11u) << "a new run after a second";
    }
}

TEST_F(PPlayerCarBonusTest, HaloPushesAwayAtMostFourHundredAndFiveTimesASecond) {
    CPRef<CPPlayerCar> car = Racer(DAY);
    car->SetPosition({0, 0, 0.1f});
    car->UpdateTransforms();
    CPRef<CPGameObject> halo = Bonus("halo", "", D3DXVECTOR3(0.2f, 0, 0.1f));
    // The car sits at x = 0 and the halo at x = 0.2. The push is (0 - 0.2) × 100 = -20 along x. It
    // also starts one "wall" particle and gives a time bonus of 4.
    ComputerCarFrame(*car, 0.05f);
    ASSERT_EQ(Impulses().size(), 1u);
    EXPECT_NEAR(Impulses()[0].impulse.x, -20.0f, 1e-3f) << "(car - centre) x 100";
    EXPECT_EQ(CountParticles("wall"), 1);
    EXPECT_EQ(car->GetTimeBonus(), 4.0f);
    // These two frames come 0.05 s and 0.1 s after the push, so no new push is made.
    ComputerCarFrame(*car, 0.05f);
    ComputerCarFrame(*car, 0.05f);
    EXPECT_EQ(Impulses().size(), 1u) << "within 0.2 s of the last push";

    // Far from the centre (a wide halo) the push is cut to 400.
    m_gameData->ClearBonusList();
    CPRef<CPGameObject> wide = new CPGameObject("halo");
    wide->CopyBoundingBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(30, 30, 1)));
    // The car is now 10 from the centre of the wide halo. That would make the push 1000 long, and
    // it is cut to 400.
    wide->SetPosition({10, 0, 0.1f});
    wide->UpdateTransforms();
    m_gameData->AddBonus(wide, 0);
    for (int i = 0; i < 3; ++i)
        ComputerCarFrame(*car, 0.05f);
    ASSERT_EQ(Impulses().size(), 2u);
    EXPECT_NEAR(D3DXVec3Length(&Impulses()[1].impulse), 400.0f, 1e-2f);

    // Held against the halo for 1 s of the world, in frames of 0.05 s and of 0.4 s: five pushes.
    for (const float frameTime : {0.05f, 0.4f}) {
        SCOPED_TRACE(frameTime);
        m_recording->ClearImpulses();
        // Twenty frames make 1 s of world time, whether each frame is 0.05 s or 0.4 s, since the
        // longer frame is cut to 0.05 s. Both lengths give five pushes.
        CPRef<CPPlayerCar> held = Racer(DAY);
        for (int i = 0; i < 20; ++i)
            ComputerCarFrame(*held, frameTime);
        EXPECT_EQ(Impulses().size(), 5u);
    }
}

TEST_F(PPlayerCarBonusTest, HoldOfASpeedUpEndsPastFourSeconds) {
    CPRef<CPPlayerCar> car = Racer(PLAYER);
    Bonus("b", "glow3");
    // Update(0) takes the speed-up, which sets the hold timer to 2.0. The two updates of 1 s then
    // bring it to 4.0.
    car->Update(0.0f);
    ASSERT_TRUE(car->IsThrottleCut());
    car->Update(1.0f);
    car->Update(1.0f);
    EXPECT_TRUE(car->IsHeld()) << "the timer at 4.0 does not end it";
    car->Update(0.01f);
    EXPECT_FALSE(car->IsHeld());
    EXPECT_FALSE(car->IsThrottleCut());
    EXPECT_FALSE(car->IsLocked());
}

TEST_F(PPlayerCarBonusTest, GloomSparksFollowTheParticleSetting) {
    CPRef<CPRender> render = new CPRender();
    CPRef<CPPlayerCar> followed = Racer(PLAYER);
    m_level->SetPlayerCar(followed.Get());
    CPRef<CPPlayerCar> other = Racer(DAY);
    Bonus("b", "portal_a");
    followed->CheckBonuses();
    EXPECT_TRUE(followed->IsGloom());
    // The followed car entering the gloom sets the render's motion blur to 0.3 with an alpha of
    // 150.
    EXPECT_EQ(render->GetMotionBlurAmount(), 0.3f);
    EXPECT_EQ(render->GetMotionBlurAlpha(), 150);
    Bonus("b", "portal_a", D3DXVECTOR3(0, 0, 0));
    other->CheckBonuses();
    ASSERT_TRUE(other->IsGloom());

    const struct {
        int psystems;
        int sparks;
    } cases[] = {{25, 60}, {10, 24}, {7, 16}, {0, 0}, {-3, 0}};
    // The spark counts match g_psystems × 2.4 cut down to a whole number: 25 gives 60, 10 gives
    // 24, and 7 gives 16. At zero or below there are no sparks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.psystems);
        g_psystems = c.psystems;
        m_particles.clear();
        other->Update(0.01f);
        EXPECT_EQ(CountParticles("iskra3blue"), c.sparks);
        EXPECT_TRUE(other->IsVisible()) << "seen from inside the gloom";
    }
    // The gloom of the followed car ends with its screen after 15 s, and the extra cars come.
    followed->Update(15.0f);
    // Update(15.0f) ends the followed car's gloom. The motion blur goes back to 0 with an alpha of
    // 255, and the level turns the extra cars on.
    EXPECT_FALSE(followed->IsGloom());
    EXPECT_EQ(render->GetMotionBlur(), 0);
    EXPECT_EQ(render->GetMotionBlurAlpha(), 255);
    EXPECT_TRUE(m_level->IsExtraCarsOn());
    // The test drops its own reference before collecting, so the render it made is released within
    // the test.
    render = nullptr;
    CollectGarbage();
}

// Each case takes the slow-down, sets a speed on the body, and then passes time in updates of at
// most 1 s. For 3.9 s that is 1, 1, 1 and 0.9.
TEST_F(PPlayerCarBonusTest, SlowDownEndsBelowTenOrAfterFourSeconds) {
    struct Case {
        const char* name;
        float speed;
        float seconds;
        bool isSlow;
    };
    const Case cases[] = {
        {"a car standing still is below 10 at once", 0.0f, 0.1f, false},
        {"fast, within the four seconds", 20.0f, 3.9f, true},
        {"fast, four seconds up", 20.0f, 4.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPRef<CPPlayerCar> car = Racer(PLAYER);
        Bonus("b", "glow2");
        car->CheckBonuses();
        ASSERT_TRUE(car->IsSlow());
        // The vehicle takes its speed from its body in a physics step.
        car->GetPhysicData()->GetRigidBody()->SetVelocity(D3DXVECTOR3(0, -c.speed, 0));
        Frame(CPPhysics::STEP);
        const D3DXVECTOR3 velocity = car->GetVelocity();
        ASSERT_NEAR(D3DXVec3Length(&velocity), c.speed, 0.1f);
        for (float left = c.seconds; left > 0.0f; left -= 1.0f)
            car->Update(std::min(left, 1.0f));
        // Standing still ends the slow-down at once, below 10. At 20 it lasts through 3.9 s and
        // ends once 4.0 s have passed.
        EXPECT_EQ(car->IsSlow(), c.isSlow);
    }
}

}  // namespace
