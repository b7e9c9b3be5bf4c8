#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Core/Base/PRef.h"

class CNSound;
class CSoundDevice;

// The sound-file loader of the audio system: turns a file name under Data\Sounds into a ready
// sound. Load never files what it makes, so every Load makes a new, independent sound and
// StopAll finds nothing to stop.
//
// A plain singleton: the constructor stores it in g_soundCache, the destructor clears it and
// releases the records. The audio system creates it in CNAudio::Init and deletes it.
class CPSoundCache {
public:
    // The device is not owned and may be null (no output): every Load then gives null, without
    // reading the file or logging.
    explicit CPSoundCache(CSoundDevice* device);
    virtual ~CPSoundCache();
    CPSoundCache(const CPSoundCache&) = delete;
    CPSoundCache& operator=(const CPSoundCache&) = delete;

    // A new sound from "Data\Sounds\" + fileName, or null when it does not load. A 3D load
    // (flag exactly 1) gets minimum distance 1 and maximum distance 1000 before it is handed out.
    CPRef<CNSound> Load(const std::string& fileName, int is3D, bool isNewInstance);
    // The sound of the first record of exactly that name, or null.
    CPRef<CNSound> Find(const std::string& fileName) const;
    // Stops every record's sound and empties the records.
    void StopAll();

private:
    std::vector<std::pair<std::string, CPRef<CNSound>>> m_records;
    CSoundDevice* m_device;
};

extern CPSoundCache* g_soundCache;
