#include "Render/PIVertexBuffer.h"

#include "Render/PDxError.h"
#include "Render/PRender.h"

CPIVertexBuffer::CPIVertexBuffer(int pairCount)
    : m_vertexBuffers(pairCount < 1 ? 1 : pairCount, nullptr), m_indexBuffers(m_vertexBuffers.size(), nullptr) {}

CPIVertexBuffer::~CPIVertexBuffer() { ReleaseBuffers(); }

bool CPIVertexBuffer::Create(bool isNonDynamic, UINT vertexCapacity, UINT indexCapacity) {
    m_currentPair = 0;
    if (m_vertexBuffers[0] || m_indexBuffers[0])
        return false;
    m_isNonDynamic = isNonDynamic;
    m_vertexCapacity = vertexCapacity ? vertexCapacity : DEFAULT_VERTEX_CAPACITY;
    m_indexCapacity = indexCapacity ? indexCapacity : DEFAULT_INDEX_CAPACITY;
    m_usedVertices = 0;
    m_usedIndices = 0;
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
            LogDxError("PIVertexBuffer", __LINE__, hr);
            isComplete = false;
        }
        hr = device->CreateIndexBuffer(m_indexCapacity * 2, dynamic | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                       D3DPOOL_DEFAULT, &m_indexBuffers[i], nullptr);
        if (FAILED(hr)) {
            m_indexBuffers[i] = nullptr;
            LogDxError("PIVertexBuffer", __LINE__, hr);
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

void CPIVertexBuffer::ResetPositions() {
    m_currentPair = 0;
    m_usedVertices = 0;
    m_usedIndices = 0;
}

// Default-pool buffers must be gone before the device's Reset can succeed.
void CPIVertexBuffer::OnLostDevice() { ReleaseBuffers(); }

void CPIVertexBuffer::OnResetDevice() {
    if (!m_isCreated)
        return;
    ReleaseBuffers();
    ResetPositions();
    CreateBuffers();
}
