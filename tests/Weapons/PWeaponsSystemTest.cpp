// The weapon table and the pools: how lines become templates, which shot Fire launches, and
// how the frame's walk steps, draws and returns the shots.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Vehicles/PPhysics.h"

#include "Weapons/PMineShot.h"
#include "Weapons/PSExplosionShot.h"
#include "Weapons/PSparksShot.h"
#include "Weapons/PWeaponsSystem.h"
#include "WeaponsTestSupport.h"

using namespace weapontest;

namespace {

// A mine that lives 0.08 s (two frames of 0.05 s, the longest the world counts) and, with the
// timer, fires "boom" as it ends.
constexpr const char* TIMER_MINE = "mine1 mine boom;0.08;timer;none\n";
constexpr const char* SPARKS = "boom sparks spark;0;0.1;1;10;0;1;none\n";

class WeaponsSystemTest : public WeaponsFixture {
protected:
    void SetUp() override {
        WeaponsFixture::SetUp();
        system = new CPWeaponsSystem();
    }
    void TearDown() override {
        system = nullptr;
        CollectGarbage();
        WeaponsFixture::TearDown();
    }

    void Read(const std::string& table) { system->ReadTable(table.data(), table.size()); }
    std::size_t PoolSize(const std::string& name) const {
        const CPWeaponsSystem::Pool* pool = system->FindPool(name);
        return pool ? pool->size() : 0;
    }
    void Fire(const std::string& name) {
        system->Fire(name, V(0, 0, 0), V(0, 0, 1), -1.0f, nullptr, nullptr);
    }
    void Frame(float seconds) {
        g_deltaTime = seconds;
        system->Update();
    }

    CPRef<CPWeaponsSystem> system;
};

TEST_F(WeaponsSystemTest, TableLinesBecomeTemplatesAndBadLinesAreLeftOut) {
    Read("// a comment line\n"
         "/* a block\n"
         "   mine0 mine boom;1;timer;none\n"
         "*/\n"
         "   mine1 mine boom; 0.5 ;timer ;none   \n"   // spaces between fields vanish
         "\"big gun\" sparks spark;0;0.1;1;10;0;1;\"snd 1.wav,2d\"\n"
         "dup mine a;1;timer;none\n"
         "dup mine b;2;x;none\n"
         "odd nosuchtype a;b;c\n"
         "short sparks spark;0;0.1\n"
         "badbonus bonus box;a;b;c;1;gold;none\n");
    EXPECT_EQ(PoolSize("mine0"), 0u);
    ASSERT_EQ(PoolSize("mine1"), 1u);
    auto* mine = dynamic_cast<CPMineShot*>(system->FindPool("mine1")->front().Get());
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->HasTimer());

    ASSERT_EQ(PoolSize("big gun"), 1u);
    const CPShot& gun = *system->FindPool("big gun")->front();
    EXPECT_EQ(gun.GetSoundFileName(), "snd 1.wav");
    EXPECT_TRUE(gun.IsFlatSound());

    EXPECT_EQ(PoolSize("dup"), 2u);
    for (const char* rejected : {"odd", "short", "badbonus"}) {
        EXPECT_EQ(PoolSize(rejected), 0u) << rejected;
        Fire(rejected);
    }
    EXPECT_TRUE(system->GetActiveShots().empty());
}

TEST_F(WeaponsSystemTest, ALineNeedsEveryPositionItsTypeReadsAndTheSoundMayBeTheLastOfThem) {
    // Lightning-like: the gauss beam reads 0 to 7 and its sound; with 8 parameters the eighth
    // (the impact weapon) is the sound as well, with 9 the sound is the ninth.
    EXPECT_FALSE(CPWeaponsSystem::CreateShot("g", "gauss", "enemy;400;1;0.5;t.dds;f.fx;100"));
    const CPRef<CPShot> eight = CPWeaponsSystem::CreateShot("g", "gauss", "enemy;400;1;0.5;t.dds;f.fx;100;sparks");
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->GetSoundFileName(), "sparks");
    const CPRef<CPShot> nine = CPWeaponsSystem::CreateShot("g", "gauss", "enemy;400;1;0.5;t.dds;f.fx;100;sparks;g.wav");
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->GetSoundFileName(), "g.wav");
    // Debris and splashes without a sound read none: their own positions are enough.
    EXPECT_TRUE(CPWeaponsSystem::CreateShot("b", "blood", "drop;x;2;0.1;0.3;10"));
    EXPECT_FALSE(CPWeaponsSystem::CreateShot("b", "blood", "drop;x;2;0.1;0.3"));
    // Data that would hang, divide by zero, never end or ask for more memory than there is
    // (the atlases of 160 GB and of 2^62 frames are refused before they are made).
    for (const auto& [type, parameters] : std::initializer_list<std::pair<const char*, const char*>>{
             {"rocket", "m;p;10;1;boom;smoke;1;1;0;0;none"},
             {"plazma", "1;3;4;0;t.dds;f.fx;1;0;2;0.1;end;none"},
             {"gib1", "m;0;smoke;1;1;0.1;0;3"},
             {"blood", "drop;x;2;0.1;0;10"},
             {"s_explosion", "t.dds;;x;1;1;1;4;4;0;4;2;0.5;0.5;1,1,1;a;1;b;1;g;none"},
             {"s_explosion", "t.dds;;x;1;1;1;4;4;inf;4;2;0.5;0.5;1,1,1;a;1;b;1;g;none"},
             {"s_explosion", "t.dds;;x;1;1;1;4;4;nan;4;2;0.5;0.5;1,1,1;a;1;b;1;g;none"},
             {"s_explosion", "t.dds;;x;1;1;1;100000;100000;16;4;2;0.5;0.5;1,1,1;a;1;b;1;g;none"},
             {"s_explosion", "t.dds;;x;1;1;1;2147483647;2147483647;16;4;2;0.5;0.5;1,1,1;a;1;b;1;g;none"}})
        EXPECT_FALSE(CPWeaponsSystem::CreateShot("w", type, parameters)) << type << " " << parameters;
    // An empty atlas is a valid explosion: it ends at once.
    EXPECT_TRUE(CPWeaponsSystem::CreateShot("w", "s_explosion", "t.dds;;x;1;1;1;0;0;0;4;2;0.5;0.5;1,1,1;a;1;b;1;g;none"));
}

TEST_F(WeaponsSystemTest, FireClonesALoneTemplateAndReusesSpentShotsLastSpentFirst) {
    Read(TIMER_MINE);
    const CPRef<CPShot> templateShot = system->FindPool("mine1")->front();
    Fire("mine1");
    ASSERT_EQ(system->GetActiveShots().size(), 1u);
    const CPRef<CPShot> first = system->GetActiveShots()[0];
    EXPECT_NE(first, templateShot);
    EXPECT_EQ(PoolSize("mine1"), 1u);

    Frame(0.05f);
    Fire("mine1");   // the first still flies: a second clone
    const CPRef<CPShot> second = system->GetActiveShots()[1];
    EXPECT_NE(second, first);
    Frame(0.05f);    // the first ends
    Frame(0.05f);    // the second ends after it
    EXPECT_TRUE(system->GetActiveShots().empty());
    ASSERT_EQ(PoolSize("mine1"), 3u);
    EXPECT_EQ(system->FindPool("mine1")->front(), templateShot);

    Fire("mine1");
    EXPECT_EQ(system->GetActiveShots()[0], second);
    Fire("mine1");
    EXPECT_EQ(system->GetActiveShots()[1], first);
    EXPECT_EQ(PoolSize("mine1"), 1u);
}

// A name the table lacks fires nothing, makes no pool, and is named once in the log however
// often it is fired (cars fire every frame); an empty name is not reported.
TEST_F(WeaponsSystemTest, ANameOutsideTheTableFiresNothingAndIsReportedOnce) {
    Read(SPARKS);
    std::vector<std::string> lines;
    const CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
    for (const char* name : {"bom", "bom", "", "Boom", "bom"})
        Fire(name);
    Fire("boom");
    GetLog()->SetSink(previous);
    EXPECT_EQ(lines, (std::vector<std::string>{"[Weapons] weapon \"bom\": not in Data\\weapons.dat",
                                               "[Weapons] weapon \"Boom\": not in Data\\weapons.dat"}));
    EXPECT_EQ(system->GetActiveShots().size(), 1u);
    EXPECT_EQ(system->FindPool("bom"), nullptr);
    EXPECT_EQ(system->FindPool(""), nullptr);
}

TEST_F(WeaponsSystemTest, ARepeatedNameHandsOutItsLaterTemplatesBeforeCloning) {
    Read("dup mine a;1;x;none\ndup mine b;2;x;none\ndup mine c;3;x;none\n");
    const CPWeaponsSystem::Pool pool = *system->FindPool("dup");
    Fire("dup");
    Fire("dup");
    Fire("dup");
    const auto& active = system->GetActiveShots();
    ASSERT_EQ(active.size(), 3u);
    EXPECT_EQ(active[0], pool[2]);
    EXPECT_EQ(active[1], pool[1]);
    EXPECT_NE(active[2], pool[0]);   // a clone of the first template
}

TEST_F(WeaponsSystemTest, AShotFiredDuringTheWalkRunsInTheSameFrame) {
    Read(std::string(TIMER_MINE) + SPARKS);
    Fire("mine1");
    Frame(0.05f);
    ASSERT_EQ(system->GetActiveShots().size(), 1u);
    Frame(0.05f);
    // The mine fired "boom" as it ended; the sparks were launched, stepped (they end at once)
    // and returned to their pool within the same walk.
    EXPECT_TRUE(system->GetActiveShots().empty());
    EXPECT_EQ(PoolSize("mine1"), 2u);
    EXPECT_EQ(PoolSize("boom"), 2u);
}

// The walk gives every shot the world's time of the frame: at most 0.05 s, and none for a frame
// time that is not a finite number from 0 up. Here no physics exists, as in the menus. A mine of
// 0.09 s lies through a frame of 0.3 s and through frames of no time, and ends in the frame that
// brings its world's time past 0.09 s.
TEST_F(WeaponsSystemTest, TheWalkStepsTheShotsByTheWorldsTimeOfTheFrame) {
    ASSERT_EQ(CPPhysics::GetInstance(), nullptr);
    Read("mine1 mine boom;0.09;timer;none\n");
    Fire("mine1");
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float frame;
        bool isLying;
    } frames[] = {{0.3f, true}, {std::numeric_limits<float>::quiet_NaN(), true}, {-1.0f, true},
                  {-infinity, true}, {infinity, true}, {0.0f, true}, {0.05f, false}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        Frame(f.frame);
        EXPECT_EQ(system->GetActiveShots().size(), f.isLying ? 1u : 0u);
    }
}

// An explosion with an empty atlas (it ends at once) throwing the debris weapons listed.
std::string Explosion(const std::string& name, const std::string& debris) {
    return name + " s_explosion t.dds;" + debris + ";x;1;1;1;0;0;0;1;0;0;0;1,1,1;a;0;b;0;g;none\n";
}

// A mine that lies 100 s and fires nothing: it counts the launches of the shot that fires it.
constexpr const char* PROBE = "probe mine ;100;x;none\n";

// Explosions each throwing every other one as debris, named e, f, g...
std::string ExplosionsNamingEachOther(int count) {
    std::string table;
    for (int i = 0; i < count; ++i) {
        std::string debris;
        for (int j = 0; j < count; ++j) {
            if (j == i)
                continue;
            if (!debris.empty())
                debris += ',';
            debris += static_cast<char>('e' + j);
        }
        table += Explosion(std::string(1, static_cast<char>('e' + i)), debris);
    }
    return table;
}

std::string SelfLine(const std::string& weapon) {
    return "[Weapons] weapon \"" + weapon +
           "\" fires itself through the shots it fires (Data\\weapons.dat is cyclic): the repeat is left out";
}

std::string BudgetLine(const std::string& weapon) {
    return "[Weapons] weapon \"" + weapon + "\" is left out: one launch or frame fires at most " +
           std::to_string(CPWeaponsSystem::SHOT_BUDGET) + " shots (Data\\weapons.dat)";
}

// Cyclic tables. A weapon fired again within its own launch, or by a shot that the same walk
// launched, would recurse without end or never finish the walk: the repeat is left out. A shot
// flying since an earlier frame may fire its own weapon as it ends: one new shot per expiry.
// And one launch, or one walk, fires at most the budget, however the table branches. Each
// weapon is named once. Steps: "F" fires e, "." steps one frame; the shots alive after each.
TEST_F(WeaponsSystemTest, CyclicTablesFireBoundedAndShotsMayComeBackInALaterFrame) {
    constexpr std::size_t B = CPWeaponsSystem::SHOT_BUDGET;
    const struct {
        const char* name;
        std::string table;
        const char* steps;
        float seconds;
        std::vector<std::size_t> alive;
        std::vector<std::string> lines;
        std::size_t made;   // in all, spent or flying at the end: later rounds and lifetimes reuse them
    } cases[] = {
        {"own debris", Explosion("e", "e,e"), "F.F.", 0.1f, {1, 0, 1, 0}, {SelfLine("e")}, 1},
        {"two explosions", Explosion("e", "f,f") + Explosion("f", "e"), "F.F.", 0.1f, {3, 0, 3, 0}, {SelfLine("e")}, 3},
        {"cycle of three", Explosion("e", "f") + Explosion("f", "g") + Explosion("g", "e"), "F.F.", 0.1f,
         {3, 0, 3, 0}, {SelfLine("e")}, 3},
        {"siblings", Explosion("e", "f,f") + Explosion("f", "g") + Explosion("g", ""), "F.F.", 0.1f, {5, 0, 5, 0},
         {}, 5},
        {"pick-up appearing as itself", "e bonus box;e;e;e;0;time;none\n", "F.F.", 0.1f, {1, 0, 1, 0},
         {SelfLine("e")}, 2},
        // Its first expiry brings one more pick-up, which expires in the same walk: no further one.
        {"lifetime-0 pick-up expiring into itself", std::string("e bonus box;probe;e;;0;money;none\n") + PROBE, "F.F.",
         0.1f, {2, 2, 4, 4}, {SelfLine("e")}, 6},
        {"mine of lifetime 0 ending as itself", "e mine e;0;timer;none\n", "F.F.", 0.1f, {1, 0, 1, 0},
         {SelfLine("e")}, 2},
        {"two mines of lifetime 0", "e mine f;0;timer;none\nf mine e;0;timer;none\n", "F.F.", 0.1f, {1, 0, 1, 0},
         {SelfLine("f")}, 2},
        // Twelve frames of 1/32 s, lifetimes of four: the shot keeps coming back, one at a time.
        {"pick-up that comes back", "e bonus box;;e;;0.125;money;none\n", "F............", 0.03125f,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}, 2},
        {"mine with a timer ending as itself", "e mine e;0.125;timer;none\n", "F............", 0.03125f,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}, 2},
        {"mine ending in an explosion that throws the mine", "e mine f;0.125;timer;none\n" + Explosion("f", "e"),
         "F............", 0.03125f, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}, 3},
        // 1,957 shots a launch without the budget (13,699 with 7 launches, one of each). Its
        // first shots go down the chain e, f ... k, whose debris all repeat the chain. Five
        // weapons are cut in the first launch, each named.
        {"seven explosions naming each other", ExplosionsNamingEachOther(7), "FF.F.", 0.1f, {B, 2 * B, 0, B, 0},
         {SelfLine("e"), SelfLine("f"), SelfLine("g"), SelfLine("h"), SelfLine("i"), SelfLine("j"), SelfLine("k"),
          BudgetLine("g"), BudgetLine("i"), BudgetLine("k"), BudgetLine("h"), BudgetLine("j")}, 2 * B},
        // The mines double with every expiry until a walk's budget holds them: each takes three
        // shots, its explosion and two mines. The walk that cuts a mine cuts an explosion too.
        {"mines coming back doubled", "e mine f;0.0625;timer;none\n" + Explosion("f", "e,e"), "F..........", 0.03125f,
         {1, 1, 2, 4, 8, 16, 32, 64, 128, 2 * (B / 3), 2 * (B / 3)}, {BudgetLine("e"), BudgetLine("f")}, 342},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        system = new CPWeaponsSystem();
        Read(c.table);
        std::vector<std::string> lines;
        const CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
        std::vector<std::size_t> alive;
        for (const char* step = c.steps; *step; ++step) {
            if (*step == 'F')
                Fire("e");
            else
                Frame(c.seconds);
            alive.push_back(system->GetActiveShots().size());
        }
        GetLog()->SetSink(previous);
        EXPECT_EQ(alive, c.alive);
        EXPECT_EQ(lines, c.lines);
        std::size_t made = alive.back();
        for (const auto& [name, pool] : system->GetPools())
            made += pool.size() - 1;
        EXPECT_EQ(made, c.made);
    }
}

std::string BoundLine(const std::string& weapon) {
    return "[Weapons] weapon \"" + weapon + "\" is left out: at most " +
           std::to_string(CPWeaponsSystem::SHOTS_ALIVE_BOUND) + " shots fly at once (Data\\weapons.dat)";
}

// An explosion throwing a pick-up that expires into the explosion again, and 254 shots that
// never end (a table found from outside): within every budget it adds 254 shots whenever the
// pick-up expires, 5,085 in 100 frames of 0.05 s and 50,805 in 1,000. The shots alive stop at
// the bound. What is fired beyond it is left out before it leaves its pool: every shot made
// stays flying or pooled. Near the bound the explosion and the pick-up still come back, each
// into the place the other left.
TEST_F(WeaponsSystemTest, ShotsAliveStopAtTheBoundWhateverTheTableAdds) {
    constexpr std::size_t BOUND = CPWeaponsSystem::SHOTS_ALIVE_BOUND;
    std::string debris = "r";
    for (int i = 0; i < 254; ++i)
        debris += ",p";
    const std::string comingBack = "e s_explosion t.dds;" + debris + ";x;1;1;1;4;4;16;1;1;0;0;1,1,1;a;1;b;1;g;none\n"
                                   "r bonus box;none;e;none;0.3;time;none\n";
    const std::vector<std::string> lines = {"[Weapons] weapon \"none\": not in Data\\weapons.dat", BoundLine("p")};
    for (const char* neverEnding :
         {"p bonus box;none;none;none;1e9;time;none\n", "p mine none;1e9;none;none\n"}) {
        SCOPED_TRACE(neverEnding);
        system = new CPWeaponsSystem();
        Read(comingBack + neverEnding);
        std::vector<std::string> seen;
        const CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { seen.push_back(line); });
        Fire("e");
        std::size_t most = 0;
        std::vector<std::size_t> alive;   // after 100, 200 and 400 frames
        for (int frame = 1; frame <= 400; ++frame) {
            Frame(0.05f);
            most = std::max(most, system->GetActiveShots().size());
            if (frame == 100 || frame == 200 || frame == 400)
                alive.push_back(system->GetActiveShots().size());
        }
        GetLog()->SetSink(previous);
        EXPECT_LE(most, BOUND);
        // One short: the pick-up that fired the explosion within the bound ends after it.
        EXPECT_EQ(alive, std::vector<std::size_t>(3, BOUND - 1));
        EXPECT_EQ(seen, lines);
        std::size_t made = alive.back();
        for (const auto& [name, pool] : system->GetPools())
            made += pool.size() - 1;
        EXPECT_EQ(made, BOUND);
    }
}

// At the bound a Fire is left out before its shot leaves the pool: the spent shot waits there
// for the next Fire once shots have ended, here because the race stopped.
TEST_F(WeaponsSystemTest, AFireBeyondTheBoundLeavesItsPoolAsItWas) {
    Read(std::string(SPARKS) + PROBE);
    Fire("boom");
    Frame(0.1f);
    const CPWeaponsSystem::Pool spent = *system->FindPool("boom");
    ASSERT_EQ(spent.size(), 2u);
    for (int i = 0; i < CPWeaponsSystem::SHOTS_ALIVE_BOUND; ++i)
        Fire("probe");
    std::vector<std::string> lines;
    const CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
    Fire("boom");
    Fire("boom");
    GetLog()->SetSink(previous);
    EXPECT_EQ(lines, std::vector<std::string>{BoundLine("boom")});
    EXPECT_EQ(system->GetActiveShots().size(), std::size_t(CPWeaponsSystem::SHOTS_ALIVE_BOUND));
    EXPECT_EQ(*system->FindPool("boom"), spent);
    system->ReleaseShots();
    Fire("boom");
    ASSERT_EQ(system->GetActiveShots().size(), 1u);
    EXPECT_EQ(system->GetActiveShots()[0], spent[1]);
}

// A car fires through one of its parts: its shots' rays pass the whole car. A spent shot waits
// in its pool without holding on to the car, which may leave the race meanwhile.
TEST_F(WeaponsSystemTest, AFlyingShotKnowsTheCarThatFiredItAndASpentOneLetsItGo) {
    Read(SPARKS);
    const CPRef<CPGameObject> car = new CPGameObject("car");
    const CPRef<CPGameObject> gun = new CPGameObject("gun");
    car->AddChild(gun);
    system->Fire("boom", V(0, 0, 0), V(0, 0, 1), -1.0f, gun, nullptr);
    ASSERT_EQ(system->GetActiveShots().size(), 1u);
    const CPRef<CPShot> shot = system->GetActiveShots()[0];
    EXPECT_EQ(shot->GetShooter(), car);
    Frame(0.1f);
    ASSERT_TRUE(system->GetActiveShots().empty());
    EXPECT_FALSE(shot->GetShooter());
}

TEST_F(WeaponsSystemTest, ReleaseShotsDropsTheFlyingShotsAndKeepsThePools) {
    Read(TIMER_MINE);
    Fire("mine1");
    Fire("mine1");
    system->ReleaseShots();
    EXPECT_TRUE(system->GetActiveShots().empty());
    EXPECT_EQ(PoolSize("mine1"), 1u);
    Fire("mine1");
    EXPECT_EQ(system->GetActiveShots().size(), 1u);
}

TEST_F(WeaponsSystemTest, TheSystemIsTheVehiclesLauncherWhileItLives) {
    EXPECT_EQ(CPWeaponLauncher::GetInstance(), system.Get());
    Read(TIMER_MINE);
    CPWeaponLauncher::GetInstance()->Fire("mine1", V(1, 2, 3), V(0, 0, 1), -1.0f, nullptr, nullptr);
    ASSERT_EQ(system->GetActiveShots().size(), 1u);
    EXPECT_EQ(system->GetActiveShots()[0]->GetPosition(), V(1, 2, 3));
    system = nullptr;
    CollectGarbage();
    EXPECT_EQ(CPWeaponLauncher::GetInstance(), nullptr);
}

}  // namespace
