/*
 * Keeps GL state changes off the driver: each setter compares the requested value with the
 * recorded one and calls GL only when they differ, writing the new value into the record as part
 * of the same call. Texture bindings are recorded per unit and per target, and BindForEditing
 * routes uploads through a unit that no stage samples from.
 */
#include "Platform/Gfx/GfxGLState.h"

// Every graphics-library call goes through GL(), which counts it for the device's statistics.
#define GL(call) (++m_calls, call)

void CGfxGLState::Enable(Capability cap, bool on) {
    // Indexed by Capability, so the order must match that enum. The record starts at -1, so the
    // first call for each capability always reaches GL.
    static const GLenum caps[CAP_COUNT] = {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_SCISSOR_TEST, GL_MULTISAMPLE};
    if (enabled[cap] == GLint(on))
        return;
    enabled[cap] = on;
    if (on)
        GL(glEnable(caps[cap]));
    else
        GL(glDisable(caps[cap]));
}

void CGfxGLState::UseProgram(GLuint name) {
    if (program != name)
        GL(glUseProgram(program = name));
}

void CGfxGLState::BindArrayBuffer(GLuint buffer) {
    if (arrayBuffer != buffer)
        GL(glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer = buffer));
}

void CGfxGLState::BindElementBuffer(GLuint buffer) {
    if (elementBuffer != buffer)
        GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer = buffer));
}

void CGfxGLState::BindFramebuffer(GLuint fbo) {
    if (framebuffer != fbo)
        GL(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer = fbo));
}

void CGfxGLState::ActiveUnit(UINT unit) {
    // The record holds the GL enum, not the unit index: unit 2 is stored as GL_TEXTURE0 + 2.
    if (activeUnit != GL_TEXTURE0 + unit)
        GL(glActiveTexture(activeUnit = GL_TEXTURE0 + unit));
}

void CGfxGLState::BindTexture(UINT unit, GLenum target, GLuint texture) {
    // A unit holds a 2D and a cube binding at once, so each target has its own record per unit.
    GLuint& slot = target == GL_TEXTURE_CUBE_MAP ? textureCube[unit] : texture2D[unit];
    if (slot == texture)
        return;
    // The unit is switched only when a binding actually changes.
    ActiveUnit(unit);
    GL(glBindTexture(target, slot = texture));
}

void CGfxGLState::BindForEditing(GLenum target, GLuint texture) {
    // Activated explicitly because BindTexture skips activation when the texture is already bound
    // there. Without this call, later uploads could go to another stage's unit.
    ActiveUnit(SCRATCH_UNIT);
    BindTexture(SCRATCH_UNIT, target, texture);
}
