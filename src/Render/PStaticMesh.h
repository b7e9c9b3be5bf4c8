#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Gfx/GfxDevice.h"
#include "Render/PVertex.h"

// Geometry that static drawables share and draw from their own buffers (managed pool, so it
// survives a device reset), in the owner's local space. The record keeps the data it was made
// from, so that its buffers can be made again after a release.
struct CPStaticMesh {
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;   // owned by the table
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    int vertexCount = 0;
    int triangleCount = 0;
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
};

// The renderer's named static meshes, by lower-cased name. Records stay at fixed addresses for
// the table's life: drawables that outlive a level (the models a pool or a script keeps) still
// point at theirs when the level's stop releases the buffers, and the buffers are made again
// when the record is next asked for or drawn.
class CPStaticMeshTable {
public:
    CPStaticMeshTable() = default;
    ~CPStaticMeshTable();
    CPStaticMeshTable(const CPStaticMeshTable&) = delete;
    CPStaticMeshTable& operator=(const CPStaticMeshTable&) = delete;

    // The record of that name (any letter case), made from the data on first use; later calls
    // ignore the data (and make released buffers again). Null when device is null or either
    // count is negative. A buffer that cannot be made or locked leaves that buffer empty and the
    // record drawing nothing.
    CPStaticMesh* Get(IDirect3DDevice9* device, const std::string& name, const CPVertex* vertices,
                      const uint16_t* indices, int vertexCount, int indexCount);
    // Makes the buffers of a released record again from its data; nothing for one that has
    // them or has no data.
    static void Rebuild(IDirect3DDevice9* device, CPStaticMesh& mesh);
    // Releases every record's buffers; the records stay.
    void Release();
    size_t GetCount() const { return m_meshes.size(); }

private:
    std::unordered_map<std::string, CPStaticMesh*> m_meshes;   // owned
};
