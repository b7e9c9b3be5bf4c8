/*
 * Builds the quadtree top-down from a flat list of objects, then walks it each frame to queue what
 * is visible. Build recurses to the depth limit and gives each object to one quadrant by its
 * position. After its children return, each node's bounds become the union of theirs, so bounds
 * are final only once the whole recursion ends. QueueVisible descends through children whose boxes
 * meet the frustum and, at a leaf, applies a distance test before handing the leaf's objects to
 * the renderer's render block.
 */
#include "Render/PQuadTreeNode.h"

#include <algorithm>

#include "Core/Base/PSettings.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"

CPQuadTreeNode::~CPQuadTreeNode() = default;

void CPQuadTreeNode::SetBounds(const D3DXVECTOR3& centre, const D3DXVECTOR3& halfExtent) {
    auto bounds = std::make_unique<CPAxisBox>();
    bounds->min = centre - halfExtent;
    bounds->max = centre + halfExtent;
    bounds->halfExtent = halfExtent;
    bounds->centre = centre;
    m_bounds = std::move(bounds);
}

void CPQuadTreeNode::AddObject(const CPRef<CPGameObject>& object) { m_objects.push_back(object); }

void CPQuadTreeNode::SetChild(int index, std::unique_ptr<CPQuadTreeNode> node) {
    // An out-of-range index is ignored, and the node passed in is destroyed along with the
    // argument.
    if (index < 0 || index > 3)
        return;
    m_children[index] = std::move(node);
}

bool CPQuadTreeNode::HasChildren() const {
    return m_children[0] || m_children[1] || m_children[2] || m_children[3];
}

void CPQuadTreeNode::Build(const std::vector<CPGameObject*>& objects, int depth) {
    // A negative setting makes the root a leaf instead of a tree that never ends.
    if (depth >= std::min(g_quadlevels, MAX_LEVELS)) {
        for (CPGameObject* object : objects)
            AddObject(object);
        // An empty leaf keeps the quadrant its parent gave it, so the parent's union still covers
        // that quadrant.
        if (!objects.empty()) {
            CPAxisBox box = objects.front()->GetVisibilityBox();
            for (size_t i = 1; i < objects.size(); ++i)
                box.Merge(objects[i]->GetVisibilityBox());
            m_bounds = std::make_unique<CPAxisBox>(box);
        }
        return;
    }
    // A root never given bounds divides a zero box at the origin, so each of its quadrants is a
    // zero-sized box at that point.
    if (!m_bounds)
        SetBounds(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    const D3DXVECTOR3 c = m_bounds->centre;
    const D3DXVECTOR3 h = m_bounds->halfExtent;
    // Only x and y are halved, so every quadrant spans the parent's full height. Example: half
    // extent (64, 64, 100) gives children of (32, 32, 100) centred at offsets of ±32.
    const D3DXVECTOR3 half(h.x / 2.0f, h.y / 2.0f, h.z);
    const D3DXVECTOR3 centres[4] = {{c.x - h.x / 2.0f, c.y - h.y / 2.0f, c.z},
                                    {c.x + h.x / 2.0f, c.y + h.y / 2.0f, c.z},
                                    {c.x + h.x / 2.0f, c.y - h.y / 2.0f, c.z},
                                    {c.x - h.x / 2.0f, c.y + h.y / 2.0f, c.z}};
    std::unique_ptr<CPQuadTreeNode> children[4];
    std::vector<CPGameObject*> lists[4];
    for (int i = 0; i < 4; ++i) {
        children[i] = std::make_unique<CPQuadTreeNode>();
        children[i]->SetBounds(centres[i], half);
    }
    for (CPGameObject* object : objects) {
        for (int i = 0; i < 4; ++i) {
            // The first match wins, so an object lands in at most one list.
            if (children[i]->m_bounds->Contains(object->GetPosition())) {
                lists[i].push_back(object);
                break;
            }
        }
    }
    // Children build before the union below because each child's Build rewrites its own bounds.
    for (int i = 0; i < 4; ++i)
        children[i]->Build(lists[i], depth + 1);
    // Bounds shrink to what the children hold, from the leaves upward.
    CPAxisBox box = *children[0]->m_bounds;
    for (int i = 1; i < 4; ++i)
        box.Merge(*children[i]->m_bounds);
    m_bounds = std::make_unique<CPAxisBox>(box);
    for (int i = 0; i < 4; ++i)
        SetChild(i, std::move(children[i]));
}

void CPQuadTreeNode::QueueVisible(const CPPerspectiveCamera& camera) const {
    for (const auto& child : m_children) {
        if (child && child->m_bounds && camera.IsBoxInFrustum(child->m_bounds->min, child->m_bounds->max))
            child->QueueVisible(camera);
    }
    if (HasChildren() || m_objects.empty() || !m_bounds)
        return;
    // One test per leaf, from its centre, against the integer square of the setting.
    const D3DXVECTOR3 d = camera.GetEye() - m_bounds->centre;
    // Squared in 64 bits so that large settings cannot overflow an int. Example: distance 300
    // gives 90000, and a leaf centre 299 units away (89401) passes.
    const long long limit = static_cast<long long>(g_distance) * g_distance;
    // Written as a negated less-than so that a NaN squared length also fails.
    if (!(D3DXVec3LengthSq(&d) < static_cast<float>(limit)))
        return;
    CPRender* render = CPRender::GetInstance();
    if (!render)
        return;
    // Added before the block check, so the count includes leaf objects even when there is no
    // render block.
    render->AddQueuedObjects(static_cast<int>(m_objects.size()));
    CPRef<CPRenderBlock> block = render->GetRenderBlock();
    if (!block)
        return;
    for (const CPRef<CPGameObject>& object : m_objects)
        block->AddObjectTree(object);
}
