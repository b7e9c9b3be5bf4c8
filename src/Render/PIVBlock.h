#pragma once
#include <string>
#include <vector>

#include "Core/PObject.h"
#include "Core/PRef.h"
#include "Platform/Gfx/GfxDevice.h"
#include "Render/PDeviceObject.h"

class CPIVertexBuffer;

// The geometry queued under one material in the current frame, and where the frame's fill
// wrote it in the shared buffers.
class CPIVBlock : public CPObject, public CPDeviceObject {
public:
    explicit CPIVBlock(const CPRef<CPIVertexBuffer>& ring);
    ~CPIVBlock() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPIVBlock"; }

    // The loss invalidates what the fill wrote.
    void OnLostDevice() override { m_isFilled = false; }
    void OnResetDevice() override {}

    // Appends a drawable queued this frame with its index and vertex counts.
    void AddRenderable(const CPRef<CPObject>& drawable, int indexCount, int vertexCount);
    // Forgets the frame's drawables and counts.
    void Clear();

    bool HasQueuedObjects() const { return !m_drawables.empty(); }
    int GetIndexCount() const { return m_indexCount; }
    int GetVertexCount() const { return m_vertexCount; }
    bool IsFilled() const { return m_isFilled; }

    int m_firstVertex = 0;
    int m_startIndex = 0;
    IDirect3DVertexBuffer9* m_vertexBuffer = nullptr;   // not counted: the ring owns them
    IDirect3DIndexBuffer9* m_indexBuffer = nullptr;

private:
    int m_indexCount = 0;
    int m_vertexCount = 0;
    bool m_isFilled = false;
    CPRef<CPIVertexBuffer> m_ring;
    std::vector<CPRef<CPObject>> m_drawables;
};
