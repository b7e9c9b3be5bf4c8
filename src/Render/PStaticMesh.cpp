/*
 * Keeps shared static meshes by lower-cased name, each record holding its source data beside its
 * Direct3D buffers. Release can therefore drop the buffers and Rebuild remake them later. Get
 * finds or creates a record and calls Rebuild either way, which is how a record released at a
 * level's end gets its buffers back. The destructor releases the buffers before deleting the
 * records.
 */
#include "Render/PStaticMesh.h"

#include <cstring>

#include "Core/Base/PStringHelpers.h"
#include "Render/PVertex.h"

CPStaticMeshTable::~CPStaticMeshTable() {
    Release();
    for (auto& [name, mesh] : m_meshes)
        delete mesh;
}

CPStaticMesh* CPStaticMeshTable::Get(IDirect3DDevice9* device, const std::string& name, const CPVertex* vertices,
                                     const uint16_t* indices, int vertexCount, int indexCount) {
    // Lower-casing makes "Wall" and "wall" one record; the data passed on the second call is
    // ignored.
    std::string key = name;
    StringToLower(key);
    auto found = m_meshes.find(key);
    if (found != m_meshes.end()) {
        Rebuild(device, *found->second);
        return found->second;
    }
    // Zero counts still make a record, but with no data Rebuild does nothing and the record draws
    // nothing.
    if (!device || vertexCount < 0 || indexCount < 0)
        return nullptr;

    auto* mesh = new CPStaticMesh();
    if (vertexCount > 0)
        mesh->vertices.assign(vertices, vertices + vertexCount);
    if (indexCount > 0)
        mesh->indices.assign(indices, indices + indexCount);
    Rebuild(device, *mesh);
    m_meshes[key] = mesh;
    return mesh;
}

void CPStaticMeshTable::Rebuild(IDirect3DDevice9* device, CPStaticMesh& mesh) {
    // Either buffer existing counts as built, so a record left with one buffer after a failed
    // creation is remade only after Release clears both.
    if (!device || mesh.vertexBuffer || mesh.indexBuffer || mesh.vertices.empty() || mesh.indices.empty())
        return;
    // Vertices take 48 bytes each: 4 vertices need 192 bytes, and 6 indices need 12.
    const UINT vertexBytes = static_cast<UINT>(mesh.vertices.size() * sizeof(CPVertex));
    const UINT indexBytes = static_cast<UINT>(mesh.indices.size() * sizeof(uint16_t));
    void* data = nullptr;
    if (SUCCEEDED(device->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, CPVertex::FVF, D3DPOOL_MANAGED,
                                             &mesh.vertexBuffer, nullptr))) {
        if (SUCCEEDED(mesh.vertexBuffer->Lock(0, 0, &data, 0))) {
            std::memcpy(data, mesh.vertices.data(), vertexBytes);
            mesh.vertexBuffer->Unlock();
        }
    }
    if (SUCCEEDED(device->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                            &mesh.indexBuffer, nullptr))) {
        if (SUCCEEDED(mesh.indexBuffer->Lock(0, 0, &data, 0))) {
            std::memcpy(data, mesh.indices.data(), indexBytes);
            mesh.indexBuffer->Unlock();
        }
    }
    // Without both buffers there is nothing to draw from.
    if (mesh.vertexBuffer && mesh.indexBuffer) {
        mesh.vertexCount = static_cast<int>(mesh.vertices.size());
        // Only whole triangles count: 6 indices give 2, and 7 would also give 2.
        mesh.triangleCount = static_cast<int>(mesh.indices.size() / 3);
    }
}

void CPStaticMeshTable::Release() {
    for (auto& [name, mesh] : m_meshes) {
        if (mesh->vertexBuffer)
            mesh->vertexBuffer->Release();
        if (mesh->indexBuffer)
            mesh->indexBuffer->Release();
        // The nulls and zero counts let a later Rebuild remake the buffers.
        mesh->vertexBuffer = nullptr;
        mesh->indexBuffer = nullptr;
        mesh->vertexCount = 0;
        mesh->triangleCount = 0;
    }
}
