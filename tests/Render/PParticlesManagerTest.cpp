#include "Render/PParticlesManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/PObject.h"
#include "Render/PParticleSystem.h"
#include "RenderTestSupport.h"

namespace {

void PutTables(const CTempDataFolder& data, bool withFlames) {
    data.Put("Data/particles.dat", "fire fire.tga add.fx 4 4 0 0 0\nsmoke smoke.tga particle.fx 1 1 0 0 0\n");
    data.Put("Data/spots.dat", "scorch scorch.tga spot.fx 1 1 0 0 0\n");
    data.Put("Data/particlesystems.dat",
             "burn fire 1 0.5 0.2 1 2 20 0 0 1 0 0 0.5 0.1 0.1 0\n"
             "burn_smoke smoke 2 1 0.5 1 1 30 0 0 1 0 0 0.2 0 0 0\n");
    if (withFlames)
        data.Put("Data/flames.dat", "burn,burn_smoke;0.1;4;2.5\nburn;0.05;0;1\n");
}

TEST(PParticlesManager, StartReadsTheTablesAndMakesTheFlameSystems) {
    CTempDataFolder data;
    PutTables(data, true);
    {
        CPRef<CPParticlesManager> manager = new CPParticlesManager();
        ASSERT_TRUE(manager->Start());
        EXPECT_TRUE(manager->IsRunning());
        EXPECT_NE(manager->GetTables().FindType("fire"), nullptr);
        EXPECT_NE(manager->GetTables().FindType("scorch"), nullptr);
        EXPECT_NE(manager->GetTables().FindSystem("burn_smoke"), nullptr);
        ASSERT_EQ(manager->GetFlameCount(), 2);

        CPRef<CPParticleSystem> flame = manager->CloneFlame(0);
        ASSERT_TRUE(flame);
        EXPECT_EQ(flame->GetOwner(), nullptr);
        EXPECT_EQ(flame->GetNames(), std::vector<std::string>({"burn", "burn_smoke"}));
        EXPECT_FLOAT_EQ(flame->GetEmitInterval(), 0.1f);
        EXPECT_FLOAT_EQ(flame->GetDuration(), 4.0f);
        EXPECT_FLOAT_EQ(flame->GetDamage(), 2.5f);
        EXPECT_FLOAT_EQ(manager->CloneFlame(1)->GetEmitInterval(), 0.05f);
        EXPECT_FALSE(manager->CloneFlame(2));

        // A second start reads nothing again.
        EXPECT_FALSE(manager->Start());
        EXPECT_EQ(manager->GetFlameCount(), 2);
    }
    CollectGarbage();
}

TEST(PParticlesManager, AMissingTableFailsTheStartAndKeepsWhatWasRead) {
    CTempDataFolder data;
    PutTables(data, false);
    {
        CPRef<CPParticlesManager> manager = new CPParticlesManager();
        EXPECT_FALSE(manager->Start());
        EXPECT_FALSE(manager->IsRunning());
        EXPECT_NE(manager->GetTables().FindSystem("burn"), nullptr);
        EXPECT_EQ(manager->GetFlameCount(), 0);
    }
    CollectGarbage();
}

}  // namespace
