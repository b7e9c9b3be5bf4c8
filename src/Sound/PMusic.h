#pragma once
#include <memory>
#include <string>

#include "Core/Base/PTask.h"
#include "Platform/System/WinTypes.h"

class CMusicStream;

constexpr int MUSIC_TASK_PRIORITY = 12;

// The music task: one track at a time from Data\Music (read from disk; WAV, OGG Vorbis, FLAC or
// MP3), played through the audio system's output. The audio layer feeds the output from a
// thread of its own, so music keeps playing while no frame runs (a level load, a minimised
// window). Each frame the task checks the track: a looping track starts again at its end; a
// track played once is unloaded at its end and the script "main" gets "stop_music" with the
// track name. A track that ends while no frame runs is looped or reported at the next frame.
//
// Start and Stop act on the track only: they leave the task's running and stop flags alone, so
// stopping the music never ends the task. Without an output (no audio system, or no sound
// device) every load fails and the task idles.
//
// A singleton: the constructor stores it in g_music, the destructor clears it.
class CPMusic : public CPTask {
public:
    CPMusic();
    ~CPMusic() override;

    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPMusic"; }

    // Releases any previous track, then opens "Data\Music\" + name, stopped, at the current
    // volume. S_OK, or the failure (logged): the track then stays unloaded. A name that leaves
    // the folder (a "..", a leading separator, a drive) is refused with E_INVALIDARG.
    HRESULT Load(const std::string& name, bool isLooping);
    // Runs a loaded track. True when no track is loaded or it started.
    bool Start() override;
    void Suspend() override {}
    void Update() override;
    void Resume() override {}
    // Stops a loaded track, rewinds it and unloads it; no "stop_music" follows.
    void Stop() override;
    int GetCategory() const override { return TASK_CATEGORY_SYSTEM; }
    CPRef<CPTask> Clone() override { return nullptr; }

    // Stores v and, with a track open, applies it by the volume law.
    void SetVolume(float volume);
    float GetVolume() const { return m_volume; }
    // The name given to the last Load; it stays after the track ends.
    const std::string& GetName() const { return m_name; }
    bool IsLoaded() const { return m_isLoaded; }
    bool IsLooping() const { return m_isLooping; }

private:
    void ReleaseGraph();

    std::unique_ptr<CMusicStream> m_stream;
    bool m_isLooping = false;
    std::string m_name;
    bool m_isLoaded = false;
    float m_volume = 0.0f;
};

extern CPMusic* g_music;
