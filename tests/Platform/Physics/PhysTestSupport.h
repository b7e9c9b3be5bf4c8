#pragma once
#include <vector>

#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/Physics/PhysSimulator.h"

// A square of terrain from (-half, -half) to (half, half) at height z, two triangles, both of
// the given material; the query hands every triangle to every body, or none while disabled.
struct STestTerrain {
    std::vector<D3DXVECTOR3> vertices;
    std::vector<SPhysTriangle> triangles;
    std::vector<int32_t> candidates;
    bool enabled = true;
    int queries = 0;
    D3DXVECTOR3 lastMin, lastMax;

    explicit STestTerrain(float half = 50.0f, float z = 0.0f, int material = 0) {
        vertices = {{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}};
        SPhysTriangle a, b;
        a.indices[0] = 0, a.indices[1] = 1, a.indices[2] = 2, a.materialIndex = material;
        b.indices[0] = 0, b.indices[1] = 2, b.indices[2] = 3, b.materialIndex = material;
        triangles = {a, b};
        candidates = {0, 1};
    }

    PhysTerrainQuery Query() {
        return [this](const D3DXVECTOR3& min, const D3DXVECTOR3& max, CPhysBody*, SPhysTerrainCandidates* out) {
            ++queries;
            lastMin = min, lastMax = max;
            if (!enabled)
                return;
            out->candidates = candidates.data();
            out->candidateCount = int(candidates.size());
            out->triangles = triangles.data();
            out->triangleCount = int(triangles.size());
            out->vertices = vertices.data();
            out->vertexCount = int(vertices.size());
        };
    }
};

inline D3DXQUATERNION AxisRotation(const D3DXVECTOR3& axis, float angle) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, angle);
    return q;
}

// A box body of full sizes (x, y, z) and the given mass with the box inertia, at a position.
inline CPhysBody* AddBox(CPhysSimulator* simulator, const D3DXVECTOR3& sizes, float mass,
                         const D3DXVECTOR3& position, EPhysBodyKind kind = EPhysBodyKind::RIGID) {
    CPhysBody* body = kind == EPhysBodyKind::RIGID      ? simulator->CreateRigidBody()
                      : kind == EPhysBodyKind::PARTICLE ? simulator->CreateRigidParticle()
                                                        : simulator->CreateAnimatedBody();
    body->AddGeometry()->SetBoxSize(sizes);
    body->SetMass(mass);
    body->SetInertiaTensor(PhysBoxInertia(sizes, mass));
    body->SetPosition(position);
    return body;
}

inline void StepFor(CPhysSimulator* simulator, int steps) {
    for (int i = 0; i < steps; ++i)
        simulator->Advance(1.0f / 60.0f);
}
