#pragma once
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Core/Base/PAxisBox.h"
#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"
#include "Level/Data/PGameObjectSet.h"
#include "Platform/Math/D3DXTypes.h"

class CPGameObject;
class CPMaterial;
class CPPerspectiveCamera;
struct CPRayQuery;

// One branch of the level's two-way split tree over its static objects (the level-file objects
// that do not move). The loader inserts every static object into a root branch and builds the
// tree once; afterwards the tree answers which objects to draw for the view, whether a ray hits
// the level and which objects lie within a sphere. The tree never changes after the load.
//
// Inserting prepares the objects: each is activated (priority 200), its physics body is brought
// into the simulation (material 2) when it has one and collides, and the branch counts the
// vertices and indices of its static meshes and collects their distinct materials. The material
// count decides the split: of the axes that split the members in two (x, then y, then z, at the
// midpoint of the members' box centres), the one whose two children hold the fewest distinct
// materials in total is kept; a tie keeps the earlier axis. A branch is a leaf when no axis
// splits it (fewer than two members, or all centres equal on every axis).
//
// Inner branches own their children; the level owns the root.
class CPLevelBranch : public CPObject {
public:
    // What CullVisit returns, whatever it visits.
    static constexpr int CULL_RESULT = 100000;
    // The priority the objects are activated at.
    static constexpr int OBJECT_PRIORITY = 200;
    // The physics material of the bodies the tree brings in.
    static constexpr int PHYSICS_MATERIAL = 2;

    CPLevelBranch();
    ~CPLevelBranch() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPLevelBranch"; }

    // Makes the list the branch's members and prepares them and their descendants (see the
    // class comment). The box becomes the union of the members' own boxes; an empty list
    // leaves it all zero. Members with the static flag set are listed as static members (and,
    // with the setting `static`, filled into the renderer's static render block), the others
    // as plain members.
    void Insert(const std::vector<CPRef<CPGameObject>>& objects);
    // Splits recursively from this branch (depth is only passed down). In every leaf the
    // members whose name's first "_"-separated field is "bonus" are listed with their world
    // positions.
    void Build(int depth);

    // Queues what the camera sees: a branch whose box is outside the frustum ends the walk, an
    // inner branch visits both children, a leaf is submitted. value is passed down unused.
    // Always CULL_RESULT.
    //
    // A leaf adds its member count to the renderer's count of queued objects, queues its plain
    // members (with their visible descendants) and, for each static member, one choice of
    // detail: with more than one detail level and the squared distance d2 from the camera's eye
    // to the member above distance^2 (the setting), nothing; otherwise the levels are walked
    // from the last down to the second, a level of distance f taking the member's place when
    // f^2 < d2 <= the bound (distance^2, then the f^2 of the level walked before); the member
    // itself when none does.
    //
    // The leaves reached are exactly those whose own box passes the frustum test (a box around
    // one that passes passes too, so every branch above such a leaf does), and they are
    // submitted in the tree's order. The split rule above makes thin slabs across the level, and the frustum's plane
    // test rejects few of those, so the walk does not go down the tree itself: an inner branch
    // indexes its leaves in a compact box hierarchy of its own and walks that. Build(0), the
    // loader's build of the whole tree, makes the root's index; any other inner branch makes
    // its own at its first CullVisit. Insert and Build drop the index; the tree must not
    // change otherwise.
    int CullVisit(const CPPerspectiveCamera& frustum, int value);
    // True when a member of a reached leaf reports a hit (CPGameObject::IntersectRay, which
    // keeps the nearest hit in the query). A segment that misses the branch box ends the walk
    // with false; both children are always visited.
    bool RayVisit(CPRayQuery& query);
    // Adds to out every member of a reached leaf whose hierarchy box meets the sphere; branches
    // whose box the sphere misses are not entered.
    void SphereVisit(const D3DXVECTOR3& centre, float radius, CPGameObjectSet& out) const;
    // Deactivates every plain member of this branch (the level's stop calls it on the root).
    void StopObjects();

    const CPAxisBox& GetBox() const { return m_box; }
    // Null in a leaf.
    CPLevelBranch* GetFirstChild() const { return m_firstChild.Get(); }
    CPLevelBranch* GetSecondChild() const { return m_secondChild.Get(); }
    bool IsLeaf() const { return !m_firstChild; }
    const std::vector<CPRef<CPGameObject>>& GetMembers() const { return m_members; }
    const std::vector<CPRef<CPGameObject>>& GetPlainMembers() const { return m_plainMembers; }
    const std::vector<CPRef<CPGameObject>>& GetStaticMembers() const { return m_staticMembers; }
    const std::vector<CPRef<CPGameObject>>& GetBonusObjects() const { return m_bonusObjects; }
    const std::vector<D3DXVECTOR3>& GetBonusPositions() const { return m_bonusPositions; }
    int GetVertexCount() const { return m_vertexCount; }
    int GetIndexCount() const { return m_indexCount; }
    int GetMaterialCount() const { return static_cast<int>(m_materials.size()); }

private:
    struct SCullIndex;

    void PrepareObjects(const std::vector<CPRef<CPGameObject>>& objects);
    void SortMembers();
    void AddMaterial(const CPMaterial* material);
    void SubmitLeaf(const CPPerspectiveCamera& camera);
    // The walk down the tree itself, for a leaf and where the index cannot stand in for it.
    void VisitTree(const CPPerspectiveCamera& frustum);
    // Two branches over the members split at the midpoint on one axis (0 x, 1 y, 2 z); false,
    // with nothing made, when one side would be empty.
    bool MakeSplit(int axis, const D3DXVECTOR3& midpoint, CPRef<CPLevelBranch>* upper,
                   CPRef<CPLevelBranch>* lower) const;
    void ListBonusObjects();

    std::unordered_set<const CPMaterial*> m_materials;   // identity only
    CPAxisBox m_box;
    CPRef<CPLevelBranch> m_firstChild;
    CPRef<CPLevelBranch> m_secondChild;
    std::vector<CPRef<CPGameObject>> m_members;
    std::vector<CPRef<CPGameObject>> m_bonusObjects;
    std::vector<D3DXVECTOR3> m_bonusPositions;
    std::vector<CPRef<CPGameObject>> m_plainMembers;
    std::vector<CPRef<CPGameObject>> m_staticMembers;
    int m_vertexCount = 0;
    int m_indexCount = 0;
    std::unique_ptr<SCullIndex> m_cullIndex;   // an inner branch's walk index (see CullVisit)
};
