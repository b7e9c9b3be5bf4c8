#pragma once
#include <array>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/PRef.h"
#include "Core/PTask.h"
#include "Level/PCamera.h"
#include "Level/PGameObjectSet.h"
#include "Level/PRaceState.h"
#include "Level/PSpline.h"
#include "Platform/Gfx/GfxTypes.h"
#include "Platform/Math/D3DXTypes.h"


class CPCinemaCamera;
class CPGameObject;
class CPLevelBranch;
class CPLevelLayout;
class CPPlayerCar;
class CPPerspectiveCamera;
class CPQuadTreeNode;
class TiXmlDocument;
struct CPLevelFileData;
struct CPRayQuery;

class CPLevel;

// The level's per-frame task: calls one member function of the level, which it does not hold.
class CPObjUpdater : public CPTask {
public:
    using Method = void (CPLevel::*)();

    CPObjUpdater(CPLevel* level, Method method) : m_level(level), m_method(method) {}
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPObjUpdater"; }
    void Update() override { (m_level->*m_method)(); }
    int GetCategory() const override { return m_category; }

private:
    int m_category = 0;
    CPLevel* m_level;
    Method m_method;
};

// The race level: one instance at a time, created by the level scripts (InitLevel,
// InitLevelNoPlayer), filled by Load, put into motion by Start, halted by Stop and deleted by
// the scripts. It owns what a race needs: the level-file objects, the player's car and the
// computer cars, the track splines, the static-object tree (or the scene quadtree), the chase
// camera and the cinema camera, the directional light.
//
// A plain singleton: the constructor makes it the instance, the destructor clears it. Every
// user tests GetInstance for null, because most of the time no level exists. It is also the
// race state (CPRaceState) of the libraries below it, and motion blur's speed provider, for the
// same lifetime; its accessors of the names CPRaceState lists implement that interface.
//
// What the level reaches from outside is reached through the singletons and each is optional:
// the render-object library (through the model loader), the renderer, the physics manager,
// the computer drivers' task, the game data, the script manager, the particles manager and the
// sound system. Tests hand in a model loader and a clock.
class CPLevel : public CPRaceState {
public:
    // The level's extent after a load, in world units on x and y.
    static constexpr float EXTENT = 3000.0f;
    // Cells of the cell grid are 20 units on a side.
    static constexpr float CELL_SCALE = 0.05f;
    static constexpr int MAX_COMPUTER_CARS = 5;
    // Model names of the computer cars, drawn from the first n = min(8, level / 5 + 5).
    static constexpr std::array<const char*, 8> COMPUTER_CAR_NAMES = {
        "datsun", "buggy", "bakkie", "monster", "celica", "dakar", "pickup", "truck"};

    // Loads a model: (file name, layer key, material flag) -> a new object tree or null. The
    // default asks the render-object library (null without one).
    using ModelLoader = std::function<CPRef<CPGameObject>(const std::string& file, int layerKey, bool isMaterialFlag)>;
    // Milliseconds, as timeGetTime gives them; the default is timeGetTime.
    using Clock = std::function<DWORD()>;

    // The camera set-up read from the player car's description, in the level's order.
    struct CameraSetup {
        float camera2Distance = 0.0f;
        float camera2Height = 0.0f;
        float cameraDistance = 0.0f;
        float cameraHeight = 0.0f;
        float camera3Distance = 0.0f;
        float camera3Height = 0.0f;
        float camera2Blur = 0.0f;
        float cameraBlur = 0.0f;
        float camera3Blur = 0.0f;
        float switchValues[2] = {0.0f, 0.0f};
        float camera2AngleDiv = 0.0f;
        float camera2DistanceDiv = 0.0f;
        float cameraAngleDiv = 0.0f;
        float cameraDistanceDiv = 0.0f;
    };

    struct Checkpoint {
        CPRef<CPGameObject> object;
        float value = 0.0f;
    };
    struct NumberedObject {
        std::string digits;
        CPRef<CPGameObject> object;
    };

    CPLevel();
    // Runs Stop first when the level was loaded and not stopped (a level deleted while it runs
    // would leave the updater, the drivers and the physics on a deleted level), hands the sky
    // camera back to the renderer, deletes the quadtree and clears the instance.
    virtual ~CPLevel();
    CPLevel(const CPLevel&) = delete;
    CPLevel& operator=(const CPLevel&) = delete;

    // The level, or null while none exists.
    static CPLevel* GetInstance();
    virtual std::string GetClassName() const { return "CPLevel"; }
    virtual void Dump() const {}

    static void SetModelLoader(ModelLoader loader);
    static void SetClock(Clock clock);

    // ---- Lifecycle
    // Builds the level from "Data\Levels\<name>.lvl": the drivers, the level number and its
    // constants, the record car of time mode, the sky, the file (checked whole before anything
    // is placed), the objects, the splines, then the level model, the tree, the land, the road
    // physics and terrain, the simulator, the cars with their vehicles, the camera set-up, the
    // start line, the cinema camera and the sky prewarm. False when the file cannot be read or
    // is malformed: then only the end steps that need neither the player car nor the splines
    // run (no chase camera, no cars, no objects).
    bool Load(const std::string& name, bool isSingleRace, bool isTimeMode);
    // Puts the loaded level into motion: adds the physics (400), the updater (500) and the
    // drivers (100), hands the chase camera's render cameras to layers 16 and 120, tells the
    // menu script the money and to set up the in-race screen and, with a player, starts the
    // cinema camera's opening shot. Steps that need what a failed load did not make are skipped.
    void Start();
    // Halts the race: every task it added is stopped, cars and objects deactivated, the cinema
    // camera deleted, the cell grid freed, the particles reset, the sounds stopped and the
    // renderer's static meshes released. Safe on a level whose load failed, and more than once.
    void Stop();
    // The per-frame work the updater calls: queues what the chase camera sees (the tree or the
    // quadtree). The race rules come on top of it.
    void Update();
    bool IsStopped() const { return m_isStopped; }
    bool IsLoaded() const { return m_isLoaded; }
    CPObjUpdater* GetUpdater() const { return m_updater.Get(); }

    // Set by InitLevelNoPlayer before Load: no player car, no computer cars.
    void SetNoPlayer(bool isNoPlayer) { m_isNoPlayer = isNoPlayer; }
    bool IsNoPlayer() const { return m_isNoPlayer; }
    bool IsSingleRace() const { return m_isSingleRace; }
    bool IsTimeMode() const { return m_isTimeMode; }
    bool IsDemo() const { return m_isDemo; }

    // ---- Level-file objects
    // Positions of the level-file objects named "src" + one character + a key, filed under the
    // key; the mission file's enemy sources take their positions from here.
    const std::unordered_map<std::string, D3DXVECTOR3>& GetSourcePoints() const { return m_sourcePoints; }
    // Files a source point; a later one of the same key replaces the earlier position.
    void SetSourcePoint(const std::string& key, const D3DXVECTOR3& position) { m_sourcePoints[key] = position; }
    // Hidden, placed, keyed by the number of their "chk" name; a key keeps its first object.
    void LoadNumberedObject(const std::string& baseName, float x, float y, float z, float qx, float qy, float qz,
                            float qw);
    const std::map<int, NumberedObject>& GetNumberedObjects() const { return m_numberedObjects; }
    const std::vector<CPRef<CPGameObject>>& GetStaticObjects() const { return m_staticObjects; }
    const std::list<CPRef<CPGameObject>>& GetSleepingObjects() const { return m_sleepingObjects; }
    const std::list<CPRef<CPGameObject>>& GetAwakeObjects() const { return m_awakeObjects; }
    std::list<CPRef<CPGameObject>>& GetAwakeObjects() { return m_awakeObjects; }
    // The objects the ray test and the range queries scan besides the tree; nothing fills it.
    std::list<CPRef<CPGameObject>>& GetThirdObjects() { return m_thirdObjects; }
    const std::list<CPRef<CPGameObject>>& GetArrows() const { return m_arrows; }
    const std::vector<Checkpoint>& GetCheckpoints() const { return m_checkpoints; }
    CPRef<CPGameObject> GetFinish() const { return m_finish; }
    const std::vector<CPRef<CPGameObject>>& GetHitObjects() const { return m_hitObjects; }
    CPRef<CPGameObject> GetLevelModel() const { return m_levelModel; }
    CPRef<CPGameObject> GetRoadPhysics() const { return m_roadPhysics; }
    CPRef<CPGameObject> GetLand() const { return m_land; }
    CPRef<CPGameObject> GetRecordCarModel() const { return m_recordCarModel; }
    CPRef<CPLevelBranch> GetBranchTree() const;
    CPQuadTreeNode* GetQuadTree() const { return m_quadTree.get(); }
    // Null once Stop has freed it.
    const std::vector<std::list<CPRef<CPGameObject>>>* GetCells() const { return m_cells.get(); }

    // ---- Splines
    // Builds every spline of the file in order and files it by its name: "path" or any name
    // beginning with "path" becomes the path spline (the last such one wins), exactly "c_path"
    // the centre-path spline, exactly "right" the right spline; others are released. The
    // current path spline is then the path spline.
    void BuildSplines(const CPLevelFileData& file);
    // Each empty when the file had no such spline.
    CPRef<CPSpline> GetPathSpline() const { return m_pathSpline; }
    CPRef<CPSpline> GetCPathSpline() const { return m_centrePathSpline; }
    CPRef<CPSpline> GetRightSpline() const { return m_rightSpline; }
    // The spline the driving code follows.
    CPRef<CPSpline> GetCurrentPathSpline() const { return m_currentPathSpline; }
    CPLine* GetPlayerLine() const { return m_playerLine; }
    const D3DXVECTOR3& GetStartPoint() const { return m_startPoint; }
    const D3DXVECTOR3& GetStartDirection() const { return m_startDirection; }
    // Left post minus right post, and their midpoint; zero without posts.
    const D3DXVECTOR3& GetStartLine() const { return m_startLine; }
    const D3DXVECTOR3& GetStartLineCentre() const { return m_startLineCentre; }

    // ---- Cars
    // The car the cameras follow (the player's), not counted; null without a player and until
    // the load has made it.
    CPPlayerCar* GetPlayerCar() const { return m_playerCarPointer; }
    void SetPlayerCar(CPPlayerCar* car) { m_playerCarPointer = car; }
    // The player's car as the level holds it; empty without a player.
    CPRef<CPPlayerCar> GetPlayerCarRef() const;
    const std::vector<CPRef<CPPlayerCar>>& GetComputerCars() const { return m_computerCars; }
    const std::vector<std::string>& GetCarModelFiles() const { return m_carModelFiles; }
    // Driver limits ("min", "max" of each computer car's "camera" element), by car.
    const std::vector<std::array<int, 2>>& GetDriverLimits() const { return m_driverLimits; }
    const std::string& GetPlayerCarName() const { return m_playerCarName; }
    void SetPlayerCarName(const std::string& name) { m_playerCarName = name; }
    const std::string& GetRecordCarName() const { return m_recordCarName; }
    // The speed motion blur reads, in units per second: the length of the player car's velocity
    // while its vehicle reports a speed above 0, else 0. 0 without a player car.
    virtual float GetPlayerCarSpeed() const;
    // Cars beyond the first five: the drivers' second group and the extra-cars flag; every
    // computer car after the fifth is shown again and dropped onto the track at z = 3.
    void SpawnExtraCars();
    void ClearEventFlag() { m_isExtraCarsOn = false; }
    bool IsExtraCarsOn() const { return m_isExtraCarsOn; }
    int GetExtraCarCount() const { return m_extraCarCount; }

    // ---- Race state the set-up and other subsystems share
    // Set once the race has an outcome; a locked car's wheels stop braking then.
    bool IsRaceDecided() const { return m_isRaceDecided; }
    void SetRaceDecided(bool isDecided) { m_isRaceDecided = isDecided; }
    void SetCrashSequence(bool isCrash) { m_isCrashSequence = isCrash; }
    bool IsCrashSequence() const { return m_isCrashSequence; }
    int GetLevelNumber() const { return m_levelNumber; }
    const std::array<float, 3>& GetMedalThresholds() const { return m_medalThresholds; }
    float GetEliminationInterval() const { return m_eliminationInterval; }
    float GetEliminationTimer() const { return m_eliminationTimer; }
    float GetLevelTime() const { return m_levelTime; }
    int GetCurrentCheckpoint() const { return m_currentCheckpoint; }
    std::map<int, NumberedObject>::const_iterator GetCurrentNumberedEntry() const { return m_currentNumbered; }
    const std::array<int, 3>& GetFinisherSlots() const { return m_finisherSlots; }

    // ---- Cameras and light
    CPRef<CPCamera> GetCamera() const { return m_camera; }
    CPCinemaCamera* GetCinemaCamera() const { return m_cinemaCamera.get(); }
    // Modes 0 and 2 take the "camera" values, 1 the "camera2" ones, as the active distance and
    // height; the player car pointer is set and the chase camera switched to chase (0, 1) or
    // look-at (2). Other modes are only stored.
    void SetCameraMode(int mode);
    int GetCameraMode() const { return m_cameraMode; }
    const CameraSetup& GetCameraSetup() const { return m_cameraSetup; }
    float GetCameraDistance() const { return m_cameraDistance; }
    float GetCameraHeight() const { return m_cameraHeight; }
    // Degrees, as the description gives them ("camera2", "camera").
    float GetCamera2Angle() const { return m_camera2Angle; }
    float GetCameraAngle() const { return m_cameraAngle; }
    // Degrees ("camera", "camera2").
    float GetFieldOfView(int index) const { return m_fieldsOfView[index & 1]; }
    D3DLIGHT9& GetLight() { return m_light; }
    // Copies the light into the renderer's frame list while it holds fewer than 30.
    void QueueLight();

    // ---- Queries
    // Adds to out (each object once) the tree's members near the sphere and, with a player car,
    // the car, the awake objects near it and the cell grid's objects; then the third list's.
    void CollectObjectsInRange(const D3DXVECTOR3& centre, float radius, CPGameObjectSet& out) const;
    // Adds the third list's objects with a.x x + a.y y + a.z > 0 and b.x x + b.y y + b.z < 0.
    void CollectObjectsBetweenLines(const float lineA[3], const float lineB[3], CPGameObjectSet& out) const;
    // The level's ray test: the tree (setting `quadlevels` 0), then, when the ray passes within
    // 20 units of the player's car, the awake objects and the third list; the query keeps the
    // nearest hit and gets its hit point (origin + direction x distance). The player's car
    // itself is skipped; CrossInterfaceRay tests it first.
    bool CrossPlayerRay(CPRayQuery& query) const;
    bool CrossInterfaceRay(CPRayQuery& query) const;
    // True at the first computer car the ray hits, else whether it hits the followed car.
    bool RayHitsCar(CPRayQuery& query) const;
    // The chase camera's main render camera; empty without a chase camera.
    CPRef<CPPerspectiveCamera> GetRenderCamera() const;

private:
    static CPLevel* s_instance;

    CPRef<CPGameObject> LoadModel(const std::string& file, int layerKey, bool isMaterialFlag) const;
    bool LoadFile(const std::string& name, std::vector<CPRef<CPGameObject>>* movable,
                  std::unique_ptr<CPLevelLayout>* layout);
    void SetLevelLight();
    void PlaceObjects(const CPLevelFileData& file, const CPLevelLayout& layout,
                      std::vector<CPRef<CPGameObject>>* movable);
    void PlaceObject(const CPLevelFileData& file, std::size_t index, const CPLevelLayout& layout,
                     std::vector<CPRef<CPGameObject>>* movable);
    void SetUpAfterFile(const std::string& name, const CPLevelLayout& layout,
                        const std::vector<CPRef<CPGameObject>>& movable);
    void MakeLand(const std::string& name);
    void MakeRoadPhysics();
    void BuildTree();
    void MakeComputerCars(const CPLevelLayout& layout);
    void MakePlayerCar(const CPLevelLayout& layout, const std::vector<CPRef<CPGameObject>>& movable);
    void ReadPlayerCamera(const TiXmlDocument& description);
    void ReadComputerCarCamera(const TiXmlDocument& description);
    void RunEndSteps(bool isFileRead, const CPLevelLayout* layout);
    bool CrossRay(CPRayQuery& query, bool isPlayerTested) const;

    // Members follow the order the race rules read them in.
    CPRef<CPGameObject> m_recordCarModel;
    int m_extraCarCount = 0;
    int m_cameraMode = 0;
    float m_camera2Angle = 0.0f;
    float m_cameraAngle = 0.0f;
    bool m_isDemo = false;
    std::string m_playerCarName = "zil_130_";
    std::vector<std::string> m_carModelFiles;
    std::vector<std::array<int, 2>> m_driverLimits;
    float m_realTimeStamp = 0.0f;
    CPRef<CPSpline> m_pathSpline;
    CPRef<CPSpline> m_centrePathSpline;
    CPRef<CPSpline> m_rightSpline;
    CPRef<CPSpline> m_currentPathSpline;
    std::unordered_map<std::string, D3DXVECTOR3> m_sourcePoints;
    std::map<int, NumberedObject> m_numberedObjects;
    std::map<int, NumberedObject>::const_iterator m_currentNumbered;
    CPRef<CPGameObject> m_movedObject;
    CPRef<CPObjUpdater> m_updater;
    CPRef<CPTask> m_furtherTasks[2];
    CPRef<CPGameObject> m_levelModel;
    CPRef<CPGameObject> m_roadPhysics;
    CPRef<CPGameObject> m_land;
    CPRef<CPLevelBranch> m_branchTree;
    std::unique_ptr<CPQuadTreeNode> m_quadTree;
    std::list<CPRef<CPGameObject>> m_awakeObjects;
    std::list<CPRef<CPGameObject>> m_sleepingObjects;
    std::unique_ptr<std::vector<std::list<CPRef<CPGameObject>>>> m_cells;
    std::list<CPRef<CPGameObject>> m_thirdObjects;
    std::unique_ptr<std::vector<int>> m_cellCounters;
    CPRef<CPCamera> m_camera;
    D3DLIGHT9 m_light{};
    float m_extentX = 10.0f;
    float m_extentY = 10.0f;
    float m_levelTime = 0.0f;
    int m_ambientColour = 0;
    float m_cameraDistance = 7.0f;
    float m_cameraHeight = 2.0f;
    CameraSetup m_cameraSetup;
    int m_gridColumns = 0;
    int m_gridRows = 0;
    int m_levelNumber = 0;
    CPRef<CPPlayerCar> m_playerCar;
    CPPlayerCar* m_playerCarPointer = nullptr;
    CPLine* m_playerLine = nullptr;
    bool m_isExtraCarsOn = true;
    D3DXVECTOR3 m_startLine;
    std::array<int, 3> m_finisherSlots = {-1, -1, -1};
    std::array<float, 3> m_medalThresholds = {0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_startLineCentre;
    bool m_isRaceDecided = false;
    std::vector<CPRef<CPPlayerCar>> m_computerCars;
    bool m_isRaceRunning = false;
    bool m_isNoPlayer = false;
    D3DXVECTOR3 m_startPoint;
    D3DXVECTOR3 m_startDirection;
    int m_currentGoal = -1;
    std::unique_ptr<CPCinemaCamera> m_cinemaCamera;
    bool m_isTimeMode = false;
    std::string m_recordCarName;
    bool m_isSingleRace = false;
    std::list<CPRef<CPGameObject>> m_arrows;
    int m_placeToFinish = 0;
    CPRef<CPGameObject> m_finish;
    std::vector<CPRef<CPGameObject>> m_hitObjects;
    std::vector<CPRef<CPGameObject>> m_staticObjects;
    std::vector<Checkpoint> m_checkpoints;
    float m_checkpointTimeLeft = 0.0f;
    int m_currentCheckpoint = -1;
    int m_checkpointCounter = 0;
    int m_accumulator = 0;
    float m_fieldsOfView[2] = {50.0f, 50.0f};
    bool m_isStopped = false;
    bool m_isLoaded = false;
    float m_playerUpdateAccumulator = 0.0f;
    float m_eliminationTimer = 0.0f;
    float m_eliminationInterval = 0.0f;
    bool m_isCrashSequence = false;
};
