#pragma once
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <tinyxml.h>

#include "Core/Base/PAxisBox.h"
#include "Core/Base/PBoundingBox.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"
#include "Platform/Math/D3DXTypes.h"

class CPCarBase;
class CPEnemyControllerBase;
class CPGameObject;
class CPLuaScript;
class CPMaterial;
class CPPartAnimation;
class CPPhysicData;
class CPRepresentation;
class CPTask;
struct CPRayQuery;
struct SPAnimationRequest;

// One entry of an object's level-of-detail list: an alternative model (or none) and the
// distance from which it is used. The first entry stands for the object itself; everything
// that passes work on to the list starts at the second.
struct SPLevelOfDetail {
    CPRef<CPGameObject> object;
    int distance = 0;
};

// A named scene-graph node. Every object of a level, every car, shot, loaded render object and
// interface screen is a tree of these: a position and orientation relative to the parent, a
// representation that the renderer draws, an own oriented box and collision boxes, named part
// animations, flags, an optional script, physics data, vehicle and creature controller.
//
// Ownership runs downwards: a parent holds counted references to its children, a child only
// points back (the pointer is cleared if the parent goes first). The own script is not counted
// either; the script manager holds the scripts.
//
// The representations, materials and flame systems are the renderer's, which stands above the
// game object: the object reaches its representation through CPRepresentation, holds materials
// as plain objects (read back as CPMaterial where that class is known) and gets flames from the
// flame factory the particles manager installs.
//
// Matrices follow the row-vector convention: world = local x parent world, local = rotation x
// translation.
//
// The object talks to its script with four commands, each through the script manager's
// SendCommandByObject and only when both a script and a script manager exist: "add_object",
// "delete_object" and "animation_end" carry the object's address as a 64-bit decimal (what a
// script's StringToPointer reads back), "damage" the amount printed with "%.2f".
class CPGameObject : public CPObject {
public:
    // What the representation is; the render queue draws kinds 0, 1 and 3, takes the light
    // record of kind 2 and ignores the rest.
    enum ERepresentation {
        REPRESENTATION_RENDER_OBJECT = 0,
        REPRESENTATION_ANIMATED_OBJECT = 1,
        REPRESENTATION_LIGHT = 2,
        REPRESENTATION_SPRITE = 3,
        REPRESENTATION_PARTICLE_SYSTEM = 4,
        REPRESENTATION_NONE = 5,
    };

    // Dirty, inactive, visible, static, collision on, shadow caster, no parent, no
    // representation (kind 5) and no children.
    explicit CPGameObject(std::string name = std::string());
    // Deactivates (this class's own Deactivate, not a subclass's), stops a particle-system
    // representation, then releases everything held.
    ~CPGameObject() override;
    CPGameObject(const CPGameObject&) = delete;
    CPGameObject& operator=(const CPGameObject&) = delete;

    int GetSize() const override { return sizeof(*this); }
    // "CPGameObject - " followed by the name.
    std::string GetClassName() const override { return "CPGameObject - " + m_name; }

    // Appends this object, then every descendant in pre-order, each through its own slot.
    virtual void CollectObjects(std::vector<CPRef<CPGameObject>>& objects);
    // Once per activation (an active object is left alone): adds the current animation, a
    // visible particle-system representation that is not running, the children (through their
    // slots) and last the script to the task kernel at the priority, takes one reference on
    // this object for the script and sends "add_object".
    virtual void Activate(int priority);
    // Stops the particle-system representation and the current animation, deactivates the
    // children and sends "delete_object". The script keeps running and keeps its reference.
    virtual void Deactivate();
    // Makes this freshly constructed object a deep copy of the source: boxes, representation,
    // collision boxes, part animations, children (each as a plain CPGameObject), materials,
    // transforms, flags, script and physics description; then updates the transforms. Not
    // copied: collision (stays on), the level-of-detail list, the parameter text, the
    // description file name, vehicle, creature controller, saved material, exploded, active.
    virtual void CopyFrom(CPRef<CPGameObject> source);
    // Sends "animation_end"; a part animation calls it at the end of each cycle.
    virtual void OnAnimationEnd();

    const std::string& GetName() const { return m_name; }
    // Renames the object only: a parent keeps it filed under the name it had when added.
    void SetName(const std::string& name) { m_name = name; }

    // --- Hierarchy and lookup
    // Null for a root.
    CPRef<CPGameObject> GetParent() const { return m_parent; }
    // Makes this object the child's parent, appends it and files it by name, replacing an
    // earlier entry of that name (both stay children). Null is ignored.
    void AddChild(const CPRef<CPGameObject>& child);
    // Takes the child out of the children and out of the entries by name (an earlier child of
    // the name then takes the entry back) and clears its parent. Nothing for a non-child.
    void RemoveChild(const CPRef<CPGameObject>& child);
    // The direct child filed under the name, or null; a missing name leaves an empty entry,
    // which from then on answers FindObject of that name with null.
    CPRef<CPGameObject> GetChild(const std::string& name);
    // A descendant of that name (never this object): the children by name first, then each
    // child's subtree in child order; null when none.
    CPRef<CPGameObject> FindObject(const std::string& name) const;
    const std::vector<CPRef<CPGameObject>>& GetChildren() const { return m_children; }

    // --- Level of detail
    void AddLevelOfDetail(const CPRef<CPGameObject>& object, int distance);
    const std::vector<SPLevelOfDetail>& GetLevelsOfDetail() const { return m_levelsOfDetail; }

    // --- Transforms
    // Store the value relative to the parent, pass it on to the level-of-detail objects, clear
    // world changed, set dirty and move the physics body.
    void SetPosition(const D3DXVECTOR3& position);
    void SetRotation(const D3DXQUATERNION& orientation);
    // Places the object relative to its parent by a whole matrix (a part animation's key, which
    // may also scale) in place of its position and orientation, until either of those is set
    // again; passed on to the level-of-detail objects and marks the object dirty as they do. The
    // physics body is not moved.
    void SetLocalMatrix(const D3DXMATRIX& local);
    const D3DXVECTOR3& GetPosition() const { return m_position; }
    const D3DXQUATERNION& GetOrientation() const { return m_orientation; }
    // Recomputes matrices and boxes of this object and its whole subtree when this object is
    // dirty; nothing otherwise (a moved child waits for its own or an ancestor's update).
    void UpdateTransforms();
    bool IsDirty() const { return m_isDirty; }
    const D3DXMATRIX& GetLocalMatrix() const { return m_local; }
    const D3DXMATRIX& GetParentWorldMatrix() const { return m_parentWorld; }
    // Takes the matrix as the one a parent hands down and marks the object for the next
    // UpdateTransforms, exactly as a parent's update flags each child (world changed cleared).
    void SetParentWorldMatrix(const D3DXMATRIX& parentWorld);
    const D3DXMATRIX& GetWorldMatrix() const { return m_world; }
    // Places the object directly, for owners that compute the world matrix themselves; raises
    // world changed. The next UpdateTransforms recomputes it from the transforms.
    void SetWorldMatrix(const D3DXMATRIX& world);
    // Raised by each transform update, cleared when the position or orientation is set and by
    // the first drawable that recomputes its world data from it.
    bool IsWorldChanged() const { return m_isWorldChanged; }
    void SetWorldChanged(bool isChanged) { m_isWorldChanged = isChanged; }

    // --- Boxes
    // Centre and half size in the object's space; the transform update places it.
    CPBoundingBox& GetOwnBox() { return m_ownBox; }
    const CPBoundingBox& GetOwnBox() const { return m_ownBox; }
    // Copies the whole box into the own box and sets the visibility box from its world extent.
    void CopyBoundingBox(const CPBoundingBox& box);
    std::vector<CPBoundingBox>& GetCollisionBoxes() { return m_collisionBoxes; }
    const std::vector<CPBoundingBox>& GetCollisionBoxes() const { return m_collisionBoxes; }
    void AddCollisionBox(const CPBoundingBox& box) { m_collisionBoxes.push_back(box); }
    // World union of the collision boxes of the object and its subtree; inverted (min above
    // max) when there are none, so no ray reaches it.
    CPAxisBox& GetCollisionBox() { return m_collisionBox; }
    const CPAxisBox& GetCollisionBox() const { return m_collisionBox; }
    // World extent of the own box, grown by the children's and, for a shadow caster, by the
    // shadow.
    const CPAxisBox& GetVisibilityBox() const { return m_visibilityBox; }

    // --- Representation
    int GetRepresentationKind() const { return m_representationKind; }
    // Null for kind 5.
    CPObject* GetRepresentation() const { return m_representation.Get(); }
    void SetRepresentation(int kind, const CPRef<CPObject>& representation);

    // --- Flags
    bool IsActive() const { return m_isActive; }
    bool IsVisible() const { return m_isVisible; }
    // This object only.
    void SetVisible(bool isVisible) { m_isVisible = isVisible; }
    // True at construction; cleared for objects that move (animations, scripts, particles).
    bool IsStatic() const { return m_isStatic; }
    void SetStatic(bool isStatic) { m_isStatic = isStatic; }
    // This object and, recursively, the objects of its level-of-detail entries from the second.
    void SetFlagRecursive(bool isStatic);
    bool IsCollisionEnabled() const { return m_isCollisionEnabled; }
    void SetCollisionEnabled(bool isEnabled) { m_isCollisionEnabled = isEnabled; }
    // Shadow casters' visibility boxes include their shadow.
    bool IsShadowCaster() const { return m_isShadowCaster; }
    void SetShadowCaster(bool isCaster) { m_isShadowCaster = isCaster; }
    // The shadow-caster flag of this object, its children and its level-of-detail objects from
    // the second entry, recursively.
    void SetSecondPassRecursive(bool isCaster);
    // Set once by the physics collision handler; the level then hides the object.
    bool IsExploded() const { return m_isExploded; }
    void SetExploded(bool isExploded) { m_isExploded = isExploded; }

    // --- Script
    CPRef<CPLuaScript> GetScript() const;
    // A script clears the static flag of this object and every descendant and is stored
    // without a reference; null changes nothing.
    void SetScript(const CPRef<CPLuaScript>& script);
    // The nearest object, this one or an ancestor, that has a script; the root when none has.
    CPRef<CPGameObject> GetScriptOwner();

    // --- Animations
    // Files the part animation under the name (replacing one of that name) and clears the
    // static flag; exactly "idle" becomes the current animation and loops.
    void SetAnimation(const std::string& name, const CPRef<CPPartAnimation>& animation);
    bool HasAnimations() const { return m_hasAnimations; }
    CPRef<CPPartAnimation> GetCurrentAnimation() const;
    const std::unordered_map<std::string, CPRef<CPPartAnimation>>& GetAnimations() const { return m_animations; }
    // Switches every animated representation of the subtree that knows the name, unless it is
    // already playing it and force is false. Unknown names change nothing.
    void StartAnimation(const SPAnimationRequest& request, bool force);
    // The creature controller's end-of-animation and step hooks; nothing without a controller.
    void OnCreatureAnimationEnd();
    void UpdateCreature();

    // --- Rays
    // True when the query's ray hits a collision box of this object or of a descendant nearer
    // than the query's distance; the query then holds the nearest hit object, its script owner,
    // the distance and the face plane. Objects with collision off, the ignored object, objects
    // whose summary box the segment misses and objects without collision boxes hide their
    // whole subtree; children are tested only when this object's own boxes were hit.
    bool IntersectRay(CPRayQuery& query);

    // --- Materials
    // Each a renderer material (CPMaterial) or null; M is the class the caller reads it as.
    template <class M = CPMaterial>
    CPRef<M> GetShadowMaterial() const { return dynamic_cast<M*>(m_shadowMaterial.Get()); }
    void SetShadowMaterial(const CPRef<CPObject>& material) { m_shadowMaterial = material; }
    template <class M = CPMaterial>
    CPRef<M> GetAlternateMaterial() const { return dynamic_cast<M*>(m_alternateMaterial.Get()); }
    void SetAlternateMaterial(const CPRef<CPObject>& material) { m_alternateMaterial = material; }
    // The material UseAlternateMaterial replaced last; null before.
    template <class M = CPMaterial>
    CPRef<M> GetSavedMaterial() const { return dynamic_cast<M*>(m_savedMaterial.Get()); }
    // For this object and its subtree: every mesh or animated representation whose object has an
    // alternate material remembers its material and takes the alternate one.
    void UseAlternateMaterial();
    // For this object and its subtree: puts the remembered materials back (they stay remembered).
    void RestoreMaterial();

    // --- Flames and damage
    // -1 for none.
    int GetFlameIndex() const { return m_flameIndex; }
    void SetFlameIndex(int index) { m_flameIndex = index; }
    // For this object and its subtree: each object with a flame index gets a child "flame"
    // running a clone of the particle manager's flame system of that index (a task at priority
    // 200), once. An index the manager does not have attaches nothing and logs a line. The
    // argument is not used.
    void AttachFlame(int unused = 0);
    // Makes the flame particle system of a flame index, not yet running, or null when there is
    // none of that index. Installed by the particles manager; without one there are no flames.
    using FlameFactory = std::function<CPRef<CPTask>(int flameIndex)>;
    static void SetFlameFactory(FlameFactory factory);
    // Tells the script ("damage", unless silent) and the creature controller; the object itself
    // does not change. The source only matters to the controller.
    void Damage(const D3DXVECTOR3& point, const D3DXVECTOR3& direction, float amount, CPGameObject* source,
                bool isSilent);
    // With a creature controller, hands it the flag on one random draw in two.
    void SetBleeding(bool isBleeding);

    // --- Parameters and description
    const std::string& GetParameterText() const { return m_parameterText; }
    void SetParameterText(const std::string& text) { m_parameterText = text; }
    const std::string& GetDescriptionName() const { return m_descriptionName; }
    void SetDescriptionName(const std::string& name) { m_descriptionName = name; }
    // Loads "Data\Descriptions\<description name>" (loose file, then packs) into the
    // description document; true when it was read and parsed without error.
    bool LoadDescription();
    TiXmlDocument& GetDescription() { return m_description; }
    const TiXmlDocument& GetDescription() const { return m_description; }

    // --- Physics, vehicle, creature
    CPRef<CPPhysicData> GetPhysicData() const;
    void SetPhysicData(const CPRef<CPPhysicData>& data);
    CPRef<CPCarBase> GetVehicle() const;
    // Without a reference; null when none.
    CPCarBase* GetVehicleRaw() const { return m_vehicle.Get(); }
    void SetVehicle(const CPRef<CPCarBase>& vehicle);
    CPEnemyControllerBase* GetCreatureController() const { return m_creatureController.Get(); }
    void SetCreatureController(const CPRef<CPEnemyControllerBase>& controller);

private:
    void PassToLevelsOfDetail(void (CPGameObject::*operation)());
    void SendToScript(const char* command, const std::string& params) const;
    void CopyRepresentation(const CPGameObject& source);
    // The representation when it is of the kind this object names; null otherwise.
    CPRepresentation* GetKindRepresentation() const;

    std::vector<SPLevelOfDetail> m_levelsOfDetail;
    TiXmlDocument m_description;
    int m_flameIndex = -1;
    bool m_isActive = false;
    bool m_hasAnimations = false;
    std::unordered_map<std::string, CPRef<CPPartAnimation>> m_animations;
    CPRef<CPPartAnimation> m_currentAnimation;
    CPAxisBox m_collisionBox;
    CPAxisBox m_visibilityBox;
    CPBoundingBox m_ownBox;
    std::vector<CPBoundingBox> m_collisionBoxes;
    D3DXMATRIX m_parentWorld;
    D3DXMATRIX m_local;
    bool m_isLocalMatrixSet = false;   // m_local given whole, not made from position and orientation
    D3DXMATRIX m_world;
    D3DXVECTOR3 m_position;
    D3DXQUATERNION m_orientation;
    bool m_isDirty = true;
    std::vector<CPRef<CPGameObject>> m_children;
    std::unordered_map<std::string, CPRef<CPGameObject>> m_childrenByName;
    CPGameObject* m_parent = nullptr;
    std::string m_name;
    bool m_isVisible = true;
    bool m_isStatic = true;
    CPLuaScript* m_script = nullptr;
    bool m_isCollisionEnabled = true;
    std::string m_parameterText;
    std::string m_descriptionName;
    CPRef<CPEnemyControllerBase> m_creatureController;
    CPRef<CPObject> m_shadowMaterial;
    CPRef<CPObject> m_alternateMaterial;
    CPRef<CPObject> m_savedMaterial;
    bool m_isExploded = false;
    bool m_isWorldChanged = true;
    bool m_isShadowCaster = true;
    CPRef<CPObject> m_representation;
    int m_representationKind = REPRESENTATION_NONE;
    CPRef<CPPhysicData> m_physicData;
    CPRef<CPCarBase> m_vehicle;
};
