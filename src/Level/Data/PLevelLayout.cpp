/*
 * Sorts a level file's object records by their names into a layout: the player and enemy starts,
 * numbered "chk" placements, named source points, the two start posts, and plain placements whose
 * kind comes from the model file name. Names are compared after their trailing digits are
 * stripped, so numbered copies of one model share it. Splines are given roles by name, and the
 * layout keeps only the index of each role's spline. Stored rotations are kept for the starts but
 * conjugated for placements.
 */
#include "Level/Data/PLevelLayout.h"

#include <climits>
#include <cstdlib>

#include "Level/Data/PLevelFile.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The field after the first comma, up to the next one; empty without a comma.
std::string SecondCommaField(const std::string& text) {
    const std::size_t first = text.find(',');
    if (first == std::string::npos)
        return std::string();
    const std::size_t second = text.find(',', first + 1);
    return text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

// For a unit quaternion this is the inverse rotation.
D3DXQUATERNION Conjugate(const D3DXQUATERNION& q) { return D3DXQUATERNION(-q.x, -q.y, -q.z, q.w); }

CPLevelLayout::EObjectKind KindOfModel(const std::string& modelFile) {
    if (modelFile == "arrow_blue.rdf" || modelFile == "arrow_blue_b.rdf")
        return CPLevelLayout::EObjectKind::ARROW;
    if (modelFile == "checkpoint.rdf" || modelFile == "checkpoint_a.rdf")
        return CPLevelLayout::EObjectKind::CHECKPOINT;
    if (modelFile == "finish.rdf")
        return CPLevelLayout::EObjectKind::FINISH;
    if (modelFile == "hit.rdf")
        return CPLevelLayout::EObjectKind::HIT;
    return CPLevelLayout::EObjectKind::PLAIN;
}

}

// Trailing digits are dropped: "arrow_blue12" gives "arrow_blue", and a name of digits only gives
// an empty string.
std::string CPLevelLayout::GetBaseName(const std::string& name) {
    std::size_t end = name.size();
    while (end > 0 && IsDigit(name[end - 1]))
        --end;
    return name.substr(0, end);
}

void CPLevelLayout::ParseNumberedName(const std::string& baseName, std::string* digits, int* key,
                                      std::string* modelName) {
    digits->clear();
    modelName->clear();
    // Index 3 skips the "chk" prefix Make has checked; "chk12_gate" gives digits "12", key 12 and
    // model name "gate", and with no ending character the model name stays empty.
    std::size_t i = 3;
    for (; i < baseName.size(); ++i) {
        const char c = baseName[i];
        if (!IsDigit(c) && c != '-') {
            ++i;   // the character that ends the number is dropped
            break;
        }
        digits->push_back(c);
    }
    if (i < baseName.size())
        *modelName = baseName.substr(i);
    // A number too long for an int would make the truncation undefined: it saturates.
    const double value = std::atof(digits->c_str());
    // atof reads the longest number it can, so empty digits give 0 and "1-2" gives 1.
    if (value >= static_cast<double>(INT_MAX))
        *key = INT_MAX;
    else if (value <= static_cast<double>(INT_MIN))
        *key = INT_MIN;
    else
        *key = static_cast<int>(value);
}

// Any name starting with "path" counts, while the other two roles need the exact name.
CPLevelLayout::ESplineRole CPLevelLayout::GetSplineRole(const std::string& splineName) {
    if (StartsWith(splineName, "path"))
        return ESplineRole::PATH;
    if (splineName == "c_path")
        return ESplineRole::CENTRE_PATH;
    if (splineName == "right")
        return ESplineRole::RIGHT;
    return ESplineRole::IGNORED;
}

// Only "level1" to "level18" match; "level01" or "level19" give 0.
int CPLevelLayout::GetLevelNumber(const std::string& levelName) {
    for (int number = 1; number <= 18; ++number) {
        if (levelName == "level" + std::to_string(number))
            return number;
    }
    return 0;
}

// Numbers below 7, including the 0 of an unknown level, take the first set; 7 to 12 take the
// second; anything above 12 takes the third.
CPLevelLayout::LevelConstants CPLevelLayout::GetLevelConstants(int levelNumber) {
    if (levelNumber < 7)
        return {{6.0f, 3.0f, 0.0f}, 35.0f};
    if (levelNumber <= 12)
        return {{8.0f, 4.0f, 0.0f}, 30.0f};
    return {{10.0f, 5.0f, 0.0f}, 25.0f};
}

CPLevelLayout CPLevelLayout::Make(const CPLevelFileData& file, const Options& options) {
    CPLevelLayout layout;
    layout.objects.reserve(file.objects.size());
    for (std::size_t index = 0; index < file.objects.size(); ++index) {
        const CPLevelObjectRecord& record = file.objects[index];
        std::string baseName = GetBaseName(record.name);
        // A later player record replaces an earlier one.
        if (baseName == "player") {
            layout.playerStart = {record.position, record.rotation};
            layout.hasPlayerRecord = true;
            continue;
        }
        if (StartsWith(baseName, "enemy")) {
            // Enemy records never become placements: in time mode, with no player, or past
            // MAX_ENEMY_STARTS they are just dropped.
            if (!options.isTimeMode && !options.isNoPlayer && layout.enemyStarts.size() < MAX_ENEMY_STARTS)
                layout.enemyStarts.push_back({record.position, record.rotation});
            continue;
        }
        // Names such as "checkpoint3,5.0" carry a value after a comma, so the base name is taken
        // from the part before it: "checkpoint", not "checkpoint3,5.".
        if (StartsWith(baseName, "che"))
            baseName = GetBaseName(record.name.substr(0, record.name.find(',')));
        if (StartsWith(baseName, "chk")) {
            NumberedPlacement numbered;
            numbered.record = index;
            std::string modelName;
            ParseNumberedName(baseName, &numbered.digits, &numbered.key, &modelName);
            numbered.modelFile = modelName + ".rdf";
            numbered.position = record.position;
            numbered.rotation = Conjugate(record.rotation);
            layout.numbered.push_back(std::move(numbered));
            continue;
        }
        if (StartsWith(baseName, "src")) {
            // "src" and "src_" leave an empty key.
            layout.sourcePoints[baseName.size() > 4 ? baseName.substr(4) : std::string()] = record.position;
            continue;
        }
        std::string modelFile = baseName + ".rdf";
        // The start posts give only positions and are not placed as objects.
        if (modelFile == "stolb_start_left.rdf") {
            layout.leftPost = record.position;
            continue;
        }
        if (modelFile == "stolb_start_right.rdf") {
            layout.rightPost = record.position;
            continue;
        }
        Placement placement;
        placement.record = index;
        placement.kind = KindOfModel(modelFile);
        placement.modelFile = std::move(modelFile);
        placement.position = record.position;
        placement.rotation = Conjugate(record.rotation);
        placement.scale = record.scale;
        // The value is the field after the first comma of the full record name: "checkpoint3,5.0"
        // gives 5.0, and a name without a comma gives 0.
        if (placement.kind == EObjectKind::CHECKPOINT)
            placement.checkpointValue = static_cast<float>(std::atof(SecondCommaField(record.name).c_str()));
        layout.objects.push_back(std::move(placement));
    }
    // When several splines share a role, the one with the highest index is kept.
    for (std::size_t index = 0; index < file.splines.size(); ++index) {
        switch (GetSplineRole(file.splines[index].name)) {
        case ESplineRole::PATH: layout.pathSpline = static_cast<int>(index); break;
        case ESplineRole::CENTRE_PATH: layout.centrePathSpline = static_cast<int>(index); break;
        case ESplineRole::RIGHT: layout.rightSpline = static_cast<int>(index); break;
        case ESplineRole::IGNORED: break;
        }
    }
    return layout;
}
