/*
 * Loads a cloud set, whose file lists the clouds to load and where each one sits, and sets the
 * show and hide flags of the set and its clouds. The set owns each cloud through its entries and
 * keeps a second list of plain pointers to the same clouds. Show, Hide and PlaceClouds walk that
 * second list.
 */
#include "DynamicSky/PCloudSet.h"

#include "DynamicSky/PCloud.h"
#include "DynamicSky/PSkyFile.h"

CPCloudSet::CPCloudSet() = default;

CPCloudSet::~CPCloudSet() = default;

void CPCloudSet::Load(const std::string& name) {
    CPSkyFile file;
    if (!file.Open(name))
        return;
    m_position = file.ReadVector();
    m_value1 = file.ReadFloat();
    m_value2 = file.ReadInt();
    m_vector1 = file.ReadVector();
    m_value3 = file.ReadFloat();
    const int count = file.ReadCount();
    // A second Load appends to the clouds already held.
    for (int i = 0; i < count && !file.IsAtEnd(); ++i) {
        const std::string cloudName = file.ReadName();
        const D3DXVECTOR3 position = file.ReadVector();
        const float scale = file.ReadFloat();
        const float rotation = file.ReadFloat();
        const float value = file.ReadFloat();
        auto cloud = std::make_unique<CPCloud>();
        cloud->Load(cloudName, scale, rotation);
        cloud->worldPosition = position + m_position;
        cloud->localPosition = position;
        // The pointer is taken before the move empties cloud. Both lists grow together, so index i
        // names the same cloud in each.
        m_clouds.push_back(cloud.get());
        m_entries.emplace_back(std::move(cloud), value);
    }
}

void CPCloudSet::Show(bool show, bool resetFades) {
    m_isShown = show;
    m_isHidden = !show;
    for (CPCloud* cloud : m_clouds) {
        cloud->hiding = !show;
        cloud->showing = show;
        if (resetFades) {
            cloud->fadeFrom = show ? 255.0f : 0.0f;
            cloud->fadeTo = show ? 0.0f : 255.0f;
        }
        cloud->changed = true;
        cloud->changed2 = true;
    }
}

void CPCloudSet::Hide() {
    m_isShown = false;
    m_isHidden = true;
    for (CPCloud* cloud : m_clouds) {
        cloud->hiding = true;
        cloud->showing = false;
        cloud->changed = true;
        cloud->changed2 = true;
    }
}

void CPCloudSet::PlaceClouds() {
    for (CPCloud* cloud : m_clouds)
        cloud->worldPosition = cloud->localPosition + m_position;
}
