#pragma once
#include <string>
#include <vector>

// One cloud type of the cloud-type file: how long it lasts, which cloud set it shows, whether
// the sky turns overcast with it and how likely a random change picks it.
struct CloudType {
    float fadeTime = 0.0f;         // seconds the overcast fade takes; also the fade's full value
    float meanDuration = 0.0f;     // mean seconds the type lasts
    float durationSpread = 0.0f;   // fraction of the mean by which the duration varies
    std::string setName;           // the cloud-set file shown while the type is current
    int spareInt1 = 0;
    int spareInt2 = 0;
    float spareFloat1 = 0.0f;
    float spareFloat2 = 0.0f;
    int spareInt3 = 0;
    float spareFloat3 = 0.0f;
    int spareInt4 = 0;
    int spareInt5 = 0;             // written to the log when the type's set becomes current
    int overcast = 0;              // not 0: the sky blends towards its overcast colours
    float probability = 0.0f;      // 0 to 1: chance that a random draw accepts the type
    int spareInt6 = 0;
};

// The cloud types of a cloud-type file of Data\Clouds, in file order; the first is the type a
// sky starts with.
class CPCloudTypeList {
public:
    CPCloudTypeList();
    virtual ~CPCloudTypeList();

    // Appends the types of "Data\Clouds\" + name: a count line, then 15 lines per type. An
    // unreadable file appends nothing.
    void Load(const std::string& name);

    const std::vector<CloudType>& GetTypes() const { return m_types; }

private:
    std::vector<CloudType> m_types;
};
