#pragma once
#include <vector>

#include "Platform/Math/D3DXTypes.h"

class CPSkyFile;

// One keyframe of a skyscape file; the same record holds the sky's rates of change, its current
// values and its overcast colours. Colours are (r, g, b) from 0 to 255, angles radians.
struct SkyKeyframe {
    std::vector<D3DXVECTOR3> gradient;   // one colour per stop, from the horizon upward
    float duration = 0.0f;               // seconds to the next keyframe
    float skyAngle = 0.0f;               // carried and animated, not applied to the geometry
    float domeAlpha = 0.0f;              // alpha byte of every dome vertex
    std::vector<float> bodyAngles;       // orbit angle of each sky quad
    std::vector<float> bodyScales;       // scale of each sky quad
    std::vector<int> bodyEffects;        // effect each sky quad selects when the keyframe starts
    std::vector<int> bodyNextTexture;    // 1: the sky quad steps to its next texture then
    D3DXVECTOR3 ambientColour{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 sunColour{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 spareColourA{0.0f, 0.0f, 0.0f};   // carried and animated, not drawn
    D3DXVECTOR3 spareColourB{0.0f, 0.0f, 0.0f};   // carried and animated, not drawn
    D3DXVECTOR3 fogColour{0.0f, 0.0f, 0.0f};
    float fogStart = 0.0f;
    float fogEnd = 0.0f;
    float spareValue = 0.0f;
    int colourDoubling = 0;
    int overcastChannel = 0;             // 0 to 2: the component the overcast colours come from

    // Reads one keyframe block of a skyscape file: stopCount gradient lines, quadCount groups of
    // four body lines. Degrees become radians, the overcast channel line (1 to 3) is stored minus
    // 1 (a line outside 1 to 3 is taken as the nearest of them, logged), and a colour-doubling
    // line other than 0 doubles the sun and the ambient colour.
    void Read(CPSkyFile& file, int stopCount, int quadCount);
};
