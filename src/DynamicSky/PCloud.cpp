/*
 * Loads one cloud from its sky file in the file's fixed line order: the anchor count and anchors,
 * the puff count and puffs, then eight trailing values. Every anchor and puff position is
 * multiplied by the scale and then turned about z, so each puff's direction from its anchor is
 * taken in the cloud's final frame. The extents come from the puffs that are kept, never from the
 * anchors.
 */
#include "DynamicSky/PCloud.h"

#include <algorithm>
#include <cmath>

#include "Core/Base/PLog.h"
#include "DynamicSky/PSkyFile.h"
#include "Platform/Math/D3DXMath.h"

CPCloud::CPCloud() = default;

CPCloud::~CPCloud() = default;

void CPCloud::Load(const std::string& name, float scale, float rotation) {
    m_cloudScale = scale;
    m_rotation = rotation;
    D3DXMATRIX turn;
    // Built once and shared by every anchor and puff.
    D3DXMatrixRotationZ(&turn, rotation);

    CPSkyFile file;
    if (!file.Open(name))
        return;

    std::vector<D3DXVECTOR3> anchors;
    const int anchorCount = file.ReadCount();
    // The end check stops the loop as soon as the lines run out, even before the count is reached.
    for (int i = 0; i < anchorCount && !file.IsAtEnd(); ++i) {
        const D3DXVECTOR3 scaled = file.ReadVector() * scale;
        D3DXVECTOR3 anchor;
        D3DXVec3TransformCoord(&anchor, &scaled, &turn);
        anchors.push_back(anchor);
    }

    // Both start at the origin, so the extents always include it: a single puff at z 10 with reach
    // 5 gives highest.z 15 and lowest.z 0, so zExtent is 15 and halfHeight is 7.5.
    D3DXVECTOR3 highest(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 lowest(0.0f, 0.0f, 0.0f);
    const int puffCount = file.ReadCount();
    for (int i = 0; i < puffCount && !file.IsAtEnd(); ++i) {
        CloudPuff puff;
        const D3DXVECTOR3 scaled = file.ReadVector() * scale;
        D3DXVec3TransformCoord(&puff.position, &scaled, &turn);
        file.ReadInts(&puff.value1, &puff.value2);
        puff.value3 = file.ReadFloat();
        const int anchorIndex = file.ReadInt();
        float width = 0.0f;
        float height = 0.0f;
        file.ReadFloats(&width, &height);
        // All five of the puff's lines are read before this check, so a skipped puff still uses up
        // its lines and the next puff starts on the right one.
        if (anchorIndex < 0 || anchorIndex >= static_cast<int>(anchors.size())) {
            LogWarning("Sky", "%s: puff %d names anchor %d of %zu: skipped", QuoteForLog(name).c_str(), i, anchorIndex,
                       anchors.size());
            continue;
        }
        const D3DXVECTOR3 offset = puff.position - anchors[anchorIndex];
        D3DXVec3Normalize(&puff.direction, &offset);
        puff.width = width * scale;
        puff.height = height * scale;
        puff.owner = this;
        m_puffs.push_back(puff);

        const float reach = std::sqrt(puff.width * puff.width + puff.height * puff.height);
        highest.x = std::max(highest.x, puff.position.x + reach);
        highest.y = std::max(highest.y, puff.position.y + reach);
        highest.z = std::max(highest.z, puff.position.z + reach);
        lowest.x = std::min(lowest.x, puff.position.x - reach);
        lowest.y = std::min(lowest.y, puff.position.y - reach);
        lowest.z = std::min(lowest.z, puff.position.z - reach);
    }
    const float zExtent = std::max(std::fabs(highest.z), std::fabs(lowest.z));
    const float xExtent = std::max(std::fabs(highest.x), std::fabs(lowest.x));
    const float yExtent = std::max(std::fabs(highest.y), std::fabs(lowest.y));
    m_halfHeight = zExtent * 0.5f;
    m_radius = std::max({zExtent, xExtent, yExtent});

    // B comes before A in the file. Both of them, and the six values after them, read 0 if the
    // file has run out.
    m_valueB = file.ReadFloat();
    m_valueA = file.ReadFloat();
    for (float& value : m_values)
        value = file.ReadFloat();
}
