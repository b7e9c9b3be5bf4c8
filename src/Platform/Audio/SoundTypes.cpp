/*
 * Maps sound result codes to a printable name and a one-line description by a linear search of one
 * static table. Codes absent from the table get fixed fallback text.
 */
#include "Platform/Audio/SoundTypes.h"

namespace {
struct SError {
    HRESULT code;
    const char* name;
    const char* description;
};

// Several DSERR_ codes equal generic results (DSERR_INVALIDPARAM is E_INVALIDARG), so such a code
// reports its DirectSound name. Find returns the first matching row.
constexpr SError ERRORS[] = {
    {S_OK, "S_OK", "The call succeeded."},
    {S_FALSE, "S_FALSE", "The call succeeded but did not complete."},
    {DSERR_BUFFERLOST, "DSERR_BUFFERLOST", "The buffer memory has been lost and must be restored."},
    {DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM", "An invalid parameter was passed to the returning function."},
    {DSERR_BADFORMAT, "DSERR_BADFORMAT", "The specified wave format is not supported."},
    {DSERR_NODRIVER, "DSERR_NODRIVER", "No sound driver is available for use."},
    {DSERR_UNSUPPORTED, "DSERR_UNSUPPORTED", "The function called is not supported at this time."},
    {DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY", "Not enough free memory is available to complete the operation."},
    {DSERR_GENERIC, "DSERR_GENERIC", "An undetermined error occurred inside the sound subsystem."},
    {E_POINTER, "E_POINTER", "Invalid pointer."},
    {VFW_E_NOT_FOUND, "VFW_E_NOT_FOUND", "The music file was not found."},
    {VFW_E_UNSUPPORTED_STREAM, "VFW_E_UNSUPPORTED_STREAM", "The music file cannot be played: its format is not supported."},
};

const SError* Find(HRESULT hr) {
    for (const SError& error : ERRORS)
        if (error.code == hr)
            return &error;
    return nullptr;
}
}

const char* SoundErrorName(HRESULT hr) {
    const SError* error = Find(hr);
    // Both results are string literals, so callers may keep the pointer for the life of the
    // program.
    return error ? error->name : "Unknown";
}

const char* SoundErrorDescription(HRESULT hr) {
    const SError* error = Find(hr);
    return error ? error->description : "An unknown error occurred.";
}
