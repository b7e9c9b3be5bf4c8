#pragma once
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "Core/Base/PObject.h"
#include "Platform/Gfx/GfxDevice.h"
#include "Render/PDeviceObject.h"

class CPIVBlock;
class CPRenderable;
struct CPVertex;

// The ring of shared vertex and index buffers (48-byte vertices of format 0x2d2, 16-bit
// indices) into which the render queue writes each frame's geometry. One pair is locked at a
// time; every unlock moves the ring to the next pair, so consecutive locks of a frame go to
// consecutive pairs, each discarded. The buffers live in the default pool: they are released on
// device loss and made again (writing from pair 0) after a reset.
//
// A pair holds at most 0xffff vertices and 0x3ffff indices (fewer when made smaller), so every
// 16-bit index written with its base vertex stays inside one pair.
class CPIVertexBuffer : public CPObject, public CPDeviceObject {
public:
    static constexpr UINT DEFAULT_VERTEX_CAPACITY = 0x10000;
    static constexpr UINT DEFAULT_INDEX_CAPACITY = 0x40000;
    static constexpr UINT VERTEX_SIZE = 48;
    static constexpr DWORD VERTEX_FVF = 0x2d2;

    // pairCount below 1 is taken as 1. Creates no device object.
    explicit CPIVertexBuffer(int pairCount);
    ~CPIVertexBuffer() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPIVertexBuffer"; }

    // Creates every pair on the renderer's device; capacities of 0 mean the defaults. False
    // when any buffer could not be made (the others are still made) or when the ring already
    // has buffers. Writing starts at pair 0.
    bool Create(bool isNonDynamic, UINT vertexCapacity, UINT indexCapacity);
    // Locks the current pair (pair -1) or the given one, from offset 0 for the counts given
    // (0: whole buffer), discarding its contents in a dynamic ring. False, with nothing locked,
    // when the ring is locked already or a buffer is missing or refuses.
    bool Lock(UINT vertexCount, UINT indexCount, bool isLockingVertices, int pair = -1);
    // Unlocks and moves to the next pair; nothing when not locked.
    void Unlock(bool wereVerticesLocked = true);
    // Writes one material's queued drawables into the locked pair and records the range in
    // the block; moves the whole block to the next pair first when it would not fit. A
    // drawable that overflows in the middle of the block is not written, nor is any later one
    // of that block in this frame: the block stays one range in the pair it started in.
    // Static drawables are only grouped by static mesh. False when the block holds nothing.
    // With the ring unlocked (a failed lock) nothing is written and the block draws nothing.
    bool Append(CPIVBlock* block);
    // Writes a drawable once into the locked pair (the level's set-up); false when it has no
    // vertices, was registered before, the ring is not locked or it would not fit.
    bool RegisterObject(CPRenderable* drawable);
    // Forgets what this frame wrote: the next lock starts with empty pairs. The current pair
    // stays, so the next frame goes on around the ring.
    void ResetPositions();

    void OnLostDevice() override;
    void OnResetDevice() override;

    int GetPairCount() const { return static_cast<int>(m_vertexBuffers.size()); }
    int GetCurrentPair() const { return m_currentPair; }
    bool IsLocked() const { return m_isLocked; }
    UINT GetUsedVertices() const { return m_usedVertices; }
    UINT GetUsedIndices() const { return m_usedIndices; }
    IDirect3DVertexBuffer9* GetVertexBuffer(int pair) const { return m_vertexBuffers[pair]; }
    IDirect3DIndexBuffer9* GetIndexBuffer(int pair) const { return m_indexBuffers[pair]; }

private:
    bool CreateBuffers();
    void ReleaseBuffers();
    void MoveToNextPair();
    bool Fits(UINT indexCount, UINT vertexCount) const;

    std::unordered_set<CPRenderable*> m_registered;   // not counted: identity only
    UINT m_registeredVertices = 0;
    std::vector<IDirect3DVertexBuffer9*> m_vertexBuffers;
    std::vector<IDirect3DIndexBuffer9*> m_indexBuffers;
    int m_currentPair = 0;
    bool m_isNonDynamic = false;
    bool m_isLocked = false;
    bool m_areVerticesLocked = false;
    bool m_isCreated = false;
    UINT m_indexCapacity = DEFAULT_INDEX_CAPACITY;
    UINT m_vertexCapacity = DEFAULT_VERTEX_CAPACITY;
    CPVertex* m_vertexCursor = nullptr;
    uint16_t* m_indexCursor = nullptr;
    UINT m_usedIndices = 0;
    UINT m_usedVertices = 0;
};
