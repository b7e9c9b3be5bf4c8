/*
 * Draws a player car with a terrain-fitted shadow, plays the screen fade that a track reset
 * starts, and emits crash debris and shell casings as particles. CreateShadow loads the shadow
 * model. Draw queues the car when it is in view and, when the camera is near, rebuilds the shadow
 * from the terrain and the physics candidate buffer. Draw then advances the fade, for the followed
 * car only. SpawnCrashDebris adds to g_frameEffectCount and stops at MAX_FRAME_EFFECTS.
 */
#include "Vehicles/PPlayerCar.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PGeometryHelpers.h"
#include "Core/Base/PGlobalTimer.h"
#include "Core/GameObject/PPhysicData.h"
#include "Level/Data/PRaceState.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/Physics/PhysBody.h"
#include "Platform/System/Rand.h"
#include "Render/PMaterial.h"
#include "Render/PMaterialLibrary.h"
#include "Render/PParticleEmission.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderBlock.h"
#include "Render/PRenderObject.h"
#include "Render/PRenderObjectLibrary.h"
#include "Render/PShadowMesh.h"
#include "Vehicles/PCar.h"
#include "Vehicles/PPhysics.h"
#include "Vehicles/PPlayerCarDetail.h"
#include "Vehicles/PTerrainGrid.h"

using namespace PlayerCarDetail;

namespace {

constexpr int SHADOW_LAYER = 120;
// Shadows are drawn only within 100 units of the camera, compared squared.
constexpr float SHADOW_DISTANCE_SQUARED = 10000.0f;
// Upper bound on g_frameEffectCount, which SpawnCrashDebris fills up to.
constexpr int MAX_FRAME_EFFECTS = 40;

float DegreesToRadians(int degrees) { return float(degrees) * 0.017453292f; }

}  // namespace

// Also clears the crash, death and removal flags and the current line. Returns true whether or not
// the shadow model loads. The shadow's material takes the car's shadow texture name, or an empty
// name when there is no car.
bool CPPlayerCar::CreateShadow() {
    m_currentLine = 0;
    m_isRemoved = false;
    m_isDead = false;
    m_isCrashed = false;
    CPRenderObjectLibrary* library = CPRenderObjectLibrary::GetInstance();
    m_shadow = library ? library->LoadRenderObject("shadow.rdf", SHADOW_LAYER, false) : nullptr;
    if (!m_shadow)
        return true;
    CPMaterialLibrary* materials = CPMaterialLibrary::GetInstance();
    const CPCar* car = GetCar();
    if (materials && m_shadow->GetRepresentationKind() == REPRESENTATION_RENDER_OBJECT) {
        const std::vector<std::string> textures = {car ? car->GetShadowName() : std::string()};
        static_cast<CPRenderObject*>(m_shadow->GetRepresentation())
            ->SetMaterial(materials->GetMaterial(SHADOW_LAYER, "shadow.fx", textures));
    }
    m_shadow->SetVisible(true);
    m_shadow->SetScript(nullptr);
    m_shadow->SetStatic(true);
    m_shadow->SetFlagRecursive(true);
    if (auto* renderable = dynamic_cast<CPRenderable*>(m_shadow->GetRepresentation()))
        renderable->SetStatic(false);
    return true;
}

void CPPlayerCar::Draw(CPRenderBlock* queue, const CPPerspectiveCamera* view) {
    const CPAxisBox& box = GetVisibilityBox();
    // A null view skips frustum culling and never draws the shadow.
    if (queue && (!view || view->IsBoxInFrustum(box.min, box.max))) {
        queue->AddObjectTree(CPRef<CPGameObject>(this));
        const D3DXVECTOR3 toEye = view ? view->GetEye() - GetPosition() : D3DXVECTOR3();
        if (view && m_shadow && D3DXVec3LengthSq(&toEye) < SHADOW_DISTANCE_SQUARED) {
            RebuildShadow();
            queue->AddObject(m_shadow);
        }
    }
    // Only the followed car plays the fade.
    const CPRaceState* level = CPRaceState::GetInstance();
    if (!level || level->GetPlayerCar() != this)
        return;
    CPRender* render = CPRender::GetInstance();
    auto setFade = [render](float value) {
        if (render)
            render->SetFade(value);
    };
    // This check comes before the fade to black, so on the frame that ends the black phase the
    // fade holds at 0 and brightening starts on the next frame. Here t * 2.5 rises from 0 to 1
    // over 0.4 s, for example 0.5 at t = 0.2.
    if (m_isFadeBack) {
        m_fadeTimer += g_deltaTime;
        setFade(m_fadeTimer * 2.5f);
        if (m_fadeTimer >= 0.4f) {
            m_isFadeBack = false;
            m_isFadeToBlack = false;
            setFade(1.0f);
        }
    }
    // (0.1 - t) * 10 falls from 1 to 0 over 0.1 s, then the timer restarts for the fade back.
    if (m_isFadeToBlack) {
        m_fadeTimer += g_deltaTime;
        setFade((0.1f - m_fadeTimer) * 10.0f);
        if (m_fadeTimer >= 0.1f) {
            m_isFadeToBlack = false;
            m_isFadeBack = true;
            setFade(0.0f);
            m_fadeTimer = 0.0f;
        }
    }
}

// Needs m_shadow to be set, and Draw calls it only then. The terrain's vertex and triangle arrays
// go in as raw pointers with their strides, together with the physics candidate buffer and its
// count.
void CPPlayerCar::RebuildShadow() {
    const CPRef<CPPhysicData> physics = GetPhysicData();
    // The decal is built into a mesh: a shadow model without one keeps what it has.
    if (!g_physics || !physics || m_shadow->GetRepresentationKind() != REPRESENTATION_RENDER_OBJECT)
        return;
    const CPTerrainGrid& terrain = g_physics->GetTerrain();
    SPShadowTerrain view;
    view.vertices = terrain.GetVertices().data();
    view.vertexStride = int(sizeof(D3DXVECTOR3));
    view.vertexCount = int(terrain.GetVertices().size());
    view.triangles = terrain.GetTriangles().data();
    view.triangleStride = int(sizeof(SPhysTriangle));
    view.triangleCount = int(terrain.GetTriangles().size());
    BuildShadowMesh(m_shadow.Get(), GetWorldMatrix(), view, physics->GetCandidateBuffer(),
                    physics->GetCandidateCount());
}

// Ignores the direction. Emits only as many pieces as MAX_FRAME_EFFECTS still allows: with 25
// effects already counted, a request for 30 gets 15, and once 40 are counted it gets none.
void SpawnCrashDebris(const D3DXVECTOR3* position, const D3DXVECTOR3* direction, const D3DXVECTOR3* velocity,
                      int count) {
    (void)direction;
    const int n = std::min(count, MAX_FRAME_EFFECTS - g_frameEffectCount);
    if (n <= 0)
        return;
    g_frameEffectCount += n;
    const D3DXVECTOR3 v = *velocity;
    for (int i = 0; i < n; ++i) {
        const float a = DegreesToRadians(QrRand() % 360);
        const float b = DegreesToRadians(QrRand() % 360);
        const float s = 0.5f + 5.5f * Random();
        // Two random angles give a unit vector k. Each piece leaves at the base velocity plus k
        // times a speed from 0.5 to 6.
        const D3DXVECTOR3 k(std::sin(b) * std::cos(a), std::sin(b) * std::sin(a), std::cos(b));

        CPParticleEmission piece;
        piece.typeName = "derbis";
        piece.position = *position;
        piece.velocity = v + k * s;
        const float f = Random();
        // Gravity plus a random share of the base velocity.
        piece.acceleration = v * f + D3DXVECTOR3(0.0f, 0.0f, -9.8f);
        piece.startSize = 0.05f + 0.1f * Random();
        piece.lifetime = 2.0f + Random();
        EmitParticle(piece);

        // Each odd index adds a dust puff thrown up to 11 along k, so 15 pieces bring 7 puffs.
        if (i % 2 == 1) {
            CPParticleEmission dust;
            dust.typeName = "pil_";
            dust.position = *position;
            const float t = 0.5f + 10.5f * Random();
            dust.velocity = v + k * t;
            dust.startSize = 1.0f + 0.4f * Random();
            dust.growth = 0.5f;
            dust.lifetime = 1.0f + Random();
            dust.isFading = true;
            EmitParticle(dust);
        }
    }
}

void SpawnShellCasing(CPGameObject* weapon) {
    // Given in the weapon's frame and turned to world by its matrix. It is not unit length, so the
    // speed factor of 4 to 5 scales a length of about 2.24.
    const D3DXVECTOR3 throwDirection(-1.0f, 0.0f, 2.0f);
    D3DXVECTOR3 e;
    D3DXVec3TransformNormal(&e, &throwDirection, &weapon->GetWorldMatrix());
    CPParticleEmission casing;
    casing.typeName = "gilze";
    casing.position = WorldPosition(*weapon);
    casing.velocity = e * (4.0f + Random());
    casing.acceleration = D3DXVECTOR3(0.0f, 0.0f, -24.8f);
    casing.startSize = 0.2f;
    casing.lifetime = 1.0f + Random();
    EmitParticle(casing);
}
