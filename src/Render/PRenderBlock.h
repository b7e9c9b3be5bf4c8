#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"
#include "Platform/Gfx/GfxDevice.h"
#include "Render/PDeviceObject.h"

class CPGameObject;
class CPIVBlock;
class CPIVertexBuffer;
class CPMaterial;
class CPRenderable;

// The render queue of one frame: producers queue game objects (and particle drawables and
// lights) during the tasks before the renderer; drawables are grouped by material into one
// CPIVBlock each, kept across the frames that draw the material; at the start of the frame the
// queued blocks are written into a ring of shared buffers, drawn, and the queue is emptied at
// the frame's end. The renderer owns one, made by CPRender::Start.
class CPRenderBlock : public CPObject, public CPDeviceObject {
public:
    CPRenderBlock();
    // Clears the queue and releases the blocks and the ring.
    ~CPRenderBlock() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPRenderBlock"; }

    // A loss means the next fill must write every queued block again.
    void OnLostDevice() override { m_needsRefill = true; }
    void OnResetDevice() override {}

    // A new ring of pairCount buffer pairs replacing the old one; capacities of 0 mean the
    // ring's defaults. False (and no ring) when the ring cannot make its buffers.
    bool CreateBuffers(bool isNonDynamic, int pairCount, UINT vertexCapacity, UINT indexCapacity);

    // Queues a visible object: drawables (render objects, animated objects, sprites) under
    // their material; a light's record goes to the renderer's light queue (dropped beyond 30);
    // particle systems and objects without a representation queue nothing. The two queueing
    // calls are virtual so that a headless test can stand in for the queue.
    virtual void AddObject(const CPRef<CPGameObject>& object);
    // The object and its visible descendants; in a non-dynamic block only objects whose
    // static flag is set, and none of their subtree otherwise.
    virtual void AddObjectTree(const CPRef<CPGameObject>& object);
    // Queues a drawable under its material without any visibility test.
    void AddParticleObject(const CPRef<CPRenderable>& drawable);
    // Registers the static geometry of a visible tree with the ring (its pair must be locked).
    void FillObjectTree(const CPRef<CPGameObject>& object);
    // Lock and unlock the ring's current pair around FillObjectTree calls, as the level does
    // once with the renderer's static block while it loads. Begin is false, with nothing
    // locked, without a ring or when the lock fails; End does nothing when nothing is locked.
    bool BeginStaticFill();
    void EndStaticFill();

    // Registers the block for this frame's fill and hands each queued block to its material.
    void Prepare();
    // Writes the queued blocks not yet written into the ring, in one lock. False when there
    // was nothing to do (already written since the last Clear, no ring, or the lock failed).
    bool Fill();
    // Empties the frame's queue and forgets what the ring holds. The blocks kept for materials
    // that nothing was queued under since the last Clear are dropped.
    void Clear();
    // Drops every kept block.
    void ReleaseBlocks();

    // Fill on every block prepared since the last call, in order of preparation, then forgets
    // them. The frame calls it once the device is known to be usable.
    static void FillPrepared();
    // Forgets the prepared blocks without filling them (a skipped frame).
    static void ForgetPrepared();

    bool HasRing() const { return static_cast<bool>(m_ring); }
    CPIVertexBuffer* GetRing() const { return m_ring.Get(); }
    bool NeedsRefill() const { return m_needsRefill; }
    int GetPairCount() const { return m_pairCount; }
    size_t GetQueuedCount() const { return m_queue.size(); }
    // The block queued under a material this frame; null when none.
    CPIVBlock* FindQueued(CPMaterial* material) const;

private:
    void Queue(const CPRef<CPRenderable>& drawable);

    CPRef<CPIVertexBuffer> m_ring;
    std::unordered_map<CPMaterial*, CPRef<CPIVBlock>> m_queue;
    std::unordered_map<CPMaterial*, CPRef<CPIVBlock>> m_blocks;
    bool m_needsRefill = true;
    int m_pairCount = 0;
    int m_preparedFrame = -1;
    bool m_isNonDynamic = false;
};
