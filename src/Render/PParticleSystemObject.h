#pragma once
#include <string>
#include <vector>

#include "Core/Base/PRef.h"

class CPGameObject;

// Game objects whose representation is a particle system (kind 4): the "psystem" entries of
// render-object descriptions, the shots' particle systems and the parameter lines of the
// player's car. Every such object has a new CPParticleSystem owned by the object over the
// given emitter names (names the particles manager does not know emit nothing) with the given
// emission interval, its shadow-caster flag cleared, the box of centre (0, 0, 0) and half size
// (0.5, 0.5, 0.5), and no material.

// A new object of that name; not placed and not activated.
CPRef<CPGameObject> MakeParticleSystemObject(const std::string& name, const std::vector<std::string>& emitterNames,
                                             float interval);

// One "psystem" entry of a description (its value, already lower-cased): fields separated by
// "," (quoting, trimmed) are the object name, the parent name, position x, y, z, the emission
// interval and the emitter names; missing numbers read as 0. With the setting `weather` at 0 an
// entry named "snow", "snow2" or "snow3" makes nothing. The object is placed and attached to
// the root when the parent name is the root's, else to the root's direct child of that name
// (CPGameObject::GetChild); with neither it is dropped. Not activated: it starts with its tree.
// False when nothing was attached.
bool AddParticleSystemEntry(const CPRef<CPGameObject>& root, const std::string& entry);

// A parameter line of the same fields without the parent (name, x, y, z, interval, emitter
// names): the object placed there and activated at priority 200, which starts its system.
CPRef<CPGameObject> MakeParticleSystemFromParams(const std::string& params);
