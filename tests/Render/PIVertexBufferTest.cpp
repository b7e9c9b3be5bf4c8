/*
 * Tests CPIVertexBuffer, a ring of four vertex and index buffer pairs into which CPIVBlock batches
 * of drawables are written while a pair is locked. Lock moves on to the next pair and refuses a
 * second lock until Unlock is called. Append writes a block into the current pair, or moves it
 * whole to a fresh pair when it would pass 65535 vertices, the limit of 16-bit indices.
 * CCountedDrawable lets a test choose vertex and index counts, marks its vertices in x, and counts
 * how often it was filled.
 */
#include "Render/PIVertexBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "FrameTestSupport.h"
#include "Render/PIVBlock.h"
#include "Render/PStaticMesh.h"

namespace {

// A drawable of chosen counts that writes its vertices with a marker in x.
class CCountedDrawable : public CPRenderable {
public:
    CCountedDrawable(int vertices, int indices, float marker = 0.0f)
        : m_vertices(vertices), m_indices(indices), m_marker(marker) {}
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CCountedDrawable"; }
    bool IsStatic() const override { return false; }
    void SetStatic(bool) override {}
    int GetVertexCount() const override { return m_vertices; }
    int GetIndexCount() const override { return m_indices; }
    // Every index is set to the base it was given, so a test can tell where in the pair the
    // drawable landed.
    void FillVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, int) override {
        for (int i = 0; i < m_vertices; ++i) {
            vertices[i] = CPVertex();
            vertices[i].position.x = m_marker;
        }
        for (int i = 0; i < m_indices; ++i)
            indices[i] = base;
        ++fills;
    }
    void FillIndices(uint16_t*, int, int*, int*) override {}
    CPRef<CPMaterial> GetMaterial() const override { return nullptr; }

    int fills = 0;

private:
    int m_vertices;
    int m_indices;
    float m_marker;
};

class PIVertexBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_bed.IsStarted());
        // The ring holds four pairs, which is why the pair numbers below wrap modulo 4.
        m_ring = new CPIVertexBuffer(4);
        ASSERT_TRUE(m_ring->Create(false, 0, 0));
    }
    // Wraps the drawables, in order, into one block tied to the test's ring.
    CPRef<CPIVBlock> Block(const std::vector<CPRef<CCountedDrawable>>& drawables) {
        CPRef<CPIVBlock> block = new CPIVBlock(m_ring);
        for (const auto& d : drawables)
            block->AddRenderable(CPRef<CPRenderable>(d.Get()));
        return block;
    }

    CFrameTestBed m_bed;
    CPRef<CPIVertexBuffer> m_ring;
};

}  // namespace

TEST_F(PIVertexBufferTest, PairHoldsAtMostFfffVerticesAndMovesWholeBlocks) {
    // 65534 + 1 vertices makes 65535, exactly what one pair can hold.
    CPRef<CCountedDrawable> big = new CCountedDrawable(65534, 3, 1);
    CPRef<CCountedDrawable> one = new CCountedDrawable(1, 3, 2);
    CPRef<CCountedDrawable> next = new CCountedDrawable(1, 3, 3);
    ASSERT_TRUE(m_ring->Lock(0, 0, true));
    const int firstPair = m_ring->GetCurrentPair();
    auto full = Block({big, one});
    EXPECT_TRUE(m_ring->Append(full.Get()));
    EXPECT_EQ(full->GetVertexCount(), 65535);
    EXPECT_EQ(m_ring->GetUsedVertices(), 65535u);

    // One more vertex would make 65536: the block goes whole to the next pair.
    auto moved = Block({next});
    EXPECT_TRUE(m_ring->Append(moved.Get()));
    EXPECT_EQ(m_ring->GetCurrentPair(), (firstPair + 1) % 4);
    EXPECT_EQ(moved->GetFirstVertex(), 0);
    EXPECT_EQ(moved->GetVertexBuffer(), m_ring->GetVertexBuffer((firstPair + 1) % 4));
    EXPECT_EQ(full->GetVertexBuffer(), m_ring->GetVertexBuffer(firstPair));
    m_ring->Unlock();
}

TEST_F(PIVertexBufferTest, OverflowInsideABlockKeepsItInItsPair) {
    // 40000 + 40000 + 10 = 80010 vertices, more than one pair holds even from empty.
    CPRef<CCountedDrawable> a = new CCountedDrawable(40000, 6, 1);
    CPRef<CCountedDrawable> b = new CCountedDrawable(40000, 6, 2);
    CPRef<CCountedDrawable> c = new CCountedDrawable(10, 6, 3);
    ASSERT_TRUE(m_ring->Lock(0, 0, true));
    auto block = Block({a, b, c});
    EXPECT_TRUE(m_ring->Append(block.Get()));
    // The whole block does not fit a pair, so it started on a fresh one; b then overflowed.
    const int firstPair = (m_ring->GetCurrentPair() + 3) % 4;
    // Only what was written into the first pair counts; c would fit in the next pair but
    // would lie outside the block's range.
    EXPECT_EQ(block->GetVertexCount(), 40000);
    EXPECT_EQ(block->GetIndexCount(), 6);
    EXPECT_EQ(block->GetVertexBuffer(), m_ring->GetVertexBuffer(firstPair));
    // Neither b nor c was filled, so writing stopped at the drawable that overflowed.
    EXPECT_EQ(b->fills + c->fills, 0);
    EXPECT_TRUE(block->IsFilled());
    EXPECT_EQ(m_ring->GetCurrentPair(), (firstPair + 1) % 4);
    m_ring->Unlock();
}

TEST_F(PIVertexBufferTest, LocksGoRoundTheRingAndRefuseTwice) {
    std::vector<int> pairs;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(m_ring->Lock(0, 0, true));
        // A second Lock before Unlock must fail and must not advance the ring.
        EXPECT_FALSE(m_ring->Lock(0, 0, true));
        pairs.push_back(m_ring->GetCurrentPair());
        m_ring->Unlock();
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pairs[i + 1], (pairs[i] + 1) % 4);
    // Five locks on four pairs bring the fifth back to the first.
    EXPECT_EQ(pairs[4], pairs[0]);

    // After a loss and a reset writing starts again at pair 0.
    m_ring->OnLostDevice();
    m_ring->OnResetDevice();
    EXPECT_EQ(m_ring->GetCurrentPair(), 0);
}

TEST_F(PIVertexBufferTest, NothingIsWrittenWithoutALockedPair) {
    CPRef<CCountedDrawable> a = new CCountedDrawable(3, 3);
    m_ring->OnLostDevice();   // buffers gone, as after a failed reset
    EXPECT_FALSE(m_ring->Lock(0, 0, true));
    auto block = Block({a});
    // Append still reports success but writes nothing and gives the block no buffer.
    EXPECT_TRUE(m_ring->Append(block.Get()));
    EXPECT_EQ(a->fills, 0);
    EXPECT_EQ(block->GetVertexCount(), 0);
    EXPECT_EQ(block->GetVertexBuffer(), nullptr);
    EXPECT_FALSE(m_ring->RegisterObject(a.Get()));
}

TEST_F(PIVertexBufferTest, StaticOnlyBlockGroupsByMesh) {
    // Three static objects, with meshes A, B, A in queue order.
    CPStaticMesh meshA, meshB;
    std::vector<CPRef<CPRenderObject>> objects;
    for (CPStaticMesh* mesh : {&meshA, &meshB, &meshA}) {
        CPRef<CPRenderObject> object = new CPRenderObject(nullptr);
        object->GetVertices().resize(3);
        object->SetStaticMesh("m", mesh);
        object->SetStatic(true);
        objects.push_back(object);
    }
    CPRef<CPIVBlock> block = new CPIVBlock(m_ring);
    for (const auto& o : objects)
        block->AddRenderable(CPRef<CPRenderable>(o.Get()));
    // Static drawables add no vertices to the block, before or after Append.
    EXPECT_EQ(block->GetVertexCount(), 0);
    ASSERT_TRUE(m_ring->Lock(0, 0, true));
    EXPECT_TRUE(m_ring->Append(block.Get()));
    m_ring->Unlock();
    EXPECT_EQ(block->GetVertexCount(), 0);
    const auto& statics = block->GetStaticDrawables();
    ASSERT_EQ(statics.size(), 3u);
    EXPECT_EQ(statics[0].Get(), objects[0].Get());
    EXPECT_EQ(statics[1].Get(), objects[2].Get());   // same mesh, adjacent, in queue order
    EXPECT_EQ(statics[2].Get(), objects[1].Get());
}

TEST_F(PIVertexBufferTest, RegisterObjectWritesEachDrawableOnce) {
    CPRef<CCountedDrawable> a = new CCountedDrawable(3, 3);
    CPRef<CCountedDrawable> none = new CCountedDrawable(0, 0);
    EXPECT_FALSE(m_ring->RegisterObject(a.Get()));   // not locked
    ASSERT_TRUE(m_ring->Lock(0, 0, true));
    EXPECT_TRUE(m_ring->RegisterObject(a.Get()));
    // The same drawable registered twice is refused and written only once.
    EXPECT_FALSE(m_ring->RegisterObject(a.Get()));
    // A drawable with no vertices is refused.
    EXPECT_FALSE(m_ring->RegisterObject(none.Get()));
    m_ring->Unlock();
    EXPECT_EQ(a->fills, 1);
}
