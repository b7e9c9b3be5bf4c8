/*
 * Runs a debris piece that carries a particle system. Init loads the model and attaches a particle
 * system, built from the emitter names and the interval, as a child. Launch throws the piece from
 * its launch point in the debris material. Update only counts elapsed time until HasEnded takes
 * the piece out.
 */
#include "Weapons/PGibShot.h"

#include "Core/Base/PTokenizer.h"
#include "Render/PRenderObjectLibrary.h"

namespace {

constexpr int DEBRIS_MATERIAL = 3;

}  // namespace

bool CPGibShot::Init(const CPShotParameters& parameters) {
    m_interval = FloatParameter(parameters, 1);
    m_emitters = CPTokenizer::Split(Parameter(parameters, 2), ",", true);
    LoadModel(Parameter(parameters, 0));
    m_lifetime = FloatParameter(parameters, 3);
    // With no library, or when creation fails, the piece flies without particles; Init still
    // succeeds.
    if (CPRenderObjectLibrary* library = CPRenderObjectLibrary::GetInstance())
        if (const CPRef<CPGameObject> system = library->CreateParticleSystemObject(m_emitters, m_interval))
            AddChild(system);
    return true;
}

CPRef<CPShot> CPGibShot::Clone() {
    CPRef<CPGibShot> copy = new CPGibShot(GetWeaponName());
    copy->CopyDebrisFrom(*this);
    copy->m_emitters = m_emitters;
    copy->m_interval = m_interval;
    return copy;
}

void CPGibShot::Launch(const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float value, CPRef<CPGameObject>,
                       void* target) {
    m_elapsed = 0.0f;
    CPShot::Launch(position, direction, value, CPRef<CPGameObject>(), target);
    // The start point and the impulse point are both the launch position, with no height
    // adjustment.
    Throw(position, position, direction, DEBRIS_MATERIAL);
}

bool CPGibShot::Update(float seconds) {
    if (HasEnded())
        return false;
    m_elapsed += seconds;
    return true;
}
