#pragma once
#include <memory>
#include <vector>

#include "Core/Base/PAxisBox.h"
#include "Core/Base/PRef.h"
#include "Platform/Math/D3DXTypes.h"

class CPGameObject;
class CPPerspectiveCamera;

// One node of the scene quadtree: the level's static scene divided over x and y (z is up), so
// that each frame only the objects of leaves the camera sees, and whose centre is nearer than
// the setting `distance`, are queued for drawing. Not a shared object: the level owns the root,
// and each node owns its four children, its bounds and a reference to each of its objects.
//
// The tree's depth is the setting `quadlevels` (at most MAX_LEVELS): nodes at that depth are
// leaves, every node above has four children, and only leaves hold objects. Children: 0 is the
// quadrant (-x, -y), 1 (+x, +y), 2 (+x, -y), 3 (-x, +y).
//
// The level makes the root, gives it its bounds (centre (0, 0, 0), half extent (s, s, 100) with
// s half the level's larger horizontal extent), calls Build once with the level's objects and
// depth 0, and calls QueueVisible with its camera every frame. The tree is never updated:
// objects that move keep their leaf.
class CPQuadTreeNode {
public:
    // Deeper settings would make millions of nodes from one line of config.cfg.
    static constexpr int MAX_LEVELS = 8;

    CPQuadTreeNode() = default;
    virtual ~CPQuadTreeNode();
    CPQuadTreeNode(const CPQuadTreeNode&) = delete;
    CPQuadTreeNode& operator=(const CPQuadTreeNode&) = delete;

    // Replaces the bounds by the box of that centre and half extent.
    void SetBounds(const D3DXVECTOR3& centre, const D3DXVECTOR3& halfExtent);
    // Null until bounds are first set.
    const CPAxisBox* GetBounds() const { return m_bounds.get(); }
    void AddObject(const CPRef<CPGameObject>& object);
    const std::vector<CPRef<CPGameObject>>& GetObjects() const { return m_objects; }
    // Takes the node (may be null), deleting the child held at that index; index 0 to 3.
    void SetChild(int index, std::unique_ptr<CPQuadTreeNode> node);
    // Null at a leaf.
    const CPQuadTreeNode* GetChild(int index) const { return m_children[index].get(); }

    // At depth `quadlevels` (or deeper) the node becomes a leaf holding every object given,
    // its bounds shrunk to the union of their world boxes (an empty leaf keeps its quadrant).
    // Above it, the node makes its four quadrants and deals the objects out: each goes to the
    // first quadrant, in child order, that strictly contains its position; objects on a
    // boundary or outside the node go nowhere and are left out of the tree. The node's bounds
    // become the union of its children's after they are built.
    void Build(const std::vector<CPGameObject*>& objects, int depth);

    // Queues, through the renderer's render block, every object (with its visible children)
    // of each leaf reached through children whose bounds meet the camera's frustum, when the
    // leaf's centre is strictly nearer to the eye than the setting `distance`, and adds the
    // leaf's object count to the renderer's count of queued objects. The node it is called on
    // is not tested against the frustum itself.
    void QueueVisible(const CPPerspectiveCamera& camera) const;

private:
    bool HasChildren() const;

    std::unique_ptr<CPQuadTreeNode> m_children[4];
    std::vector<CPRef<CPGameObject>> m_objects;
    std::unique_ptr<CPAxisBox> m_bounds;
};
