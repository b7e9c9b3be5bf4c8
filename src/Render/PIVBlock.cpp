#include "Render/PIVBlock.h"

#include "Render/PIVertexBuffer.h"

CPIVBlock::CPIVBlock(const CPRef<CPIVertexBuffer>& ring) : m_ring(ring) {}

CPIVBlock::~CPIVBlock() = default;

void CPIVBlock::AddRenderable(const CPRef<CPObject>& drawable, int indexCount, int vertexCount) {
    m_drawables.push_back(drawable);
    m_indexCount += indexCount;
    m_vertexCount += vertexCount;
}

void CPIVBlock::Clear() {
    m_drawables.clear();
    m_isFilled = false;
    m_indexCount = 0;
    m_vertexCount = 0;
}
