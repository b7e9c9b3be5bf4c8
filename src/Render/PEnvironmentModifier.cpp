/*
 * Copies each vertex and overwrites only u2 and v2: with scale 10, x 5 and nx 0.4 give u2 = 0.5 +
 * 0.2 = 0.7.
 */
#include "Render/PEnvironmentModifier.h"

void CPEnvironmentModifier::Apply(CPVertex* output, const CPVertex* input, int count) {
    for (int i = 0; i < count; ++i) {
        output[i] = input[i];
        output[i].u2 = output[i].position.x / m_scale + output[i].normal.x * 0.5f;
        output[i].v2 = output[i].position.y / m_scale + output[i].normal.y * 0.5f;
    }
}
