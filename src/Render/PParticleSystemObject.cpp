/*
 * Builds game objects that carry a particle system, from comma-separated description entries and
 * parameter lines. Fields are read by position through Field and Number, so a short line gives
 * empty names and zero numbers instead of failing, and FieldsFrom takes the trailing emitter
 * names. Both readers go through MakeParticleSystemObject. An entry has the parent name at index
 * 1, which shifts position to 2..4, the interval to 5 and the names to 6 onward. Only the
 * parameter path activates its object.
 */
#include "Render/PParticleSystemObject.h"

#include <cstdlib>

#include "Core/Base/PBoundingBox.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PTokenizer.h"
#include "Core/GameObject/PGameObject.h"
#include "Render/PParticleSystem.h"

namespace {

// The priority a parameter line's object is activated at.
constexpr int PARAMS_PRIORITY = 200;

// Out of range, it returns a reference to a function-local static empty string, so the reference
// stays valid after the call.
const std::string& Field(const std::vector<std::string>& fields, size_t i) {
    static const std::string empty;
    return i < fields.size() ? fields[i] : empty;
}

// atof reads empty or non-numeric text as 0, so "abc" gives an interval or coordinate of 0.
float Number(const std::vector<std::string>& fields, size_t i) {
    return static_cast<float>(std::atof(Field(fields, i).c_str()));
}

std::vector<std::string> FieldsFrom(const std::vector<std::string>& fields, size_t first) {
    if (first >= fields.size())
        return {};
    return std::vector<std::string>(fields.begin() + static_cast<std::ptrdiff_t>(first), fields.end());
}

bool IsSnow(const std::string& name) { return name == "snow" || name == "snow2" || name == "snow3"; }

}  // namespace

CPRef<CPGameObject> MakeParticleSystemObject(const std::string& name, const std::vector<std::string>& emitterNames,
                                             float interval) {
    CPRef<CPGameObject> object = new CPGameObject(name);
    // The system keeps the object's raw pointer as its owner, while the object holds the system
    // through its representation.
    CPRef<CPParticleSystem> system = new CPParticleSystem(object.Get(), emitterNames);
    system->SetEmitInterval(interval);
    object->SetRepresentation(CPGameObject::REPRESENTATION_PARTICLE_SYSTEM, CPRef<CPObject>(system.Get()));
    object->SetShadowCaster(false);
    object->CopyBoundingBox(CPBoundingBox(D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.5f, 0.5f, 0.5f)));
    return object;
}

bool AddParticleSystemEntry(const CPRef<CPGameObject>& root, const std::string& entry) {
    if (!root)
        return false;
    const std::vector<std::string> fields = CPTokenizer::Split(entry, ",", true);
    const std::string& name = Field(fields, 0);
    // Checked before anything is built, so a dropped snow entry creates no object.
    if (g_weather == 0 && IsSnow(name))
        return false;
    CPRef<CPGameObject> object = MakeParticleSystemObject(name, FieldsFrom(fields, 6), Number(fields, 5));
    object->SetPosition(D3DXVECTOR3(Number(fields, 2), Number(fields, 3), Number(fields, 4)));
    const std::string& parentName = Field(fields, 1);
    // The root's own name is tested first, so a direct child sharing the root's name never becomes
    // the parent.
    if (root->GetName() == parentName) {
        root->AddChild(object);
        return true;
    }
    // Only a direct child: a deeper object of that name is not looked for.
    if (CPRef<CPGameObject> parent = root->GetChild(parentName)) {
        parent->AddChild(object);
        return true;
    }
    return false;
}

CPRef<CPGameObject> MakeParticleSystemFromParams(const std::string& params) {
    const std::vector<std::string> fields = CPTokenizer::Split(params, ",", true);
    CPRef<CPGameObject> object = MakeParticleSystemObject(Field(fields, 0), FieldsFrom(fields, 5), Number(fields, 4));
    object->SetPosition(D3DXVECTOR3(Number(fields, 1), Number(fields, 2), Number(fields, 3)));
    object->Activate(PARAMS_PRIORITY);
    return object;
}
