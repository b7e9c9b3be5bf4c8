#pragma once
#include "Platform/Math/D3DXTypes.h"

class CPhysBody;
struct SPhysContact;

// The simulator's contact handler, called after each step for every touching pair: a side of
// material 1 (the player's car, mines, "gib1" pieces) goes to VehicleCollision; other contacts
// raise sparks and, for the first contact of a frame that is hard enough, a dust puff. An object
// of material 2 that a material-1 body touches explodes ("rocket_exp4") once: its exploded flag
// is set at the first touch.
void CollisionCallback(const SPhysContact& contact);

// A contact of a material-1 body (vehicleMaterial is always 1) with the other side: sparks from
// the vehicle's velocity (zero when the body is not a car); between the level's player car and a
// computer car (material 6) also the ramming rules: a camera shake and, when their headings
// differ by more than 30 degrees, 5 damage, a roll and debris for the car that was hit side on.
// Nothing without a level player car.
void VehicleCollision(int vehicleMaterial, int otherMaterial, CPhysBody* vehicleBody, CPhysBody* otherBody,
                      const D3DXVECTOR3& point, const D3DXVECTOR3& relativeVelocity, const D3DXVECTOR3& normal);

// Sparks at the position thrown around the base velocity: min(count, 40 - effects so far this
// frame) of them, each counted. The second vector is not used.
void SpawnSparks(const D3DXVECTOR3& position, const D3DXVECTOR3& unused, const D3DXVECTOR3& base, int count);
// Debris pieces (a dust puff with every odd one), counted like sparks, then as many sparks again
// as asked for, which the count limits anew. The second vector is not used.
void SpawnDebris(const D3DXVECTOR3& position, const D3DXVECTOR3& unused, const D3DXVECTOR3& base, int count);
