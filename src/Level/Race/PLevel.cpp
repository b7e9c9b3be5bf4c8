/*
 * Loads a race level from its file and runs the race on it frame by frame. Load reads and checks
 * the file, then places objects, builds splines, loads the level model, land and road physics,
 * builds the static spatial tree, and makes the computer and player cars. Start registers the
 * physics, driver and per-frame updater tasks. Update then advances the clocks, race outcome,
 * object wake and sleep passes, cars and camera, and submits the scene. Stop deactivates and frees
 * what the race used. The calls go Load, Start, Stop; the destructor calls Stop itself if a loaded
 * level was never stopped. Four process-wide hooks (model loader, clock, car factory, render
 * queue) replace the default sources when set.
 */
#include "Level/Race/PLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AI/AI_Task.h"
#include "Core/Base/PGeometryHelpers.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTaskKernel.h"
#include "Core/GameObject/PGameObject.h"
#include "Core/GameObject/PPhysicData.h"
#include "Core/GameObject/PRayQuery.h"
#include "Level/Data/PGameData.h"
#include "Level/Data/PLevelBranch.h"
#include "Level/Data/PLevelFile.h"
#include "Level/Data/PLevelLayout.h"
#include "Level/Race/PCameraDirector.h"
#include "Level/Race/PCinemaCamera.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Rand.h"
#include "Render/Bloom.h"
#include "Render/PAnimatedObject.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PParticlesManager.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PQuadTreeNode.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObject.h"
#include "Render/PRenderObjectLibrary.h"
#include "Script/Host/PScriptManager.h"
#include "Sound/NAudio.h"
#include "Sound/NSound.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCar.h"
#include "Weapons/PWeaponsSystem.h"

// Set by the constructor; the destructor clears it only while it still points at the level being
// destroyed, so a newer level's registration survives an older one's destruction.
CPLevel* CPLevel::s_instance = nullptr;

namespace {

// Layer keys handed to LoadModel and the renderer's layers, and priorities handed to Activate and
// SetPriority; their meaning lies with the renderer and the task kernel.
constexpr int OBJECT_LAYER = 20;
constexpr int OBJECT_PRIORITY = 200;
constexpr int LAND_LAYER = 17;
constexpr int ROAD_LAYER = 19;
constexpr int SHADOW_LAYER = 16;
constexpr int SKY_LAYER = 120;
constexpr int AI_PRIORITY = 100;
constexpr int PHYSICS_PRIORITY = 400;
constexpr int UPDATER_PRIORITY = 500;
constexpr float PI = 3.1415927f;
constexpr float HALF_PI = 1.5707964f;
constexpr float TWO_PI = 6.2831855f;
// The backwards test wraps its difference with this slightly shorter period.
constexpr float BACKWARDS_PERIOD = 6.283f;
// The z of all four land corners that MakeLand writes.
constexpr float LAND_HEIGHT = -0.6f;
// Handed down the tree's view walk, which does not use it.
constexpr int CULL_VALUE = 1000000;

// Each hook is a function-local static, so there is one per program whatever the level. An empty
// hook tests false, and its caller then falls back to the default source.
CPLevel::ModelLoader& ModelLoaderHook() {
    static CPLevel::ModelLoader loader;
    return loader;
}

CPLevel::Clock& ClockHook() {
    static CPLevel::Clock clock;
    return clock;
}

CPLevel::CarFactory& CarFactoryHook() {
    static CPLevel::CarFactory factory;
    return factory;
}

CPLevel::RenderQueue& RenderQueueHook() {
    static CPLevel::RenderQueue queue;
    return queue;
}

// Milliseconds from the clock hook when one is set, otherwise from timeGetTime.
DWORD Now() { return ClockHook() ? ClockHook()() : timeGetTime(); }

void Send(const char* script, const char* command, const std::string& params) {
    CPScriptManager::Send(script, command, params);
}

// The wake and sleep passes alternate every third frame, over the whole run of the program:
// the count and the sign carry on from one level to the next.
int s_dynamicFrameCount = 0;
// Starting at -1 makes the first pass a wake pass: on the third Update the count reaches 3, the
// sign flips to +1 and sleepers near the car wake; on the sixth it flips back to -1 and the sleep
// pass runs.
int s_dynamicSign = -1;
constexpr int DYNAMIC_PASS_FRAMES = 3;

// Every descendant's static flag, and the object's own, set as SetFlagRecursive sets one.
void SetStaticTree(CPGameObject& object) {
    object.SetFlagRecursive(true);
    for (const CPRef<CPGameObject>& child : object.GetChildren())
        if (child)
            SetStaticTree(*child);
}

// The first mesh of the tree: the object's own, else its children's in order.
CPRenderObject* FindMesh(const CPGameObject& object) {
    // Depth-first, with the object's own mesh before its children's; a representation that is not
    // a CPRenderObject casts to null and the search goes on.
    if (object.GetRepresentationKind() == CPGameObject::REPRESENTATION_RENDER_OBJECT)
        if (auto* mesh = dynamic_cast<CPRenderObject*>(object.GetRepresentation()))
            return mesh;
    for (const CPRef<CPGameObject>& child : object.GetChildren())
        if (child)
            if (CPRenderObject* mesh = FindMesh(*child))
                return mesh;
    return nullptr;
}

// The drawable of a mesh or animated representation draws from its own buffers or not.
void SetMeshStatic(CPGameObject& object, bool isStatic) {
    const int kind = object.GetRepresentationKind();
    if (kind == CPGameObject::REPRESENTATION_RENDER_OBJECT || kind == CPGameObject::REPRESENTATION_ANIMATED_OBJECT)
        if (auto* drawable = dynamic_cast<CPRenderable*>(object.GetRepresentation()))
            drawable->SetStatic(isStatic);
}

// The parts a car model hides by its name.
void HideCarParts(const CPRef<CPGameObject>& model, const std::string& carName) {
    // A null model, a name with no list, or a listed part the model lacks all leave the model
    // unchanged.
    if (!model)
        return;
    std::vector<const char*> parts;
    if (carName == "uaz")
        parts = {"light"};
    else if (carName == "volswagen_toureg")
        parts = {"halo", "halo_blend"};
    for (const char* part : parts)
        if (CPRef<CPGameObject> found = model->FindObject(part))
            found->SetVisible(false);
}

// Any name in neither list gets kind 0.
int CarKindOf(const std::string& carName) {
    if (carName == "zil_130_" || carName == "uaz" || carName == "gaz_3110_main")
        return CPPlayerCar::KIND_DAY;
    if (carName == "audi_tt" || carName == "bmw" || carName == "volswagen_toureg")
        return CPPlayerCar::KIND_NIGHT;
    return 0;
}

// The car's forward direction: its orientation applied to (0, -1, 0).
D3DXVECTOR3 ForwardOf(const CPGameObject& object) {
    // TransformNormal uses only the rotation part of the matrix, so the result is a pure direction
    // with no translation.
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &object.GetOrientation());
    const D3DXVECTOR3 back(0.0f, -1.0f, 0.0f);
    D3DXVECTOR3 forward;
    D3DXVec3TransformNormal(&forward, &back, &rotation);
    return forward;
}

// Within the wake window of the player's car: close in height, and up to NEAR_BEHIND units on
// the lower-x side or NEAR_AHEAD on the higher-x side. Equal x is on neither side: such an
// object is never woken, and (IsOutsideWindow) never put to sleep by distance either.
bool IsNearPlayer(const D3DXVECTOR3& car, const D3DXVECTOR3& object) {
    // The height test is written as a negated less-than, so a NaN height difference counts as out
    // of range. Example: car x 100 and object x 90 is behind by 10, near when 10 < NEAR_BEHIND.
    if (!(std::fabs(car.z - object.z) < CPLevel::NEAR_HEIGHT))
        return false;
    if (car.x > object.x)
        return car.x - object.x < CPLevel::NEAR_BEHIND;
    if (car.x < object.x)
        return object.x - car.x < CPLevel::NEAR_AHEAD;
    return false;
}

// The exact complement of IsNearPlayer, except that at equal x both return false when the heights
// are close.
bool IsOutsideWindow(const D3DXVECTOR3& car, const D3DXVECTOR3& object) {
    if (!(std::fabs(car.z - object.z) < CPLevel::NEAR_HEIGHT))
        return true;
    if (car.x > object.x)
        return !(car.x - object.x < CPLevel::NEAR_BEHIND);
    if (car.x < object.x)
        return !(object.x - car.x < CPLevel::NEAR_AHEAD);
    return false;
}

// The physics material a woken object joins the simulation with, by its name.
int WakeMaterial(const std::string& name) {
    // Any name other than the two tested gets the default material.
    if (name == "barrel")
        return 2;
    if (name == "wreck")
        return 5;
    return 4;
}

// The plane (0, 0, -1, planeD) is the set where z equals planeD, and w = 0 makes the projection
// directional. LoadFile's global matrix projects onto z = 0.5; Start's shadow layer projects onto
// z = 0.
D3DXMATRIX ShadowMatrix(const D3DLIGHT9& light, float planeD) {
    const D3DXVECTOR4 direction(light.Direction.x, light.Direction.y, light.Direction.z, 0.0f);
    const D3DXPLANE plane(0.0f, 0.0f, -1.0f, planeD);
    D3DXMATRIX shadow;
    D3DXMatrixShadow(&shadow, &direction, &plane);
    return shadow;
}

}  // namespace

// Only a render-object representation is transformed, together with its levels of detail from the
// second on; the first entry is skipped. Children are then walked whatever their own kind, so a
// group node with no mesh still passes the matrix down.
void TransformObjectTree(CPGameObject& object, const D3DXMATRIX& matrix) {
    if (object.GetRepresentationKind() == CPGameObject::REPRESENTATION_RENDER_OBJECT) {
        if (auto* mesh = dynamic_cast<CPRenderObject*>(object.GetRepresentation()))
            mesh->Transform(matrix);
        const std::vector<SPLevelOfDetail>& levels = object.GetLevelsOfDetail();
        for (std::size_t i = 1; i < levels.size(); ++i) {
            const CPGameObject* detail = levels[i].object.Get();
            if (detail && detail->GetRepresentationKind() == CPGameObject::REPRESENTATION_RENDER_OBJECT)
                if (auto* mesh = dynamic_cast<CPRenderObject*>(detail->GetRepresentation()))
                    mesh->Transform(matrix);
        }
    }
    for (const CPRef<CPGameObject>& child : object.GetChildren())
        if (child)
            TransformObjectTree(*child, matrix);
}

// The real-time stamp is taken here so the first Update measures from construction. The
// numbered-object cursor starts at end, so ShowCheckPoint returns null until Start rewinds it.
CPLevel::CPLevel() : m_realTimeStamp(Now()) {
    m_currentNumbered = m_numberedObjects.end();
    s_instance = this;
    CPRaceState::SetInstance(this);
    CPBloom::SetSpeedProvider([this] { return GetPlayerCarSpeed(); });
}

// Stop runs first so that tasks and physics let go of the objects before the members are
// destroyed. The renderer's level camera is cleared only if it is still this level's second
// camera, since another level may have installed its own.
CPLevel::~CPLevel() {
    if (m_isLoaded && !m_isStopped)
        Stop();
    if (CPRender* render = CPRender::GetInstance())
        if (m_camera && render->GetLevelCamera() == m_camera->GetSecondCamera().Get())
            render->SetLevelCamera(nullptr);
    m_quadTree.reset();
    if (s_instance == this) {
        s_instance = nullptr;
        CPRaceState::SetInstance(nullptr);
        CPBloom::SetSpeedProvider(nullptr);
    }
}

CPLevel* CPLevel::GetInstance() { return s_instance; }

// Shows the numbered object under the cursor without advancing the cursor, and remembers it as the
// moved object; at the end it clears that and returns null.
CPGameObject* CPLevel::ShowCheckPoint() {
    if (m_currentNumbered != m_numberedObjects.end()) {
        m_movedObject = m_currentNumbered->second.object;
        if (m_movedObject)
            m_movedObject->SetVisible(true);
    } else {
        m_movedObject = nullptr;
    }
    return m_movedObject.Get();
}

CPRef<CPPlayerCar> CPLevel::GetPlayerCarRef() const { return m_playerCar; }

CPRef<CPLevelBranch> CPLevel::GetBranchTree() const { return m_branchTree; }

// The hook setters replace the hook for every level in the program, and for any level later made,
// until they are set again.
void CPLevel::SetModelLoader(ModelLoader loader) { ModelLoaderHook() = std::move(loader); }

void CPLevel::SetClock(Clock clock) { ClockHook() = std::move(clock); }

void CPLevel::SetCarFactory(CarFactory factory) { CarFactoryHook() = std::move(factory); }

void CPLevel::SetRenderQueue(RenderQueue queue) { RenderQueueHook() = std::move(queue); }

// A factory hook lets the car type be swapped; otherwise a plain CPPlayerCar is made.
CPRef<CPPlayerCar> CPLevel::MakeCar() const {
    if (CarFactoryHook())
        return CarFactoryHook()();
    return new CPPlayerCar();
}

// Order of sources: the hook, then the render-object library, then null when neither exists; each
// caller checks for null.
CPRef<CPGameObject> CPLevel::LoadModel(const std::string& file, int layerKey, bool isMaterialFlag) const {
    if (ModelLoaderHook())
        return ModelLoaderHook()(file, layerKey, isMaterialFlag);
    if (CPRenderObjectLibrary* library = CPRenderObjectLibrary::GetInstance())
        return library->LoadRenderObject(file, layerKey, isMaterialFlag);
    return nullptr;
}

// ---- Load, first half: drivers, constants, the file and its objects -----------------------

bool CPLevel::Load(const std::string& name, bool isSingleRace, bool isTimeMode) {
    // The level is marked loaded before anything can fail, so the destructor's Stop check treats a
    // failed load as loaded too.
    m_isLoaded = true;
    m_isSingleRace = isSingleRace;
    m_isTimeMode = isTimeMode;
    m_playerCarPointer = nullptr;
    m_outcome.ResetRecordPlayback();
    m_progress.ResetCheckpoints();
    m_accumulator = 0;
    m_playerUpdateAccumulator = 0.0f;
    m_currentGoal = -1;
    m_isCrashSequence = false;

    CPGameData* gameData = CPGameData::GetInstance();
    // One extra driver is added per transport in the game data, after the fixed count of main
    // drivers. With no transports the second driver group is switched off.
    m_extraCarCount = gameData ? gameData->GetTransportCount() : 0;
    if (AI_Task* drivers = AI_Task::GetInstance()) {
        drivers->SetExtraDriverCount(m_extraCarCount);
        if (m_extraCarCount == 0)
            drivers->SetSecondGroup(false);
        drivers->ClearDrivers();
        for (int i = 0; i < AI_Task::MAIN_DRIVER_COUNT; ++i)
            drivers->AddMainDriver(CPRef<AI_Vehicle>(new AI_Vehicle()));
        for (int i = 0; i < m_extraCarCount; ++i)
            drivers->AddExtraDriver(CPRef<AI_Vehicle>(new AI_Vehicle()));
    }
    QrSrand(Now());

    // The level number comes from the name and selects the medal thresholds and elimination
    // interval. The elimination timer starts at one full interval.
    m_levelNumber = CPLevelLayout::GetLevelNumber(name);
    const CPLevelLayout::LevelConstants constants = CPLevelLayout::GetLevelConstants(m_levelNumber);
    m_medalThresholds = constants.medalThresholds;
    m_outcome.SetEliminationInterval(constants.eliminationInterval);
    m_outcome.SetEliminationTimer(constants.eliminationInterval);

    // A level outside 1 to 18 has no record (the table starts at level 1).
    if (isTimeMode && gameData)
        if (const CPLevelRecord* record = gameData->GetLevelRecord(m_levelNumber))
            if (!record->carName.empty())
                m_recordCarModel = LoadModel(record->carName + "_.rdf", OBJECT_LAYER, false);

    // The sky is made before the file is read, so a level whose file fails to load still has it.
    CPRender* render = CPRender::GetInstance();
    if (render)
        render->CreateSky(m_levelNumber);

    // The demo flag makes the player car use the computer-car model and be driven as a computer
    // car.
    m_isDemo = g_rolling != 0;
    QrSrand(Now());

    std::vector<CPRef<CPGameObject>> movable;
    std::unique_ptr<CPLevelLayout> layout;
    // On failure RunEndSteps gets no layout; it only reads the layout in its file-read branch, so
    // it skips the player and spline steps and still makes the cinema camera.
    if (!LoadFile(name, &movable, &layout)) {
        RunEndSteps(false, nullptr);
        return false;
    }
    SetUpAfterFile(name, *layout, movable);
    RunEndSteps(true, layout.get());
    return true;
}

// Objects go into the level only after the file has loaded and been checked; a failed read returns
// before any level state changes.
bool CPLevel::LoadFile(const std::string& name, std::vector<CPRef<CPGameObject>>* movable,
                       std::unique_ptr<CPLevelLayout>* layout) {
    // The whole file is read and checked before anything is placed.
    CPLevelFileData file;
    if (!CPLevelFile::Load(name, &file))
        return false;

    // Source points from a previous load are dropped before the layout supplies new ones.
    m_sourcePoints.clear();
    if (CPRenderObjectLibrary* library = CPRenderObjectLibrary::GetInstance())
        library->SetVertexColour(0xffffffff);
    // The camera's second camera becomes the renderer's level camera; the destructor takes it back
    // only if it is still installed.
    m_camera = new CPCamera();
    if (CPRender* render = CPRender::GetInstance())
        render->SetLevelCamera(m_camera->GetSecondCamera());

    SetLevelLight();
    m_extentX = EXTENT;
    m_extentY = EXTENT;
    // The light block of the file changes nothing: the light is set again.
    SetLevelLight();
    m_ambientColour = 0x7f7f7f;
    if (CPRender* render = CPRender::GetInstance()) {
        render->SetAmbient(D3DCOLOR_XRGB(127, 127, 127), 0.5f, 0.5f, 0.5f);
        render->SetDefaultStates();
    }
    // The global shadow matrix casts the level light onto the plane z = 0.5.
    g_shadowMatrix = ShadowMatrix(m_light, 0.5f);

    // Columns and rows are the extents scaled by CELL_SCALE and truncated. There is one object
    // list and one counter per cell, stored column-major as column times rows plus row, the order
    // CollectObjectsInRange reads back.
    m_gridColumns = static_cast<int>(m_extentX * CELL_SCALE);
    m_gridRows = static_cast<int>(m_extentY * CELL_SCALE);
    const std::size_t cellCount = static_cast<std::size_t>(m_gridColumns) * static_cast<std::size_t>(m_gridRows);
    m_cells = std::make_unique<std::vector<std::list<CPRef<CPGameObject>>>>(cellCount);
    m_cellCounters = std::make_unique<std::vector<int>>(cellCount, 0);

    *layout = std::make_unique<CPLevelLayout>(CPLevelLayout::Make(file, {m_isTimeMode, m_isNoPlayer}));
    PlaceObjects(file, **layout, movable);
    m_sourcePoints = (*layout)->sourcePoints;
    BuildSplines(file);
    return true;
}

// A directional light shining down the z axis; the land's normal, (0, 0, 1), faces straight into
// it.
void CPLevel::SetLevelLight() {
    m_light.Type = D3DLIGHT_DIRECTIONAL;
    m_light.Diffuse = {0.99609375f, 0.99609375f, 0.99609375f, 0.0f};
    m_light.Specular = m_light.Diffuse;
    m_light.Ambient = {0.0f, 0.0f, 0.0f, 0.0f};
    m_light.Direction = {0.0f, 0.0f, -1.0f};
    m_light.Range = 10000.0f;
}

// The two lists are merged by record index to keep file order. Example: objects at records 2 and 5
// and a numbered object at 3 are placed as 2, 3, 5. On an equal record the numbered one goes
// first, since the object test is a strict less-than. A numbered model that fails to load is
// skipped and gets no entry.
void CPLevel::PlaceObjects(const CPLevelFileData& file, const CPLevelLayout& layout,
                           std::vector<CPRef<CPGameObject>>* movable) {
    // Level objects and numbered objects in file order.
    std::size_t object = 0, numbered = 0;
    while (object < layout.objects.size() || numbered < layout.numbered.size()) {
        const bool isObjectNext = numbered == layout.numbered.size() ||
                                  (object < layout.objects.size() &&
                                   layout.objects[object].record < layout.numbered[numbered].record);
        if (isObjectNext) {
            PlaceObject(file, object++, layout, movable);
            continue;
        }
        const CPLevelLayout::NumberedPlacement& entry = layout.numbered[numbered++];
        CPRef<CPGameObject> model = LoadModel(entry.modelFile, OBJECT_LAYER, false);
        if (!model)
            continue;
        model->SetVisible(false);
        model->SetPosition(entry.position);
        model->SetRotation(entry.rotation);
        model->UpdateTransforms();
        m_numberedObjects.emplace(entry.key, NumberedObject{entry.digits, model});
    }
}

// An object without physics data has the placement scale baked into its mesh vertices and always
// becomes static. An object with physics is not scaled; it is movable when its mass is positive
// and static otherwise. Every loaded object is then activated and filed by kind; checkpoints are
// also hidden.
void CPLevel::PlaceObject(const CPLevelFileData&, std::size_t index, const CPLevelLayout& layout,
                          std::vector<CPRef<CPGameObject>>* movable) {
    const CPLevelLayout::Placement& placement = layout.objects[index];
    CPRef<CPGameObject> object = LoadModel(placement.modelFile, OBJECT_LAYER, false);
    if (!object)
        return;
    object->SetSecondPassRecursive(false);
    const CPRef<CPPhysicData> physics = object->GetPhysicData();
    if (!physics) {
        D3DXMATRIX scaling;
        D3DXMatrixScaling(&scaling, placement.scale.x, placement.scale.y, placement.scale.z);
        TransformObjectTree(*object, scaling);
        object->SetPosition(placement.position);
        object->SetRotation(placement.rotation);
        object->UpdateTransforms();
        SetStaticTree(*object);
        m_staticObjects.push_back(object);
    } else {
        object->SetPosition(placement.position);
        object->SetRotation(placement.rotation);
        object->UpdateTransforms();
        SetStaticTree(*object);
        if (object->GetRepresentationKind() == CPGameObject::REPRESENTATION_ANIMATED_OBJECT) {
            SPAnimationRequest request;
            request.name = "idle";
            // One draw per statement: the phase first, then the speed.
            request.startOffset = static_cast<float>(QrRand()) / 32767.0f;
            // With QrRand in 0 to 32767 the speed is r / 32767 × 0.4 + 0.8, ranging from 0.8 to
            // 1.2. Example: r = 16383 gives about 1.0.
            request.speed = static_cast<float>(QrRand()) / 32767.0f * 0.4f + 1.0f - 0.2f;
            object->StartAnimation(request, true);
        }
        if (physics->GetMass() > 0.0f)
            movable->push_back(object);
        else
            m_staticObjects.push_back(object);
    }
    object->Activate(OBJECT_PRIORITY);

    switch (placement.kind) {
    case CPLevelLayout::EObjectKind::ARROW: m_arrows.push_back(object); break;
    case CPLevelLayout::EObjectKind::CHECKPOINT:
        object->SetVisible(false);
        m_checkpoints.push_back({object, placement.checkpointValue});
        break;
    case CPLevelLayout::EObjectKind::FINISH: m_finish = object; break;
    case CPLevelLayout::EObjectKind::HIT: m_hitObjects.push_back(object); break;
    case CPLevelLayout::EObjectKind::PLAIN: break;
    }
    m_progress.ResetCheckpoints();
}

// The name is split into digits, key and model name. Negating x, y and z of the quaternion gives
// its conjugate, the inverse rotation for a unit quaternion, before the model is stored hidden
// under its key.
void CPLevel::LoadNumberedObject(const std::string& baseName, float x, float y, float z, float qx, float qy,
                                 float qz, float qw) {
    std::string digits, modelName;
    int key = 0;
    CPLevelLayout::ParseNumberedName(baseName, &digits, &key, &modelName);
    CPRef<CPGameObject> model = LoadModel(modelName + ".rdf", OBJECT_LAYER, false);
    if (!model)
        return;
    model->SetVisible(false);
    model->SetPosition(D3DXVECTOR3(x, y, z));
    model->SetRotation(D3DXQUATERNION(-qx, -qy, -qz, qw));
    model->UpdateTransforms();
    m_numberedObjects.emplace(key, NumberedObject{digits, model});
}

// A later spline with the same role replaces an earlier one. A role-less name is built but
// dropped. The current path is set again at the end, so it is the last PATH spline, or null if
// there was none.
void CPLevel::BuildSplines(const CPLevelFileData& file) {
    for (const CPLevelSplineRecord& record : file.splines) {
        CPRef<CPSpline> spline(new CPSpline());
        spline->Build(record);
        switch (CPLevelLayout::GetSplineRole(record.name)) {
        case CPLevelLayout::ESplineRole::PATH:
            m_currentPathSpline = spline;
            m_pathSpline = spline;
            break;
        case CPLevelLayout::ESplineRole::CENTRE_PATH: m_centrePathSpline = spline; break;
        case CPLevelLayout::ESplineRole::RIGHT: m_rightSpline = spline; break;
        case CPLevelLayout::ESplineRole::IGNORED: break;
        }
    }
    m_currentPathSpline = m_pathSpline;
}

// ---- Load, second half: model, tree, land, terrain, cars, cameras ------------------------

void CPLevel::SetUpAfterFile(const std::string& name, const CPLevelLayout& layout,
                             const std::vector<CPRef<CPGameObject>>& movable) {
    // The road physics mesh must exist before the simulator is created, and the static tree is
    // built after both. The player car name is read before the computer cars are made because a
    // single race gives them that name.
    m_levelModel = LoadModel(name + ".rdf", 0, false);
    if (g_quadlevels != 0)
        m_quadTree = std::make_unique<CPQuadTreeNode>();
    else
        m_branchTree = new CPLevelBranch();
    if (g_plane != 0.0f)
        MakeLand(name);
    MakeRoadPhysics();
    if (g_physics)
        g_physics->CreateSimulator();
    BuildTree();
    if (CPGameData* gameData = CPGameData::GetInstance())
        SetPlayerCarName(gameData->GetPlayerName());
    MakeComputerCars(layout);
    m_recordCarName = m_playerCarName;
    if (!m_isNoPlayer)
        MakePlayerCar(layout, movable);
}

// The land mesh's geometry is replaced by one quad the size of the level, centred on the origin at
// LAND_HEIGHT, drawn as triangles 0-1-2 and 0-2-3. The second texture set repeats every 5 units:
// with a width of 1000 its u runs from 0 to 200. The quad then becomes a terrain mesh of the
// physics. When no mesh is found the land stays loaded, textured nowhere and with no quad.
void CPLevel::MakeLand(const std::string& name) {
    m_land = LoadModel("land.rdf", LAND_LAYER, false);
    if (!m_land)
        return;
    CPRenderObject* mesh = FindMesh(*m_land);
    if (mesh)
        if (CPMaterialLibrary* materials = CPMaterialLibrary::GetInstance())
            mesh->SetMaterial(materials->GetMaterial(LAND_LAYER, "terrain2.fx",
                                                     {name + "\\color.dds", name + "\\detail1.dds"}));
    m_land->SetVisible(true);
    m_land->SetScript(nullptr);
    SetStaticTree(*m_land);
    if (!mesh)
        return;
    const float w = m_extentX, h = m_extentY;
    const D3DXVECTOR3 corners[4] = {{-w / 2, -h / 2, LAND_HEIGHT}, {w / 2, -h / 2, LAND_HEIGHT},
                                    {w / 2, h / 2, LAND_HEIGHT}, {-w / 2, h / 2, LAND_HEIGHT}};
    const float uv[4][4] = {{0, 0, 0, 0}, {1, 0, 0.2f * w, 0}, {1, 1, 0.2f * w, 0.2f * h}, {0, 1, 0, 0.2f * h}};
    std::vector<CPVertex>& vertices = mesh->GetVertices();
    vertices.assign(4, CPVertex());
    for (int i = 0; i < 4; ++i) {
        vertices[i].position = corners[i];
        vertices[i].normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        vertices[i].diffuse = 0xffffffff;
        vertices[i].specular = 0;
        vertices[i].u = uv[i][0];
        vertices[i].v = uv[i][1];
        vertices[i].u2 = uv[i][2];
        vertices[i].v2 = uv[i][3];
    }
    mesh->GetIndices() = {0, 1, 2, 0, 2, 3};
    if (g_physics)
        g_physics->AddTerrainMesh(CPRef<CPRenderObject>(mesh));
}

void CPLevel::MakeRoadPhysics() {
    char file[64];
    // The file name carries the level number: level 3 loads "road_phys3.rdf".
    std::snprintf(file, sizeof(file), "road_phys%d.rdf", m_levelNumber);
    m_roadPhysics = LoadModel(file, ROAD_LAYER, false);
    if (!m_roadPhysics)
        return;
    m_roadPhysics->SetSecondPassRecursive(false);
    // Without physics data the road tree gets an identity transform, sits at the origin with no
    // rotation, and is made visible and static. Either way its first mesh becomes the physics
    // terrain grid.
    if (!m_roadPhysics->GetPhysicData()) {
        D3DXMATRIX unit;
        D3DXMatrixScaling(&unit, 1.0f, 1.0f, 1.0f);
        TransformObjectTree(*m_roadPhysics, unit);
        m_roadPhysics->SetPosition(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        m_roadPhysics->SetRotation(D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f));
        m_roadPhysics->UpdateTransforms();
        m_roadPhysics->SetVisible(true);
        m_roadPhysics->SetScript(nullptr);
        SetStaticTree(*m_roadPhysics);
    }
    if (g_physics)
        g_physics->BuildTerrainGrid(CPRef<CPRenderObject>(FindMesh(*m_roadPhysics)));
}

// When g_static is set, the tree build sits between the static block's BeginStaticFill and
// EndStaticFill calls. The quad tree is centred on the origin with half-size s in x and y and 100
// in z; extents of 800 by 600 give s = 400. The branch tree is also handed to the camera.
void CPLevel::BuildTree() {
    CPRender* render = CPRender::GetInstance();
    CPRef<CPRenderBlock> staticBlock;
    if (g_static != 0 && render) {
        staticBlock = render->GetStaticBlock();
        if (staticBlock)
            staticBlock->BeginStaticFill();
    }
    if (m_quadTree) {
        const float s = 0.5f * std::max(m_extentX, m_extentY);
        m_quadTree->SetBounds(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(s, s, 100.0f));
        std::vector<CPGameObject*> objects;
        objects.reserve(m_staticObjects.size());
        for (const CPRef<CPGameObject>& object : m_staticObjects)
            objects.push_back(object.Get());
        m_quadTree->Build(objects, 0);
    } else if (m_branchTree) {
        m_branchTree->Insert(m_staticObjects);
        m_branchTree->Build(0);
        if (m_camera)
            m_camera->SetLevelTree(m_branchTree);
    }
    if (staticBlock)
        staticBlock->EndStaticFill();
}

// The draw pool is the first n car names, with n = min(8, level / 5 + 5): level 1 gives 5, level
// 10 gives 7, and level 15 and above give 8. In a race that is not a single race, names are drawn
// without repeats through the isFree flags. In a single race every car takes the player's name.
// Start i loads "<name>_enemy<i+1>.rdf", so the first car uses "_enemy1". Each car starts 2 units
// above its start and takes its driver limits from the model's description.
void CPLevel::MakeComputerCars(const CPLevelLayout& layout) {
    const int n = std::min(8, m_levelNumber / 5 + 5);
    bool isFree[8] = {true, true, true, true, true, true, true, true};
    CPLine* firstNode = m_pathSpline ? m_pathSpline->GetFirstNode() : nullptr;
    for (std::size_t i = 0; i < layout.enemyStarts.size() && i < MAX_COMPUTER_CARS; ++i) {
        std::string carName;
        if (m_isSingleRace) {
            carName = m_playerCarName;
        } else {
            int drawn = 0;
            do {
                drawn = QrRand() % n;
            } while (!isFree[drawn]);
            isFree[drawn] = false;
            carName = COMPUTER_CAR_NAMES[static_cast<std::size_t>(drawn)];
        }
        char fileBuffer[512];
        std::snprintf(fileBuffer, sizeof(fileBuffer), "%s_enemy%d.rdf", carName.c_str(), static_cast<int>(i) + 1);
        const std::string modelFile = fileBuffer;
        m_carModelFiles.push_back(modelFile);

        CPRef<CPGameObject> model = LoadModel(modelFile, OBJECT_LAYER, true);
        HideCarParts(model, carName);
        CPRef<CPPlayerCar> car = MakeCar();
        if (model)
            car->CopyFrom(model);
        car->SetModelName(modelFile);
        car->SetCarKind(CarKindOf(carName));
        const CPLevelLayout::CarStart& start = layout.enemyStarts[i];
        car->SetPosition(start.position + D3DXVECTOR3(0.0f, 0.0f, 2.0f));
        car->SetRotation(start.rotation);
        car->UpdateTransforms();
        car->Activate(OBJECT_PRIORITY);
        if (g_physics) {
            g_physics->ActivateObject(car);
            g_physics->AddObject(car, 1, 6);
            g_physics->CreateVehicle(car, false);
        }
        SetMeshStatic(*car, false);
        car->CreateShadow();
        m_computerCars.push_back(car);
        const std::array<int, 2> limits =
            m_cameras.ReadComputerCarCamera(model ? model->GetDescription() : car->GetDescription());
        m_driverLimits.push_back(limits);
        car->SetDriverLimits(limits[0], limits[1]);
        // Without a path spline there is no node to start the driver on.
        if (firstNode)
            if (AI_Task* drivers = AI_Task::GetInstance())
                drivers->SetRoutes(static_cast<int>(i), 0, firstNode);
    }
}

// A demo loads the computer-car model and puts the player car into the computer list with its bare
// name, so it is driven and drawn like the others. The car starts 6 units above its start point.
void CPLevel::MakePlayerCar(const CPLevelLayout& layout, const std::vector<CPRef<CPGameObject>>& movable) {
    CPRef<CPGameObject> model = LoadModel(m_playerCarName + (m_isDemo ? "_enemy.rdf" : ".rdf"), OBJECT_LAYER, true);
    HideCarParts(model, m_playerCarName);
    m_playerCar = MakeCar();
    if (model)
        m_playerCar->CopyFrom(model);
    m_playerCar->SetModelName(m_playerCarName);
    m_playerCar->Activate(OBJECT_PRIORITY);
    m_playerCar->SetPosition(layout.playerStart.position + D3DXVECTOR3(0.0f, 0.0f, 6.0f));
    m_playerCar->SetRotation(layout.playerStart.rotation);
    m_playerCar->UpdateTransforms();
    SetMeshStatic(*m_playerCar, false);
    if (m_isDemo) {
        m_carModelFiles.push_back(m_playerCarName);
        m_computerCars.push_back(m_playerCar);
    }

    if (m_camera)
        m_camera->SetAngle(-HALF_PI);
    m_cameras.ReadPlayerCamera(model ? model->GetDescription() : m_playerCar->GetDescription());

    const D3DXVECTOR3 forward = ForwardOf(*m_playerCar);
    // The heading is acos of forward.x, made negative when forward.y is negative. Example: forward
    // (0, -1, 0) gives acos 0 = π/2, which becomes -π/2.
    float heading = ClampedAcos(forward.x);
    if (forward.y < 0.0f)
        heading = -heading;
    if (m_camera)
        m_camera->SetHeading(heading);

    if (g_physics) {
        g_physics->ActivateObject(m_playerCar);
        g_physics->AddObject(m_playerCar, 1, 1);
        g_physics->CreateVehicle(m_playerCar, true);
    }
    SetCameraMode(0);
    if (m_camera)
        m_camera->SetDistance(m_cameras.GetCameraDistance());
    // Movable objects enter the wake and sleep cycle only here, so a level without a player car
    // leaves them out of it.
    m_sleepingObjects.assign(movable.begin(), movable.end());
    m_playerCar->CreateShadow();
}

// The raw player pointer is set only when the file was read and a player car exists;
// GetPlayerCarSpeed, RayHitsCar and UpdateCamera depend on it. The round record restarts at round
// 1 with a first time of 0. The start line is the vector from the right post to the left, and its
// centre is the posts' midpoint.
void CPLevel::RunEndSteps(bool isFileRead, const CPLevelLayout* layout) {
    if (isFileRead && !m_isNoPlayer && m_playerCar) {
        m_playerCarPointer = m_playerCar.Get();
        CPGameData* gameData = CPGameData::GetInstance();
        if (gameData) {
            m_playerCar->SetCarKind(gameData->GetPlayerType());
            CPRoundTimes& rounds = gameData->GetRoundTimes();
            rounds.roundCounter = 1;
            if (rounds.roundTimes.empty())
                rounds.roundTimes.push_back(0.0f);
            rounds.roundTimes[0] = 0.0f;
        }
        m_playerLine = m_pathSpline ? m_pathSpline->GetFirstNode() : nullptr;
        m_playerCar->SetPlayerDriven(true);
        m_startLine = layout->leftPost - layout->rightPost;
        m_startLineCentre = (layout->leftPost + layout->rightPost) * 0.5f;
    }
    // Both path splines are fitted to the physics terrain height, or to 0 with no physics. The
    // start point is the centre path's start, raised 4 units.
    if (isFileRead) {
        auto terrainHeight = [](float x, float y) {
            return g_physics ? g_physics->GetTerrainHeight(D3DXVECTOR3(x, y, 0.0f)) : 0.0f;
        };
        if (m_pathSpline)
            m_pathSpline->FitToTerrain(terrainHeight);
        if (m_centrePathSpline) {
            m_centrePathSpline->FitToTerrain(terrainHeight);
            m_centrePathSpline->GetPointAtDistance(0.0f, m_startPoint, m_startDirection);
            m_startPoint += D3DXVECTOR3(0.0f, 0.0f, 4.0f);
        }
    }
    m_cinemaCamera = std::make_unique<CPCinemaCamera>();
    if (CPRender* render = CPRender::GetInstance()) {
        render->SetBlurAmount(0.0f);
        render->SetBlurAlpha(255);
        render->PrewarmSky();
    }
}

// ---- Start, Stop, Update --------------------------------------------------------------------

void CPLevel::Start() {
    // Per-race counters are cleared here rather than in Load, so a script restarting the race
    // starts from zero again.
    m_accumulator = 0;
    m_placeToFinish = 0;
    m_outcome.SetRaceDecided(false);
    m_progress.ClearFinisherSlots();
    m_playerUpdateAccumulator = 0.0f;
    g_deltaTime = 0.0f;

    AI_Task* drivers = AI_Task::GetInstance();
    if (drivers)
        drivers->SetPriority(AI_PRIORITY);
    if (g_physics)
        g_physics->SetPriority(PHYSICS_PRIORITY);
    // Physics becomes a kernel task only at Start, so nothing is simulated between Load and Start.
    if (g_taskKernel && g_physics)
        g_taskKernel->AddTask(CPRef<CPTask>(g_physics));

    if (m_camera) {
        m_camera->ApplyMainCamera(SHADOW_LAYER);
        m_camera->ApplySecondCamera(SKY_LAYER);
    }
    // The land layer gets an identity world; the shadow layer gets the light's projection onto z =
    // 0.
    if (CPRender* render = CPRender::GetInstance()) {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        render->SetLayerWorld(identity, LAND_LAYER);
        render->SetLayerWorld(ShadowMatrix(m_light, 0.0f), SHADOW_LAYER);
    }

    // A script may start a running race again: the first updater must not run on beside the new
    // one (it would update the level twice a frame and outlive Stop, which stops only the new).
    if (m_updater)
        m_updater->Stop();
    m_updater = new CPObjUpdater(this, &CPLevel::Update);
    m_updater->SetPriority(UPDATER_PRIORITY);
    if (g_taskKernel) {
        g_taskKernel->AddTask(CPRef<CPTask>(m_updater));
        if (drivers)
            g_taskKernel->AddTask(CPRef<CPTask>(drivers));
    }

    m_isStopped = false;
    if (!m_isNoPlayer && m_playerCar)
        m_playerCar->Activate(OBJECT_PRIORITY);
    if (m_levelModel)
        m_levelModel->Activate(OBJECT_PRIORITY);

    // The level clock starts at 600 s and counts down with world time in Update.
    m_levelTime = 600.0f;
    m_currentNumbered = m_numberedObjects.begin();

    CPGameData* gameData = CPGameData::GetInstance();
    char money[64];
    // Money is sent with two decimals: 12.5 becomes "12.50".
    std::snprintf(money, sizeof(money), "%.2f", gameData ? gameData->GetMoney() : 0.0f);
    Send("gamemenu", "set_money", money);
    Send("gamemenu", "init_game_interface", "");

    // A failed load made no player car: the race steps that follow need it.
    if (m_isNoPlayer || !m_playerCar)
        return;
    if (gameData) {
        CPRoundTimes& rounds = gameData->GetRoundTimes();
        // A round counter of 0 or below is treated as 1, and the list is grown so that the index
        // round - 1 exists.
        const std::size_t round = static_cast<std::size_t>(std::max(rounds.roundCounter, 1));
        if (rounds.roundTimes.size() < round)
            rounds.roundTimes.resize(round, 0.0f);
        rounds.roundTimes[round - 1] = 0.0f;
        // Only the records that exist: the race makes each computer car's record when it needs it.
        for (auto& [key, car] : gameData->GetAllCarRoundTimes()) {
            // At most the first five entries of each record are reset, to the game data's round
            // time.
            for (std::size_t i = 0; i < 5 && i < car.roundTimes.size(); ++i)
                car.roundTimes[i] = gameData->GetRoundTime();
        }
    }
    // The line list is built after the round times are reset and before the opening shot, using
    // the computer cars made at Load.
    BuildLineList();
    // The two lap clocks: the race clock the record run samples against and the reset clock.
    m_raceClock = 0.0f;
    m_resetClock = 0.0f;
    // A 2 s opening shot on the player car, 9 units behind and 6 up.
    if (m_cinemaCamera) {
        m_cinemaCamera->ClearShots();
        m_cinemaCamera->Reset();
        CPCinemaShot shot;
        shot.duration = 2.0f;
        shot.targetCar = m_playerCar.Get();
        shot.eyeOffset = D3DXVECTOR3(0.0f, -9.0f, 6.0f);
        shot.pivot = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        shot.up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        shot.spinRate = 1.3f;
        shot.fieldOfView = 70.0f;
        shot.caption = "controls";
        m_cinemaCamera->AddShot(shot);
        m_cinemaCamera->Start();
    }
}

// The time scale is reset before anything else. Stop clears the computer cars list, so a later
// Start has no computer cars. The cells are freed here, which is why CollectObjectsInRange checks
// for them. Live sounds are stopped only when a player existed.
void CPLevel::Stop() {
    g_timeScale = 1.0f;
    // A race stopped inside a slow-motion pick-up would leave every later sound slowed.
    SetSoundPitch(g_timeScale);
    if (m_cinemaCamera) {
        m_cinemaCamera->ClearShots();
        m_cinemaCamera->Reset();
        m_cinemaCamera.reset();
    }
    ClearEventFlag();
    if (m_camera) {
        m_camera->ReleaseRenderCamera(SHADOW_LAYER);
        m_camera->ReleaseRenderCamera(SKY_LAYER);
    }
    if (CPWeaponsSystem* weapons = CPWeaponsSystem::GetInstance())
        weapons->ReleaseShots();
    if (m_levelModel)
        m_levelModel->Deactivate();
    m_progress.Clear();
    m_isRaceRunning = false;
    for (const CPRef<CPGameObject>& object : m_awakeObjects)
        object->Deactivate();
    m_awakeObjects.clear();
    for (const CPRef<CPPlayerCar>& car : m_computerCars)
        car->Deactivate();
    m_computerCars.clear();
    if (!m_isNoPlayer && m_playerCar)
        m_playerCar->Deactivate();
    if (AI_Task* drivers = AI_Task::GetInstance()) {
        drivers->ClearDrivers();
        drivers->Stop();
    }
    if (g_physics)
        g_physics->Stop();
    if (m_branchTree)
        m_branchTree->StopObjects();
    if (m_updater)
        m_updater->Stop();
    for (const CPRef<CPTask>& task : m_furtherTasks)
        if (task)
            task->Stop();
    m_isStopped = true;
    m_cells.reset();
    m_cellCounters.reset();
    if (CPParticlesManager* particles = CPParticlesManager::GetInstance())
        particles->Reset();
    if (CPGameData* gameData = CPGameData::GetInstance())
        gameData->SetLevelStarted(false);
    if (!m_isNoPlayer) {
        if (CNAudio* audio = CNAudio::GetInstance())
            audio->StopTableSounds();
        for (CNSound* sound : g_liveSounds)
            sound->Stop();
    }
    if (CPRender* render = CPRender::GetInstance()) {
        render->ReleaseStaticMeshes();
        if (CPRef<CPRenderBlock> block = render->GetRenderBlock()) {
            block->Clear();
            block->ReleaseBlocks();
        }
        render->EvictManagedResources();
    }
}

void CPLevel::Update() {
    // The frame's own time drives only the fly-over and demo cameras.
    const float frameTime = g_deltaTime;
    // The race's clocks count the time the world moved, not the time the frame took.
    const float worldTime = CPPhysics::GetWorldFrameTime();
    // The render queue comes from the hook when set, else from the renderer's block; it may stay
    // null, which DrawCars, the record run and the car draws receive as is.
    CPRef<CPRenderBlock> queue;
    if (RenderQueueHook())
        queue = RenderQueueHook()();
    else if (CPRender* render = CPRender::GetInstance())
        queue = render->GetRenderBlock();

    if (m_isNoPlayer) {
        m_cameras.FlyOver(frameTime);
    } else {
        m_resetClock += worldTime;
        // The outcome is decided before the timeout and elimination step, which is skipped once
        // the race is decided or the game is over.
        if (!m_outcome.IsRaceDecided())
            m_outcome.Decide(*this, m_progress);
        if (!m_outcome.IsGameOver() && !m_outcome.IsRaceDecided())
            m_outcome.UpdateTimeOutAndElimination(*this, m_progress, worldTime);
        if (m_isDemo)
            m_cameras.CutDemoCamera(frameTime);

        m_raceClock += worldTime;
        m_levelTime -= worldTime;
        // Unsigned difference: right across the clock's wrap at 2^32 ms.
        const float realSeconds = static_cast<float>(Now() - m_realTimeStamp) * 0.001f;
        m_realTimeStamp = Now();
        // Lap timers run before the dynamic pass and the cars move, so laps are tested on the
        // previous frame's positions.
        UpdateLapTimers(worldTime);
        m_realTimeSeconds += realSeconds;

        // The dynamic pass runs on one frame in three, alternating wake and sleep through the
        // shared count and sign.
        if (++s_dynamicFrameCount >= DYNAMIC_PASS_FRAMES) {
            s_dynamicFrameCount = 0;
            s_dynamicSign = -s_dynamicSign;
            UpdateDynamicObjects(s_dynamicSign);
        }
        if (!m_isDemo)
            UpdatePlayerCar(worldTime);
        UpdateCamera();
        UpdateComputerCars(worldTime);
        DrawCars(queue.Get());
        if (m_isTimeMode)
            m_outcome.UpdateRecordRun(*this, queue.Get(), m_raceClock);
        if (g_plane != 0.0f && m_land && queue)
            queue->AddObject(m_land);
        if (!m_isDemo && m_playerCar)
            m_playerCar->Draw(queue.Get(), m_camera ? m_camera->GetRenderCamera().Get() : nullptr);
    }
    // The scene is submitted on every path, with a player or without.
    SubmitScene();
    // No level has a lens flare (nothing can give it one), so there is no flare step here.
    if (!m_isNoPlayer)
        FollowUpPlayerCrash();
    // At or beyond: an erased car can leave the index past the new count.
    if (++m_enemyIndex >= static_cast<int>(m_computerCars.size()))
        m_enemyIndex = 0;
}

// The player car steps in fixed PLAYER_STEP slices of world time, at most MAX_PLAYER_STEPS a
// frame. Example: 2.5 steps' worth of time runs two steps, if the cap allows, and carries half a
// step to the next frame.
void CPLevel::UpdatePlayerCar(float worldTime) {
    // The car's timers (bonuses, the stuck rule, the wreck's) count its steps: the steps cover
    // the time the world moved, so that a slow machine does not hurry them.
    m_playerUpdateAccumulator += worldTime;
    for (int steps = 0; m_playerUpdateAccumulator >= PLAYER_STEP && steps < MAX_PLAYER_STEPS; ++steps) {
        if (m_playerCar)
            m_playerCar->Update(PLAYER_STEP);
        m_playerUpdateAccumulator -= PLAYER_STEP;
    }
    // Past about 6e5 s a step no longer changes the float: what is left is dropped, as is a
    // time that is not a number.
    if (!(m_playerUpdateAccumulator < PLAYER_STEP))
        m_playerUpdateAccumulator = 0.0f;
}

// Cars past MAX_COMPUTER_CARS are updated only after SpawnExtraCars, but every car is still tested
// for respawn. Only the first MAX_COMPUTER_CARS report their positions to the game data.
void CPLevel::UpdateComputerCars(float worldTime) {
    static const char* const keys[MAX_COMPUTER_CARS] = {"0", "1", "2", "3", "4"};
    AI_Task* drivers = AI_Task::GetInstance();
    CPGameData* gameData = CPGameData::GetInstance();
    // index counts every car handled this frame; position is the car's place in the vector,
    // which falls behind index by one for every car erased.
    int index = 0;
    for (std::size_t position = 0; position < m_computerCars.size(); ++index) {
        const CPRef<CPPlayerCar> car = m_computerCars[position];
        if (m_isExtraCarsOn || index < MAX_COMPUTER_CARS) {
            const CPCar* vehicle = car->GetCar();
            float speed = vehicle ? vehicle->GetSpeed() : 0.0f;
            // The speed handed to the driver is negated unless the throttle is negative: a car
            // moving forward with throttle at or above zero is reported with negative speed.
            if (!(car->GetThrottle() < 0.0f))
                speed = -speed;
            const D3DXVECTOR3 heading = ForwardOf(*car);
            if (drivers)
                drivers->BindDriver(index, car, &heading, speed, car, car->GetDriverMin(), car->GetDriverMax());
            car->Update(worldTime);
        }
        if (index < MAX_COMPUTER_CARS && gameData)
            gameData->SetAIPosition(keys[index], car->GetPosition().x, car->GetPosition().y);
        // A dead car whose timer has reached the respawn time, and whose Respawn returns true,
        // leaves the list. Position is not advanced for it, so the next car slides into that slot.
        if (car->GetHealth() <= 0.0f && car->GetDeadTimer() >= COMPUTER_RESPAWN_TIME && car->Respawn()) {
            m_computerCars.erase(m_computerCars.begin() + static_cast<std::ptrdiff_t>(position));
            continue;
        }
        ++position;
    }
}

// Cars draw against the render camera, or a null view when there is no camera.
void CPLevel::DrawCars(CPRenderBlock* queue) {
    const CPPerspectiveCamera* view = m_camera ? m_camera->GetRenderCamera().Get() : nullptr;
    for (const CPRef<CPPlayerCar>& car : m_computerCars)
        car->Draw(queue, view);
}

// Only one tree queues the visible static objects: the quad tree when it exists, else the branch
// tree.
void CPLevel::SubmitScene() {
    if (!m_camera)
        return;
    const CPRef<CPPerspectiveCamera> view = m_camera->GetRenderCamera();
    if (!view)
        return;
    if (m_quadTree)
        m_quadTree->QueueVisible(*view);
    else if (m_branchTree)
        m_branchTree->CullVisit(*view, CULL_VALUE);
}

// Nothing happens while the car lives or once the race is decided. The car is deactivated after
// CRASH_DEACTIVATE_TIME and respawned after CRASH_RESPAWN_TIME unless it was removed.
void CPLevel::FollowUpPlayerCrash() {
    CPPlayerCar* car = m_playerCar.Get();
    if (!car || car->GetHealth() > 0.0f || m_outcome.IsRaceDecided())
        return;
    if (car->GetDeadTimer() >= CRASH_DEACTIVATE_TIME && car->IsActive())
        car->Deactivate();
    if (car->GetDeadTimer() >= CRASH_RESPAWN_TIME && !car->IsRemoved())
        car->Respawn();
}

// The positive sign wakes sleepers near the car; any other sign puts to sleep the awake objects
// that exploded or left the window.
void CPLevel::UpdateDynamicObjects(int sign) {
    if (!m_playerCar)
        return;
    const D3DXVECTOR3 car = m_playerCar->GetPosition();
    if (sign > 0) {
        for (auto it = m_sleepingObjects.begin(); it != m_sleepingObjects.end();) {
            // The next iterator is taken before the splice: the spliced iterator stays valid but
            // then points into the other list, so stepping from it would walk the wrong list.
            const auto next = std::next(it);
            CPGameObject& object = **it;
            if (!object.IsExploded() && IsNearPlayer(car, object.GetPosition())) {
                // Moving the node keeps the object's entry (and it) without a new allocation.
                m_awakeObjects.splice(m_awakeObjects.end(), m_sleepingObjects, it);
                if (const CPRef<CPPhysicData> physics = object.GetPhysicData()) {
                    // A tunnel is kept out of AddToPhysics and its body is not woken, but it is
                    // still activated in the physics system.
                    if (object.GetName() != "tunnel") {
                        physics->AddToPhysics(WakeMaterial(object.GetName()));
                        CPhysBody* body = physics->GetRigidBody() ? physics->GetRigidBody() : physics->GetAnimatedBody();
                        if (body) {
                            body->SetActive(true);
                            body->UpdateBoundingInfo();
                        }
                    }
                    if (g_physics)
                        g_physics->ActivateObject(*it);
                }
                object.Activate(OBJECT_PRIORITY);
            }
            it = next;
        }
        return;
    }
    for (auto it = m_awakeObjects.begin(); it != m_awakeObjects.end();) {
        const auto next = std::next(it);
        CPGameObject& object = **it;
        if (object.IsExploded() || IsOutsideWindow(car, object.GetPosition())) {
            m_sleepingObjects.splice(m_sleepingObjects.end(), m_awakeObjects, it);
            if (g_physics)
                g_physics->DeactivateObject(*it);
            if (const CPRef<CPPhysicData> physics = object.GetPhysicData())
                physics->RemoveFromPhysics();
            object.Deactivate();
            // An exploded object is hidden as it sleeps; it is never woken again, since the wake
            // pass skips exploded objects.
            if (object.IsExploded())
                object.SetVisible(false);
        }
        it = next;
    }
}

// ---- Race progress ---------------------------------------------------------------------------

void CPLevel::BuildLineList() {
    // The start line is flattened to the ground plane. The path is handed on only when it forms a
    // ring; otherwise progress gets a null first node.
    m_startLine.z = 0.0f;
    CPLine* first = m_pathSpline && m_pathSpline->HasRing() ? m_pathSpline->GetFirstNode() : nullptr;
    m_progress.BuildLineList(first, m_isReversed, m_playerCarPointer, m_startLineCentre, m_computerCars);
}

void CPLevel::UpdateLaps() {
    m_progress.UpdateLaps(m_playerCarPointer, m_computerCars, m_startLineCentre, m_startLine);
}

void CPLevel::UpdateLapTimers(float worldTime) {
    // Laps are tested every frame; time is added to the round and the level only while the race
    // runs.
    UpdateLaps();
    CPGameData* gameData = CPGameData::GetInstance();
    if (!m_isRaceRunning || !gameData)
        return;
    CPRoundTimes& rounds = gameData->GetRoundTimes();
    const std::size_t round = static_cast<std::size_t>(std::max(rounds.roundCounter, 1));
    if (rounds.roundTimes.size() < round)
        rounds.roundTimes.resize(round, 0.0f);
    rounds.roundTimes[round - 1] += worldTime;
    gameData->SetLevelTime(gameData->GetLevelTime() + worldTime);
}

bool CPLevel::IsPlayerMovingBackwards() const {
    const float heading = m_cameras.GetFollowedHeading();
    if (!std::isfinite(m_playerTrackAngle) || !std::isfinite(heading))
        return false;
    // The track angle is turned by π on a reversed run and wrapped into 0 to 2π. The difference is
    // wrapped with the shorter period. It returns true when the difference is within 1.57 of
    // either end. Example: heading 0.3 and track 0.2 give 0.1, which is true; heading 3.0 and
    // track 0.2 give 2.8, which is false. A non-finite angle returns false.
    float track = m_playerTrackAngle + (m_isReversed ? PI : 0.0f);
    while (track > TWO_PI)
        track -= TWO_PI;
    while (track < 0.0f)
        track += TWO_PI;
    float difference = heading - track;
    while (difference > BACKWARDS_PERIOD)
        difference -= BACKWARDS_PERIOD;
    while (difference < 0.0f)
        difference += BACKWARDS_PERIOD;
    return difference <= 1.57f || difference >= 4.713f;
}

// ---- Rays ------------------------------------------------------------------------------------

bool CPLevel::CrossRay(CPRayQuery& query, bool isPlayerTested) const {
    bool isHit = false;
    // The branch tree is queried only when quad levels are off; the quad tree is not used here.
    if (g_quadlevels == 0 && m_branchTree)
        isHit = m_branchTree->RayVisit(query);
    if (m_playerCar) {
        const float half = query.distance * 0.5f;
        const D3DXVECTOR3 middle = query.origin + query.direction * half;
        // The car is near when its offset from the ray's midpoint lies within the segment's
        // half-extent plus RAY_MARGIN on each axis. Its sideways distance, the cross product of
        // the offset with the direction, must also lie within RAY_MARGIN scaled by |dx| + |dy|.
        // Only then are the player car, awake objects and third objects tested.
        const D3DXVECTOR3 e = m_playerCar->GetPosition() - middle;
        const float dx = std::fabs(query.direction.x), dy = std::fabs(query.direction.y);
        const bool isNear = dx * half + RAY_MARGIN >= std::fabs(e.x) && dy * half + RAY_MARGIN >= std::fabs(e.y) &&
                            (dx + dy) * RAY_MARGIN >= std::fabs(e.x * query.direction.y - e.y * query.direction.x);
        if (isNear) {
            if (isPlayerTested && m_playerCar->IntersectRay(query))
                isHit = true;
            for (const CPRef<CPGameObject>& object : m_awakeObjects)
                if (object->IntersectRay(query))
                    isHit = true;
            for (const CPRef<CPGameObject>& object : m_thirdObjects)
                if (object->IntersectRay(query))
                    isHit = true;
        }
    }
    // The opponents are what the weapons are for: they are tested wherever the ray passes, not
    // only near the player's car.
    for (const CPRef<CPPlayerCar>& car : m_computerCars)
        if (car != m_playerCar && car->IntersectRay(query))
            isHit = true;
    // The hit point is set from the query's distance after all the tests, whether or not anything
    // was hit.
    query.hitPoint = query.origin + query.direction * query.distance;
    return isHit;
}

// This form leaves the player car out, so a ray from the player's weapon does not stop on it.
bool CPLevel::CrossPlayerRay(CPRayQuery& query) const { return CrossRay(query, false); }

bool CPLevel::CrossInterfaceRay(CPRayQuery& query) const { return CrossRay(query, true); }

// Stops at the first hit, testing computer cars before the player car.
bool CPLevel::RayHitsCar(CPRayQuery& query) const {
    for (const CPRef<CPPlayerCar>& car : m_computerCars)
        if (car->IntersectRay(query))
            return true;
    return m_playerCarPointer && m_playerCarPointer->IntersectRay(query);
}

CPRef<CPPerspectiveCamera> CPLevel::GetRenderCamera() const {
    return m_camera ? m_camera->GetRenderCamera() : CPRef<CPPerspectiveCamera>();
}

void CPLevel::StartWreckShot() {
    if (!m_cinemaCamera)
        return;
    m_cinemaCamera->ClearShots();
    m_cinemaCamera->Reset();
    // Half the time there is one 3 s shot, otherwise two 1.5 s shots. The factor is about 1/32767,
    // so h lies in 1 to 2 and d in 6 to 11. The eye goes d to one side, picked at random, and 0.5d
    // + h up: d = 6 and h = 1 put it 4 units up.
    const bool isOneShot = QrRand() % 2 == 1;
    const int count = isOneShot ? 1 : 2;
    for (int i = 0; i < count; ++i) {
        CPCinemaShot shot;
        shot.duration = isOneShot ? 3.0f : 1.5f;
        shot.targetCar = m_playerCarPointer;
        const float h = 1.0f + float(QrRand()) * 0.00003051851f;
        const float side = QrRand() % 2 == 1 ? -1.0f : 1.0f;
        const float d = 6.0f + 5.0f * float(QrRand()) * 0.00003051851f;
        shot.eyeOffset = D3DXVECTOR3(0.0f, side * d, 0.5f * d + h);
        shot.pivot = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        shot.up = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        shot.spinRate = QrRand() % 2 == 1 ? -1.0f : 1.0f;
        shot.fieldOfView = 80.0f;
        shot.caption = "controls";
        shot.isFixed = true;
        m_cinemaCamera->AddShot(shot);
    }
    m_cinemaCamera->Start();
}

// Does nothing without a camera; the same holds for the shake timer below.
void CPLevel::SetChaseHeading(float heading) {
    if (m_camera)
        m_camera->SetHeading(heading);
}

void CPLevel::SetCameraShake(float seconds) {
    if (m_camera)
        m_camera->SetShakeTimer(seconds);
}

// Forwards the aim and target to the player car's weapon; does nothing without a player car.
void CPLevel::SetWeaponPos(const D3DXVECTOR3& aim, const CPRef<CPGameObject>& target) {
    if (m_playerCar)
        m_playerCar->UpdateWeapon(aim, target);
}

// ---- Cars -----------------------------------------------------------------------------------

float CPLevel::GetPlayerCarSpeed() const {
    // Zero when there is no car, no vehicle, or a vehicle speed that is not positive, NaN
    // included. Otherwise it is the length of the car's velocity, which the bloom reads through
    // the provider set in the constructor.
    if (!m_playerCarPointer)
        return 0.0f;
    const CPCar* vehicle = m_playerCarPointer->GetCar();
    if (!vehicle || !(vehicle->GetSpeed() > 0.0f))
        return 0.0f;
    const D3DXVECTOR3 velocity = m_playerCarPointer->GetVelocity();
    return D3DXVec3Length(&velocity);
}

// Only cars past the first MAX_COMPUTER_CARS are touched. Their motion is zeroed, they are set at
// z 3, and their body is woken only after the transforms are updated, so it starts from the new
// place at rest.
void CPLevel::SpawnExtraCars() {
    if (AI_Task* drivers = AI_Task::GetInstance())
        drivers->SetSecondGroup(drivers->GetExtraDriverCount() != 0);
    m_isExtraCarsOn = true;
    for (std::size_t i = MAX_COMPUTER_CARS; i < m_computerCars.size(); ++i) {
        CPPlayerCar& car = *m_computerCars[i];
        car.SetVisible(true);
        car.SetCollisionEnabled(true);
        const CPRef<CPPhysicData> physics = car.GetPhysicData();
        CPhysBody* body = physics ? physics->GetRigidBody() : nullptr;
        if (body) {
            const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
            body->SetForce(zero);
            body->SetTorque(zero);
            body->SetAngularMomentum(zero);
            body->SetVelocity(zero);
        }
        car.SetPosition(D3DXVECTOR3(car.GetPosition().x, car.GetPosition().y, 3.0f));
        car.UpdateTransforms();
        if (body)
            body->SetActive(true);
    }
}

// ---- Cameras and light ----------------------------------------------------------------------

void CPLevel::SetCameraMode(int mode) { m_cameras.SetCameraMode(mode); }

// Both camera modes pass straight to the camera director.
void CPLevel::SetOrbitMode(int mode) { m_cameras.SetOrbitMode(mode); }

// The closest-point search, with a range of 40, gives the track angle that IsPlayerMovingBackwards
// reads. Checkpoints are tested only in game modes 1 and 3. The cinema camera updates before the
// camera.
void CPLevel::UpdateCamera() {
    CPPlayerCar* car = m_playerCarPointer;
    if (car && m_camera) {
        m_cameras.BeginStep(*car);
        if (m_pathSpline && m_playerLine) {
            float range = 40.0f;
            m_playerTrackAngle = m_pathSpline->GetClosestPoint(car->GetPosition(), range, 1, m_playerLine);
        }
        const CPGameData* gameData = CPGameData::GetInstance();
        if (gameData && (gameData->GetGameMode() == 1 || gameData->GetGameMode() == 3))
            m_progress.TestCheckpoints(car->GetPosition(), m_checkpoints, m_isTimeMode, m_outcome.IsGameOver());
        m_cameras.EndStep(*car);
    }
    if (m_cinemaCamera)
        m_cinemaCamera->Update();
    if (m_camera)
        m_camera->Update();
}

// The level light is queued again each time this is called.
void CPLevel::QueueLight() {
    if (CPRender* render = CPRender::GetInstance())
        render->QueueLight(m_light);
}

// ---- Queries --------------------------------------------------------------------------------

void CPLevel::CollectObjectsInRange(const D3DXVECTOR3& centre, float radius, CPGameObjectSet& out) const {
    // The branch tree is searched only when quad levels are off. The player car, awake objects and
    // grid cells are searched only when a player car exists, and the last two only when it is
    // within the radius plus 20 of the centre.
    if (g_quadlevels == 0 && m_branchTree)
        m_branchTree->SphereVisit(centre, radius, out);
    if (m_playerCar) {
        const D3DXVECTOR3& car = m_playerCar->GetPosition();
        if (m_playerCar->GetVisibilityBox().IntersectsSphere(centre, radius))
            out.insert(CPRef<CPGameObject>(m_playerCar));
        if (std::fabs(car.x - centre.x) < radius + 20.0f && std::fabs(car.y - centre.y) < radius + 20.0f)
            for (const CPRef<CPGameObject>& object : m_awakeObjects)
                if (object->GetVisibilityBox().IntersectsSphere(centre, radius))
                    out.insert(object);
        // Stop frees the cells.
        if (m_cells && m_gridColumns > 0 && m_gridRows > 0) {
            // cellOf maps from minus half the extent to the first cell and from plus half to the
            // last, clamping at both ends; a NaN or non-positive cell gives 0. The columns and
            // rows covered span 20 units either side of the car.
            auto cellOf = [](float extent, float at, int count) {
                const float cell = (extent * 0.5f + at) * CELL_SCALE;
                if (!(cell > 0.0f))
                    return 0;
                return cell >= static_cast<float>(count - 1) ? count - 1 : static_cast<int>(cell);
            };
            const int column0 = cellOf(m_extentX, car.x - 20.0f, m_gridColumns);
            const int column1 = cellOf(m_extentX, car.x + 20.0f, m_gridColumns);
            const int row0 = cellOf(m_extentY, car.y - 20.0f, m_gridRows);
            const int row1 = cellOf(m_extentY, car.y + 20.0f, m_gridRows);
            for (int column = column0; column <= column1; ++column)
                for (int row = row0; row <= row1; ++row)
                    for (const CPRef<CPGameObject>& object : (*m_cells)[static_cast<std::size_t>(column * m_gridRows + row)])
                        if (object->GetVisibilityBox().IntersectsSphere(centre, radius))
                            out.insert(object);
        }
    }
    // Blasts, mines, EMP and flames reach the opponents wherever they are.
    for (const CPRef<CPPlayerCar>& car : m_computerCars)
        if (car->GetVisibilityBox().IntersectsSphere(centre, radius))
            out.insert(CPRef<CPGameObject>(car));
    for (const CPRef<CPGameObject>& object : m_thirdObjects)
        if (object->GetVisibilityBox().IntersectsSphere(centre, radius))
            out.insert(object);
}

// Each line holds (a, b, c) and is tested as a x + b y + c. An object counts when it is strictly
// positive for line A and strictly negative for line B, so objects lying on either line are left
// out. Only the third objects are tested.
void CPLevel::CollectObjectsBetweenLines(const float lineA[3], const float lineB[3], CPGameObjectSet& out) const {
    for (const CPRef<CPGameObject>& object : m_thirdObjects) {
        const D3DXVECTOR3& p = object->GetPosition();
        if (lineA[0] * p.x + lineA[1] * p.y + lineA[2] > 0.0f && lineB[0] * p.x + lineB[1] * p.y + lineB[2] < 0.0f)
            out.insert(object);
    }
}
