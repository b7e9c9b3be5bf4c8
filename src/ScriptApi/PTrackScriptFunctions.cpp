#include "ScriptApi/PGameScriptFunctionGroups.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "Level/Data/PGameData.h"
#include "Level/Data/PLine.h"
#include "Level/Data/PSpline.h"
#include "Level/Race/PLevel.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/Rand.h"
#include "Script/Host/PScriptArguments.h"
#include "ScriptApi/PGameScriptConventions.h"
#include "Vehicles/PPlayerCar.h"

// Where cars, checkpoints and the finish lie on the level's path spline, spawn points near the
// player, opponent types from the mission data and the nearest living car of a side. Indices
// from the scripts are checked against their lists: one outside reads as nothing there.

namespace {

// Half-sizes of the square FindDistance samples in: the player's car and the checkpoints, and
// the computer cars.
constexpr float NEAR_HALF_SIZE = 15.0f;
constexpr float FAR_HALF_SIZE = 25.0f;
constexpr float TWO_PI = 6.2831855f;
constexpr float HALF_PI = 1.5707964f;
// The search square of a node lookup.
constexpr float NODE_RANGE = 20.0f;
// A spawn point keeps this far inside the level's edge.
constexpr float EDGE_MARGIN = 20.0f;
// The side of the search square around the player; the scripts' near point is shifted by 2.
constexpr float SPAWN_SQUARE = 60.0f;
constexpr float NEAR_SHIFT = 2.0f;
// Above this speed the player is moving: spawn points go ahead of the car four times in five.
constexpr float MOVING_SPEED = 2.0f;
// The band around the player car in which enemy sources count.
constexpr float SOURCE_MIN_DISTANCE = 25.0f;
constexpr float SOURCE_MAX_DISTANCE = 40.0f;

// GetPlayerSplineAngle's search start: the path spline's node it chose last. The spline is held
// so that the node, which the spline owns, stays valid; a new level's spline starts afresh.
struct SRememberedNode {
    CPRef<CPSpline> spline;
    CPLine* node = nullptr;
};
SRememberedNode s_remembered;

int PushPoint(lua_State* state, const D3DXVECTOR3& point) {
    lua_pushnumber(state, point.x);
    lua_pushnumber(state, point.y);
    lua_pushnumber(state, point.z);
    return 3;
}

// The level's path spline; null without a level or spline.
CPSpline* PathSpline(CPLevel* level) {
    return level ? level->GetPathSpline().Get() : nullptr;
}

// The spline point nearest to the position (searched in the square of the half-size), and its
// distance along the spline and segment index; 0, 0, 0 when no segment answers.
struct SSplinePlace {
    D3DXVECTOR3 point{0.0f, 0.0f, 0.0f};
    float distance = 0.0f;
    int segment = 0;
};
// A position too far from the path for the search keeps the distance given as last known.
SSplinePlace PlaceOnSpline(const CPSpline& spline, const D3DXVECTOR3& position, float halfSize,
                           float lastKnown = 0.0f) {
    SSplinePlace place;
    if (!spline.FindDistance(position, place.distance, halfSize))
        place.distance = lastKnown;
    D3DXVECTOR3 direction;
    place.segment = spline.GetPointAtDistance(place.distance, place.point, direction);
    return place;
}

// GetCPSplinePosition(index): the spline point nearest to that checkpoint.
int ScriptGetCPSplinePosition(lua_State* state) {
    const int index = ScriptArgInt(state, 1);
    CPLevel* level = CPLevel::GetInstance();
    CPSpline* spline = PathSpline(level);
    D3DXVECTOR3 point(0.0f, 0.0f, 0.0f);
    if (spline && index >= 0 && index < static_cast<int>(level->GetCheckpoints().size())) {
        if (const CPGameObject* object = level->GetCheckpoints()[index].object.Get())
            point = PlaceOnSpline(*spline, object->GetPosition(), NEAR_HALF_SIZE).point;
    }
    return PushPoint(state, point);
}

// GetFinishSplinePosition(): the spline point nearest to the start line's centre.
int ScriptGetFinishSplinePosition(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    CPSpline* spline = PathSpline(level);
    D3DXVECTOR3 point(0.0f, 0.0f, 0.0f);
    if (spline)
        point = PlaceOnSpline(*spline, level->GetStartLineCentre(), NEAR_HALF_SIZE).point;
    return PushPoint(state, point);
}

int ScriptGetSplineLineCount(lua_State* state) {
    lua_pushnumber(state, 1);
    return 1;
}

// GetSplineLinePoint(i): the centre of the node i steps after the first (the first for i <= 0).
int ScriptGetSplineLinePoint(lua_State* state) {
    const int steps = ScriptArgInt(state, 1);
    CPSpline* spline = PathSpline(CPLevel::GetInstance());
    CPLine* node = spline ? spline->GetFirstNode() : nullptr;
    if (!node)
        return 0;
    for (int i = 0; i < steps && node->next; ++i)
        node = node->next;
    return PushPoint(state, node->centre);
}

// A heading brought into 0..2 pi (2 pi itself stays).
float WrapHeading(float heading) {
    while (heading > TWO_PI)
        heading -= TWO_PI;
    while (heading < 0.0f)
        heading += TWO_PI;
    return heading;
}

// GetPlayerSplineAngle(reset): the followed heading and the heading of the path node nearest to
// the player car. The first call, a true argument and a new level's spline start the search at
// the spline's current node.
int ScriptGetPlayerSplineAngle(lua_State* state) {
    const bool isReset = ScriptArgBool(state, 1);
    CPLevel* level = CPLevel::GetInstance();
    CPSpline* spline = PathSpline(level);
    CPPlayerCar* car = level ? level->GetPlayerCar() : nullptr;
    if (!spline || !car)
        return 0;
    if (isReset || s_remembered.spline.Get() != spline) {
        s_remembered.spline = spline;
        s_remembered.node = spline->GetCurrentNode();
    }
    float range = NODE_RANGE;
    const float heading = spline->GetClosestPoint(car->GetPosition(), range, 0, s_remembered.node);
    lua_pushnumber(state, level->GetFollowedHeading());
    lua_pushnumber(state, WrapHeading(heading));
    return 2;
}

// GetClosestLineCenter(x, y, unused, n): the first node after the start within 20 units of
// (x, y), then n nodes back (n > 0) or -n forward; its centre, 0.5 and its heading less a
// quarter turn. Nothing when no node qualifies.
int ScriptGetClosestLineCenter(lua_State* state) {
    const float x = ScriptArgFloat(state, 1);
    const float y = ScriptArgFloat(state, 2);
    const int steps = ScriptArgInt(state, 4);
    CPSpline* spline = PathSpline(CPLevel::GetInstance());
    CPLine* first = spline ? spline->GetFirstNode() : nullptr;
    if (!first)
        return 0;
    CPLine* node = first->next;
    auto isNear = [x, y](const CPLine& line) {
        const float dx = line.centre.x - x;
        const float dy = line.centre.y - y;
        return dx * dx + dy * dy < NODE_RANGE * NODE_RANGE;
    };
    while (node && node != first && !isNear(*node))
        node = node->next;
    if (!node || node == first)
        return 0;
    for (int i = 0; i < steps && node->previous; ++i)
        node = node->previous;
    for (int i = 0; i < -steps && node->next; ++i)
        node = node->next;
    const D3DXVECTOR3 centre = node->centre;
    float range = NODE_RANGE;
    const float heading = spline->GetClosestPoint(centre, range, 0, node);
    lua_pushnumber(state, centre.x);
    lua_pushnumber(state, centre.y);
    lua_pushnumber(state, 0.5);
    lua_pushnumber(state, heading - HALF_PI);
    return 4;
}

// A draw from 0 to n - 1 for a positive n.
int Below(int n) {
    return QrRand() % n;
}

// One offset around the player: ahead of a moving car (in its frame, turned by its orientation)
// or on the edge of the search square.
D3DXVECTOR3 SpawnOffset(const CPLevel& level, const D3DXMATRIX& orientation) {
    const float s = SPAWN_SQUARE;
    if (level.GetPlayerSpeed() > MOVING_SPEED && QrRand() % 5 != 0) {
        const float r = static_cast<float>(Below(static_cast<int>(s * 0.25f)));
        const D3DXVECTOR3 local(r - s * 0.125f, -0.5f * s, 0.0f);
        D3DXVECTOR3 turned;
        D3DXVec3TransformNormal(&turned, &local, &orientation);
        D3DXVec3Normalize(&turned, &turned);
        return turned * (0.5f * s);
    }
    const int side = static_cast<int>(s);
    if (QrRand() & 1) {
        const float along = static_cast<float>(Below(side)) - 0.5f * s;
        return D3DXVECTOR3(along, (QrRand() & 1) ? -0.5f * s : 0.5f * s, 0.0f);
    }
    const float along = static_cast<float>(Below(side)) - 0.5f * s;
    return D3DXVECTOR3((QrRand() & 1) ? -0.5f * s : 0.5f * s, along, 0.0f);
}

// GetPositionForEnemy(type, number, near, nx, ny): a spawn point within the level's bounds
// (edges included), two tries; with the near point given, that point shifted by 2 and nothing
// drawn. The found flag and the last candidate.
int ScriptGetPositionForEnemy(lua_State* state) {
    const bool isNear = lua_isstring(state, 3) != 0;
    const float nearX = ScriptArgFloat(state, 4);
    const float nearY = ScriptArgFloat(state, 5);
    CPLevel* level = CPLevel::GetInstance();
    CPPlayerCar* car = level ? level->GetPlayerCar() : nullptr;
    if (!car)
        return 0;
    const float hx = level->GetExtentX() * 0.5f - EDGE_MARGIN;
    const float hy = level->GetExtentY() * 0.5f - EDGE_MARGIN;
    D3DXMATRIX orientation;
    D3DXMatrixRotationQuaternion(&orientation, &car->GetOrientation());
    bool isFound = false;
    float x = 0.0f;
    float y = 0.0f;
    for (int attempt = 0; attempt < 2 && !isFound; ++attempt) {
        if (isNear) {
            x = nearX + NEAR_SHIFT;
            y = nearY + NEAR_SHIFT;
        } else {
            const D3DXVECTOR3 offset = SpawnOffset(*level, orientation);
            x = car->GetPosition().x + offset.x;
            y = car->GetPosition().y + offset.y;
        }
        isFound = -hx <= x && x <= hx && -hy <= y && y <= hy;
    }
    lua_pushboolean(state, isFound);
    lua_pushnumber(state, x);
    lua_pushnumber(state, y);
    return 3;
}

// The first entry of the weighted list whose range holds w; the empty text when none does.
std::string ChooseType(const std::vector<CPChanceEntry>& list, int w) {
    for (const CPChanceEntry& entry : list)
        if (entry.lower <= w && w < entry.upper)
            return entry.name;
    return std::string();
}

// The sources under the key of that side lying in the band around the player car.
std::vector<const CPEnemySource*> SourcesNear(const CPGameData& data, const std::string& key, bool side,
                                              const D3DXVECTOR3& player) {
    std::vector<const CPEnemySource*> near;
    if (const std::vector<CPEnemySource>* sources = data.GetEnemySources(key)) {
        for (const CPEnemySource& source : *sources) {
            const D3DXVECTOR3 apart = source.position - player;
            const float distance = D3DXVec3Length(&apart);
            if (source.side == side && distance > SOURCE_MIN_DISTANCE && distance < SOURCE_MAX_DISTANCE)
                near.push_back(&source);
        }
    }
    return near;
}

// GetEnemyType(item, side): a type from a near source of the side under the key (the item
// number as text), or else from the mission item's list at the player car. The type, whether it
// came from a source, and x, y.
int ScriptGetEnemyType(lua_State* state) {
    const int number = ScriptArgInt(state, 1);
    const bool side = ScriptArgBool(state, 2);
    CPLevel* level = CPLevel::GetInstance();
    CPPlayerCar* car = level ? level->GetPlayerCar() : nullptr;
    CPGameData* data = CPGameData::GetInstance();
    if (!car || !data)
        return 0;
    const std::string key = ScriptArgString(state, 1);
    const std::vector<const CPEnemySource*> near = SourcesNear(*data, key, side, car->GetPosition());
    std::string type;
    D3DXVECTOR3 at = car->GetPosition();
    const bool isFromSource = !near.empty();
    if (!isFromSource) {
        const std::vector<CPMissionItem>& items = data->GetMissionItems();
        const int w = Below(100);
        if (number >= 1 && number <= static_cast<int>(items.size()))
            type = ChooseType(items[number - 1].typeList, w);
    } else {
        const unsigned int o = static_cast<unsigned int>(QrRand());
        const int t = QrRand();
        const CPEnemySource& source = *near[o % near.size()];
        type = ChooseType(source.typeList, t % 100);
        at = source.position;
    }
    lua_pushlstring(state, type.data(), type.size());
    lua_pushboolean(state, isFromSource);
    lua_pushnumber(state, at.x);
    lua_pushnumber(state, at.y);
    return 4;
}

// IsEnemySourceNear(side, key).
int ScriptIsEnemySourceNear(lua_State* state) {
    const bool side = ScriptArgBool(state, 1);
    CPLevel* level = CPLevel::GetInstance();
    CPPlayerCar* car = level ? level->GetPlayerCar() : nullptr;
    CPGameData* data = CPGameData::GetInstance();
    if (!car || !data)
        return 0;
    lua_pushboolean(state, !SourcesNear(*data, ScriptArgString(state, 2), side, car->GetPosition()).empty());
    return 1;
}

int ScriptGetCheckPointsCount(lua_State* state) {
    CPGameData* data = CPGameData::GetInstance();
    if (!data)
        return 0;
    lua_pushnumber(state, static_cast<lua_Number>(data->GetMissionItems().size()));
    return 1;
}

// GetCheckPointInfo(index): the item's three numbers and its value.
int ScriptGetCheckPointInfo(lua_State* state) {
    const int index = ScriptArgInt(state, 1);
    CPGameData* data = CPGameData::GetInstance();
    if (!data || index < 0 || index >= static_cast<int>(data->GetMissionItems().size()))
        return 0;
    const CPMissionItem& item = data->GetMissionItems()[index];
    lua_pushnumber(state, item.number1);
    lua_pushnumber(state, item.number2);
    lua_pushnumber(state, item.number3);
    lua_pushnumber(state, item.value);
    return 4;
}

// GetEnemyData(key): the game keeps no enemy-data table, so nothing is found.
int ScriptGetEnemyData(lua_State* state) {
    ScriptRequiredText(state, 1);
    return 0;
}


// --- Spline positions of the cars and the sides still racing

// The damage value below which a car is still in the race.
constexpr float DEAD_DAMAGE = 100.0f;
constexpr std::size_t SIDE_CARS = 5;
constexpr std::size_t WIDE_SIDE_CARS = 20;
constexpr float NO_CAR_DISTANCE = 10000.0f;

// GetPlayerSplinePosition(): the spline point nearest to the player car, its distance and
// segment stored in the car; 0, 0, 0 without a level, car or spline. A car off the track keeps
// the place where it was last found, which its reset to the track starts from.
int ScriptGetPlayerSplinePosition(lua_State* state) {
    CPLevel* level = CPLevel::GetInstance();
    CPSpline* spline = PathSpline(level);
    CPPlayerCar* car = level ? level->GetPlayerCar() : nullptr;
    D3DXVECTOR3 point(0.0f, 0.0f, 0.0f);
    if (spline && car) {
        const SSplinePlace place = PlaceOnSpline(*spline, car->GetPosition(), NEAR_HALF_SIZE, car->GetSplineDistance());
        car->SetSplineDistance(place.distance);
        car->SetCurrentLine(place.segment);
        point = place.point;
    }
    return PushPoint(state, point);
}

// GetEnemySplinePosition(index): the spline point at that computer car's distance, measured
// afresh only in the frame the level's round-robin index is on it. A car off the track keeps
// the distance and segment where it was last found: its reset to the track and its driver
// start their node searches there, and the start of the path would lose it its place.
int ScriptGetEnemySplinePosition(lua_State* state) {
    const int index = ScriptArgInt(state, 1);
    CPLevel* level = CPLevel::GetInstance();
    CPSpline* spline = PathSpline(level);
    D3DXVECTOR3 point(0.0f, 0.0f, 0.0f);
    if (spline && index >= 0 && index < static_cast<int>(level->GetComputerCars().size())) {
        if (CPPlayerCar* car = level->GetComputerCars()[index].Get()) {
            float distance = car->GetSplineDistance();
            if (index == level->GetEnemyIndex()) {
                float found = 0.0f;
                if (spline->FindDistance(car->GetPosition(), found, FAR_HALF_SIZE))
                    distance = found;
                car->SetSplineDistance(distance);
            }
            D3DXVECTOR3 direction;
            car->SetCurrentLine(spline->GetPointAtDistance(distance, point, direction));
        }
    }
    return PushPoint(state, point);
}

// 1 when one of the first five computer cars has the side bit and is still in the race.
int PushSideLeft(lua_State* state, int sideBit) {
    CPLevel* level = CPLevel::GetInstance();
    int left = 0;
    if (level) {
        const auto& cars = level->GetComputerCars();
        for (std::size_t i = 0; i < cars.size() && i < SIDE_CARS && !left; ++i)
            if (cars[i] && (cars[i]->GetCarKind() & sideBit) && cars[i]->GetDamageValue() < DEAD_DAMAGE)
                left = 1;
    }
    lua_pushnumber(state, left);
    return 1;
}

int ScriptIsDarkLeft(lua_State* state) {
    return PushSideLeft(state, 2);
}

int ScriptIsLightLeft(lua_State* state) {
    return PushSideLeft(state, 1);
}

// The nearest car of a side to the point: the computer cars first (a later car wins a tie), then
// the player car only when strictly nearer. Position, car and distance; nothing when none.
int PushNearestSideCar(lua_State* state, bool isDaySide) {
    const D3DXVECTOR3 at(ScriptArgFloat(state, 1), ScriptArgFloat(state, 2), ScriptArgFloat(state, 3));
    const bool isWide = isDaySide && ScriptArgBool(state, 4);
    CPLevel* level = CPLevel::GetInstance();
    if (!level)
        return 0;
    float best = NO_CAR_DISTANCE;
    CPPlayerCar* nearest = nullptr;
    auto distanceTo = [&at](const CPPlayerCar& car) {
        const D3DXVECTOR3 apart = car.GetPosition() - at;
        return D3DXVec3Length(&apart);
    };
    const auto& cars = level->GetComputerCars();
    const std::size_t count = isWide ? WIDE_SIDE_CARS : SIDE_CARS;
    for (std::size_t i = 0; i < cars.size() && i < count; ++i) {
        CPPlayerCar* car = cars[i].Get();
        if (!car)
            continue;
        const int bits = car->GetCarKind();
        const bool qualifies = isDaySide ? ((bits & 1) && car->GetDamageValue() < DEAD_DAMAGE) || (isWide && (bits & 4))
                                         : (bits & 2) != 0;
        if (qualifies && distanceTo(*car) <= best) {
            best = distanceTo(*car);
            nearest = car;
        }
    }
    if (CPPlayerCar* player = level->GetPlayerCar())
        if ((player->GetCarKind() & (isDaySide ? 1 : 2)) && distanceTo(*player) < best) {
            best = distanceTo(*player);
            nearest = player;
        }
    if (!nearest)
        return 0;
    PushPoint(state, nearest->GetPosition());
    ScriptPushObject(state, nearest);
    lua_pushnumber(state, best);
    return 5;
}

int ScriptGetNearestSorvanePlayer(lua_State* state) {
    return PushNearestSideCar(state, true);
}

int ScriptGetNearestVelmoraPlayer(lua_State* state) {
    return PushNearestSideCar(state, false);
}

}

void ForgetRememberedTrackNode() {
    s_remembered = SRememberedNode();
}

const SPScriptFunction g_trackScriptFunctions[] = {
    {"GetPlayerSplinePosition", ScriptGetPlayerSplinePosition},
    {"GetEnemySplinePosition", ScriptGetEnemySplinePosition},
    {"GetCPSplinePosition", ScriptGetCPSplinePosition},
    {"GetFinishSplinePosition", ScriptGetFinishSplinePosition},
    {"GetSplineLineCount", ScriptGetSplineLineCount},
    {"GetSplineLinePoint", ScriptGetSplineLinePoint},
    {"GetPlayerSplineAngle", ScriptGetPlayerSplineAngle},
    {"GetClosestLineCenter", ScriptGetClosestLineCenter},
    {"GetPositionForEnemy", ScriptGetPositionForEnemy},
    {"GetEnemyType", ScriptGetEnemyType},
    {"IsEnemySourceNear", ScriptIsEnemySourceNear},
    {"GetCheckPointsCount", ScriptGetCheckPointsCount},
    {"GetCheckPointInfo", ScriptGetCheckPointInfo},
    {"IsDarkLeft", ScriptIsDarkLeft},
    {"IsLightLeft", ScriptIsLightLeft},
    {"GetNearestSorvanePlayer", ScriptGetNearestSorvanePlayer},
    {"GetNearestVelmoraPlayer", ScriptGetNearestVelmoraPlayer},
    {"GetEnemyData", ScriptGetEnemyData},
    {nullptr, nullptr},
};
