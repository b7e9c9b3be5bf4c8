#include <string>
#include <vector>

#include "Core/Base/PSettings.h"

#include "Level/Race/PCamera.h"
#include "Level/Race/PCinemaCamera.h"
#include "LevelScriptTestSupport.h"
#include "Platform/System/Rand.h"
#include "Platform/System/RecordingShellOpener.h"
#include "Render/PPerspectiveCamera.h"
#include "Support/FileFaults.h"
#include "Vehicles/PCar.h"

namespace {

using gamescripttest::LevelScriptFixture;

class PLevelScriptFunctions : public LevelScriptFixture {};

// Six keys from the highest score down (progress total x round counter); equal scores list the
// later key first, the player's "10" before the computer cars.
TEST_F(PLevelScriptFunctions, PlayersPanel) {
    RunLine("InitLevel('level3', false)");
    const char* const panel = "local t = SetPlayersPanel() R(table.getn(t), table.concat(t, ','))";
    EXPECT_EQ(RunLine(panel), "6 10,4,3,2,1,0");
    m_gameData->GetRoundTimes() = CPRoundTimes{2, {}, 150};
    m_gameData->GetCarRoundTimes("3") = CPRoundTimes{3, {}, 90};
    m_gameData->GetCarRoundTimes("1") = CPRoundTimes{1, {}, 400};
    EXPECT_EQ(RunLine(panel), "6 1,10,3,4,2,0");
}

// A race on a ring of 90 track points (a 420 x 52.5 rectangle run anticlockwise, the nodes'
// order; points 0 to 39 along the bottom edge), the start posts across the bottom edge at x = 52.5.
// The cars are moved round the ring by hand, one track point a frame, the way the computer
// drivers follow the links.
TEST_F(PLevelScriptFunctions, AComputerCarThatLapsThePlayerIsListedFirst) {
    WriteLevel("ring", "object player 30 0 0 0 0 0 1\n"
                       "object enemy1 30 0 0 0 0 0 1\n"
                       "object enemy2 20 0 0 0 0 0 1\n"
                       "object stolb_start_left 52.5 6 0 0 0 0 1\n"
                       "object stolb_start_right 52.5 -6 0 0 0 0 1\n"
                       "spline path 0\npoint 0 0 0\npoint 420 0 0\npoint 420 52.5 0\npoint 0 52.5 0\n");
    RunLine("SetNumRounds(3) InitLevel('ring', false) StartLevel()");
    CPLevel* level = Level();
    ASSERT_NE(level, nullptr);
    const std::vector<CPLine*>& points = level->GetTrackPoints();
    ASSERT_EQ(points.size(), 90u);
    ASSERT_EQ(level->GetComputerCars().size(), 2u);
    CPPlayerCar* player = level->GetPlayerCar();
    CPPlayerCar* computer = level->GetComputerCars()[0].Get();
    // Both start on the grid at point 2, behind the line (the finish point is 5).
    ASSERT_EQ(level->GetProgress().GetFinishPoint(), 5);
    auto frame = [&](CPPlayerCar* car, int point) {
        car->SetPosition(points[static_cast<std::size_t>(point % 90)]->centre);
        level->UpdateLaps();
    };
    const char* const panel = "local t = SetPlayersPanel() R(table.concat(t, ','))";
    // The player pulls ahead first: computer car 1 never moves and ranks with the empty keys.
    for (int point = 3; point <= 12; ++point)
        frame(player, point);
    EXPECT_EQ(RunLine(panel), "10,4,3,2,1,0");
    // Car 0 goes round once and on past the player: a lap ahead and more.
    for (int point = 3; point <= 90 + 14; ++point)
        frame(computer, point);
    EXPECT_EQ(m_gameData->GetCarRoundTimes("0").roundCounter, 2);
    EXPECT_EQ(m_gameData->GetCarRoundTimes("0").progressTotal, 89 + 9);
    EXPECT_EQ(m_gameData->GetRoundTimes().progressTotal, 7);
    EXPECT_EQ(RunLine(panel), "0,10,4,3,2,1");
}

// The tuning rows: Pup and Pdown stay within 0..18; Pleft and Pright step the selected value.
TEST_F(PLevelScriptFunctions, TuningRows) {
    RunLine("Pright() Pup() Pup()");
    RunLine("InitLevel('level3', false)");
    CPCar* vehicle = Level()->GetPlayerCar()->GetCar();
    ASSERT_NE(vehicle, nullptr);
    const SPCarTuning before = vehicle->GetTuning();
    RunLine("Pdown() Pdown() Pdown() Pdown() Pright()");
    EXPECT_FLOAT_EQ(vehicle->GetTuning().frontMinRadius, before.frontMinRadius + 0.01f);
    RunLine("for i = 1, 30 do Pdown() end Pleft() Pleft()");
    EXPECT_FLOAT_EQ(vehicle->GetTuning().inertionPitch, before.inertionPitch - 0.1f);
    RunLine("for i = 1, 10 do Pup() end Pright()");
    EXPECT_FLOAT_EQ(vehicle->GetTuning().damping, before.damping + 10.0f) << "row 8";
    RunLine("for i = 1, 30 do Pup() end Pleft()");
    EXPECT_FLOAT_EQ(vehicle->GetTuning().x, before.x - 0.01f);
    RunLine("for i = 1, 30 do Pup() end");

    // The engine moment only on a running level with a player.
    RunLine("SetEngineMoment(3.5)");
    EXPECT_EQ(vehicle->GetEngineMoment(), 3.5f);
    RunLine("InitLevelNoPlayer('level3') SetEngineMoment(4)");
}

TEST_F(PLevelScriptFunctions, FilesAndTextures) {
    WriteFile("Data/Textures/Block.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\3\0\2\0\x20\x28", 18) +
                                             std::string(3 * 2 * 4, '\xff'));
    WriteFile("Data/Textures/broken.tga", "not an image");
    const struct {
        const char* chunk;
        const char* want;
    } cases[] = {
        {"R(IsFileExists('data\\\\textures\\\\block.TGA'), IsFileExists('Data/Textures/none.tga'))", "true false"},
        {"R(GetTextureSize('Data\\\\Textures\\\\block.tga'))", "3 2"},
        {"R(GetTextureSize('Data\\\\Textures\\\\broken.tga'))", "0 0"},
        {"R(GetTextureSize('Data\\\\Textures\\\\none.tga'))", "0 0"},
        {"PlayVideo('intro.avi') PlayVideoNoSound() StopVideo() StopVideo1() PlayVideo1('x') R('ok')", "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(RunLine(c.chunk), c.want);
    }
    CRecordingShellOpener opener;
    RunLine("GoURL('Data\\\\Textures\\\\none.tga') GoURL('http://example.invalid') GoURL('Data/Textures/block.tga')");
    ASSERT_EQ(opener.Calls().size(), 1u);
    EXPECT_EQ(opener.Calls()[0].file, "Data/Textures/block.tga");
    EXPECT_EQ(opener.Calls()[0].verb, "open");

    // A fifo is no file, and is not waited on.
    const std::string fifo = m_temp.Host("Data/Textures/fifo.tga");
    ASSERT_TRUE(filefaults::MakeNonFile(filefaults::NonFile::FIFO, fifo));
    std::string said;
    EXPECT_TRUE(filefaults::EndsWithin(filefaults::FIFO_LIMIT, fifo, [&] {
        said = RunLine("GoURL('Data/Textures/fifo.tga') R(IsFileExists('Data/Textures/fifo.tga'))");
    })) << "the functions waited on the fifo";
    EXPECT_EQ(said, "false");
    EXPECT_EQ(opener.Calls().size(), 1u);
}

TEST_F(PLevelScriptFunctions, StopScriptFlagsTheTask) {
    RunLine("StopScript(globalObject) StopScript(nil)");
    EXPECT_TRUE(m_lastScript->IsStopRequested());
}

TEST_F(PLevelScriptFunctions, CamerasWithoutALevel) {
    EXPECT_EQ(RunLine("SetCameraPos(1, 2, 3) SetCameraZAngle(1) SetFOV(60) SetCamera(true) SetCameraPlayer(true)\n"
                      "SetCinemaCamera(1, 2, 3, 4, 5) SetLight(1) SetMotionBlur(0.5)\n"
                      "R(ChangeGameCamera(), select('#', GetCameraZAngle()), select('#', GetCameraPositions()),\n"
                      "  select('#', GetCameraPlayer()), select('#', GetLight()))"),
              "-1 0 0 0 0");
}

TEST_F(PLevelScriptFunctions, CameraModesAndOrbit) {
    RunLine("InitLevel('level3', false)");
    CPCamera* camera = Level()->GetCamera().Get();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(RunLine("R(ChangeGameCamera(), ChangeGameCamera(), ChangeGameCamera(), GetCameraPlayer())"), "1 2 0 0");
    RunLine("ChangeGameCamera() ChangeGameCamera()");
    EXPECT_TRUE(camera->IsLookAtMode());
    EXPECT_EQ(RunLine("SetCameraPlayer(true) R(GetCameraPlayer())"), "1");
    EXPECT_FALSE(camera->IsLookAtMode());
    EXPECT_EQ(RunLine("SetCameraZAngle(0.5) R(GetCameraZAngle())"), "0.5");
    EXPECT_EQ(RunLine("SetCameraPos(1, 2, 3) local p = {GetCameraPositions()} R(p[4], p[5], p[6])"), "1 2 3");

    // The orbit: a change draws two random numbers, the same sub-mode none.
    QrSrand(7);
    RunLine("SetCamera(true)");
    const int afterChange = QrRand();
    QrSrand(7);
    QrRand();
    QrRand();
    EXPECT_EQ(QrRand(), afterChange);
    EXPECT_EQ(Level()->GetOrbitMode(), 1);
    QrSrand(7);
    RunLine("SetCamera(1)");
    const int afterSame = QrRand();
    QrSrand(7);
    EXPECT_EQ(QrRand(), afterSame);

    // The field of view: only the target once the camera has one.
    const float before = camera->GetRenderCamera()->GetFieldOfView();
    RunLine("SetFOV(60)");
    EXPECT_EQ(camera->GetFieldOfViewTarget(), 60.0f);
    EXPECT_EQ(camera->GetRenderCamera()->GetFieldOfView(), before);
    camera->SetFieldOfView(0.0f);
    RunLine("SetFOV(60)");
    EXPECT_FLOAT_EQ(camera->GetRenderCamera()->GetFieldOfView(), 60.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(camera->GetSecondCamera()->GetFieldOfView(), 60.0f * 0.017453292f);
}

TEST_F(PLevelScriptFunctions, CinemaAndLight) {
    RunLine("InitLevel('level3', false) StartLevel()");
    RunLine("SetCinemaCamera(0.5, 1, 2, 3, 4)");
    CPCinemaCamera* cinema = Level()->GetCinemaCamera();
    ASSERT_EQ(cinema->GetShots().size(), 1u) << "the start shot is replaced";
    const CPCinemaShot& shot = cinema->GetShots()[0];
    EXPECT_EQ(shot.spinRate, 0.5f);
    EXPECT_EQ(shot.eyeOffset, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(shot.duration, 4.0f);
    EXPECT_EQ(shot.fieldOfView, 80.0f);
    EXPECT_EQ(shot.caption, "controls");
    EXPECT_EQ(shot.targetCar, Level()->GetPlayerCar());
    EXPECT_TRUE(cinema->IsActive());

    const char* const values = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0.5, 0.25, -1";
    EXPECT_EQ(RunLine(std::string("SetLight(") + values + ") R(GetLight())"), "1 2 3 4 5 6 7 8 9 10 11 12 0.5 0.25 -1");
    RunLine("StopLevel() SetCinemaCamera(1, 2, 3, 4, 5)");
    EXPECT_EQ(Level()->GetCinemaCamera(), nullptr);
}

}

namespace {

class PWorldScriptFunctions : public LevelScriptFixture {
protected:
    // An object named "box" with a child "lid", handed to the scripts as "box".
    std::string WithBox() {
        m_box = new CPGameObject("box");
        m_box->AddChild(CPRef<CPGameObject>(new CPGameObject("lid")));
        return BoxPrelude();
    }
    std::string BoxPrelude() const {
        return "box = StringToPointer('" + ScriptAddressText(static_cast<CPObject*>(m_box.Get())) + "')\n";
    }
    void TearDown() override {
        m_box = nullptr;
        LevelScriptFixture::TearDown();
    }
    CPRef<CPGameObject> m_box;
};

TEST_F(PWorldScriptFunctions, RaysObjectsAndBoxes) {
    EXPECT_EQ(RunLine("R(CrossPlayerRay(0, 0, 10, 0, 0, -20))"), "false 0 0 -1") << "no level";
    EXPECT_EQ(RunLine("local hit, object, x, y, z = CrossInterfaceRay(0.5, 0.5) R(hit, PointerToString(object), x, y, z)"),
              "false 0 0 0 0");
    const std::string box = WithBox();
    const struct {
        const char* chunk;
        const char* want;
    } cases[] = {
        {"local lid = FindObject(box, 'lid') R(type(lid), GetPosition(lid))", "userdata 0 0 0"},
        {"local none = FindObject(box, 'none') R(type(none), PointerToString(none))", "userdata 0"},
        {"R(type(FindObject(nil, 'lid')))", "userdata"},
        {"SetPosition(box, 1, 2, 3) R(GetPosition(box))", "1 2 3"},
        {"R(select('#', GetPosition(nil)), select('#', GetBBoxInfo(nil)), GetObjectSpeed(nil), IsRigid(box),"
         " CheckVisible(box))",
         "0 0 0 false false"},
        {"SetObjectVisible(box, false) R(select('#', GetBBoxInfo(box)))", "9"},
        {"R(select('#', GetLevelSize()), select('#', GetAIPositions()))", "0 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(RunLine(box + c.chunk), c.want);
    }
    EXPECT_FALSE(m_box->IsVisible());
    RunLine(box + "SetRotation(box, 0.5, 0, 0) SetRotation(box, 0, 0, 0)");
    EXPECT_EQ(m_box->GetOrientation(), D3DXQUATERNION(0, 0, 0, 1));
    RunLine(box + "SetRotation(box, 0, 0, 1.5707964)");
    D3DXQUATERNION turned;
    const D3DXVECTOR3 up(0, 0, 1);
    D3DXQuaternionRotationAxis(&turned, &up, 1.5707964f);
    EXPECT_NEAR(m_box->GetOrientation().z, turned.z, 1e-6f);
    EXPECT_NEAR(m_box->GetOrientation().w, turned.w, 1e-6f);

    // A clone is named and copied like its source and kept for the script.
    const std::vector<std::string> lines = Run(box + "local c = Clone(box) R(PointerToString(c)) R(GetPosition(c))");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "1 2 3");
    auto* clone = dynamic_cast<CPGameObject*>(ScriptAddressToObject(ScriptTextToAddress(lines[0].c_str())));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), "box");
    clone->Release();
}

// The object's first box is its collision box, which CheckVisible tests against the view; the
// second, the visibility box, is the one GetBBoxInfo reports. The fixture's two boxes lie on
// either side of the camera's eye, so each function shows which one it read.
TEST_F(PWorldScriptFunctions, CheckVisibleReadsTheCollisionBoxAndGetBBoxInfoTheVisibilityBox) {
    RunLine("InitLevel('level3', false)");
    const CPPerspectiveCamera& view = *Level()->GetCamera()->GetRenderCamera();
    D3DXVECTOR3 forward = view.GetLookAt() - view.GetEye();
    D3DXVec3Normalize(&forward, &forward);
    const D3DXVECTOR3 seen = view.GetEye() + forward * 20.0f;
    const D3DXVECTOR3 behind = view.GetEye() - forward * 20.0f;
    const struct {
        const char* name;
        bool hasCollisionBox;
        D3DXVECTOR3 collisionCentre;
        D3DXVECTOR3 ownCentre;
        const char* visible;
    } cases[] = {
        {"collision box in view", true, seen, behind, "true"},
        {"own box in view", true, behind, seen, "false"},
        {"no collision box", false, seen, seen, "false"},
    };
    const D3DXVECTOR3 half(1.0f, 2.0f, 3.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_box = new CPGameObject("box");
        m_box->SetShadowCaster(false);   // the box alone, without its shadow
        m_box->GetOwnBox() = CPBoundingBox(c.ownCentre, half);
        if (c.hasCollisionBox)
            m_box->AddCollisionBox(CPBoundingBox(c.collisionCentre, D3DXVECTOR3(0.5f, 0.5f, 0.5f)));
        m_box->UpdateTransforms();
        EXPECT_EQ(RunLine(BoxPrelude() + "R(CheckVisible(box))"), c.visible);

        const std::vector<std::string> info =
            Run(BoxPrelude() + "local t = {GetBBoxInfo(box)} for i = 1, 9 do R(t[i]) end");
        ASSERT_EQ(info.size(), 9u);
        const D3DXVECTOR3 min = c.ownCentre - half;
        const D3DXVECTOR3 max = c.ownCentre + half;
        const float want[9] = {c.ownCentre.x, c.ownCentre.y, c.ownCentre.z, min.x, min.y, min.z, max.x, max.y, max.z};
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(std::stof(info[i]), want[i], 1e-3f) << "value " << i + 1;
    }
}

TEST_F(PWorldScriptFunctions, RaysAndMapOnALevel) {
    RunLine("InitLevel('level3', false)");
    EXPECT_EQ(RunLine("R(CrossPlayerRay(0, 0, 500, 0, 0, 20))"), "true 0 0 20") << "nothing up there";
    EXPECT_EQ(RunLine("R(GetLevelSize())"), "3000 3000");

    // The extent 3000 gives 1/6 pixel a unit: 1000 units left is off the map, 60 right is 10
    // pixels right of its centre.
    const int savedWidth = g_screenWidth;
    g_screenWidth = 1024;
    m_gameData->SetAIPosition("0", -1000.0f, 0.0f);
    m_gameData->SetAIPosition("1", 60.0f, 0.0f);
    m_gameData->SetAIPosition("uaz", 0.0f, 0.0f);
    Level()->GetCamera()->SetHeading(1.5707964f);
    Level()->GetPlayerCar()->SetCarKind(1);
    EXPECT_EQ(RunLine("local n, t = GetAIPositions() R(n, table.getn(t), t[1], t[2], t[3], t[4], t[5], t[7], t[8], t[9])"),
              "9 9 1074 100 false 925 100 915 100 true");
    g_screenWidth = savedWidth;
}

}

namespace {

// Every function of both tables, called with no arguments and with nil, false and numbers
// where objects belong: without a level, on a running level and on a stopped one. Errors raised
// by required arguments are caught; nothing may crash.
TEST_F(PLevelScriptFunctions, EveryFunctionSurvivesMissingObjects) {
    std::string names;
    for (const SPScriptFunction* table : {g_gameScriptFunctions, g_gameScriptFunctions2})
        for (const SPScriptFunction* entry = table; entry->name; ++entry)
            names += std::string("'") + entry->name + "',";
    const std::string chunk =
        "local names = {" + names + "}\n"
        "local skip = {InitLevel = true, InitLevelNoPlayer = true, DeleteLevel = true,\n"
        "  StopGlobalTimer = true, StopScript = true}\n"
        "local count = 0\n"
        "for _, name in ipairs(names) do\n"
        "  if not skip[name] then\n"
        "    local f = _G[name]\n"
        "    pcall(f) pcall(f, nil, nil, nil, nil) pcall(f, false, 'x', 1, 2, 3, 4, 5) pcall(f, 1, 2, 3, 4, 5, 6, 7)\n"
        "    count = count + 1\n"
        "  end\n"
        "end\n"
        "R(count > 300)";
    EXPECT_EQ(RunLine(chunk), "true");
    RunLine("InitLevel('level3', false) StartLevel()");
    EXPECT_EQ(RunLine(chunk), "true");
    RunLine("StopLevel()");
    EXPECT_EQ(RunLine(chunk), "true");
    RunLine("DeleteLevel()");
    EXPECT_EQ(RunLine(chunk), "true");
}

}
