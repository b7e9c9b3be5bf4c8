#include "Render/PRenderBlock.h"

#include <gtest/gtest.h>

#include "FrameTestSupport.h"
#include "Render/PIVBlock.h"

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
