#pragma once
#include <epoxy/gl.h>

#include "Platform/Gfx/GfxResources.h"

class CGfxGLState;

// How a Direct3D format is uploaded: internal format, pixel format and type, and the swizzle
// that makes the texture read like Direct3D's (missing alpha reads as one, L8 as grey).
struct GfxGLTextureFormat {
    GLenum internal;
    GLenum format;
    GLenum type;
    GLint swizzle[4];
};

// Makes the OpenGL objects behind the device's resources on first use: textures (with all
// their levels uploaded), vertex and index buffers, and renderbuffers for surfaces that no
// texture contains. The names go into each resource's native handles; the device deletes them
// when the resource goes. Private to the OpenGL device; its context must be current.
class CGfxGLResources {
public:
    // native.extra of a surface whose object is a renderbuffer.
    static constexpr UINT KIND_RENDERBUFFER = 1;

    // gl is the context's state record, which binds through it; every GL call adds one to
    // calls. Both must outlive this object.
    CGfxGLResources(CGfxGLState& gl, UINT& calls) : m_gl(gl), m_calls(calls) {}

    // The most samples a renderbuffer may have; larger requests are clamped to it.
    void SetMaxSamples(GLint samples) { m_maxSamples = samples; }

    // Upload formats by Direct3D format; block-compressed data is decoded to A8R8G8B8 first.
    static GfxGLTextureFormat FormatOf(D3DFORMAT format);
    // GL_TEXTURE_2D, or for a cube texture GL_TEXTURE_CUBE_MAP (its face's target for FaceTarget).
    static GLenum TextureTarget(const CGfxBaseTexture* texture);
    static GLenum FaceTarget(const CGfxBaseTexture* texture, UINT face);

    // Sends one level of a face from the texture's memory to the texture bound for editing.
    void UploadLevel(CGfxBaseTexture* texture, UINT face, UINT level);
    // The GL name of each resource, made and filled from its memory the first time.
    GLuint EnsureTexture(CGfxBaseTexture* texture);
    // target is GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER.
    GLuint EnsureBuffer(CGfxBuffer* buffer, GLenum target);
    GLuint EnsureRenderbuffer(CGfxSurface* surface);
    // True for a standalone surface that gets a multisampled renderbuffer.
    bool IsMultisampled(CGfxSurface* surface) const;
    // Attaches a colour surface (null detaches) to the framebuffer bound to target.
    void AttachColor(GLenum target, CGfxSurface* surface);

private:
    CGfxGLState& m_gl;
    UINT& m_calls;
    GLint m_maxSamples = 0;
};
