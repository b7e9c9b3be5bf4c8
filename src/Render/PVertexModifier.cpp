/*
 * Parses one vertexeffect entry into a concrete modifier after checking the keyword, the argument
 * count and that every argument is number text. It also supplies the range-checked truncation that
 * the modifier kinds share.
 */
#include "Render/PVertexModifier.h"

#include <cstdlib>

#include "Core/Base/PLog.h"
#include "Core/Base/PStringHelpers.h"
#include "Render/PAnimModifier.h"
#include "Render/PEnvironmentModifier.h"
#include "Render/PFadeModifier.h"
#include "Render/PFlickModifier.h"
#include "Render/PMovingTexModifier.h"

namespace {

// atof and atoi read only text that passed the number check, so an empty argument reads as 0.
float ArgumentFloat(const std::vector<std::string>& arguments, int i) {
    return static_cast<float>(std::atof(arguments[i].c_str()));
}

int ArgumentInt(const std::vector<std::string>& arguments, int i) { return std::atoi(arguments[i].c_str()); }

}

int CPVertexModifier::TruncateToInt(double value) {
    // The test is negated so that NaN fails too. The bounds are exclusive, so -2147483648.5
    // truncates to INT_MIN while 2147483648.0 gives 0; -3.7 gives -3.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return 0;
    return static_cast<int>(value);
}

CPVertexModifier* CreateVertexModifier(const std::string& keyword, const std::vector<std::string>& arguments) {
    std::string name = keyword;
    StringToLower(name);
    int wanted;
    // wanted is the exact argument count each keyword takes.
    if (name == "anim" || name == "flick")
        wanted = 3;
    else if (name == "movingtex")
        wanted = 2;
    else if (name == "fade" || name == "environment")
        wanted = 1;
    else
        return nullptr;
    if (static_cast<int>(arguments.size()) != wanted)
        return nullptr;
    for (const std::string& argument : arguments) {
        if (!IsNumberString(argument))
            return nullptr;
    }

    const std::vector<std::string>& a = arguments;
    if (name == "environment")
        return new CPEnvironmentModifier(ArgumentFloat(a, 0));
    if (name == "fade")
        return new CPFadeModifier(ArgumentFloat(a, 0));
    if (name == "movingtex")
        return new CPMovingTexModifier(ArgumentFloat(a, 0), ArgumentFloat(a, 1));
    if (name == "flick")
        return new CPFlickModifier(ArgumentFloat(a, 0), static_cast<unsigned char>(ArgumentInt(a, 1)),
                                   static_cast<unsigned char>(ArgumentInt(a, 2)));

    // Only "anim" reaches this point, since every other keyword has already returned.
    const int columns = ArgumentInt(a, 0);
    const int rows = ArgumentInt(a, 1);
    const float framesPerSecond = ArgumentFloat(a, 2);
    // Zero cells divide by zero and negative rates index before the first cell.
    if (columns < 1 || rows < 1 || !(framesPerSecond >= 0.0f)) {
        LogWarning("Render", "vertex effect anim %s: needs at least one column and row and a rate of 0 or more",
                   QuoteForLog(a[0] + "," + a[1] + "," + a[2]).c_str());
        return nullptr;
    }
    return new CPAnimModifier(columns, rows, framesPerSecond);
}
