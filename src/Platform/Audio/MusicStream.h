#pragma once
#include <memory>
#include <string>

#include "Platform/Audio/SoundTypes.h"

struct SAlDevice;

enum class MusicState { STOPPED, RUNNING };

// Event codes of GetEvent.
constexpr long EC_COMPLETE = 1;   // the track played to its end
// GetEvent's answer when no event is waiting.
constexpr HRESULT MUSIC_E_NO_EVENT = static_cast<HRESULT>(0x80004004u);

// One music track decoded from a file (WAV, OGG Vorbis, FLAC, MP3: whatever libsndfile reads)
// and streamed into an OpenAL source, in the shape of a DirectShow filter graph. Like the graph,
// it plays on a thread of its own: a feeder keeps the output fed every 20 ms while the stream
// runs, so the music goes on through long frames and while the owner runs no frames at all.
// Every member function may be called while the feeder works (they share one lock); the
// destructor stops and joins the feeder before anything is released.
//
// Like the graph it replaces, a stream that played to its end posts EC_COMPLETE once and still
// counts as running until Stop: the end is noticed by the feeder and taken by GetEvent.
class CMusicStream {
public:
    ~CMusicStream();

    // Opens the file for playing, stopped at its start. VFW_E_NOT_FOUND when the file does not
    // exist, VFW_E_UNSUPPORTED_STREAM when it cannot be decoded. Any earlier file is closed.
    HRESULT RenderFile(const std::string& path);
    HRESULT Run();
    // Halts the output; the position stays, and Run goes on from it.
    HRESULT Stop();
    // Seconds from the start of the track; a position past the end ends the track at once.
    HRESULT SetPosition(double seconds);
    HRESULT GetPosition(double* seconds) const;
    HRESULT GetDuration(double* seconds) const;
    HRESULT GetState(MusicState* state) const;
    // The next event without waiting, or MUSIC_E_NO_EVENT.
    HRESULT GetEvent(long* code);
    // Hundredths of a decibel, DSBVOLUME_MIN to 0.
    HRESULT SetVolume(LONG volume);

    // Refills the output from the decoder and notes the end of the track, as the feeder does;
    // the stream needs it only where the feeder thread could not be started.
    void Update();

private:
    friend class CSoundDevice;
    struct Impl;
    explicit CMusicStream(std::unique_ptr<Impl> impl);
    static HRESULT Create(const std::shared_ptr<SAlDevice>& device, std::unique_ptr<CMusicStream>& out);
    std::unique_ptr<Impl> m_impl;
};
