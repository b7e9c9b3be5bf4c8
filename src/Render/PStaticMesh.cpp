#include "Render/PStaticMesh.h"

#include <cstring>

#include "Core/PStringHelpers.h"
#include "Render/PVertex.h"

CPStaticMeshTable::~CPStaticMeshTable() { Release(); }

CPStaticMesh* CPStaticMeshTable::Get(IDirect3DDevice9* device, const std::string& name, const CPVertex* vertices,
                                     const uint16_t* indices, int vertexCount, int indexCount) {
    std::string key = name;
    StringToLower(key);
    auto found = m_meshes.find(key);
    if (found != m_meshes.end())
        return found->second;
    if (!device || vertexCount < 0 || indexCount < 0)
        return nullptr;

    auto* mesh = new CPStaticMesh();
    const UINT vertexBytes = static_cast<UINT>(vertexCount) * sizeof(CPVertex);
    const UINT indexBytes = static_cast<UINT>(indexCount) * sizeof(uint16_t);
    void* data = nullptr;
    if (vertexBytes > 0 &&
        SUCCEEDED(device->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, CPVertex::FVF, D3DPOOL_MANAGED,
                                             &mesh->vertexBuffer, nullptr))) {
        if (SUCCEEDED(mesh->vertexBuffer->Lock(0, 0, &data, 0))) {
            std::memcpy(data, vertices, vertexBytes);
            mesh->vertexBuffer->Unlock();
        }
    }
    if (indexBytes > 0 && SUCCEEDED(device->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                               D3DPOOL_MANAGED, &mesh->indexBuffer, nullptr))) {
        if (SUCCEEDED(mesh->indexBuffer->Lock(0, 0, &data, 0))) {
            std::memcpy(data, indices, indexBytes);
            mesh->indexBuffer->Unlock();
        }
    }
    // Without both buffers there is nothing to draw from.
    if (mesh->vertexBuffer && mesh->indexBuffer) {
        mesh->vertexCount = vertexCount;
        mesh->triangleCount = indexCount / 3;
    }
    m_meshes[key] = mesh;
    return mesh;
}

void CPStaticMeshTable::Release() {
    for (auto& [name, mesh] : m_meshes) {
        if (mesh->vertexBuffer)
            mesh->vertexBuffer->Release();
        if (mesh->indexBuffer)
            mesh->indexBuffer->Release();
        delete mesh;
    }
    m_meshes.clear();
}
