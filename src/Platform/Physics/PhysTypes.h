#pragma once
#include <cstdint>
#include <functional>

#include "Platform/Math/D3DXTypes.h"

// Value types shared by the rigid-body simulator, its bodies and its callbacks.
//
// Conventions of the whole layer:
// - World Z is up; lengths in world units, times in seconds, masses in the game's units.
// - Vectors, quaternions and matrices are the D3DX types. A body's transform is a D3DX matrix
//   (row vectors): rows 1, 2 and 3 are the body's local X, Y and Z axes in world space and row
//   4 is its position, so a body-space point p is p x transform in world space. A quaternion
//   denotes the same rotation as D3DXMatrixRotationQuaternion of it.
// - A body's position is its centre of mass.
// - Everything is single precision.

class CPhysBody;
class CPhysGeometry;

// Room of one simulator. A creation past its room fails (returns null). The pair count sizes
// the contact buffers; the constraint and terrain-node figures are accepted for the callers'
// sake but have no meaning here (no constraints, and the terrain is served by the query).
struct SPhysSizes {
    int rigidBodies = 500;
    int animatedBodies = 1000;
    int rigidParticles = 500;
    int controllers = 50;
    int overlappedPairs = 1500;
    int geometries = 5000;
    int constraints = 150;
    int constraintSets = 150;
    int constraintBufferSize = 100;
    int sensors = 1000;
    int terrainNodesStart = 200;
    int terrainNodesGrowth = -1;
};

enum class EPhysBodyKind {
    RIGID,      // moved by the simulation
    PARTICLE,   // a rigid body that never rotates
    ANIMATED,   // moved only by its owner (kinematic): no gravity, no velocity, infinite mass
};

enum class EPhysGeometryKind { BOX, CYLINDER };

// What the simulator does when two collision IDs touch. The values are bits: 1 push the bodies
// apart, 2 report the contact to the contact handler.
enum class EPhysResponse {
    IGNORE = 0,
    IMPULSE = 1,
    CALLBACK = 2,
    IMPULSE_AND_CALLBACK = 3,
};

// Collision IDs run from PHYS_TERRAIN_COLLISION_ID (the terrain's own) to PHYS_MAX_COLLISION_ID;
// every body starts with ID 0.
constexpr int PHYS_TERRAIN_COLLISION_ID = -1;
constexpr int PHYS_MAX_COLLISION_ID = 63;

// Material indices run from 0 to PHYS_MATERIAL_COUNT - 1. A material not set keeps the default
// friction and restitution below. The friction of a contact is the product of the two sides'
// frictions, and likewise the restitution: one frictionless side makes the contact frictionless.
constexpr int PHYS_MATERIAL_COUNT = 256;
constexpr float PHYS_DEFAULT_FRICTION = 0.5f;
constexpr float PHYS_DEFAULT_RESTITUTION = 0.0f;

// One terrain triangle as the terrain query hands it over: three indices into the vertex array,
// the material index, a flag (0 for an ordinary triangle; not read) and a user value (not read).
struct SPhysTriangle {
    int32_t indices[3] = {-1, -1, -1};
    int32_t materialIndex = 0;
    int32_t flag = 0;
    int32_t userData = 0;
};

// What the terrain query answers for one body: the candidate triangles are
// triangles[candidates[0 .. candidateCount - 1]], their corners vertices[indices]. The arrays stay
// the caller's: the simulator copies what it needs as soon as the query returns, so one buffer
// may serve every body in turn. A candidate outside the triangle
// array, or a triangle with a corner outside the vertex array (such as the -1 of a triangle
// built empty) or not finite, is skipped.
struct SPhysTerrainCandidates {
    const int32_t* candidates = nullptr;
    int candidateCount = 0;
    const SPhysTriangle* triangles = nullptr;
    int triangleCount = 0;
    const D3DXVECTOR3* vertices = nullptr;
    int vertexCount = 0;
};

// Asked before each step for each active rigid body (particles included) with the body's world
// box (CPhysBody::GetBounds); the body then collides with the triangles answered, and its line
// sensors see those, and no others (the simulator drops those too far from the box to matter;
// see CPhysSimulator). Leaving the answer empty means no terrain under the body.
using PhysTerrainQuery = std::function<void(const D3DXVECTOR3& boundsMin, const D3DXVECTOR3& boundsMax,
                                            CPhysBody* body, SPhysTerrainCandidates* out)>;

// One touching pair after a step, at its deepest point. B is null for the terrain: its
// geometry is null, its material the triangle's, its body-space point the world point.
struct SPhysContact {
    CPhysBody* bodyA = nullptr;
    CPhysBody* bodyB = nullptr;
    CPhysGeometry* geometryA = nullptr;
    CPhysGeometry* geometryB = nullptr;
    int terrainTriangle = -1;          // B's triangle index (the query's numbering), or -1
    int materialA = 0;
    int materialB = 0;
    D3DXVECTOR3 bodyContactPointA;     // in A's body space
    D3DXVECTOR3 bodyContactPointB;     // in B's body space (world space for the terrain)
    D3DXVECTOR3 worldContactPointA;    // the point on A's surface
    D3DXVECTOR3 worldContactPointB;    // the point on B's surface
    D3DXVECTOR3 relativeVelocity;      // A's velocity minus B's, each at its contact point
    D3DXVECTOR3 collisionNormal;       // unit, world space, from B towards A
    float depth = 0.0f;                // how far the surfaces overlap (0 when just touching)
};

// Called once for each touching pair whose collision IDs have the callback response, after the
// step, in a fixed order (by the bodies' creation). The handler may create and free bodies; a
// body freed there is skipped in the contacts still to come and freed when the step ends.
using PhysContactHandler = std::function<void(const SPhysContact& contact)>;

// Diagonal inertia of a box of full sizes (x, y, z): every element is 2/3 x mass x s^2, s being
// the largest size (the same value about every axis, as for a cube of the largest side).
D3DXVECTOR3 PhysBoxInertia(const D3DXVECTOR3& sizes, float mass);

// Diagonal inertia of a solid cylinder whose axis is local Y: mass x r^2 / 2 about Y, mass x
// height^2 / 12 + mass x r^2 / 4 about X and Z, r being half the diameter.
D3DXVECTOR3 PhysCylinderInertia(float diameter, float height, float mass);
