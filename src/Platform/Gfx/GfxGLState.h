#pragma once
#include <epoxy/gl.h>

#include "Platform/Gfx/GfxTypes.h"

// The OpenGL state the device last set, kept so that a change to a value GL already holds
// never reaches GL. Private to the OpenGL device: it owns one per context, and only that
// context may be current while its setters run.
//
// The fields are the values last sent (or the "unknown" marks noted beside them); the device
// reads them, and writes them where it changes GL state without a setter (clears, blits,
// deleted objects), so the record always matches what GL holds.
class CGfxGLState {
public:
    enum Capability { CAP_DEPTH, CAP_BLEND, CAP_CULL, CAP_SCISSOR, CAP_MULTISAMPLE, CAP_COUNT };

    // The unit texture edits go through: no stage uses it.
    static constexpr UINT SCRATCH_UNIT = GFX_MAX_SAMPLERS;

    // Every GL call made adds one to calls, which must outlive the state.
    explicit CGfxGLState(UINT& calls) : m_calls(calls) {}

    void Enable(Capability cap, bool on);
    void UseProgram(GLuint program);
    void BindArrayBuffer(GLuint buffer);
    void BindElementBuffer(GLuint buffer);
    void BindFramebuffer(GLuint fbo);
    void ActiveUnit(UINT unit);
    // Binds texture on unit (0 to SCRATCH_UNIT) for target GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP.
    void BindTexture(UINT unit, GLenum target, GLuint texture);
    // Texture parameters and uploads act on the active unit: edits go through SCRATCH_UNIT,
    // so the stages' bindings stay as they are. Leaves SCRATCH_UNIT active.
    void BindForEditing(GLenum target, GLuint texture);

    GLuint program = 0;
    GLuint arrayBuffer = 0;
    GLuint elementBuffer = 0;
    GLuint uniformBuffer = 0;   // ~0u: unknown
    GLuint framebuffer = 0;
    GLenum activeUnit = GL_TEXTURE0;
    GLuint texture2D[GFX_MAX_SAMPLERS + 1] = {};
    GLuint textureCube[GFX_MAX_SAMPLERS + 1] = {};
    GLint enabled[8] = {-1, -1, -1, -1, -1, -1, -1, -1};   // -1: unknown
    GLboolean depthMask = GL_TRUE;
    GLenum depthFunc = 0;
    GLenum blend[4] = {};
    GLenum blendOp[2] = {};
    DWORD blendColor = 0;   // as a D3DCOLOR; GL starts at transparent black
    GLenum cullFace = 0;
    GLenum polygonMode = 0;
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLint viewport[4] = {-1, -1, -1, -1};
    float depthRange[2] = {-1.0f, -1.0f};
    // Attribute set-up last made: buffer (~0u: unknown), offset, stride, format.
    GLuint attribBuffer = ~0u;
    UINT attribOffset = 0, attribStride = 0;
    DWORD attribFvf = ~0u;
    UINT attribEnabled = 0;   // bit per attribute location
    // Sampler object parameters per unit: min, mag, wrap s/t/r, anisotropy, min lod.
    GLint sampler[GFX_MAX_SAMPLERS][7] = {};
    // The draw framebuffer's attachments (~0u: unknown).
    GLuint colorAttachment = 0, colorLevel = 0;
    GLenum colorTarget = 0;
    GLuint depthAttachment = 0;

private:
    UINT& m_calls;
};
