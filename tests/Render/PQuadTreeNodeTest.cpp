// The scene quadtree: objects dealt to the quadrant that strictly contains them, bounds shrunk
// from the leaves up, frustum tests on children only, the strict distance test per leaf, and the
// renderer's count of queued objects.
#include "Render/PQuadTreeNode.h"

#include <gtest/gtest.h>

#include <vector>

#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "FrameTestSupport.h"
#include "ParticleTestSupport.h"
#include "Render/PIVBlock.h"

namespace {

// The settings the tree reads, put back afterwards.
struct SQuadSettings {
    explicit SQuadSettings(int levels) { g_quadlevels = levels; }
    ~SQuadSettings() {
        g_quadlevels = 0;
        g_distance = 200;
    }
};

// Places an object with a box of half size 1 around its position.
void Place(CPGameObject& object, const D3DXVECTOR3& position) {
    object.SetShadowCaster(false);
    object.CopyBoundingBox(CPBoundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1)));
    object.SetPosition(position);
    object.UpdateTransforms();
}

std::unique_ptr<CPQuadTreeNode> Root() {
    auto root = std::make_unique<CPQuadTreeNode>();
    root->SetBounds(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 100, 100));
    return root;
}

void ExpectBox(const CPAxisBox* box, const D3DXVECTOR3& min, const D3DXVECTOR3& max) {
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->min, min);
    EXPECT_EQ(box->max, max);
}

int LeafCount(const CPQuadTreeNode& node) {
    int count = 0;
    for (int i = 0; i < 4; ++i)
        if (const CPQuadTreeNode* child = node.GetChild(i))
            count += LeafCount(*child);
    return count ? count : 1;
}

TEST(PQuadTreeNode, BuildDealsObjectsToStrictQuadrantsAndShrinksTheBounds) {
    SQuadSettings settings(1);
    std::vector<CPRef<CPGameObject>> held;
    std::vector<CPGameObject*> objects;
    for (const D3DXVECTOR3& position : {D3DXVECTOR3(-50, -50, 0), D3DXVECTOR3(50, 50, 0), D3DXVECTOR3(50, -50, 0),
                                        D3DXVECTOR3(50, 60, 0), D3DXVECTOR3(-5, 0, 0), D3DXVECTOR3(0, 30, 0),
                                        D3DXVECTOR3(500, 0, 0), D3DXVECTOR3(-50, -50, 100)}) {
        held.push_back(new CPGameObject("o"));
        Place(*held.back(), position);
        objects.push_back(held.back().Get());
    }
    auto root = Root();
    root->Build(objects, 0);

    EXPECT_EQ(LeafCount(*root), 4);
    EXPECT_TRUE(root->GetObjects().empty());
    const std::vector<std::vector<CPGameObject*>> expected = {
        {objects[0]}, {objects[1], objects[3]}, {objects[2]}, {}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::vector<CPGameObject*> got;
        for (const auto& object : root->GetChild(i)->GetObjects())
            got.push_back(object.Get());
        // On a boundary (x = 0 or y = 0), outside the root or on its top face: in no leaf.
        EXPECT_EQ(got, expected[i]);
    }
    // A leaf covers its objects' boxes; an empty leaf keeps its quadrant and so widens the root.
    ExpectBox(root->GetChild(1)->GetBounds(), D3DXVECTOR3(49, 49, -1), D3DXVECTOR3(51, 61, 1));
    ExpectBox(root->GetChild(3)->GetBounds(), D3DXVECTOR3(-100, 0, -100), D3DXVECTOR3(0, 100, 100));
    ExpectBox(root->GetBounds(), D3DXVECTOR3(-100, -51, -100), D3DXVECTOR3(51, 100, 100));

    // One level down, (50, 50) and (50, 60) lie on the middle line x = 50 of their quadrant.
    g_quadlevels = 2;
    CPRef<CPGameObject> inside = new CPGameObject("inside");
    Place(*inside, D3DXVECTOR3(60, 70, 0));
    objects.push_back(inside.Get());
    auto deeper = Root();
    deeper->Build(objects, 0);
    EXPECT_EQ(LeafCount(*deeper), 16);
    const CPQuadTreeNode* quadrant = deeper->GetChild(1);
    for (int i = 0; i < 4; ++i) {
        const auto& held = quadrant->GetChild(i)->GetObjects();
        EXPECT_EQ(held.size(), i == 1 ? 1u : 0u);
    }
    EXPECT_EQ(quadrant->GetChild(1)->GetObjects()[0].Get(), inside.Get());
}

TEST(PQuadTreeNode, DepthSettingsOutsideTheRangeStillMakeATree) {
    CPRef<CPGameObject> object = new CPGameObject("o");
    Place(*object, D3DXVECTOR3(-10, -10, 0));
    {
        // Negative: the root itself is the leaf, and keeps even an object on a boundary.
        SQuadSettings settings(-1);
        CPRef<CPGameObject> edge = new CPGameObject("edge");
        Place(*edge, D3DXVECTOR3(0, 0, 0));
        auto root = Root();
        root->Build({object.Get(), edge.Get()}, 0);
        EXPECT_EQ(root->GetChild(0), nullptr);
        EXPECT_EQ(root->GetObjects().size(), 2u);
    }
    {
        SQuadSettings settings(40);
        auto root = Root();
        root->Build({object.Get()}, 0);
        int depth = 0;
        for (const CPQuadTreeNode* node = root.get(); node->GetChild(0); node = node->GetChild(0))
            ++depth;
        EXPECT_EQ(depth, CPQuadTreeNode::MAX_LEVELS);
    }
}

class PQuadTreeQueueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_bed.IsStarted()); }

    CPGameObject* Add(const D3DXVECTOR3& position) {
        CPRef<CPGameObject> object = m_bed.Object(m_material, 4, 6);
        Place(*object, position);
        m_objects.push_back(object.Get());
        return object.Get();
    }
    // The objects' meshes queued this frame, in order.
    std::vector<CPObject*> Queued() const {
        std::vector<CPObject*> drawables;
        if (CPIVBlock* block = m_bed.Block()->FindQueued(m_material.Get()))
            for (const auto& drawable : block->GetDrawables())
                drawables.push_back(drawable.Get());
        return drawables;
    }

    CFrameTestBed m_bed;
    CPRef<CPMaterial> m_material = m_bed.Material(20);
    std::vector<CPGameObject*> m_objects;
};

TEST_F(PQuadTreeQueueTest, ChildrenMeetTheFrustumAndLeavesAreStrictlyNearer) {
    SQuadSettings settings(1);
    CPGameObject* near = Add(D3DXVECTOR3(48, 14, 0));      // leaf 1, its centre exactly 50 away
    CPGameObject* pairA = Add(D3DXVECTOR3(30, -10, 0));    // leaf 2, queued together
    CPGameObject* pairB = Add(D3DXVECTOR3(33, -12, 0));
    Add(D3DXVECTOR3(-30, -10, 0));                          // leaves 0 and 3: behind the eye
    Add(D3DXVECTOR3(-30, 10, 0));
    auto root = Root();
    root->Build(m_objects, 0);
    CCurrentCamera camera(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0));

    const auto mesh = [](CPGameObject* object) { return static_cast<CPObject*>(object->GetRepresentation()); };
    const struct {
        int distance;
        std::vector<CPObject*> queued;
    } cases[] = {
        {50, {mesh(pairA), mesh(pairB)}},
        {51, {mesh(near), mesh(pairA), mesh(pairB)}},
        {10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        g_distance = c.distance;
        root->QueueVisible(camera.Camera());
        EXPECT_EQ(Queued(), c.queued);
        EXPECT_EQ(m_bed.Render()->GetQueuedObjectCount(), static_cast<int>(c.queued.size()));
        // The frame counts afresh.
        m_bed.Render()->Update();
        EXPECT_EQ(m_bed.Render()->GetQueuedObjectCount(), 0);
    }
}

TEST_F(PQuadTreeQueueTest, TheNodeAskedIsNotTestedAgainstTheFrustum) {
    SQuadSettings settings(0);
    CPGameObject* behind = Add(D3DXVECTOR3(-30, -10, 0));
    auto root = Root();
    root->Build(m_objects, 0);
    CCurrentCamera camera(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0));
    root->QueueVisible(camera.Camera());
    EXPECT_EQ(Queued(), (std::vector<CPObject*>{static_cast<CPObject*>(behind->GetRepresentation())}));
    m_bed.Block()->Clear();
}

}  // namespace
