#pragma once
#include <string>
#include <vector>

#include "Platform/Audio/SoundTypes.h"

constexpr DWORD WAVEFILE_READ = 1;

// One RIFF WAVE file read from disk (never from a pack): the "fmt " and "data" chunks,
// each the first of its id anywhere inside the RIFF chunk, with other chunks skipped and odd
// chunk sizes padded to even. The file is read whole at Open and held in memory, so the sound
// that owns it can refill its buffer at any time without an open file handle.
//
// Sizes in the file are never trusted past its end: a "data" chunk that claims more bytes than
// the file holds keeps its claimed size (the sound pads the rest with silence), but reads stop
// at the last byte present.
class CPWaveFile {
public:
    CPWaveFile() = default;
    ~CPWaveFile() = default;
    CPWaveFile(const CPWaveFile&) = delete;
    CPWaveFile& operator=(const CPWaveFile&) = delete;

    // Mode WAVEFILE_READ only (nothing writes WAV files; other modes give E_NOTIMPL). The path
    // is a game path ("Data\Sounds\shot.wav"), resolved on disk without regard to letter case.
    // S_OK, E_INVALIDARG for a null path, E_FAIL for a missing, unreadable or malformed file
    // (with a diagnostic line). Any previous file is closed first.
    HRESULT Open(const char* path, const WAVEFORMATEX* format, DWORD mode);
    // Back to the first data byte, with the whole data size remaining. CO_E_NOTINITIALIZED
    // without an open file.
    HRESULT ResetFile();
    // Copies up to min(size, data remaining) bytes and reports the count (0 at the end).
    HRESULT Read(BYTE* destination, DWORD size, DWORD* count);
    HRESULT Close();

    // The "data" chunk's size as its header gives it; 0 without an open file.
    DWORD GetSize() const { return m_dataSize; }
    // Null until a header was read. For a format other than PCM, cbSize extra bytes follow in
    // GetFormatExtra. WAVE_FORMAT_EXTENSIBLE with the PCM sub-format reads as plain PCM.
    const WAVEFORMATEX* GetFormat() const { return m_hasFormat ? &m_format : nullptr; }
    const std::vector<BYTE>& GetFormatExtra() const { return m_formatExtra; }

private:
    bool ReadHeader(const std::string& path);
    // The first chunk of the id inside the RIFF chunk: offset of its body and its size.
    bool FindChunk(const char id[4], size_t* bodyOffset, DWORD* size) const;

    std::vector<BYTE> m_file;
    bool m_isOpen = false;
    bool m_hasFormat = false;
    WAVEFORMATEX m_format;
    std::vector<BYTE> m_formatExtra;
    size_t m_riffEnd = 0;          // end of the RIFF chunk's body, within the file
    size_t m_dataOffset = 0;       // first data byte
    DWORD m_dataSize = 0;          // claimed size
    DWORD m_dataRemaining = 0;     // claimed bytes not yet read
    size_t m_readOffset = 0;
};

constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
