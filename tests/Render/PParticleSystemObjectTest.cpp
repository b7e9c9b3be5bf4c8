// Particle-system objects: "psystem" entries of descriptions (the snow entries and the
// `weather` setting, the parent rule), parameter lines, and what every such object carries.
#include "Render/PParticleSystemObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Core/GameObject/PGameObject.h"
#include "ParticleTestSupport.h"
#include "Render/PParticleSystem.h"

namespace {

// Sets the global g_weather for the lifetime of the object, and restores it to 1 (not to the
// earlier value) when destroyed.
struct SWeather {
    explicit SWeather(int weather) { g_weather = weather; }
    ~SWeather() { g_weather = 1; }
};

// dynamic_cast yields nullptr when the representation is not a CPParticleSystem.
CPParticleSystem* SystemOf(const CPRef<CPGameObject>& object) {
    return dynamic_cast<CPParticleSystem*>(object->GetRepresentation());
}

// A description's root "car" with the direct child "body", which has the child "wheel".
CPRef<CPGameObject> Tree() {
    CPRef<CPGameObject> root = new CPGameObject("car");
    CPRef<CPGameObject> body = new CPGameObject("body");
    body->AddChild(new CPGameObject("wheel"));
    root->AddChild(body);
    return root;
}

class PParticleSystemObjectTest : public ::testing::Test {
protected:
    // Registers the stage lines "smoke" and "fire" in the test particle set before any test body
    // runs, so entries can resolve those names.
    PParticleSystemObjectTest() { m_particles.AddStages("smoke smoke 1 1 0 1 1 0 0 0 1\nfire fire 1 1 0 1 1 0 0 0 1\n"); }
    CTestParticles m_particles;
};

// With weather 0, entries named "snow", "snow2" and "snow3" are dropped. "snow4", other names, and
// "snow" used as a stage name are not dropped. With weather 1, every snow entry is made.
TEST_F(PParticleSystemObjectTest, SnowEntriesAreSkippedOnlyWithoutWeather) {
    const struct {
        int weather;
        const char* entry;
        bool isMade;
    } cases[] = {
        {0, "snow2,car,0,0,0,0.1,smoke", false}, {0, "snow,car,0,0,0,0.1", false},
        {0, "snow3,car,0,0,0,0.1", false},       {0, "snow4,car,0,0,0,0.1,smoke", true},
        {0, "rain,car,0,0,0,0.1,smoke", true},   {0, "fire,car,0,0,0,0.1,snow", true},
        {1, "snow,car,0,0,0,0.1,smoke", true},   {1, "snow2,car,0,0,0,0.1,smoke", true},
        {1, "snow3,car,0,0,0,0.1,smoke", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        SWeather weather(c.weather);
        CPRef<CPGameObject> root = Tree();
        EXPECT_EQ(AddParticleSystemEntry(root, c.entry), c.isMade);
        // A made system becomes a second child of the root, next to "body".
        EXPECT_EQ(root->GetChildren().size(), c.isMade ? 2u : 1u);
    }
}

TEST_F(PParticleSystemObjectTest, EntryMakesAPlacedSystemUnderTheRootOrADirectChild) {
    CPRef<CPGameObject> root = Tree();
    // The fields are: name, parent, x, y, z, emit interval, then stage names. The unknown "ghost"
    // is kept in the names but does not become a stage, which gives 3 names and 2 stages.
    EXPECT_TRUE(AddParticleSystemEntry(root, "exhaust,car,1.5,-2,0.25,0.05,smoke,ghost,fire"));
    EXPECT_TRUE(AddParticleSystemEntry(root, "steam,body,0,0,1,0.2,smoke"));
    // "wheel" is deeper than a direct child: dropped.
    EXPECT_FALSE(AddParticleSystemEntry(root, "spray,wheel,0,0,0,0.2,smoke"));
    EXPECT_FALSE(AddParticleSystemEntry(root, "dust,nobody,0,0,0,0.2,smoke"));

    ASSERT_EQ(root->GetChildren().size(), 2u);
    // Index 1 because "body" is the root's first child.
    CPRef<CPGameObject> exhaust = root->GetChildren()[1];
    EXPECT_EQ(exhaust->GetName(), "exhaust");
    EXPECT_EQ(exhaust->GetPosition(), D3DXVECTOR3(1.5f, -2, 0.25f));
    EXPECT_EQ(exhaust->GetRepresentationKind(), CPGameObject::REPRESENTATION_PARTICLE_SYSTEM);
    EXPECT_FALSE(exhaust->IsShadowCaster());
    EXPECT_EQ(exhaust->GetOwnBox().GetCentre(), D3DXVECTOR3(0, 0, 0));
    // A particle-system object gets an own box centred at the origin with half-size 0.5, and it
    // casts no shadow.
    EXPECT_EQ(exhaust->GetOwnBox().GetHalfSize(), D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    CPParticleSystem* system = SystemOf(exhaust);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetOwner(), exhaust.Get());
    EXPECT_FLOAT_EQ(system->GetEmitInterval(), 0.05f);
    EXPECT_EQ(system->GetNames(), (std::vector<std::string>{"smoke", "ghost", "fire"}));
    ASSERT_EQ(system->GetStages().size(), 2u);
    // Not activated: it starts with its tree.
    EXPECT_FALSE(system->IsRunning());

    CPRef<CPGameObject> body = root->GetChild("body");
    ASSERT_EQ(body->GetChildren().size(), 2u);
    EXPECT_EQ(body->GetChildren()[1]->GetName(), "steam");
    EXPECT_EQ(root->GetChild("body")->GetChild("wheel")->GetChildren().size(), 0u);
}

TEST_F(PParticleSystemObjectTest, ParameterLinesArePlacedAndActivated) {
    // The kernel exists before the systems are made and is reset only after both have been
    // deactivated.
    auto kernel = std::make_unique<CPTaskKernel>();
    // The fields are: name, x, y, z, interval, then stage names. Objects made from parameter lines
    // start running with priority 200, unlike description entries.
    CPRef<CPGameObject> fire = MakeParticleSystemFromParams("fire, 1, 2, 3, 0.075f, smoke, fire");
    EXPECT_EQ(fire->GetName(), "fire");
    EXPECT_EQ(fire->GetPosition(), D3DXVECTOR3(1, 2, 3));
    CPParticleSystem* system = SystemOf(fire);
    ASSERT_NE(system, nullptr);
    EXPECT_FLOAT_EQ(system->GetEmitInterval(), 0.075f);   // atof stops at the letter
    EXPECT_EQ(system->GetStages().size(), 2u);
    EXPECT_TRUE(system->IsRunning());
    EXPECT_EQ(system->GetPriority(), 200);

    // A line with only a name gives position zero, interval 0 and no stage names.
    CPRef<CPGameObject> bare = MakeParticleSystemFromParams("bare");
    EXPECT_EQ(bare->GetPosition(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(SystemOf(bare)->GetEmitInterval(), 0.0f);
    EXPECT_TRUE(SystemOf(bare)->GetNames().empty());

    // Takes the name, the stage names and the interval directly.
    EXPECT_EQ(MakeParticleSystemObject("psystem", {"fire"}, 0.5f)->GetName(), "psystem");
    fire->Deactivate();
    bare->Deactivate();
    kernel.reset();
    CollectGarbage();
}

}  // namespace
