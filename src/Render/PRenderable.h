#pragma once
#include <cstdint>

#include "Core/Base/PObject.h"
#include "Core/Base/PRef.h"
#include "Render/PVertex.h"

class CPMaterial;

// Everything the render queue draws: it reports how much geometry it writes this frame and
// writes it on demand into the shared buffers. Objects that are not meshes answer IsStatic
// with false and ignore SetStatic.
class CPRenderable : public CPObject {
public:
    virtual bool IsStatic() const = 0;
    virtual void SetStatic(bool isStatic) = 0;
    virtual int GetVertexCount() const = 0;
    virtual int GetIndexCount() const = 0;
    // Writes exactly GetVertexCount vertices and GetIndexCount indices, each index plus
    // baseVertex (16-bit, wrapping). The ring calls it only after checking that both fit.
    // The last argument is unused.
    virtual void FillVertices(CPVertex* vertices, uint16_t* indices, uint16_t baseVertex, int unused) = 0;
    // Copies the indices unchanged and reports the first and last index value; nothing calls
    // it, and only the mesh implements it.
    virtual void FillIndices(uint16_t* indices, int unused, int* firstIndex, int* lastIndex) = 0;
    // Null when none.
    virtual CPRef<CPMaterial> GetMaterial() const = 0;
};
