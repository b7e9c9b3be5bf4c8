#pragma once
#include "Render/PVertex.h"

// A per-frame change of a mesh's drawn vertices. Apply reads count vertices from input and
// writes them to output; the two may be the same memory.
class CPVertexModifier {
public:
    virtual ~CPVertexModifier() = default;
    virtual void Apply(CPVertex* output, const CPVertex* input, int count) = 0;
    // A new modifier of the same kind and settings, owned by the caller.
    virtual CPVertexModifier* Clone() const = 0;
};
