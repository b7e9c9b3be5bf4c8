#include "Vehicles/PCollisionCallback.h"

#include "Platform/Physics/PhysTypes.h"

void CollisionCallback(const SPhysContact& contact) {
    (void)contact;
}
