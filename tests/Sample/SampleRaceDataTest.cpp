// The sample game's race data as the game reads it from the built game folder (build/game: its
// pack archive and its loose files): the tables name only what exists and define every name the
// game's code fires, plays or loads, and level1 loads through the real render-object library on
// an offscreen device, with Bullet under the cars, without a missing file, and its player car
// drives a lap of the ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AI/AI_Task.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PPackArchive.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"
#include "Core/GameObject/PPhysicData.h"
#include "DynamicSky/PSkyscape.h"
#include "Interface/PFontManager.h"
#include "Interface/PInterface.h"
#include "Interface/PWindow.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PLine.h"
#include "Level/Data/PSpline.h"
#include "Level/Race/PCamera.h"
#include "Level/Race/PCinemaCamera.h"
#include "Level/Race/PLevel.h"
#include "Platform/System/PathResolver.h"
#include "Render/PAnimationCache.h"
#include "Render/PEffect.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PParticlesManager.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderObject.h"
#include "Render/PRenderObjectLibrary.h"
#include "Render/PTexture.h"
#include "Render/PTextureBlock.h"
#include "Render/RenderTestSupport.h"
#include "Script/Host/PScriptManager.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCar.h"
#include "Sample/SampleTestSupport.h"

namespace {

using namespace sampletest;

// The lines of a data file as the game's text reader gives them, each split by the separator.
std::vector<std::vector<std::string>> ReadTable(const std::string& path, const char* separator) {
    std::vector<std::vector<std::string>> rows;
    CPInputFile file(path, false);
    if (FAILED(file.Load()))
        return rows;
    CPTextReader reader(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
    std::string line;
    while (reader.ReadLine(line)) {
        CPTokenizer tokenizer(line, separator, true);
        std::vector<std::string> fields;
        std::string field;
        while (tokenizer.NextToken(field))
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

bool IsDataFile(const std::string& path) { return SUCCEEDED(CPInputFile(path, false).Load()); }

// What only the disk holds: the sounds and the rust and shadow textures.
bool IsLooseFile(const std::string& path) {
    std::FILE* file = std::fopen(ResolveReadPath(path).c_str(), "rb");
    if (file)
        std::fclose(file);
    return file != nullptr;
}

std::vector<std::string> Split(const std::string& text, const char* separator) {
    std::vector<std::string> fields;
    CPTokenizer tokenizer(text, separator, true);
    std::string field;
    while (tokenizer.NextToken(field))
        fields.push_back(field);
    return fields;
}


// ---- The tables

// Positions of a weapon type's parameters that name other data: weapons, particle types,
// models (".rdf" appended when the flag says so), textures and effects; and the least count
// of parameters the type reads (its sound last, where it has one).
struct SWeaponType {
    int count;
    bool hasSound;
    std::vector<int> weapons, weaponLists, particles, models, textures, effects;
    bool isModelRdfAppended = false;
};

const std::map<std::string, SWeaponType>& WeaponTypes() {
    static const std::map<std::string, SWeaponType> types = {
        {"simple", {6, true, {}, {}, {}, {0}, {}, {}}},
        {"rocket", {11, true, {4}, {}, {5}, {0}, {}, {}}},
        {"s_rocket", {11, true, {4}, {}, {5}, {0}, {}, {}}},
        {"trasser", {10, true, {7}, {}, {}, {}, {4}, {5}}},
        {"plazma", {12, true, {10}, {}, {}, {}, {4}, {5}}},
        {"s_plazma", {14, true, {12}, {}, {}, {}, {4}, {5}}},
        {"gauss", {9, true, {7}, {}, {}, {}, {4}, {5}}},
        {"s_explosion", {20, true, {}, {1}, {14, 16, 18}, {}, {0}, {}}},
        {"s_explosion1", {20, true, {}, {1}, {14, 16, 18}, {}, {0}, {}}},
        {"gib1", {8, false, {}, {}, {2}, {0}, {}, {}}},
        {"sparks", {8, true, {}, {}, {0}, {}, {}, {}}},
        {"mine", {4, true, {0}, {}, {}, {}, {}, {}}},
        {"bonus", {7, true, {1, 2, 3}, {}, {}, {0}, {}, {}, true}},
        {"super", {2, true, {}, {}, {}, {}, {}, {}}},
    };
    return types;
}

TEST_F(SampleData, TheTablesDefineEveryNameTheGameUsesAndNameOnlyWhatExists) {
    std::set<std::string> particles;
    for (const auto& row : ReadTable("Data\\particles.dat", " ")) {
        ASSERT_GE(row.size(), 8u);
        EXPECT_TRUE(IsDataFile("Data\\Textures\\" + row[1].substr(0, row[1].size() - 3) + "png")) << row[1];
        EXPECT_TRUE(IsDataFile("Data\\Effects\\" + row[2])) << row[2];
        particles.insert(row[0]);
    }
    std::set<std::string> systems;
    for (const auto& row : ReadTable("Data\\particlesystems.dat", " ")) {
        ASSERT_EQ(row.size(), 17u);
        EXPECT_TRUE(particles.count(row[1])) << row[1];
        systems.insert(row[0]);
    }
    for (const auto& row : ReadTable("Data\\flames.dat", ";")) {
        for (const std::string& name : Split(row[0], ","))
            EXPECT_TRUE(systems.count(name)) << name;
    }

    // The cars (sparks, debris, dust, smoke, casings, the halo's wall, the gloom, the flame
    // weapon), the explosions' debris trails and a burning car's fire.
    for (const char* name : {"iskra", "derbis", "pil_", "smoke3car", "gilze", "wall", "iskra3blue", "gib1", "firethrower"})
        EXPECT_TRUE(particles.count(name)) << name;
    for (const char* name : {"fire_", "smoke_"}) {
        EXPECT_TRUE(systems.count(name)) << name;
    }

    std::map<std::string, std::vector<std::string>> weapons;
    for (const auto& row : ReadTable("Data\\weapons.dat", " ")) {
        ASSERT_GE(row.size(), 3u);
        std::string parameters;
        for (std::size_t i = 2; i < row.size(); ++i)
            parameters += row[i];
        weapons[row[0]] = Split(row[1] + ";" + parameters, ";");
    }
    for (const auto& [name, fields] : weapons) {
        SCOPED_TRACE(name);
        auto type = WeaponTypes().find(fields[0]);
        ASSERT_NE(type, WeaponTypes().end()) << fields[0];
        const std::vector<std::string> p(fields.begin() + 1, fields.end());
        ASSERT_GE(static_cast<int>(p.size()), type->second.count);
        for (int i : type->second.weapons)
            EXPECT_TRUE(weapons.count(p[i])) << p[i];
        for (int i : type->second.weaponLists)
            for (const std::string& each : Split(p[i], ","))
                EXPECT_TRUE(weapons.count(each)) << each;
        for (int i : type->second.particles)
            EXPECT_TRUE(particles.count(p[i])) << p[i];
        for (int i : type->second.models)
            EXPECT_TRUE(IsDataFile("Data\\Meshes\\" + p[i] + (type->second.isModelRdfAppended ? ".rdf" : ""))) << p[i];
        for (int i : type->second.textures)
            EXPECT_TRUE(IsDataFile("Data\\Textures\\" + p[i].substr(0, p[i].size() - 3) + "png")) << p[i];
        for (int i : type->second.effects)
            EXPECT_TRUE(IsDataFile("Data\\Effects\\" + p[i])) << p[i];
        if (fields[0] == "mine") {
            EXPECT_TRUE(IsDataFile("Data\\Meshes\\" + name + ".rdf"));
        }
        const std::string sound = Split(p.back(), ",")[0];
        if (type->second.hasSound && sound != "none") {
            EXPECT_TRUE(IsLooseFile("Data\\Sounds\\" + sound)) << sound;
        }
    }
    // What the cars, the collisions, the pick-ups, the smart bomb and the lightning fire.
    for (const char* name : {"trasser11", "trasser12", "trasser13", "srocket1", "rocket1", "plazma", "gauss1",
                             "rocket_exp4", "sparks4", "sparks4red", "sparks4_remont", "sparks4_gloom", "super",
                             "sparks"})
        EXPECT_TRUE(weapons.count(name)) << name;
    // The missions' random pick-ups (item lines: seven fields, the last the pick-ups with their
    // weights): pick-ups of the table, weights making up 100, and no smart bomb, whose count the
    // player can neither see nor fire (the panel's super-weapon cells show the car's own).
    for (const char* mission : {"Data\\Levels\\level1.mis", "Data\\Levels\\level2.mis"}) {
        for (const auto& row : ReadTable(mission, " ")) {
            if (row.size() != 7)
                continue;
            SCOPED_TRACE(std::string(mission) + ": " + row[6]);
            int weights = 0;
            for (const std::string& entry : Split(row[6], ";")) {
                const std::vector<std::string> pickup = Split(entry, ",");
                ASSERT_EQ(pickup.size(), 2u);
                weights += std::atoi(pickup[1].c_str());
                const auto weapon = weapons.find(pickup[0]);
                ASSERT_NE(weapon, weapons.end()) << pickup[0];
                ASSERT_EQ(weapon->second[0], "bonus");
                ASSERT_GE(weapon->second.size(), 7u);
                EXPECT_NE(weapon->second[6], "super") << pickup[0];
            }
            EXPECT_EQ(weights, 100);
        }
    }

    std::set<std::string> sounds;
    for (const auto& row : ReadTable("Data\\Sounds\\Sounds.dat", ";")) {
        ASSERT_GE(row.size(), 2u);
        EXPECT_TRUE(IsLooseFile("Data\\Sounds\\" + row[1])) << row[1];
        sounds.insert(row[0]);
    }
    for (const char* name : {"hit", "crash2", "slam", "chik", "bonus_fast", "bonus_slow", "bonus_plus", "bonus_minus",
                             "enter_sumrak", "change_weapon", "undo_weapon", "super", "voice_3", "voice_2", "voice_1",
                             "voice_go", "voice_checkpoint", "voice_last_lap", "voice_finish", "voice_gold",
                             "voice_silver", "voice_bronze", "voice_no_medal", "click"})
        EXPECT_TRUE(sounds.count(name)) << name;
    for (const char* file : {"main.wav", "nitro.wav", "korrin.wav"})
        EXPECT_TRUE(IsLooseFile(std::string("Data\\Sounds\\") + file)) << file;
    EXPECT_TRUE(IsLooseFile("Data\\Music\\race.ogg"));
    EXPECT_TRUE(IsLooseFile("Data\\Music\\menu.ogg"));

    // What the level, the cars, the shots and the lightning load by fixed names; the computer
    // cars of a single race take the player's model, others the first five names of the list.
    std::vector<std::string> models = {"level1.rdf", "road_phys1.rdf", "level2.rdf", "road_phys2.rdf", "land.rdf", "shadow.rdf", "jeep.rdf",
                                       "jeep_enemy.rdf", "jeep_.rdf", "wrong.rdf"};
    for (const char* name : {"jeep", "datsun", "buggy", "bakkie", "monster", "celica"})
        for (int i : {1, 2})
            models.push_back(std::string(name) + "_enemy" + std::to_string(i) + ".rdf");
    for (const std::string& name : models)
        EXPECT_TRUE(IsDataFile("Data\\Meshes\\" + name)) << name;
    for (const char* name : {"terrain2.fx", "shadow.fx", "light_nofog.fx", "particle_light.fx", "super.fx", "holey.fx",
                             "holey_shadow.fx", "test.fx", "shad2.fx", "interface.fx"})
        EXPECT_TRUE(IsDataFile(std::string("Data\\Effects\\") + name)) << name;
    for (const char* name : {"glow_shot.png", "razlom.png", "level1\\color.png", "level1\\detail1.png",
                             "level2\\color.png", "level2\\detail1.png", "hud.png", "career.png"})
        EXPECT_TRUE(IsDataFile(std::string("Data\\Textures\\") + name)) << name;
    for (const char* name : {"jeeprust.jpg", "jeep_redrust.jpg", "jeep_greenrust.jpg", "wheelrust.jpg", "shadow_car.dds"})
        EXPECT_TRUE(IsLooseFile(std::string("Data\\Textures\\") + name)) << name;
    EXPECT_TRUE(IsDataFile("Data\\Levels\\level1.mis"));
    EXPECT_TRUE(IsDataFile("Data\\Levels\\level2.mis"));
    // level1's sky (its sky number is its level number) with at least two cloud types.
    const auto sky = ReadTable("Data\\Clouds\\skyscape1.txt", " ");
    ASSERT_GE(sky.size(), 15u);
    const auto types = ReadTable("Data\\Clouds\\" + sky[14][1], " ");
    ASSERT_FALSE(types.empty());
    EXPECT_GE(std::atoi(types[0][1].c_str()), 2);
    EXPECT_TRUE(IsDataFile("Data\\player.dat"));
    // The keys of every action the player car's script takes.
    std::set<std::string> actions;
    for (const auto& row : ReadTable("Actions.cfg", ";"))
        actions.insert(row[0]);
    for (const char* action : {"accelerate", "brake", "left", "right", "fire", "fire2", "mine", "next_weapon",
                               "prev_weapon", "nitro", "camera"})
        EXPECT_TRUE(actions.count(action)) << action;
    EXPECT_TRUE(IsDataFile("Data\\coeff.dat"));
    EXPECT_EQ(Log(), "");
}

// The in-race display holds every window and text the display functions look for.
// Three names are left out on purpose: the text "time" (UpdateTime would write the level's own
// countdown there, which limits nothing: the sample shows its race's clock as "clock"), the text
// "score" (nothing keeps a score) and the window "timer" (UpdateGameInterface hides it anyway).
TEST_F(SampleData, TheInRaceDisplayHasTheNamesTheDisplayFunctionsUse) {
    std::set<std::string> names;
    bool isDefinition = false;
    for (const auto& row : ReadTable("Data\\Interface\\game_interface1024.int", " ")) {
        if (isDefinition && !row.empty())
            names.insert(row[0]);
        isDefinition = row.size() == 1 && (row[0] == "window" || row[0] == "text" || row[0] == "button");
    }
    std::vector<std::string> wanted = {"contact", "emcontact", "nocontact", "emnocontact", "cassette",
                                       "no_mina", "mines", "slot1", "slot2", "slot3", "nosuper1", "nosuper2",
                                       "nosuper3", "super1", "super2", "super3", "kills", "life", "cursor",
                                       "clock", "countdown", "message", "lap", "place"};
    for (const char* weapon : {"lgun", "lgun2x", "gauss", "shotgun", "mgun", "mgun2x", "hmgun", "rlauncher",
                               "ssrlauncher", "plasma", "firethrower", "autoshotgun"}) {
        wanted.push_back(weapon);
        wanted.push_back(std::string(weapon) + "_off");
    }
    for (int i = 1; i <= 17; ++i)
        wanted.push_back("bullet" + std::to_string(i));
    for (int i = 1; i <= 12; ++i)
        wanted.push_back("overheat" + std::to_string(i));
    for (int i = 1; i <= 10; ++i)
        wanted.push_back("nitro" + std::to_string(i));
    for (const std::string& name : wanted)
        EXPECT_TRUE(names.count(name)) << name;
    for (const char* name : {"time", "score", "timer"})
        EXPECT_FALSE(names.count(name)) << name;
}

// ---- The level

// What an object tree draws with that was not found: effects whose file does not exist (the
// effect manager would quietly take simple.fx instead) and textures that did not load.
std::vector<std::string> MissingResources(const CPRef<CPGameObject>& root) {
    std::vector<std::string> missing;
    if (!root)
        return {"no object"};
    std::vector<CPRef<CPGameObject>> objects;
    root->CollectObjects(objects);
    for (const CPRef<CPGameObject>& object : objects) {
        auto* mesh = dynamic_cast<CPRenderObject*>(object->GetRepresentation());
        CPRef<CPMaterial> material = mesh ? mesh->GetMaterial() : nullptr;
        if (!material)
            continue;
        const std::string effect = Split(material->GetEffect()->GetSpec(), ",")[0];
        if (!IsDataFile("Data\\Effects\\" + effect))
            missing.push_back(object->GetName() + ": effect " + effect);
        CPTextureBlock* textures = material->GetTextureBlock();
        for (int i = 0; textures && i < textures->GetTextureCount(); ++i) {
            // A texture that does not load is replaced by the "error.tga" stand-in, which no
            // description of the sample names.
            CPTexture* texture = textures->GetTexture(i);
            if (!texture || !texture->GetBaseTexture() || texture->GetSpec() == "error.tga")
                missing.push_back(object->GetName() + ": texture " + (texture ? texture->GetSpec() : "?"));
        }
    }
    return missing;
}


TEST_F(SampleLevel, Level1LoadsEveryModelAndDescriptionItNamesAndNoFileIsMissing) {
    Load();
    EXPECT_EQ(Log(), "");
    ASSERT_NE(m_level->GetPlayerCar(), nullptr);
    std::vector<CPRef<CPGameObject>> trees(m_level->GetStaticObjects().begin(), m_level->GetStaticObjects().end());
    trees.push_back(CPRef<CPGameObject>(m_level->GetPlayerCar()));
    for (const auto& car : m_level->GetComputerCars())
        trees.push_back(CPRef<CPGameObject>(car.Get()));
    trees.push_back(m_level->GetLand());
    trees.push_back(m_level->GetRoadPhysics());
    for (const char* pickup : {"bonus_remont.rdf", "bonus_fast.rdf", "bonus_box.rdf", "rocket.rdf", "gib.rdf",
                               "mina1.rdf", "shadow.rdf"})
        trees.push_back(m_library.LoadRenderObject(pickup, 20, false));
    for (const CPRef<CPGameObject>& tree : trees)
        EXPECT_EQ(MissingResources(tree), std::vector<std::string>()) << tree->GetName();
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(m_level->GetComputerCars().size(), 2u);
    EXPECT_EQ(m_level->GetCarModelFiles(), (std::vector<std::string>{"jeep_enemy1.rdf", "jeep_enemy2.rdf"}));
    ASSERT_TRUE(m_level->GetPathSpline() && m_level->GetCPathSpline() && m_level->GetRightSpline());
    EXPECT_NEAR(m_level->GetPathSpline()->GetTotalLength(), 2 * 240 + 2 * 3.14159 * 88.5, 15.0);
    EXPECT_EQ(m_level->GetCheckpoints().size(), 3u);
    EXPECT_EQ(m_level->GetNumberedObjects().size(), 2u);
    EXPECT_TRUE(m_level->GetFinish());
    EXPECT_EQ(m_level->GetArrows().size(), 2u);
    EXPECT_EQ(m_level->GetSourcePoints().count("north"), 1u);
    // The barrels and the wreck wait for the player with bodies of their own: the names are what
    // gives them their physics materials (a barrel blows up when a car hits it).
    std::map<std::string, int> dynamic;
    for (const CPRef<CPGameObject>& object : m_level->GetSleepingObjects())
        dynamic[object->GetName()] += object->GetPhysicData() ? 1 : 0;
    EXPECT_EQ(dynamic["barrel"], 6);
    EXPECT_EQ(dynamic["wreck"], 1);
    // The descriptions were read: the camera set-up and the drivers' limits are the files'.
    EXPECT_FLOAT_EQ(m_level->GetCameraSetup().cameraDistance, 9.0f);
    EXPECT_FLOAT_EQ(m_level->GetFieldOfView(1), 60.0f);
    EXPECT_EQ(m_level->GetDriverLimits().front(), (std::array<int, 2>{12, 40}));
    // Every car found its four wheels and its parts, and its body kept the vertices that the
    // level draws unshared (a shared static mesh would have taken them).
    for (CPPlayerCar* car : {m_level->GetPlayerCar(), m_level->GetComputerCars()[0].Get()}) {
        for (const char* part : {"w0", "w1", "w2", "w3", "mgun", "flare_mgun_03", "rlauncher", "tube", "glass"})
            EXPECT_TRUE(car->FindObject(part)) << part;
        auto* body = dynamic_cast<CPRenderObject*>(car->GetRepresentation());
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->GetVertices().empty());
        // The damaged look: the body's paint and the wheels with rust.
        for (const CPRef<CPGameObject>& part : {CPRef<CPGameObject>(car), car->FindObject("w0")}) {
            CPRef<CPMaterial> rust = part->GetAlternateMaterial();
            ASSERT_TRUE(rust && rust->GetTextureBlock()) << part->GetName();
            CPTexture* texture = rust->GetTextureBlock()->GetTexture(0);
            ASSERT_TRUE(texture && texture->GetBaseTexture()) << part->GetName();
            EXPECT_NE(texture->GetSpec().find("rust.jpg"), std::string::npos) << texture->GetSpec();
        }
    }
}

// level2 serves three ways: a race with the two computer cars, a time run (no computer cars, the
// checkpoints' seconds count) and the menu's fly-over (no cars at all, the camera along the
// centre line); each loads without a missing file, and the mission file fills the game data.
TEST_F(SampleLevel, Level2LoadsForARaceATimeRunAndTheFlyOverWithoutAMissingFile) {
    struct SWay {
        const char* name;
        bool isNoPlayer, isSingleRace, isTimeMode;
        std::size_t computerCars;
    };
    for (const SWay& way : {SWay{"race", false, false, false, 2}, SWay{"time run", false, false, true, 0},
                            SWay{"fly-over", true, true, false, 0}}) {
        SCOPED_TRACE(way.name);
        m_level.reset();
        m_level = std::make_unique<CPLevel>();
        m_level->SetNoPlayer(way.isNoPlayer);
        ASSERT_TRUE(m_level->Load("level2", way.isSingleRace, way.isTimeMode));
        EXPECT_EQ(m_level->GetPlayerCar() != nullptr, !way.isNoPlayer);
        EXPECT_EQ(m_level->GetComputerCars().size(), way.computerCars);
        ASSERT_TRUE(m_level->GetPathSpline() && m_level->GetCPathSpline() && m_level->GetRightSpline());
        // Its own long ring, not level1's.
        EXPECT_NEAR(m_level->GetCPathSpline()->GetTotalLength(), 2 * 420 + 2 * 3.14159 * 60, 15.0);
        ASSERT_EQ(m_level->GetCheckpoints().size(), 3u);
        for (const auto& checkpoint : m_level->GetCheckpoints())
            EXPECT_FLOAT_EQ(checkpoint.value, 24.0f);
        EXPECT_TRUE(m_level->GetFinish());
        std::vector<CPRef<CPGameObject>> trees(m_level->GetStaticObjects().begin(), m_level->GetStaticObjects().end());
        trees.push_back(m_level->GetLand());
        trees.push_back(m_level->GetRoadPhysics());
        for (const CPRef<CPGameObject>& tree : trees)
            EXPECT_EQ(MissingResources(tree), std::vector<std::string>()) << tree->GetName();
        // The road physics is level2's own ring: its terrain reaches out to the long straights.
        float farthest = 0.0f;
        auto* road = dynamic_cast<CPRenderObject*>(m_level->GetRoadPhysics()->FindObject("road")
                                                       ? m_level->GetRoadPhysics()->FindObject("road")->GetRepresentation()
                                                       : m_level->GetRoadPhysics()->GetRepresentation());
        ASSERT_NE(road, nullptr);
        for (const CPVertex& vertex : road->GetVertices())
            farthest = std::max(farthest, std::fabs(vertex.position.x));
        EXPECT_GT(farthest, 270.0f);
    }
    EXPECT_EQ(Log(), "");

    m_gameData->LoadMissionInfo("level2.mis");
    EXPECT_EQ(m_gameData->GetMissionItems().size(), 3u);
    // The mission's checkpoint seconds are the level's own, not figures of an older ring.
    for (const CPMissionItem& item : m_gameData->GetMissionItems())
        EXPECT_FLOAT_EQ(item.value, m_level->GetCheckpoints().front().value);
    for (const char* key : {"north", "south"}) {
        const auto* sources = m_gameData->GetEnemySources(key);
        ASSERT_TRUE(sources) << key;
        EXPECT_EQ(sources->size(), 1u) << key;
    }

    // The fly-over: the camera travels along the centre line, a little above the road.
    auto tasks = std::make_unique<CPTaskKernel>();
    m_level->Start();
    D3DXVECTOR3 first;
    Run(0.5f, [&] { m_level->Update(); });
    first = m_level->GetCamera()->GetEye();
    Run(3.0f, [&] { m_level->Update(); });
    const D3DXVECTOR3 eye = m_level->GetCamera()->GetEye();
    const D3DXVECTOR3 travelled = eye - first;
    EXPECT_GT(D3DXVec3Length(&travelled), 15.0f);
    float range = 60.0f;
    CPLine* near = m_level->GetCPathSpline()->GetFirstNode();
    m_level->GetCPathSpline()->GetClosestPoint(eye, range, 0, near);
    EXPECT_LT(std::fabs(range), 12.0f);
    EXPECT_GT(eye.z, 1.0f);
    EXPECT_LT(eye.z, 8.0f);
    m_level->Stop();
    tasks.reset();
    g_taskKernel = &m_kernel;
    EXPECT_EQ(Log(), "");
}

// The game puts a car back on the racing line ("path") searching from the node tied to the piece
// of the line the car was last found on. A piece that no node begins in is tied to the line's
// first node, beside the start line, and from there the search keeps within reach of the start:
// a car on the far straight would be put back on the near one. Every piece of each level's
// racing line is tied to a node beside it.
TEST_F(SampleLevel, EveryPieceOfEachRacingLineIsTiedToANodeBesideIt) {
    for (const char* level : {"level1", "level2"}) {
        SCOPED_TRACE(level);
        m_level.reset();
        Load(level);
        const CPRef<CPSpline> path = m_level->GetPathSpline();
        ASSERT_TRUE(path);
        float farthest = 0.0f;
        for (const CPSplineSegment& segment : path->GetSegments()) {
            ASSERT_NE(segment.node, nullptr);
            const D3DXVECTOR3 apart = segment.node->centre - (segment.p0 + segment.p3) * 0.5f;
            farthest = std::max(farthest, std::hypot(apart.x, apart.y));
        }
        std::printf("%s: %zu pieces, each tied to a node at most %.1f from its middle\n", level,
                    path->GetSegments().size(), farthest);
        EXPECT_LT(farthest, 15.0f);
    }
}

TEST_F(SampleLevel, CarsSettleOnTheRoadOnAllFourWheels) {
    Load();
    Run(3.0f);
    std::vector<CPPlayerCar*> cars = {m_level->GetPlayerCar()};
    for (const auto& car : m_level->GetComputerCars())
        cars.push_back(car.Get());
    for (CPPlayerCar* car : cars) {
        const D3DXVECTOR3 at = car->GetPosition();
        SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z));
        EXPECT_EQ(car->GetCar()->GetWheelsInContact(), 4);
        EXPECT_GT(at.z, 0.3f);   // above the asphalt at height 0, on its springs
        EXPECT_LT(at.z, 1.5f);
        EXPECT_LT(car->GetCar()->GetSpeed(), 0.2f);
        EXPECT_LT(std::fabs(at.y + 90.0f), 6.0f);   // still on the start straight
    }
}

// Full throttle down the start straight, then a lap steered along the racing line: the speed
// and lap time are the sample's tuning.
TEST_F(SampleLevel, ThePlayersCarAcceleratesDownTheStraightAndDrivesALap) {
    constexpr float CRUISE = 24.0f;   // units a second of the simulation, which runs twice as fast
    Load();
    Run(2.0f);
    CPPlayerCar* car = m_level->GetPlayerCar();
    const D3DXVECTOR3 start = car->GetPosition();
    CPLine* node = m_level->GetPathSpline()->GetFirstNode();
    float steering = 0.0f;
    const auto drive = [&] {
        // Aim at the racing line three nodes ahead of the nearest node.
        float range = 40.0f;
        m_level->GetPathSpline()->GetClosestPoint(car->GetPosition(), range, -3, node);
        const D3DXVECTOR3 to = node->centre - car->GetPosition();
        const D3DXMATRIX& world = car->GetWorldMatrix();
        const D3DXVECTOR3 forward(-world._21, -world._22, 0.0f);
        const float cross = forward.x * to.y - forward.y * to.x;
        const float along = forward.x * to.x + forward.y * to.y;
        // Positive steering turns the car to its left, towards its -x side.
        steering = std::clamp(-std::atan2(cross, along) * 1.5f, -0.5f, 0.5f);
        // A driver who keeps to the speed the bends allow.
        m_physics->SetVehicleControls(car, car->GetCar()->GetSpeed() < CRUISE ? 1.0f : 0.0f, steering);
    };
    m_physics->SetVehicleControls(car, 1.0f, 0.0f);
    Run(3.0f);
    const D3DXVECTOR3 after = car->GetPosition();
    const float speed = car->GetCar()->GetSpeed();
    std::printf("straight: %.1f units in 3 s, speed %.1f units/s of the simulation\n", after.x - start.x, speed);
    EXPECT_GT(after.x - start.x, 30.0f);
    EXPECT_LT(std::fabs(after.y - start.y), 3.0f);
    EXPECT_GT(speed, 8.0f);

    // Round the ring: the car crosses x = 0 on the start straight again after going round.
    float seconds = 0.0f, top = 0.0f, worst = 0.0f;
    bool isPastHalf = false, isHome = false;
    while (seconds < 90.0f && !isHome) {
        Run(0.1f, drive);
        seconds += 0.1f;
        const D3DXVECTOR3 at = car->GetPosition();
        top = std::max(top, car->GetCar()->GetSpeed());
        ASSERT_GT(at.z, -1.0f) << "fell off at " << at.x << ", " << at.y;
        float range = 40.0f;
        CPLine* near = node;
        m_level->GetCPathSpline()->GetClosestPoint(at, range, 0, near);
        worst = std::max(worst, std::fabs(range));
        isPastHalf = isPastHalf || at.y > 60.0f;
        isHome = isPastHalf && at.y < -60.0f && at.x > start.x;
    }
    std::printf("lap: %.1f s of real time, top speed %.1f, widest %.1f from the centre line\n", seconds, top, worst);
    EXPECT_TRUE(isHome) << "still at " << car->GetPosition().x << ", " << car->GetPosition().y;
    EXPECT_LT(worst, 9.0f);   // on the asphalt all the way
}

// A frame of the race as the player sees it after the start: the chase camera behind the
// player's car, the game's sky above the horizon, the road, the land and the car below it.
TEST_F(SampleLevel, ARaceFrameShowsTheSkyTheTrackAndThePlayersCar) {
    Load();
    // The start hands the race's tasks (physics, drivers, the level's frame, the cars) to a
    // kernel of the test's own, which lets go of them before the fixture deletes the physics;
    // the test runs the frames itself.
    auto tasks = std::make_unique<CPTaskKernel>();
    m_level->Start();
    m_level->GetCinemaCamera()->Reset();
    m_level->GetCamera()->SetLookAtMode(false);
    constexpr int WIDTH = 320, HEIGHT = 240;   // the fixture's window
    std::vector<DWORD> pixels;
    m_render->SetSceneHook([&] { pixels = ReadBackBuffer(m_render->GetDevice(), WIDTH, HEIGHT); });
    Run(2.0f, [&] {
        m_level->Update();
        m_render->Update();
    });
    m_render->SetSceneHook(nullptr);
    ASSERT_EQ(pixels.size(), std::size_t(WIDTH) * HEIGHT);
    if (const char* dump = std::getenv("QUELLRUN_FRAME_DUMP")) {
        // The frame as a PPM picture, for a look at what the test saw.
        if (std::FILE* out = std::fopen(dump, "wb")) {
            std::fprintf(out, "P6 %d %d 255\n", WIDTH, HEIGHT);
            for (DWORD p : pixels) {
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, out);
            }
            std::fclose(out);
        }
    }
    struct SRgb {
        int r, g, b;
    };
    const auto at = [&](int x, int y) {
        const DWORD p = pixels[std::size_t(y) * WIDTH + x];
        return SRgb{int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
    };
    // Deep blue at the top, paler down to the horizon, the green land below it.
    const SRgb top = at(WIDTH / 2, 1);
    EXPECT_GT(top.b, 200);
    EXPECT_GT(top.b - top.r, 100);
    int horizon = 0;
    while (horizon < HEIGHT && !(at(4, horizon).g > at(4, horizon).b + 30))
        ++horizon;
    EXPECT_GT(horizon, HEIGHT * 3 / 10);
    EXPECT_LT(horizon, HEIGHT * 7 / 10);
    for (int y = 0; y < horizon; ++y) {
        const SRgb sky = at(4, y);
        EXPECT_TRUE(sky.b > 200 && sky.b >= sky.r) << "row " << y << ": " << sky.r << "," << sky.g << "," << sky.b;
    }
    EXPECT_GT(at(4, horizon - 2).r, top.r + 60);
    // The player's car in its sand paint and the first computer car in its red one where the
    // camera sees them (the second starts behind the player, out of the picture).
    const D3DXMATRIX& viewProjection = m_level->GetCamera()->GetRenderCamera()->GetViewProjection();
    const auto isPaintNear = [&](CPPlayerCar* car, const std::function<bool(const SRgb&)>& isPaint) {
        D3DXVECTOR3 centre = car->GetPosition(), projected;
        centre.z += 0.6f;
        D3DXVec3TransformCoord(&projected, &centre, &viewProjection);
        const int cx = int((projected.x + 1.0f) * 0.5f * WIDTH), cy = int((1.0f - projected.y) * 0.5f * HEIGHT);
        for (int y = std::max(cy - 6, 0); y <= std::min(cy + 6, HEIGHT - 1); ++y)
            for (int x = std::max(cx - 6, 0); x <= std::min(cx + 6, WIDTH - 1); ++x)
                if (isPaint(at(x, y)))
                    return true;
        return false;
    };
    EXPECT_TRUE(isPaintNear(m_level->GetPlayerCar(), [](const SRgb& c) { return c.r > 150 && c.g - c.b > 65; }));
    EXPECT_TRUE(isPaintNear(m_level->GetComputerCars()[0].Get(), [](const SRgb& c) { return c.r > 180 && c.g < 90 && c.b < 90; }));
    m_level->Stop();
    tasks.reset();
    g_taskKernel = &m_kernel;
    EXPECT_EQ(Log(), "");
}

// level2 as the menu's fly-over shows it (no land under the track: the sky has to meet the
// verges) and as its race shows it to a car that has left the road and faces away from it: from
// the first frame on, ground or sky all the way to the horizon, never the black behind them.
TEST_F(SampleLevel, Level2ShowsGroundOrSkyToTheHorizonFromTheFirstFrame) {
    constexpr int WIDTH = 320, HEIGHT = 240;   // the fixture's window
    struct SView {
        const char* name;
        bool isFlyOver;
    };
    for (const SView& view : {SView{"fly-over", true}, SView{"off the road", false}}) {
        SCOPED_TRACE(view.name);
        m_level = std::make_unique<CPLevel>();
        m_level->SetNoPlayer(view.isFlyOver);
        ASSERT_TRUE(m_level->Load("level2", true, false));
        auto tasks = std::make_unique<CPTaskKernel>();
        m_level->Start();
        if (!view.isFlyOver) {
            // On the outer verge of the lower straight, facing out over the land.
            m_level->GetCinemaCamera()->Reset();
            m_level->GetPlayerCar()->SetPosition(D3DXVECTOR3(100.0f, -82.0f, 1.5f));
            m_level->GetPlayerCar()->SetRotation(D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f));
            m_level->GetCamera()->SetHeading(-1.5707964f);
            m_level->GetCamera()->SetLookAtMode(false);
        }
        std::vector<std::vector<DWORD>> frames;
        m_render->SetSceneHook([&] { frames.push_back(ReadBackBuffer(m_render->GetDevice(), WIDTH, HEIGHT)); });
        Run(2.0f, [&] {
            m_level->Update();
            m_render->Update();
        });
        m_render->SetSceneHook(nullptr);
        ASSERT_GE(frames.size(), 2u);
        // The upper three fifths of the picture hold the horizon; the cars and their shadows
        // stay below.
        for (std::size_t f : {std::size_t(0), frames.size() - 1}) {
            ASSERT_EQ(frames[f].size(), std::size_t(WIDTH) * HEIGHT);
            int black = 0;
            for (int i = 0; i < WIDTH * HEIGHT * 3 / 5; ++i) {
                const DWORD p = frames[f][std::size_t(i)];
                black += ((p >> 16) & 0xff) < 24 && ((p >> 8) & 0xff) < 24 && (p & 0xff) < 24 ? 1 : 0;
            }
            EXPECT_EQ(black, 0) << "frame " << f;
        }
        m_level->Stop();
        tasks.reset();
        g_taskKernel = &m_kernel;
        m_level.reset();
    }
    EXPECT_EQ(Log(), "");
}

// Every script of the list compiles (the set-up read the list; a script that does not compile
// leaves a warning), and every screen the scripts create loads with the script its first line
// names, its texture and the fonts of its texts.
TEST_F(SampleLevel, EveryScriptCompilesAndEveryScreenLoadsWithItsScriptTextureAndFonts) {
    for (const auto& row : ReadTable("Data\\Scripts\\list.dat", " "))
        EXPECT_TRUE(m_scripts->GetScript(row[0])) << row[0];
    CPFontManager fonts;
    fonts.LoadFonts();
    const std::map<std::string, std::string> screens = {
        {"gamemenu", "gamemenu"}, {"game_interface", "game_interface"}, {"stripes", "stripes"},
        {"menu", "menu"}, {"saves", "saves"}, {"options", "options"}, {"results", "results"}, {"exit", "exit"}};
    for (const auto& [screen, script] : screens) {
        SCOPED_TRACE(screen);
        CPRef<CPInterface> loaded = new CPInterface();
        loaded->Load(screen, 2);
        ASSERT_TRUE(loaded->GetScript());
        EXPECT_EQ(loaded->GetScript()->GetName(), script);
        EXPECT_EQ(MissingResources(CPRef<CPGameObject>(loaded.Get())), std::vector<std::string>());
    }
    // The in-race display shows its texts; the letterbox its two bands.
    CPRef<CPInterface> display = new CPInterface();
    display->Load("game_interface", 2);
    for (const char* text : {"clock", "countdown", "kills", "life", "message"})
        EXPECT_TRUE(display->FindText(text)) << text;
    CPRef<CPInterface> stripes = new CPInterface();
    stripes->Load("stripes", 3);
    EXPECT_GE(stripes->GetControls().size(), 2u);
    EXPECT_EQ(Log(), "");
}

// The career's screens keep their panels, buttons and texts on the screen at every size a
// player may choose, down to 640 x 480, and every text lies on its panel: the menu's notice on
// its own backing, the keys under the menu on theirs, which the menu shows only from 1024
// pixels wide up.
TEST_F(SampleLevel, TheCareerScreensFitEveryScreenSize) {
    const std::map<std::string, std::string> ownPanels = {
        {"notice", "notice_panel"}, {"keys_title", "keys_panel"}, {"keys", "keys_panel"}};
    const std::set<std::string> wideOnly = {"keys_panel", "keys_title", "keys"};
    CPFontManager fonts;
    fonts.LoadFonts();
    const int savedWidth = g_screenWidth, savedHeight = g_screenHeight;
    for (auto [width, height] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1920, 1080}}) {
      for (const char* screen : {"menu", "saves", "options", "results", "exit"}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " " + screen);
        g_screenWidth = width;
        g_screenHeight = height;
        CPRef<CPInterface> loaded = new CPInterface();
        loaded->Load(screen, 0);
        ASSERT_GE(loaded->GetControls().size(), 3u);
        for (const CPRef<CPWindow>& control : loaded->GetControls()) {
            const CPVertex* quad = control->GetVertices();
            SCOPED_TRACE(control->GetName());
            if (width < 1024 && wideOnly.count(control->GetName()))
                continue;
            EXPECT_GE(control->GetX() + quad[0].position.x, -0.5f);
            EXPECT_GE(control->GetY() + quad[0].position.y, -0.5f);
            EXPECT_LE(control->GetX() + quad[2].position.x, float(width));
            EXPECT_LE(control->GetY() + quad[2].position.y, float(height));
        }
        for (const auto& [name, text] : loaded->GetTexts()) {
            SCOPED_TRACE(name);
            if (width < 1024 && wideOnly.count(name))
                continue;
            const auto own = ownPanels.find(name);
            const CPWindow* panel = loaded->FindControl(own == ownPanels.end() ? "panel" : own->second);
            ASSERT_NE(panel, nullptr);
            const CPVertex* area = panel->GetVertices();
            EXPECT_GE(text.x, panel->GetX() + area[0].position.x);
            EXPECT_GE(text.y, panel->GetY() + area[0].position.y);
            EXPECT_LE(text.x, panel->GetX() + area[2].position.x);
            EXPECT_LE(text.y + 20.0f, panel->GetY() + area[2].position.y);
        }
      }
    }
    g_screenWidth = savedWidth;
    g_screenHeight = savedHeight;
    EXPECT_EQ(Log(), "");
}

}  // namespace
