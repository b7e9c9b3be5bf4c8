/*
 * Reads a skyscape file into a textured dome, keyframes, sky quads, cloud sets and cloud types,
 * then animates and draws them on each Render. Load must succeed first: Render does nothing until
 * ReadSky has kept at least one keyframe and one cloud type. StartKeyframe fills m_rates with
 * per-second changes from the current keyframe to the next. Each Render adds those rates to
 * m_current, derives overcast colours into m_overcast and blends the two by the fade of the
 * current cloud type. The blended colours set the fog, the ambient light and the sun light, and
 * are written band by band into the dome's vertices before the dome is drawn. After drawing, the
 * keyframe and cloud timers decide whether a new keyframe starts or a new cloud type is drawn,
 * which swaps the shown cloud set through m_setQueue.
 */
#include "DynamicSky/PSkyscape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Core/Base/PLog.h"
#include "DynamicSky/PCloudSet.h"
#include "DynamicSky/PSkyFile.h"
#include "DynamicSky/PSkyQuad.h"
#include "DynamicSky/SkyMath.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/Rand.h"

namespace {

constexpr float RADIANS_PER_DEGREE = 0.017453292f;
constexpr float HALF_PI = 1.5707964f;
constexpr float TWO_PI = 6.2831855f;
// Scales 0 to 255 channels to the 0 to 1 range that D3DXCOLOR takes for the sun light.
constexpr float ONE_BY_255 = 0.003921569f;
// Every dome vertex starts with this diffuse colour; RecolourDome later replaces it, alpha
// included.
constexpr D3DCOLOR DOME_COLOUR = 0x80ffffff;
// The most added to each channel where a vertex normal points straight away from the sun: a dot
// product of -0.5 adds 28.
constexpr float GLOW = 56.0f;

// Keeps a channel within a byte before LowByte packs it.
float Clamp255(float value) { return std::clamp(value, 0.0f, 255.0f); }

D3DXVECTOR3 Clamp255(const D3DXVECTOR3& colour) {
    return D3DXVECTOR3(Clamp255(colour.x), Clamp255(colour.y), Clamp255(colour.z));
}

// Channel 0 picks x, 1 picks y, and any other value, negative ones too, picks z.
float Component(const D3DXVECTOR3& colour, int channel) {
    return channel == 0 ? colour.x : channel == 1 ? colour.y : colour.z;
}

// A keyframe lasting 0 seconds gives zero rates rather than infinities, which the step of 0
// would turn into not-a-numbers.
float Rate(float from, float to, float duration) { return duration != 0.0f ? (to - from) / duration : 0.0f; }

// Each component's change per second, with the same zero for a zero duration.
D3DXVECTOR3 Rate(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float duration) {
    return D3DXVECTOR3(Rate(from.x, to.x, duration), Rate(from.y, to.y, duration), Rate(from.z, to.z, duration));
}

}  // namespace

CPSkyscape::CPSkyscape() = default;

CPSkyscape::~CPSkyscape() = default;

// The lambda hands the renderer a new sky through its CPSkyBase base.
void CPSkyscape::InstallFactory() {
    CPSkyBase::s_factory = [] { return static_cast<CPSkyBase*>(new CPSkyscape()); };
}

void CPSkyscape::SetStartFlags(int first, int second) {
    m_staticSky = first != 0;
    m_staticDone = second != 0;
}

CPCloudSet* CPSkyscape::FindCloudSet(const std::string& name) const {
    auto found = m_cloudSets.find(name);
    return found == m_cloudSets.end() ? nullptr : found->second.get();
}

// ---- Loading ----------------------------------------------------------------------------------

bool CPSkyscape::Load(const std::string& name) {
    // When the file cannot be opened m_isUsable keeps its value, false for a newly made sky, and
    // Render draws nothing.
    CPSkyFile file;
    if (file.Open(name))
        m_isUsable = ReadSky(file);
    LoadSecondEffect(SECOND_EFFECT_PATH);
    return m_isUsable;
}

bool CPSkyscape::ReadSky(CPSkyFile& file) {
    // Not a number stops the cloud timer for good, an infinity makes it not a number on the first
    // frame of no time, and a negative speed runs it backwards: the clouds would never change.
    const float speed = file.ReadFloat();
    if (std::isfinite(speed) && speed >= 0.0f) {
        m_speed = speed;
    } else {
        m_speed = DEFAULT_SPEED;
        LogWarning("Sky", "%s: sky speed %g is not a finite number from 0 up: %g used",
                   QuoteForLog(file.GetName()).c_str(), static_cast<double>(speed), static_cast<double>(m_speed));
    }
    // Checked only after the keyframes are read, where the start index is chosen.
    const int startKeyframe = file.ReadInt();
    const float radius = file.ReadFloat();
    const float verticalScale = file.ReadFloat();
    const int segments = file.ReadInt();
    const D3DXVECTOR3 centre = file.ReadVector();
    // The dome is built before the stop count is known, so m_domeSegments holds the file's value
    // even when the dome is refused or the sky is refused later.
    BuildDome(radius, segments, centre.x, centre.y, centre.z, verticalScale);
    LoadTexture(file.ReadName());
    LoadEffect(file.ReadName());

    m_stopCount = file.ReadCount();
    if (m_stopCount < 2) {
        LogWarning("Sky", "%s: %d gradient stops, at least 2 needed: the sky is not drawn",
                   QuoteForLog(file.GetName()).c_str(), m_stopCount);
        return false;
    }
    // Rings per gradient band: the dome's segments / 4 rings shared by stops - 1 bands, the
    // product in 64 bits so a huge stop count cannot overflow it. With 48 segments and 4 stops, 48
    // / 12 = 4 rings per band; 3 bands of 4 plus the last band's extra ring cover the dome's 13
    // rings.
    m_ringsPerBand = static_cast<int>(m_domeSegments / (4LL * m_stopCount - 4));
    // These header values must come in this order; the keyframe, quad and set sections then follow
    // in the same order.
    const int keyframeCount = file.ReadCount();
    const int quadCount = file.ReadCount();
    const std::string quadEffect0 = file.ReadName();
    const std::string quadEffect1 = file.ReadName();
    const int setCount = file.ReadCount();
    const std::string typeFile = file.ReadName();

    // Groups that would begin past the last line are not made: they could only hold zeros.
    for (int i = 0; i < keyframeCount && !file.IsAtEnd(); ++i) {
        m_keyframes.emplace_back();
        // The stop and quad counts give each keyframe's gradient and body lists their lengths.
        m_keyframes.back().Read(file, m_stopCount, quadCount);
    }
    // A start keyframe past the last (a negative one too, taken as unsigned) starts at 0.
    m_keyframeIndex = static_cast<unsigned>(startKeyframe) < m_keyframes.size() ? startKeyframe : 0;
    for (int i = 0; i < quadCount && !file.IsAtEnd(); ++i)
        ReadSkyQuad(file, quadEffect0, quadEffect1);
    for (int i = 0; i < setCount && !file.IsAtEnd(); ++i) {
        const std::string setName = file.ReadName();
        auto set = std::make_unique<CPCloudSet>();
        // Each set loads its own file, named by its set line.
        set->Load(setName);
        // A name listed twice keeps the later set.
        m_cloudSets[setName] = std::move(set);
    }
    // The types come from a separate file named in the header.
    m_cloudTypes.Load(typeFile);

    if (m_keyframes.empty() || m_cloudTypes.GetTypes().empty()) {
        LogWarning("Sky", "%s: %zu keyframes and %zu cloud types, at least one of each needed: the sky is not drawn",
                   QuoteForLog(file.GetName()).c_str(), m_keyframes.size(), m_cloudTypes.GetTypes().size());
        return false;
    }
    // The first cloud type starts from rest, fading in from 0.
    m_cloudTypeIndex = 0;
    m_cloudTimer = 0.0f;
    m_fade = 0.0f;
    m_fadeIn = true;
    m_cloudType = m_cloudTypes.GetTypes().front();
    // The first set is current but not shown.
    m_setQueue.assign(1, FindCloudSet(m_cloudType.setName));
    // Must follow the choice of m_cloudType, whose mean and spread it reads.
    m_cloudDuration = NewCloudDuration();
    // A copy of keyframe 0 gives the rates' lists their lengths.
    m_rates = m_keyframes.front();
    // Needs m_rates sized and m_keyframeIndex within the keyframes, both settled above.
    StartKeyframe();
    return true;
}

void CPSkyscape::ReadSkyQuad(CPSkyFile& file, const std::string& effect0, const std::string& effect1) {
    auto quad = std::make_unique<CPSkyQuad>();
    quad->SetEffectNames(effect0, effect1);
    // The file lays each quad out as axis, half size, orbit radius, angle offset in degrees,
    // texture count and texture names.
    quad->SetAxis(file.ReadVector());
    const float halfSize = file.ReadFloat();
    quad->SetOrbitRadius(file.ReadFloat());
    quad->SetAngleOffset(file.ReadFloat() * RADIANS_PER_DEGREE);
    const int textureCount = file.ReadCount();
    for (int i = 0; i < textureCount && !file.IsAtEnd(); ++i)
        quad->AddTexture(file.ReadName());
    if (quad->GetTextureNames().empty())
        LogWarning("Sky", "%s: sky quad %zu has no texture", QuoteForLog(file.GetName()).c_str(), m_skyQuads.size());
    // Built after its textures are added; a quad without textures is still built and kept, only
    // logged.
    quad->BuildQuad(halfSize);
    m_skyQuads.push_back(std::move(quad));
}

void CPSkyscape::BuildDome(float radius, int segments, float centreX, float centreY, float centreZ,
                           float verticalScale) {
    m_domeRadius = radius;
    m_domeSegments = segments;
    m_domeCentre = D3DXVECTOR3(centreX, centreY, centreZ);
    m_domeVerticalScale = verticalScale;
    if (segments <= 0)
        return;
    // Checked before anything is built, in 64 bits: a huge count would cost memory before the
    // buffers refused it, and segments + 1 would leave int's range.
    const std::int64_t rings64 = std::int64_t(segments) / 4 + 1;
    const std::int64_t vertexCount = rings64 * (std::int64_t(segments) + 1);
    const std::int64_t indexCount = (rings64 - 1) * segments * 6;
    if (vertexCount > MAX_VERTICES || indexCount > MAX_INDICES) {
        LogWarning("Sky", "a dome of %d segments needs %lld vertices and %lld indices, more than the buffers hold: "
                   "no dome", segments, static_cast<long long>(vertexCount), static_cast<long long>(indexCount));
        return;
    }
    const int rings = static_cast<int>(rings64);
    const int ringVertices = segments + 1;

    // The step is 2π / segments radians, so with segments a multiple of 4, ring 0 is the
    // full-radius circle at the centre's height and the last ring shrinks to the point
    // verticalScale × radius above it; 48 segments step 7.5 degrees.
    const float step = (360.0f / static_cast<float>(segments)) * RADIANS_PER_DEGREE;
    std::vector<CPVertex> vertices;
    vertices.reserve(static_cast<std::size_t>(vertexCount));
    for (int r = 0; r < rings; ++r) {
        const float elevation = HALF_PI - static_cast<float>(r) * step;
        const float s = std::sin(elevation);
        const float c = std::cos(elevation);
        // i runs to segments inclusive: the seam vertex is repeated at 2π so u can reach 2 without
        // wrapping back to 0 inside a triangle.
        for (int i = 0; i <= segments; ++i) {
            const float theta = static_cast<float>(i) * step;
            CPVertex vertex;
            vertex.position = D3DXVECTOR3(std::cos(theta) * radius * s + centreX, std::sin(theta) * radius * s + centreY,
                                          c * verticalScale * radius + centreZ);
            // The normal points from the vertex towards the world origin, not towards the dome
            // centre.
            const D3DXVECTOR3 inward = -vertex.position;
            D3DXVec3Normalize(&vertex.normal, &inward);
            vertex.diffuse = DOME_COLOUR;
            // u covers 0 to 2 round the dome, repeating the texture twice; v rises by 1.5 / rings
            // per ring.
            vertex.u = 2.0f * static_cast<float>(i) / static_cast<float>(segments);
            vertex.v = 1.5f * static_cast<float>(r) / static_cast<float>(rings);
            vertices.push_back(vertex);
        }
    }
    std::vector<std::uint16_t> indices;
    indices.reserve(static_cast<std::size_t>(indexCount));
    for (int r = 0; r < rings - 1; ++r) {
        for (int i = 0; i < segments; ++i) {
            // Each cell between ring r and ring r + 1 becomes two triangles, (a, b, b + 1) and (a,
            // b + 1, a + 1), with b at the same position in the next ring.
            const auto a = static_cast<std::uint16_t>(r * ringVertices + i);
            const auto b = static_cast<std::uint16_t>(a + ringVertices);
            indices.insert(indices.end(), {a, b, static_cast<std::uint16_t>(b + 1), a, static_cast<std::uint16_t>(b + 1),
                                           static_cast<std::uint16_t>(a + 1)});
        }
    }
    // The vertices keep DOME_COLOUR until RecolourDome runs in a later Render.
    SetGeometry(vertices, indices, false);
}

// ---- Keyframes and cloud types ----------------------------------------------------------------

void CPSkyscape::StartKeyframe() {
    if (m_keyframes.empty())
        return;
    // Rates are changes per second: a sky angle going from 0 to 1 over a 10 second keyframe gets
    // 0.1.
    const std::size_t index = static_cast<std::size_t>(m_keyframeIndex);
    const bool isLast = index + 1 >= m_keyframes.size();
    const SkyKeyframe& cur = m_keyframes[index];
    // After the last keyframe the move targets keyframe 0.
    const SkyKeyframe& next = m_keyframes[isLast ? 0 : index + 1];
    m_current = cur;
    // The overcast values start as the keyframe's; AnimateColours replaces their colours only
    // while the cloud type is overcast.
    m_overcast = cur;
    const float duration = cur.duration;

    // Bounded by all three lists, so only stops present in each are given rates.
    for (std::size_t i = 0; i < m_rates.gradient.size() && i < cur.gradient.size() && i < next.gradient.size(); ++i)
        m_rates.gradient[i] = Rate(cur.gradient[i], next.gradient[i], duration);
    m_rates.skyAngle = Rate(cur.skyAngle, next.skyAngle, duration);
    m_rates.domeAlpha = Rate(cur.domeAlpha, next.domeAlpha, duration);
    m_rates.fogStart = Rate(cur.fogStart, next.fogStart, duration);
    m_rates.fogEnd = Rate(cur.fogEnd, next.fogEnd, duration);
    m_rates.spareValue = Rate(cur.spareValue, next.spareValue, duration);

    // Every keyframe holds one body entry per quad of the file; the quads made are never more.
    for (std::size_t i = 0; i < m_skyQuads.size(); ++i) {
        m_rates.bodyScales[i] = Rate(cur.bodyScales[i], next.bodyScales[i], duration);
        // Across the wrap to keyframe 0 the bodies keep turning the same way.
        const float from = isLast ? cur.bodyAngles[i] - TWO_PI : cur.bodyAngles[i];
        m_rates.bodyAngles[i] = Rate(from, next.bodyAngles[i], duration);
        m_skyQuads[i]->SelectEffect(m_current.bodyEffects[i]);
        // Only the value 1 steps the texture, once per keyframe start.
        if (m_current.bodyNextTexture[i] == 1)
            m_skyQuads[i]->NextTexture();
    }

    m_rates.sunColour = Rate(cur.sunColour, next.sunColour, duration);
    m_rates.ambientColour = Rate(cur.ambientColour, next.ambientColour, duration);
    m_rates.spareColourB = Rate(cur.spareColourB, next.spareColourB, duration);
    m_rates.spareColourA = Rate(cur.spareColourA, next.spareColourA, duration);
    m_rates.fogColour = Rate(cur.fogColour, next.fogColour, duration);
}

float CPSkyscape::NewCloudDuration() const {
    const float spread = m_cloudType.meanDuration * m_cloudType.durationSpread;
    // Steps of 0.1 across twice the spread: mean 30 and spread 0.5 give a spread of 15 and 300
    // steps, so the duration falls between 15 and 44.9, around the mean.
    const int steps = TruncateToInt(spread * 20.0f);
    // The draw takes a remainder by steps: without a step the type lasts its mean duration.
    if (steps <= 0)
        return m_cloudType.meanDuration;
    return m_cloudType.meanDuration + 0.1f * static_cast<float>(QrRand() % steps) - spread;
}

int CPSkyscape::DrawCloudType() const {
    const std::vector<CloudType>& types = m_cloudTypes.GetTypes();
    const int count = static_cast<int>(types.size());
    // The draw below accepts a type only when some draw x of 0 to 0.99 is not greater than its
    // probability, that is when 0 is not; without such a type other than the current one it
    // would never end.
    bool isAnyAcceptable = false;
    for (int i = 0; i < count && !isAnyAcceptable; ++i)
        isAnyAcceptable = i != m_cloudTypeIndex && !(0.0f > types[i].probability);
    if (!isAnyAcceptable)
        return -1;
    // Rejection sampling: a drawn type other than the current one is kept when x, one of 0, 0.01
    // up to 0.99, is not greater than its probability, so a probability of 0.5 passes on 51 draws
    // in 100 and 0.99 or more always does.
    for (;;) {
        int drawn;
        // Excluding the current index needs a second type; the check above ensures one exists.
        do
            drawn = QrRand() % count;
        while (drawn == m_cloudTypeIndex);
        const float x = static_cast<float>(QrRand() % 100) * 0.01f;
        if (!(x > types[drawn].probability))
            return drawn;
    }
}

void CPSkyscape::ChangeCloudType() {
    const int drawn = DrawCloudType();
    // The timer is not reset, so while it stays past the duration each later frame draws again.
    if (drawn < 0)
        return;
    m_cloudTypeIndex = drawn;
    // m_cloudType must change before SwitchCloudSet, which looks up its set name, and before the
    // new duration is drawn.
    m_cloudType = m_cloudTypes.GetTypes()[drawn];
    SwitchCloudSet();
    m_cloudTimer = 0.0f;
    m_cloudDuration = NewCloudDuration();
}

void CPSkyscape::SwitchCloudSet() {
    m_fade = 0.0f;
    m_fadeIn = true;
    CPCloudSet* old = nullptr;
    // The queue holds either the current set alone or the previous set and the current one, so old
    // is the current set, or null with an empty queue.
    if (m_setQueue.size() >= 2) {
        old = m_setQueue[1];
        m_setQueue.clear();
    } else if (!m_setQueue.empty()) {
        old = m_setQueue.front();
    }
    CPCloudSet* next = FindCloudSet(m_cloudType.setName);
    if (next == old) {
        // The current set stays current: the queue keeps it as its only entry, so the next
        // change still finds the set to hide.
        m_setQueue.assign(1, old);
        return;
    }
    if (old)
        old->Hide();
    // The queue becomes previous then current; old may be null when the previous type's set name
    // was not listed.
    m_setQueue.assign(1, old);
    if (next) {
        // The clouds are placed before the set is shown.
        next->PlaceClouds();
        next->Show(true, true);
        GetLog()->Printf(0, "CPSkyscape: cloud set %s (%d)\n", QuoteForLog(m_cloudType.setName).c_str(),
                         m_cloudType.spareInt5);
    }
    m_setQueue.push_back(next);
}

// ---- The frame --------------------------------------------------------------------------------

float CPSkyscape::FadeFraction() const {
    // A type without a fade time has nothing to fade: its colours stay the current ones.
    return m_cloudType.fadeTime > 0.0f ? m_fade * (1.0f / m_cloudType.fadeTime) : 0.0f;
}

// Linear blend by the fade fraction: (100, 100, 100) towards (50, 50, 200) at 0.5 gives (75, 75,
// 150).
D3DXVECTOR3 CPSkyscape::Blend(const D3DXVECTOR3& current, const D3DXVECTOR3& overcast) const {
    return current + (overcast - current) * FadeFraction();
}

// Takes the keyframe's overcast channel as blue and a value 20 lower, not under 0, for red and
// green: channel z of (200, 180, 150) gives (130, 130, 150).
D3DXVECTOR3 CPSkyscape::OvercastVariant(const D3DXVECTOR3& colour) const {
    const float channel = Component(colour, m_current.overcastChannel);
    const float dimmed = std::max(channel - 20.0f, 0.0f);
    return D3DXVECTOR3(dimmed, dimmed, channel);
}

void CPSkyscape::AnimateColours() {
    // Steps every keyframe value by its rate times this step. Gradient stops are not clamped here;
    // RecolourDome clamps the colours it derives from them. The overcast colours are derived from
    // the updated current ones, so they follow the same keyframe move.
    const float step = ANIMATION_STEP;
    const bool isOvercast = IsOvercast();
    for (std::size_t i = 0; i < m_current.gradient.size() && i < m_rates.gradient.size(); ++i) {
        m_current.gradient[i] += m_rates.gradient[i] * step;
        if (isOvercast && i < m_overcast.gradient.size())
            m_overcast.gradient[i] = OvercastVariant(m_current.gradient[i]);
    }
    m_current.sunColour = Clamp255(m_current.sunColour + m_rates.sunColour * step);
    m_current.ambientColour = Clamp255(m_current.ambientColour + m_rates.ambientColour * step);
    m_current.spareColourB = Clamp255(m_current.spareColourB + m_rates.spareColourB * step);
    m_current.spareColourA = Clamp255(m_current.spareColourA + m_rates.spareColourA * step);
    m_current.fogColour = Clamp255(m_current.fogColour + m_rates.fogColour * step);
    if (isOvercast) {
        m_overcast.sunColour = OvercastVariant(m_current.sunColour);
        m_overcast.ambientColour = OvercastVariant(m_current.ambientColour);
        m_overcast.fogColour = OvercastVariant(m_current.fogColour);
    }
    // Clamped like a channel because its low byte becomes the dome's alpha.
    m_current.domeAlpha = Clamp255(m_current.domeAlpha + m_rates.domeAlpha * step);
    m_current.skyAngle += m_rates.skyAngle * step;
    m_current.fogStart += m_rates.fogStart * step;
    m_current.fogEnd += m_rates.fogEnd * step;
    m_current.spareValue += m_rates.spareValue * step;
}

void CPSkyscape::RecolourDome() {
    const int bands = m_stopCount - 1;
    // Without a ring per band the dome keeps the colours it has.
    if (m_ringsPerBand <= 0 || m_domeSegments <= 0 || bands < 1 ||
        m_current.gradient.size() < static_cast<std::size_t>(m_stopCount))
        return;
    // 64 bits: the count of a dome refused for its size need not fit an int.
    const std::int64_t ringVertices = std::int64_t(m_domeSegments) + 1;
    const bool isOvercast = IsOvercast();
    // Resizing to the same band count keeps the storage, so later frames reuse it.
    m_bandStarts.resize(static_cast<std::size_t>(bands));
    m_bandIncrements.resize(static_cast<std::size_t>(bands));
    for (int j = 0; j < bands; ++j) {
        D3DXVECTOR3 s0 = m_current.gradient[j];
        D3DXVECTOR3 s1 = m_current.gradient[j + 1];
        if (isOvercast) {
            s0 = Blend(s0, m_overcast.gradient[j]);
            s1 = Blend(s1, m_overcast.gradient[j + 1]);
        }
        m_bandStarts[j] = s0;
        // Per-ring increment: a band from (0, 0, 100) to (0, 0, 200) over 4 rings adds 25 per
        // ring.
        m_bandIncrements[j] = (s1 - s0) / static_cast<float>(m_ringsPerBand);
    }

    D3DXVECTOR3 sun;
    D3DXVec3Normalize(&sun, &g_sunPosition);   // zero before the sun is placed: no glow
    // The dome alpha's low byte becomes every recoloured vertex's alpha.
    const DWORD alpha = LowByte(m_current.domeAlpha) << 24;
    const std::size_t vertexCount = m_baseVertices.size();
    std::size_t vertex = 0;
    for (int j = 0; j < bands; ++j) {
        // The last band covers one ring more: the rings from the last stop up.
        const int rings = m_ringsPerBand + (j == bands - 1 ? 1 : 0);
        D3DXVECTOR3 colour = m_bandStarts[j];
        // Stops at the vertices there are, so an empty or refused dome is not written; rings past
        // the bands keep their colours, as with 52 segments and 4 stops: 14 rings, but only 4 × 3
        // + 1 = 13 recoloured.
        for (int ring = 0; ring < rings && vertex < vertexCount; ++ring) {
            // Incremented before the first ring is written, so a band's rings run from start +
            // increment to its end stop: 125, 150, 175, 200 in the example above; the last band's
            // extra ring goes one increment past the last stop, clamped.
            colour = Clamp255(colour + m_bandIncrements[j]);
            for (std::int64_t i = 0; i < ringVertices && vertex < vertexCount; ++i, ++vertex) {
                CPVertex& v = m_baseVertices[vertex];
                // The normals point inwards: the glow is strongest where the dome lies towards the sun.
                const float d = D3DXVec3Dot(&sun, &v.normal);
                // Vertices with d from 0 up get no glow; each channel's sum is capped at 255
                // below.
                const float glow = std::min(-GLOW * std::min(d, 0.0f), 255.0f);
                v.diffuse = alpha | (LowByte(std::min(colour.x + glow, 255.0f)) << 16) |
                            (LowByte(std::min(colour.y + glow, 255.0f)) << 8) |
                            LowByte(std::min(colour.z + glow, 255.0f));
            }
        }
    }
}

void CPSkyscape::UpdateSkyQuads() {
    const float fadeFraction = FadeFraction();
    // Overcast alphas: the other bodies fade fully out while the sun keeps 55; at a fade fraction
    // of 0.5 they are 127 and 155.
    const int alpha255 = TruncateToInt(255.0f - fadeFraction * 255.0f);
    const int alpha200 = TruncateToInt(255.0f - fadeFraction * 200.0f);
    const bool isOvercast = IsOvercast();
    // A zero speed gives a zero time rather than an infinity.
    const float quadTime = m_speed != 0.0f ? ANIMATION_STEP / m_speed : 0.0f;
    for (std::size_t i = 0; i < m_skyQuads.size(); ++i) {
        CPSkyQuad& quad = *m_skyQuads[i];
        quad.SetScale(m_current.bodyScales[i]);
        quad.SetOrbitAngle(m_current.bodyAngles[i]);
        // Quad 0 is the sun: only it sets the sun light and g_sunPosition.
        if (i == 0) {
            if (isOvercast)
                quad.SetAlpha(alpha200);
            if (!IsFrozen()) {
                // Setting this is what freezes later frames once SetStartFlags has made the sky
                // static.
                m_staticDone = true;
                // Where the sun stood after its last placement.
                const D3DXVECTOR3 position = quad.GetPosition();
                // RecolourDome normalises it, so only its direction counts for the glow.
                g_sunPosition = position * 100.0f;
                D3DXVECTOR3 colour = m_current.sunColour;
                if (isOvercast)
                    colour = Blend(colour, m_overcast.sunColour);
                colour *= ONE_BY_255;
                // The light shines from the sun's position back towards the centre.
                SetSkySunLight(-position, D3DXCOLOR(colour.x, colour.y, colour.z, 1.0f));
            }
        } else if (isOvercast) {
            quad.SetAlpha(alpha255);
        }
        // Updated after its scale, angle and alpha are set.
        quad.Update(quadTime);
    }
}

void CPSkyscape::Render(float frameTime) {
    if (!m_isUsable)
        return;
    const float step = ANIMATION_STEP;
    const float scaledTime = frameTime * m_speed;
    const bool isFrozen = IsFrozen();

    // The fade climbs towards the type's fade time while fading in and falls to 0 while fading
    // out; FadeFraction turns it into the overcast weight.
    if (m_fadeIn) {
        m_fade += step;
        if (m_fade > m_cloudType.fadeTime)
            m_fade = m_cloudType.fadeTime;
    } else {
        m_fade -= step;
        if (m_fade < 0.0f)
            m_fade = 0.0f;
    }
    // Colours are stepped before the fog, dome and quads use them, so all of them show this
    // frame's values.
    AnimateColours();

    const D3DXVECTOR3 fog = IsOvercast() ? Blend(m_current.fogColour, m_overcast.fogColour) : m_current.fogColour;
    SetSkyFog(fog.x, fog.y, fog.z, m_current.fogStart, m_current.fogEnd);

    for (std::size_t i = 0; i < m_skyQuads.size(); ++i) {
        m_current.bodyAngles[i] += m_rates.bodyAngles[i] * step;
        m_current.bodyScales[i] += m_rates.bodyScales[i] * step;
    }
    // A frozen sky keeps the dome colours and geometry of its last unfrozen frame.
    if (!isFrozen)
        RecolourDome();

    m_keyframeTimer += step;
    // Scaled by the sky's speed: a 0.016 second frame at speed 4 adds 0.064.
    m_cloudTimer += scaledTime;

    if (!isFrozen) {
        const D3DXVECTOR3 ambient =
            IsOvercast() ? Blend(m_current.ambientColour, m_overcast.ambientColour) : m_current.ambientColour;
        SetSkyAmbient(ambient.x, ambient.y, ambient.z);
    }

    IDirect3DDevice9* device = CPSkyBase::s_device;
    if (device)
        device->BeginPassTime("sky: dome");
    SetUseSecondEffect(false);
    if (!isFrozen)
        SetGeometry(m_baseVertices, m_indices, false);
    Draw();

    if (device)
        device->BeginPassTime("sky: bodies");
    UpdateSkyQuads();
    if (device)
        device->BeginPassTime("sky: depth clear");
    ClearSkyDepth();
    if (device)
        device->EndPassTime();

    // A usable sky has at least one keyframe, so the index is valid; keyframe 0 follows the last.
    if (m_keyframeTimer > m_keyframes[static_cast<std::size_t>(m_keyframeIndex)].duration) {
        m_keyframeTimer = 0.0f;
        if (static_cast<std::size_t>(++m_keyframeIndex) >= m_keyframes.size())
            m_keyframeIndex = 0;
        StartKeyframe();
    }

    // Fading out starts once the time left is within the fade time: with a duration of 30 and a
    // fade time of 5, from a timer of 25; the change then restarts the fade in.
    if (m_cloudTimer > m_cloudDuration)
        ChangeCloudType();
    else if (m_cloudDuration - m_cloudTimer <= m_cloudType.fadeTime)
        m_fadeIn = false;
}
