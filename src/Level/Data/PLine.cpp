/*
 * Drops a node's start, end and centre onto the terrain height below them.
 */
#include "Level/Data/PLine.h"

void CPLine::FitToTerrain(const std::function<float(float x, float y)>& terrainHeight) {
    start.z = terrainHeight(start.x, start.y);
    end.z = terrainHeight(end.x, end.y);
    centre.z = terrainHeight(centre.x, centre.y);
}
