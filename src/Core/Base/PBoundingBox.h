#pragma once
#include "Platform/Math/D3DXTypes.h"

// An oriented box: a centre and half size in its owner's space, placed in the world by a
// world matrix (box space to world). Update computes the eight world corners, the six world
// face planes (outward normals for a matrix without mirroring, not normalised) and the world
// axis-aligned extent of the corners; until the first Update only min and max are valid.
//
// Corners c0..c7 run around the -z face (c0 = -x -y, c1 = +x -y, c2 = +x +y, c3 = -x +y) and
// then the +z face in the same order. Faces, in test order: 0 -z, 1 +x, 2 +y, 3 -x, 4 -y, 5 +z.
class CPBoundingBox {
public:
    static constexpr int CORNER_COUNT = 8;
    static constexpr int FACE_COUNT = 6;
    // Half-size components below this are raised to it by Update.
    static constexpr float MIN_HALF_SIZE = 0.001f;

    // Both matrices identity; min and max from centre and half size.
    CPBoundingBox(const D3DXVECTOR3& centre, const D3DXVECTOR3& halfSize);
    virtual ~CPBoundingBox() = default;

    // Recomputes corners, planes, min and max from centre, half size and the world matrix.
    void Update();
    // The ray from origin along the unit direction: true when it enters the box through a
    // face strictly nearer than *distance; then *distance and *plane describe that face. A
    // ray starting inside the box enters no face and misses. *distance is shared by the
    // caller across boxes, so a whole search keeps the nearest hit.
    bool IntersectRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* distance,
                      D3DXPLANE* plane) const;

    const D3DXVECTOR3& GetCentre() const { return m_centre; }
    void SetCentre(const D3DXVECTOR3& centre) { m_centre = centre; }
    const D3DXVECTOR3& GetHalfSize() const { return m_halfSize; }
    void SetHalfSize(const D3DXVECTOR3& halfSize) { m_halfSize = halfSize; }
    const D3DXVECTOR3& GetCorner(int i) const { return m_corners[i]; }
    const D3DXVECTOR3* GetCorners() const { return m_corners; }
    const D3DXPLANE& GetPlane(int face) const { return m_planes[face]; }
    const D3DXVECTOR3& GetMin() const { return m_min; }
    const D3DXVECTOR3& GetMax() const { return m_max; }
    const D3DXMATRIX& GetWorld() const { return m_world; }
    void SetWorld(const D3DXMATRIX& world) { m_world = world; }
    const D3DXMATRIX& GetOffset() const { return m_offset; }
    void SetOffset(const D3DXMATRIX& offset);
    // True while the offset is the identity (the world matrix is then the owner's own).
    bool IsOffsetIdentity() const { return m_isOffsetIdentity; }

private:
    D3DXVECTOR3 m_centre;
    D3DXVECTOR3 m_halfSize;
    D3DXVECTOR3 m_corners[CORNER_COUNT];
    D3DXPLANE m_planes[FACE_COUNT];
    D3DXVECTOR3 m_min;
    D3DXVECTOR3 m_max;
    D3DXMATRIX m_world;
    D3DXMATRIX m_offset;
    bool m_isOffsetIdentity = true;
};
