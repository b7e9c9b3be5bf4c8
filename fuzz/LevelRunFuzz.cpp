// A whole level past its reader: the level tool's source text built into a level file, loaded
// by the game with the real render-object library over tool-made models (plain, physics and
// animated meshes, part animations, sprites, lights, levels of detail, particle systems, cars
// with wheels and a car description, the road's terrain), the material library and the sky,
// started, run for some frames through the main loop (Bullet physics, computer drivers, the
// level's update, particles, the renderer on a recording device) and stopped.
//
// Input: 8 control bytes, then the level source; a zero byte may end the source and start the
// text of "fuzz.rdf", the model of every level object whose base name is "fuzz".
//   byte 0: bits 0 no player, 1 time mode, 2 single race, 3 scene quadtree ("quadlevels"),
//           4 no land ("plane" 0), 5 static meshes ("static"), 6 demo ("rolling"),
//           7 bloom and motion blur off
//   byte 1: the level's name: "level1" to "level18", anything else a level of number 0
//   byte 2: frames to run, 1 to 48
//   byte 3: four 2-bit choices of frame delta, used in turn (1/60 s, 0.05 s, 0, 0.5 s)
//   bytes 4, 5: the player car's throttle and steering (signed, over 127)
//   byte 6: the computer drivers' extra cars (0 to 3); byte 7: the camera mode and the side the
//           camera looks from (0 to 3 each)
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Core/Base/PObject.h"
#include "Level/Data/PGameObjectSet.h"
#include "Level/Data/PLevelFile.h"
#include "level/LevelSourceReader.h"
#include "level/LevelWriter.h"
#include "Render/PPerspectiveCamera.h"
#include "RenderFuzzSupport.h"
#include "Vehicles/PPlayerCar.h"
#include "WorldFuzzSupport.h"

namespace {

constexpr std::size_t CONTROL_BYTES = 8;
// Longer sources are a search for the load's own cost (every object is a model load), not for
// faults in what a level holds.
constexpr std::size_t MAX_INPUT_BYTES = 16384;
constexpr float DELTAS[4] = {1.0f / 60.0f, 0.05f, 0.0f, 0.5f};
const char* const PLAYER_CAR = "buggy";
const D3DXVECTOR3 EYE_OFFSETS[4] = {{0.0f, -12.0f, 5.0f}, {0.0f, 0.0f, 400.0f}, {30.0f, 30.0f, 2.0f}, {0.0f, 0.0f, 0.0f}};

// A grid of quads with gentle hills around the start: the road's terrain. Kept small, as the
// terrain grid's cost grows with the area it covers.
std::string TerrainSource() {
    constexpr int N = 8;
    constexpr float HALF = 160.0f;
    std::string source = "format plain\n";
    for (int j = 0; j <= N; ++j)
        for (int i = 0; i <= N; ++i) {
            const float x = -HALF + 2.0f * HALF * float(i) / N;
            const float y = -HALF + 2.0f * HALF * float(j) / N;
            source += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(((i * 7 + j * 3) % 5) * 0.5f) + "\n";
        }
    source += "node road\n";
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) {
            const int a = j * (N + 1) + i + 1;
            source += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + N + 2) + " " +
                      std::to_string(a + N + 1) + "\n";
        }
    source += "box 0 0 0 " + std::to_string(HALF) + " " + std::to_string(HALF) + " 5\nend\n";
    return source;
}

// A car body of 2 x 4 x 1 with its four wheel parts, as the vehicles look them up.
const char* const CAR_SOURCE =
    "format physics\n"
    "v -1 -2 0\nv 1 -2 0\nv 1 2 0\nv -1 2 0\nv -1 -2 1\nv 1 -2 1\nv 1 2 1\nv -1 2 1\n"
    "node body\nplace 0 0 0\nbody 2 1 4 60\nf 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\n"
    "geom box 2 1 4 0 0 0 0 0 0 1 60\n"
    "node w0\nplace -0.9 -1.5 0\nbody 0 0 0 0\nf 1 2 3\nend\n"
    "node w1\nplace 0.9 -1.5 0\nbody 0 0 0 0\nf 1 2 3\nend\n"
    "node w2\nplace -0.9 1.5 0\nbody 0 0 0 0\nf 1 2 3\nend\n"
    "node w3\nplace 0.9 1.5 0\nbody 0 0 0 0\nf 1 2 3\nend\n"
    "node brake_light\nplace 0 2 0.5\nbody 0 0 0 0\nf 1 2 3\nend\n"
    "end\n";

const char* const CAR_DESCRIPTION =
    "<physics><geometry><wheels count='4' jump='2' fly='3' x='0.1' y='0.2' length='1.1' radius='0.4' "
    "front_min_radius='-0.3' back_min_radius='-0.2' width='1.8'/></geometry><params><wheels spring1='140' "
    "spring2='150' damping='150'/><speed max_front_speed='30' max_rear_speed='15' angle='30'/><friction front='100' "
    "back='240' slide='0.9'/><acceleration front='100' back='100' brake='100' accel_front='2' accel_back='3' "
    "speed_front='40' speed_back='12'/></params></physics><camera distance='8' height='3' angle='20' fov='70' "
    "min='-5' max='5'/><camera2 distance='12' height='4'/><camera3 distance='3' height='1'/>";

const char* const CAR_RDF =
    "geometry=car.p3d\ndescription=car.xml\n"
    "[body]\neffectfile=simple.fx\ntexturefile1=career.tga\n"
    "[w]\neffectfile=simple.fx\ntexturefile1=career.tga\n";

// A crate with a lid, a glow, a lamp, a far level of detail, a smoke system and a lid that
// opens; a barrel that moves under physics; a rock that does not; a flag that waves.
void WriteModels(const CTempDir& data) {
    auto mesh = [&](const std::string& name, const std::string& source) {
        data.Write("Data/Meshes/" + name, renderfuzz::MeshBytes(source));
    };
    mesh("crate.bin",
         "format plain\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nv 0 0 2\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\n"
         "node crate\nf 1/1/1 2/2/1 3/3/1 4/1/1\nf 1 2 5\nbox 0 0 1 1 1 1\nnode lid\nf 3 4 5\nend\nend\ntransforms\n");
    mesh("barrel.p3d",
         "format physics\nv -1 -1 0\nv 1 -1 0\nv 0 1 0\nv 0 0 2\nnode barrel\nplace 0 0 1 0 0 0 1\nbody 1 2 1 50\n"
         "f 1 2 3\nf 1 2 4\ngeom box 1 2 1 0 0 0 0 0 0 1 50\ngeom cylinder 0.5 2 0 0 0 0 0 0 1 50\nend\n");
    mesh("rock.p3d",
         "format physics\nv -2 -2 0\nv 2 -2 0\nv 0 2 0\nv 0 0 3\nnode rock\nplace 0 0 0\nbody 4 3 4 0\n"
         "f 1 2 3\nf 2 3 4\ngeom box 4 3 4 0 0 0 0 0 0 1 0\nend\n");
    mesh("flag.anm",
         "format animated\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 3\nnode flag\nnodebox 1 3 1 0 0 0 0 0 0 1\n"
         "body 1 3 1 5\ntime 240\nframe\nf 1 2 4\nframe\nf 1 3 4\nnode pole\ntime 240\nframe\nf 1 2 3\nend\nend\n");
    mesh("ground.bin", "format plain\nv -50 -50 0\nv 50 -50 0\nv 50 50 0\nv -50 50 0\nnode ground\nf 1 2 3 4\n"
                       "box 0 0 0 50 50 1\nend\n");
    mesh("road.bin", TerrainSource());
    mesh("land.bin", "format plain\nv 0 0 0\nv 1 0 0\nv 1 1 0\nnode land\nf 1 2 3\nend\n");
    mesh("car.p3d", CAR_SOURCE);
    data.Write("Data/Animations/open.prt",
             renderfuzz::MeshBytes("format parts\ntrack lid\nkey 1 0 0 0\nkey 1 0 0 1\nkey 1 0 0 0\nkey 1 0 0 0\n"));

    data.Write("Data/Meshes/crate.rdf",
             "geometry=crate.bin\nsprite=glow,0,0,2,1,lid\nlight=lamp,crate,x,0,0,3,1,1,0.8,0.1,20\n"
             "lod=rock.rdf,80\nlod=null,300\npsystem=smoke,crate,0,0,1,0.1,puff\n"
             "[crate]\neffectfile=simple.fx\ntexturefile1=career.tga\nanimation=open,open.prt\n"
             "[lid]\neffectfile=simple.fx\ntexturefile1=career.tga\nvertexeffect=movingtex 0.5,0\n"
             "[glow]\neffectfile=simple.fx\ntexturefile1=career.tga\ntype=1\n");
    data.Write("Data/Meshes/barrel.rdf", "geometry=barrel.p3d\n[barrel]\neffectfile=simple.fx\ntexturefile1=career.tga\n");
    data.Write("Data/Meshes/rock.rdf", "geometry=rock.p3d\n[rock]\neffectfile=simple.fx\ntexturefile1=career.tga\n");
    data.Write("Data/Meshes/flag.rdf", "geometry=anim;idle,flag.anm;wave,flag.anm\nsprite=tip,0,0,3,0.5,flag\n"
                                     "[flag]\neffectfile=simple.fx\ntexturefile1=career.tga\n");
    data.Write("Data/Meshes/land.rdf", "geometry=land.bin\n");
    data.Write("Data/Meshes/fuzz.rdf", "geometry=crate.bin\n");
    for (int number = 0; number <= 19; ++number) {
        data.Write("Data/Meshes/road_phys" + std::to_string(number) + ".rdf", "geometry=road.bin\n");
        data.Write("Data/Meshes/level" + std::to_string(number) + ".rdf",
                 "geometry=ground.bin\n[ground]\neffectfile=simple.fx\ntexturefile1=career.tga\n");
    }
    data.Write("Data/Meshes/track.rdf", "geometry=ground.bin\n");
    data.Write("Data/Descriptions/car.xml", CAR_DESCRIPTION);
    for (const char* car : CPLevel::COMPUTER_CAR_NAMES) {
        const std::string name = car;
        for (const std::string& suffix : {std::string(), std::string("_"), std::string("_enemy")})
            data.Write("Data/Meshes/" + name + suffix + ".rdf", CAR_RDF);
        for (int i = 1; i <= CPLevel::MAX_COMPUTER_CARS; ++i)
            data.Write("Data/Meshes/" + name + "_enemy" + std::to_string(i) + ".rdf", CAR_RDF);
    }
    data.Write("Data/particles.dat", "puff career.tga simple.fx 1 1 0 0 0\n");
    data.Write("Data/particlesystems.dat", "puff 0.1 1 0.5 0.2 1 2 20 0 0 1 0 0 0.5 0.1 0.1 0\n");
}

struct SSettings {
    int quadlevels = g_quadlevels;
    float plane = g_plane;
    int isStatic = g_static;
    int rolling = g_rolling;
    int bloom = g_bloom;
    int blur = g_blur;
    ~SSettings() {
        g_quadlevels = quadlevels;
        g_plane = plane;
        g_static = isStatic;
        g_rolling = rolling;
        g_bloom = bloom;
        g_blur = blur;
    }
};

worldfuzz::CWorld& World() {
    static worldfuzz::CWorld world;
    static const bool isWritten = (WriteModels(world.Data()), true);
    (void)isWritten;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < CONTROL_BYTES || size > MAX_INPUT_BYTES)
        return 0;
    worldfuzz::CWorld& world = World();
    const std::string rest(reinterpret_cast<const char*>(data + CONTROL_BYTES), size - CONTROL_BYTES);
    const std::size_t split = rest.find('\0');
    CPLevelFileData records;
    CLevelSourceReader reader;
    std::vector<std::uint8_t> bytes;
    CLevelWriter writer;
    if (!reader.Read(rest.substr(0, split), &records) || !writer.Write(records, &bytes))
        return 0;
    const uint8_t flags = data[0];
    const int levelNumber = data[1] % 20;
    const std::string name = levelNumber >= 1 && levelNumber <= 18 ? "level" + std::to_string(levelNumber) : "track";
    world.Data().Write("Data/Levels/" + name + ".lvl", std::string(bytes.begin(), bytes.end()));
    world.Data().Write("Data/Meshes/fuzz.rdf", split == std::string::npos ? std::string("geometry=crate.bin\n")
                                                                        : rest.substr(split + 1));
    const int frames = 1 + data[2] % 48;
    const uint8_t deltas = data[3];
    const float throttle = static_cast<int8_t>(data[4]) / 127.0f;
    const float steering = static_cast<int8_t>(data[5]) / 127.0f;

    SSettings saved;
    g_quadlevels = (flags >> 3) & 1;
    g_plane = (flags & 0x10) ? 0.0f : 0.5f;
    g_static = (flags >> 5) & 1;
    g_rolling = (flags >> 6) & 1;
    g_bloom = g_blur = (flags & 0x80) ? 0 : 1;

    world.BeginInput();
    world.GameData()->SetPlayerName(PLAYER_CAR);
    world.GameData()->SetTransportCount(data[6] % 4);
    {
        CPLevel level;
        level.SetNoPlayer(flags & 1);
        level.Load(name, flags & 4, flags & 2);
        level.SetCameraMode((data[7] >> 2) % 4);
        level.Start();
        world.RunFrames(frames, [&](int frame) { return DELTAS[(deltas >> (2 * (frame % 4))) & 3]; },
                        [&](int) {
                            // The chase camera's own motion is the race's: here it looks at the
                            // player's car (or the start) from the chosen side.
                            D3DXVECTOR3 target = level.GetStartPoint();
                            if (CPPlayerCar* car = level.GetPlayerCar()) {
                                if (g_physics)
                                    g_physics->SetVehicleControls(car, throttle, steering);
                                target = car->GetPosition();
                                CPGameObjectSet near;
                                level.CollectObjectsInRange(target, 30.0f, near);
                            }
                            if (const CPRef<CPCamera> camera = level.GetCamera())
                                for (const CPRef<CPPerspectiveCamera>& view :
                                     {camera->GetRenderCamera(), camera->GetSecondCamera()}) {
                                    view->SetEye(target + EYE_OFFSETS[data[7] % 4]);
                                    view->SetLookAt(target);
                                    view->SetViewDirty();
                                    view->Update();
                                }
                            level.QueueLight();
                        });
        level.Stop();
    }
    world.EndInput();
    return 0;
}
