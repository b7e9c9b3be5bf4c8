/*
 * Manages a ring of vertex and index buffer pairs in the default pool, into which each frame's
 * blocks write their geometry. A caller locks a pair, and Append writes each block's non-static
 * drawables at the cursors and records the written range on the block. Unlock steps to the next
 * pair in turn. When a block or drawable does not fit, MoveToNextPair unlocks and locks the
 * following pair mid-frame. As a device object it releases every buffer on loss and re-creates
 * them with the stored sizes on reset.
 */
#include "Render/PIVertexBuffer.h"

#include <algorithm>
#include <unordered_map>

#include "Render/PDxError.h"
#include "Render/PIVBlock.h"
#include "Render/PRender.h"
#include "Render/PRenderObject.h"
#include "Render/PVertex.h"

namespace {

constexpr const char* SOURCE = "PIVertexBuffer";
// The per-pair write limits; a pair made smaller than these is limited by its size instead.
constexpr UINT INDEX_LIMIT = 0x40000;
// Fits compares strictly, so at most 0xFFFF vertices go into a pair and each fits a 16-bit index.
constexpr UINT VERTEX_LIMIT = 0x10000;

}  // namespace

CPIVertexBuffer::CPIVertexBuffer(int pairCount)
    : m_vertexBuffers(pairCount < 1 ? 1 : pairCount, nullptr), m_indexBuffers(m_vertexBuffers.size(), nullptr) {
    m_registered.reserve(100);
}

CPIVertexBuffer::~CPIVertexBuffer() {
    if (m_isLocked)
        Unlock(m_areVerticesLocked);
    ReleaseBuffers();
}

bool CPIVertexBuffer::Create(bool isNonDynamic, UINT vertexCapacity, UINT indexCapacity) {
    m_currentPair = 0;
    // A second Create is refused while pair 0 exists; OnResetDevice releases first so that its
    // call passes.
    if (m_vertexBuffers[0] || m_indexBuffers[0])
        return false;
    m_isNonDynamic = isNonDynamic;
    m_vertexCapacity = vertexCapacity ? vertexCapacity : DEFAULT_VERTEX_CAPACITY;
    m_indexCapacity = indexCapacity ? indexCapacity : DEFAULT_INDEX_CAPACITY;
    m_usedVertices = 0;
    m_usedIndices = 0;
    // Set before the buffers are made, so a partly failed creation is tried again at the next
    // reset.
    m_isCreated = true;
    return CreateBuffers();
}

bool CPIVertexBuffer::CreateBuffers() {
    CPRender* render = CPRender::GetInstance();
    IDirect3DDevice9* device = render ? render->GetDevice() : nullptr;
    if (!device)
        return false;
    const DWORD dynamic = m_isNonDynamic ? 0 : D3DUSAGE_DYNAMIC;
    bool isComplete = true;
    for (size_t i = 0; i < m_vertexBuffers.size(); ++i) {
        HRESULT hr = device->CreateVertexBuffer(m_vertexCapacity * VERTEX_SIZE,
                                                dynamic | D3DUSAGE_WRITEONLY | D3DUSAGE_DONOTCLIP, VERTEX_FVF,
                                                D3DPOOL_DEFAULT, &m_vertexBuffers[i], nullptr);
        if (FAILED(hr)) {
            m_vertexBuffers[i] = nullptr;
            LogDxError(SOURCE, __LINE__, hr);
            // Creation goes on after a failure, so every pair that can be made is made; Lock
            // refuses only a pair that lacks a buffer.
            isComplete = false;
        }
        // Two bytes for each 16-bit index.
        hr = device->CreateIndexBuffer(m_indexCapacity * 2, dynamic | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                       D3DPOOL_DEFAULT, &m_indexBuffers[i], nullptr);
        if (FAILED(hr)) {
            m_indexBuffers[i] = nullptr;
            LogDxError(SOURCE, __LINE__, hr);
            isComplete = false;
        }
    }
    return isComplete;
}

void CPIVertexBuffer::ReleaseBuffers() {
    for (auto*& buffer : m_vertexBuffers) {
        if (buffer)
            buffer->Release();
        buffer = nullptr;
    }
    for (auto*& buffer : m_indexBuffers) {
        if (buffer)
            buffer->Release();
        buffer = nullptr;
    }
}

bool CPIVertexBuffer::Lock(UINT vertexCount, UINT indexCount, bool isLockingVertices, int pair) {
    if (m_isLocked)
        return false;
    // A pair outside 0 to count − 1, such as −1, keeps the pair that Unlock last moved to.
    if (pair >= 0 && pair < GetPairCount())
        m_currentPair = pair;
    // Every lock writes from the start of its pair, so positions from an earlier lock are dropped.
    m_usedIndices = 0;
    m_usedVertices = 0;
    m_vertexCursor = nullptr;
    m_indexCursor = nullptr;

    // Dynamic buffers lock with DISCARD; non-dynamic ones lack D3DUSAGE_DYNAMIC, so they lock
    // without it.
    const DWORD flags = m_isNonDynamic ? D3DLOCK_NOSYSLOCK : (D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK);
    IDirect3DVertexBuffer9* vertexBuffer = m_vertexBuffers[m_currentPair];
    IDirect3DIndexBuffer9* indexBuffer = m_indexBuffers[m_currentPair];
    // Without both buffers (lost device, failed creation) nothing can be written.
    if ((isLockingVertices && !vertexBuffer) || !indexBuffer)
        return false;

    void* vertexData = nullptr;
    if (isLockingVertices) {
        // A size of 0 locks the whole buffer in Direct3D 9; MoveToNextPair relies on this.
        const HRESULT hr = vertexBuffer->Lock(0, vertexCount * VERTEX_SIZE, &vertexData, flags);
        if (FAILED(hr)) {
            LogDxError(SOURCE, __LINE__, hr);
            return false;
        }
    }
    void* indexData = nullptr;
    const HRESULT hr = indexBuffer->Lock(0, indexCount * 2, &indexData, flags);
    if (FAILED(hr)) {
        LogDxError(SOURCE, __LINE__, hr);
        // Undoes the vertex lock, so a failed index lock leaves neither buffer locked.
        if (isLockingVertices)
            vertexBuffer->Unlock();
        return false;
    }
    m_vertexCursor = static_cast<CPVertex*>(vertexData);
    m_indexCursor = static_cast<uint16_t*>(indexData);
    m_areVerticesLocked = isLockingVertices;
    m_isLocked = true;
    return true;
}

void CPIVertexBuffer::Unlock(bool wereVerticesLocked) {
    if (!m_isLocked)
        return;
    if (wereVerticesLocked && m_vertexBuffers[m_currentPair])
        m_vertexBuffers[m_currentPair]->Unlock();
    if (m_indexBuffers[m_currentPair])
        m_indexBuffers[m_currentPair]->Unlock();
    // Advances even when nothing was written: with three pairs, unlocking pair 2 moves to pair 0.
    m_currentPair = (m_currentPair + 1) % GetPairCount();
    m_isLocked = false;
    m_areVerticesLocked = false;
    m_vertexCursor = nullptr;
    m_indexCursor = nullptr;
}

void CPIVertexBuffer::MoveToNextPair() {
    Unlock(true);
    // Both sizes are zero, so the whole of the next pair is locked and writing restarts at
    // position 0.
    Lock(0, 0, true);
}

bool CPIVertexBuffer::Fits(UINT indexCount, UINT vertexCount) const {
    const UINT indexLimit = std::min(INDEX_LIMIT, m_indexCapacity);
    const UINT vertexLimit = std::min(VERTEX_LIMIT, m_vertexCapacity);
    return m_usedIndices + indexCount < indexLimit && m_usedVertices + vertexCount < vertexLimit;
}

bool CPIVertexBuffer::Append(CPIVBlock* block) {
    const auto& drawables = block->GetDrawables();
    // An empty block is not filled: false returns early and leaves its filled flag as it was.
    if (block->GetVertexCount() == 0 && drawables.empty())
        return false;

    // The ring moves on only when the whole block does not fit, so a block that fits stays one
    // contiguous range in one pair.
    if (m_isLocked && !Fits(static_cast<UINT>(block->GetIndexCount()), static_cast<UINT>(block->GetVertexCount())))
        MoveToNextPair();

    // A failed lock leaves nothing to write into: the block draws nothing this frame, but its
    // static drawables, which need no shared buffer, are still collected.
    bool isWriting = m_isLocked;
    if (isWriting) {
        // The start is recorded before writing; SetCounts records the amount afterwards.
        block->SetRange(m_vertexBuffers[m_currentPair], m_indexBuffers[m_currentPair],
                        static_cast<int>(m_usedVertices), static_cast<int>(m_usedIndices));
    } else {
        block->SetRange(nullptr, nullptr, 0, 0);
    }

    int indexSum = 0;
    int vertexSum = 0;
    std::vector<CPStaticMesh*> meshOrder;
    std::unordered_map<CPStaticMesh*, std::vector<CPRef<CPRenderable>>> groups;
    for (const CPRef<CPRenderable>& drawable : drawables) {
        if (drawable->IsStatic()) {
            auto* mesh = dynamic_cast<CPRenderObject*>(drawable.Get());
            CPStaticMesh* key = mesh ? mesh->GetStaticMesh() : nullptr;
            // Static drawables group by mesh pointer, and one that is not a render object goes
            // under a null key. meshOrder keeps the order in which meshes were first seen.
            auto& group = groups[key];
            if (group.empty())
                meshOrder.push_back(key);
            group.push_back(drawable);
            continue;
        }
        if (!isWriting)
            continue;
        const int indexCount = drawable->GetIndexCount();
        const int vertexCount = drawable->GetVertexCount();
        if (indexCount < 0 || vertexCount < 0)
            continue;
        // Once one drawable does not fit, the rest of the block's non-static drawables are
        // skipped, though its static drawables are still collected.
        if (!Fits(static_cast<UINT>(indexCount), static_cast<UINT>(vertexCount))) {
            // The block's range must stay in this pair: the rest of it waits for next frame.
            MoveToNextPair();
            isWriting = false;
            continue;
        }
        // m_usedVertices stays below a limit of at most 0x10000, so the 16-bit cast never
        // truncates.
        drawable->FillVertices(m_vertexCursor, m_indexCursor, static_cast<uint16_t>(m_usedVertices), 0);
        m_vertexCursor += vertexCount;
        m_indexCursor += indexCount;
        m_usedIndices += static_cast<UINT>(indexCount);
        m_usedVertices += static_cast<UINT>(vertexCount);
        indexSum += indexCount;
        vertexSum += vertexCount;
    }
    // These are the counts actually written, which can be lower than the sums that AddRenderable
    // kept.
    block->SetCounts(indexSum, vertexSum);

    std::vector<CPRef<CPRenderable>> statics;
    for (CPStaticMesh* key : meshOrder) {
        // Moving out is possible because groups is local and is not read again.
        for (auto& drawable : groups[key])
            statics.push_back(std::move(drawable));
    }
    block->SetStaticDrawables(std::move(statics));
    block->SetFilled(true);
    return true;
}

bool CPIVertexBuffer::RegisterObject(CPRenderable* drawable) {
    // Rejects null, empty and already registered drawables, so each drawable is written at most
    // once.
    if (!drawable || drawable->GetVertexCount() <= 0 || m_registered.count(drawable))
        return false;
    const int indexCount = drawable->GetIndexCount();
    const int vertexCount = drawable->GetVertexCount();
    // Writing needs a locked pair with room; the geometry would otherwise land outside it.
    if (!m_isLocked || !m_vertexCursor || indexCount < 0 ||
        !Fits(static_cast<UINT>(indexCount), static_cast<UINT>(vertexCount)))
        return false;
    m_registered.insert(drawable);
    drawable->FillVertices(m_vertexCursor, m_indexCursor, static_cast<uint16_t>(m_registeredVertices), 0);
    m_vertexCursor += vertexCount;
    m_indexCursor += indexCount;
    m_usedIndices += static_cast<UINT>(indexCount);
    m_usedVertices += static_cast<UINT>(vertexCount);
    m_registeredVertices += static_cast<UINT>(vertexCount);
    return true;
}

void CPIVertexBuffer::ResetPositions() {
    m_usedVertices = 0;
    m_usedIndices = 0;
}

// Default-pool buffers must be gone before the device's Reset can succeed.
void CPIVertexBuffer::OnLostDevice() {
    // The buffers are unlocked directly, not through Unlock, so the ring does not advance.
    if (m_isLocked) {
        if (m_areVerticesLocked && m_vertexBuffers[m_currentPair])
            m_vertexBuffers[m_currentPair]->Unlock();
        if (m_indexBuffers[m_currentPair])
            m_indexBuffers[m_currentPair]->Unlock();
        m_isLocked = false;
        m_areVerticesLocked = false;
    }
    ReleaseBuffers();
}

void CPIVertexBuffer::OnResetDevice() {
    // A buffer that Create never made is not made by a reset either.
    if (!m_isCreated)
        return;
    ReleaseBuffers();
    // ReleaseBuffers lets Create pass its check; the ring restarts at pair 0.
    Create(m_isNonDynamic, m_vertexCapacity, m_indexCapacity);
}
