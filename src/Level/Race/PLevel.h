#pragma once
#include <array>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Base/PRef.h"
#include "Core/Base/PTask.h"
#include "Level/Data/PGameObjectSet.h"
#include "Level/Data/PRaceState.h"
#include "Level/Data/PSpline.h"
#include "Level/Race/PCamera.h"
#include "Level/Race/PCameraDirector.h"
#include "Level/Race/PRaceOutcome.h"
#include "Level/Race/PRaceProgress.h"
#include "Platform/Gfx/GfxTypes.h"
#include "Platform/Math/D3DXTypes.h"


class CPCinemaCamera;
class CPGameObject;
class CPLevelBranch;
class CPLevelLayout;
class CPPlayerCar;
class CPPerspectiveCamera;
class CPQuadTreeNode;
class CPRenderBlock;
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
// sound system. Tests hand in a model loader, a clock, a car factory and a render queue.
//
// While a race runs, Update is its frame (see there). The race state it keeps is public to read
// for the cars, the computer drivers, the weapons and the script functions: the race progress
// (GetProgress: track points, laps, finisher slots, checkpoints), the outcome flags
// (IsRaceDecided, IsGameOver), the clocks (GetRaceClock, GetResetClock, GetRealTimeSeconds,
// GetLevelTime) and the followed car's state (GetPlayerCar, GetFollowedForward,
// GetFollowedHeading, GetPlayerTrackAngle, GetPlayerLine).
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
    // A new car object for the load to fill; the default makes a plain CPPlayerCar.
    using CarFactory = std::function<CPRef<CPPlayerCar>()>;
    // The frame's render queue; the default is the renderer's (null without one).
    using RenderQueue = std::function<CPRef<CPRenderBlock>()>;
    // Seconds of one fixed step of the player's car.
    static constexpr float PLAYER_STEP = 0.016666668f;
    // The most steps of the player's car a frame takes (two seconds); the time beyond them is
    // dropped. A backstop: the world moves at most three steps' time a frame.
    static constexpr int MAX_PLAYER_STEPS = 120;
    // A crashed computer car is restarted this long after its crash, the player's car put out of
    // play after CRASH_DEACTIVATE_TIME and restarted after CRASH_RESPAWN_TIME.
    static constexpr float COMPUTER_RESPAWN_TIME = 5.0f;
    static constexpr float CRASH_DEACTIVATE_TIME = 2.0f;
    static constexpr float CRASH_RESPAWN_TIME = 4.0f;
    // The movable objects woken around the player's car: within NEAR_HEIGHT in z, NEAR_BEHIND
    // units on the lower-x side and NEAR_AHEAD on the higher-x side (y is not compared).
    static constexpr float NEAR_HEIGHT = 20.0f;
    static constexpr float NEAR_BEHIND = 20.0f;
    static constexpr float NEAR_AHEAD = 50.0f;
    // The margin around the player car within which the ray tests visit the movable objects.
    static constexpr float RAY_MARGIN = 20.0f;

    using CameraSetup = CPCameraDirector::CameraSetup;

    using Checkpoint = CPCheckpoint;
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
    static void SetCarFactory(CarFactory factory);
    static void SetRenderQueue(RenderQueue queue);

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
    // Starting a started level starts its race over: the updater is replaced, never doubled.
    void Start();
    // Halts the race: every task it added is stopped, cars and objects deactivated, the cinema
    // camera deleted, the cell grid freed, the particles reset, the sounds stopped and the
    // renderer's static meshes released. Safe on a level whose load failed, and more than once.
    void Stop();
    // The race's frame, which the updater calls once per frame (d is g_deltaTime, w the time the
    // world moves in it, CPPhysics::GetWorldFrameTime: d capped as the physics caps it, so that
    // on a slow machine the race and its clocks slow down together):
    //  1. takes the frame's render queue;
    //  2. without a player: the fly-over camera, then on at 17; else the reset clock += w;
    //  3. while the race is not decided: the outcome (finisher places, loss);
    //  4. while neither decided nor over: the checkpoint time-out or the elimination (by w);
    //  5. in demo mode: the automatic camera cuts;
    //  6. race clock += w, level time -= w, real time since the last frame from the clock;
    //  7. laps and lap timers (by w);  8. real-time seconds += that real time;
    //  9. every third frame a wake or a sleep pass over the movable objects, alternately (the
    //     count runs on across levels);
    // 10. unless in demo mode: the player's car in fixed steps of PLAYER_STEP over w (at most
    //     MAX_PLAYER_STEPS);
    // 11. the camera step for the followed car: camera values, speed, track node, checkpoints,
    //     heading, then the cinema and the chase camera;
    // 12. the computer cars: bound to their drivers and updated with w (only the first five
    //     while the extra-cars flag is clear), their positions stored, and a car eliminated at
    //     its restart erased (see below);
    // 13. the computer cars drawn;  14. in time mode: the record run and the ghost;
    // 15. the land queued (setting `plane`);  16. unless in demo mode: the player's car drawn;
    // 17. what the chase camera sees queued (the tree, or the quadtree);
    // 18. (a lens flare: no level has one);
    // 19. with a player: the crashed player car put out of play and restarted;
    // 20. the enemy index steps on, back to 0 at or beyond the car count.
    // An erased computer car shifts the cars after it down: in that frame they are handled with
    // an index one above their new position, and from the next frame on the driver, the stored
    // position and the race figures of an index belong to whichever car stands there.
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
    // The level's extents in x and y (the file's, 10 each before a load).
    float GetExtentX() const { return m_extentX; }
    float GetExtentY() const { return m_extentY; }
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
    bool IsRaceDecided() const { return m_outcome.IsRaceDecided(); }
    void SetRaceDecided(bool isDecided) { m_outcome.SetRaceDecided(isDecided); }
    // Set with every outcome for the player; cleared only by a new level.
    bool IsGameOver() const { return m_outcome.IsGameOver(); }
    void SetGameOver(bool isGameOver) { m_outcome.SetGameOver(isGameOver); }
    // The race runs (script SetUpdateTime): the round, level and elimination timers advance
    // only while it is set; laps count regardless.
    bool IsRaceRunning() const { return m_isRaceRunning; }
    void SetRaceRunning(bool isRunning) { m_isRaceRunning = isRunning; }
    // The track is driven against its direction (script SetReversed).
    bool IsReversed() const { return m_isReversed; }
    void SetReversed(bool isReversed) { m_isReversed = isReversed; }
    // Held by cinema shots: the crash sequence lets a hold-for-crash shot end, the second hold
    // keeps a hold-while-flag shot.
    void SetCrashSequence(bool isCrash) { m_isCrashSequence = isCrash; }
    bool IsCrashSequence() const { return m_isCrashSequence; }
    void SetSecondHold(bool isHeld) { m_isSecondHold = isHeld; }
    bool IsSecondHold() const { return m_isSecondHold; }
    int GetLevelNumber() const { return m_levelNumber; }
    // Checkpoint time left needed for gold and for silver, and a third value.
    const std::array<float, 3>& GetMedalThresholds() const { return m_medalThresholds; }
    float GetEliminationInterval() const { return m_outcome.GetEliminationInterval(); }
    void SetEliminationInterval(float seconds) { m_outcome.SetEliminationInterval(seconds); }
    float GetEliminationTimer() const { return m_outcome.GetEliminationTimer(); }
    // Seconds left of the level (600 at Start, counted down by the world's time every frame).
    float GetLevelTime() const { return m_levelTime; }
    void SetLevelTime(float seconds) { m_levelTime = seconds; }
    // Seconds of race since the start: the world's time of every frame.
    float GetRaceClock() const { return m_raceClock; }
    // Seconds of the world's time since the start or the last reset of any car to the track;
    // the reset rules read and clear it.
    float GetResetClock() const { return m_resetClock; }
    void SetResetClock(float seconds) { m_resetClock = seconds; }
    // Real seconds summed over the frames (the clock's, not the scaled frame time): the paused
    // camera's orbit. SetOrbitMode and the script SetCamera restart it.
    float GetRealTimeSeconds() const { return m_realTimeSeconds; }
    void SetRealTimeSeconds(float seconds) { m_realTimeSeconds = seconds; }
    // The vehicle speed of the followed car, copied each frame.
    float GetPlayerSpeed() const { return m_cameras.GetPlayerSpeed(); }
    // Round-robin index over the computer cars, one step a frame; always below the car count
    // after a frame (0 without cars).
    int GetEnemyIndex() const { return m_enemyIndex; }
    int GetPlaceToFinish() const { return m_placeToFinish; }
    void SetPlaceToFinish(int place) { m_placeToFinish = place; }
    std::map<int, NumberedObject>::const_iterator GetCurrentNumberedEntry() const { return m_currentNumbered; }
    // Makes the current numbered entry's object the shown checkpoint and sets it visible;
    // without one (before Start, or on a level without numbered objects) clears it. Returns the
    // shown checkpoint, null when none. Nothing moves the current entry after Start.
    CPGameObject* ShowCheckPoint();
    // The checkpoint ShowCheckPoint showed last; null when none.
    CPGameObject* GetShownCheckPoint() const { return m_movedObject.Get(); }

    // ---- Race progress and outcome
    const CPRaceProgress& GetProgress() const { return m_progress; }
    CPRaceProgress& GetProgress() { return m_progress; }
    const CPRaceOutcome& GetOutcome() const { return m_outcome; }
    // Finisher slots: -1 empty, 0 to 4 a computer car, 10 the player.
    const std::array<int, 3>& GetFinisherSlots() const { return m_progress.GetFinisherSlots(); }
    int GetCurrentCheckpoint() const { return m_progress.GetCurrentCheckpoint(); }
    const std::vector<CPLine*>& GetTrackPoints() const { return m_progress.GetTrackPoints(); }
    float GetCheckpointTimeLeft() const { return m_progress.GetCheckpointTimeLeft(); }
    // Fills the track points from the path spline (Start calls it once per race).
    void BuildLineList();
    // Progress and laps of the followed car and computer cars 0 to 4.
    void UpdateLaps();
    // UpdateLaps, then, while the race runs, the player's current round time and the game
    // data's level time advance by worldTime (seconds the world moved this frame).
    void UpdateLapTimers(float worldTime);
    // The wake (sign > 0) or sleep (sign <= 0) pass over the movable objects near the player's
    // car (NEAR_*). Woken objects join the simulation by name ("barrel" kind 2, "wreck" 5,
    // "tunnel" no body, others 4); objects that leave the window, or are blown up, sleep
    // (blown-up ones also hidden). An object at the car's very x is never woken and stays awake.
    void UpdateDynamicObjects(int sign);
    // Whether the followed car drives against the track: its heading more than 90 degrees off
    // the track direction at its node (turned by pi on a reversed level).
    bool IsPlayerMovingBackwards() const;

    // ---- Cameras and light
    CPRef<CPCamera> GetCamera() const { return m_camera; }
    CPCinemaCamera* GetCinemaCamera() const { return m_cinemaCamera.get(); }
    // Modes 0 and 2 take the "camera" values, 1 the "camera2" ones (distance, height, angle_div,
    // distance_div and angle) as the active values; the player car pointer is set to the
    // player's car, the chase camera switched to chase (0, 1) or look-at (2), the motion-blur
    // field centred by the mode's blur value (setting `blur`), and the car's engine volume set
    // to `soundVolume` x 0.3, 0.35 or 0.4. Other modes are only stored.
    void SetCameraMode(int mode);
    int GetCameraMode() const { return m_cameras.GetCameraMode(); }
    // The orbit sub-mode, 0 to 3; 1 looks from lower and lets speed widen the distance. A new
    // sub-mode restarts the real-time seconds; the current one changes nothing.
    void SetOrbitMode(int mode);
    int GetOrbitMode() const { return m_cameras.GetOrbitMode(); }
    // The camera modes' work: their values, the demo cuts, the camera step, the fly-over.
    CPCameraDirector& GetCameras() { return m_cameras; }
    // The active values of the camera mode; the angle is handed to the chase camera unconverted
    // (the description gives degrees, the camera takes radians).
    float GetActiveAngle() const { return m_cameras.GetActiveAngle(); }
    float GetActiveDistanceDivisor() const { return m_cameras.GetActiveDistanceDivisor(); }
    // The followed car's orientation applied to (0, -1, 0), and its heading in radians; the
    // camera step sets both each frame.
    const D3DXVECTOR3& GetFollowedForward() const { return m_cameras.GetFollowedForward(); }
    void SetFollowedForward(const D3DXVECTOR3& forward) { m_cameras.SetFollowedForward(forward); }
    float GetFollowedHeading() const { return m_cameras.GetFollowedHeading(); }
    // The heading of the followed car's node on the path spline (the track direction there).
    float GetPlayerTrackAngle() const { return m_playerTrackAngle; }
    const CameraSetup& GetCameraSetup() const { return m_cameras.GetCameraSetup(); }
    float GetCameraDistance() const { return m_cameras.GetCameraDistance(); }
    float GetCameraHeight() const { return m_cameras.GetCameraHeight(); }
    // Degrees, as the description gives them ("camera2", "camera").
    float GetCamera2Angle() const { return m_cameras.GetCamera2Angle(); }
    float GetCameraAngle() const { return m_cameras.GetCameraAngle(); }
    // Degrees ("camera", "camera2").
    float GetFieldOfView(int index) const { return m_cameras.GetFieldOfView(index); }
    D3DLIGHT9& GetLight() { return m_light; }
    // Copies the light into the renderer's frame list while it holds fewer than 30.
    void QueueLight();

    // ---- Queries
    // Adds to out (each object once) the tree's members near the sphere and, with a player car,
    // the car, the awake objects near it and the cell grid's objects; then the computer cars
    // and the third list's objects that meet the sphere.
    void CollectObjectsInRange(const D3DXVECTOR3& centre, float radius, CPGameObjectSet& out) const;
    // Adds the third list's objects with a.x x + a.y y + a.z > 0 and b.x x + b.y y + b.z < 0.
    void CollectObjectsBetweenLines(const float lineA[3], const float lineB[3], CPGameObjectSet& out) const;
    // The level's ray test: the tree (setting `quadlevels` 0), then, when the ray passes within
    // RAY_MARGIN of the player's car, the awake objects and the third list, and wherever it
    // passes, the computer cars; the query keeps the nearest hit and gets its hit point (origin
    // + direction x distance). The query's ignored object (a shot's own car) is passed through.
    // The player's car itself is skipped, also where it is listed among the computer cars (demo
    // mode); CrossInterfaceRay tests it first.
    bool CrossPlayerRay(CPRayQuery& query) const;
    bool CrossInterfaceRay(CPRayQuery& query) const;
    // True at the first computer car the ray hits, else whether it hits the followed car.
    bool RayHitsCar(CPRayQuery& query) const;
    // The player car's weapon aims at the point and target (script SetWeaponPos).
    void SetWeaponPos(const D3DXVECTOR3& aim, const CPRef<CPGameObject>& target);
    // The chase camera's main render camera; empty without a chase camera.
    CPRef<CPPerspectiveCamera> GetRenderCamera() const;

    // ---- What the cars ask of the cameras
    // The followed car's crash: the cinema camera's list becomes one shot of 3 s (on an odd
    // draw) or two of 1.5 s, each looking at the car from a random side, height and distance in
    // the world frame and turning one way at random, and the cinema camera starts.
    void StartWreckShot();
    // After a reset of the followed car the chase camera looks along the track.
    void SetChaseHeading(float heading);
    // Seconds of shake of the chase camera (a ram).
    void SetCameraShake(float seconds);

    // ---- Race state the scripts set and read
    // Three medal times of the race, stored for the scripts only.
    void SetMedalTimes(const std::array<float, 3>& times) { m_medalTimes = times; }
    const std::array<float, 3>& GetMedalTimes() const { return m_medalTimes; }
    // A goal target with no goal reached yet; nothing counts the goals reached up.
    void SetGoals(int target) { m_goalTarget = target; m_goalsReached = 0; }
    int GetGoalTarget() const { return m_goalTarget; }
    int GetGoalsReached() const { return m_goalsReached; }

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
    void RunEndSteps(bool isFileRead, const CPLevelLayout* layout);
    CPRef<CPPlayerCar> MakeCar() const;

    // The steps of the frame.
    // worldTime: the seconds the world moved this frame.
    void UpdatePlayerCar(float worldTime);
    void UpdateCamera();
    void UpdateComputerCars(float worldTime);
    void DrawCars(CPRenderBlock* queue);
    void SubmitScene();
    void FollowUpPlayerCrash();
    bool CrossRay(CPRayQuery& query, bool isPlayerTested) const;
    // Members follow the order the race rules read them in.
    CPRef<CPGameObject> m_recordCarModel;
    int m_extraCarCount = 0;
    bool m_isDemo = false;
    std::string m_playerCarName = "zil_130_";
    std::vector<std::string> m_carModelFiles;
    std::vector<std::array<int, 2>> m_driverLimits;
    // Milliseconds, kept whole: a float stamp of the uptime would lose whole milliseconds after
    // 4.7 hours. The difference of two readings is taken modulo 2^32, so the wrap is harmless.
    DWORD m_realTimeStamp = 0;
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
    int m_gridColumns = 0;
    int m_gridRows = 0;
    int m_levelNumber = 0;
    CPRef<CPPlayerCar> m_playerCar;
    CPPlayerCar* m_playerCarPointer = nullptr;
    CPLine* m_playerLine = nullptr;
    bool m_isExtraCarsOn = true;
    D3DXVECTOR3 m_startLine;
    std::array<float, 3> m_medalThresholds = {0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_startLineCentre;
    std::vector<CPRef<CPPlayerCar>> m_computerCars;
    bool m_isRaceRunning = false;
    bool m_isNoPlayer = false;
    D3DXVECTOR3 m_startPoint;
    D3DXVECTOR3 m_startDirection;
    int m_currentGoal = -1;
    std::array<float, 3> m_medalTimes = {0.0f, 0.0f, 0.0f};
    int m_goalTarget = 0;
    int m_goalsReached = 0;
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
    int m_accumulator = 0;
    bool m_isStopped = false;
    bool m_isLoaded = false;
    float m_playerUpdateAccumulator = 0.0f;
    bool m_isCrashSequence = false;

    // Race state of the frame.
    CPRaceProgress m_progress;
    CPRaceOutcome m_outcome;
    float m_raceClock = 0.0f;
    float m_resetClock = 0.0f;
    float m_realTimeSeconds = 0.0f;
    int m_enemyIndex = 0;
    bool m_isReversed = false;
    bool m_isSecondHold = false;
    // Camera state of the frame.
    float m_playerTrackAngle = 0.0f;
    CPCameraDirector m_cameras{*this};
};

// Transforms the vertices of the object's mesh and of its level-of-detail meshes (the entries
// after the first), then of every descendant's, by the matrix: how the load scales the level
// objects that have no body. Objects of other representations are passed through.
void TransformObjectTree(CPGameObject& object, const D3DXMATRIX& matrix);
