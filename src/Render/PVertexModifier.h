#pragma once
#include <string>
#include <vector>

#include "Render/PVertex.h"

// A per-frame change of a drawable's vertices as they are written into the shared vertex
// buffer: scrolled or animated texture coordinates, an environment-map coordinate set, or an
// animated vertex alpha. A drawable owns an ordered list of them, deletes them with itself and
// clones them when it is copied.
class CPVertexModifier {
public:
    // Advances the modifier's own clock by dt seconds.
    virtual void Update(float dt) = 0;
    virtual ~CPVertexModifier() = default;
    // Copies count vertices from input to output and changes the copies; the two may be the same
    // memory. Every kind except the environment one first advances its clock by the frame delta
    // (g_deltaTime), so the clock moves once per application: frames in which the drawable is not
    // written do not move it.
    virtual void Apply(CPVertex* output, const CPVertex* input, int count) = 0;
    // A new modifier of the same kind, parameters and current state, owned by the caller: the copy
    // goes on from where this one stands, independently of it.
    virtual CPVertexModifier* Clone() const = 0;
    // Back to the starting state. Only the fade has a state to restore; the others keep running.
    virtual void Reset() {}

protected:
    // value truncated toward zero; 0 for a value that is not a number or lies outside int's range,
    // where a plain conversion is undefined.
    static int TruncateToInt(double value);
};

// The modifier that one entry of a "vertexeffect" value names, owned by the caller, or null. The
// keyword is compared without regard to ASCII letter case with "environment" (scale), "fade"
// (rate), "movingtex" (speed u, speed v), "flick" (frequency, low, high) and "anim" (columns,
// rows, frames per second); the argument count must match exactly and every argument must be a
// number text (digits, "." and "-" only; an empty text reads as 0). An "anim" with fewer than one
// column or row, or with negative frames per second, has no valid frame and is refused with a
// diagnostic line.
CPVertexModifier* CreateVertexModifier(const std::string& keyword, const std::vector<std::string>& arguments);
