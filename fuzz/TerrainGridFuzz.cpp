// Road meshes: any bytes as a road physics mesh (a vertex count, that many x, y, z floats, then
// 16-bit indices), built into the terrain grid and asked for heights and triangles.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Core/GameObject/PPhysicData.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PVertex.h"
#include "Vehicles/PTerrainGrid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    size_t count = size_t(data[0]) | size_t(data[1]) << 8;
    size_t at = 2;
    std::vector<CPVertex> vertices;
    for (; vertices.size() < count && at + 12 <= size; at += 12) {
        CPVertex vertex;
        std::memcpy(&vertex.position, data + at, 12);
        vertices.push_back(vertex);
    }
    std::vector<uint16_t> indices;
    for (; at + 2 <= size; at += 2)
        indices.push_back(uint16_t(data[at] | data[at + 1] << 8));

    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    CPTerrainGrid grid;
    grid.Build(vertices, indices, world);
    std::vector<int32_t> buffer(CPPhysicData::CANDIDATE_ROOM);
    for (const CPVertex& vertex : vertices) {
        const D3DXVECTOR3& p = vertex.position;
        grid.GetHeight(p);
        grid.Query(p - D3DXVECTOR3(3, 3, 3), p + D3DXVECTOR3(3, 3, 3), buffer.data(), int(buffer.size()));
    }
    grid.Query(D3DXVECTOR3(-1e30f, -1e30f, 0), D3DXVECTOR3(1e30f, 1e30f, 0), buffer.data(), int(buffer.size()));
    return 0;
}
