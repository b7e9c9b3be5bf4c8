/*
 * Maps Direct3D result codes to a symbolic name and a one-line description for logging. A constant
 * table pairs each code with both strings. The file-local Find scans that table, and the two
 * exported functions return the matching field or a fixed fallback, so every result points at
 * static storage and is never null.
 */
#include "Platform/Gfx/GfxErrors.h"

#include "Platform/Gfx/GfxTypes.h"

namespace {

// One row of the table: the code, the name printed for it and its description.
struct ErrorText {
    HRESULT code;
    const char* name;
    const char* description;
};

// Searched front to back, so if two rows shared a code the earlier row would win. D3D_OK is listed
// under the name S_OK, so a zero result prints as "S_OK".
constexpr ErrorText ERRORS[] = {
    {D3D_OK, "S_OK", "No error occurred."},
    {S_FALSE, "S_FALSE", "Call completed but returned false."},
    {E_FAIL, "E_FAIL", "An undetermined error occurred."},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "Ran out of memory."},
    {E_INVALIDARG, "E_INVALIDARG", "An invalid parameter was passed to the returning function."},
    {E_NOTIMPL, "E_NOTIMPL", "The function is not implemented."},
    {E_POINTER, "E_POINTER", "An invalid pointer was passed."},
    {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT", "The pixel format of the texture surface is not valid."},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION",
     "The device does not support a specified texture-blending operation for color values."},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION",
     "The device does not support a specified texture-blending operation for the alpha channel."},
    {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS",
     "The application is requesting more texture-filtering operations than the device supports."},
    {D3DERR_CONFLICTINGRENDERSTATE, "D3DERR_CONFLICTINGRENDERSTATE",
     "The currently set render states cannot be used together."},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR", "Internal driver error."},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND", "The requested item was not found."},
    {D3DERR_MOREDATA, "D3DERR_MOREDATA", "There is more data available than the specified buffer size can hold."},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST", "The device has been lost but cannot be reset at this time."},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET", "The device has been lost but can be reset at this time."},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE", "This device does not support the queried technique."},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY", "The device does not have enough display memory."},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE", "The requested device type is not valid."},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL", "The method call is invalid."},
    {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING",
     "The previous operation on this surface is still in progress."},
    {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA", "The data is invalid."},
};

// A linear scan over the table that returns null when no row carries the code; both callers turn
// that null into their fallback text.
const ErrorText* Find(HRESULT result) {
    for (const ErrorText& e : ERRORS)
        if (e.code == result)
            return &e;
    return nullptr;
}

}

// E_FAIL yields "E_FAIL", and a code absent from the table yields the literal "Unknown".
const char* DXGetErrorString9A(HRESULT result) {
    const ErrorText* e = Find(result);
    return e ? e->name : "Unknown";
}

// Uses the same lookup as the name, but the fallback here is "n/a".
const char* DXGetErrorDescription9A(HRESULT result) {
    const ErrorText* e = Find(result);
    return e ? e->description : "n/a";
}
