#include "Render/PShadowMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Core/GameObject/PGameObject.h"
#include "Platform/Math/D3DXMath.h"
#include "Render/PRenderObject.h"

namespace {

constexpr int MAX_TRIANGLES = 1000;
constexpr float LIFT = 0.03f;
constexpr float TINY = 1e-30f;

struct SFrame {
    D3DXVECTOR2 origin;
    D3DXVECTOR2 e1;
    D3DXVECTOR2 e2;

    float Determinant() const { return e1.x * e2.y - e1.y * e2.x; }
    bool HasInverse() const { return Determinant() != 0.0f; }
    // The (u, v) with origin + u * e1 + v * e2 = p; only with an inverse.
    D3DXVECTOR2 ToFrame(const D3DXVECTOR2& p) const {
        const float det = Determinant();
        const D3DXVECTOR2 d = p - origin;
        return D3DXVECTOR2((d.x * e2.y - d.y * e2.x) / det, (e1.x * d.y - e1.y * d.x) / det);
    }
};

// The smallest frame, in the directions of the given one, that holds its unit square and the
// fourth point with its two edges added.
SFrame FitFrame(SFrame frame, const D3DXVECTOR2& fourth) {
    if (frame.HasInverse()) {
        float uMin = 0.0f, uMax = 1.0f, vMin = 0.0f, vMax = 1.0f;
        for (const D3DXVECTOR2& p : {fourth, fourth + frame.e1, fourth + frame.e2}) {
            const D3DXVECTOR2 uv = frame.ToFrame(p);
            uMin = std::min(uMin, uv.x);
            uMax = std::max(uMax, uv.x);
            vMin = std::min(vMin, uv.y);
            vMax = std::max(vMax, uv.y);
        }
        SFrame fitted;
        fitted.origin = frame.origin + frame.e1 * uMin + frame.e2 * vMin;
        fitted.e1 = frame.e1 * (uMax - uMin);
        fitted.e2 = frame.e2 * (vMax - vMin);
        return fitted;
    }
    const D3DXVECTOR2 toFourth = fourth - frame.origin;
    if (D3DXVec2Dot(&frame.e1, &frame.e1) <= TINY) {
        frame.e1 = toFourth;
    } else if (D3DXVec2Dot(&frame.e2, &frame.e2) <= TINY) {
        frame.e2 = toFourth;
    } else {
        const float t = D3DXVec2Dot(&frame.e1, &frame.e2) / D3DXVec2Dot(&frame.e1, &frame.e1);
        if (t < 0.0f) {
            frame.origin += frame.e1 * t;
            frame.e1 *= (1.0f - t);
        } else if (t > 1.0f) {
            frame.e1 = frame.e2;
        }
        frame.e2 = toFourth;
    }
    return frame;
}

// A corner of a decal polygon: where it lies (lifted) and where it reads the shadow texture.
struct SCorner {
    D3DXVECTOR3 position;
    D3DXVECTOR2 uv;
};

// Cuts the polygon to the side of the line uv[axis] = limit that keeps the footprint (below it
// when isUpper, above it otherwise); out receives the kept polygon.
void ClipPolygon(const std::vector<SCorner>& in, int axis, float limit, bool isUpper, std::vector<SCorner>& out) {
    out.clear();
    const auto at = [axis](const SCorner& c) { return axis == 0 ? c.uv.x : c.uv.y; };
    // A corner on the edge but for rounding counts as inside, so that a triangle that lies
    // within the footprint is not cut into slivers.
    constexpr float SLACK = 1e-4f;
    const auto inside = [&](const SCorner& c) { return isUpper ? at(c) <= limit + SLACK : at(c) >= limit - SLACK; };
    for (std::size_t i = 0; i < in.size(); ++i) {
        const SCorner& a = in[i];
        const SCorner& b = in[(i + 1) % in.size()];
        const bool isAIn = inside(a), isBIn = inside(b);
        if (isAIn)
            out.push_back(a);
        if (isAIn != isBIn) {
            const float t = (limit - at(a)) / (at(b) - at(a));
            SCorner cut;
            cut.position = a.position + (b.position - a.position) * t;
            cut.uv = a.uv + (b.uv - a.uv) * t;
            (axis == 0 ? cut.uv.x : cut.uv.y) = limit;
            out.push_back(cut);
        }
    }
}

const D3DXVECTOR3* TerrainVertex(const SPShadowTerrain& terrain, int index) {
    if (index < 0 || index >= terrain.vertexCount)
        return nullptr;
    return reinterpret_cast<const D3DXVECTOR3*>(static_cast<const char*>(terrain.vertices) +
                                                static_cast<size_t>(index) * terrain.vertexStride);
}

}  // namespace

void BuildShadowMesh(CPGameObject* shadow, const D3DXMATRIX& world, const SPShadowTerrain& terrain,
                     const int* triangleIds, int triangleIdCount) {
    if (!shadow)
        return;
    auto* mesh = dynamic_cast<CPRenderObject*>(shadow->GetRepresentation());
    if (!mesh)
        return;

    const D3DXVECTOR3& h = shadow->GetCollisionBox().halfExtent;
    const D3DXVECTOR3 local[4] = {
        {-h.x - 0.1f, -h.y - 0.1f, -h.z},
        {h.x + 0.1f, -h.y - 0.1f, -h.z},
        {-h.x - 0.1f, 0.1f - h.y, -h.z},
        {-h.x - 0.1f, h.y - 0.1f, -h.z},
    };
    D3DXVECTOR3 placed[4];
    D3DXVec3TransformCoordArray(placed, sizeof(D3DXVECTOR3), local, sizeof(D3DXVECTOR3), &world, 4);
    D3DXVECTOR2 flat[4];
    for (int i = 0; i < 4; ++i)
        flat[i] = D3DXVECTOR2(placed[i].x, placed[i].y);

    SFrame frame{flat[0], flat[1] - flat[0], flat[2] - flat[0]};
    frame = FitFrame(frame, flat[3]);
    if (!frame.HasInverse())
        return;

    mesh->GetVertices().clear();
    mesh->GetIndices().clear();
    const int count = std::min(std::max(triangleIdCount, 0), MAX_TRIANGLES);
    // The corner sets already taken, kept sorted; its room stays from call to call, so that a
    // mesh rebuilt every frame allocates nothing once it has reached its size.
    static thread_local std::vector<std::array<int, 3>> taken;
    static thread_local std::vector<SCorner> polygon, clipped;
    taken.clear();
    for (int i = 0; i < count && triangleIds && terrain.triangles; ++i) {
        const int id = triangleIds[i];
        if (id < 0 || id >= terrain.triangleCount)
            continue;
        const int* corners = reinterpret_cast<const int*>(static_cast<const char*>(terrain.triangles) +
                                                          static_cast<size_t>(id) * terrain.triangleStride);
        std::array<int, 3> key = {corners[0], corners[1], corners[2]};
        std::sort(key.begin(), key.end());
        const auto place = std::lower_bound(taken.begin(), taken.end(), key);
        if (place != taken.end() && *place == key)
            continue;
        taken.insert(place, key);
        const D3DXVECTOR3* p[3] = {TerrainVertex(terrain, corners[0]), TerrainVertex(terrain, corners[1]),
                                   TerrainVertex(terrain, corners[2])};
        if (!p[0] || !p[1] || !p[2])
            continue;
        D3DXVECTOR3 normal;
        const D3DXVECTOR3 a = *p[1] - *p[0];
        const D3DXVECTOR3 b = *p[2] - *p[0];
        D3DXVec3Cross(&normal, &a, &b);
        D3DXVec3Normalize(&normal, &normal);
        // A vertical triangle (normal without z) is not lifted rather than pushed to infinity.
        const float lift = normal.z != 0.0f ? std::fabs(LIFT / normal.z) : 0.0f;
        polygon.clear();
        for (const D3DXVECTOR3* corner : p)
            polygon.push_back({D3DXVECTOR3(corner->x, corner->y, corner->z + lift),
                               frame.ToFrame(D3DXVECTOR2(corner->x, corner->y))});
        // Only the footprint shows the shadow: the texture is clamped and clear at its edges,
        // so what a triangle reaches beyond the footprint would be drawn and blended for
        // nothing. Terrain triangles are often far larger than a car, so each is cut to the
        // footprint; a triangle inside it stays as it is.
        for (int axis = 0; axis < 2 && !polygon.empty(); ++axis) {
            ClipPolygon(polygon, axis, 0.0f, false, clipped);
            ClipPolygon(clipped, axis, 1.0f, true, polygon);
        }
        if (polygon.size() < 3)
            continue;
        const std::size_t first = mesh->GetVertices().size();
        for (const SCorner& corner : polygon) {
            CPVertex vertex;
            vertex.position = corner.position;
            vertex.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
            vertex.diffuse = 0xffffffff;
            vertex.u = corner.uv.x;
            vertex.v = corner.uv.y;
            mesh->GetVertices().push_back(vertex);
        }
        for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
            for (std::size_t corner : {first, first + i, first + i + 1})
                mesh->GetIndices().push_back(static_cast<uint16_t>(corner));
        }
    }
    mesh->GetWorldVertices() = mesh->GetVertices();
}
