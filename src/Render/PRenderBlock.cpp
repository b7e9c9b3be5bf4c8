#include "Render/PRenderBlock.h"

#include "Core/PGlobalTimer.h"
#include "Render/PIVBlock.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PMaterial.h"
#include "Render/PRender.h"

CPRenderBlock::CPRenderBlock() { m_queue.reserve(100); m_blocks.reserve(100); }

CPRenderBlock::~CPRenderBlock() {
    Clear();
    m_blocks.clear();
    m_ring = nullptr;
}

bool CPRenderBlock::CreateBuffers(bool isNonDynamic, int pairCount, UINT vertexCapacity, UINT indexCapacity) {
    CPRef<CPIVertexBuffer> ring = new CPIVertexBuffer(pairCount);
    m_ring = ring;
    if (!ring->Create(isNonDynamic, vertexCapacity, indexCapacity)) {
        m_ring = nullptr;
        return false;
    }
    m_pairCount = ring->GetPairCount();
    m_isNonDynamic = isNonDynamic;
    return true;
}

CPIVBlock* CPRenderBlock::QueueBlock(CPMaterial* material) {
    CPRef<CPIVBlock>& kept = m_blocks[material];
    if (!kept)
        kept = new CPIVBlock(m_ring);
    m_queue[material] = kept;
    return kept.Get();
}

void CPRenderBlock::Prepare() {
    m_preparedFrame = g_frameCount;
    for (auto& [material, block] : m_queue)
        material->AddRenderable(block.Get());
}

void CPRenderBlock::Clear() {
    for (auto& entry : m_queue)
        entry.second->Clear();
    m_queue.clear();
    m_needsRefill = true;
    if (m_ring)
        m_ring->ResetPositions();
}

void CPRenderBlock::ReleaseBlocks() { m_blocks.clear(); }
