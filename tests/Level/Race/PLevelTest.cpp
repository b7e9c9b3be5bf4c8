#include "Level/Race/PLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Level/Data/PLevelBranch.h"
#include "Level/LevelTestSupport.h"
#include "Level/Race/PCinemaCamera.h"
#include "Render/PDisplayAdapter.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PQuadTreeNode.h"
#include "Render/PRender.h"
#include "Render/PRenderObject.h"
#include "Sound/NSound.h"
#include "Support/LevelFixtures.h"
#include "Weapons/PWeaponsSystem.h"

TEST(PLevel, FilesSplinesByName) {
    const CPLevelFileData file = levelfixtures::Records(R"(
spline path 0
point 0 0 0
point 100 0 0
spline c_path 0
point 0 0 0
point 0 100 0
spline scenery 0
point 0 0 0
point 10 10 0
spline right 0
point 0 0 0
point -100 0 0
spline path2,5 0
point 0 0 0
point 200 0 0
)");
    CPLevel level;
    EXPECT_EQ(CPLevel::GetInstance(), &level);
    EXPECT_FALSE(level.GetPathSpline());
    level.BuildSplines(file);
    // The last spline named "path" or beginning with it is the path, and the current path.
    ASSERT_TRUE(level.GetPathSpline());
    EXPECT_EQ(level.GetPathSpline()->GetSplineName(), "path2,5");
    EXPECT_EQ(level.GetCurrentPathSpline(), level.GetPathSpline());
    EXPECT_NEAR(level.GetPathSpline()->GetTotalLength(), 400.0f, 0.01f);
    ASSERT_TRUE(level.GetCPathSpline());
    EXPECT_EQ(level.GetCPathSpline()->GetSplineName(), "c_path");
    ASSERT_TRUE(level.GetRightSpline());
    EXPECT_EQ(level.GetRightSpline()->GetSplineName(), "right");
    EXPECT_TRUE(level.GetPathSpline()->HasRing());
}

TEST(PLevel, IsTheRaceStateOfTheLibrariesBelowWhileItExists) {
    {
        CPLevel level;
        ASSERT_EQ(CPRaceState::GetInstance(), &level);
        level.SetSourcePoint("north", D3DXVECTOR3(1, 2, 3));
        EXPECT_EQ(CPRaceState::GetInstance()->GetSourcePoints().at("north").y, 2.0f);
    }
    EXPECT_EQ(CPRaceState::GetInstance(), nullptr);
}

TEST(PLevel, NoSplinesLeaveTheReferencesEmpty) {
    CPLevel level;
    level.BuildSplines(levelfixtures::Records("spline other 0\n"));
    EXPECT_FALSE(level.GetPathSpline());
    EXPECT_FALSE(level.GetCurrentPathSpline());
    EXPECT_FALSE(level.GetCPathSpline());
    EXPECT_FALSE(level.GetRightSpline());
}

// A mesh object with one vertex at (1, 2, 3).
CPRef<CPGameObject> MeshObject(const std::string& name) {
    CPRef<CPGameObject> object = new CPGameObject(name);
    CPRef<CPRenderObject> mesh = new CPRenderObject(object.Get());
    CPVertex vertex;
    vertex.position = D3DXVECTOR3(1, 2, 3);
    mesh->GetVertices().push_back(vertex);
    object->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(mesh));
    return object;
}

D3DXVECTOR3 FirstVertex(const CPGameObject& object) {
    return static_cast<CPRenderObject*>(object.GetRepresentation())->GetVertices().at(0).position;
}

TEST(PLevel, TransformObjectTreeScalesEveryMeshAndDetailLevel) {
    CPRef<CPGameObject> root = MeshObject("root");
    CPRef<CPGameObject> child = MeshObject("child");
    CPRef<CPGameObject> base = MeshObject("base");
    CPRef<CPGameObject> detail = MeshObject("detail");
    root->AddChild(child);
    root->AddLevelOfDetail(base, 0);
    root->AddLevelOfDetail(detail, 50);
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, 2, 3, 4);
    TransformObjectTree(*root, scaling);
    for (const CPRef<CPGameObject>& object : {root, child, detail}) {
        SCOPED_TRACE(object->GetName());
        EXPECT_EQ(FirstVertex(*object), D3DXVECTOR3(2, 6, 12));
    }
    // The first detail entry stands for the object itself and is passed over.
    EXPECT_EQ(FirstVertex(*base), D3DXVECTOR3(1, 2, 3));
}

// ---- Load, set-up, start and stop over a recording model library

namespace {

using leveltest::LevelFixture;

// Every kind of record the loader tells apart by name.
const char* const NAMES_SOURCE = R"(
lights 3
object player2 0 -20 1 0 0 0.7071068 0.7071068
object enemy_buggy1 5 -20 1 0 0 0 1
object enemy2 10 -20 1 0 0 0 1
object "checkpoint3,15.5" 50 0 0 0 0 0 1
object checkpoint_a4 100 50 0 0 0 0.3826834 0.9238795
object chk3_arrowgate 60 0 0 0 0 0 1
object chk3_other 61 0 0 0 0 0 1
object chk12x 70 0 0 0 0 0 1
object src_north3 0 300 0 0 0 0 1
object stolb_start_left 0 -5 0 0 0 0 1
object stolb_start_right 0 5 0 0 0 0 1
object arrow_blue_b 20 30 0 0 0 0 1
object finish 0 0 0 0 0 0 1
object hit 5 5 0 0 0 0 1
object tree12 40 40 0 0.1 0.2 0.3 0.9 2 2 3
spline path 0
point 0 0 0
point 100 0 0
point 100 100 0
spline c_path 0
point 0 0 0
point 100 0 0
point 100 100 0
)";

const char* const CAMERA_DESCRIPTION =
    "<camera distance='6.5' height='2.5' angle='30' fov='60' blur='0.2'/>"
    "<camera2 distance='9' height='3' fov='55'/><camera3 distance='4' height='1' blur='0.4'/>";

class PLevelLoadTest : public LevelFixture {};

TEST_F(PLevelLoadTest, PlacesEveryRecordByItsName) {
    WriteLevel("level7", NAMES_SOURCE);
    m_gameData->SetPlayerName("buggy");
    m_gameData->SetPlayerType(CPPlayerCar::KIND_PLAYER | CPPlayerCar::KIND_NIGHT);
    CarModel("buggy.rdf", CAMERA_DESCRIPTION);
    CarModel("buggy_enemy1.rdf", "<camera distance='1' height='2' angle='3' min='4.9' max='12'/>");
    ASSERT_TRUE(Load("level7", true));
    CPLevel& level = *m_level;

    // Constants of levels 7 to 12; sky, record model and the road physics by number.
    EXPECT_EQ(level.GetLevelNumber(), 7);
    EXPECT_EQ(level.GetMedalThresholds(), (std::array<float, 3>{8.0f, 4.0f, 0.0f}));
    EXPECT_EQ(level.GetEliminationInterval(), 30.0f);
    EXPECT_EQ(level.GetEliminationTimer(), 30.0f);
    EXPECT_TRUE(FindRequest("road_phys7.rdf"));
    EXPECT_EQ(FindRequest("road_phys7.rdf")->layerKey, 19);
    EXPECT_EQ(FindRequest("level7.rdf")->layerKey, 0);
    EXPECT_EQ(FindRequest("land.rdf")->layerKey, 17);

    // Level objects: layer 20, conjugate rotation, scale applied to meshes only.
    const leveltest::ModelRequest* tree = FindRequest("tree.rdf");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->layerKey, 20);
    EXPECT_FALSE(tree->isMaterialFlag);
    const std::vector<CPRef<CPGameObject>>& statics = level.GetStaticObjects();
    auto found = std::find_if(statics.begin(), statics.end(), [](auto& o) { return o->GetName() == "tree.rdf"; });
    ASSERT_NE(found, statics.end());
    EXPECT_EQ((*found)->GetOrientation(), D3DXQUATERNION(-0.1f, -0.2f, -0.3f, 0.9f));
    EXPECT_EQ((*found)->GetPosition(), D3DXVECTOR3(40, 40, 0));
    EXPECT_TRUE((*found)->IsActive());
    EXPECT_FALSE(FindRequest("stolb_start_left.rdf")) << "posts only give positions";

    ASSERT_EQ(level.GetCheckpoints().size(), 2u);
    EXPECT_EQ(level.GetCheckpoints()[0].value, 15.5f);
    EXPECT_EQ(level.GetCheckpoints()[0].object->GetName(), "checkpoint.rdf");
    EXPECT_FALSE(level.GetCheckpoints()[0].object->IsVisible());
    EXPECT_EQ(level.GetCheckpoints()[1].value, 0.0f);
    EXPECT_EQ(level.GetCheckpoints()[1].object->GetName(), "checkpoint_a.rdf");
    EXPECT_EQ(level.GetCurrentCheckpoint(), -1);
    ASSERT_EQ(level.GetArrows().size(), 1u);
    ASSERT_TRUE(level.GetFinish());
    EXPECT_EQ(level.GetHitObjects().size(), 1u);

    // Numbered objects: hidden; a key keeps its first object; chk12x asks for ".rdf".
    const auto& numbered = level.GetNumberedObjects();
    ASSERT_EQ(numbered.size(), 2u);
    EXPECT_EQ(numbered.at(3).object->GetName(), "arrowgate.rdf");
    EXPECT_FALSE(numbered.at(3).object->IsVisible());
    EXPECT_EQ(numbered.at(12).object->GetName(), ".rdf");
    EXPECT_EQ(level.GetSourcePoints().at("north"), D3DXVECTOR3(0, 300, 0));

    // Start line from the posts: left minus right, and their midpoint.
    EXPECT_EQ(level.GetStartLine(), D3DXVECTOR3(0, -10, 0));
    EXPECT_EQ(level.GetStartLineCentre(), D3DXVECTOR3(0, 0, 0));
    // Start point: the centre path at distance 0, raised by 4.
    EXPECT_EQ(level.GetStartPoint(), D3DXVECTOR3(0, 0, 4));

    // Cars: single race takes the player's model for the computer cars, which keep side bits 0
    // for "buggy"; +2 z for them, +6 z for the player, rotations as read.
    ASSERT_EQ(level.GetComputerCars().size(), 2u);
    EXPECT_EQ(level.GetCarModelFiles(), (std::vector<std::string>{"buggy_enemy1.rdf", "buggy_enemy2.rdf"}));
    EXPECT_TRUE(FindRequest("buggy_enemy1.rdf")->isMaterialFlag);
    EXPECT_EQ(level.GetComputerCars()[0]->GetPosition(), D3DXVECTOR3(5, -20, 3));
    EXPECT_EQ(level.GetComputerCars()[0]->GetCarKind(), 0);
    EXPECT_TRUE(m_physics->IsDriven(level.GetComputerCars()[0].Get()));
    EXPECT_TRUE(level.GetComputerCars()[0]->GetCar());
    // A computer car's "camera" element: its driver limits, truncated.
    EXPECT_EQ(level.GetDriverLimits()[0], (std::array<int, 2>{4, 12}));
    CPPlayerCar* player = level.GetPlayerCar();
    ASSERT_TRUE(player);
    EXPECT_EQ(player, level.GetPlayerCarRef().Get());
    EXPECT_EQ(player->GetModelName(), "buggy");
    EXPECT_EQ(player->GetPosition(), D3DXVECTOR3(0, -20, 7));
    EXPECT_EQ(player->GetOrientation(), D3DXQUATERNION(0, 0, 0.7071068f, 0.7071068f));
    EXPECT_EQ(player->GetCarKind(), CPPlayerCar::KIND_PLAYER | CPPlayerCar::KIND_NIGHT);
    EXPECT_TRUE(player->GetCar());
    EXPECT_TRUE(m_physics->IsDriven(player));
    EXPECT_EQ(level.GetRecordCarName(), "buggy");
    EXPECT_EQ(level.GetPlayerLine(), level.GetPathSpline()->GetFirstNode());

    // Drivers: five main ones, route 0 on the path's first node for each car.
    ASSERT_EQ(m_drivers->GetMainDrivers().size(), 5u);
    EXPECT_EQ(m_drivers->GetDriver(1)->GetRoute(0), level.GetPathSpline()->GetFirstNode());
    EXPECT_EQ(m_drivers->GetDriver(2)->GetRoute(0), nullptr);

    // Camera set-up from the description; "camera"'s angle of 30 degrees turns the chase camera.
    ASSERT_TRUE(level.GetCamera());
    EXPECT_FLOAT_EQ(level.GetCamera()->GetAngle(), 0.5235988f);
    EXPECT_EQ(level.GetCameraDistance(), 6.5f);
    EXPECT_EQ(level.GetCameraHeight(), 2.5f);
    EXPECT_EQ(level.GetCameraSetup().camera2Distance, 9.0f);
    EXPECT_EQ(level.GetCameraSetup().camera3Blur, 0.4f);
    EXPECT_EQ(level.GetFieldOfView(0), 60.0f);
    EXPECT_EQ(level.GetFieldOfView(1), 55.0f);
    EXPECT_EQ(level.GetCamera()->GetTargetDistance(), 6.5f);
    // Facing +y turned a quarter about z: (0, -1, 0) becomes (1, 0, 0), heading 0.
    EXPECT_NEAR(level.GetCamera()->GetHeading(), 0.0f, 1e-6f);
    EXPECT_TRUE(level.GetCinemaCamera());

    // The game data: player round counter 1 with a zero first round.
    EXPECT_EQ(m_gameData->GetRoundTimes().roundCounter, 1);
}

TEST_F(PLevelLoadTest, CameraAnglesInReadingOrder) {
    WriteLevel("track", "object player 0 0 0 0 0 0 1\n");
    m_gameData->SetPlayerName("zil_130_");
    CarModel("zil_130_.rdf", "<camera distance='5'/>");
    ASSERT_TRUE(Load("track"));
    EXPECT_FLOAT_EQ(m_level->GetCamera()->GetAngle(), -1.5707964f);
    // Without posts the start line and its centre are zero.
    EXPECT_EQ(m_level->GetStartLine(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(m_level->GetStartLineCentre(), D3DXVECTOR3(0, 0, 0));
    // Facing along -y: arccos(0) with y -1 below 0 gives -pi / 2.
    EXPECT_NEAR(m_level->GetCamera()->GetHeading(), -1.5707964f, 1e-6f);

    // "camera2" is read after "camera": its angle turns the chase camera last.
    CarModel("zil_130_.rdf", "<camera angle='30'/><camera2 angle='-45'/>");
    ASSERT_TRUE(Load("track"));
    EXPECT_FLOAT_EQ(m_level->GetCamera()->GetAngle(), -45.0f * 0.017453292f);
    EXPECT_EQ(m_level->GetCameraAngle(), 30.0f);
    EXPECT_EQ(m_level->GetCamera2Angle(), -45.0f);
}

TEST_F(PLevelLoadTest, ComputerCarModelsByNameAndLevel) {
    std::string enemies;
    for (int i = 0; i < 6; ++i)
        enemies += "object enemy" + std::to_string(i) + " 0 0 0 0 0 0 1\n";
    WriteLevel("level12", "object player 0 0 0 0 0 0 1\n" + enemies);
    // Level 12 draws from the first seven names: never "truck", and each name once.
    for (DWORD seed = 1; seed <= 40; ++seed) {
        m_clock = seed * 7919u;
        ASSERT_TRUE(Load("level12"));
        const std::vector<std::string>& files = m_level->GetCarModelFiles();
        ASSERT_EQ(files.size(), 5u) << "at most five starts";
        std::set<std::string> names;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string name = files[i].substr(0, files[i].find("_enemy"));
            EXPECT_NE(name, "truck");
            EXPECT_EQ(files[i], name + "_enemy" + std::to_string(i + 1) + ".rdf");
            names.insert(name);
            EXPECT_EQ(m_level->GetComputerCars()[i]->GetCarKind(), 0);
        }
        EXPECT_EQ(names.size(), 5u);
    }

    // Single race with uaz: each car hides "light" and gets side bits 1; volswagen_toureg
    // hides both halos and gets 2.
    struct Case {
        const char* car;
        std::vector<std::string> hidden;
        int kind;
    };
    for (const Case& c : {Case{"uaz", {"light"}, 1}, Case{"volswagen_toureg", {"halo", "halo_blend"}, 2},
                          Case{"buggy", {}, 0}}) {
        SCOPED_TRACE(c.car);
        m_gameData->SetPlayerName(c.car);
        const std::vector<std::string> parts = {"light", "halo", "halo_blend"};
        for (int i = 1; i <= 5; ++i)
            CarModel(std::string(c.car) + "_enemy" + std::to_string(i) + ".rdf", "", parts);
        CarModel(std::string(c.car) + ".rdf", "", parts);
        ASSERT_TRUE(Load("level12", true));
        std::vector<CPPlayerCar*> cars;
        for (const CPRef<CPPlayerCar>& car : m_level->GetComputerCars())
            cars.push_back(car.Get());
        for (CPPlayerCar* car : cars)
            EXPECT_EQ(car->GetCarKind(), c.kind);
        cars.push_back(m_level->GetPlayerCar());
        for (CPPlayerCar* car : cars)
            for (const std::string& part : parts) {
                const bool isHidden = std::find(c.hidden.begin(), c.hidden.end(), part) != c.hidden.end();
                EXPECT_EQ(car->FindObject(part)->IsVisible(), !isHidden) << part;
            }
    }
}

TEST_F(PLevelLoadTest, TimeDemoAndNoPlayerModes) {
    WriteLevel("level3", "object player 1 2 3 0 0 0 1\nobject enemy1 0 0 0 0 0 0 1\n");
    WriteLevel("level0x", "object player 1 2 3 0 0 0 1\n");
    m_gameData->SetPlayerName("bmw");
    m_gameData->GetLevelRecord(3)->carName = "audi_tt";

    // Time mode: no computer cars, the record car model loaded.
    ASSERT_TRUE(Load("level3", false, true));
    EXPECT_TRUE(m_level->GetComputerCars().empty());
    ASSERT_TRUE(FindRequest("audi_tt_.rdf"));
    EXPECT_EQ(FindRequest("audi_tt_.rdf")->layerKey, 20);
    EXPECT_TRUE(m_level->GetRecordCarModel());
    EXPECT_TRUE(m_level->GetPlayerCar());

    // A level outside 1 to 18 has no record to look at in time mode.
    m_requests.clear();
    ASSERT_TRUE(Load("level0x", false, true));
    EXPECT_FALSE(m_level->GetRecordCarModel());
    EXPECT_EQ(RequestedFiles()[0], "level0x.rdf") << "nothing before the level model";

    // Demo mode: the player's car loads its "_enemy" model and is the last computer car.
    g_rolling = 1;
    m_requests.clear();
    ASSERT_TRUE(Load("level3"));
    EXPECT_TRUE(m_level->IsDemo());
    EXPECT_TRUE(FindRequest("bmw_enemy.rdf"));
    EXPECT_FALSE(FindRequest("bmw.rdf"));
    ASSERT_EQ(m_level->GetComputerCars().size(), 2u);
    EXPECT_EQ(m_level->GetComputerCars().back().Get(), m_level->GetPlayerCar());
    EXPECT_EQ(m_level->GetCarModelFiles().back(), "bmw");
    g_rolling = 0;

    // Without a player: no cars at all.
    ASSERT_TRUE(Load("level3", true, false, true));
    EXPECT_FALSE(m_level->GetPlayerCar());
    EXPECT_TRUE(m_level->GetComputerCars().empty());
    EXPECT_TRUE(m_level->GetCinemaCamera());
}

TEST_F(PLevelLoadTest, EnemyStartsWithoutAPathGetNoRoute) {
    WriteLevel("flat", "object player 0 0 0 0 0 0 1\nobject enemy1 0 0 0 0 0 0 1\n");
    ASSERT_TRUE(Load("flat"));
    ASSERT_EQ(m_level->GetComputerCars().size(), 1u);
    EXPECT_EQ(m_drivers->GetDriver(0)->GetRoute(0), nullptr);
    EXPECT_EQ(m_level->GetPlayerLine(), nullptr);
}

TEST_F(PLevelLoadTest, LandQuadAndTrees) {
    WriteLevel("track", "object player 0 0 0 0 0 0 1\nobject rock 10 0 0 0 0 0 1\nobject rock 20 0 0 0 0 0 1\n");
    m_models["land.rdf"] = [] {
        CPRef<CPGameObject> land = new CPGameObject("land");
        land->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(new CPRenderObject(land.Get())));
        return land;
    };
    g_plane = 0.5f;
    g_quadlevels = 0;
    ASSERT_TRUE(Load("track"));
    auto* mesh = dynamic_cast<CPRenderObject*>(m_level->GetLand()->GetRepresentation());
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->GetVertices().size(), 4u);
    const CPVertex& corner = mesh->GetVertices()[2];
    EXPECT_EQ(corner.position, D3DXVECTOR3(1500, 1500, -0.6f));
    EXPECT_EQ(corner.normal, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(corner.diffuse, 0xffffffffu);
    EXPECT_EQ(corner.u, 1.0f);
    EXPECT_EQ(corner.v, 1.0f);
    EXPECT_EQ(corner.u2, 600.0f);
    EXPECT_EQ(corner.v2, 600.0f);
    EXPECT_EQ(mesh->GetVertices()[1].u2, 600.0f);
    EXPECT_EQ(mesh->GetVertices()[1].v2, 0.0f);
    EXPECT_EQ(mesh->GetIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(m_physics->GetExtraTerrainMeshes().size(), 1u);
    EXPECT_EQ(m_physics->GetExtraTerrainMeshes()[0].Get(), mesh);
    // The branch tree over the two rocks; no quadtree.
    ASSERT_TRUE(m_level->GetBranchTree());
    EXPECT_EQ(m_level->GetBranchTree()->GetMembers().size(), 2u);
    EXPECT_FALSE(m_level->GetQuadTree());
    EXPECT_EQ(m_level->GetCamera()->GetLevelTree(), m_level->GetBranchTree().Get());

    // quadlevels != 0: the quadtree instead, bounds half the extent.
    g_plane = 0.0f;
    g_quadlevels = 2;
    m_requests.clear();
    ASSERT_TRUE(Load("track"));
    EXPECT_FALSE(FindRequest("land.rdf"));
    EXPECT_FALSE(m_level->GetBranchTree());
    ASSERT_TRUE(m_level->GetQuadTree());
    ASSERT_TRUE(m_level->GetQuadTree()->GetBounds());
}

TEST_F(PLevelLoadTest, BadFilesFailCleanlyAndStartAndStopStillWork) {
    const std::string bytes = levelfixtures::Bytes(NAMES_SOURCE);
    WriteLevelBytes("truncated", bytes.substr(0, bytes.size() - 5));
    std::string corrupt = bytes;
    corrupt[16 + 4 + 4 + 48 + 56 + 4 + 3] = 0x7f;   // the first object name's length, high byte
    WriteLevelBytes("corrupt", corrupt);
    for (const char* name : {"missing", "truncated", "corrupt"}) {
        SCOPED_TRACE(name);
        m_requests.clear();
        EXPECT_FALSE(Load(name));
        // Nothing placed: no objects, cars, camera, splines; only the cinema camera.
        EXPECT_TRUE(m_requests.empty());
        EXPECT_FALSE(m_level->GetCamera());
        EXPECT_FALSE(m_level->GetPlayerCar());
        EXPECT_TRUE(m_level->GetComputerCars().empty());
        EXPECT_FALSE(m_level->GetPathSpline());
        EXPECT_TRUE(m_level->GetCinemaCamera());

        // Start keeps what scripts wait for, and skips what needs the missing car.
        Sent("gamemenu");
        m_level->Start();
        EXPECT_EQ(Sent("gamemenu"), (std::vector<std::string>{"set_money 0.00", "init_game_interface"}));
        EXPECT_TRUE(Sent("stripes").empty());
        EXPECT_FALSE(m_level->GetCinemaCamera()->IsActive());
        // The race's frames find nothing to drive, draw or count.
        for (float seconds : {0.05f, 0.0f, 0.5f})
            Frame(seconds);
        EXPECT_EQ(m_gameData->GetRoundTimes().roundCounter, 1);
        EXPECT_EQ(m_level->GetFinisherSlots(), (std::array<int, 3>{-1, -1, -1}));
        m_level->Stop();
        EXPECT_TRUE(m_level->IsStopped());
    }
}

TEST_F(PLevelLoadTest, StartAndStopWithAPlayer) {
    WriteLevel("level1", NAMES_SOURCE);
    m_gameData->SetPlayerName("buggy");
    CarModel("buggy.rdf", CAMERA_DESCRIPTION);
    m_gameData->SetMoney(12.5f);
    m_gameData->SetRoundTime(42.0f);
    m_gameData->SetLevelStarted(true);
    ASSERT_TRUE(Load("level1"));
    // The per-car records that exist take the round time in their first five rounds; Start
    // makes none.
    m_gameData->GetCarRoundTimes("2").roundTimes.assign(6, 1.0f);
    m_gameData->GetCarRoundTimes("7").roundTimes.assign(3, 1.0f);
    const std::size_t records = m_gameData->GetAllCarRoundTimes().size();
    Sent("gamemenu");
    m_level->Start();
    EXPECT_EQ(m_gameData->GetAllCarRoundTimes().size(), records);
    EXPECT_EQ(m_gameData->GetCarRoundTimes("2").roundTimes, (std::vector<float>{42, 42, 42, 42, 42, 1}));
    EXPECT_EQ(m_gameData->GetCarRoundTimes("7").roundTimes, (std::vector<float>{42, 42, 42}));

    // Tasks in the kernel: drivers 100, physics 400, the updater 500.
    std::vector<std::pair<std::string, int>> tasks;
    for (const CPRef<CPTask>& task : m_kernel->GetActiveTasks())
        if (task->GetPriority() != 200)
            tasks.emplace_back(task->GetClassName(), task->GetPriority());
    EXPECT_EQ(tasks, (std::vector<std::pair<std::string, int>>{
                         {"AI_Task", 100}, {"CPPhysics", 400}, {"CPObjUpdater", 500}}));
    EXPECT_FALSE(m_level->IsStopped());
    EXPECT_EQ(m_level->GetLevelTime(), 600.0f);
    EXPECT_EQ(m_level->GetCurrentNumberedEntry()->first, 3);
    EXPECT_EQ(m_level->GetFinisherSlots(), (std::array<int, 3>{-1, -1, -1}));
    EXPECT_TRUE(m_level->GetLevelModel()->IsActive());

    EXPECT_EQ(Sent("gamemenu"), (std::vector<std::string>{"set_money 12.50", "init_game_interface"}));
    EXPECT_EQ(Sent("game_interface"), (std::vector<std::string>{"set_active false"}));
    EXPECT_EQ(Sent("stripes"), (std::vector<std::string>{"set_active true"}));
    CPCinemaCamera* cinema = m_level->GetCinemaCamera();
    ASSERT_EQ(cinema->GetShots().size(), 1u);
    EXPECT_EQ(cinema->GetShots()[0].caption, "controls");
    EXPECT_EQ(cinema->GetShots()[0].targetCar, m_level->GetPlayerCar());
    EXPECT_TRUE(cinema->IsActive());
    EXPECT_TRUE(m_level->GetPlayerCar()->IsLocked());

    CPRef<CPObjUpdater> updater = m_level->GetUpdater();
    m_level->Stop();
    EXPECT_TRUE(m_level->IsStopped());
    EXPECT_FALSE(m_level->GetCinemaCamera());
    EXPECT_FALSE(m_level->GetCells());
    EXPECT_TRUE(m_level->GetComputerCars().empty());
    EXPECT_FALSE(m_level->GetPlayerCar()->IsActive());
    EXPECT_FALSE(m_level->GetLevelModel()->IsActive());
    EXPECT_FALSE(m_level->IsExtraCarsOn());
    EXPECT_TRUE(m_drivers->GetMainDrivers().empty());
    EXPECT_FALSE(m_drivers->IsRunning());
    EXPECT_FALSE(updater->IsRunning());
    EXPECT_FALSE(m_physics->GetSimulator());
    EXPECT_FALSE(m_gameData->IsLevelStarted());
    EXPECT_EQ(g_timeScale, 1.0f);

    // The cell grid is gone: the range query must not reach it.
    CPGameObjectSet found;
    m_level->CollectObjectsInRange(m_level->GetPlayerCar()->GetPosition(), 5.0f, found);
    // A second Stop changes nothing.
    m_level->Stop();
}

TEST_F(PLevelLoadTest, StopReleasesTheFlyingShotsAndRestoresTheSoundPitch) {
    WriteLevel("level1", NAMES_SOURCE);
    m_gameData->SetPlayerName("buggy");
    CarModel("buggy.rdf", CAMERA_DESCRIPTION);
    ASSERT_TRUE(Load("level1"));
    m_level->Start();
    CPRef<CPWeaponsSystem> weapons = new CPWeaponsSystem();
    const std::string table = "box simple box;player;0;0;x;none\n";
    weapons->ReadTable(table.data(), table.size());
    weapons->Fire("box", D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0), -1.0f, nullptr, nullptr);
    ASSERT_EQ(weapons->GetActiveShots().size(), 1u);
    // A slow-motion pick-up was running.
    g_timeScale = 0.5f;
    SetSoundPitch(0.5f);
    m_level->Stop();
    EXPECT_TRUE(weapons->GetActiveShots().empty());
    EXPECT_EQ(weapons->FindPool("box")->size(), 1u);
    EXPECT_EQ(g_soundPitch, 1.0f);
}

TEST_F(PLevelLoadTest, StartWithoutAPlayerActivatesOnlyTheLevelModel) {
    WriteLevel("level1", NAMES_SOURCE);
    ASSERT_TRUE(Load("level1", true, false, true));
    m_level->Start();
    EXPECT_EQ(m_kernel->GetActiveTasks().size() >= 3u, true);
    EXPECT_TRUE(m_level->GetLevelModel()->IsActive());
    EXPECT_EQ(Sent("gamemenu"), (std::vector<std::string>{"set_money 0.00", "init_game_interface"}));
    EXPECT_TRUE(m_level->GetCinemaCamera()->GetShots().empty());
    EXPECT_EQ(m_gameData->GetCarRoundTimes("0").roundTimes[0], 0.0f);
}

TEST_F(PLevelLoadTest, DeletingARunningLevelStopsIt) {
    WriteLevel("level1", NAMES_SOURCE);
    ASSERT_TRUE(Load("level1"));
    m_level->Start();
    CPRef<CPObjUpdater> updater = m_level->GetUpdater();
    ASSERT_TRUE(updater->IsRunning());
    m_level.reset();
    EXPECT_FALSE(updater->IsRunning());
    EXPECT_FALSE(m_drivers->IsRunning());
    EXPECT_FALSE(m_physics->GetSimulator());
    // The kernel unlinks the stopped tasks on its next walk; none names the deleted level.
    EXPECT_EQ(CPLevel::GetInstance(), nullptr);
}

TEST_F(PLevelLoadTest, RangeQueriesAreSets) {
    WriteLevel("level1", "object player 500 500 0 0 0 0 1\nobject rock 10 0 0 0 0 0 1\n");
    m_models["rock.rdf"] = [] {
        CPRef<CPGameObject> rock = new CPGameObject("rock");
        rock->GetOwnBox().SetHalfSize(D3DXVECTOR3(1, 1, 1));
        rock->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(new CPRenderObject(rock.Get())));
        return rock;
    };
    ASSERT_TRUE(Load("level1"));
    CPRef<CPGameObject> far = new CPGameObject("far");
    far->SetPosition(D3DXVECTOR3(12, 0, 0));
    far->GetOwnBox().SetHalfSize(D3DXVECTOR3(1, 1, 1));
    far->UpdateTransforms();
    // The tree's rock, once even when asked through two routes; the far player car is left out.
    m_level->GetThirdObjects().push_back(m_level->GetStaticObjects()[0]);
    m_level->GetThirdObjects().push_back(far);
    CPGameObjectSet found;
    m_level->CollectObjectsInRange(D3DXVECTOR3(10, 0, 0), 3.0f, found);
    EXPECT_EQ(found.size(), 2u);
    EXPECT_TRUE(found.count(m_level->GetStaticObjects()[0]));
    EXPECT_TRUE(found.count(far));

    const float a[3] = {1, 0, -11}, b[3] = {1, 0, -13};
    CPGameObjectSet between;
    m_level->CollectObjectsBetweenLines(a, b, between);
    ASSERT_EQ(between.size(), 1u);
    EXPECT_EQ(between.begin()->Get(), far.Get());
}

TEST_F(PLevelLoadTest, ExtraCarsWithFiveOrFewerOnlySetTheFlags) {
    WriteLevel("level1", "object player 0 0 0 0 0 0 1\nobject enemy 0 0 0 0 0 0 1\n");
    m_gameData->SetTransportCount(0);
    ASSERT_TRUE(Load("level1"));
    const D3DXVECTOR3 before = m_level->GetComputerCars()[0]->GetPosition();
    m_level->ClearEventFlag();
    m_drivers->SetSecondGroup(true);
    m_level->SpawnExtraCars();
    EXPECT_TRUE(m_level->IsExtraCarsOn());
    EXPECT_FALSE(m_drivers->IsSecondGroup()) << "no extra drivers";
    EXPECT_EQ(m_level->GetComputerCars()[0]->GetPosition(), before);
}

}  // namespace

// ---- On Bullet: a tool-made level with a road and a car

namespace {

class PLevelBulletTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        UseBulletOnAFlatRoad();
        CarModel("buggy.rdf", CAMERA_DESCRIPTION);
    }
};

TEST_F(PLevelBulletTest, ACarSettlesOnTheRoad) {
    WriteLevel("track", R"(
object player 0 40 0 0 0 0 1
spline path 0
point -50 -50 0
point 50 -50 0
point 50 50 0
)");
    ASSERT_TRUE(Load("track"));
    m_level->Start();
    CPPlayerCar* car = m_level->GetPlayerCar();
    ASSERT_TRUE(car);
    EXPECT_EQ(car->GetPosition().z, 6.0f);
    EXPECT_EQ(m_level->GetPlayerCarSpeed(), 0.0f);
    // The cinema shot locks the car; the scripts unlock it when the countdown ends.
    car->SetLocked(false);
    bool wasMoving = false;
    for (int i = 0; i < 600; ++i) {
        g_deltaTime = CPPhysics::STEP / 2.0f;
        m_physics->Update();
        ++g_frameCount;
        wasMoving = wasMoving || m_level->GetPlayerCarSpeed() > 1.0f;
    }
    EXPECT_TRUE(wasMoving) << "the fall shows in the speed the blur reads";
    // Front springs give 140 x depth and rear ones 150 x depth, each carrying a quarter of 58 x 8.
    const float front = 58.0f * 8.0f / (4 * 140.0f), rear = 58.0f * 8.0f / (4 * 150.0f);
    EXPECT_NEAR(car->GetPosition().z, 1.5f - (front + rear) / 2.0f, 0.05f);
    EXPECT_NEAR(car->GetPosition().x, 0.0f, 0.05f);
    EXPECT_NEAR(car->GetPosition().y, 40.0f, 0.05f);
    EXPECT_EQ(car->GetCar()->GetWheelsInContact(), 4);
    EXPECT_LT(m_level->GetPlayerCarSpeed(), 0.05f);
    // The path was fitted to the road.
    EXPECT_EQ(m_level->GetPathSpline()->GetFirstNode()->start.z, 0.0f);
}

// The race's first frame takes no physics step, so no terrain query has run: an unlocked
// computer car must not take its empty candidate count for "no ground" and be reset onto the
// path (the diagonal of this track passes (20.7, 20.7)). A car placed beyond the ground is still
// put back once the physics has looked.
TEST_F(PLevelBulletTest, ComputerCarsStayOnTheirGridPlacesThroughTheFirstFrames) {
    CarModel("buggy_enemy1.rdf");
    CarModel("buggy_enemy2.rdf");
    WriteLevel("track", R"(
object player 0 40 0 0 0 0 1
object enemy1 10 40 0 0 0 0 1
object enemy2 150 150 0 0 0 0 1
spline path 0
point -50 -50 0
point 50 -50 0
point 50 50 0
)");
    ASSERT_TRUE(Load("track", true));
    m_level->Start();
    const std::vector<CPRef<CPPlayerCar>>& cars = m_level->GetComputerCars();
    ASSERT_EQ(cars.size(), 2u);
    CPPlayerCar& onGrid = *cars[0];
    CPPlayerCar& offGround = *cars[1];
    ASSERT_FALSE(onGrid.IsLocked()) << "the fault needs an unlocked car";
    for (int frame = 0; frame < 30; ++frame) {
        // Start left the frame time at 0 for the first frame.
        if (frame > 0)
            g_deltaTime = CPPhysics::STEP;
        m_physics->Update();
        m_level->Update();
        ++g_frameCount;
        SCOPED_TRACE(frame);
        ASSERT_NEAR(onGrid.GetPosition().x, 10.0f, 0.05f);
        ASSERT_NEAR(onGrid.GetPosition().y, 40.0f, 0.05f);
    }
    EXPECT_LT(std::hypot(offGround.GetPosition().x, offGround.GetPosition().y), 100.0f)
        << "the car beyond the road was put back on the track";
}

// A ring the test car drives round at full throttle with a fixed right turn: its circle (centre
// (4.9, 4.85), radius 63.3 on the flat road) as 48 points written clockwise, the way the car
// drives: the nodes' order is the race direction. The start posts stand across the ring at its
// left-most point, just ahead of the car's start.
std::string RingSource() {
    std::string source = "object player -60 0 0 0 0 1 0\n"
                         "object stolb_start_left -52.4 4.85 0 0 0 0 1\n"
                         "object stolb_start_right -64.4 4.85 0 0 0 0 1\n"
                         "spline path 0\n";
    for (int i = 0; i < 48; ++i) {
        const double angle = -2.0 * 3.14159265358979 * i / 48.0;
        source += "point " + std::to_string(4.9 + 63.3 * std::cos(angle)) + " " +
                  std::to_string(4.85 + 63.3 * std::sin(angle)) + " 0\n";
    }
    return source;
}

TEST_F(PLevelBulletTest, ACarUnderFixedControlsDrivesALapAndFinishes) {
    CarModel("buggy.rdf", std::string(CAMERA_DESCRIPTION) +
                              "<physics><params><acceleration front='20'/></params></physics>");
    WriteLevel("ring", RingSource());
    m_gameData->SetRoundCount(1);
    ASSERT_TRUE(Load("ring"));
    m_level->Start();
    m_level->SetRaceRunning(true);
    const int pointCount = m_level->GetProgress().GetPointCount();
    ASSERT_GE(pointCount, 30) << "a lap must be more than the last 20 points";
    const int finish = m_level->GetProgress().GetFinishPoint();
    ASSERT_NE(finish, -1);
    CPPlayerCar* car = m_level->GetPlayerCar();
    car->SetLocked(false);
    Sent("game_interface");

    int lapFrame = -1;
    int highestPoint = -1;
    for (int frame = 0; frame < 3000 && lapFrame < 0; ++frame) {
        car->SetControls(1.0f, 0.05f);
        g_deltaTime = CPPhysics::STEP;
        m_physics->Update();
        m_level->Update();
        ++g_frameCount;
        highestPoint = std::max(highestPoint, m_level->GetProgress().GetPlayerPreviousPoint());
        if (m_level->GetFinisherSlots()[0] == CPRaceProgress::PLAYER)
            lapFrame = frame;
    }
    ASSERT_GE(lapFrame, 0) << "no lap; the car ended at " << car->GetPosition().x << ", " << car->GetPosition().y;
    // Round the whole ring: about 21 s at the car's pace, past every track point.
    EXPECT_GT(lapFrame, 1000);
    EXPECT_EQ(highestPoint, pointCount - 1);
    EXPECT_EQ(m_level->GetProgress().GetPlayerPreviousPoint(), finish);
    EXPECT_EQ(m_gameData->GetRoundTimes().roundCounter, 2);
    EXPECT_NEAR(m_gameData->GetRoundTimes().roundTimes[0], lapFrame * CPPhysics::STEP, 2.0f);
    // The opening shot handed the screen back; a one-round race has no lap messages. (The car
    // itself sends its direction arrow every step.)
    auto withoutArrows = [this] {
        std::vector<std::string> sent = Sent("game_interface");
        std::erase_if(sent, [](const std::string& line) { return line.rfind("update_arrows", 0) == 0; });
        return sent;
    };
    EXPECT_EQ(withoutArrows(), (std::vector<std::string>{"set_active true"}));

    // The next frame gives the place.
    g_deltaTime = CPPhysics::STEP;
    m_physics->Update();
    m_level->Update();
    EXPECT_EQ(withoutArrows(), (std::vector<std::string>{"place 1st", "show_message finish!", "medals gold"}));
    EXPECT_TRUE(m_level->IsRaceDecided());
    EXPECT_TRUE(m_level->IsGameOver());
}

}  // namespace

// ---- The renderer's part: the sky camera, the blur values and the light list

namespace {

class PLevelRenderTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        m_render = new CPRender([] { return std::unique_ptr<CPDisplayAdapter>(); });
    }
    void TearDown() override {
        m_level.reset();
        m_render = nullptr;
        LevelFixture::TearDown();
    }
    CPRef<CPRender> m_render;
};

TEST_F(PLevelRenderTest, TheSkyIsDrawnThroughTheLevelCameraWhileTheLevelExists) {
    WriteLevel("level1", "object player 0 0 0 0 0 0 1\n");
    m_render->SetBlurAmount(3.0f);
    ASSERT_TRUE(Load("level1"));
    ASSERT_TRUE(m_level->GetCamera());
    EXPECT_EQ(m_render->GetLevelCamera(), static_cast<CPBaseCamera*>(m_level->GetCamera()->GetSecondCamera().Get()));
    EXPECT_EQ(m_render->GetMotionBlur(), 0);
    EXPECT_EQ(m_render->GetMotionBlurAmount(), 0.0f);
    EXPECT_EQ(m_render->GetMotionBlurAlpha(), 255);
    m_level->Start();
    m_level->Stop();
    m_level.reset();
    EXPECT_EQ(m_render->GetLevelCamera(), nullptr) << "no sky in the menus";

    // A failed load makes no camera: no sky either.
    EXPECT_FALSE(Load("missing"));
    EXPECT_EQ(m_render->GetLevelCamera(), nullptr);
    EXPECT_EQ(m_render->GetMotionBlurAlpha(), 255);
}

TEST_F(PLevelRenderTest, TheLightIsQueuedWhileTheListHasRoom) {
    CPLevel level;
    for (int i = 0; i < 31; ++i)
        level.QueueLight();
    EXPECT_EQ(m_render->GetQueuedLightCount(), 30);
}

}  // namespace

namespace {

TEST_F(PLevelLoadTest, ObjectsWithBodiesSleepWhenTheyMoveAndJoinTheTreeWhenNot) {
    WriteLevel("level1", "object player 0 0 0 0 0 0 1\nobject barrel 5 0 0 0 0 0 1\nobject wall 9 0 0 0 0 0 1 3 3 3\n");
    m_models["barrel.rdf"] = [] { return vehicletest::Box("barrel", D3DXVECTOR3(1, 1, 1), 10.0f); };
    m_models["wall.rdf"] = [] {
        CPRef<CPGameObject> wall = vehicletest::Box("wall", D3DXVECTOR3(1, 1, 1), 0.0f);
        wall->SetRepresentation(CPGameObject::REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(new CPRenderObject(wall.Get())));
        return wall;
    };
    ASSERT_TRUE(Load("level1"));
    ASSERT_EQ(m_level->GetSleepingObjects().size(), 1u);
    const CPRef<CPGameObject> barrel = m_level->GetSleepingObjects().front();
    EXPECT_EQ(barrel->GetName(), "barrel");
    EXPECT_EQ(barrel->GetPosition(), D3DXVECTOR3(5, 0, 0));
    EXPECT_TRUE(barrel->IsActive());
    ASSERT_EQ(m_level->GetStaticObjects().size(), 1u);
    EXPECT_EQ(m_level->GetStaticObjects()[0]->GetName(), "wall");
    // The tree brings the resting body into the simulation.
    EXPECT_TRUE(m_level->GetStaticObjects()[0]->GetPhysicData()->GetRigidBody() ||
                m_level->GetStaticObjects()[0]->GetPhysicData()->GetAnimatedBody());
}

}  // namespace

namespace {

std::vector<std::string>* g_calls = nullptr;

void Record(const std::string& call) {
    if (g_calls)
        g_calls->push_back(call);
}

class CRecordingDrivers : public AI_Task {
public:
    bool Start() override {
        Record("drivers start");
        return AI_Task::Start();
    }
    void Stop() override {
        Record("drivers stop");
        AI_Task::Stop();
    }
};

class CRecordingPhysics : public CPPhysics {
public:
    bool Start() override {
        Record("physics start");
        return CPPhysics::Start();
    }
    void Stop() override {
        Record("physics stop");
        CPPhysics::Stop();
    }
};

class CRecordingObject : public CPGameObject {
public:
    using CPGameObject::CPGameObject;
    void Activate(int priority) override {
        Record(GetName() + " activate");
        CPGameObject::Activate(priority);
    }
    void Deactivate() override {
        Record(GetName() + " deactivate");
        CPGameObject::Deactivate();
    }
};

class PLevelOrderTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        delete m_physics;
        m_physics = new CRecordingPhysics();
        m_physics->SetSimulatorFactory([] { return std::unique_ptr<CPhysSimulator>(new CPhysRecordingSimulator()); });
        m_drivers = new CRecordingDrivers();
        m_models["level1.rdf"] = [] { return CPRef<CPGameObject>(new CRecordingObject("model")); };
        WriteLevel("level1", "object player 0 0 0 0 0 0 1\nobject enemy 5 0 0 0 0 0 1\n");
        g_calls = &m_calls;
    }
    void TearDown() override {
        g_calls = nullptr;
        LevelFixture::TearDown();
    }
    std::vector<std::string> m_calls;
};

TEST_F(PLevelOrderTest, StartAndStopInOrder) {
    for (bool isNoPlayer : {false, true}) {
        SCOPED_TRACE(isNoPlayer);
        ASSERT_TRUE(Load("level1", false, false, isNoPlayer));
        m_level->GetAwakeObjects().push_back(CPRef<CPGameObject>(new CRecordingObject("awake")));
        m_calls.clear();
        m_level->Start();
        // Physics first, the drivers after the updater, the level model last.
        EXPECT_EQ(m_calls, (std::vector<std::string>{"physics start", "drivers start", "model activate"}));
        EXPECT_EQ(m_level->GetPlayerCar() != nullptr, !isNoPlayer);
        EXPECT_EQ(m_level->GetCinemaCamera()->GetShots().size(), isNoPlayer ? 0u : 1u);
        m_calls.clear();
        m_level->Stop();
        EXPECT_EQ(m_calls, (std::vector<std::string>{"model deactivate", "awake deactivate", "drivers stop",
                                                     "physics stop"}));
        if (!isNoPlayer) {
            EXPECT_FALSE(m_level->GetPlayerCarRef()->IsActive());
        }
    }
}

}  // namespace
