#pragma once
#include <string>
#include <vector>

#include "Core/PObject.h"
#include "Platform/Gfx/GfxDevice.h"
#include "Render/PDeviceObject.h"

// The ring of shared vertex and index buffers (48-byte vertices of format 0x2d2, 16-bit
// indices) into which the render queue writes each frame's geometry. The buffers live in the
// default pool: they are released on device loss and made again after a reset.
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
    // has buffers.
    bool Create(bool isNonDynamic, UINT vertexCapacity, UINT indexCapacity);
    // Back to the first pair with nothing written.
    void ResetPositions();

    void OnLostDevice() override;
    void OnResetDevice() override;

    int GetPairCount() const { return static_cast<int>(m_vertexBuffers.size()); }
    IDirect3DVertexBuffer9* GetVertexBuffer(int pair) const { return m_vertexBuffers[pair]; }
    IDirect3DIndexBuffer9* GetIndexBuffer(int pair) const { return m_indexBuffers[pair]; }

private:
    bool CreateBuffers();
    void ReleaseBuffers();

    std::vector<IDirect3DVertexBuffer9*> m_vertexBuffers;
    std::vector<IDirect3DIndexBuffer9*> m_indexBuffers;
    int m_currentPair = 0;
    bool m_isNonDynamic = false;
    bool m_isCreated = false;
    UINT m_vertexCapacity = DEFAULT_VERTEX_CAPACITY;
    UINT m_indexCapacity = DEFAULT_INDEX_CAPACITY;
    UINT m_usedVertices = 0;
    UINT m_usedIndices = 0;
};
