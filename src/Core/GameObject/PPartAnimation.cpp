#include "Core/GameObject/PPartAnimation.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PGlobalTimer.h"
#include "Core/GameObject/PGameObject.h"
#include "Platform/Math/D3DXMath.h"

CPPartAnimation::CPPartAnimation() { D3DXMatrixIdentity(&m_matrix); }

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

void CPPartAnimation::Update() {
    // Each key needs its duration; with fewer than three keys no segment ever ends a cycle and
    // the walk would run past the durations.
    const int keyCount = static_cast<int>(std::min(m_keys.size(), m_durations.size()));
    if (keyCount < 3)
        return;
    const int cycleEnd = keyCount - 2;
    // A stopped animation rests on its last segment; started again, it plays a new cycle
    // instead of walking past its keys.
    if (m_segment < 0 || m_segment >= cycleEnd) {
        m_segment = 0;
        m_segmentTime = 0.0f;
    }
    float cycleLength = 0.0f;
    for (int i = 0; i < cycleEnd; ++i)
        cycleLength += m_durations[static_cast<size_t>(i)];

    m_segmentTime += g_deltaTime;
    int cycleEnds = 0;
    while (m_segmentTime > m_durations[static_cast<size_t>(m_segment)]) {
        m_segmentTime -= m_durations[static_cast<size_t>(m_segment)];
        if (++m_segment != cycleEnd)
            continue;
        if (!m_isLooping) {
            if (m_target)
                m_target->OnAnimationEnd();
            Stop();
            break;
        }
        m_segment = 0;
        if (m_target)
            m_target->OnAnimationEnd();
        // A cycle of no length would end forever; one of very little length is wrapped at once
        // after many ends, so a long frame cannot stall the game.
        if (!(cycleLength > 0.0f)) {
            m_segmentTime = 0.0f;
            break;
        }
        if (++cycleEnds >= MAX_CYCLE_ENDS_PER_UPDATE) {
            m_segmentTime = std::fmod(m_segmentTime, cycleLength);
            cycleEnds = 0;
        }
    }
    // An infinite frame leaves no remainder to wrap or to rest on, and a time that is not a
    // number none at all: it is dropped, so the part is not placed at no place.
    if (!std::isfinite(m_segmentTime))
        m_segmentTime = 0.0f;

    const size_t s = static_cast<size_t>(m_segment);
    const float duration = m_durations[s];
    const float f = duration != 0.0f ? m_segmentTime / duration : 0.0f;
    for (int i = 0; i < 16; ++i) {
        const float from = m_keys[s].m[i / 4][i % 4];
        const float to = m_keys[s + 1].m[i / 4][i % 4];
        m_matrix.m[i / 4][i % 4] = from + f * (to - from);
    }
    if (m_target) {
        // The keys hold the part's whole placement in its parent: axes in the first three rows,
        // the translation in the fourth.
        m_target->SetLocalMatrix(m_matrix);
        m_target->UpdateTransforms();
    }
}
