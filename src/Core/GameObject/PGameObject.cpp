/*
 * Keeps a tree of named game objects. Each node holds counted references to its children and a
 * name index of them, plus a raw back pointer to its parent that the destructor clears. The
 * transform setters only record values and mark the node dirty; UpdateTransforms then rebuilds the
 * local and world matrices top-down, places the boxes and merges each child's boxes into its
 * parent's, so it has to run before matrices or boxes are read. Activation hands the current
 * animation, a particle system and the script to the task kernel and tells the script through the
 * script manager; deactivation stops the running parts. Level-of-detail objects from the second
 * list entry on mirror transform and flag changes, and flames come from a factory kept in a
 * function-local static.
 */
#include "Core/GameObject/PGameObject.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "Core/Base/PCarBase.h"
#include "Core/Base/PEnemyControllerBase.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PTaskKernel.h"
#include "Core/Base/PXmlDocument.h"
#include "Core/GameObject/PPartAnimation.h"
#include "Core/GameObject/PPhysicData.h"
#include "Core/GameObject/PRayQuery.h"
#include "Core/GameObject/PRepresentation.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/Rand.h"
#include "Script/Host/PLuaScript.h"
#include "Script/Host/PScriptFunctions.h"
#include "Script/Host/PScriptManager.h"

namespace {

// Flames burn among the level's objects.
constexpr int FLAME_PRIORITY = 200;

// A box's world matrix is its offset x the object's world matrix.
void PlaceBox(CPBoundingBox& box, const D3DXMATRIX& world) {
    if (box.IsOffsetIdentity()) {
        box.SetWorld(world);
    } else {
        D3DXMATRIX boxWorld;
        // Row-vector order applies the offset first, then the object's world: an offset
        // translating by (1,0,0) under a world translating by (0,5,0) puts the box at (1,5,0).
        D3DXMatrixMultiply(&boxWorld, &box.GetOffset(), &world);
        box.SetWorld(boxWorld);
    }
    // Runs after SetWorld so that it works from the new placement.
    box.Update();
}

// The priority is set even when no kernel exists, so a kernel added later still sees it on the
// task.
void AddToKernel(CPTask* task, int priority) {
    task->SetPriority(priority);
    if (g_taskKernel)
        g_taskKernel->AddTask(task);
}

// The static is built on first use, so SetFlameFactory works regardless of static initialisation
// order; an empty function stands for no factory.
CPGameObject::FlameFactory& FlameFactoryHook() {
    static CPGameObject::FlameFactory factory;
    return factory;
}

}  // namespace

void CPGameObject::SetFlameFactory(FlameFactory factory) { FlameFactoryHook() = std::move(factory); }

// Null both for an object that is not a CPRepresentation and for a kind mismatch, so callers never
// treat a representation as a kind it is not.
CPRepresentation* CPGameObject::GetKindRepresentation() const {
    auto* representation = dynamic_cast<CPRepresentation*>(m_representation.Get());
    return representation && representation->GetRepresentationKind() == m_representationKind ? representation
                                                                                             : nullptr;
}

// The own box starts with zero centre and half size, and the orientation is the identity
// quaternion (w = 1).
CPGameObject::CPGameObject(std::string name)
    : m_ownBox(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f)),
      m_orientation(0.0f, 0.0f, 0.0f, 1.0f),
      m_name(std::move(name)) {
    m_animations.reserve(100);
    m_childrenByName.reserve(100);
    D3DXMatrixIdentity(&m_parentWorld);
    D3DXMatrixIdentity(&m_local);
    D3DXMatrixIdentity(&m_world);
}

CPGameObject::~CPGameObject() {
    CPGameObject::Deactivate();
    // Deactivate returns early for an inactive object, so the particle system is also stopped
    // here.
    if (m_representationKind == REPRESENTATION_PARTICLE_SYSTEM && GetKindRepresentation()) {
        if (auto* system = dynamic_cast<CPTask*>(m_representation.Get()))
            system->Stop();
    }
    m_vehicle = nullptr;
    m_physicData = nullptr;
    m_representation = nullptr;
    m_savedMaterial = nullptr;
    m_alternateMaterial = nullptr;
    m_shadowMaterial = nullptr;
    // A child that outlives its parent (held by a script or a list) must not point at it.
    for (auto& [name, child] : m_childrenByName) {
        // Entries by name may be empty, since GetChild leaves them for missing names, hence the
        // null check. A child that has meanwhile been given another parent keeps it.
        if (child && child->m_parent == this)
            child->m_parent = nullptr;
    }
    for (const CPRef<CPGameObject>& child : m_children) {
        if (child->m_parent == this)
            child->m_parent = nullptr;
    }
    m_childrenByName.clear();
    m_children.clear();
    m_currentAnimation = nullptr;
    m_animations.clear();
    m_levelsOfDetail.clear();
}

// Pre-order: a parent always precedes its descendants. Calling through each child's virtual slot
// lets subclasses change what they add.
void CPGameObject::CollectObjects(std::vector<CPRef<CPGameObject>>& objects) {
    objects.push_back(this);
    for (const CPRef<CPGameObject>& child : m_children)
        child->CollectObjects(objects);
}

void CPGameObject::AddChild(const CPRef<CPGameObject>& child) {
    if (!child)
        return;
    child->m_parent = this;
    m_children.push_back(child);
    // The last child added under a name wins the entry, while both children stay in m_children.
    // Adding A and then B, both named "door", files "door" as B.
    m_childrenByName[child->m_name] = child;
}

void CPGameObject::RemoveChild(const CPRef<CPGameObject>& child) {
    // Compares references, so only that exact object is taken out (its first occurrence).
    const auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found == m_children.end())
        return;
    m_children.erase(found);
    // Left in place, the entry by name would keep the removed child alive and findable, still
    // naming this object as its parent. A twin of the name filed before it takes the entry back,
    // as if the removed one had never been added.
    for (auto entry = m_childrenByName.begin(); entry != m_childrenByName.end(); ++entry) {
        // Only the entry holding this child changes; entries that hold other children are left
        // alone.
        if (entry->second != child)
            continue;
        // Searching from the back finds the latest remaining child of the name, which keeps
        // AddChild's last-added-wins rule. With children a1, a2, a3 all named "x", removing a3
        // files "x" as a2.
        const auto twin = std::find_if(m_children.rbegin(), m_children.rend(),
                                       [&](const CPRef<CPGameObject>& each) { return each->m_name == entry->first; });
        if (twin != m_children.rend())
            entry->second = *twin;
        else
            m_childrenByName.erase(entry);
        // Erasing invalidates the iterator, so the loop stops after the first matching entry.
        break;
    }
    if (child->m_parent == this)
        child->m_parent = nullptr;
}

CPRef<CPGameObject> CPGameObject::GetChild(const std::string& name) {
    // The empty entry a missing name leaves behind is deliberate: lookups rely on it.
    return m_childrenByName[name];
}

CPRef<CPGameObject> CPGameObject::FindObject(const std::string& name) const {
    // Direct children filed by name are checked before any deeper search. A child's match
    // therefore beats a grandchild's, even when an earlier child's subtree also holds the name.
    const auto found = m_childrenByName.find(name);
    if (found != m_childrenByName.end())
        return found->second;
    for (const CPRef<CPGameObject>& child : m_children) {
        if (CPRef<CPGameObject> descendant = child->FindObject(name))
            return descendant;
    }
    return nullptr;
}

void CPGameObject::AddLevelOfDetail(const CPRef<CPGameObject>& object, int distance) {
    m_levelsOfDetail.push_back(SPLevelOfDetail{object, distance});
}

void CPGameObject::PassToLevelsOfDetail(void (CPGameObject::*operation)()) {
    // Starts at 1 because entry 0 stands for the object itself; null entries are skipped.
    for (size_t i = 1; i < m_levelsOfDetail.size(); ++i) {
        if (CPGameObject* object = m_levelsOfDetail[i].object.Get())
            (object->*operation)();
    }
}

void CPGameObject::SetPosition(const D3DXVECTOR3& position) {
    for (size_t i = 1; i < m_levelsOfDetail.size(); ++i) {
        if (CPGameObject* object = m_levelsOfDetail[i].object.Get())
            object->SetPosition(position);
    }
    m_position = position;
    // Setting the position drops a whole matrix given through SetLocalMatrix, so the next update
    // rebuilds the local matrix from position and orientation.
    m_isLocalMatrixSet = false;
    m_isWorldChanged = false;
    m_isDirty = true;
    if (m_physicData)
        m_physicData->SetPosition(position);
}

void CPGameObject::SetRotation(const D3DXQUATERNION& orientation) {
    for (size_t i = 1; i < m_levelsOfDetail.size(); ++i) {
        if (CPGameObject* object = m_levelsOfDetail[i].object.Get())
            object->SetRotation(orientation);
    }
    m_orientation = orientation;
    m_isLocalMatrixSet = false;
    m_isWorldChanged = false;
    m_isDirty = true;
    if (m_physicData)
        m_physicData->SetRotation(orientation);
}

void CPGameObject::SetLocalMatrix(const D3DXMATRIX& local) {
    for (size_t i = 1; i < m_levelsOfDetail.size(); ++i) {
        if (CPGameObject* object = m_levelsOfDetail[i].object.Get())
            object->SetLocalMatrix(local);
    }
    m_local = local;
    m_isLocalMatrixSet = true;
    m_isWorldChanged = false;
    m_isDirty = true;
}

// Nothing is passed to the level-of-detail objects; they keep their own parent world matrix.
void CPGameObject::SetParentWorldMatrix(const D3DXMATRIX& parentWorld) {
    m_isWorldChanged = false;
    m_parentWorld = parentWorld;
    m_isDirty = true;
}

void CPGameObject::UpdateTransforms() {
    if (!m_isDirty)
        return;
    // The level-of-detail objects are updated first, each against the parent world matrix it
    // already holds.
    PassToLevelsOfDetail(&CPGameObject::UpdateTransforms);

    if (!m_isLocalMatrixSet) {
        // Rotation x translation is the rotation with the position as its last row.
        D3DXMatrixRotationQuaternion(&m_local, &m_orientation);
        // With identity orientation and position (2,0,3), the local matrix is the identity with
        // last row (2,0,3,1).
        m_local._41 = m_position.x;
        m_local._42 = m_position.y;
        m_local._43 = m_position.z;
    }
    D3DXMatrixMultiply(&m_world, &m_local, &m_parentWorld);

    for (CPBoundingBox& box : m_collisionBoxes)
        PlaceBox(box, m_world);
    PlaceBox(m_ownBox, m_world);

    // Both summary boxes start from this object's own boxes; the children are merged in below.
    m_visibilityBox.SetFromBoundingBox(m_ownBox);
    m_collisionBox.SetFromBoxes(m_collisionBoxes);

    for (const CPRef<CPGameObject>& child : m_children) {
        // SetParentWorldMatrix marks each child dirty, so the whole subtree is recomputed even
        // where a child's own values did not change. Merging comes after the child's update, so
        // its boxes are current.
        child->SetParentWorldMatrix(m_world);
        child->UpdateTransforms();
        m_collisionBox.Merge(child->m_collisionBox);
        m_visibilityBox.Merge(child->m_visibilityBox);
    }

    // The shadow extension comes after the children are merged, so it covers the extent of the
    // whole subtree.
    if (m_isShadowCaster)
        m_visibilityBox.ExtendByShadow();
    m_visibilityBox.Recompute();
    m_isWorldChanged = true;
    m_isDirty = false;

    // Static meshes are drawn with the matrix their render object keeps.
    if (m_representationKind == REPRESENTATION_RENDER_OBJECT) {
        if (CPRepresentation* mesh = GetKindRepresentation())
            mesh->OnOwnerTransformed(m_world);
    }
}

void CPGameObject::SetWorldMatrix(const D3DXMATRIX& world) {
    // Does not mark the object dirty or touch the children; a later dirty update overwrites this
    // matrix.
    m_world = world;
    m_isWorldChanged = true;
}

void CPGameObject::CopyBoundingBox(const CPBoundingBox& box) {
    m_ownBox = box;
    // Takes the own box's world placement as it stands, without a transform update.
    m_visibilityBox.SetFromBoundingBox(m_ownBox);
}

void CPGameObject::SetRepresentation(int kind, const CPRef<CPObject>& representation) {
    m_representationKind = kind;
    m_representation = representation;
}

void CPGameObject::SetFlagRecursive(bool isStatic) {
    // Only the level-of-detail entries are followed, not the children.
    m_isStatic = isStatic;
    for (size_t i = 1; i < m_levelsOfDetail.size(); ++i) {
        if (CPGameObject* object = m_levelsOfDetail[i].object.Get())
            object->SetFlagRecursive(isStatic);
    }
}

void CPGameObject::SetSecondPassRecursive(bool isCaster) {
    m_isShadowCaster = isCaster;
    for (const CPRef<CPGameObject>& child : m_children)
        child->SetSecondPassRecursive(isCaster);
    // The first entry stands for the object itself.
    for (size_t i = 1; i < m_levelsOfDetail.size(); ++i) {
        if (CPGameObject* object = m_levelsOfDetail[i].object.Get())
            object->SetSecondPassRecursive(isCaster);
    }
}

// --- Script

CPRef<CPLuaScript> CPGameObject::GetScript() const { return m_script; }

void CPGameObject::SetScript(const CPRef<CPLuaScript>& script) {
    if (!script)
        return;
    std::vector<CPRef<CPGameObject>> subtree;
    // The qualified call gathers the subtree through this class's collection even in a subclass,
    // and every object in it loses its static flag.
    CPGameObject::CollectObjects(subtree);
    for (const CPRef<CPGameObject>& object : subtree)
        object->m_isStatic = false;
    m_script = script.Get();
}

CPRef<CPGameObject> CPGameObject::GetScriptOwner() {
    CPGameObject* object = this;
    // Walks the raw parent pointers; with no script anywhere the loop ends at the root and returns
    // it.
    while (!object->m_script && object->m_parent)
        object = object->m_parent;
    return object;
}

void CPGameObject::SendToScript(const char* command, const std::string& params) const {
    if (!m_script || !g_scriptManager)
        return;
    g_scriptManager->SendCommandByObject(m_script, command, params);
}

// --- Activation

void CPGameObject::Activate(int priority) {
    // The guard keeps the kernel from receiving a task twice and the script from taking a second
    // reference for the same activation.
    if (m_isActive)
        return;
    m_isActive = true;
    if (m_currentAnimation)
        AddToKernel(m_currentAnimation.Get(), priority);
    // A hidden particle system is left out until a later activation.
    if (m_representationKind == REPRESENTATION_PARTICLE_SYSTEM && m_isVisible && GetKindRepresentation()) {
        auto* system = dynamic_cast<CPTask*>(m_representation.Get());
        if (system && !system->IsRunning())
            AddToKernel(system, priority);
    }
    // Children are activated before this object's script, so their scripts receive "add_object"
    // first.
    for (const CPRef<CPGameObject>& child : m_children)
        child->Activate(priority);
    if (m_script) {
        AddToKernel(m_script, priority);
        // The script's own reference; it gives it back with the script function Release.
        ScriptTakeReference(this);
        SendToScript("add_object", ScriptAddressText(this));
    }
}

void CPGameObject::Deactivate() {
    if (!m_isActive)
        return;
    // The particle system is stopped before the active flag drops.
    if (m_representationKind == REPRESENTATION_PARTICLE_SYSTEM && GetKindRepresentation()) {
        if (auto* system = dynamic_cast<CPTask*>(m_representation.Get()))
            system->Stop();
    }
    m_isActive = false;
    if (m_currentAnimation)
        m_currentAnimation->Stop();
    for (const CPRef<CPGameObject>& child : m_children)
        child->Deactivate();
    // The script goes on running: it still has to take this command.
    SendToScript("delete_object", ScriptAddressText(this));
}

void CPGameObject::OnAnimationEnd() { SendToScript("animation_end", ScriptAddressText(this)); }

// --- Animations

void CPGameObject::SetAnimation(const std::string& name, const CPRef<CPPartAnimation>& animation) {
    // A null animation is still filed and still clears the static flag; only a non-null "idle"
    // becomes current.
    m_hasAnimations = true;
    m_isStatic = false;
    m_animations[name] = animation;
    if (name == "idle" && animation) {
        m_currentAnimation = animation;
        animation->SetLoop(true);
    }
}

CPRef<CPPartAnimation> CPGameObject::GetCurrentAnimation() const { return m_currentAnimation; }

void CPGameObject::StartAnimation(const SPAnimationRequest& request, bool force) {
    // Only an animated-object representation is asked; every child is visited whatever its own
    // kind.
    if (m_representationKind == REPRESENTATION_ANIMATED_OBJECT) {
        if (CPRepresentation* animated = GetKindRepresentation())
            animated->StartOwnerAnimation(request, force);
    }
    for (const CPRef<CPGameObject>& child : m_children)
        child->StartAnimation(request, force);
}

void CPGameObject::OnCreatureAnimationEnd() {
    if (m_creatureController)
        m_creatureController->OnAnimationEnd();
}

void CPGameObject::UpdateCreature() {
    if (m_creatureController)
        m_creatureController->Think();
}

// --- Rays

bool CPGameObject::IntersectRay(CPRayQuery& query) {
    // Testing the segment against the summary box first prunes the whole subtree cheaply;
    // query.distance is the reach.
    if (!m_isCollisionEnabled || query.ignoredObject == this ||
        !m_collisionBox.IntersectsSegment(query.origin, query.direction, query.distance))
        return false;
    // A group node without boxes of its own hides its subtree as well.
    if (m_collisionBoxes.empty())
        return false;
    bool isHit = false;
    for (const CPBoundingBox& box : m_collisionBoxes) {
        // The distance goes in by address, so a box's hit can shorten the reach for the boxes
        // tested after it; every box is tested.
        if (box.IntersectRay(query.origin, query.direction, &query.distance, &query.hitPlane))
            isHit = true;
    }
    if (!isHit)
        return false;
    // Set before the children are tested, so a nearer hit in a child overwrites it. The children's
    // results are ignored: the answer is true once the own boxes were hit.
    query.hitObject = this;
    query.hitOwner = GetScriptOwner();
    for (const CPRef<CPGameObject>& child : m_children)
        child->IntersectRay(query);
    return true;
}

// --- Copying

void CPGameObject::CopyRepresentation(const CPGameObject& source) {
    // Cleared first, so a source without a representation of its kind leaves this object with
    // none.
    m_representation = nullptr;
    if (CPRepresentation* from = source.GetKindRepresentation())
        m_representation = from->CopyForOwner(this);
}

void CPGameObject::CopyFrom(CPRef<CPGameObject> source) {
    // A null source and copying onto itself are both ignored.
    if (!source || source.Get() == this)
        return;
    const CPGameObject& s = *source;

    m_ownBox = s.m_ownBox;
    m_visibilityBox = s.m_visibilityBox;

    m_representationKind = s.m_representationKind;
    m_description = s.m_description;
    CopyRepresentation(s);

    // Each box keeps its offset as well as its centre and half size, so the boxes of physics
    // meshes stay where they were placed; the transform update below puts them in the world.
    for (const CPBoundingBox& box : s.m_collisionBoxes) {
        // The box is rebuilt from its centre, half size and offset; the final UpdateTransforms
        // gives it its world placement.
        CPBoundingBox copy(box.GetCentre(), box.GetHalfSize());
        copy.SetOffset(box.GetOffset());
        m_collisionBoxes.push_back(copy);
    }

    for (const auto& [name, animation] : s.m_animations) {
        if (!animation)
            continue;
        // Each animation is cloned and aimed at this object, so it moves the copy and not the
        // source. SetAnimation then makes "idle" current and clears the static flag.
        CPRef<CPPartAnimation> copy = new CPPartAnimation();
        copy->CopyFrom(animation);
        copy->SetTarget(this);
        SetAnimation(name, copy);
    }

    for (const CPRef<CPGameObject>& child : s.m_children) {
        CPRef<CPGameObject> copy = new CPGameObject(child->m_name);
        // The parent is set before the child copies itself, so the copied child already points
        // back while its own copy and update run.
        copy->m_parent = this;
        copy->CopyFrom(child);
        m_children.push_back(copy);
        m_childrenByName[copy->m_name] = copy;
    }

    m_shadowMaterial = s.m_shadowMaterial;
    m_alternateMaterial = s.m_alternateMaterial;
    m_flameIndex = s.m_flameIndex;
    m_position = s.m_position;
    m_orientation = s.m_orientation;
    m_parentWorld = s.m_parentWorld;
    m_local = s.m_local;
    m_isLocalMatrixSet = s.m_isLocalMatrixSet;
    m_world = s.m_world;
    // Clearing world changed and marking dirty forces the update below to recompute from the
    // copied transforms.
    m_isWorldChanged = false;
    m_isDirty = true;

    m_name = s.m_name;
    m_isVisible = s.m_isVisible;
    m_isStatic = s.m_isStatic;
    m_isShadowCaster = s.m_isShadowCaster;
    // Both objects now talk to the same script.
    m_script = s.m_script;

    if (s.m_physicData) {
        // The new physics data is bound to this object; only its description is copied from the
        // source's.
        m_physicData = new CPPhysicData(this);
        m_physicData->CopyFrom(*s.m_physicData);
    }

    // Places the copied boxes and children, using the parent world matrix taken from the source.
    UpdateTransforms();
}

// --- Materials

void CPGameObject::UseAlternateMaterial() {
    // Only mesh and animated representations swap materials; the children are visited whatever
    // this object's kind.
    if (m_alternateMaterial && (m_representationKind == REPRESENTATION_RENDER_OBJECT ||
                                m_representationKind == REPRESENTATION_ANIMATED_OBJECT)) {
        if (CPRepresentation* representation = GetKindRepresentation())
            m_savedMaterial = representation->SwapMaterial(m_alternateMaterial);
    }
    for (const CPRef<CPGameObject>& child : m_children)
        child->UseAlternateMaterial();
}

void CPGameObject::RestoreMaterial() {
    if (m_savedMaterial && (m_representationKind == REPRESENTATION_RENDER_OBJECT ||
                            m_representationKind == REPRESENTATION_ANIMATED_OBJECT)) {
        if (CPRepresentation* representation = GetKindRepresentation())
            representation->SwapMaterial(m_savedMaterial);
    }
    for (const CPRef<CPGameObject>& child : m_children)
        child->RestoreMaterial();
}

// --- Flames and damage

void CPGameObject::AttachFlame(int) {
    // The index is reset to -1 after a successful attach, so each object gets at most one flame.
    if (m_flameIndex >= 0) {
        const FlameFactory& factory = FlameFactoryHook();
        // No factory installed behaves like an unknown index: nothing is attached, and a line is
        // logged.
        CPRef<CPTask> clone = factory ? factory(m_flameIndex) : nullptr;
        auto* representation = dynamic_cast<CPRepresentation*>(clone.Get());
        if (!representation) {
            LogWarning("Object", "%s: flame type %d is not in the flame list, no flame attached",
                       QuoteForLog(m_name).c_str(), m_flameIndex);
        } else {
            AddToKernel(clone.Get(), FLAME_PRIORITY);
            CPRef<CPGameObject> flame = new CPGameObject("flame");
            flame->SetRepresentation(REPRESENTATION_PARTICLE_SYSTEM, clone);
            // The flame system's owner is set to the new child, so it follows that child's
            // transforms.
            representation->SetOwner(flame.Get());
            AddChild(flame);
            // Makes the object dirty (and moves its body) so the update places the new child.
            SetPosition(m_position);
            UpdateTransforms();
            // Reset only on success, so an unknown index logs again on every call.
            m_flameIndex = -1;
        }
    }
    // By index: the children include the flame just added (whose index is -1).
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->AttachFlame();
}

void CPGameObject::Damage(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, float amount,
                          CPGameObject* source, bool isSilent) {
    if (!isSilent) {
        // The process keeps the C numeric locale: the decimals are points.
        char params[64];
        // 7.5 prints "7.50". The largest float prints about 42 characters, which fits in 64.
        std::snprintf(params, sizeof(params), "%.2f", static_cast<double>(amount));
        SendToScript("damage", params);
    }
    // The controller is told even when the damage is silent.
    if (m_creatureController)
        m_creatureController->Damage(point, direction, amount, source, isSilent);
}

void CPGameObject::SetBleeding(bool isBleeding) {
    // The random draw happens only when a controller exists, so objects without one use up no
    // random numbers.
    if (m_creatureController && QrRand() % 2 == 0)
        m_creatureController->SetBleeding(isBleeding);
}

// --- Description

bool CPGameObject::LoadDescription() {
    // Encoding unknown: the parser detects UTF-8 from the signature or the declaration.
    return LoadXmlDocument(m_description, "Data\\Descriptions\\" + m_descriptionName, TIXML_ENCODING_UNKNOWN);
}

// --- Physics, vehicle, creature

CPRef<CPPhysicData> CPGameObject::GetPhysicData() const { return m_physicData; }
// Replacing the data does not move it to the object's position; the next SetPosition or
// SetRotation does.
void CPGameObject::SetPhysicData(const CPRef<CPPhysicData>& data) { m_physicData = data; }
CPRef<CPCarBase> CPGameObject::GetVehicle() const { return m_vehicle; }
void CPGameObject::SetVehicle(const CPRef<CPCarBase>& vehicle) { m_vehicle = vehicle; }
void CPGameObject::SetCreatureController(const CPRef<CPEnemyControllerBase>& controller) {
    m_creatureController = controller;
}
