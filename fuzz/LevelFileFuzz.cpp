// A level file through the game's reader, then everything the level builds from the records
// without models: the layout of the names under every load mode, the splines and their queries;
// then the level's whole load, start and stop from the file, with plain objects for models.
// What the reader accepts must dump into a source that builds a file reading back to the same
// dump.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AI/AI_Task.h"
#include "Core/Base/PObject.h"
#include "Core/GameObject/PGameObject.h"
#include "FuzzSupport.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PLevelFile.h"
#include "Level/Data/PLevelLayout.h"
#include "level/LevelSourceReader.h"
#include "level/LevelSourceWriter.h"
#include "level/LevelWriter.h"
#include "Level/Race/PLevel.h"

namespace {

void QuerySpline(CPSpline* spline) {
    if (!spline || !spline->HasRing())
        return;
    CPLine* node = spline->GetFirstNode();
    for (int offset : {0, 2, -2}) {
        float range = 40.0f;
        spline->GetClosestPoint(node->centre + D3DXVECTOR3(3.0f, -2.0f, 0.0f), range, offset, node);
    }
    D3DXVECTOR3 point;
    D3DXVECTOR3 direction;
    spline->GetPointAtDistance(-1.0f, point, direction);
    spline->GetPointAtDistance(spline->GetTotalLength() * 2.5f, point, direction);
    // The linear scan is for script queries; keep it to short splines here.
    if (spline->GetTotalLength() < 500.0f) {
        float distance = 0.0f;
        spline->FindDistance(node->start, distance, 20.0f);
    }
    spline->FitToTerrain([](float x, float y) { return 0.01f * x - 0.02f * y; });
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPLevelFileData file;
    if (!CPLevelFile::Read(data, size, &file, nullptr))
        return 0;

    for (bool isTimeMode : {false, true}) {
        for (bool isNoPlayer : {false, true})
            CPLevelLayout::Make(file, {isTimeMode, isNoPlayer});
    }
    {
        CPLevel level;
        level.BuildSplines(file);
        QuerySpline(level.GetPathSpline().Get());
        QuerySpline(level.GetCPathSpline().Get());
    }
    CollectGarbage();

    fuzzsupport::WriteInput("Data/Levels/level3.lvl", data, size);
    {
        CPGameData gameData;
        gameData.SetPlayerName("uaz");
        gameData.SetTransportCount(2);
        CPRef<AI_Task> drivers = new AI_Task();
        CPLevel::SetModelLoader([](const std::string& file, int, bool) {
            CPRef<CPGameObject> object = new CPGameObject(file);
            object->AddChild(CPRef<CPGameObject>(new CPGameObject("light")));
            return object;
        });
        for (bool isNoPlayer : {false, true}) {
            CPLevel level;
            level.SetNoPlayer(isNoPlayer);
            if (!level.Load("level3", false, false))
                fuzzsupport::Violated("a file the reader accepts loads");
            level.Start();
            CPGameObjectSet found;
            level.CollectObjectsInRange(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 50.0f, found);
            level.Stop();
        }
        CPLevel::SetModelLoader(nullptr);
        drivers = nullptr;
    }
    CollectGarbage();

    file.trailingBytes = 0;
    const std::string dump = CLevelSourceWriter::Write(file);
    CPLevelFileData parsed;
    CLevelSourceReader source;
    std::vector<std::uint8_t> bytes;
    CLevelWriter writer;
    CPLevelFileData read;
    if (!source.Read(dump, &parsed) || !writer.Write(parsed, &bytes) ||
        !CPLevelFile::Read(bytes.data(), bytes.size(), &read, nullptr) || CLevelSourceWriter::Write(read) != dump)
        __builtin_trap();
    return 0;
}
