/*
 * Creates the OpenGL objects behind a resource the first time it is needed and stores the GL name
 * in the resource's native handles, so later calls return that name at once. Textures are filled
 * face by face and level by level through UploadLevel, which takes its upload layout from FormatOf
 * and decodes DXT blocks to BGRA first. AttachColor builds on EnsureTexture and EnsureRenderbuffer
 * to point the framebuffer's first colour attachment at a surface. Buffer and texture bindings go
 * through the shared CGfxGLState so its record keeps matching GL, and every GL call is counted
 * through GL().
 */
#include "Platform/Gfx/GfxGLResources.h"

#include <algorithm>
#include <vector>

#include "Platform/Gfx/GfxGLState.h"
#include "Platform/Gfx/GfxImageCodec.h"

// Every graphics-library call goes through GL(), which counts it for the device's statistics.
#define GL(call) (++m_calls, call)

namespace {

// Storage format for a standalone surface's renderbuffer. Colour formats the switch does not list,
// including the 32-bit ones, get GL_RGBA8.
GLenum RenderbufferFormat(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_R5G6B5: return GL_RGB565;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5: return GL_RGB5_A1;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D24S8: return GL_DEPTH24_STENCIL8;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32;
    default: return GL_RGBA8;
    }
}

// Samples per Direct3D multisample request; 0 for none.
GLsizei SampleCount(D3DMULTISAMPLE_TYPE type, DWORD quality) {
    // Zero tells EnsureRenderbuffer to allocate single-sample storage.
    if (type == D3DMULTISAMPLE_NONE)
        return 0;
    // For the non-maskable type, quality picks the count: quality 0 gives 2 << 0 = 2 samples, and
    // any quality of 1 or more gives 2 << 1 = 4.
    if (type == D3DMULTISAMPLE_NONMASKABLE)
        return GLsizei(2u << std::min<DWORD>(quality, 1));
    // The other types are numbered by their sample count, so D3DMULTISAMPLE_4_SAMPLES yields 4.
    return GLsizei(type);
}

}

GfxGLTextureFormat CGfxGLResources::FormatOf(D3DFORMAT format) {
    // The identity swizzle. Formats without stored alpha replace the last entry with GL_ONE so
    // that alpha always reads as one.
    const GLint rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    auto make = [&](GLenum i, GLenum f, GLenum t, GLint r, GLint g, GLint b, GLint a) {
        GfxGLTextureFormat tf{i, f, t, {r, g, b, a}};
        return tf;
    };
    switch (format) {
    case D3DFMT_X8R8G8B8: return make(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, rgba[0], rgba[1], rgba[2], GL_ONE);
    // GL's packed 5_6_5 type puts red in the high bits, as Direct3D's R5G6B5 does, so this format
    // needs GL_RGB rather than a BGRA reorder.
    case D3DFMT_R5G6B5: return make(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, rgba[0], rgba[1], rgba[2], GL_ONE);
    case D3DFMT_A1R5G5B5:
        return make(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, rgba[0], rgba[1], rgba[2], rgba[3]);
    case D3DFMT_X1R5G5B5:
        return make(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, rgba[0], rgba[1], rgba[2], GL_ONE);
    case D3DFMT_A4R4G4B4:
        return make(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, rgba[0], rgba[1], rgba[2], rgba[3]);
    case D3DFMT_X4R4G4B4:
        return make(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, rgba[0], rgba[1], rgba[2], GL_ONE);
    case D3DFMT_A8B8G8R8: return make(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba[0], rgba[1], rgba[2], rgba[3]);
    case D3DFMT_X8B8G8R8: return make(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba[0], rgba[1], rgba[2], GL_ONE);
    // Single-channel formats are stored in red and spread by the swizzle: L8 reads as grey with
    // alpha one, A8 as black carrying its value in alpha, and A8L8 as grey with its second byte
    // (green) in alpha.
    case D3DFMT_L8: return make(GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_RED, GL_RED, GL_RED, GL_ONE);
    case D3DFMT_A8: return make(GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
    case D3DFMT_A8L8: return make(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, GL_RED, GL_RED, GL_RED, GL_GREEN);
    // A8R8G8B8 lands here, and so do the DXT formats, because UploadLevel decodes their blocks to
    // BGRA before uploading.
    default: return make(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, rgba[0], rgba[1], rgba[2], rgba[3]);
    }
}

GLenum CGfxGLResources::FaceTarget(const CGfxBaseTexture* texture, UINT face) {
    // The six cube face targets are consecutive GL enums, so face 0 to 5 adds straight onto
    // POSITIVE_X. For a 2D texture the face is ignored.
    return texture->GetType() == D3DRTYPE_CUBETEXTURE ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
}

GLenum CGfxGLResources::TextureTarget(const CGfxBaseTexture* texture) {
    return texture->GetType() == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

// Uploads to the texture bound on the active unit, so the caller must first bind it with
// BindForEditing, as EnsureTexture does.
void CGfxGLResources::UploadLevel(CGfxBaseTexture* texture, UINT face, UINT level) {
    const D3DFORMAT format = texture->GetFormat();
    const GfxGLTextureFormat tf = FormatOf(format);
    const GLsizei w = GLsizei(texture->GetLevelWidth(level)), h = GLsizei(texture->GetLevelHeight(level));
    const std::vector<BYTE>& memory = texture->LevelMemory(face, level);
    // Rows of 1- and 2-byte formats need not be 4-byte aligned. An L8 level 3 pixels wide has
    // 3-byte rows, which GL's default alignment of 4 would misread.
    GL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    // Block-compressed levels are decoded to BGRA here. FormatOf sends DXT formats to its default
    // case, which matches that layout.
    if (GfxIsBlockCompressed(format)) {
        std::vector<BYTE> decoded;
        GfxDecodeBlocks(format, memory.data(), memory.size(), UINT(w), UINT(h), &decoded);
        GL(glTexImage2D(FaceTarget(texture, face), GLint(level), tf.internal, w, h, 0, tf.format, tf.type,
                        decoded.data()));
    } else {
        // A level with no memory passes null, which allocates the level's storage without filling
        // it.
        GL(glTexImage2D(FaceTarget(texture, face), GLint(level), tf.internal, w, h, 0, tf.format, tf.type,
                        memory.empty() ? nullptr : memory.data()));
    }
}

GLuint CGfxGLResources::EnsureTexture(CGfxBaseTexture* texture) {
    GfxNativeHandles& native = texture->Native();
    // A nonzero handle means the texture was already made and filled. Nothing is uploaded again
    // here.
    if (native.object)
        return native.object;
    GLuint name = 0;
    GL(glGenTextures(1, &name));
    // The name is recorded before the uploads, so the handle holds it even while the levels are
    // being filled.
    native.object = name;
    const GLenum target = TextureTarget(texture);
    // Binding through the scratch unit keeps every stage's texture bindings unchanged while the
    // levels upload.
    m_gl.BindForEditing(target, name);
    for (UINT face = 0; face < texture->GetFaceCount(); ++face)
        for (UINT level = 0; level < texture->GetLevelCount(); ++level)
            UploadLevel(texture, face, level);
    const GfxGLTextureFormat tf = FormatOf(texture->GetFormat());
    GL(glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, tf.swizzle));
    // Limits sampling to the levels actually uploaded. A texture with 3 levels gets a maximum
    // level of 2.
    GL(glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(texture->GetLevelCount() - 1)));
    // The texture's LOD becomes the base level, so levels below it are not sampled.
    GL(glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, GLint(texture->GetLOD())));
    return name;
}

GLuint CGfxGLResources::EnsureBuffer(CGfxBuffer* buffer, GLenum target) {
    GfxNativeHandles& native = buffer->Native();
    if (native.object)
        return native.object;
    GLuint name = 0;
    GL(glGenBuffers(1, &name));
    native.object = name;
    // Binding through the state record keeps its array and element buffer fields matching GL.
    if (target == GL_ARRAY_BUFFER)
        m_gl.BindArrayBuffer(name);
    else
        m_gl.BindElementBuffer(name);
    // D3DUSAGE_DYNAMIC only changes the usage hint. Every buffer is filled from its memory in this
    // single call.
    GL(glBufferData(target, GLsizeiptr(buffer->GetSize()), buffer->GetData(),
                    (buffer->GetUsage() & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW));
    return name;
}

GLuint CGfxGLResources::EnsureRenderbuffer(CGfxSurface* surface) {
    GfxNativeHandles& native = surface->Native();
    if (native.object)
        return native.object;
    GLuint name = 0;
    GL(glGenRenderbuffers(1, &name));
    // Bound directly, outside CGfxGLState, which keeps no record of renderbuffer bindings.
    GL(glBindRenderbuffer(GL_RENDERBUFFER, name));
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    // Requests beyond m_maxSamples are clamped to it. With m_maxSamples still 0, every surface
    // gets single-sample storage.
    const GLsizei samples = std::min<GLsizei>(SampleCount(desc.MultiSampleType, desc.MultiSampleQuality),
                                              m_maxSamples);
    if (samples > 0)
        GL(glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, RenderbufferFormat(desc.Format),
                                            GLsizei(desc.Width), GLsizei(desc.Height)));
    else
        GL(glRenderbufferStorage(GL_RENDERBUFFER, RenderbufferFormat(desc.Format), GLsizei(desc.Width),
                                 GLsizei(desc.Height)));
    // The name is stored only once storage exists, and extra marks the handle as a renderbuffer
    // rather than a texture.
    native.object = name;
    native.extra = KIND_RENDERBUFFER;
    return name;
}

bool CGfxGLResources::IsMultisampled(CGfxSurface* surface) const {
    // Only a surface that no texture contains can be multisampled, since contained surfaces attach
    // as texture levels. Quality 0 is passed because only whether the count exceeds zero matters.
    return !surface->GetContainer() &&
           std::min<GLsizei>(SampleCount(surface->GetMultiSampleType(), 0), m_maxSamples) > 0;
}

void CGfxGLResources::AttachColor(GLenum target, CGfxSurface* surface) {
    // Attaching renderbuffer 0 clears whatever texture or renderbuffer was on the first colour
    // attachment.
    if (!surface) {
        GL(glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0));
        return;
    }
    // A texture's surface attaches as its own level and face. EnsureTexture may create and upload
    // the texture first, leaving the scratch unit active.
    if (CGfxBaseTexture* texture = surface->GetContainer()) {
        const GLuint name = EnsureTexture(texture);
        GL(glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, FaceTarget(texture, surface->GetFace()), name,
                                  GLint(surface->GetLevel())));
    } else {
        GL(glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, EnsureRenderbuffer(surface)));
    }
}
