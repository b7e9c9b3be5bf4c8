// The game object as the scene node: lookup, transforms and boxes, activation through the real
// task kernel and the script manager's route into the scripts' queues, rays, copies, materials,
// flames and damage.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "Core/Base/PEnemyControllerBase.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PTaskKernel.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPartAnimation.h"
#include "Core/GameObject/PPhysicData.h"
#include "Core/GameObject/PRayQuery.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PAnimatedObject.h"
#include "Render/PAnimation.h"
#include "Render/PEffect.h"
#include "Render/PLight.h"
#include "Render/PMaterial.h"
#include "Render/PParticlesManager.h"
#include "Render/PParticleSystem.h"
#include "Render/PRenderObject.h"
#include "Render/PSprite.h"
#include "Render/PTextureBlock.h"
#include "Render/PVertexModifier.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptFunctions.h"
#include "Script/Host/PScriptManager.h"

namespace {

using ObjectRef = CPRef<CPGameObject>;

// Each call makes a new object with no parent, held by a reference.
ObjectRef Make(const std::string& name) { return new CPGameObject(name); }

// An object with one collision box of the half size around the centre (object space).
ObjectRef Boxed(const std::string& name, const D3DXVECTOR3& position, const D3DXVECTOR3& halfSize,
                const D3DXVECTOR3& centre = D3DXVECTOR3(0, 0, 0)) {
    ObjectRef object = Make(name);
    // The box is in object space, so once transforms are updated it sits at position plus centre.
    // For example, position (0,0,4) with a unit half size gives a top face at z = 5.
    object->AddCollisionBox(CPBoundingBox(centre, halfSize));
    object->SetPosition(position);
    return object;
}

// Empty entries are shown as "(null)", so a list of objects compares as a list of strings.
std::vector<std::string> Names(const std::vector<ObjectRef>& objects) {
    std::vector<std::string> names;
    for (const ObjectRef& object : objects)
        names.push_back(object ? object->GetName() : "(null)");
    return names;
}

// Compares each component within 1e-4, which allows for float rounding in results such as a
// rotation by a quaternion built from 0.70710678.
void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// Reads the translation row of the world matrix, where a row-vector matrix stores the position.
D3DXVECTOR3 WorldPosition(const CPGameObject& object) {
    const D3DXMATRIX& w = object.GetWorldMatrix();
    return D3DXVECTOR3(w._41, w._42, w._43);
}

// Clone passes m_tag along, so a test can tell a copied modifier from the original. m_resets
// counts the Reset calls, so a test can see which animation restart reset the modifiers.
class CTestModifier : public CPVertexModifier {
public:
    explicit CTestModifier(int tag) : m_tag(tag) {}
    void Update(float) override {}
    void Apply(CPVertex*, const CPVertex*, int) override {}
    CPVertexModifier* Clone() const override { return new CTestModifier(m_tag); }
    void Reset() override { ++m_resets; }
    int m_tag;
    int m_resets = 0;
};

// Logs each hook as a string in calls, so a test can compare both the order and the arguments.
// std::to_string writes the damage with six decimals, so 1.5 appears as "1.500000".
class CTestController : public CPEnemyControllerBase {
public:
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CTestController"; }
    void OnAnimationEnd() override { calls.push_back("animation"); }
    void Think() override { calls.push_back("think"); }
    void Damage(const D3DXVECTOR3&, const D3DXVECTOR3&, float amount, CPGameObject*, bool isSilent) override {
        calls.push_back("damage " + std::to_string(amount) + (isSilent ? " silent" : ""));
    }
    void SetBleeding(bool isBleeding) override { calls.push_back(isBleeding ? "bleed" : "stop bleeding"); }
    std::vector<std::string> calls;
};

// Used only to check that CopyFrom builds children as plain CPGameObject, whatever type the
// template's children are.
class CTestSubclass : public CPGameObject {
public:
    using CPGameObject::CPGameObject;
};

// A live kernel and script manager; scripts are started by activation and record what the
// manager delivers in their queues.
class PGameObjectTest : public ::testing::Test {
protected:
    // The script manager is deleted before the kernel. CollectGarbage then runs, and the
    // doomed-object case shows that this is the point where released objects are destroyed.
    void TearDown() override {
        delete m_scripts;
        delete m_kernel;
        CollectGarbage();
    }

    // m_held keeps a reference to every script for the whole test, so each script outlives the
    // objects that point at it.
    CPRef<CPLuaScript> Script() {
        CPRef<CPLuaScript> script = new CPLuaScript();
        m_held.push_back(script);
        return script;
    }

    // Drains the script's queue, oldest first: "command params,..." per message.
    static std::vector<std::string> Commands(CPLuaScript* script) {
        std::vector<std::string> commands;
        // SetNextCommand moves to the next queued message and returns false when the queue is
        // empty. So each call to Commands drains the queue and returns only what arrived since the
        // previous call.
        while (script->SetNextCommand()) {
            const CPScriptMessage* message = script->GetCurrentMessage();
            std::string line = message->command;
            for (size_t i = 0; i < message->params.size(); ++i)
                line += (i ? "," : " ") + message->params[i];
            commands.push_back(line);
        }
        return commands;
    }

    // Raw pointers, in the kernel's order, so the list compares directly with the expected order.
    std::vector<CPTask*> ActiveTasks() const {
        std::vector<CPTask*> tasks;
        for (const CPRef<CPTask>& task : m_kernel->GetActiveTasks())
            tasks.push_back(task.Get());
        return tasks;
    }

    // Each test gets a new kernel and script manager. A test that sets m_scripts to null leaves
    // TearDown deleting a null pointer, which does nothing.
    CPTaskKernel* m_kernel = new CPTaskKernel();
    CPScriptManager* m_scripts = new CPScriptManager();
    std::vector<CPRef<CPLuaScript>> m_held;
};

TEST_F(PGameObjectTest, LookupAndOrder) {
    // root: first (grandchild "x", "deep"), second ("x", "y"), twins "d" twice.
    ObjectRef root = Make("root");
    ObjectRef first = Make("first");
    ObjectRef second = Make("second");
    ObjectRef firstX = Make("x");
    ObjectRef secondX = Make("x");
    ObjectRef twinA = Make("d");
    ObjectRef twinB = Make("d");
    first->AddChild(firstX);
    first->AddChild(Make("deep"));
    second->AddChild(secondX);
    second->AddChild(Make("y"));
    root->AddChild(first);
    root->AddChild(second);
    root->AddChild(twinA);
    root->AddChild(twinB);
    // A null child is accepted without error and does not count: the root keeps four children.
    root->AddChild(nullptr);

    EXPECT_EQ(firstX->GetParent().Get(), first.Get());
    EXPECT_FALSE(root->GetParent());
    EXPECT_EQ(root->FindObject("x").Get(), firstX.Get()) << "an earlier child's subtree wins";
    EXPECT_EQ(root->FindObject("d").Get(), twinB.Get()) << "the name finds the one added last";
    EXPECT_EQ(root->GetChildren().size(), 4u) << "both twins stay children";
    EXPECT_FALSE(root->FindObject("root")) << "the object's own name is never matched";
    EXPECT_FALSE(root->FindObject("nowhere"));

    std::vector<ObjectRef> collected;
    root->CollectObjects(collected);
    // The order is pre-order: the object first, then each child's subtree in the order the
    // children were added. Both "x" objects and both twins appear, and the null child adds
    // nothing.
    EXPECT_EQ(Names(collected), (std::vector<std::string>{"root", "first", "x", "deep", "second", "x", "y", "d", "d"}));

    // A direct child is preferred over a deeper one of the same name.
    ObjectRef directY = Make("y");
    // "y" is now both a direct child and a grandchild under second, which was added earlier. The
    // direct child still wins, so direct children are checked before any subtree.
    root->AddChild(directY);
    EXPECT_EQ(root->FindObject("y").Get(), directY.Get());

    // A missing direct child leaves an empty entry that then hides deeper objects of the name.
    EXPECT_EQ(root->FindObject("deep")->GetName(), "deep");
    // It is this GetChild call for a name the root has no direct child of that leaves the empty
    // entry. The FindObject before it succeeds and the one after it fails, while first has no such
    // entry and still finds "deep".
    EXPECT_FALSE(root->GetChild("deep"));
    EXPECT_FALSE(root->FindObject("deep"));
    EXPECT_EQ(first->FindObject("deep")->GetName(), "deep");

    // Removing takes the child out of the order and the names and clears its parent, so nothing
    // of the parent holds or points at it any more; a stranger changes nothing.
    root->RemoveChild(second);
    // Before this the root had five children: first, second, both twins and directY. Removing
    // second leaves four, and the stranger changes nothing.
    root->RemoveChild(Make("stranger"));
    EXPECT_EQ(root->GetChildren().size(), 4u);
    EXPECT_FALSE(root->GetChild("second"));
    EXPECT_FALSE(second->GetParent());
    // A removed child keeps its own subtree.
    EXPECT_EQ(second->GetChildren().size(), 2u);
    EXPECT_EQ(root->FindObject("x").Get(), firstX.Get());
    // The twin filed before a removed one takes its name back.
    root->RemoveChild(twinB);
    EXPECT_EQ(root->FindObject("d").Get(), twinA.Get());
    root->RemoveChild(twinA);
    EXPECT_FALSE(root->FindObject("d"));
    // Clearing the list drops its references. After that, with the root no longer holding twinB,
    // the count below sees only the test's own reference.
    collected.clear();
    EXPECT_EQ(twinB->GetRefCount(), 1) << "only the test holds it";
}

TEST_F(PGameObjectTest, TransformsPlaceChildrenThroughTheirParents) {
    ObjectRef parent = Make("parent");
    ObjectRef child = Make("child");
    parent->AddChild(child);
    parent->SetPosition(D3DXVECTOR3(0, 5, 0));
    // (0,0,sin45°,cos45°) is a 90° turn about z. It turns the child's local (1,0,0) into (0,1,0),
    // and adding the parent's (0,5,0) gives the expected (0,6,0).
    parent->SetRotation(D3DXQUATERNION(0, 0, 0.70710678f, 0.70710678f));
    child->SetPosition(D3DXVECTOR3(1, 0, 0));
    EXPECT_FALSE(parent->IsWorldChanged()) << "setting the position clears world changed";
    // Updating from the root recomputes the subtree, marks both objects world-changed and clears
    // the child's dirty flag.
    parent->UpdateTransforms();
    ExpectNear(WorldPosition(*child), D3DXVECTOR3(0, 6, 0));
    EXPECT_TRUE(parent->IsWorldChanged());
    EXPECT_TRUE(child->IsWorldChanged());
    EXPECT_FALSE(child->IsDirty());

    // A root that is not dirty does nothing, even when a child moved.
    child->SetPosition(D3DXVECTOR3(2, 0, 0));
    // The parent is not dirty, so its update skips the subtree and the child stays at (0,6,0).
    // Updating the child itself uses the parent's world matrix: local (2,0,0) turns to (0,2,0),
    // and adding (0,5,0) gives (0,7,0).
    parent->UpdateTransforms();
    ExpectNear(WorldPosition(*child), D3DXVECTOR3(0, 6, 0));
    child->UpdateTransforms();
    ExpectNear(WorldPosition(*child), D3DXVECTOR3(0, 7, 0));

    // Level-of-detail objects follow from the second entry; the first stands for the object and
    // entries without a model are passed over.
    ObjectRef self = Make("self");
    ObjectRef far = Make("far");
    ObjectRef lodded = Make("lodded");
    // The first entry stands for the object, so self is not moved and stays dirty at the origin.
    // The null entry at 40 is skipped, and far takes lodded's world position (3,0,0).
    lodded->AddLevelOfDetail(self, 0);
    lodded->AddLevelOfDetail(nullptr, 40);
    lodded->AddLevelOfDetail(far, 80);
    lodded->SetPosition(D3DXVECTOR3(3, 0, 0));
    lodded->UpdateTransforms();
    ExpectNear(WorldPosition(*far), D3DXVECTOR3(3, 0, 0));
    ExpectNear(WorldPosition(*self), D3DXVECTOR3(0, 0, 0));
    EXPECT_TRUE(self->IsDirty());

    // A mesh representation takes the world matrix, so a static mesh is drawn in place.
    CPRef<CPRenderObject> mesh = new CPRenderObject(lodded.Get());
    // Once set as the representation, the mesh receives the world matrix on each update, so its
    // _41 follows the object's x of 4.
    lodded->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, mesh);
    lodded->SetPosition(D3DXVECTOR3(4, 0, 0));
    lodded->UpdateTransforms();
    EXPECT_EQ(mesh->GetWorldMatrix()._41, 4.0f);
}

TEST_F(PGameObjectTest, BoxesSummariseTheSubtree) {
    g_shadowMatrix = D3DXMATRIX();   // no level yet: the shadow adds nothing

    ObjectRef group = Make("group");
    group->SetPosition(D3DXVECTOR3(10, 0, 0));
    group->UpdateTransforms();
    // With no boxes at all, min is above max, so no point or ray can lie inside the box.
    const CPAxisBox& empty = group->GetCollisionBox();
    EXPECT_GT(empty.min.x, empty.max.x) << "no boxes: inverted, no ray can reach it";

    // A collision box with an offset sits at offset x world; children grow both boxes.
    ObjectRef root = Make("root");
    // The box has half size 1 and is offset by 2 in x, so at position 10 it spans x 11..13. The
    // child is at world (10,0,5) with half size 1 and spans z 4..6. Their union gives collision
    // min (9,-1,-1) and max (13,1,6).
    CPBoundingBox shifted(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1));
    D3DXMATRIX offset;
    D3DXMatrixTranslation(&offset, 2, 0, 0);
    shifted.SetOffset(offset);
    root->AddCollisionBox(shifted);
    root->GetOwnBox().SetHalfSize(D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    root->AddChild(Boxed("child", D3DXVECTOR3(0, 0, 5), D3DXVECTOR3(1, 1, 1)));
    root->SetPosition(D3DXVECTOR3(10, 0, 0));
    // The visibility box holds the own box (half size 0.5 around x = 10) and, for the child, which
    // has no own box, only a box reaching 0.001 past its position. So max z is 5.001, and the
    // centre z is (-0.5 + 5.001) / 2 = 2.2505. The collision boxes do not enlarge it.
    root->UpdateTransforms();
    ExpectNear(root->GetCollisionBox().min, D3DXVECTOR3(9, -1, -1));
    ExpectNear(root->GetCollisionBox().max, D3DXVECTOR3(13, 1, 6));
    ExpectNear(root->GetVisibilityBox().min, D3DXVECTOR3(9.5f, -0.5f, -0.5f));
    ExpectNear(root->GetVisibilityBox().max, D3DXVECTOR3(10.5f, 0.5f, 5.001f));
    ExpectNear(root->GetVisibilityBox().centre, D3DXVECTOR3(10, 0, 2.2505f));

    // With the level's shadow matrix, a caster's visibility box reaches down to the plane.
    const D3DXVECTOR4 light(0, 0, -1, 0);
    const D3DXPLANE plane(0, 0, -1, 0.5f);
    // A directional light along -z (w = 0) projects onto the plane -z + 0.5 = 0, that is z = 0.5.
    // The caster's box spans z 9..11, so its shadow reaches down to z = 0.5. The non-caster keeps
    // min z = 9.
    D3DXMatrixShadow(&g_shadowMatrix, &light, &plane);
    ObjectRef caster = Make("caster");
    caster->GetOwnBox().SetHalfSize(D3DXVECTOR3(1, 1, 1));
    caster->SetPosition(D3DXVECTOR3(0, 0, 10));
    caster->UpdateTransforms();
    EXPECT_NEAR(caster->GetVisibilityBox().min.z, 0.5f, 1e-4f);
    ObjectRef notCaster = Make("plain");
    notCaster->GetOwnBox().SetHalfSize(D3DXVECTOR3(1, 1, 1));
    notCaster->SetShadowCaster(false);
    notCaster->SetPosition(D3DXVECTOR3(0, 0, 10));
    notCaster->UpdateTransforms();
    EXPECT_NEAR(notCaster->GetVisibilityBox().min.z, 9.0f, 1e-4f);
    // g_shadowMatrix is global, so it is reset here and does not carry into later tests.
    g_shadowMatrix = D3DXMATRIX();
}

TEST_F(PGameObjectTest, ActivationOrderReferencesAndCommands) {
    CPRef<CPLuaScript> rootScript = Script();
    CPRef<CPLuaScript> childScript = Script();
    ObjectRef root = Make("root");
    ObjectRef child = Make("child");
    root->AddChild(child);
    CPRef<CPPartAnimation> rootIdle = new CPPartAnimation();
    CPRef<CPPartAnimation> childIdle = new CPPartAnimation();
    root->SetAnimation("idle", rootIdle);
    child->SetAnimation("idle", childIdle);
    CPRef<CPParticleSystem> sparks = new CPParticleSystem(root.Get(), {"spark"});
    root->SetRepresentation(CPGameObject::REPRESENTATION_PARTICLE_SYSTEM, sparks);
    root->SetScript(rootScript);
    child->SetScript(childScript);

    const int refsBefore = root->GetRefCount();
    // A second activation at another priority adds nothing. Each task appears once, keeps priority
    // 200 and adds no second script reference.
    root->Activate(200);
    root->Activate(300);
    // Parents first: animation, particle system, then the children, the script last.
    EXPECT_EQ(ActiveTasks(), (std::vector<CPTask*>{rootIdle.Get(), sparks.Get(), childIdle.Get(), childScript.Get(),
                                                    rootScript.Get()}));
    // Each object adds its own script only after its children, so the child's script comes before
    // the root's.
    for (CPTask* task : ActiveTasks())
        EXPECT_EQ(task->GetPriority(), 200);
    EXPECT_EQ(root->GetRefCount(), refsBefore + 1) << "one reference for the script per activation";
    // The object's address as a decimal integer: the parameter through which scripts name the
    // object.
    const std::string address = ScriptAddressText(root.Get());
    EXPECT_EQ(address, std::to_string(reinterpret_cast<long long>(root.Get())));
    EXPECT_EQ(Commands(rootScript.Get()), (std::vector<std::string>{"add_object " + address}));
    EXPECT_EQ(Commands(childScript.Get()).size(), 1u);

    // Deactivation stops the tasks but leaves the scripts running to take the command.
    root->Deactivate();
    root->Deactivate();
    EXPECT_FALSE(rootIdle->IsRunning());
    EXPECT_FALSE(sparks->IsRunning());
    EXPECT_FALSE(childIdle->IsRunning());
    EXPECT_TRUE(rootScript->IsRunning());
    EXPECT_EQ(Commands(rootScript.Get()), (std::vector<std::string>{"delete_object " + address}));
    EXPECT_EQ(root->GetRefCount(), refsBefore + 1);

    // Reactivating after a deactivation queues another add_object, takes a second reference and
    // starts the particle system again.
    root->Activate(200);
    EXPECT_EQ(Commands(rootScript.Get()), (std::vector<std::string>{"add_object " + address}));
    EXPECT_EQ(root->GetRefCount(), refsBefore + 2);
    EXPECT_TRUE(sparks->IsRunning());
    // Returns the two references taken by the two activations, and each call reports success.
    EXPECT_TRUE(ScriptGiveBackReference(root.Get()));
    EXPECT_TRUE(ScriptGiveBackReference(root.Get()));
}

TEST_F(PGameObjectTest, ActivationSkipsHiddenAndRunningParticleSystems) {
    const struct {
        const char* name;
        bool isVisible;
        bool isRunning;
        bool wantAdded;
    } cases[] = {
        {"visible and idle", true, false, true},
        {"invisible", false, false, false},
        {"already running", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectRef object = Make("emitter");
        CPRef<CPParticleSystem> system = new CPParticleSystem(object.Get(), {});
        object->SetRepresentation(CPGameObject::REPRESENTATION_PARTICLE_SYSTEM, system);
        object->SetVisible(c.isVisible);
        if (c.isRunning)
            system->Start();
        // An added system takes the activation's priority 77, so an unchanged
        // DEFAULT_TASK_PRIORITY shows that it was not added. A system that was already running
        // keeps running but is not added again.
        object->Activate(77);
        EXPECT_EQ(system->GetPriority(), c.wantAdded ? 77 : DEFAULT_TASK_PRIORITY);
        EXPECT_EQ(system->IsRunning(), c.wantAdded || c.isRunning);
        object->Deactivate();
    }
}

TEST_F(PGameObjectTest, ScriptCommandsNeedAScriptAndAManager) {
    CPRef<CPLuaScript> script = Script();
    script->Start();
    ObjectRef object = Make("object");
    const std::string address = ScriptAddressText(object.Get());

    // Nothing to send to, nothing happens.
    object->OnAnimationEnd();
    object->Damage(D3DXVECTOR3(), D3DXVECTOR3(), 5.0f, nullptr, false);

    object->SetScript(script);
    object->OnAnimationEnd();
    object->Damage(D3DXVECTOR3(), D3DXVECTOR3(), 12.345f, nullptr, false);
    // Silent damage queues nothing for the script. The amount 12.345 is written with two decimals
    // as "12.35".
    object->Damage(D3DXVECTOR3(), D3DXVECTOR3(), 99.0f, nullptr, true);
    EXPECT_EQ(Commands(script.Get()), (std::vector<std::string>{"animation_end " + address, "damage 12.35"}));

    // With no script manager, animation end and activation queue nothing. The activation still
    // takes a reference, which is given back below.
    delete m_scripts;
    m_scripts = nullptr;
    object->OnAnimationEnd();
    object->Activate(10);
    EXPECT_TRUE(Commands(script.Get()).empty());
    ScriptGiveBackReference(object.Get());

    // Released and collected, an active object deactivates itself on the way out.
    m_scripts = new CPScriptManager();
    // The address is read while the object is alive. After the activation reference and the test's
    // reference are dropped, CollectGarbage destroys the object. On the way out it deactivates,
    // which queues delete_object with that address.
    ObjectRef doomed = Make("doomed");
    doomed->SetScript(script);
    doomed->Activate(10);
    const std::string doomedAddress = ScriptAddressText(doomed.Get());
    Commands(script.Get());
    ScriptGiveBackReference(doomed.Get());
    doomed = nullptr;
    CollectGarbage();
    EXPECT_EQ(Commands(script.Get()), (std::vector<std::string>{"delete_object " + doomedAddress}));
}

TEST_F(PGameObjectTest, ScriptsAndFlags) {
    ObjectRef root = Make("root");
    ObjectRef child = Make("child");
    ObjectRef grandchild = Make("grandchild");
    root->AddChild(child);
    child->AddChild(grandchild);
    // The script owner is the nearest object, the object itself or an ancestor, that has a script.
    // When no object in the chain has one, it is the root.
    EXPECT_EQ(root->GetScriptOwner().Get(), root.Get()) << "no script anywhere: the root";
    EXPECT_EQ(grandchild->GetScriptOwner().Get(), root.Get());

    // A null script leaves the object static. A real script makes it and its descendants
    // non-static, but not its parent.
    child->SetScript(nullptr);
    EXPECT_TRUE(child->IsStatic());
    CPRef<CPLuaScript> script = Script();
    child->SetScript(script);
    EXPECT_TRUE(root->IsStatic());
    EXPECT_FALSE(child->IsStatic());
    EXPECT_FALSE(grandchild->IsStatic());
    EXPECT_EQ(child->GetScript().Get(), script.Get());
    EXPECT_EQ(grandchild->GetScriptOwner().Get(), child.Get());

    // The static flag goes to the level-of-detail models; the shadow flag also to children.
    ObjectRef far = Make("far");
    root->AddLevelOfDetail(root, 0);
    root->AddLevelOfDetail(far, 50);
    root->SetFlagRecursive(false);
    EXPECT_FALSE(far->IsStatic());
    // Clears the shadow-caster flag down the children and on the level-of-detail model.
    root->SetSecondPassRecursive(false);
    EXPECT_FALSE(root->IsShadowCaster());
    EXPECT_FALSE(grandchild->IsShadowCaster());
    EXPECT_FALSE(far->IsShadowCaster());
}

TEST_F(PGameObjectTest, PartAndVertexAnimations) {
    ObjectRef object = Make("object");
    CPRef<CPPartAnimation> wave = new CPPartAnimation();
    // Setting any part animation makes the object non-static. The current animation is found under
    // the exact name "idle", so "Idle" is not current.
    object->SetAnimation("Idle", wave);
    EXPECT_TRUE(object->HasAnimations());
    EXPECT_FALSE(object->IsStatic());
    EXPECT_FALSE(object->GetCurrentAnimation()) << "the name is compared exactly";
    CPRef<CPPartAnimation> idle = new CPPartAnimation();
    // Once "idle" is set, it becomes current and loops, while "Idle" does not.
    object->SetAnimation("idle", idle);
    EXPECT_EQ(object->GetCurrentAnimation().Get(), idle.Get());
    EXPECT_TRUE(idle->IsLooping());
    EXPECT_FALSE(wave->IsLooping());

    // Vertex animations: the subtree's animated objects that know the name switch to it.
    ObjectRef root = Make("root");
    ObjectRef part = Make("part");
    root->AddChild(part);
    CPRef<CPAnimatedObject> animated = new CPAnimatedObject();
    animated->AddAnimation("walk", new CPAnimation("walk"));
    animated->AddAnimation("run", new CPAnimation("run"));
    auto* modifier = new CTestModifier(1);
    animated->AddModifier(modifier);
    animated->SetModifiersEnabled(true);
    // The animated representation sits on a child, so StartAnimation on the root shows that the
    // request is passed down the subtree.
    part->SetRepresentation(CPGameObject::REPRESENTATION_ANIMATED_OBJECT, animated);

    SPAnimationRequest request;
    request.name = "run";
    request.loopCount = 2;
    request.startOffset = 0.5f;
    g_totalTime = 10.0;
    // Start time is g_totalTime plus the offset: 10 + 0.5 = 10.5. The loop limit is 2, and the
    // modifiers are reset once.
    root->StartAnimation(request, false);
    EXPECT_EQ(animated->GetAnimationName(), "run");
    EXPECT_DOUBLE_EQ(animated->GetStartTime(), 10.5);
    EXPECT_EQ(animated->GetLoopLimit(), 2);
    EXPECT_EQ(modifier->m_resets, 1);

    const struct {
        const char* name;
        const char* animation;
        bool force;
        double wantStart;
    } cases[] = {
        {"same name, not forced: keeps playing", "run", false, 10.5},
        {"same name, forced: restarts", "run", true, 20.5},
        {"unknown name: nothing", "swim", true, 20.5},
    };
    // At time 20, the same name without force keeps the start at 10.5. With force it restarts at
    // 20 + 0.5 = 20.5. An unknown name changes nothing even when forced, so only the forced case
    // resets the modifiers.
    g_totalTime = 20.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request.name = c.animation;
        root->StartAnimation(request, c.force);
        EXPECT_EQ(animated->GetAnimationName(), "run");
        EXPECT_DOUBLE_EQ(animated->GetStartTime(), c.wantStart);
    }
    EXPECT_EQ(modifier->m_resets, 2) << "reset by the one restart";
    // g_totalTime is global and is set back for later tests.
    g_totalTime = 0.0;
}

TEST_F(PGameObjectTest, CreatureHooksReachAController) {
    ObjectRef object = Make("creature");
    // With no controller set, these hooks do nothing.
    object->OnCreatureAnimationEnd();
    object->UpdateCreature();
    object->SetBleeding(true);

    CPRef<CTestController> controller = new CTestController();
    object->SetCreatureController(controller);
    object->OnCreatureAnimationEnd();
    object->UpdateCreature();
    // Damage reaches the controller with isSilent passed through. Through the script path, silent
    // damage sent nothing.
    object->Damage(D3DXVECTOR3(), D3DXVECTOR3(), 1.5f, nullptr, true);
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"animation", "think", "damage 1.500000 silent"}));

    // Bleeding reaches the controller on about one draw in two.
    controller->calls.clear();
    // The forwarding is random, about 100 of 200 calls, and the bounds 50..150 leave room for
    // chance.
    for (int i = 0; i < 200; ++i)
        object->SetBleeding(true);
    EXPECT_GT(controller->calls.size(), 50u);
    EXPECT_LT(controller->calls.size(), 150u);
}

TEST_F(PGameObjectTest, RaysFindTheNearestHitAndItsOwner) {
    const D3DXVECTOR3 unit(1, 1, 1);
    CPRef<CPLuaScript> script = Script();

    struct SCase {
        const char* name;
        std::vector<ObjectRef> roots;
        ObjectRef ignored;
        const char* wantHit;   // null: nothing
        const char* wantOwner;
        float wantDistance;
    };
    std::vector<SCase> cases;

    {   // Two roots along the ray: the nearer wins whatever the order of testing.
        ObjectRef low = Boxed("low", D3DXVECTOR3(0, 0, 0), unit);
        ObjectRef high = Boxed("high", D3DXVECTOR3(0, 0, 4), unit);
        // The ray starts at z = 10 and points down. High's top face is at 4 + 1 = 5, at distance
        // 5; low's is at 1, at distance 9. The query ends holding the nearest distance.
        cases.push_back({"nearer of two roots", {low, high}, nullptr, "high", "high", 5.0f});
    }
    {   // One object with two boxes: the nearer face.
        ObjectRef twoBoxes = Boxed("two", D3DXVECTOR3(0, 0, 0), unit);
        // The second box is centred at z = 3, so its top face is at 4, at distance 6.
        twoBoxes->AddCollisionBox(CPBoundingBox(D3DXVECTOR3(0, 0, 3), unit));
        cases.push_back({"nearer of two boxes", {twoBoxes}, nullptr, "two", "two", 6.0f});
    }
    {   // The parent's box is hit, its child's nearer: the child, owned by the scripted parent.
        ObjectRef parent = Boxed("parent", D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(5, 5, 1));
        parent->AddChild(Boxed("child", D3DXVECTOR3(0, 0, 3), unit));
        parent->SetScript(script);
        // The child's top face at z = 4 is at distance 6, while the parent's at z = 1 is at 9. The
        // owner is the parent because the parent holds the script.
        cases.push_back({"child nearer than parent", {parent}, nullptr, "child", "parent", 6.0f});
    }
    {   // A car ignored by its root: the ray passes through the whole car to the ground.
        ObjectRef car = Boxed("car", D3DXVECTOR3(0, 0, 2), unit);
        car->AddChild(Boxed("turret", D3DXVECTOR3(0, 0, 2), unit));
        ObjectRef ground = Boxed("ground", D3DXVECTOR3(0, 0, -5), D3DXVECTOR3(10, 10, 1));
        // The turret sits at world z = 4, with its top at 5. It is passed over along with the
        // ignored car. The ground's top at -4 gives distance 14.
        cases.push_back({"ignored car", {car, ground}, car, "ground", "ground", 14.0f});
    }
    {   // A group without boxes hides its children; so does collision off.
        ObjectRef group = Make("group");
        group->AddChild(Boxed("hidden", D3DXVECTOR3(0, 0, 0), unit));
        ObjectRef off = Boxed("off", D3DXVECTOR3(0, 0, 0), unit);
        off->SetCollisionEnabled(false);
        // When nothing is hit, the distance stays at 100 and the hit fields stay empty.
        cases.push_back({"group without boxes and collision off", {group, off}, nullptr, nullptr, nullptr, 100.0f});
    }
    {   // Beyond the ray's length.
        ObjectRef far = Boxed("far", D3DXVECTOR3(0, 0, -200), unit);
        // The top face at z = -199 is at distance 209, beyond the query's 100.
        cases.push_back({"out of reach", {far}, nullptr, nullptr, nullptr, 100.0f});
    }

    for (SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPRayQuery query;
        query.origin = D3DXVECTOR3(0, 0, 10);
        query.direction = D3DXVECTOR3(0, 0, -1);
        query.distance = 100.0f;
        query.ignoredObject = c.ignored;
        bool isHit = false;
        for (const ObjectRef& root : c.roots) {
            root->UpdateTransforms();
            // The call is placed before ||, so every root is tested even after a hit. Swapping the
            // operands would skip later roots, and a nearer one could be missed.
            isHit = root->IntersectRay(query) || isHit;
        }
        EXPECT_EQ(isHit, c.wantHit != nullptr);
        EXPECT_EQ(query.hitObject ? query.hitObject->GetName() : "", c.wantHit ? c.wantHit : "");
        EXPECT_EQ(query.hitOwner ? query.hitOwner->GetName() : "", c.wantOwner ? c.wantOwner : "");
        EXPECT_FLOAT_EQ(query.distance, c.wantDistance);
        if (c.wantHit) {
            // The hit is on a top face, whose outward normal points up toward the ray's origin.
            EXPECT_GT(query.hitPlane.c, 0.0f) << "the top face, outward normal";
        }
    }
}

TEST_F(PGameObjectTest, CopiesAreDeepAndIndependent) {
    CPRef<CPLuaScript> script = Script();
    CPRef<CPMaterial> material = new CPMaterial(nullptr, nullptr, 20);
    CPRef<CPMaterial> shadow = new CPMaterial(nullptr, nullptr, 120);
    CPRef<CPMaterial> burnt = new CPMaterial(nullptr, nullptr, 21);

    ObjectRef base = new CTestSubclass("base");
    CPRef<CPRenderObject> mesh = new CPRenderObject(base.Get());
    mesh->SetMaterial(material);
    mesh->GetVertices().resize(3);
    mesh->GetWorldVertices().resize(3);
    mesh->AddModifier(new CTestModifier(7));
    base->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, mesh);
    base->SetShadowMaterial(shadow);
    base->SetAlternateMaterial(burnt);
    base->SetCollisionEnabled(false);
    base->SetShadowCaster(false);
    base->SetFlameIndex(1);
    base->SetParameterText("a_b");
    base->SetDescriptionName("base.xml");
    // The description is parsed directly; nothing is loaded from a file.
    base->GetDescription().Parse("<car speed=\"3\"/>");
    base->AddLevelOfDetail(Make("lod"), 0);
    base->SetScript(script);
    base->SetPosition(D3DXVECTOR3(1, 2, 3));
    // A physics box placed by its offset, as the mesh files give them.
    CPBoundingBox physicsBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1));
    D3DXMATRIX offset;
    D3DXMatrixTranslation(&offset, 2, 0, 0);
    physicsBox.SetOffset(offset);
    base->AddCollisionBox(physicsBox);
    CPRef<CPPartAnimation> idle = new CPPartAnimation();
    // Three identity keys, each with a 0.5 duration, so the copy's key count can be checked.
    idle->SetKeys({D3DXMATRIX(), D3DXMATRIX(), D3DXMATRIX()}, {0.5f, 0.5f, 0.5f});
    idle->SetTarget(base.Get());
    base->SetAnimation("idle", idle);
    base->SetAnimation("open", new CPPartAnimation());
    CPRef<CPPhysicData> physics = new CPPhysicData(base.Get());
    physics->SetBoxBody(1, 2, 3, 10);
    physics->AddBoxGeometry(D3DXVECTOR3(0, 0, 1), D3DXQUATERNION(0, 0, 0, 1), 1, 2, 3, 5);
    base->SetPhysicData(physics);

    ObjectRef wheel = new CTestSubclass("wheel");
    CPRef<CPParticleSystem> dust = new CPParticleSystem(wheel.Get(), {"dust"});
    dust->SetEmitInterval(0.25f);
    wheel->SetRepresentation(CPGameObject::REPRESENTATION_PARTICLE_SYSTEM, dust);
    ObjectRef lamp = Make("lamp");
    CPRef<CPLight> light = new CPLight();
    D3DLIGHT9 record{};
    record.Range = 42.0f;
    light->SetLight(record);
    lamp->SetRepresentation(CPGameObject::REPRESENTATION_LIGHT, light);
    ObjectRef glow = Make("glow");
    CPRef<CPSprite> sprite = new CPSprite(0.75f);
    sprite->SetMaterial(material);
    sprite->SetRotation(0.5f);
    sprite->SetDirection(D3DXVECTOR3(0, 1, 0), 0.3f);
    sprite->SetModifiersEnabled(true);
    sprite->AddModifier(new CTestModifier(3));
    glow->SetRepresentation(CPGameObject::REPRESENTATION_SPRITE, sprite);
    sprite->SetColour(0x80808080);
    sprite->SetTextureRect(0.5f, 0.5f, 1.0f, 1.0f);
    ObjectRef crew = Make("crew");
    CPRef<CPAnimatedObject> body = new CPAnimatedObject();
    CPRef<CPAnimation> walk = new CPAnimation("walk");
    body->AddAnimation("walk", walk);
    body->AddAnimation("run", new CPAnimation("run"));
    body->SetMaterial(material);
    body->SetOwner(crew.Get());
    body->AddModifier(new CTestModifier(5));
    body->SetModifiersEnabled(true);
    SPAnimationRequest request;
    request.name = "walk";
    request.loopCount = 3;
    request.speed = 2.0f;
    request.reportFrame = 1;
    body->StartAnimation(request);
    crew->SetRepresentation(CPGameObject::REPRESENTATION_ANIMATED_OBJECT, body);
    base->AddChild(wheel);
    base->AddChild(lamp);
    base->AddChild(glow);
    glow->AddChild(Make("spark"));
    base->AddChild(crew);
    // The update puts position (1,2,3) into the mesh's world matrix before the copy is made. The
    // copied mesh later shows _41 = 1 without any update of the copy.
    base->UpdateTransforms();

    ObjectRef copy = Make("base");
    // The target is a plain object with the same name. CopyFrom fills in the rest from the
    // template.
    copy->CopyFrom(base);

    // Tree, names and order; lookups find the copies.
    const CPGameObject& firstCopy = *copy->GetChildren()[0];
    EXPECT_EQ(typeid(firstCopy), typeid(CPGameObject)) << "subclass children copy as plain objects";
    std::vector<ObjectRef> collected;
    copy->CollectObjects(collected);
    // The copy has the template's names in the same pre-order. Lookups on the copy find the copy's
    // own objects, with parents set within the copy.
    EXPECT_EQ(Names(collected), (std::vector<std::string>{"base", "wheel", "lamp", "glow", "spark", "crew"}));
    EXPECT_EQ(copy->FindObject("spark").Get(), collected[4].Get());
    EXPECT_NE(copy->FindObject("spark").Get(), base->FindObject("spark").Get());
    EXPECT_EQ(collected[4]->GetParent().Get(), collected[3].Get());

    // What is copied and what starts anew.
    EXPECT_TRUE(copy->IsCollisionEnabled());
    EXPECT_FALSE(copy->IsShadowCaster());
    EXPECT_FALSE(copy->IsStatic());
    EXPECT_TRUE(copy->GetLevelsOfDetail().empty());
    EXPECT_EQ(copy->GetParameterText(), "");
    EXPECT_EQ(copy->GetDescriptionName(), "");
    ASSERT_NE(copy->GetDescription().RootElement(), nullptr);
    EXPECT_STREQ(copy->GetDescription().RootElement()->Attribute("speed"), "3");
    EXPECT_EQ(copy->GetFlameIndex(), 1);
    EXPECT_EQ(copy->GetShadowMaterial().Get(), shadow.Get());
    EXPECT_EQ(copy->GetAlternateMaterial().Get(), burnt.Get());
    EXPECT_EQ(copy->GetScript().Get(), script.Get());
    EXPECT_EQ(copy->GetPosition(), D3DXVECTOR3(1, 2, 3));
    EXPECT_FALSE(copy->IsDirty());

    // Own representations, owned by the copies.
    auto* meshCopy = dynamic_cast<CPRenderObject*>(copy->GetRepresentation());
    ASSERT_NE(meshCopy, nullptr);
    EXPECT_NE(meshCopy, mesh.Get());
    EXPECT_EQ(meshCopy->GetOwner(), copy.Get());
    EXPECT_EQ(meshCopy->GetMaterial().Get(), material.Get());
    EXPECT_EQ(meshCopy->GetVertexCount(), 3);
    EXPECT_EQ(meshCopy->GetWorldMatrix()._41, 1.0f);
    auto* dustCopy = dynamic_cast<CPParticleSystem*>(collected[1]->GetRepresentation());
    ASSERT_NE(dustCopy, nullptr);
    EXPECT_NE(dustCopy, dust.Get());
    EXPECT_EQ(dustCopy->GetOwner(), collected[1].Get());
    EXPECT_EQ(dustCopy->GetEmitInterval(), 0.25f);
    EXPECT_FALSE(dustCopy->IsRunning()) << "emits only once the copy is activated";
    auto* lightCopy = dynamic_cast<CPLight*>(collected[2]->GetRepresentation());
    ASSERT_NE(lightCopy, nullptr);
    EXPECT_EQ(lightCopy->GetOwner(), collected[2].Get());
    EXPECT_EQ(lightCopy->GetLight().Range, 42.0f);
    auto* spriteCopy = dynamic_cast<CPSprite*>(collected[3]->GetRepresentation());
    ASSERT_NE(spriteCopy, nullptr);
    EXPECT_EQ(spriteCopy->GetOwner(), collected[3].Get());
    EXPECT_EQ(spriteCopy->GetHalfSize(), 0.75f);
    EXPECT_EQ(spriteCopy->GetMaterial().Get(), material.Get());
    EXPECT_EQ(spriteCopy->GetRotation(), 0.5f);
    EXPECT_EQ(spriteCopy->GetViewAngle(), 0.3f);
    EXPECT_EQ(spriteCopy->GetDirection(), D3DXVECTOR3(0, 1, 0));
    ASSERT_EQ(spriteCopy->GetModifiers().size(), 1u);
    EXPECT_NE(spriteCopy->GetModifiers()[0], sprite->GetModifiers()[0]);
    EXPECT_EQ(static_cast<CTestModifier*>(spriteCopy->GetModifiers()[0])->m_tag, 3);
    EXPECT_EQ(spriteCopy->GetColour(), 0xffffffffu) << "colour and texture rectangle start anew";
    auto* bodyCopy = dynamic_cast<CPAnimatedObject*>(collected[5]->GetRepresentation());
    ASSERT_NE(bodyCopy, nullptr);
    EXPECT_NE(bodyCopy, body.Get());
    EXPECT_EQ(bodyCopy->GetOwner(), collected[5].Get());
    EXPECT_EQ(bodyCopy->GetCurrentAnimation().Get(), walk.Get()) << "animations are shared";
    EXPECT_TRUE(bodyCopy->HasAnimation("run"));
    EXPECT_EQ(bodyCopy->GetAnimationName(), "walk");
    EXPECT_EQ(bodyCopy->GetLoopLimit(), 3);
    EXPECT_EQ(bodyCopy->GetSpeed(), 2.0f);
    EXPECT_EQ(bodyCopy->GetReportFrame(), 1);
    // The current frame matches the template's, so the playing state is copied, not only the
    // request.
    EXPECT_EQ(bodyCopy->GetCurrentFrame(), body->GetCurrentFrame());
    EXPECT_EQ(bodyCopy->GetMaterial().Get(), material.Get());
    EXPECT_TRUE(bodyCopy->AreModifiersEnabled());
    ASSERT_EQ(bodyCopy->GetModifiers().size(), 1u);
    EXPECT_NE(bodyCopy->GetModifiers()[0], body->GetModifiers()[0]);
    EXPECT_EQ(static_cast<CTestModifier*>(bodyCopy->GetModifiers()[0])->m_tag, 5);

    // Part animations are copied keys, aimed at the copy; "idle" plays and loops.
    ASSERT_EQ(copy->GetAnimations().size(), 2u);
    // The current animation is the copied "idle", aimed at the copy.
    CPRef<CPPartAnimation> idleCopy = copy->GetCurrentAnimation();
    ASSERT_TRUE(idleCopy);
    EXPECT_NE(idleCopy.Get(), idle.Get());
    EXPECT_EQ(idleCopy->GetTarget(), copy.Get());
    EXPECT_EQ(idleCopy->GetDurations().size(), 3u);
    EXPECT_TRUE(idleCopy->IsLooping());

    // The physics description without a body.
    CPRef<CPPhysicData> physicsCopy = copy->GetPhysicData();
    ASSERT_TRUE(physicsCopy);
    EXPECT_NE(physicsCopy.Get(), physics.Get());
    EXPECT_EQ(physicsCopy->GetOwner(), copy.Get());
    EXPECT_EQ(physicsCopy->GetMass(), physics->GetMass());
    EXPECT_EQ(physicsCopy->GetGeometries().size(), 1u);
    EXPECT_FALSE(physicsCopy->HasBody());

    // Collision boxes keep their offsets: moved to x = 10, the box sits at x = 12.
    copy->SetPosition(D3DXVECTOR3(10, 0, 0));
    copy->UpdateTransforms();
    // The copy's box, offset 2 from x = 10, spans x 11..13. A ray at x = 10 misses it and one at x
    // = 12 hits.
    for (float x : {10.0f, 12.0f}) {
        SCOPED_TRACE(x);
        CPRayQuery query;
        query.origin = D3DXVECTOR3(x, 0, 10);
        query.direction = D3DXVECTOR3(0, 0, -1);
        query.distance = 100.0f;
        EXPECT_EQ(copy->IntersectRay(query), x == 12.0f);
    }
    // The template did not move.
    EXPECT_EQ(WorldPosition(*base), D3DXVECTOR3(1, 2, 3));
}

TEST_F(PGameObjectTest, AlternateMaterialsSwapAndRestore) {
    CPRef<CPMaterial> paint = new CPMaterial(nullptr, nullptr, 20);
    CPRef<CPMaterial> burnt = new CPMaterial(nullptr, nullptr, 21);
    CPRef<CPMaterial> skin = new CPMaterial(nullptr, nullptr, 22);

    ObjectRef hull = Make("hull");
    CPRef<CPRenderObject> hullMesh = new CPRenderObject(hull.Get());
    hullMesh->SetMaterial(paint);
    hull->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, hullMesh);
    ObjectRef plain = Make("plain");   // a mesh without an alternate: left alone, children visited
    CPRef<CPRenderObject> plainMesh = new CPRenderObject(plain.Get());
    plainMesh->SetMaterial(paint);
    plain->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, plainMesh);
    ObjectRef crew = Make("crew");
    CPRef<CPAnimatedObject> crewBody = new CPAnimatedObject();
    crewBody->SetMaterial(skin);
    crew->SetRepresentation(CPGameObject::REPRESENTATION_ANIMATED_OBJECT, crewBody);
    crew->SetAlternateMaterial(burnt);
    ObjectRef glow = Make("glow");   // sprites keep their material
    CPRef<CPSprite> sprite = new CPSprite(1.0f);
    sprite->SetMaterial(paint);
    glow->SetRepresentation(CPGameObject::REPRESENTATION_SPRITE, sprite);
    glow->SetAlternateMaterial(burnt);
    hull->AddChild(plain);
    plain->AddChild(crew);
    hull->AddChild(glow);

    // Nothing has been saved yet, so restoring leaves every material as it is.
    hull->RestoreMaterial();
    EXPECT_EQ(hullMesh->GetMaterial().Get(), paint.Get()) << "nothing saved yet";

    hull->SetAlternateMaterial(burnt);
    // Only representations with an alternate switch: hull's mesh and crew's body take burnt. Plain
    // has no alternate and keeps paint, though its child crew is still visited. The sprite keeps
    // paint even with an alternate.
    hull->UseAlternateMaterial();
    EXPECT_EQ(hullMesh->GetMaterial().Get(), burnt.Get());
    EXPECT_EQ(plainMesh->GetMaterial().Get(), paint.Get());
    EXPECT_EQ(crewBody->GetMaterial().Get(), burnt.Get());
    EXPECT_EQ(sprite->GetMaterial().Get(), paint.Get());

    // Restore puts back each saved material: paint on the hull and skin on the crew.
    hull->RestoreMaterial();
    EXPECT_EQ(hullMesh->GetMaterial().Get(), paint.Get());
    EXPECT_EQ(crewBody->GetMaterial().Get(), skin.Get());
    EXPECT_EQ(hull->GetSavedMaterial().Get(), paint.Get()) << "the saved material stays remembered";
    // A second use-and-restore cycle again ends on paint.
    hull->UseAlternateMaterial();
    hull->RestoreMaterial();
    EXPECT_EQ(hullMesh->GetMaterial().Get(), paint.Get());
}

TEST_F(PGameObjectTest, FlamesAttachOncePerFlaggedObject) {
    CPRef<CPParticlesManager> particles = new CPParticlesManager();
    // The flame list is smoke at index 0 and fire at index 1; fire has a 3-second duration.
    CPRef<CPParticleSystem> fire = new CPParticleSystem(nullptr, {"fire"});
    fire->SetDuration(3.0f);
    particles->AddFlameSystem(new CPParticleSystem(nullptr, {"smoke"}));
    particles->AddFlameSystem(fire);

    ObjectRef root = Make("root");
    ObjectRef left = Make("left");
    ObjectRef right = Make("right");
    ObjectRef broken = Make("broken");
    root->AddChild(left);
    root->AddChild(right);
    root->AddChild(broken);
    left->SetFlameIndex(1);
    right->SetFlameIndex(0);
    // Index 2 is past the two flame systems.
    broken->SetFlameIndex(2);   // beyond the flame list

    std::vector<std::string> logged;
    // The sink captures log lines so they can be counted, and the previous sink is put back after
    // both calls.
    CPLog::Sink previous = GetLog()->SetSink([&](int, const std::string& line) { logged.push_back(line); });
    root->AttachFlame();
    // Left and right get one flame each, and their index becomes -1, so the second call adds no
    // more. Broken keeps index 2 and gets no child, and two lines reach the log over the two
    // calls.
    root->AttachFlame();
    GetLog()->SetSink(previous);

    ASSERT_EQ(left->GetChildren().size(), 1u);
    ASSERT_EQ(right->GetChildren().size(), 1u);
    EXPECT_TRUE(broken->GetChildren().empty());
    EXPECT_EQ(root->GetChildren().size(), 3u) << "an object without a flame index gets none";
    EXPECT_EQ(left->GetFlameIndex(), -1);
    EXPECT_EQ(broken->GetFlameIndex(), 2);
    EXPECT_EQ(logged.size(), 2u);

    ObjectRef flame = left->GetChildren()[0];
    EXPECT_EQ(flame->GetName(), "flame");
    EXPECT_EQ(flame->GetRepresentationKind(), CPGameObject::REPRESENTATION_PARTICLE_SYSTEM);
    auto* burning = dynamic_cast<CPParticleSystem*>(flame->GetRepresentation());
    ASSERT_NE(burning, nullptr);
    // The flame is its own copy of fire. It keeps the 3-second duration, is owned by the new
    // "flame" child and is running at priority 200: one active task for each attached flame.
    EXPECT_NE(burning, fire.Get());
    EXPECT_EQ(burning->GetDuration(), 3.0f);
    EXPECT_EQ(burning->GetOwner(), flame.Get());
    EXPECT_TRUE(burning->IsRunning());
    EXPECT_EQ(burning->GetPriority(), 200);
    EXPECT_EQ(m_kernel->GetActiveTasks().size(), 2u);
    EXPECT_FALSE(left->IsDirty()) << "the new child is placed at once";
}

}  // namespace
