/*
 * Loads sound effects from Data\Sounds through the audio system's device and hands each out by
 * reference. Load builds a new CNSound every time and never adds a record, so Find and StopAll
 * work only on whatever m_records holds.
 */
#include "Sound/PSoundCache.h"

#include "Sound/NAudio.h"
#include "Sound/NSound.h"

CPSoundCache* g_soundCache = nullptr;

CPSoundCache::CPSoundCache(CSoundDevice* device) : m_device(device) {
    g_soundCache = this;
}

CPSoundCache::~CPSoundCache() {
    m_records.clear();
    if (g_soundCache == this)
        g_soundCache = nullptr;
}

CPRef<CNSound> CPSoundCache::Load(const std::string& fileName, int is3D, bool isNewInstance) {
    CPRef<CNSound> found = Find(fileName);
    // A found sound is shared unless the caller asks for its own instance.
    if (found && !isNewInstance)
        return found;
    if (!m_device)
        return nullptr;   // no output: the audio system logged that once already
    // The reference owns the sound from here on, so dropping it on the failure path below frees
    // it.
    CPRef<CNSound> sound = new CNSound(m_device, "Data\\Sounds\\" + fileName, is3D);
    if (!sound->IsLoaded())
        return nullptr;   // the last reference goes: the collector deletes it
    // Only the flag value 1 gets distances; any other non-zero flag does not.
    if (is3D == 1)
        CNAudio::SetSoundDistances(sound, 1.0f, 1000.0f);
    return sound;
}

CPRef<CNSound> CPSoundCache::Find(const std::string& fileName) const {
    for (const auto& record : m_records)
        if (record.first == fileName)
            return record.second;
    return nullptr;
}

// Records are cleared after the stops, so a later Find of the same name gives null.
void CPSoundCache::StopAll() {
    for (auto& record : m_records)
        if (record.second)
            record.second->Stop();
    m_records.clear();
}
