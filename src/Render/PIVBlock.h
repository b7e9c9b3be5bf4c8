#pragma once
#include <string>
#include <vector>

#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"
#include "Platform/Gfx/GfxDevice.h"
#include "Render/PDeviceObject.h"
#include "Render/PRenderable.h"

class CPIVertexBuffer;

// The geometry queued under one material in the current frame, and where the frame's fill
// wrote it in the shared buffers: one contiguous range of one buffer pair, plus the static
// drawables that draw from their own meshes.
class CPIVBlock : public CPObject, public CPDeviceObject {
public:
    explicit CPIVBlock(const CPRef<CPIVertexBuffer>& ring);
    ~CPIVBlock() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPIVBlock"; }

    // The loss invalidates what the fill wrote.
    void OnLostDevice() override { m_isFilled = false; }
    void OnResetDevice() override {}

    // Appends a drawable queued this frame; unless it is static, its index and vertex counts
    // are added to the block's.
    void AddRenderable(const CPRef<CPRenderable>& drawable);
    // Forgets the frame's drawables, static ones included, and counts, and clears the filled
    // flag.
    void Clear();

    bool HasQueuedObjects() const { return !m_drawables.empty(); }
    const std::vector<CPRef<CPRenderable>>& GetDrawables() const { return m_drawables; }
    int GetIndexCount() const { return m_indexCount; }
    int GetVertexCount() const { return m_vertexCount; }
    int GetFirstVertex() const { return m_firstVertex; }
    int GetStartIndex() const { return m_startIndex; }
    bool IsFilled() const { return m_isFilled; }
    IDirect3DVertexBuffer9* GetVertexBuffer() const { return m_vertexBuffer; }
    IDirect3DIndexBuffer9* GetIndexBuffer() const { return m_indexBuffer; }
    // Static drawables grouped by static mesh, as this frame's fill collected them.
    const std::vector<CPRef<CPRenderable>>& GetStaticDrawables() const { return m_staticDrawables; }

    // The range a fill wrote; only the ring calls these.
    void SetRange(IDirect3DVertexBuffer9* vertexBuffer, IDirect3DIndexBuffer9* indexBuffer, int firstVertex,
                  int startIndex);
    void SetCounts(int indexCount, int vertexCount);
    void SetStaticDrawables(std::vector<CPRef<CPRenderable>> drawables) { m_staticDrawables = std::move(drawables); }
    void SetFilled(bool isFilled) { m_isFilled = isFilled; }

private:
    int m_firstVertex = 0;
    int m_startIndex = 0;
    int m_indexCount = 0;
    int m_vertexCount = 0;
    bool m_isFilled = false;
    std::vector<CPRef<CPRenderable>> m_staticDrawables;
    CPRef<CPIVertexBuffer> m_ring;
    std::vector<CPRef<CPRenderable>> m_drawables;
    IDirect3DVertexBuffer9* m_vertexBuffer = nullptr;   // not counted: the ring owns them
    IDirect3DIndexBuffer9* m_indexBuffer = nullptr;
};
