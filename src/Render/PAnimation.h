#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Core/Base/PBoundingBox.h"
#include "Core/Base/PObject.h"
#include "Render/PVertex.h"

class CPInputFile;

// One stored frame of a vertex animation: a complete mesh.
struct SPAnimationFrame {
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;   // triangle list into this frame's vertices, each below their count
    int frameNumber = 0;             // position in the animation, from 0
};

// A vertex animation: one complete mesh per frame, played at a fixed frame time. Shared by name
// through the animation cache, which every instance registers itself with while it lives.
//
// Block layout, read from the current position of an open file (little-endian):
//   int32 frame count F, float32 frame time T in 1/2400 s,
//   then F times: int32 vertex count V, V 48-byte vertices as they lie in memory,
//                 int32 index count I, I unsigned 16-bit indices.
// No header or trailer: the block ends after the last frame's indices.
class CPAnimation : public CPObject {
public:
    // Empty (no frames, duration 0), entered in the cache under the name when a cache exists,
    // replacing whatever the name held.
    explicit CPAnimation(const std::string& name);
    // Leaves the cache when its entry still points to this very object.
    ~CPAnimation() override;
    int GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPAnimation"; }

    // Reads one block and replaces the frames with it, every vertex's diffuse colour set to
    // vertexColour; the file is left right after the block. Players that hold a frame must hold
    // it as an index checked against GetFrameCount, since a reload replaces the frames in place.
    // False, with a diagnostic line and this animation unchanged, when the block is malformed:
    // a negative count, a count the bytes left in the file cannot hold, or an index at or beyond
    // its frame's vertex count. The file's position is then unspecified: the caller abandons it.
    bool Load(CPInputFile& file, D3DCOLOR vertexColour);
    // Reads past one block without keeping it (for data that belongs to no object), checked as
    // Load checks it; false when it is malformed.
    static bool Skip(CPInputFile& file);

    // The index of the frame to draw elapsed seconds into the animation (the player's speed
    // factor already applied): elapsed beyond the duration wraps to (0, duration] (exactly the
    // duration stays), then the frame is elapsed / frame time truncated and kept within the
    // frames. -1 when there are no frames (draw nothing); 0 when the duration is not above 0,
    // which no amount of wrapping could reach.
    int SelectFrame(double elapsed) const;

    const std::string& GetName() const { return m_name; }
    // Frame time x frame count, in seconds.
    float GetDuration() const { return m_duration; }
    int GetFrameCount() const { return m_frameCount; }
    // Seconds per frame: the stored time value x 0.00041666668 (1/2400).
    float GetFrameTime() const { return m_frameTime; }
    const std::vector<SPAnimationFrame>& GetFrames() const { return m_frames; }
    // Around every vertex of every frame; from the starting bounds alone when there is none.
    const CPBoundingBox& GetBoundingBox() const { return m_boundingBox; }

private:
    std::string m_name;
    float m_duration = 0.0f;
    int m_frameCount = 0;
    float m_frameTime = 0.0f;
    std::vector<SPAnimationFrame> m_frames;
    CPBoundingBox m_boundingBox;
};
