#pragma once
#include "Platform/System/WinTypes.h"
#include "Platform/Window/WindowTypes.h"

// A base with a reference count of its own, independent of CPObject's: no collector, the object
// deletes itself when its last reference goes. Created with one reference.
class CPComObject {
public:
    CPComObject() = default;
    virtual ~CPComObject() = default;
    CPComObject(const CPComObject&) = delete;
    CPComObject& operator=(const CPComObject&) = delete;

    // One more reference; the count before it.
    virtual DWORD AddRef();
    // One reference fewer; at 0 the object deletes itself and 0 is returned, otherwise the new
    // count.
    virtual DWORD Release();
    // A command to the object: a code and two further arguments.
    virtual LRESULT OnCommand(int code, WPARAM first, LPARAM second) = 0;

private:
    DWORD m_refCount = 1;
};
