/*
 * Reads the cloud-type file into the list, one fixed block of fifteen lines per type, and appends
 * to whatever the list already holds.
 */
#include "DynamicSky/PCloudTypeList.h"

#include "DynamicSky/PSkyFile.h"

CPCloudTypeList::CPCloudTypeList() = default;

CPCloudTypeList::~CPCloudTypeList() = default;

void CPCloudTypeList::Load(const std::string& name) {
    CPSkyFile file;
    if (!file.Open(name))
        return;
    const int count = file.ReadCount();
    for (int i = 0; i < count && !file.IsAtEnd(); ++i) {
        // Each read takes the next line whatever its key, so reordering or dropping one read
        // shifts every later field and type.
        CloudType type;
        type.fadeTime = file.ReadFloat();
        type.meanDuration = file.ReadFloat();
        type.durationSpread = file.ReadFloat();
        type.setName = file.ReadName();
        type.spareInt1 = file.ReadInt();
        type.spareInt2 = file.ReadInt();
        type.spareFloat1 = file.ReadFloat();
        type.spareFloat2 = file.ReadFloat();
        type.spareInt3 = file.ReadInt();
        type.spareFloat3 = file.ReadFloat();
        type.spareInt4 = file.ReadInt();
        type.spareInt5 = file.ReadInt();
        type.overcast = file.ReadInt();
        type.probability = file.ReadFloat();
        type.spareInt6 = file.ReadInt();
        m_types.push_back(type);
    }
}
