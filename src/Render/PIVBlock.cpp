#include "Render/PIVBlock.h"

#include "Render/PIVertexBuffer.h"
#include "Render/PRenderable.h"

CPIVBlock::CPIVBlock(const CPRef<CPIVertexBuffer>& ring) : m_ring(ring) {}

CPIVBlock::~CPIVBlock() = default;

void CPIVBlock::AddRenderable(const CPRef<CPRenderable>& drawable) {
    if (!drawable)
        return;
    m_drawables.push_back(drawable);
    if (!drawable->IsStatic()) {
        m_indexCount += drawable->GetIndexCount();
        m_vertexCount += drawable->GetVertexCount();
    }
}

void CPIVBlock::Clear() {
    m_drawables.clear();
    // The next fill collects them again; kept, they would hold the render objects (and their
    // materials and textures) of the last frame that drew them for as long as the block lives.
    m_staticDrawables.clear();
    m_isFilled = false;
    m_indexCount = 0;
    m_vertexCount = 0;
}

void CPIVBlock::SetRange(IDirect3DVertexBuffer9* vertexBuffer, IDirect3DIndexBuffer9* indexBuffer, int firstVertex,
                         int startIndex) {
    m_vertexBuffer = vertexBuffer;
    m_indexBuffer = indexBuffer;
    m_firstVertex = firstVertex;
    m_startIndex = startIndex;
}

void CPIVBlock::SetCounts(int indexCount, int vertexCount) {
    m_indexCount = indexCount;
    m_vertexCount = vertexCount;
}
