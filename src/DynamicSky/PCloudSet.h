#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Math/D3DXTypes.h"

class CPCloud;

// A group of clouds read from a cloud-set file of Data\Clouds, shown while a cloud type naming
// it is current. Showing and hiding only set the flags of the set and its clouds: nothing draws
// or moves clouds.
class CPCloudSet {
public:
    CPCloudSet();
    virtual ~CPCloudSet();
    CPCloudSet(const CPCloudSet&) = delete;
    CPCloudSet& operator=(const CPCloudSet&) = delete;

    // Reads "Data\Clouds\" + name: the set's position and kept values, then each cloud group,
    // whose cloud is loaded from its own file and placed at the group's position plus the set's.
    // An unreadable file leaves the set empty.
    void Load(const std::string& name);
    // Sets shown = show and hidden = !show; each cloud starts showing (or hiding) and is marked
    // changed. With resetFades, a cloud shown fades from 255 to 0 and a cloud hidden from 0 to 255.
    void Show(bool show, bool resetFades);
    // Hides the set and its clouds; the fades are left alone.
    void Hide();
    // Each cloud's world position becomes its position in the set plus the set's position.
    void PlaceClouds();

    const std::vector<CPCloud*>& GetClouds() const { return m_clouds; }
    // The value of each cloud's group line (e), in cloud order.
    float GetEntryValue(std::size_t index) const { return m_entries[index].second; }
    const D3DXVECTOR3& GetPosition() const { return m_position; }
    // Values the file carries that nothing reads.
    float GetValue1() const { return m_value1; }
    int GetValue2() const { return m_value2; }
    const D3DXVECTOR3& GetVector1() const { return m_vector1; }
    float GetValue3() const { return m_value3; }
    bool IsShown() const { return m_isShown; }
    bool IsHidden() const { return m_isHidden; }

private:
    std::vector<std::pair<std::unique_ptr<CPCloud>, float>> m_entries;
    std::vector<CPCloud*> m_clouds;   // the entries' clouds, not owned
    D3DXVECTOR3 m_position{0.0f, 0.0f, 0.0f};
    float m_value1 = 0.0f;
    int m_value2 = 0;
    D3DXVECTOR3 m_vector1{0.0f, 0.0f, 0.0f};
    float m_value3 = 0.0f;
    bool m_isShown = false;
    bool m_isHidden = false;
};
