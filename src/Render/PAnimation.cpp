#include "Render/PAnimation.h"

#include <bit>
#include <cmath>

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Render/PAnimationCache.h"

static_assert(std::endian::native == std::endian::little, "vertices and indices are read as they lie in memory");

namespace {

constexpr float SECONDS_PER_TIME_UNIT = 0.00041666668f;   // the float nearest 1/2400

std::int64_t BytesLeft(const CPInputFile& file) {
    return static_cast<std::int64_t>(file.GetSize()) - static_cast<std::int64_t>(file.GetPosition());
}

struct SPBlock {
    std::int32_t frameCount = 0;
    float timeValue = 0.0f;
    std::vector<SPAnimationFrame> frames;
};

// Reads and checks one block. Every count is compared with the bytes left before anything is
// allocated for it, so a forged count can neither exhaust memory nor read past the data.
bool ReadBlock(CPInputFile& file, const std::string& name, SPBlock* block) {
    auto fail = [&](const char* what) {
        LogWarning("Render", "%s: animation %s: %s at byte %u", QuoteForLog(file.GetPath()).c_str(),
                   QuoteForLog(name).c_str(), what, static_cast<unsigned>(file.GetPosition()));
        return false;
    };
    if (BytesLeft(file) < 8)
        return fail("header cut short");
    block->frameCount = file.ReadInt();
    block->timeValue = file.ReadFloat();
    // Each frame takes at least its two counts.
    if (block->frameCount < 0 || block->frameCount > BytesLeft(file) / 8)
        return fail("frame count beyond the data");
    block->frames.resize(static_cast<std::size_t>(block->frameCount));
    for (std::int32_t k = 0; k < block->frameCount; ++k) {
        SPAnimationFrame& frame = block->frames[static_cast<std::size_t>(k)];
        frame.frameNumber = k;
        const std::int32_t vertexCount = file.ReadInt();
        if (vertexCount < 0 || static_cast<std::int64_t>(vertexCount) * 48 + 4 > BytesLeft(file))
            return fail("vertex count beyond the data");
        frame.vertices.resize(static_cast<std::size_t>(vertexCount));
        file.Read(frame.vertices.data(), static_cast<DWORD>(vertexCount) * 48);
        const std::int32_t indexCount = file.ReadInt();
        if (indexCount < 0 || static_cast<std::int64_t>(indexCount) * 2 > BytesLeft(file))
            return fail("index count beyond the data");
        frame.indices.resize(static_cast<std::size_t>(indexCount));
        file.Read(frame.indices.data(), static_cast<DWORD>(indexCount) * 2);
        for (uint16_t index : frame.indices) {
            if (index >= vertexCount)
                return fail("index beyond the frame's vertices");
        }
    }
    return true;
}

}

CPAnimation::CPAnimation(const std::string& name)
    : m_name(name), m_boundingBox(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0)) {
    if (CPAnimationCache* cache = CPAnimationCache::GetInstance())
        cache->Register(m_name, this);
}

CPAnimation::~CPAnimation() {
    if (CPAnimationCache* cache = CPAnimationCache::GetInstance())
        cache->Unregister(m_name, this);
}

bool CPAnimation::Skip(CPInputFile& file) {
    SPBlock block;
    return ReadBlock(file, "(skipped)", &block);
}

bool CPAnimation::Load(CPInputFile& file, D3DCOLOR vertexColour) {
    SPBlock block;
    if (!ReadBlock(file, m_name, &block))
        return false;

    m_frameCount = block.frameCount;
    m_frameTime = block.timeValue * SECONDS_PER_TIME_UNIT;
    m_duration = m_frameTime * static_cast<float>(m_frameCount);
    m_frames = std::move(block.frames);

    // The starting bounds are kept as they have always been: y's maximum starts ten times lower
    // than x's and z's, and an animation without vertices keeps them.
    D3DXVECTOR3 minimum(5000000.0f, 5000000.0f, 5000000.0f);
    D3DXVECTOR3 maximum(-500000.0f, -5000000.0f, -500000.0f);
    for (SPAnimationFrame& frame : m_frames) {
        for (CPVertex& vertex : frame.vertices) {
            vertex.diffuse = vertexColour;
            const D3DXVECTOR3& p = vertex.position;
            if (p.x < minimum.x) minimum.x = p.x;
            if (p.y < minimum.y) minimum.y = p.y;
            if (p.z < minimum.z) minimum.z = p.z;
            if (p.x > maximum.x) maximum.x = p.x;
            if (p.y > maximum.y) maximum.y = p.y;
            if (p.z > maximum.z) maximum.z = p.z;
        }
    }
    m_boundingBox = CPBoundingBox((maximum + minimum) * 0.5f, (maximum - minimum) * 0.5f);
    return true;
}

int CPAnimation::SelectFrame(double elapsed) const {
    if (m_frames.empty())
        return -1;
    // Also catches a duration that is not a number.
    if (!(m_duration > 0.0f))
        return 0;
    const double length = m_duration;
    // The same value as subtracting the length while elapsed exceeds it, without a loop that a
    // long-running clock would make slow.
    if (elapsed > length) {
        elapsed = std::fmod(elapsed, length);
        if (elapsed == 0.0)
            elapsed = length;
    }
    const double frame = elapsed / static_cast<double>(m_frameTime);
    if (!(frame >= 1.0))
        return 0;
    if (frame >= static_cast<double>(m_frameCount))
        return m_frameCount - 1;
    return static_cast<int>(frame);
}
