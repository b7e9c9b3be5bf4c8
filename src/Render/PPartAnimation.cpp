/*
 * Copies key matrices, durations and the loop flag into an animation; CopyFrom ignores a null
 * source and leaves the target as it is.
 */
#include "Render/PPartAnimation.h"

void CPPartAnimation::SetKeys(const std::vector<D3DXMATRIX>& keys, const std::vector<float>& durations) {
    m_keys = keys;
    m_durations = durations;
}

void CPPartAnimation::CopyFrom(const CPRef<CPPartAnimation>& source) {
    if (!source)
        return;
    m_keys = source->m_keys;
    m_durations = source->m_durations;
    m_isLooping = source->m_isLooping;
}
