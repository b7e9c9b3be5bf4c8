#pragma once

struct SPhysContact;

// The simulator's contact handler, called after each step for every touching pair: where the
// game turns contacts into sparks, ramming damage and explosions. Contacts have no effect yet.
void CollisionCallback(const SPhysContact& contact);
