#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Math/D3DXTypes.h"

struct CPLevelFileData;

// What the level makes of each object record by its name, before anything is loaded: the car
// starts, the source points, the start posts, the numbered objects, the models to place and
// which spline is which. Pure data; the level walks it to load models, place objects and build
// the splines.
//
// The rules, tested in this order on the base name (the name without its trailing digits):
// - "player": the player's start (a later record replaces an earlier one);
// - begins with "enemy": a computer car's start, at most five, none in time mode or without a
//   player;
// - begins with "che": the base name becomes the first comma-separated field of the full name
//   without its trailing digits, and the rules below go on with it;
// - begins with "chk": a numbered object (ParseNumberedName);
// - begins with "src": a source point under the base name without its first four characters
//   (a later record of the same key replaces the earlier position);
// - otherwise the model base name + ".rdf": the start posts "stolb_start_left.rdf" and
//   "stolb_start_right.rdf" only give positions; every other model is a level object.
// Level and numbered objects are placed with the conjugate of the stored rotation; car starts
// keep the rotation as stored.
class CPLevelLayout {
public:
    enum class EObjectKind { PLAIN, ARROW, CHECKPOINT, FINISH, HIT };
    enum class ESplineRole { IGNORED, PATH, CENTRE_PATH, RIGHT };

    struct CarStart {
        D3DXVECTOR3 position;
        D3DXQUATERNION rotation;
    };

    // A model of the level file to load with layer key 20 and place.
    struct Placement {
        std::size_t record = 0;     // index of the object record
        std::string modelFile;      // base name + ".rdf"
        D3DXVECTOR3 position;
        D3DXQUATERNION rotation;    // conjugate of the stored one
        D3DXVECTOR3 scale;
        EObjectKind kind = EObjectKind::PLAIN;
        // Checkpoints: atof of the second comma-separated field of the full name, 0 without one.
        float checkpointValue = 0.0f;
    };

    // A "chk" object: hidden, placed, and filed by key; the level's map keeps the first object
    // it loads for a key.
    struct NumberedPlacement {
        std::size_t record = 0;
        int key = 0;
        std::string digits;         // the number as written
        std::string modelFile;      // model name + ".rdf"
        D3DXVECTOR3 position;
        D3DXQUATERNION rotation;    // conjugate of the stored one
    };

    // The flags of the load that change the rules.
    struct Options {
        bool isTimeMode = false;
        bool isNoPlayer = false;
    };

    static constexpr std::size_t MAX_ENEMY_STARTS = 5;

    // The player's start when the file has no "player" record.
    CarStart playerStart{D3DXVECTOR3(100.0f, 100.0f, 1.0f), D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f)};
    bool hasPlayerRecord = false;
    std::vector<CarStart> enemyStarts;
    std::vector<Placement> objects;              // file order
    std::vector<NumberedPlacement> numbered;     // file order
    std::unordered_map<std::string, D3DXVECTOR3> sourcePoints;
    // Zero when the file has no such post; a later post replaces an earlier one.
    D3DXVECTOR3 leftPost;
    D3DXVECTOR3 rightPost;
    // Indices into the file's splines, -1 when none has that role. The path is the last spline
    // named "path" or beginning with "path".
    int pathSpline = -1;
    int centrePathSpline = -1;
    int rightSpline = -1;

    // Applies the rules to every record of the file.
    static CPLevelLayout Make(const CPLevelFileData& file, const Options& options);

    // The name without its trailing decimal digits ("checkpoint12" gives "checkpoint").
    static std::string GetBaseName(const std::string& name);

    // Splits a numbered object's base name: from the fourth character on, the digits and "-"
    // make the number; the first other character ends it and is skipped; the rest is the model
    // name. The key is atof of the digits truncated to an int ("chk3_arrowgate" gives key 3 and
    // model arrowgate; "chk12x" gives key 12 and an empty model name).
    static void ParseNumberedName(const std::string& baseName, std::string* digits, int* key, std::string* modelName);

    // "path" or a name beginning with "path", exactly "c_path", exactly "right"; other names are
    // not used.
    static ESplineRole GetSplineRole(const std::string& splineName);

    // 1 to 18 for exactly "level1" to "level18" (case matters), 0 for every other name.
    static int GetLevelNumber(const std::string& levelName);

    struct LevelConstants {
        std::array<float, 3> medalThresholds;
        float eliminationInterval;  // seconds; the elimination timer starts equal to it
    };
    // By level number: below 7 (0 included), 7 to 12, 13 and above.
    static LevelConstants GetLevelConstants(int levelNumber);
};
