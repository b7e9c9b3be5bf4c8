/*
 * Tests the level's spatial tree by building a CPLevelBranch from objects made on a frame test
 * bed, then checking leaf contents, the axis chosen for each split, mesh and material counts,
 * frustum culling, and ray and sphere queries. The fixture helpers each set up one piece: Make
 * creates a placed object, Tree builds a tree from objects, Camera makes a camera, and Queued
 * reads back what a cull put in the bed's block under one material. Tree is always called after
 * every object's transforms are updated, because the tree's boxes come from the objects' placed
 * own boxes. Cull tests reset the renderer's queued object count before each visit and clear the
 * block afterwards, so one view's results never leak into the next.
 */
#include "Level/Data/PLevelBranch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PRayQuery.h"
#include "Render/FrameTestSupport.h"
#include "Render/PIVBlock.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRenderable.h"

namespace {

class PLevelBranchTest : public ::testing::Test {
protected:
    // Every test uses the bed's objects, materials and render block, so a bed that failed to start
    // stops the test here, before any of them is touched.
    void SetUp() override { ASSERT_TRUE(m_bed.IsStarted()); }

    // A static object with a mesh of three vertices and six indices, a one-unit own box (half
    // size 0.5) at the position, transforms updated; no shadow caster, as the loader leaves
    // level objects.
    CPRef<CPGameObject> Make(const std::string& name, const D3DXVECTOR3& position, const CPRef<CPMaterial>& material) {
        CPRef<CPGameObject> object = m_bed.Object(material, 3, 6);
        object->SetName(name);
        object->SetShadowCaster(false);
        object->GetOwnBox().SetHalfSize(D3DXVECTOR3(0.5f, 0.5f, 0.5f));
        object->SetPosition(position);
        // The transforms are updated after the position is set so the own box sits at the position
        // before a tree reads it; at (4, 5, 6) this gives the box 3.5..4.5, 4.5..5.5 and 5.5..6.5
        // that the one-object test expects.
        object->UpdateTransforms();
        return object;
    }

    // Insert hands over the objects and Build then splits and prepares them; every test reads
    // leaves, counts and boxes only after both calls.
    CPRef<CPLevelBranch> Tree(const std::vector<CPRef<CPGameObject>>& objects) {
        CPRef<CPLevelBranch> root = new CPLevelBranch();
        root->Insert(objects);
        root->Build(0);
        return root;
    }

    // A camera at eye looking at the origin, far plane 1000.
    static CPRef<CPPerspectiveCamera> Camera(const D3DXVECTOR3& eye) {
        CPRef<CPPerspectiveCamera> camera = new CPPerspectiveCamera();
        camera->SetEye(eye);
        camera->SetLookAt(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        camera->SetUp(D3DXVECTOR3(0.0f, 0.0f, 1.0f));
        camera->SetFieldOfView(1.0f);
        camera->SetNear(1.0f);
        camera->SetFar(1000.0f);
        // Both parts are marked dirty so Update recomputes view and projection from the values
        // just set; tests that later move the look-at or far plane mark the matching part dirty
        // again and call Update.
        camera->SetViewDirty();
        camera->SetProjectionDirty();
        camera->Update();
        return camera;
    }

    // The objects queued this frame under the material, in queueing order.
    std::vector<CPObject*> Queued(const CPRef<CPMaterial>& material) const {
        std::vector<CPObject*> owners;
        // FindQueued gives null when nothing was queued under the material this frame, which
        // yields an empty list rather than a failure.
        if (CPIVBlock* block = m_bed.Block()->FindQueued(material.Get())) {
            for (const auto& drawable : block->GetDrawables())
                owners.push_back(drawable.Get());
        }
        return owners;
    }

    // Members are constructed in declaration order, so the kernel exists before the bed is built
    // and is destroyed after it.
    CPTaskKernel m_kernel;
    CFrameTestBed m_bed;
};

}  // namespace

// A single static member forms a leaf; its name makes it a bonus listed with its position, and its
// one mesh gives 3 vertices, 6 indices and one material.
TEST_F(PLevelBranchTest, OneObjectIsALeafThatListsItsBonusAndCountsItsMesh) {
    const auto material = m_bed.Material(20);
    CPRef<CPGameObject> bonus = Make("bonus_speed", D3DXVECTOR3(4.0f, 5.0f, 6.0f), material);
    CPRef<CPLevelBranch> root = Tree({bonus});

    EXPECT_TRUE(root->IsLeaf());
    ASSERT_EQ(root->GetBonusObjects().size(), 1u);
    EXPECT_EQ(root->GetBonusObjects()[0], bonus);
    EXPECT_EQ(root->GetBonusPositions()[0], D3DXVECTOR3(4.0f, 5.0f, 6.0f));
    // The box is the own box at the position: min = (4 - 0.5, 5 - 0.5, 6 - 0.5) = (3.5, 4.5, 5.5).
    EXPECT_EQ(root->GetBox().min, D3DXVECTOR3(3.5f, 4.5f, 5.5f));
    EXPECT_EQ(root->GetBox().max, D3DXVECTOR3(4.5f, 5.5f, 6.5f));
    EXPECT_TRUE(bonus->IsActive());
    EXPECT_EQ(root->GetVertexCount(), 3);
    EXPECT_EQ(root->GetIndexCount(), 6);
    EXPECT_EQ(root->GetMaterialCount(), 1);
    EXPECT_EQ(root->GetStaticMembers().size(), 1u);
    EXPECT_TRUE(root->GetPlainMembers().empty());
}

TEST_F(PLevelBranchTest, PreparationCountsShadowCastersTwiceAndSortsMovingMembers) {
    const auto material = m_bed.Material(20);
    const auto shadow = m_bed.Material(16);
    CPRef<CPGameObject> caster = Make("bonusless_crate", D3DXVECTOR3(0.0f, 0.0f, 0.0f), material);
    // A shadow caster with a shadow material counts its mesh a second time and adds that material,
    // so the material count is 2 (the one at 20 and the one at 16).
    caster->SetShadowCaster(true);
    caster->SetShadowMaterial(shadow);
    CPRef<CPGameObject> moving = Make("crate", D3DXVECTOR3(0.0f, 0.0f, 0.0f), material);
    // A non-static object becomes a plain member; its own mesh is not counted, but its child's
    // mesh is.
    moving->SetStatic(false);
    CPRef<CPGameObject> child = Make("bonus", D3DXVECTOR3(0.0f, 0.0f, 0.0f), material);
    moving->AddChild(child);   // a descendant is prepared, but is no member
    CPRef<CPLevelBranch> root = Tree({caster, moving});

    // Both centres are at the origin, so the build finds no axis on which they differ and the root
    // stays a leaf.
    EXPECT_TRUE(root->IsLeaf());   // equal centres split on no axis
    EXPECT_TRUE(root->GetBonusObjects().empty());   // "bonusless" is not "bonus"; the child is no member
    EXPECT_EQ(root->GetVertexCount(), 3 + 3 + 3);   // the caster twice, the child once, not the moving mesh
    EXPECT_EQ(root->GetMaterialCount(), 2);
    EXPECT_TRUE(child->IsActive());
    ASSERT_EQ(root->GetPlainMembers().size(), 1u);
    EXPECT_EQ(root->GetPlainMembers()[0], moving);

    root->StopObjects();   // plain members only
    EXPECT_FALSE(moving->IsActive());
    EXPECT_TRUE(caster->IsActive());
}

// Each case builds a fresh tree; the member with the larger centre on the split axis always lands
// in the first child.
TEST_F(PLevelBranchTest, SplitsOnTheAxisWhoseChildrenHoldFewestMaterials) {
    const auto m1 = m_bed.Material(20);
    const auto m2 = m_bed.Material(21);
    {
        SCOPED_TRACE("centres differ only in y: x and z do not split");
        CPRef<CPGameObject> low = Make("a", D3DXVECTOR3(0.0f, 0.0f, 0.0f), m1);
        CPRef<CPGameObject> high = Make("b", D3DXVECTOR3(0.0f, 8.0f, 0.0f), m1);
        CPRef<CPLevelBranch> root = Tree({low, high});
        ASSERT_FALSE(root->IsLeaf());
        // Only y differs (0 and 8), so the split is on y and the higher object, at y = 8, is the
        // first child.
        EXPECT_EQ(root->GetFirstChild()->GetMembers(), std::vector<CPRef<CPGameObject>>{high});
        EXPECT_EQ(root->GetSecondChild()->GetMembers(), std::vector<CPRef<CPGameObject>>{low});
        EXPECT_TRUE(root->GetFirstChild()->IsLeaf());
    }
    {
        SCOPED_TRACE("y groups equal materials: y replaces x");
        CPRef<CPGameObject> a = Make("a", D3DXVECTOR3(0.0f, 0.0f, 0.0f), m1);
        CPRef<CPGameObject> b = Make("b", D3DXVECTOR3(10.0f, 0.0f, 0.0f), m1);
        CPRef<CPGameObject> c = Make("c", D3DXVECTOR3(0.0f, 10.0f, 0.0f), m2);
        CPRef<CPGameObject> d = Make("d", D3DXVECTOR3(10.0f, 10.0f, 0.0f), m2);
        CPRef<CPLevelBranch> root = Tree({a, b, c, d});
        // Splitting on x would give {b, d} and {a, c}, each holding two materials, while splitting
        // on y gives {c, d} and {a, b}, each holding one; the lower material count wins, so y is
        // used.
        EXPECT_EQ(root->GetFirstChild()->GetMembers(), (std::vector<CPRef<CPGameObject>>{c, d}));
        EXPECT_EQ(root->GetSecondChild()->GetMembers(), (std::vector<CPRef<CPGameObject>>{a, b}));
        EXPECT_EQ(root->GetMaterialCount(), 2);
        EXPECT_EQ(root->GetFirstChild()->GetMaterialCount(), 1);
    }
    {
        SCOPED_TRACE("a tie keeps the x split");
        // On x the centres 0, 10 and 1 put b alone, and on y the centres 0, 1 and 10 put c alone;
        // all three share one material, so both splits tie at one material per child and x is
        // kept.
        CPRef<CPGameObject> a = Make("a", D3DXVECTOR3(0.0f, 0.0f, 0.0f), m1);
        CPRef<CPGameObject> b = Make("b", D3DXVECTOR3(10.0f, 1.0f, 0.0f), m1);
        CPRef<CPGameObject> c = Make("c", D3DXVECTOR3(1.0f, 10.0f, 0.0f), m1);
        CPRef<CPLevelBranch> root = Tree({a, b, c});
        EXPECT_EQ(root->GetFirstChild()->GetMembers(), std::vector<CPRef<CPGameObject>>{b});
        EXPECT_EQ(root->GetSecondChild()->GetMembers(), (std::vector<CPRef<CPGameObject>>{a, c}));
        ASSERT_FALSE(root->GetSecondChild()->IsLeaf());   // built on: a and c split again
    }
}

TEST_F(PLevelBranchTest, CullVisitQueuesLeavesInViewWithTheirDetailChoice) {
    // Sets the global g_distance to 200; the cases below expect a detail to be drawn at 150 and
    // nothing at all at 250.
    g_distance = 200;
    const auto baseMaterial = m_bed.Material(20);
    const auto nearMaterial = m_bed.Material(21);
    const auto farMaterial = m_bed.Material(22);
    const auto plainMaterial = m_bed.Material(23);
    CPRef<CPGameObject> member = Make("house", D3DXVECTOR3(0.0f, 0.0f, 0.0f), baseMaterial);
    CPRef<CPGameObject> near = Make("house50", D3DXVECTOR3(0.0f, 0.0f, 0.0f), nearMaterial);
    CPRef<CPGameObject> far = Make("house100", D3DXVECTOR3(0.0f, 0.0f, 0.0f), farMaterial);
    // The member lists itself at 0, near at 50 and far at 100; the camera's distance picks the
    // highest threshold not above it, so 30 gives the base, 75 gives near and 150 gives far.
    member->AddLevelOfDetail(member, 0);
    member->AddLevelOfDetail(near, 50);
    member->AddLevelOfDetail(far, 100);
    CPRef<CPGameObject> plain = Make("flag", D3DXVECTOR3(0.0f, 0.0f, 0.0f), plainMaterial);
    plain->SetStatic(false);
    CPRef<CPLevelBranch> root = Tree({member, plain});

    const struct {
        float distance;
        const CPRef<CPMaterial>* drawn;   // null: the member draws nothing
    } cases[] = {{150.0f, &farMaterial}, {75.0f, &nearMaterial}, {30.0f, &baseMaterial}, {250.0f, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // The count is reset so the 2 checked below counts only this visit.
        m_bed.Render()->SetQueuedObjectCount(0);
        CPRef<CPPerspectiveCamera> camera = Camera(D3DXVECTOR3(c.distance, 0.0f, 0.0f));
        // CullVisit gives CULL_RESULT both when it queues and, further down, when it queues
        // nothing.
        EXPECT_EQ(root->CullVisit(*camera, 1000000), CPLevelBranch::CULL_RESULT);
        for (const auto* material : {&baseMaterial, &nearMaterial, &farMaterial})
            EXPECT_EQ(Queued(*material).size(), material == c.drawn ? 1u : 0u);
        EXPECT_EQ(Queued(plainMaterial).size(), 1u);   // plain members are always queued
        // The count is 2 even at 250, where only the plain member draws, so it counts the leaf's
        // two members rather than what they draw.
        EXPECT_EQ(m_bed.Render()->GetQueuedObjectCount(), 2);
        // The block is cleared so the next case's Queued sees only its own visit.
        m_bed.Block()->Clear();
    }

    // Looking away: the root box is outside the frustum, nothing is queued or counted.
    m_bed.Render()->SetQueuedObjectCount(0);
    CPRef<CPPerspectiveCamera> away = Camera(D3DXVECTOR3(30.0f, 0.0f, 0.0f));
    away->SetLookAt(D3DXVECTOR3(60.0f, 0.0f, 0.0f));
    // Only the look-at changed, so only the view needs marking dirty before Update.
    away->SetViewDirty();
    away->Update();
    EXPECT_EQ(root->CullVisit(*away, 1000000), CPLevelBranch::CULL_RESULT);
    EXPECT_EQ(m_bed.Block()->GetQueuedCount(), 0u);
    EXPECT_EQ(m_bed.Render()->GetQueuedObjectCount(), 0);
}

TEST_F(PLevelBranchTest, CullVisitSkipsBranchesOutsideTheFrustum) {
    const auto left = m_bed.Material(20);
    const auto right = m_bed.Material(21);
    CPRef<CPGameObject> a = Make("a", D3DXVECTOR3(-100.0f, 0.0f, 0.0f), left);
    CPRef<CPGameObject> b = Make("b", D3DXVECTOR3(100.0f, 0.0f, 0.0f), right);
    // Centres at -100 and 100 split the tree into two leaves, one per object.
    CPRef<CPLevelBranch> root = Tree({a, b});
    CPRef<CPPerspectiveCamera> camera = Camera(D3DXVECTOR3(60.0f, 0.0f, 0.0f));
    camera->SetLookAt(D3DXVECTOR3(200.0f, 0.0f, 0.0f));
    camera->SetViewDirty();
    camera->Update();
    m_bed.Render()->SetQueuedObjectCount(0);
    root->CullVisit(*camera, 1000000);
    EXPECT_EQ(Queued(right).size(), 1u);
    EXPECT_TRUE(Queued(left).empty());
    // The left leaf's box fails the frustum test, so its member is neither queued nor counted.
    EXPECT_EQ(m_bed.Render()->GetQueuedObjectCount(), 1);
}

// Whatever the walk does inside, it queues the members of exactly the leaves that the walk
// down the tree reaches (every box on the way passing the frustum test), in the tree's order.
TEST_F(PLevelBranchTest, CullVisitQueuesWhatTheWalkDownTheTreeReaches) {
    const std::vector<CPRef<CPMaterial>> materials = {m_bed.Material(20), m_bed.Material(21), m_bed.Material(22)};
    // A fixed seed gives the same positions and views on every run, so a failing view can be
    // reproduced by its traced index.
    std::mt19937 random(11);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    const struct {
        const char* name;
        int count;
        bool hasNotANumber;   // one object's position is not a number
    } levels[] = {{"objects spread over the level", 400, false}, {"one of them misplaced", 120, true}};
    for (const auto& level : levels) {
        SCOPED_TRACE(level.name);
        std::vector<CPRef<CPGameObject>> objects;
        for (int i = 0; i < level.count; ++i) {
            // Heights stay within 0..4, so boxes spread mostly over x and y.
            const D3DXVECTOR3 at(uniform(-100.0f, 100.0f), uniform(-100.0f, 100.0f), uniform(0.0f, 4.0f));
            objects.push_back(Make("house", at, materials[i % materials.size()]));
        }
        if (level.hasNotANumber) {
            // Object 7 gets a not-a-number x; the expectation below is built from the same tree
            // boxes, so the test checks only that the cull and the walk agree, wherever that
            // object ends up.
            objects[7]->SetPosition(D3DXVECTOR3(std::nanf(""), 3.0f, 0.0f));
            objects[7]->UpdateTransforms();
        }
        CPRef<CPLevelBranch> root = Tree(objects);
        for (int view = 0; view < 60; ++view) {
            SCOPED_TRACE(view);
            CPRef<CPPerspectiveCamera> camera = Camera(D3DXVECTOR3(uniform(-120.0f, 120.0f), uniform(-120.0f, 120.0f),
                                                                   uniform(1.0f, 40.0f)));
            camera->SetLookAt(D3DXVECTOR3(uniform(-100.0f, 100.0f), uniform(-100.0f, 100.0f), 0.0f));
            camera->SetFar(uniform(20.0f, 150.0f));
            camera->SetViewDirty();
            camera->SetProjectionDirty();
            camera->Update();

            // One expected list per material, indexed like materials, since member i was given
            // material i % 3.
            std::vector<CPObject*> want[3];
            int wantCount = 0;
            // The walk skips any branch whose box fails the frustum test, together with everything
            // below it, visits an inner branch's first child before its second, and takes a leaf's
            // members in member order; this is the order in which Queued lists them.
            std::function<void(const CPLevelBranch*)> reach = [&](const CPLevelBranch* branch) {
                if (!camera->IsBoxInFrustum(branch->GetBox().min, branch->GetBox().max))
                    return;
                if (!branch->IsLeaf()) {
                    reach(branch->GetFirstChild());
                    reach(branch->GetSecondChild());
                    return;
                }
                wantCount += static_cast<int>(branch->GetMembers().size());
                // The list index is the position of the representation's material in materials,
                // and the representation is pushed because Queued returns drawable owners.
                for (const CPRef<CPGameObject>& member : branch->GetMembers())
                    want[std::find(materials.begin(), materials.end(),
                                   dynamic_cast<CPRenderable*>(member->GetRepresentation())->GetMaterial()) -
                         materials.begin()]
                        .push_back(member->GetRepresentation());
            };
            reach(root.Get());

            m_bed.Render()->SetQueuedObjectCount(0);
            root->CullVisit(*camera, 100000);
            EXPECT_EQ(m_bed.Render()->GetQueuedObjectCount(), wantCount);
            for (size_t m = 0; m < materials.size(); ++m)
                EXPECT_EQ(Queued(materials[m]), want[m]);
            m_bed.Block()->Clear();
        }
    }
}

TEST_F(PLevelBranchTest, RaysAndSpheresOnlyReachMembersOfLeavesTheyMeet) {
    const auto material = m_bed.Material(20);
    CPRef<CPGameObject> wall = Make("wall", D3DXVECTOR3(0.0f, 0.0f, 0.0f), material);
    // The collision box reaches far beyond the own box, which alone makes the tree's box.
    wall->AddCollisionBox(CPBoundingBox(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.5f, 0.5f, 20.0f)));
    wall->SetPosition(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    wall->UpdateTransforms();
    CPRef<CPGameObject> post = Make("post", D3DXVECTOR3(30.0f, 0.0f, 0.0f), material);
    CPRef<CPLevelBranch> root = Tree({wall, post});

    CPRayQuery missesTree;   // crosses the collision box at z = 10, above the tree's box
    missesTree.origin = D3DXVECTOR3(-5.0f, 0.0f, 10.0f);
    missesTree.direction = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    missesTree.distance = 10.0f;
    // The ray at z = 10 meets the collision box between x = -0.5 and 0.5, within the distance of
    // 10.
    EXPECT_TRUE(wall->IntersectRay(missesTree));   // the object alone is hit
    // A hit query carries back its found distance and object (the hit below shortens the distance
    // to 4.5), so both are reset before the query is reused.
    missesTree.distance = 10.0f;
    missesTree.hitObject = nullptr;
    // The tree's box stops at z = 0.5, so the ray at z = 10 never reaches a leaf and the wall is
    // not tested.
    EXPECT_FALSE(root->RayVisit(missesTree));
    EXPECT_FALSE(missesTree.hitObject);

    CPRayQuery hits;
    hits.origin = D3DXVECTOR3(-5.0f, 0.0f, 0.0f);
    hits.direction = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    hits.distance = 10.0f;
    EXPECT_TRUE(root->RayVisit(hits));
    EXPECT_EQ(hits.hitObject, wall);
    // From x = -5 the wall's face at x = -0.5 is 4.5 away.
    EXPECT_FLOAT_EQ(hits.distance, 4.5f);

    // The results go into a set, so the second visit finds post again without adding a duplicate.
    CPGameObjectSet found;
    root->SphereVisit(D3DXVECTOR3(29.0f, 0.0f, 0.0f), 1.0f, found);
    root->SphereVisit(D3DXVECTOR3(30.0f, 0.0f, 0.0f), 1.0f, found);   // the same object again
    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(found.count(post), 1u);
    found.clear();
    // A sphere at 15 with radius 1 reaches neither the wall's box, which ends at x = 0.5, nor the
    // post's, which starts at 29.5.
    root->SphereVisit(D3DXVECTOR3(15.0f, 0.0f, 0.0f), 1.0f, found);
    EXPECT_TRUE(found.empty());
}
