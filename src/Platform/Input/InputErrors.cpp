/*
 * Maps input result codes to their names and one-line descriptions through one constant table.
 * Both public functions look the code up with Find and fall back to fixed texts for codes not
 * listed.
 */
#include "Platform/Input/InputErrors.h"

#include "Platform/Input/InputTypes.h"

namespace {

struct SErrorText {
    HRESULT result;
    const char* name;
    const char* description;
};

// If a code were listed twice, Find would return the first entry.
constexpr SErrorText ERROR_TEXTS[] = {
    {DI_OK, "DI_OK", "The operation completed successfully."},
    {DI_NOEFFECT, "DI_NOEFFECT", "The operation had no effect."},
    {DIERR_GENERIC, "DIERR_GENERIC", "An undetermined error occurred inside the input system."},
    {DIERR_INVALIDPARAM, "DIERR_INVALIDPARAM", "An invalid parameter was passed."},
    {DIERR_OUTOFMEMORY, "DIERR_OUTOFMEMORY", "Not enough memory to complete the call."},
    {DIERR_INPUTLOST, "DIERR_INPUTLOST", "Access to the input device has been lost; it must be re-acquired."},
    {DIERR_NOTACQUIRED, "DIERR_NOTACQUIRED", "The operation cannot be performed unless the device is acquired."},
    {DIERR_NOTINITIALIZED, "DIERR_NOTINITIALIZED", "The device has not been set up yet."},
    {DIERR_OTHERAPPHASPRIO, "DIERR_OTHERAPPHASPRIO", "Another application has priority: the window does not have the focus."},
    {DIERR_UNPLUGGED, "DIERR_UNPLUGGED", "The device is no longer attached."},
    {DIERR_DEVICENOTREG, "DIERR_DEVICENOTREG", "The device or input system is not available."},
};

// Scans all eleven entries in turn and returns null when the code is absent, which each caller
// turns into its fallback text.
const SErrorText* Find(HRESULT result) {
    for (const SErrorText& text : ERROR_TEXTS)
        if (text.result == result)
            return &text;
    return nullptr;
}

}

const char* DIGetErrorString(HRESULT result) {
    const SErrorText* text = Find(result);
    return text ? text->name : "Unknown";
}

const char* DIGetErrorDescription(HRESULT result) {
    const SErrorText* text = Find(result);
    return text ? text->description : "An unknown input error occurred.";
}
