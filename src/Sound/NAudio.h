#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "Core/Base/PLog.h"
#include "Core/Base/PRef.h"
#include "Platform/Audio/SoundTypes.h"
#include "Platform/Math/D3DXTypes.h"
#include "Sound/NSound.h"   // the table and the calls hold sounds by counted reference

class CPSoundCache;
class CSoundDevice;
class CSoundListener;

// The sound system: the output device, the 3D listener, the sound loader and the table of
// named sounds read from "Data\Sounds\Sounds.dat".
//
// Sounds.dat, in the common text format (comments, trimming, empty lines), loose or packed:
// one sound a line, fields at ";" with double-quote quoting: the name (the table key, case-
// sensitive), the file under Data\Sounds, and "3d" in any letter case for a 3D sound. A name
// given again replaces the earlier sound.
//
// Without a sound device (a machine without sound, CI) Init logs the failure and stops early,
// with the loader made (g_soundCache is set) but no listener and no sound loaded; every later
// call then does nothing and hands out null sounds, and the game runs on silently. The table's
// names are still read (each without a sound), so that only a name the table lacks is told as
// missing, as with a device.
//
// A plain singleton: the constructor stores it in g_audio, the destructor clears it.
class CNAudio {
public:
    CNAudio();
    // Releases the listener, deletes the loader, empties the table (releasing its sounds) and
    // lets go of the device; sounds still held elsewhere keep working until released.
    virtual ~CNAudio();
    CNAudio(const CNAudio&) = delete;
    CNAudio& operator=(const CNAudio&) = delete;

    static CNAudio* GetInstance();

    // Applies the settings soundVolume and musicVolume (to the music task when it exists), opens
    // the output with the primary format of the settings channels, frequency and bitrate, places
    // the listener and reads the sound table. The window is kept only. False when a step failed
    // (logged); the steps after it are skipped.
    bool Init(void* window);

    // The table's sound of that name; null when the name is not in the table or its file did
    // not load.
    CPRef<CNSound> GetSound(const std::string& name) const;
    // CPSoundCache::Load on the loader; null without one.
    CPRef<CNSound> LoadSound(const std::string& fileName, int is3D, bool isNewInstance);

    // For a sound with a 3D buffer, replace position and velocity, or the minimum and maximum
    // distance, and apply them at once. 2D and null sounds are left alone.
    static void SetSoundPosition(CPRef<CNSound> sound, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity);
    static void SetSoundDistances(CPRef<CNSound> sound, float minimum, float maximum);

    // Replace two vectors of the listener and apply them at once; the other parameters stay.
    void SetListenerPosition(const D3DXVECTOR3& position, const D3DXVECTOR3& velocity);
    void SetListenerOrientation(const D3DXVECTOR3& front, const D3DXVECTOR3& top);
    // The listener's parameters as last set; defaults without a listener.
    DS3DLISTENER GetListenerParameters() const { return m_listenerParameters; }

    // Store v in the setting soundVolume (musicVolume) and apply it to every sound (the music).
    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);

    // The output, or null when there is none; the music task plays through it.
    CSoundDevice* GetDevice() const { return m_device.get(); }
    CPSoundCache* GetLoader() const { return m_loader.get(); }

    // Empties the sound table, releasing its sounds (the application does this after the main
    // loop).
    void ClearSounds() { m_sounds.clear(); }
    // Stops every sound of the table and rewinds it (the level's stop).
    void StopTableSounds();

    // Init's last step: reads Sounds.dat into the table, loading each named sound; a name
    // already in the table is replaced. A file that cannot be read logs a line and changes nothing.
    void ReadSoundTable();

private:
    // Reads Sounds.dat into the table; without loading, every name takes a null sound.
    void ReadTable(bool isLoadingSounds);

    void* m_window = nullptr;
    std::unique_ptr<CSoundDevice> m_device;
    std::unique_ptr<CPSoundCache> m_loader;
    std::unique_ptr<CSoundListener> m_listener;
    DS3DLISTENER m_listenerParameters;
    std::unordered_map<std::string, CPRef<CNSound>> m_sounds;
    mutable CPMissingNames m_missingSounds{"Sound", "sound", "Data\\Sounds\\Sounds.dat"};
};

extern CNAudio* g_audio;
