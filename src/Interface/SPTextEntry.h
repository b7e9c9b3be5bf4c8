#pragma once
#include <string>

#include "Core/Base/PRef.h"
#include "Core/GameObject/PGameObject.h"

// A text line of an interface screen, or the text part of an edit box: the child object whose
// render object carries the glyph quads, the font, the top-left corner in screen pixels and the
// text last stored (left empty when the screen loads; an edit box keeps its own text). Copied by
// value.
struct SPTextEntry {
    CPRef<CPGameObject> object;
    std::string fontName;
    float x = 0.0f;
    float y = 0.0f;
    std::string text;
};
