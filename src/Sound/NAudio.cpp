/*
 * Runs the sound system singleton. Init stores the volumes, then creates the device, the loader
 * and the listener in that order, and ends by reading Sounds.dat into a name-to-sound table. If
 * any step fails, it still reads the names, each with a null sound. GetSound serves lookups from
 * that table and reports unknown names through m_missingSounds. Each 3D and listener setter first
 * reads the current parameters back, then replaces two fields and writes the whole record with
 * immediate effect. The volume setters first write the global setting, then push it to the live
 * sounds or the music.
 */
#include "Sound/NAudio.h"

#include "Core/Base/PInputFile.h"
#include "Core/Base/PLog.h"
#include "Core/Base/PSettings.h"
#include "Core/Base/PStringHelpers.h"
#include "Core/Base/PTextReader.h"
#include "Core/Base/PTokenizer.h"
#include "Platform/Audio/SoundBuffer.h"
#include "Platform/Audio/SoundDevice.h"
#include "Platform/Audio/SoundListener.h"
#include "Sound/NSound.h"
#include "Sound/PMusic.h"
#include "Sound/PSoundCache.h"
#include "Sound/SoundErrorLog.h"

// The constructor overwrites this. The destructor clears it only while it still points at the
// instance being destroyed, so tearing down an older instance leaves a newer one registered.
CNAudio* g_audio = nullptr;

namespace {
// Copies the components one for one, with no change of axes or handedness.
DSVECTOR ToSound(const D3DXVECTOR3& v) {
    return {v.x, v.y, v.z};
}
}

CNAudio::CNAudio() {
    g_audio = this;
    // Reserves buckets for about 100 names so reading a table of that size does not rehash.
    m_sounds.reserve(100);
}

CNAudio::~CNAudio() {
    // The listener and the loader are released before the device they were created from; the
    // loader holds the raw device pointer.
    m_listener.reset();
    m_loader.reset();
    m_device.reset();
    m_sounds.clear();
    if (g_audio == this)
        g_audio = nullptr;
}

CNAudio* CNAudio::GetInstance() {
    return g_audio;
}

bool CNAudio::Init(void* window) {
    // Set before any sound exists, because each sound's constructor calls ApplyVolume, which reads
    // g_soundEffectVolume.
    SetAllSoundsVolume(g_soundVolume);
    if (g_music)
        g_music->SetVolume(g_musicVolume);

    m_window = window;
    HRESULT hr = CSoundDevice::Create(m_device);
    // The loader exists even without a device: code that reaches it through g_soundCache gets
    // null sounds instead of a missing loader.
    m_loader = std::make_unique<CPSoundCache>(m_device.get());
    if (FAILED(hr)) {
        LOG_SOUND_ERROR(0, hr);
        // Reading the names without loading keeps GetSound from reporting names that are in the
        // table as missing.
        ReadTable(false);
        return false;
    }

    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(g_channels);
    format.nSamplesPerSec = static_cast<DWORD>(g_frequency);
    format.wBitsPerSample = static_cast<WORD>(g_bitrate);
    // With 16 bits and 2 channels, 16 / 8 * 2 gives 4 bytes a frame; at 44100 Hz that is 176400
    // bytes a second.
    format.nBlockAlign = static_cast<WORD>(format.wBitsPerSample / 8 * format.nChannels);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    hr = m_device->SetPrimaryFormat(format);
    if (FAILED(hr)) {
        LOG_SOUND_ERROR(0, hr);
        ReadTable(false);
        return false;
    }

    hr = m_device->CreateListener(m_listener);
    if (FAILED(hr)) {
        LOG_SOUND_ERROR(0, hr);
        ReadTable(false);
        return false;
    }
    // Fills the record that GetListenerParameters returns with the listener's starting values.
    m_listener->GetAllParameters(&m_listenerParameters);

    ReadSoundTable();
    return true;
}

void CNAudio::ReadSoundTable() {
    ReadTable(true);
}

void CNAudio::ReadTable(bool isLoadingSounds) {
    CPInputFile file("Data\\Sounds\\Sounds.dat", false);
    if (FAILED(file.Load())) {
        LogWarning("Sound", "Data\\Sounds\\Sounds.dat cannot be read: no named sounds");
        return;
    }
    CPTextReader reader(file.GetData(), file.GetSize());
    std::string line;
    while (reader.ReadLine(line)) {
        CPTokenizer tokenizer(line, ";", true);
        // Fields the line lacks stay empty, so a line without a third field gives a 2D sound.
        std::string fields[3];
        for (std::string& field : fields)
            if (!tokenizer.NextToken(field))
                break;
        bool is3D = StringToLower(fields[2]) == "3d";
        // A sound that does not load still takes its name: GetSound then hands out null.
        m_sounds[fields[0]] = isLoadingSounds ? LoadSound(fields[1], is3D ? 1 : 0, true) : nullptr;
    }
}

CPRef<CNSound> CNAudio::GetSound(const std::string& name) const {
    auto it = m_sounds.find(name);
    if (it == m_sounds.end()) {
        // m_missingSounds is mutable, so this const lookup can still report the name.
        m_missingSounds.Report(name);
        return nullptr;
    }
    return it->second;
}

void CNAudio::StopTableSounds() {
    for (auto& entry : m_sounds) {
        // Skips names whose file did not load, or that were read without a device.
        if (!entry.second)
            continue;
        entry.second->Stop();
        entry.second->Rewind();
    }
}

CPRef<CNSound> CNAudio::LoadSound(const std::string& fileName, int is3D, bool isNewInstance) {
    if (!m_loader)
        return nullptr;
    return m_loader->Load(fileName, is3D, isNewInstance);
}

void CNAudio::SetSoundPosition(CPRef<CNSound> sound, const D3DXVECTOR3& position, const D3DXVECTOR3& velocity) {
    CSoundBuffer* buffer = sound ? sound->Get3DBuffer() : nullptr;
    if (!buffer)
        return;
    // Refreshes the sound's own parameter record from the buffer first, so only the two fields
    // below change.
    DS3DBUFFER& params = sound->Get3DParameters();
    buffer->GetAllParameters(&params);
    params.vPosition = ToSound(position);
    params.vVelocity = ToSound(velocity);
    HRESULT hr = buffer->SetAllParameters(params, DS3D_IMMEDIATE);
    if (FAILED(hr))
        LOG_SOUND_ERROR(0, hr);
}

void CNAudio::SetSoundDistances(CPRef<CNSound> sound, float minimum, float maximum) {
    CSoundBuffer* buffer = sound ? sound->Get3DBuffer() : nullptr;
    if (!buffer)
        return;
    DS3DBUFFER& params = sound->Get3DParameters();
    buffer->GetAllParameters(&params);
    params.flMinDistance = minimum;
    params.flMaxDistance = maximum;
    HRESULT hr = buffer->SetAllParameters(params, DS3D_IMMEDIATE);
    if (FAILED(hr))
        LOG_SOUND_ERROR(0, hr);
}

void CNAudio::SetListenerPosition(const D3DXVECTOR3& position, const D3DXVECTOR3& velocity) {
    if (!m_listener)
        return;
    m_listener->GetAllParameters(&m_listenerParameters);
    m_listenerParameters.vPosition = ToSound(position);
    m_listenerParameters.vVelocity = ToSound(velocity);
    HRESULT hr = m_listener->SetAllParameters(m_listenerParameters, DS3D_IMMEDIATE);
    if (FAILED(hr)) {
        LOG_SOUND_ERROR(0, hr);
        m_listener->GetAllParameters(&m_listenerParameters);   // the record follows the listener
    }
}

void CNAudio::SetListenerOrientation(const D3DXVECTOR3& front, const D3DXVECTOR3& top) {
    if (!m_listener)
        return;
    m_listener->GetAllParameters(&m_listenerParameters);
    m_listenerParameters.vOrientFront = ToSound(front);
    m_listenerParameters.vOrientTop = ToSound(top);
    HRESULT hr = m_listener->SetAllParameters(m_listenerParameters, DS3D_IMMEDIATE);
    if (FAILED(hr)) {
        LOG_SOUND_ERROR(0, hr);
        m_listener->GetAllParameters(&m_listenerParameters);   // the record follows the listener
    }
}

void CNAudio::SetSoundVolume(float volume) {
    // Stored before applying, so sounds created later pick up the new volume in their constructor.
    g_soundVolume = volume;
    SetAllSoundsVolume(volume);
}

void CNAudio::SetMusicVolume(float volume) {
    // Stored even without a music task, so Init can apply it when one exists.
    g_musicVolume = volume;
    if (g_music)
        g_music->SetVolume(volume);
}
