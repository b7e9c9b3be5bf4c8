#pragma once
#include <list>
#include <memory>
#include <string>

#include "Core/Base/PObject.h"
#include "Platform/Audio/SoundTypes.h"

class CNSound;
class CPWaveFile;
class CSoundBuffer;
class CSoundDevice;

// The volume law of every sound and of the music: a volume v from 0 (silent) to 1 (full)
// becomes -7000 x (1 - v)^4 hundredths of a decibel, in single precision, truncated toward
// zero. 1 gives 0, 0.5 gives -437, 0 gives -7000.
LONG VolumeToAttenuation(float volume);

// The sound-effect volume v every sound plays at: 0 until the audio system starts, then the
// setting soundVolume, changed by SetAllSoundsVolume. Kept apart from the setting itself, which
// the level camera scales without the player's setting changing.
extern float g_soundEffectVolume;
// A frequency factor applied whenever a sound is played, 1.0 at start.
extern float g_soundPitch;
// Every sound whose construction succeeded, in order of construction.
extern std::list<CNSound*> g_liveSounds;

// Stores v in g_soundEffectVolume and applies it to every live sound.
void SetAllSoundsVolume(float volume);
// Stores the factor in g_soundPitch for every later CNSound::Play. Sounds already playing keep
// their frequency; their volumes are set from g_soundEffectVolume again.
void SetSoundPitch(float factor);

// One sound effect: a whole WAV file in a sound buffer, optionally placed in 3D. Made only by
// CPSoundCache::Load, which discards a sound that did not load; every operation of a sound
// without a buffer does nothing.
class CNSound : public CPObject {
public:
    // Reads the WAV file at the game path and fills a new buffer with it. A missing or bad file,
    // a format the output cannot play, or a null device leave the sound unloaded, with the
    // error line in the log. is3D is 1 for a 3D (mono only) sound.
    CNSound(CSoundDevice* device, const std::string& path, int is3D);
    ~CNSound() override;

    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CNSound_" + m_path; }

    bool IsLoaded() const { return m_isLoaded; }

    // Plays at (long)(base frequency x g_soundPitch) Hz; DSBPLAY_LOOPING in flags loops. A sound
    // that plays already is not restarted. A lost buffer is restored, refilled and played from
    // the start; when it cannot be restored the play is given up with a log line. The result of
    // the buffer's Play, or 0 without a buffer or when the frequency cannot be set.
    HRESULT Play(DWORD priority, DWORD flags);
    // Stops; the position stays where it is.
    void Stop();
    void Rewind();
    bool IsPlaying() const;
    // This sound's volume by the volume law, until the next global change.
    void SetVolume(float volume);
    // This sound's volume from g_soundEffectVolume.
    void ApplyVolume();
    // Sets the frequency to (long)(base frequency x factor), without g_soundPitch.
    void SetFrequencyFactor(float factor);
    DWORD GetBaseFrequency() const { return m_baseFrequency; }

    // The 3D buffer, or null for a 2D sound; and the parameters kept in step with it.
    CSoundBuffer* Get3DBuffer() const;
    DS3DBUFFER& Get3DParameters() { return m_3DParameters; }

    // The buffer itself, or null: for tests and diagnostics.
    CSoundBuffer* GetBuffer() const { return m_buffer.get(); }

private:
    // Fills the whole buffer from the start of the wave data, padding with silence.
    bool Fill();
    // Restores a lost buffer; restored tells whether it had been lost. False when it could not
    // be restored.
    bool RestoreBuffer(bool* restored);

    std::unique_ptr<CSoundBuffer> m_buffer;
    DWORD m_bufferBytes = 0;
    std::unique_ptr<CPWaveFile> m_waveFile;
    int m_is3D = 0;
    DWORD m_baseFrequency = 0;
    std::string m_path;
    bool m_isLoaded = false;
    bool m_has3DBuffer = false;
    bool m_hasGivenUpRestoring = false;
    DS3DBUFFER m_3DParameters;
};
