#pragma once
#include "Platform/Math/D3DXTypes.h"

class CPGameObject;

// The terrain of the physics simulation as the shadow decal reads it: vertices that each begin
// with x, y, z as floats, and triangles that each begin with three int vertex indices, with
// their strides in bytes. Read only.
struct SPShadowTerrain {
    const void* vertices = nullptr;
    int vertexStride = 0;
    int vertexCount = 0;
    const void* triangles = nullptr;
    int triangleStride = 0;
    int triangleCount = 0;
};

// Rebuilds the shadow object's mesh as a decal on the terrain triangles listed by the car's
// physics record (at most 1000 ids, each triangle once): the triangles' own vertices lifted off
// the ground along z, textured so that the car's footprint (its collision box, 0.1 larger on
// each side, under world) spans 0 to 1 in both coordinates. Each triangle is cut to the footprint
// (beyond it the clamped texture shows nothing): one inside keeps its three vertices, one
// reaching out keeps the polygon inside as a fan of triangles, one wholly outside is left out. A
// vertical triangle gets no lift. A footprint with no area leaves the mesh as it was; ids or
// vertex indices outside the terrain are skipped. The shadow object's representation must be a
// render object.
void BuildShadowMesh(CPGameObject* shadow, const D3DXMATRIX& world, const SPShadowTerrain& terrain,
                     const int* triangleIds, int triangleIdCount);
