#pragma once
#include <string>
#include <unordered_map>

#include "Core/PObject.h"
#include "Core/PRef.h"
#include "Platform/Gfx/GfxDevice.h"
#include "Render/PDeviceObject.h"

class CPIVBlock;
class CPIVertexBuffer;
class CPMaterial;

// The render queue of one frame: the blocks of geometry queued under each material, written
// into a ring of shared buffers at the start of the renderer's frame. The renderer owns one,
// made by CPRender::Start.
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
    // The block kept for a material, made on first use, and queued for this frame.
    CPIVBlock* QueueBlock(CPMaterial* material);
    // Registers the block for this frame's fill and hands each queued block to its material.
    void Prepare();
    // Empties the frame's queue and rewinds the ring.
    void Clear();
    // Drops every kept block.
    void ReleaseBlocks();

    bool HasRing() const { return static_cast<bool>(m_ring); }
    CPIVertexBuffer* GetRing() const { return m_ring.Get(); }
    bool NeedsRefill() const { return m_needsRefill; }
    int GetPairCount() const { return m_pairCount; }
    size_t GetQueuedCount() const { return m_queue.size(); }

private:
    CPRef<CPIVertexBuffer> m_ring;
    std::unordered_map<CPMaterial*, CPRef<CPIVBlock>> m_queue;
    std::unordered_map<CPMaterial*, CPRef<CPIVBlock>> m_blocks;
    bool m_needsRefill = true;
    int m_pairCount = 0;
    int m_preparedFrame = -1;
    bool m_isNonDynamic = false;
};
