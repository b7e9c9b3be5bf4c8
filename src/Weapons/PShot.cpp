/*
 * Implements the shared base of all shots. It reads the launch sound from the last parameter and
 * starts a flight by storing the shooter, value, position and direction. It also provides the
 * static helpers the shot classes use to reach the level, renderer, particles, physics, materials
 * and scripts. Model loading, particle emission and light queuing each go through a function-local
 * hook. An empty hook means the default singleton is used. Each helper does nothing, or returns
 * null, false or the origin, when its singleton is absent.
 */
#include "Weapons/PShot.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "Core/Base/PGeometryHelpers.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PTokenizer.h"
#include "Core/GameObject/PPhysicData.h"
#include "Core/GameObject/PRayQuery.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/System/Rand.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PParticleEmission.h"
#include "Render/PParticlesManager.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderObject.h"
#include "Render/PRenderObjectLibrary.h"
#include "Script/Host/PScriptManager.h"
#include "Sound/NAudio.h"
#include "Sound/NSound.h"
#include "Sound/PSoundCache.h"
#include "Vehicles/PWeaponLauncher.h"

namespace {

constexpr int MODEL_LAYER = 20;
constexpr float TWO_PI = 6.2831855f;

// Function-local statics, so each hook exists on first use. An empty std::function makes the
// matching helper fall back to its singleton.
CPShot::ModelLoader& ModelLoaderHook() {
    static CPShot::ModelLoader loader;
    return loader;
}

CPShot::ParticleEmitter& ParticleEmitterHook() {
    static CPShot::ParticleEmitter emitter;
    return emitter;
}

CPShot::LightQueue& LightQueueHook() {
    static CPShot::LightQueue queue;
    return queue;
}

}  // namespace

CPShot::CPShot(const std::string& weaponName) : CPGameObject("CPShot"), m_weaponName(weaponName) {
    m_visual = new CPRenderObject(this);
    SetRepresentation(REPRESENTATION_RENDER_OBJECT, CPRef<CPObject>(m_visual.Get()));
}

CPShot::~CPShot() = default;

CPRef<CNSound> CPShot::GetLaunchSound() const { return m_sound; }

bool CPShot::Init(const CPShotParameters& parameters) {
    // The last parameter is split at ",": "boom.wav,2d" gives the file "boom.wav" and a flat
    // sound, while "boom.wav" alone plays at the launch position. "none" returns before loading,
    // so m_sound stays null and Launch plays nothing.
    m_soundFileName = parameters.empty() ? std::string() : parameters.back();
    CPTokenizer fields(m_soundFileName, ",", true);
    std::string mode;
    if (!fields.NextToken(m_soundFileName))
        m_soundFileName.clear();
    fields.NextToken(mode);
    if (m_soundFileName == "none")
        return true;
    m_isFlatSound = mode == "2d";
    if (g_soundCache)
        m_sound = g_soundCache->Load(m_soundFileName, m_isFlatSound ? 0 : 1, false);
    return true;
}

void CPShot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject> owner,
                    void*) {
    // Climbing to the top of the parent chain makes the shooter the whole car rather than the part
    // that fired. CastRay's rays then pass through all of it.
    while (owner && owner->GetParent())
        owner = owner->GetParent();
    m_shooter = std::move(owner);
    m_value = value;
    m_launchPosition = position;
    m_direction = direction;
    TurnAlong(direction);
    if (m_sound) {
        if (!m_isFlatSound)
            CNAudio::SetSoundPosition(m_sound, position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        // Every shot of the weapon shares this sound: each launch starts it again.
        m_sound->Stop();
        m_sound->Rewind();
        m_sound->Play(0, 0);
    }
}

D3DXQUATERNION CPShot::OrientationAlong(const D3DXVECTOR3& direction) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &direction);
    const D3DXVECTOR3 axis(n.z, 0.0f, -n.x);
    D3DXQUATERNION orientation;
    // Example: direction (1,0,0) gives axis (0,0,-1) and angle -acos(0), a quarter turn that takes
    // -Y onto +X. Direction (0,-1,0) gives angle 0, no turn.
    D3DXQuaternionRotationAxis(&orientation, &axis, -ClampedAcos(-n.y));
    return orientation;
}

void CPShot::SetModelLoader(ModelLoader loader) { ModelLoaderHook() = std::move(loader); }

void CPShot::SetParticleEmitter(ParticleEmitter emitter) { ParticleEmitterHook() = std::move(emitter); }

void CPShot::SetLightQueue(LightQueue queue) { LightQueueHook() = std::move(queue); }

void CPShot::CopyShotFrom(CPShot& source) {
    m_sound = source.m_sound;
    m_isFlatSound = source.m_isFlatSound;
    // CopyFrom replaces the representation with the copy's. The visual is then pointed at that new
    // mesh; when the representation is not a mesh, m_visual keeps what it held before.
    CopyFrom(CPRef<CPGameObject>(&source));
    if (GetRepresentationKind() == REPRESENTATION_RENDER_OBJECT)
        m_visual = dynamic_cast<CPRenderObject*>(GetRepresentation());
}

CPRef<CPGameObject> CPShot::LoadModelObject(const std::string& name) {
    if (ModelLoaderHook())
        return ModelLoaderHook()(name);
    if (CPRenderObjectLibrary* library = CPRenderObjectLibrary::GetInstance())
        return library->LoadRenderObject(name, MODEL_LAYER, false);
    return nullptr;
}

bool CPShot::LoadModel(const std::string& name) {
    const CPRef<CPGameObject> model = LoadModelObject(name);
    if (!model)
        return false;
    CopyFrom(model);
    // Unlike CopyShotFrom, a model whose representation is not a mesh leaves the shot with no
    // visual, so GetVisual returns null.
    m_visual = GetRepresentationKind() == REPRESENTATION_RENDER_OBJECT
                   ? CPRef<CPRenderObject>(dynamic_cast<CPRenderObject*>(GetRepresentation()))
                   : CPRef<CPRenderObject>();
    return true;
}

const std::string& CPShot::Parameter(const CPShotParameters& parameters, std::size_t index) {
    // Returning a reference to a static empty string lets an index past the end give "" without a
    // temporary.
    static const std::string empty;
    return index < parameters.size() ? parameters[index] : empty;
}

float CPShot::FloatParameter(const CPShotParameters& parameters, std::size_t index) {
    return static_cast<float>(std::atof(Parameter(parameters, index).c_str()));
}

int CPShot::IntParameter(const CPShotParameters& parameters, std::size_t index) {
    return std::atoi(Parameter(parameters, index).c_str());
}

bool CPShot::IsPlayerSide(const std::string& side) { return side != "enemy"; }

bool CPShot::Reject(const char* format, ...) const {
    char reason[256];
    va_list args;
    va_start(args, format);
    // Reasons longer than 255 characters are cut off by vsnprintf.
    std::vsnprintf(reason, sizeof(reason), format, args);
    va_end(args);
    LogWarning("Weapons", "weapon \"%s\": %s; the line is left out", m_weaponName.c_str(), reason);
    return false;
}

// Both ends are included: a draw of QR_RAND_MAX gives exactly 1.
float CPShot::Random() { return static_cast<float>(QrRand()) / static_cast<float>(QR_RAND_MAX); }

D3DXMATRIX CPShot::RandomRotation() {
    const float yaw = Random() * TWO_PI;
    const float pitch = Random() * TWO_PI;
    const float roll = Random() * TWO_PI;
    D3DXMATRIX rotation;
    D3DXMatrixRotationYawPitchRoll(&rotation, yaw, pitch, roll);
    return rotation;
}

int CPShot::TruncateToInt(float value) {
    // NaN fails both comparisons and returns 0. The bounds are ±2^31, so every float strictly
    // between them truncates into int's range. Example: 3.9 gives 3, -3.9 gives -3 and 3e9 gives
    // 0.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return static_cast<int>(value);
}

std::vector<CPAtlasFrame> CPShot::MakeAtlasFrames(int columns, int rows) {
    std::vector<CPAtlasFrame> frames;
    if (columns <= 0 || rows <= 0)
        return frames;
    frames.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    const float width = static_cast<float>(columns);
    const float height = static_cast<float>(rows);
    // Example: 4 columns and 2 rows give 8 cells. Cell 5 is r 1, c 1, which is (0.25, 0.5, 0.5,
    // 1.0).
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            frames.push_back({static_cast<float>(c) / width, static_cast<float>(r) / height,
                              static_cast<float>(c + 1) / width, static_cast<float>(r + 1) / height});
    return frames;
}

void CPShot::FireWeapon(const std::string& weaponName, const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                        float value) {
    if (CPWeaponLauncher* launcher = CPWeaponLauncher::GetInstance())
        launcher->Fire(weaponName, position, direction, value, CPRef<CPGameObject>(), nullptr);
}

void CPShot::EmitParticle(const CPParticleEmission& request) {
    if (ParticleEmitterHook())
        ParticleEmitterHook()(request);
    else if (CPParticlesManager* particles = CPParticlesManager::GetInstance())
        particles->Emit(request);
}

bool CPShot::CastRay(bool isPlayerShot, CPRayQuery& query) const {
    const CPRaceState* level = CPRaceState::GetInstance();
    if (!level)
        return false;
    // The shooter is set on every cast because it changes with each Launch and is cleared by
    // ForgetShooter.
    query.ignoredObject = m_shooter;
    return isPlayerShot ? level->CrossPlayerRay(query) : level->CrossInterfaceRay(query);
}

D3DXVECTOR3 CPShot::HitPoint(const CPRayQuery& query) { return query.origin + query.direction * query.distance; }

D3DXVECTOR3 CPShot::HitNormal(const CPRayQuery& query) {
    return D3DXVECTOR3(query.hitPlane.a, query.hitPlane.b, query.hitPlane.c);
}

D3DXVECTOR3 CPShot::CameraEye() {
    if (const CPRaceState* level = CPRaceState::GetInstance())
        if (const CPRef<CPPerspectiveCamera> camera = level->GetRenderCamera())
            return camera->GetEye();
    return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

bool CPShot::PushBody(CPGameObject* object, const D3DXVECTOR3& impulse, const D3DXVECTOR3& point) {
    if (!object)
        return false;
    const CPRef<CPPhysicData> physics = object->GetPhysicData();
    // Objects without physic data or without a rigid body are skipped and report false.
    CPhysBody* body = physics ? physics->GetRigidBody() : nullptr;
    if (!body)
        return false;
    body->ApplyImpulse(impulse, point);
    return true;
}

void CPShot::QueueLight(const D3DLIGHT9& light) {
    // A set hook takes every light in place of the renderer.
    if (LightQueueHook())
        LightQueueHook()(light);
    else if (CPRender* render = CPRender::GetInstance())
        render->QueueLight(light);
}

CPRef<CPMaterial> CPShot::GetMaterial(int layerKey, const std::string& effect,
                                      const std::vector<std::string>& textures) {
    CPMaterialLibrary* library = CPMaterialLibrary::GetInstance();
    return library ? library->GetMaterial(layerKey, effect, textures) : CPRef<CPMaterial>();
}

void CPShot::SendToNamedScript(const char* name, const char* command, const std::string& params) {
    if (CPScriptManager* scripts = CPScriptManager::GetInstance())
        scripts->SendCommandByName(name, command, params);
}
