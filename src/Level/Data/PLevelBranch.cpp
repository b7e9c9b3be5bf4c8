#include "Level/Data/PLevelBranch.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPhysicData.h"
#include "Core/GameObject/PRayQuery.h"
#include "Render/PMaterial.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderable.h"
#include "Render/PRenderBlock.h"

namespace {

// The object's own box placed in the world, as an axis-aligned box.
CPAxisBox WorldOwnBox(const CPGameObject& object) {
    CPAxisBox box;
    box.SetFromBoundingBox(object.GetOwnBox());
    return box;
}

float Coordinate(const D3DXVECTOR3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

bool IsBonusName(const std::string& name) {
    // The first "_"-separated field; a name without "_" is its own first field.
    return name.compare(0, name.find('_'), "bonus") == 0;
}

// False also when a coordinate is not a number.
bool Contains(const CPAxisBox& outer, const CPAxisBox& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           outer.max.x >= inner.max.x && outer.max.y >= inner.max.y && outer.max.z >= inner.max.z;
}

}  // namespace

// The leaves under an inner branch in the tree's order, and a hierarchy of boxes over them
// made by halving at the median of the leaf centres along the longest side, so that its boxes
// stay compact wherever the tree's own are slabs. The walk takes a leaf whose own box passes
// the frustum test, as the tree's walk does: a leaf that passes makes every box around it pass
// (each plane's test grows with the box), so the tree's walk reaches it too. A hierarchy box
// wholly inside the frustum gives all its leaves untested, since each of them would pass.
struct CPLevelBranch::SCullIndex {
    static constexpr int LEAVES_PER_NODE = 4;

    // A node covers the entries first to first + count - 1 of order.
    struct SNode {
        D3DXVECTOR3 min;
        D3DXVECTOR3 max;
        int first = 0;
        int count = 0;
        int second = 0;   // an inner node's second child (its first follows it); 0 in a leaf
    };

    std::vector<CPRef<CPLevelBranch>> leaves;   // tree order, first child first
    std::vector<int> order;                      // leaf numbers, grouped by node
    std::vector<SNode> nodes;
    // Every branch box holds its children's: else (coordinates that are not numbers) the
    // hierarchy could reach a leaf that the tree's walk stops above, and the tree is walked.
    bool isUsable = true;
    // A walk's leaves, one bit each in tree order: reading them out in word order submits
    // them in the tree's order without sorting. Empty between walks.
    std::vector<std::uint64_t> found;
    std::vector<int> pending;   // a walk's nodes still to test, kept to spare allocations

    explicit SCullIndex(CPLevelBranch& root) {
        Collect(root);
        for (int i = 0; i < static_cast<int>(leaves.size()); ++i)
            order.push_back(i);
        if (isUsable && !leaves.empty())
            MakeNode(0, static_cast<int>(order.size()));
        found.assign((leaves.size() + 63) / 64, 0);
    }

    void Find(int entry) {
        const int leaf = order[entry];
        found[leaf / 64] |= std::uint64_t(1) << (leaf % 64);
    }

    void Collect(CPLevelBranch& branch) {
        if (!branch.m_firstChild) {
            leaves.push_back(&branch);
            return;
        }
        for (CPLevelBranch* child : {branch.m_firstChild.Get(), branch.m_secondChild.Get()}) {
            isUsable = isUsable && Contains(branch.m_box, child->m_box);
            Collect(*child);
        }
    }

    const CPAxisBox& BoxOf(int entry) const { return leaves[order[entry]]->m_box; }

    int MakeNode(int first, int count) {
        const int index = static_cast<int>(nodes.size());
        nodes.emplace_back();
        SNode node;
        node.first = first;
        node.count = count;
        node.min = BoxOf(first).min;
        node.max = BoxOf(first).max;
        D3DXVECTOR3 low = BoxOf(first).centre;
        D3DXVECTOR3 high = low;
        for (int i = first + 1; i < first + count; ++i) {
            const CPAxisBox& box = BoxOf(i);
            D3DXVec3Minimize(&node.min, &node.min, &box.min);
            D3DXVec3Maximize(&node.max, &node.max, &box.max);
            D3DXVec3Minimize(&low, &low, &box.centre);
            D3DXVec3Maximize(&high, &high, &box.centre);
        }
        nodes[index] = node;
        if (count <= LEAVES_PER_NODE)
            return index;
        const D3DXVECTOR3 extent = high - low;
        const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
        const int half = count / 2;
        std::nth_element(order.begin() + first, order.begin() + first + half, order.begin() + first + count,
                         [&](int a, int b) {
                             return Coordinate(leaves[a]->m_box.centre, axis) < Coordinate(leaves[b]->m_box.centre, axis);
                         });
        MakeNode(first, half);
        nodes[index].second = MakeNode(first + half, count - half);
        return index;
    }

    void Submit(const CPPerspectiveCamera& camera) {
        using EBoxSide = CPPerspectiveCamera::EBoxSide;
        pending.clear();
        pending.push_back(0);
        while (!pending.empty()) {
            const SNode& node = nodes[pending.back()];
            const int index = pending.back();
            pending.pop_back();
            const EBoxSide side = camera.ClassifyBox(node.min, node.max);
            if (side == EBoxSide::OUTSIDE)
                continue;
            if (side == EBoxSide::INSIDE) {
                for (int i = node.first; i < node.first + node.count; ++i)
                    Find(i);
            } else if (node.second) {
                pending.push_back(node.second);
                pending.push_back(index + 1);
            } else {
                for (int i = node.first; i < node.first + node.count; ++i) {
                    if (camera.IsBoxInFrustum(BoxOf(i).min, BoxOf(i).max))
                        Find(i);
                }
            }
        }
        for (size_t word = 0; word < found.size(); ++word) {
            for (std::uint64_t bits = found[word]; bits; bits &= bits - 1)
                leaves[word * 64 + std::countr_zero(bits)]->SubmitLeaf(camera);
            found[word] = 0;
        }
    }
};

CPLevelBranch::CPLevelBranch() = default;

CPLevelBranch::~CPLevelBranch() = default;

void CPLevelBranch::Insert(const std::vector<CPRef<CPGameObject>>& objects) {
    m_cullIndex.reset();
    m_members = objects;
    std::vector<CPRef<CPGameObject>> prepared;
    bool isFirst = true;
    for (const CPRef<CPGameObject>& member : m_members) {
        if (!member)
            continue;
        if (isFirst)
            m_box = WorldOwnBox(*member);
        else
            m_box.Merge(WorldOwnBox(*member));
        isFirst = false;
        member->CollectObjects(prepared);
    }
    PrepareObjects(prepared);
    SortMembers();
}

void CPLevelBranch::PrepareObjects(const std::vector<CPRef<CPGameObject>>& objects) {
    for (const CPRef<CPGameObject>& object : objects) {
        if (object->GetRepresentationKind() == CPGameObject::REPRESENTATION_NONE)
            continue;
        // A body already made (an earlier candidate branch) is not made again.
        if (object->IsCollisionEnabled())
            if (const CPRef<CPPhysicData> physics = object->GetPhysicData())
                physics->AddToPhysics(PHYSICS_MATERIAL);
        object->Activate(OBJECT_PRIORITY);
        if (!object->IsStatic() || object->GetRepresentationKind() != CPGameObject::REPRESENTATION_RENDER_OBJECT)
            continue;
        auto* mesh = dynamic_cast<CPRenderable*>(object->GetRepresentation());
        if (!mesh)
            continue;
        m_vertexCount += mesh->GetVertexCount();
        m_indexCount += mesh->GetIndexCount();
        AddMaterial(mesh->GetMaterial().Get());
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
    m_cullIndex.reset();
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
        if (m_firstChild) {
            m_firstChild->Build(depth + 1);
            m_secondChild->Build(depth + 1);
            // The whole tree is built: its index is made now, with the level, rather than at
            // the first frame of the race.
            if (depth == 0)
                m_cullIndex = std::make_unique<SCullIndex>(*this);
            return;
        }
    }
    ListBonusObjects();
}

void CPLevelBranch::ListBonusObjects() {
    for (const CPRef<CPGameObject>& member : m_members) {
        if (!member || !IsBonusName(member->GetName()))
            continue;
        const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
        D3DXVECTOR3 position;
        D3DXVec3TransformCoord(&position, &origin, &member->GetWorldMatrix());
        m_bonusObjects.push_back(member);
        m_bonusPositions.push_back(position);
    }
}

int CPLevelBranch::CullVisit(const CPPerspectiveCamera& frustum, int /*value*/) {
    if (m_firstChild && !m_cullIndex)
        m_cullIndex = std::make_unique<SCullIndex>(*this);
    if (!m_cullIndex || !m_cullIndex->isUsable)
        VisitTree(frustum);
    else if (frustum.IsBoxInFrustum(m_box.min, m_box.max))
        m_cullIndex->Submit(frustum);
    return CULL_RESULT;
}

void CPLevelBranch::VisitTree(const CPPerspectiveCamera& frustum) {
    if (!frustum.IsBoxInFrustum(m_box.min, m_box.max))
        return;
    if (m_firstChild) {
        m_firstChild->VisitTree(frustum);
        m_secondChild->VisitTree(frustum);
    } else {
        SubmitLeaf(frustum);
    }
}

void CPLevelBranch::SubmitLeaf(const CPPerspectiveCamera& camera) {
    CPRender* render = CPRender::GetInstance();
    if (!render)
        return;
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
        if (member && member->GetVisibilityBox().IntersectsSphere(centre, radius))
            out.insert(member);
    }
}

void CPLevelBranch::StopObjects() {
    for (const CPRef<CPGameObject>& member : m_plainMembers)
        member->Deactivate();
}
