#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "Platform/Gfx/GfxDevice.h"

struct CPVertex;

// Geometry that static drawables share and draw from their own buffers (managed pool, so it
// survives a device reset), in the owner's local space.
struct CPStaticMesh {
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;   // owned by the table
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    int vertexCount = 0;
    int triangleCount = 0;
};

// The renderer's named static meshes, by lower-cased name. Records stay at fixed addresses
// until Release, which the level stop calls after deleting the drawables that point at them.
class CPStaticMeshTable {
public:
    CPStaticMeshTable() = default;
    ~CPStaticMeshTable();
    CPStaticMeshTable(const CPStaticMeshTable&) = delete;
    CPStaticMeshTable& operator=(const CPStaticMeshTable&) = delete;

    // The record of that name (any letter case), made from the data on first use; later calls
    // ignore the data. Null when device is null or either count is negative. A buffer that
    // cannot be made or locked leaves that buffer empty and the record drawing nothing.
    CPStaticMesh* Get(IDirect3DDevice9* device, const std::string& name, const CPVertex* vertices,
                      const uint16_t* indices, int vertexCount, int indexCount);
    // Releases every record's buffers and empties the table.
    void Release();
    size_t GetCount() const { return m_meshes.size(); }

private:
    std::unordered_map<std::string, CPStaticMesh*> m_meshes;   // owned
};
