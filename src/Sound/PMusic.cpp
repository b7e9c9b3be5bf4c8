/*
 * Plays one music track through a stream the sound device creates, as a task that checks the track
 * once per frame. Load builds the stream and leaves it stopped; Start runs it; Update turns the
 * end of a track into a restart (looping) or an unload plus a "stop_music" command to the script
 * "main" (played once). m_isLoaded is what every method tests before touching the stream, and
 * m_volume persists across tracks, so a volume set with no track open is applied when the next one
 * loads.
 */
#include "Sound/PMusic.h"

#include "Core/Base/PLog.h"
#include "Platform/Audio/MusicStream.h"
#include "Platform/Audio/SoundDevice.h"
#include "Platform/System/PathResolver.h"
#include "Script/Host/PScriptManager.h"
#include "Sound/NAudio.h"
#include "Sound/NSound.h"
#include "Sound/SoundErrorLog.h"

CPMusic* g_music = nullptr;

CPMusic::CPMusic() : CPTask(MUSIC_TASK_PRIORITY) {
    g_music = this;
}

// The check keeps a second instance's destruction from clearing the pointer to the one that is
// registered.
CPMusic::~CPMusic() {
    ReleaseGraph();
    if (g_music == this)
        g_music = nullptr;
}

void CPMusic::ReleaseGraph() {
    m_stream.reset();
}

// The old stream goes and m_isLoaded drops before anything can fail, so every early return leaves
// the task with no track; the name and loop flag are kept even then.
HRESULT CPMusic::Load(const std::string& name, bool isLooping) {
    ReleaseGraph();
    m_isLoaded = false;
    m_name = name;
    m_isLooping = isLooping;

    // Scripts name the track: it must not reach outside the music folder.
    if (!IsContainedFileName(name)) {
        LogWarning("Sound", "%s: the name leaves the folder Data\\Music, not played", QuoteForLog(name).c_str());
        return E_INVALIDARG;
    }
    CSoundDevice* device = g_audio ? g_audio->GetDevice() : nullptr;
    if (!device) {
        LOG_SOUND_ERROR(0, DSERR_NODRIVER);
        return DSERR_NODRIVER;
    }
    HRESULT hr = device->CreateMusicStream(m_stream);
    if (FAILED(hr)) {
        LOG_SOUND_ERROR(0, hr);
        return hr;
    }
    // On failure the half-built stream is released, so SetVolume and the other methods never reach
    // a stream that holds no track.
    hr = m_stream->RenderFile(ResolveReadPath("Data\\Music\\" + name));
    if (FAILED(hr)) {
        LOG_SOUND_ERROR(0, hr);
        ReleaseGraph();
        return hr;
    }
    m_isLoaded = true;
    // Applies the volume stored before the load, which may have been set while no stream existed.
    SetVolume(m_volume);
    return hr;
}

bool CPMusic::Start() {
    HRESULT hr = S_OK;
    // With no track loaded Start runs nothing and still counts as success, so the task starts
    // without music.
    if (m_isLoaded) {
        hr = m_stream->Run();
        if (FAILED(hr)) {
            LOG_SOUND_ERROR(0, hr);
            return false;
        }
    }
    SetVolume(m_volume);
    // Only exactly S_OK counts: another success code from Run is not logged but gives false.
    return !m_isLoaded || hr == S_OK;
}

void CPMusic::Stop() {
    if (!m_isLoaded)
        return;
    HRESULT hr = m_stream->Stop();
    if (SUCCEEDED(hr))
        hr = m_stream->SetPosition(0.0);
    if (FAILED(hr)) {
        LOG_SOUND_ERROR(0, hr);
        return;
    }
    // The track is unloaded only when both the stop and the rewind succeeded; after a failure it
    // stays loaded and Update keeps watching it.
    m_isLoaded = false;
}

void CPMusic::Update() {
    if (!m_isLoaded)
        return;
    m_stream->Update();
    long code = 0;
    // At EC_COMPLETE the stream is stopped and rewound, so the state check below sees a stopped
    // track and chooses between restart and unload.
    if (m_stream->GetEvent(&code) == S_OK && code == EC_COMPLETE) {
        HRESULT hr = m_stream->Stop();
        if (SUCCEEDED(hr))
            hr = m_stream->SetPosition(0.0);
        if (FAILED(hr)) {
            LOG_SOUND_ERROR(0, hr);
            return;
        }
    }
    MusicState state = MusicState::STOPPED;
    HRESULT hr = m_stream->GetState(&state);
    if (FAILED(hr)) {
        LOG_SOUND_ERROR(0, hr);
        return;
    }
    // Any state other than running counts as the end of the track, a track loaded but not yet
    // started included.
    if (state == MusicState::RUNNING)
        return;
    if (m_isLooping) {
        // Also the first start of a track loaded to loop.
        hr = m_stream->SetPosition(0.0);
        if (SUCCEEDED(hr))
            hr = m_stream->Run();
        if (FAILED(hr))
            LOG_SOUND_ERROR(0, hr);
        return;
    }
    // Unloaded before the script hears of it, so a "stop_music" handler that calls Load starts
    // from a clean task.
    m_isLoaded = false;
    if (g_scriptManager)
        g_scriptManager->SendCommandByName("main", "stop_music", m_name);
}

void CPMusic::SetVolume(float volume) {
    m_volume = volume;
    if (!m_stream)
        return;
    // For example a volume of 0.75 gives (0.25)^4 x -7000, truncated to -27 hundredths of a
    // decibel.
    HRESULT hr = m_stream->SetVolume(VolumeToAttenuation(volume));
    if (FAILED(hr))
        LOG_SOUND_ERROR(0, hr);
}
