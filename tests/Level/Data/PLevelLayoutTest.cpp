/*
 * Tests how CPLevelLayout turns a level file's object and spline records into placements chosen by
 * name: the player start, enemy starts, model placements with a kind, source points, start posts,
 * numbered objects, spline roles and per-level constants. Object builds a record with a fixed
 * rotation and scale and a chosen x, so cases tell records apart by x and can check that the
 * rotation is conjugated. Layout wraps the records in a file and calls Make with the given
 * options.
 */
#include "Level/Data/PLevelLayout.h"

#include <gtest/gtest.h>

#include <climits>

#include "Level/Data/PLevelFile.h"

namespace {

using EKind = CPLevelLayout::EObjectKind;

CPLevelObjectRecord Object(const std::string& name, float x = 0.0f) {
    CPLevelObjectRecord record;
    record.name = name;
    record.position = D3DXVECTOR3(x, 2.0f, 3.0f);
    record.rotation = D3DXQUATERNION(0.1f, 0.2f, 0.3f, 0.9f);
    record.scale = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
    return record;
}

CPLevelLayout Layout(const std::vector<CPLevelObjectRecord>& objects, CPLevelLayout::Options options = {}) {
    CPLevelFileData file;
    file.objects = objects;
    return CPLevelLayout::Make(file, options);
}

}

// Only digits at the very end go: "tree3a" keeps its 3, "123" becomes empty, and
// "checkpoint3,15.5" loses just the final 5.
TEST(PLevelLayout, BaseNameLosesOnlyTrailingDigits) {
    const struct {
        const char* name;
        const char* base;
    } cases[] = {{"checkpoint12", "checkpoint"}, {"player2", "player"}, {"chk5", "chk"}, {"src_12", "src_"},
                 {"tree3a", "tree3a"}, {"123", ""}, {"checkpoint3,15.5", "checkpoint3,15."}};
    for (const auto& c : cases)
        EXPECT_EQ(CPLevelLayout::GetBaseName(c.name), c.base) << c.name;
}

TEST(PLevelLayout, PlayerStartIsTheLastPlayerRecordAsStored) {
    EXPECT_FALSE(Layout({}).hasPlayerRecord);
    // With no player record the start defaults to (100, 100, 1) with the identity rotation.
    EXPECT_EQ(Layout({}).playerStart.position, D3DXVECTOR3(100.0f, 100.0f, 1.0f));
    EXPECT_EQ(Layout({}).playerStart.rotation, D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f));

    // "player" and "player2" share the base name "player", so the later record, at x = 5, wins;
    // "players" keeps its own base name and becomes a model.
    const CPLevelLayout layout = Layout({Object("player", 1.0f), Object("player2", 5.0f), Object("players")});
    EXPECT_TRUE(layout.hasPlayerRecord);
    EXPECT_EQ(layout.playerStart.position.x, 5.0f);
    EXPECT_EQ(layout.playerStart.rotation, Object("").rotation);
    // "players" is not the player: it is a model like any other.
    ASSERT_EQ(layout.objects.size(), 1u);
    EXPECT_EQ(layout.objects[0].modelFile, "players.rdf");
}

TEST(PLevelLayout, AtMostFiveEnemyStartsAndNoneInTimeModeOrWithoutPlayer) {
    std::vector<CPLevelObjectRecord> objects;
    for (int i = 0; i < 7; ++i)
        objects.push_back(Object("enemy_buggy" + std::to_string(i + 1), static_cast<float>(i)));
    const struct {
        const char* what;
        CPLevelLayout::Options options;
        std::size_t starts;
    } cases[] = {{"race", {false, false}, 5}, {"time mode", {true, false}, 0}, {"no player", {false, true}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CPLevelLayout layout = Layout(objects, c.options);
        ASSERT_EQ(layout.enemyStarts.size(), c.starts);
        for (std::size_t i = 0; i < c.starts; ++i) {
            EXPECT_EQ(layout.enemyStarts[i].position.x, static_cast<float>(i));
            EXPECT_EQ(layout.enemyStarts[i].rotation, Object("").rotation);
        }
        // Ignored enemy records place nothing either.
        EXPECT_TRUE(layout.objects.empty());
    }
}

// The cases fit a model name made from the text before the first comma with its trailing digits
// removed, plus ".rdf"; only checkpoints keep a value, taken from the first field after the comma,
// so "checkpoint_a2,7,9" gives 7 and "cherry_tree2,4" gives 0.
TEST(PLevelLayout, ModelsByNameWithConjugateRotation) {
    const struct {
        const char* name;
        const char* model;
        EKind kind;
        float value;
    } cases[] = {
        {"checkpoint3,15.5", "checkpoint.rdf", EKind::CHECKPOINT, 15.5f},
        {"checkpoint4", "checkpoint.rdf", EKind::CHECKPOINT, 0.0f},
        {"checkpoint_a2,7,9", "checkpoint_a.rdf", EKind::CHECKPOINT, 7.0f},
        {"arrow_blue12", "arrow_blue.rdf", EKind::ARROW, 0.0f},
        {"arrow_blue_b", "arrow_blue_b.rdf", EKind::ARROW, 0.0f},
        {"finish1", "finish.rdf", EKind::FINISH, 0.0f},
        {"hit3", "hit.rdf", EKind::HIT, 0.0f},
        {"house_7b2", "house_7b.rdf", EKind::PLAIN, 0.0f},
        {"cherry_tree2,4", "cherry_tree.rdf", EKind::PLAIN, 0.0f},
        {"", ".rdf", EKind::PLAIN, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CPLevelLayout layout = Layout({Object(c.name, 4.0f)});
        ASSERT_EQ(layout.objects.size(), 1u);
        const CPLevelLayout::Placement& placement = layout.objects[0];
        EXPECT_EQ(placement.modelFile, c.model);
        EXPECT_EQ(placement.kind, c.kind);
        EXPECT_FLOAT_EQ(placement.checkpointValue, c.value);
        EXPECT_EQ(placement.position, D3DXVECTOR3(4.0f, 2.0f, 3.0f));
        // The conjugate negates x, y and z: (0.1, 0.2, 0.3, 0.9) becomes (-0.1, -0.2, -0.3, 0.9).
        EXPECT_EQ(placement.rotation, D3DXQUATERNION(-0.1f, -0.2f, -0.3f, 0.9f));
        EXPECT_EQ(placement.scale, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    }
}

TEST(PLevelLayout, SourcePointsAndStartPostsKeepTheLastPosition) {
    const CPLevelLayout layout = Layout({Object("src_north3", 1.0f), Object("src_12", 2.0f), Object("src_13", 3.0f),
                                         Object("src", 4.0f), Object("src_north", 5.0f),
                                         Object("stolb_start_left", 6.0f), Object("stolb_start_right2", 7.0f)});
    EXPECT_EQ(layout.sourcePoints.size(), 2u);
    // "src_north3" and "src_north" share the key "north", and the later one, at x = 5, is kept.
    EXPECT_EQ(layout.sourcePoints.at("north").x, 5.0f);
    // Digits go before the first four characters do, so these all share the empty key.
    EXPECT_EQ(layout.sourcePoints.at("").x, 4.0f);
    EXPECT_EQ(layout.leftPost.x, 6.0f);
    EXPECT_EQ(layout.rightPost.x, 7.0f);
    EXPECT_TRUE(layout.objects.empty());
    // Without a post record the post stays the zero vector.
    EXPECT_EQ(Layout({}).leftPost, D3DXVECTOR3());
}

// For "chk" records, the digits after the prefix give the key and the text after the underscore,
// with trailing digits removed, names the model; "chk7_gate2" gives gate.rdf, and a key too large
// for an int becomes INT_MAX.
TEST(PLevelLayout, NumberedObjectsByTheirKey) {
    const struct {
        const char* name;
        int key;
        const char* digits;
        const char* model;
    } cases[] = {
        {"chk3_arrowgate", 3, "3", "arrowgate.rdf"},
        {"chk12x", 12, "12", ".rdf"},
        {"chk5", 0, "", ".rdf"},                // the digits are gone before the number is read
        {"chk-2_gate", -2, "-2", "gate.rdf"},
        {"chk7_gate2", 7, "7", "gate.rdf"},
        {"chk99999999999_gate", INT_MAX, "99999999999", "gate.rdf"},
        {"checkpoint_chk", 0, "", ""},          // "che" first: then a model, not a numbered object
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CPLevelLayout layout = Layout({Object(c.name, 8.0f)});
        // An empty model marks a case that must produce no numbered placement.
        if (std::string(c.model).empty()) {
            EXPECT_TRUE(layout.numbered.empty());
            continue;
        }
        ASSERT_EQ(layout.numbered.size(), 1u);
        const CPLevelLayout::NumberedPlacement& numbered = layout.numbered[0];
        EXPECT_EQ(numbered.key, c.key);
        EXPECT_EQ(numbered.digits, c.digits);
        EXPECT_EQ(numbered.modelFile, c.model);
        EXPECT_EQ(numbered.position.x, 8.0f);
        EXPECT_EQ(numbered.rotation, D3DXQUATERNION(-0.1f, -0.2f, -0.3f, 0.9f));
    }
}

TEST(PLevelLayout, SplineRolesMakeTheLastPathThePath) {
    CPLevelFileData file;
    for (const char* name : {"path", "c_path", "right", "path2,5", "Path", "c_path2", "rightside"}) {
        CPLevelSplineRecord spline;
        spline.name = name;
        file.splines.push_back(spline);
    }
    const CPLevelLayout layout = CPLevelLayout::Make(file, {});
    // "path2,5" at index 3 is taken as the path over "path" at 0, while "Path", "c_path2" and
    // "rightside" replace nothing; a file with no splines gives -1.
    EXPECT_EQ(layout.pathSpline, 3);
    EXPECT_EQ(layout.centrePathSpline, 1);
    EXPECT_EQ(layout.rightSpline, 2);
    EXPECT_EQ(CPLevelLayout::Make(CPLevelFileData(), {}).pathSpline, -1);
}

// Only "level1".."level18" written exactly give a number; "Level1", "level07", "level19" and
// "level1 " give 0.
TEST(PLevelLayout, LevelNumberAndItsConstants) {
    const struct {
        const char* name;
        int number;
        float gold;
        float silver;
        float interval;
    } cases[] = {
        {"level0", 0, 6.0f, 3.0f, 35.0f},  {"Level1", 0, 6.0f, 3.0f, 35.0f},  {"level1", 1, 6.0f, 3.0f, 35.0f},
        {"level6", 6, 6.0f, 3.0f, 35.0f},  {"level7", 7, 8.0f, 4.0f, 30.0f},  {"level12", 12, 8.0f, 4.0f, 30.0f},
        {"level13", 13, 10.0f, 5.0f, 25.0f}, {"level18", 18, 10.0f, 5.0f, 25.0f}, {"level19", 0, 6.0f, 3.0f, 35.0f},
        {"level07", 0, 6.0f, 3.0f, 35.0f}, {"level1 ", 0, 6.0f, 3.0f, 35.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int number = CPLevelLayout::GetLevelNumber(c.name);
        EXPECT_EQ(number, c.number);
        // The constants fall into three ranges: 0..6 give 6, 3 and 35; 7..12 give 8, 4 and 30;
        // 13..18 give 10, 5 and 25. The third threshold is always 0.
        const CPLevelLayout::LevelConstants constants = CPLevelLayout::GetLevelConstants(number);
        EXPECT_EQ(constants.medalThresholds[0], c.gold);
        EXPECT_EQ(constants.medalThresholds[1], c.silver);
        EXPECT_EQ(constants.medalThresholds[2], 0.0f);
        EXPECT_EQ(constants.eliminationInterval, c.interval);
    }
}
