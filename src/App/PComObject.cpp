/*
 * Counts references by hand; Release at zero deletes the object.
 */
#include "App/PComObject.h"

DWORD CPComObject::AddRef() { return m_refCount++; }

DWORD CPComObject::Release() {
    const DWORD left = --m_refCount;
    if (left == 0)
        delete this;
    return left;
}
