/*
 * Builds and walks a binary tree of level objects, split by the centres of their world boxes.
 * Insert copies a member list, merges the members' boxes into the branch bound, prepares the
 * objects the members collect (physics, activation, vertex, index and material totals), then sorts
 * members into static and plain lists. Build tries a midpoint split on each axis, keeps the child
 * pair with the fewest materials and recurses; a branch no axis can split becomes a leaf and lists
 * its bonus objects. CullVisit, RayVisit and SphereVisit prune by the branch box and act only in
 * leaves. Insert must run before Build, which reads the members Insert stored.
 */
#include "Level/PLevelBranch.h"

#include <algorithm>

#include "Core/PGameObject.h"
#include "Core/PPhysicData.h"
#include "Core/PRayQuery.h"
#include "Core/PSettings.h"
#include "Render/PMaterial.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderable.h"

namespace {

// The object's own box placed in the world, as an axis-aligned box.
CPAxisBox WorldOwnBox(const CPGameObject& object) {
    CPAxisBox box;
    box.SetFromBoundingBox(object.GetOwnBox());
    return box;
}

// Axis 0 reads x and 1 reads y; any other value reads z.
float Coordinate(const D3DXVECTOR3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// For example "bonus_star" compares "bonus" and matches, "bonusx" compares the whole name and
// fails, and a bare "bonus" matches.
bool IsBonusName(const std::string& name) {
    // The first "_"-separated field; a name without "_" is its own first field.
    return name.compare(0, name.find('_'), "bonus") == 0;
}

}  // namespace

CPLevelBranch::CPLevelBranch() = default;

CPLevelBranch::~CPLevelBranch() = default;

// Only m_members and m_box are replaced; the totals, the material set and the sorted lists are
// only added to, so a second call adds to the first call's results.
void CPLevelBranch::Insert(const std::vector<CPRef<CPGameObject>>& objects) {
    m_members = objects;
    std::vector<CPRef<CPGameObject>> prepared;
    bool isFirst = true;
    for (const CPRef<CPGameObject>& member : m_members) {
        if (!member)
            continue;
        // The bound starts from the first non-null member; with none, m_box keeps its default
        // value.
        if (isFirst)
            m_box = WorldOwnBox(*member);
        else
            m_box.Merge(WorldOwnBox(*member));
        isFirst = false;
        // Each member appends the objects it holds to prepared, so PrepareObjects sees them all in
        // one pass.
        member->CollectObjects(prepared);
    }
    PrepareObjects(prepared);
    // Sorting comes after preparation, so static members reach the static block already activated.
    SortMembers();
}

void CPLevelBranch::PrepareObjects(const std::vector<CPRef<CPGameObject>>& objects) {
    for (const CPRef<CPGameObject>& object : objects) {
        // Objects without a representation get neither a physics body nor activation, and add
        // nothing to the totals.
        if (object->GetRepresentationKind() == CPGameObject::REPRESENTATION_NONE)
            continue;
        // A body already made (an earlier candidate branch) is not made again.
        if (object->IsCollisionEnabled())
            if (const CPRef<CPPhysicData> physics = object->GetPhysicData())
                physics->AddToPhysics(PHYSICS_MATERIAL);
        object->Activate(OBJECT_PRIORITY);
        // Only static objects drawn as render objects feed the vertex, index and material totals
        // that Build compares.
        if (!object->IsStatic() || object->GetRepresentationKind() != CPGameObject::REPRESENTATION_RENDER_OBJECT)
            continue;
        auto* mesh = dynamic_cast<CPRenderable*>(object->GetRepresentation());
        if (!mesh)
            continue;
        m_vertexCount += mesh->GetVertexCount();
        m_indexCount += mesh->GetIndexCount();
        AddMaterial(mesh->GetMaterial().Get());
        // A shadow caster is drawn again with its shadow material, so its mesh counts twice: a
        // caster of 100 vertices and 300 indices adds 200 and 600.
        if (object->IsShadowCaster()) {
            m_vertexCount += mesh->GetVertexCount();
            m_indexCount += mesh->GetIndexCount();
            AddMaterial(object->GetShadowMaterial().Get());
        }
    }
}

void CPLevelBranch::AddMaterial(const CPMaterial* material) {
    // A mesh or shadow without a material draws nothing and costs no state change.
    if (material)
        m_materials.insert(material);
}

// Static members go once into the static block's object tree, only when g_static is non-zero and a
// renderer exists, and are still listed for the per-frame level-of-detail choice in SubmitLeaf;
// plain members are submitted every frame and are the ones StopObjects deactivates.
void CPLevelBranch::SortMembers() {
    CPRef<CPRenderBlock> staticBlock;
    if (g_static != 0 && CPRender::GetInstance())
        staticBlock = CPRender::GetInstance()->GetStaticBlock();
    for (const CPRef<CPGameObject>& member : m_members) {
        if (!member)
            continue;
        if (!member->IsStatic()) {
            m_plainMembers.push_back(member);
            continue;
        }
        if (staticBlock)
            staticBlock->FillObjectTree(member);
        m_staticMembers.push_back(member);
    }
}

// Members whose centre lies strictly above the midpoint go up, the rest down: centres at x 0, 4
// and 10 with midpoint 5 give upper {10} and lower {0, 4}. If every centre falls on one side, no
// branch is made and the outputs are left untouched.
bool CPLevelBranch::MakeSplit(int axis, const D3DXVECTOR3& midpoint, CPRef<CPLevelBranch>* upper,
                              CPRef<CPLevelBranch>* lower) const {
    const float at = Coordinate(midpoint, axis);
    std::vector<CPRef<CPGameObject>> upperList;
    std::vector<CPRef<CPGameObject>> lowerList;
    for (const CPRef<CPGameObject>& member : m_members) {
        if (!member)
            continue;
        if (Coordinate(WorldOwnBox(*member).centre, axis) > at)
            upperList.push_back(member);
        else
            lowerList.push_back(member);
    }
    if (upperList.empty() || lowerList.empty())
        return false;
    *upper = new CPLevelBranch();
    (*upper)->Insert(upperList);
    *lower = new CPLevelBranch();
    (*lower)->Insert(lowerList);
    return true;
}

void CPLevelBranch::Build(int depth) {
    // Fewer than two members, null ones included in the count, makes a leaf at once.
    if (m_members.size() >= 2) {
        D3DXVECTOR3 low;
        D3DXVECTOR3 high;
        bool isFirst = true;
        for (const CPRef<CPGameObject>& member : m_members) {
            if (!member)
                continue;
            const D3DXVECTOR3 centre = WorldOwnBox(*member).centre;
            if (isFirst) {
                low = high = centre;
                isFirst = false;
                continue;
            }
            low = D3DXVECTOR3(std::min(low.x, centre.x), std::min(low.y, centre.y), std::min(low.z, centre.z));
            high = D3DXVECTOR3(std::max(high.x, centre.x), std::max(high.y, centre.y), std::max(high.z, centre.z));
        }
        // The midpoint is the middle of the centres' range, not their mean: centres at x 0, 1 and
        // 10 give 5, splitting {10} from {0, 1}.
        const D3DXVECTOR3 midpoint = (low + high) * 0.5f;
        for (int axis = 0; axis < 3; ++axis) {
            CPRef<CPLevelBranch> upper;
            CPRef<CPLevelBranch> lower;
            if (!MakeSplit(axis, midpoint, &upper, &lower))
                continue;
            // Fewer distinct materials in the two children wins; a tie keeps the earlier axis.
            // A pair not taken is released here; what its insertion activated stays active.
            if (!m_firstChild || upper->GetMaterialCount() + lower->GetMaterialCount() <
                                     m_firstChild->GetMaterialCount() + m_secondChild->GetMaterialCount()) {
                m_firstChild = upper;
                m_secondChild = lower;
            }
        }
        // With no axis able to split, control falls through and this branch becomes a leaf.
        if (m_firstChild) {
            m_firstChild->Build(depth + 1);
            m_secondChild->Build(depth + 1);
            return;
        }
    }
    // Only leaves fill the bonus lists.
    ListBonusObjects();
}

void CPLevelBranch::ListBonusObjects() {
    for (const CPRef<CPGameObject>& member : m_members) {
        if (!member || !IsBonusName(member->GetName()))
            continue;
        const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
        D3DXVECTOR3 position;
        // Transforming the origin by the world matrix yields the matrix's translation, the
        // object's world position; positions stay parallel to m_bonusObjects by index.
        D3DXVec3TransformCoord(&position, &origin, &member->GetWorldMatrix());
        m_bonusObjects.push_back(member);
        m_bonusPositions.push_back(position);
    }
}

int CPLevelBranch::CullVisit(const CPPerspectiveCamera& frustum, int value) {
    // A branch whose box is outside the frustum is skipped with all its descendants.
    if (!frustum.IsBoxInFrustum(m_box.min, m_box.max))
        return CULL_RESULT;
    if (m_firstChild) {
        m_firstChild->CullVisit(frustum, value);
        m_secondChild->CullVisit(frustum, value);
    } else {
        SubmitLeaf(frustum);
    }
    return CULL_RESULT;
}

void CPLevelBranch::SubmitLeaf(const CPPerspectiveCamera& camera) {
    CPRender* render = CPRender::GetInstance();
    if (!render)
        return;
    // The queued count covers every member slot, including ones later drawn as a level of detail
    // or dropped by distance.
    render->AddQueuedObjects(static_cast<int>(m_members.size()));
    CPRef<CPRenderBlock> block = render->GetRenderBlock();
    if (!block)
        return;
    for (const CPRef<CPGameObject>& member : m_plainMembers)
        block->AddObjectTree(member);

    const float farDistance = static_cast<float>(g_distance);
    const float farSquared = farDistance * farDistance;
    for (const CPRef<CPGameObject>& member : m_staticMembers) {
        const std::vector<SPLevelOfDetail>& levels = member->GetLevelsOfDetail();
        // A static member with at most one level is drawn as it is, whatever its distance.
        if (levels.size() <= 1) {
            block->AddObjectTree(member);
            continue;
        }
        const D3DXVECTOR3 offset = member->GetPosition() - camera.GetEye();
        const float distanceSquared = D3DXVec3LengthSq(&offset);
        if (distanceSquared > farSquared)
            continue;
        const CPRef<CPGameObject>* chosen = &member;
        float bound = farSquared;
        // Walks from the farthest level inwards, picking the level whose ring holds the distance.
        // With level distances 50 and 100 at indices 1 and 2 and g_distance 200: 150 gives level
        // 2, 70 gives level 1, and 30 leaves the member itself. Index 0 is never picked; the loop
        // stops once i reaches 0.
        for (size_t i = levels.size() - 1; i >= 1; --i) {
            const float levelDistance = static_cast<float>(levels[i].distance);
            const float levelSquared = levelDistance * levelDistance;
            if (distanceSquared <= bound && distanceSquared > levelSquared) {
                chosen = &levels[i].object;
                break;
            }
            bound = levelSquared;
        }
        block->AddObjectTree(*chosen);
    }
}

bool CPLevelBranch::RayVisit(CPRayQuery& query) {
    if (!m_box.IntersectsSegment(query.origin, query.direction, query.distance))
        return false;
    if (m_firstChild) {
        // Both children are always visited, without stopping at the first hit, so every member
        // along the segment gets its IntersectRay call.
        const bool isFirstHit = m_firstChild->RayVisit(query);
        const bool isSecondHit = m_secondChild->RayVisit(query);
        return isFirstHit || isSecondHit;
    }
    bool isHit = false;
    for (const CPRef<CPGameObject>& member : m_members) {
        if (member && member->IntersectRay(query))
            isHit = true;
    }
    return isHit;
}

void CPLevelBranch::SphereVisit(const D3DXVECTOR3& centre, float radius, CPGameObjectSet& out) const {
    if (!m_box.IntersectsSphere(centre, radius))
        return;
    if (m_firstChild) {
        m_firstChild->SphereVisit(centre, radius, out);
        m_secondChild->SphereVisit(centre, radius, out);
        return;
    }
    for (const CPRef<CPGameObject>& member : m_members) {
        // Leaves test each member's visibility box, not the own box used to build the tree.
        if (member && member->GetVisibilityBox().IntersectsSphere(centre, radius))
            out.insert(member);
    }
}

// Acts on this branch's plain members only: it does not recurse into children, and static members
// stay active.
void CPLevelBranch::StopObjects() {
    for (const CPRef<CPGameObject>& member : m_plainMembers)
        member->Deactivate();
}
