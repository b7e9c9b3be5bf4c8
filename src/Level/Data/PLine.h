#pragma once
#include <functional>
#include <string>

#include "Platform/Math/D3DXTypes.h"

// One node of a spline's closed ring: a straight piece of the track 10.5 units long. Cars,
// computer drivers and shots keep plain pointers to nodes; they stay valid while the spline
// that made them exists. The spline fills the fields; everyone else reads them.
class CPLine {
public:
    virtual ~CPLine() = default;
    virtual std::string GetClassName() const { return "CPLine"; }

    // Replaces the z of the start, the end and the centre by the terrain height below their x
    // and y; the box keeps its z.
    void FitToTerrain(const std::function<float(float x, float y)>& terrainHeight);

    D3DXVECTOR3 start;       // spline point at the node's start distance d
    D3DXVECTOR3 end;         // spline point at d + 10.5
    D3DXVECTOR3 boxMin;      // x and y from start and end; z the smaller of their z
    D3DXVECTOR3 boxMax;
    D3DXVECTOR3 centre;      // (boxMin + boxMax) / 2
    // Angle of the direction from end to start, in [0, 2 pi): travel along +x gives pi, +y
    // 3 pi / 2, -x 0, -y pi / 2.
    float heading = 0.0f;
    // The line through start and end with a unit normal: a x + b y + c = 0, positive to the right
    // of the direction of travel.
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float distance = 0.0f;   // distance along the spline of the node's middle, d + 5.25
    CPLine* previous = nullptr;
    CPLine* next = nullptr;  // towards larger distance
};
