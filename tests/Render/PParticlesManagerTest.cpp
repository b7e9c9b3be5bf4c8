/*
 * Exercises CPParticlesManager from Start through Emit, Update and Reset. Start loads the particle
 * tables from a temporary data folder and builds one render object per particle or spot type. It
 * also builds one particle system per flame line, which CloneFlame copies by index. Emit makes a
 * type live on its first particle. Update advances the live types, follows each request's next
 * stage, drops types left empty and queues the rest into the frame's block in live order.
 */
#include "Render/PParticlesManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Base/PLog.h"
#include "Core/Base/PObject.h"
#include "FrameTestSupport.h"
#include "ParticleTestSupport.h"
#include "Platform/System/Rand.h"
#include "Render/PBillboardList.h"
#include "Render/PIVBlock.h"
#include "Render/PParticleSystem.h"
#include "RenderTestSupport.h"

namespace {

// Writes the type, spot and system tables; with withFlames false, flames.dat is absent, so Start
// fails on its last file.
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
        // The CPRef lives in an inner scope so the manager is released before CollectGarbage runs
        // below.
        CPRef<CPParticlesManager> manager = new CPParticlesManager();
        ASSERT_TRUE(manager->Start());
        EXPECT_TRUE(manager->IsRunning());
        EXPECT_NE(manager->GetTables().FindType("fire"), nullptr);
        EXPECT_NE(manager->GetTables().FindType("scorch"), nullptr);
        EXPECT_NE(manager->GetTables().FindSystem("burn_smoke"), nullptr);
        ASSERT_EQ(manager->GetFlameCount(), 2);

        // Flame 0 is the first flames.dat line: systems burn and burn_smoke, interval 0.1,
        // duration 4, damage 2.5.
        CPRef<CPParticleSystem> flame = manager->CloneFlame(0);
        ASSERT_TRUE(flame);
        // A clone starts with no owner.
        EXPECT_EQ(flame->GetOwner(), nullptr);
        EXPECT_EQ(flame->GetNames(), std::vector<std::string>({"burn", "burn_smoke"}));
        EXPECT_FLOAT_EQ(flame->GetEmitInterval(), 0.1f);
        EXPECT_FLOAT_EQ(flame->GetDuration(), 4.0f);
        EXPECT_FLOAT_EQ(flame->GetDamage(), 2.5f);
        EXPECT_FLOAT_EQ(manager->CloneFlame(1)->GetEmitInterval(), 0.05f);
        // An index outside 0 to GetFlameCount() - 1 returns an empty reference.
        EXPECT_FALSE(manager->CloneFlame(2));
        EXPECT_FALSE(manager->CloneFlame(-1));

        // One type per line; spots are billboard lists.
        ASSERT_NE(manager->FindType("fire"), nullptr);
        // A type from the particle table is not a CPBillboardList, and its render object keeps the
        // parsed type, here with 4 atlas columns.
        EXPECT_EQ(dynamic_cast<CPBillboardList*>(manager->FindType("fire")), nullptr);
        EXPECT_EQ(manager->FindType("fire")->GetType().columns, 4);
        EXPECT_NE(dynamic_cast<CPBillboardList*>(manager->FindType("scorch")), nullptr);

        // A second start reads nothing again.
        EXPECT_FALSE(manager->Start());
        // The flame count stays 2, so the flames were not built a second time.
        EXPECT_EQ(manager->GetFlameCount(), 2);
    }
    CollectGarbage();
}

// flames.dat is missing, so Start returns false and the manager is not running. The types and
// systems read before the failure stay available, and no flames exist.
TEST(PParticlesManager, AMissingTableFailsTheStartAndKeepsWhatWasRead) {
    CTempDataFolder data;
    PutTables(data, false);
    {
        CPRef<CPParticlesManager> manager = new CPParticlesManager();
        EXPECT_FALSE(manager->Start());
        EXPECT_FALSE(manager->IsRunning());
        EXPECT_NE(manager->GetTables().FindSystem("burn"), nullptr);
        EXPECT_NE(manager->FindType("smoke"), nullptr);
        EXPECT_EQ(manager->GetFlameCount(), 0);
    }
    CollectGarbage();
}

TEST(PParticlesManager, UpdateQueuesTheLiveTypesInOrderAndDropsTheEmptyOnes) {
    // The test bed supplies the device, the frame block and the renderer that Update queues into
    // and that drawing reads from.
    CFrameTestBed bed;
    ASSERT_TRUE(bed.IsStarted());
    // Three types of one material (one block shows the queueing order) and a spot type.
    bed.Folder().Put("Data/particles.dat",
                     "a none.tga simple.fx 1 1 0 0 3\nb none.tga simple.fx 1 1 0 0 3\nc none.tga simple.fx 1 1 0 0 3\n");
    bed.Folder().Put("Data/spots.dat", "s none.tga simple.fx 1 1 0 0 0\n");
    bed.Folder().Put("Data/particlesystems.dat", "");
    bed.Folder().Put("Data/flames.dat", "");
    // Sets the step each Update takes; c's particle age of 0.1 after one update below comes from
    // this step.
    CFrameDelta dt(0.1f);
    {
        CPRef<CPParticlesManager> manager = new CPParticlesManager();
        ASSERT_TRUE(manager->Start());
        CPParticleRenderObject* a = manager->FindType("a");
        CPParticleRenderObject* b = manager->FindType("b");
        CPParticleRenderObject* c = manager->FindType("c");
        CPMaterial* material = a->GetMaterial().Get();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetLayerKey(), 25);
        EXPECT_EQ(manager->FindType("s")->GetMaterial()->GetLayerKey(), 20);
        // Copies the live list as raw pointers for comparison.
        auto live = [&] {
            std::vector<CPParticleRenderObject*> types;
            for (const auto& type : manager->GetLiveTypes())
                types.push_back(type.Get());
            return types;
        };
        // Collects what the last Update queued under the shared material, then clears the block so
        // each call sees a single update.
        auto queued = [&] {
            std::vector<CPRenderable*> drawables;
            if (CPIVBlock* block = bed.Block()->FindQueued(material))
                for (const auto& drawable : block->GetDrawables())
                    drawables.push_back(drawable.Get());
            bed.Block()->Clear();
            return drawables;
        };

        // b's first particle makes it live.
        manager->Emit(*Request("b", D3DXVECTOR3(0, 0, 0), 10.0f));
        // a lives 0.05 s; at its half life it emits c, which is not live yet.
        auto shortLived = Request("a", D3DXVECTOR3(0, 0, 0), 0.05f);
        shortLived->next = Request("c", D3DXVECTOR3(0, 0, 0), 10.0f);
        manager->Emit(*shortLived);
        // A second particle into b keeps b's place, so live order is order of first emission: b,
        // then a.
        manager->Emit(*Request("b", D3DXVECTOR3(1, 0, 0), 10.0f));
        EXPECT_EQ(live(), (std::vector<CPParticleRenderObject*>{b, a}));

        manager->Update();
        // Queued order matches live order.
        EXPECT_EQ(queued(), (std::vector<CPRenderable*>{b, a}));

        // Past its half life a fires its next stage and, past its life, dies in the same step:
        // c became live during the walk and was appended, advanced and queued in that update.
        manager->Update();
        EXPECT_EQ(live(), (std::vector<CPParticleRenderObject*>{b, c}));
        EXPECT_EQ(queued(), (std::vector<CPRenderable*>{b, c}));
        ASSERT_EQ(c->GetParticles().size(), 1u);
        // c was advanced by the full 0.1 s step in the same update that made it live.
        EXPECT_FLOAT_EQ(c->GetParticles()[0].age, 0.1f);

        // Emitting into a again appends it at the end.
        manager->Emit(*Request("a", D3DXVECTOR3(0, 0, 0), 10.0f));
        EXPECT_EQ(live(), (std::vector<CPParticleRenderObject*>{b, c, a}));

        // The frame writes and draws the three types' quads together: 4 particles, 8 triangles.
        manager->Update();
        bed.Device()->ClearRecord();
        bed.Render()->Update();
        const auto draws = bed.IndexedDraws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].numVertices, 16u);
        EXPECT_EQ(draws[0].primitiveCount, 8u);

        // Reset empties the live list and each type's particles, so the next Update queues
        // nothing.
        manager->Reset();
        EXPECT_TRUE(manager->GetLiveTypes().empty());
        EXPECT_FALSE(b->HasParticles());
        manager->Update();
        EXPECT_EQ(bed.Block()->GetQueuedCount(), 0u);
    }
    CollectGarbage();
}

TEST(PParticlesManager, DebrisTakesRandomWholeDegreesAndUnknownTypesAreDropped) {
    CTestParticles particles;
    // Registers one type under the name derbis as it stands, and a plain spark type.
    CPParticleRenderObject* debris = particles.AddType("derbis");
    CPParticleRenderObject* spark = particles.AddType("spark");
    // Seeding with 11 here and again below makes the three numbers read here the ones the manager
    // will draw.
    QrSrand(11);
    const int first = QrRand(), second = QrRand(), third = QrRand();

    QrSrand(11);
    std::vector<std::string> lines;
    const CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { lines.push_back(line); });
    // Each derbis particle takes QrRand() % 360 degrees as its rotation, turned into radians by
    // π/180; spark particles take no rotation.
    particles.Manager().Emit(*Request("derbis", D3DXVECTOR3(0, 0, 0), 1.0f));
    particles.Manager().Emit(*Request("spark", D3DXVECTOR3(0, 0, 0), 1.0f));
    particles.Manager().Emit(*Request("derbis", D3DXVECTOR3(0, 0, 0), 1.0f));
    auto unknown = Request("smoke", D3DXVECTOR3(0, 0, 0), 1.0f);
    unknown->next = Request("spark", D3DXVECTOR3(0, 0, 0), 1.0f);
    // smoke is unknown, so the request and its chained spark stage are both dropped, which keeps
    // spark at one particle; the second emit logs nothing new.
    particles.Manager().Emit(*unknown);
    particles.Manager().Emit(*unknown);
    GetLog()->SetSink(previous);
    // The unknown type shows once in the log.
    EXPECT_EQ(lines, (std::vector<std::string>{"[Render] particle type \"smoke\": not in Data\\particles.dat"}));
    // Only debris draws: the sequence goes on with the third number.
    EXPECT_EQ(QrRand(), third);

    ASSERT_EQ(debris->GetParticles().size(), 2u);
    EXPECT_FLOAT_EQ(debris->GetParticles()[0].rotation, static_cast<float>(first % 360) * 0.017453292f);
    EXPECT_FLOAT_EQ(debris->GetParticles()[1].rotation, static_cast<float>(second % 360) * 0.017453292f);
    ASSERT_EQ(spark->GetParticles().size(), 1u);
    EXPECT_EQ(spark->GetParticles()[0].rotation, 0.0f);
    // Only derbis and spark became live; the unknown type adds no entry.
    EXPECT_EQ(particles.Manager().GetLiveTypes().size(), 2u);
}

}  // namespace
