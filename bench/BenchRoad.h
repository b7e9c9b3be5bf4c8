#pragma once
// A flat road mesh for the game-side benchmarks: the terrain a physics frame queries.
#include <cstdint>

#include "Core/Base/PRef.h"
#include "Platform/Math/D3DXTypes.h"
#include "Render/PRenderObject.h"

// width x length units from the corner, in `columns` x `rows` quads of two triangles, at the
// corner's height.
inline CPRef<CPRenderObject> FlatRoadMesh(int columns, int rows, const D3DXVECTOR3& corner, float width, float length) {
    CPRef<CPRenderObject> mesh = new CPRenderObject();
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            CPVertex vertex;
            vertex.position = corner + D3DXVECTOR3(float(i) * width / float(columns), float(j) * length / float(rows), 0.0f);
            mesh->GetVertices().push_back(vertex);
        }
    }
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const int a = j * (columns + 1) + i, b = a + 1, c = a + columns + 1, d = c + 1;
            for (int index : {a, b, d, a, d, c})
                mesh->GetIndices().push_back(uint16_t(index));
        }
    }
    return mesh;
}
