/*
 * Fills a SkyKeyframe from the next lines of a skyscape file through CPSkyFile, reading its fields
 * in one fixed order. That order is the file format: a field moved here shifts every later line
 * into the wrong field.
 */
#include "DynamicSky/SkyKeyframe.h"

#include "Core/Base/PLog.h"
#include "DynamicSky/PSkyFile.h"

namespace {

// Pi / 180: multiplying degrees by it gives radians.
constexpr float RADIANS_PER_DEGREE = 0.017453292f;

}  // namespace

void SkyKeyframe::Read(CPSkyFile& file, int stopCount, int quadCount) {
    duration = file.ReadFloat();
    domeAlpha = file.ReadFloat();
    skyAngle = file.ReadFloat() * RADIANS_PER_DEGREE;
    const int channel = file.ReadInt();
    // The channel picks a colour component: one outside red to blue would index past it.
    overcastChannel = channel < 1 ? 0 : channel > 3 ? 2 : channel - 1;
    // Example: a line of 5 stores 2 and is logged as read as 3. A line of 0 or less stores 0 and
    // is logged as read as 1.
    if (channel < 1 || channel > 3)
        LogWarning("Sky", "%s: overcast channel %d read as %d", QuoteForLog(file.GetName()).c_str(), channel,
                   overcastChannel + 1);
    // Cleared first, so reading into a record that already holds a keyframe replaces its stops
    // instead of appending to them.
    gradient.clear();
    for (int i = 0; i < stopCount; ++i)
        gradient.push_back(file.ReadVector());
    sunColour = file.ReadVector();
    ambientColour = file.ReadVector();
    spareColourB = file.ReadVector();
    spareColourA = file.ReadVector();
    fogColour = file.ReadVector();
    fogStart = file.ReadFloat();
    fogEnd = file.ReadFloat();
    spareValue = file.ReadFloat();
    colourDoubling = file.ReadInt();
    if (colourDoubling != 0) {
        sunColour *= 2.0f;
        ambientColour *= 2.0f;
    }
    bodyAngles.clear();
    bodyEffects.clear();
    bodyScales.clear();
    bodyNextTexture.clear();
    // The four body vectors grow together, so index i names the same sky quad in each of them.
    for (int i = 0; i < quadCount; ++i) {
        bodyAngles.push_back(file.ReadFloat() * RADIANS_PER_DEGREE);
        bodyEffects.push_back(file.ReadInt());
        bodyScales.push_back(file.ReadFloat());
        bodyNextTexture.push_back(file.ReadInt());
    }
}
