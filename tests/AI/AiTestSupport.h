#pragma once
// Shared fixtures of the computer-opponent tests: a level whose race state the test fills in,
// cars that record what their driver asks of them, and splines made of straight pieces.
#include <string>
#include <vector>

#include "Core/Base/PBoundingBox.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PRayQuery.h"
#include "Level/Data/PLevelFile.h"
#include "Level/Data/PSpline.h"
#include "Level/Race/PLevel.h"
#include "Vehicles/PPlayerCar.h"

namespace aitest {

// The level as the drivers and the enemy units see it: a bare level whose track, player, number,
// direction and ray test are the test's to set; every other query is the level's own.
class CFakeRace : public CPLevel {
public:
    CPPlayerCar* GetPlayerCar() const override { return playerCar.Get(); }
    int GetLevelNumber() const override { return levelNumber; }
    bool IsReversed() const override { return isReversed; }
    CPRef<CPSpline> GetPathSpline() const override { return path; }
    CPRef<CPSpline> GetCurrentPathSpline() const override { return path; }
    CPLine* GetPlayerLine() const override { return playerLine; }
    // The player's car (unless skipped), then the listed objects.
    bool CrossPlayerRay(CPRayQuery& query) const override { return CrossRay(query, false); }
    bool CrossInterfaceRay(CPRayQuery& query) const override { return CrossRay(query, true); }
    bool RayHitsCar(CPRayQuery& query) const override { return playerCar && playerCar->IntersectRay(query); }

    bool CrossRay(CPRayQuery& query, bool isPlayerTested) const {
        bool isHit = isPlayerTested && playerCar && playerCar->IntersectRay(query);
        for (const CPRef<CPGameObject>& object : obstacles)
            isHit = object->IntersectRay(query) || isHit;
        return isHit;
    }

    CPRef<CPPlayerCar> playerCar;
    std::vector<CPRef<CPGameObject>> obstacles;
    CPRef<CPSpline> path;
    CPLine* playerLine = nullptr;
    int levelNumber = 13;   // factor 1
    bool isReversed = false;
};

// A car that keeps every control its driver sets (while recording) and passes them on.
class CRecordingCar : public CPPlayerCar {
public:
    struct Controls {
        float throttle;
        float steering;
    };
    void SetControls(float throttle, float steering) override {
        if (isRecording)
            controls.push_back({throttle, steering});
        CPPlayerCar::SetControls(throttle, steering);
    }
    void SetBrake(bool isOn) override {
        if (isRecording)
            brakes.push_back(isOn);
        CPPlayerCar::SetBrake(isOn);
    }
    void SetNitro(float amount) override {
        if (isRecording)
            nitro.push_back(amount);
        CPPlayerCar::SetNitro(amount);
    }
    bool isRecording = true;
    std::vector<Controls> controls;
    std::vector<bool> brakes;
    std::vector<float> nitro;
};

// A recording car at the position whose collision box (2 x 4 x 1, long along y) rays can hit.
inline CPRef<CRecordingCar> SolidCar(const D3DXVECTOR3& position) {
    CPRef<CRecordingCar> car = new CRecordingCar();
    car->AddCollisionBox(CPBoundingBox(D3DXVECTOR3(), D3DXVECTOR3(1.0f, 2.0f, 0.5f)));
    car->SetPosition(position);
    car->UpdateTransforms();
    return car;
}

// A spline through the corners, straight from each to the next.
inline CPRef<CPSpline> Polyline(const std::vector<D3DXVECTOR3>& corners) {
    CPLevelSplineRecord record;
    record.name = "path";
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        const D3DXVECTOR3 step = (corners[i + 1] - corners[i]) / 3.0f;
        record.segments.push_back({corners[i], corners[i] + step, corners[i + 1] - step, corners[i + 1]});
    }
    CPRef<CPSpline> spline = new CPSpline();
    spline->Build(record);
    return spline;
}

// The node reached walking count links along next (count > 0) or previous (count < 0).
inline CPLine* Walk(CPLine* node, int count) {
    for (; count > 0 && node; --count)
        node = node->next;
    for (; count < 0 && node; ++count)
        node = node->previous;
    return node;
}

}  // namespace aitest
