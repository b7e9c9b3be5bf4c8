#pragma once
#include <string>
#include <vector>

#include "Platform/Math/D3DXTypes.h"

class CPCloud;

// One puff of a cloud, scaled and turned as its cloud was loaded.
struct CloudPuff {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    int value1 = 0;
    int value2 = 0;
    float value3 = 0.0f;
    // From the puff's anchor to the puff, normalised.
    D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
    float width = 0.0f;
    float height = 0.0f;
    CPCloud* owner = nullptr;
};

// One cloud of a cloud set, read from a cloud file of Data\Clouds: its puffs, its extents and
// the values the file carries. Clouds are loaded, shown and hidden with their set, never drawn.
class CPCloud {
public:
    CPCloud();
    virtual ~CPCloud();
    CPCloud(const CPCloud&) = delete;
    CPCloud& operator=(const CPCloud&) = delete;

    // Reads "Data\Clouds\" + name: the anchors and puffs, multiplied by scale and turned about the
    // vertical axis by rotation (radians), then the eight values. An unreadable file leaves the
    // defaults and no puffs. A puff whose anchor index lies outside the anchor list is skipped
    // (logged). The extents: each puff reaches r = sqrt(width^2 + height^2) around its position;
    // halfHeight is half the larger of the highest and the lowest reach on z (both from 0), radius
    // the largest such reach on any axis.
    void Load(const std::string& name, float scale, float rotation);

    const std::vector<CloudPuff>& GetPuffs() const { return m_puffs; }
    float GetHalfHeight() const { return m_halfHeight; }
    float GetRadius() const { return m_radius; }
    float GetValueA() const { return m_valueA; }
    float GetValueB() const { return m_valueB; }
    const float* GetValues() const { return m_values; }
    float GetScale() const { return m_cloudScale; }
    float GetRotation() const { return m_rotation; }

    // Set by the cloud's set.
    D3DXVECTOR3 worldPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 localPosition{0.0f, 0.0f, 0.0f};
    float fadeFrom = 0.0f;
    float fadeTo = 255.0f;
    bool hiding = false;
    bool showing = false;
    // Both set whenever the cloud is shown or hidden.
    bool changed = false;
    bool changed2 = false;

private:
    std::vector<CloudPuff> m_puffs;
    float m_valueA = 20.0f;
    float m_valueB = 20.0f;
    float m_values[6] = {128.0f, 128.0f, 128.0f, 128.0f, 128.0f, 128.0f};
    float m_halfHeight = 0.0f;
    float m_radius = 0.0f;
    float m_cloudScale = 1.0f;
    float m_rotation = 0.0f;
};
