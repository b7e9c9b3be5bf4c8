#pragma once
#include "Core/Base/PRef.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Math/D3DXTypes.h"

// One ray test over game objects (CPGameObject::IntersectRay): the caller sets the origin, a
// unit direction and the ray's length as distance, optionally an object whose whole subtree the
// ray passes through, and passes the same query to every root it tests, so the nearest hit of
// all survives. Afterwards distance is the distance to that hit, and hit object, hit owner and
// hit plane describe it; hit object stays null when nothing was hit.
struct CPRayQuery {
    CPRef<CPGameObject> ignoredObject;
    CPRef<CPGameObject> hitObject;
    // The hit object's script owner (CPGameObject::GetScriptOwner).
    CPRef<CPGameObject> hitOwner;
    float distance = 0.0f;
    // The level's ray tests (CPLevel::CrossPlayerRay and the like) end with origin + direction
    // x distance here: the hit, or the ray's end when nothing was hit.
    D3DXVECTOR3 hitPoint;
    // The face hit, outward normal, not normalised.
    D3DXPLANE hitPlane;
    D3DXVECTOR3 origin;
    D3DXVECTOR3 direction;
};
