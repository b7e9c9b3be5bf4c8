#include "Render/PRenderBlock.h"

#include <gtest/gtest.h>

#include "Core/Base/PGlobalTimer.h"
#include "FrameTestSupport.h"
#include "Render/PIVBlock.h"
#include "Render/PIVertexBuffer.h"

namespace {

class PRenderBlockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_bed.IsStarted()); }
    CFrameTestBed m_bed;
};

}  // namespace

TEST_F(PRenderBlockTest, SameMaterialSharesOneBlockWithSummedCounts) {
    const auto material = m_bed.Material(20);
    auto a = m_bed.Object(material, 4, 6, 1);
    auto b = m_bed.Object(material, 5, 9, 2);
    CPRef<CPRenderBlock> queue = m_bed.Block();
    queue->AddObject(a);
    queue->AddObject(b);
    queue->AddObject(a);   // queued twice: written twice
    ASSERT_EQ(queue->GetQueuedCount(), 1u);
    CPIVBlock* block = queue->FindQueued(material.Get());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetVertexCount(), 13);
    EXPECT_EQ(block->GetIndexCount(), 21);
    ASSERT_EQ(block->GetDrawables().size(), 3u);
    EXPECT_EQ(block->GetDrawables()[1].Get(), b->GetRepresentation());

    EXPECT_TRUE(queue->Fill());
    EXPECT_FALSE(queue->Fill());   // written once per frame
    EXPECT_TRUE(block->IsFilled());
    EXPECT_EQ(block->GetVertexCount(), 13);
    queue->Clear();
    EXPECT_EQ(queue->GetQueuedCount(), 0u);
    EXPECT_EQ(block->GetVertexCount(), 0);
    EXPECT_FALSE(block->IsFilled());
}

TEST_F(PRenderBlockTest, StaticDrawableAddsNoCountsButIsListed) {
    const auto material = m_bed.Material(20);
    auto object = m_bed.Object(material, 3, 3);
    auto* mesh = static_cast<CPRenderObject*>(object->GetRepresentation());
    mesh->SetStatic(true);
    CPRef<CPRenderBlock> queue = m_bed.Block();
    queue->AddObject(object);
    CPIVBlock* block = queue->FindQueued(material.Get());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetVertexCount(), 0);
    EXPECT_EQ(block->GetDrawables().size(), 1u);
    queue->Fill();
    ASSERT_EQ(block->GetStaticDrawables().size(), 1u);
    EXPECT_EQ(block->GetStaticDrawables()[0].Get(), mesh);
    queue->Clear();
    EXPECT_TRUE(block->GetStaticDrawables().empty()) << "the frame's only";
}

TEST_F(PRenderBlockTest, TreesQueueOnlyVisibleBranches) {
    const auto material = m_bed.Material(20);
    auto parent = m_bed.Object(material, 3, 3);
    auto child = m_bed.Object(m_bed.Material(21), 3, 3);
    auto grandChild = m_bed.Object(m_bed.Material(22), 3, 3);
    parent->AddChild(child);
    child->AddChild(grandChild);
    CPRef<CPRenderBlock> queue = m_bed.Block();

    child->SetVisible(false);
    queue->AddObjectTree(parent);
    EXPECT_EQ(queue->GetQueuedCount(), 1u);   // the hidden child hides its subtree
    queue->Clear();

    parent->SetVisible(false);
    child->SetVisible(true);
    queue->AddObjectTree(parent);
    EXPECT_EQ(queue->GetQueuedCount(), 0u);

    // Objects without a representation, and particle systems, queue nothing.
    CPRef<CPGameObject> group = new CPGameObject("group");
    queue->AddObject(group);
    EXPECT_EQ(queue->GetQueuedCount(), 0u);
}

TEST_F(PRenderBlockTest, FillObjectTreeRegistersVisibleStaticMeshesOnce) {
    const auto material = m_bed.Material(20);
    auto root = m_bed.Object(material, 3, 3);
    auto moving = m_bed.Object(material, 4, 6);
    auto hidden = m_bed.Object(material, 5, 6);
    auto linkSelf = m_bed.Object(material, 6, 6);
    auto linked = m_bed.Object(material, 7, 9);
    moving->SetStatic(false);
    hidden->SetVisible(false);
    root->AddChild(moving);
    root->AddChild(hidden);
    root->AddLevelOfDetail(linkSelf, 0);   // the first entry stands for the object: skipped
    root->AddLevelOfDetail(nullptr, 50);   // an entry without a model is passed over
    root->AddLevelOfDetail(linked, 100);

    CPIVertexBuffer* ring = m_bed.Block()->GetRing();
    ASSERT_TRUE(ring->Lock(0, 0, true));
    m_bed.Block()->FillObjectTree(root);
    m_bed.Block()->FillObjectTree(root);   // already registered: nothing more
    EXPECT_EQ(ring->GetUsedVertices(), 3u + 7u);
    EXPECT_EQ(ring->GetUsedIndices(), 3u + 9u);
    ring->Unlock();
}

TEST_F(PRenderBlockTest, StaticBlockTakesGeometryOnlyBetweenBeginAndEnd) {
    CPRef<CPRenderBlock> block = m_bed.Render()->GetStaticBlock();
    ASSERT_TRUE(block);
    EXPECT_NE(block.Get(), m_bed.Block().Get());
    EXPECT_EQ(m_bed.Render()->GetStaticBlock().Get(), block.Get());   // made once
    EXPECT_EQ(block->GetPairCount(), 1);
    const auto material = m_bed.Material(20);
    auto root = m_bed.Object(material, 3, 6);

    block->FillObjectTree(root);   // not begun: the ring is not locked, nothing is written
    EXPECT_EQ(block->GetRing()->GetUsedVertices(), 0u);
    ASSERT_TRUE(block->BeginStaticFill());
    EXPECT_FALSE(block->BeginStaticFill());   // already locked
    block->FillObjectTree(root);
    block->EndStaticFill();
    EXPECT_FALSE(block->GetRing()->IsLocked());
    EXPECT_EQ(block->GetRing()->GetUsedVertices(), 3u);
    EXPECT_EQ(block->GetRing()->GetUsedIndices(), 6u);
    block->EndStaticFill();   // nothing locked: nothing happens

    m_bed.Render()->Stop();   // the block goes with the device
    EXPECT_FALSE(m_bed.Render()->GetStaticBlock());
}

// Shots and levels come and go, and what they drew must go with them: a run draws two objects of
// textured materials nobody else uses, one through the shared buffers and one from its own
// static mesh, for a few frames, then lets them go. Once the renderer's layers have let their
// materials and effect go too, as many objects live as before the run, run after run.
TEST_F(PRenderBlockTest, WhatNoLongerDrawsIsReleased) {
    m_bed.Folder().Put("Data/Textures/shot.tga", MakeTga(4, 4, 255, 0, 0));
    const int savedFrame = g_frameCount;
    const auto frame = [this](const std::vector<CPRef<CPGameObject>>& objects) {
        for (const CPRef<CPGameObject>& object : objects)
            m_bed.Block()->AddObject(object);
        m_bed.Render()->Update();
        ++g_frameCount;
        CollectGarbage();
    };
    const auto run = [&] {
        std::vector<CPRef<CPGameObject>> drawn;
        for (int key : {20, 21}) {
            CPRef<CPMaterial> material = CPMaterialLibrary::GetInstance()->GetMaterial(key, "simple.fx", {"shot.tga"});
            drawn.push_back(m_bed.Object(material, 3, 3));
        }
        static_cast<CPRenderObject*>(drawn[1]->GetRepresentation())->SetStatic(true);
        for (int i = 0; i < 3; ++i)
            frame(drawn);
        drawn.clear();
        m_bed.DropObjects();
        // The layer lets an unused batch go after KEEP_FRAMES, then its effect entry and the
        // layer itself in turn.
        for (unsigned int i = 0; i <= 3 * CPRenderFrame::KEEP_FRAMES + 3; ++i)
            frame({});
        return GetLiveObjects().size();
    };
    frame({});
    const size_t before = GetLiveObjects().size();
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(run(), before) << "after run " << i;
    g_frameCount = savedFrame;
}
