// The effect-file parser alone on any text, and the evaluation of every value it keeps, with
// names resolving to a vector so that arithmetic and swizzles run.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Gfx/FxParser.h"

namespace {

bool ResolveAny(const std::string& name, int element, std::vector<double>* values) {
    if (name.empty() || name[0] == 'z' || element > 3) return false;   // some names stay unknown
    *values = {1.0, 2.0, 3.0, 4.0};
    return true;
}

void EvaluateAll(const std::vector<SFxAssignment>& assignments) {
    for (const SFxAssignment& assignment : assignments) {
        std::vector<double> values;
        if (assignment.kind == SFxAssignment::EKind::Value) FxEvaluate(assignment.value, ResolveAny, &values);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SFxEffectDesc desc;
    std::string error;
    if (!CFxParser::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &desc, &error)) {
        if (error.empty()) __builtin_trap();   // a refusal always says why
        return 0;
    }
    for (const SFxParameter& parameter : desc.parameters) EvaluateAll(parameter.samplerStates);
    for (const SFxTechnique& technique : desc.techniques) {
        for (const SFxPass& pass : technique.passes) EvaluateAll(pass.assignments);
    }
    return 0;
}
