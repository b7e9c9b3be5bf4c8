#include "Render/PRenderBlock.h"

#include <algorithm>

#include "Core/Base/PGlobalTimer.h"
#include "Core/GameObject/PGameObject.h"
#include "Render/PIVBlock.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PLight.h"
#include "Render/PMaterial.h"
#include "Render/PRender.h"
#include "Render/PRenderable.h"

namespace {

// Blocks registered by Prepare for the frame's fill, in order of registration, each once. Not
// counted: a block leaves the list when destroyed, and a frame skipped on a lost device leaves
// its entry for the next one.
std::vector<CPRenderBlock*>& PreparedBlocks() {
    static auto* blocks = new std::vector<CPRenderBlock*>();
    return *blocks;
}

}  // namespace

CPRenderBlock::CPRenderBlock() {
    m_queue.reserve(100);
    m_blocks.reserve(100);
}

CPRenderBlock::~CPRenderBlock() {
    auto& prepared = PreparedBlocks();
    prepared.erase(std::remove(prepared.begin(), prepared.end(), this), prepared.end());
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

void CPRenderBlock::Queue(const CPRef<CPRenderable>& drawable) {
    CPMaterial* material = drawable->GetMaterial().Get();
    CPRef<CPIVBlock>& kept = m_blocks[material];
    if (!kept)
        kept = new CPIVBlock(m_ring);
    m_queue[material] = kept;
    kept->AddRenderable(drawable);
}

void CPRenderBlock::AddObject(const CPRef<CPGameObject>& object) {
    if (!object || !object->IsVisible())
        return;
    switch (object->GetRepresentationKind()) {
    case CPGameObject::REPRESENTATION_RENDER_OBJECT:
    case CPGameObject::REPRESENTATION_ANIMATED_OBJECT:
    case CPGameObject::REPRESENTATION_SPRITE:
        if (auto* drawable = dynamic_cast<CPRenderable*>(object->GetRepresentation()))
            Queue(drawable);
        break;
    case CPGameObject::REPRESENTATION_LIGHT:
        if (auto* light = dynamic_cast<CPLight*>(object->GetRepresentation())) {
            if (CPRender* render = CPRender::GetInstance())
                render->QueueLight(light->GetLight());
        }
        break;
    default:
        break;
    }
}

void CPRenderBlock::AddObjectTree(const CPRef<CPGameObject>& object) {
    if (!object)
        return;
    if (m_isNonDynamic && !object->IsStatic())
        return;
    AddObject(object);
    if (!object->IsVisible())
        return;
    for (const CPRef<CPGameObject>& child : object->GetChildren())
        AddObjectTree(child);
}

void CPRenderBlock::AddParticleObject(const CPRef<CPRenderable>& drawable) {
    if (drawable)
        Queue(drawable);
}

void CPRenderBlock::FillObjectTree(const CPRef<CPGameObject>& object) {
    if (!object || !object->IsVisible())
        return;
    if (object->GetRepresentationKind() == CPGameObject::REPRESENTATION_RENDER_OBJECT && object->IsStatic() &&
        m_ring) {
        if (auto* drawable = dynamic_cast<CPRenderable*>(object->GetRepresentation()))
            m_ring->RegisterObject(drawable);
    }
    for (const CPRef<CPGameObject>& child : object->GetChildren())
        FillObjectTree(child);
    // The first level-of-detail entry stands for the object itself.
    const auto& levels = object->GetLevelsOfDetail();
    for (size_t i = 1; i < levels.size(); ++i)
        FillObjectTree(levels[i].object);
}

bool CPRenderBlock::BeginStaticFill() { return m_ring && m_ring->Lock(0, 0, true); }

void CPRenderBlock::EndStaticFill() {
    if (m_ring)
        m_ring->Unlock(true);
}

void CPRenderBlock::Prepare() {
    m_preparedFrame = g_frameCount;
    auto& prepared = PreparedBlocks();
    if (std::find(prepared.begin(), prepared.end(), this) == prepared.end())
        prepared.push_back(this);
    for (auto& [material, block] : m_queue) {
        if (material)
            material->AddRenderable(block.Get());
    }
}

bool CPRenderBlock::Fill() {
    if (!m_needsRefill || !m_ring)
        return false;
    if (!m_ring->Lock(0, 0, !m_isNonDynamic))
        return false;
    for (auto& [material, block] : m_queue) {
        if (!block->IsFilled())
            m_ring->Append(block.Get());
    }
    m_ring->Unlock(!m_isNonDynamic);
    m_needsRefill = false;
    return true;
}

void CPRenderBlock::Clear() {
    // A block that nothing was queued into since the last Clear goes: its material may be gone
    // with the shot or level that drew it, and a block kept per material address ever drawn
    // would pile up. The materials drawn frame after frame keep theirs, so a steady frame still
    // allocates none. Equal sizes mean every kept block was queued, the usual case.
    if (m_blocks.size() != m_queue.size()) {
        for (auto it = m_blocks.begin(); it != m_blocks.end();) {
            if (m_queue.find(it->first) == m_queue.end())
                it = m_blocks.erase(it);
            else
                ++it;
        }
    }
    // A frame skipped on a lost device never reaches the drawing that hands the materials'
    // blocks back; without this they would collect one more pointer per skipped frame.
    for (auto& [material, block] : m_queue) {
        if (material)
            material->ClearRenderables();
        block->Clear();
    }
    m_queue.clear();
    m_needsRefill = true;
    if (m_ring)
        m_ring->ResetPositions();
}

void CPRenderBlock::ReleaseBlocks() { m_blocks.clear(); }

CPIVBlock* CPRenderBlock::FindQueued(CPMaterial* material) const {
    auto found = m_queue.find(material);
    return found == m_queue.end() ? nullptr : found->second.Get();
}

void CPRenderBlock::FillPrepared() {
    // Taken out first: a fill must not see blocks prepared while it runs. Each is held while
    // it fills.
    std::vector<CPRef<CPRenderBlock>> blocks(PreparedBlocks().begin(), PreparedBlocks().end());
    PreparedBlocks().clear();
    for (const CPRef<CPRenderBlock>& block : blocks)
        block->Fill();
}

void CPRenderBlock::ForgetPrepared() { PreparedBlocks().clear(); }
