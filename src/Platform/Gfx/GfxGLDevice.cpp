/*
 * Implements a Direct3D 9-style device on an OpenGL 3.3 core context made through SDL. Setters in
 * the base device record state and set bits in m_dirty; each draw calls Impl::Prepare, which turns
 * only the dirty groups into OpenGL calls, in a fixed order, and skips any call whose value
 * already matches the cache in CGfxGLState. A draw then uses either a linked shader program,
 * patched for the half-pixel shift and given a uniform buffer, or a fixed-function program from
 * CGfxGLFixedPrograms, which uses generation counters to decide which uniforms to re-send.
 * Client-memory draws are copied into streaming buffers; copies, reads and Present use separate
 * read, blit and resolve framebuffers; the unlock and destroy callbacks upload data, delete
 * objects and clear cached bindings.
 */
#include "Platform/Gfx/GfxGLDevice.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Platform/Gfx/GfxGLFixedPrograms.h"
#include "Platform/Gfx/GfxGLResources.h"
#include "Platform/Gfx/GfxGLShaderLinker.h"
#include "Platform/Gfx/GfxGLState.h"
#include "Platform/System/PlatformLog.h"

// Every graphics-library call goes through GL(), which counts it for the device's statistics.
#define GL(call) (++calls, call)

namespace {

// Capacities of the two ring buffers that receive the vertices and indices of the client-memory
// (UP) draws; Stream orphans a buffer once the next write would run past its capacity.
constexpr GLsizeiptr STREAM_VERTEX_BYTES = 4 << 20;
constexpr GLsizeiptr STREAM_INDEX_BYTES = 1 << 20;

// Maps one Direct3D blend factor to its OpenGL equivalent. Any value not listed falls back to
// GL_ONE, including the two combined BOTH modes, which only BlendPair handles.
GLenum BlendFactor(DWORD blend) {
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

// Direct3D's two combined factors set both sides at once.
void BlendPair(DWORD src, DWORD dst, GLenum* glSrc, GLenum* glDst) {
    // For example, SRCBLEND = BOTHSRCALPHA gives source factor SRC_ALPHA and destination factor
    // ONE_MINUS_SRC_ALPHA, whatever DESTBLEND holds. BOTHINVSRCALPHA gives the same pair swapped.
    if (src == D3DBLEND_BOTHSRCALPHA) {
        *glSrc = GL_SRC_ALPHA;
        *glDst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        *glSrc = GL_ONE_MINUS_SRC_ALPHA;
        *glDst = GL_SRC_ALPHA;
    } else {
        *glSrc = BlendFactor(src);
        *glDst = BlendFactor(dst);
    }
}

// D3DBLENDOP_ADD and any unknown value both map to GL_FUNC_ADD.
GLenum BlendOp(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// Used for the depth function. Any value not listed, D3DCMP_ALWAYS included, maps to GL_ALWAYS.
GLenum CompareFunc(DWORD func) {
    switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// WRAP and unknown modes map to GL_REPEAT. MIRRORONCE maps to clamp-to-edge, so it gets no single
// mirrored copy.
GLenum AddressMode(DWORD mode) {
    switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// TRIANGLELIST and any unknown type both map to GL_TRIANGLES.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Within this file, only StretchRect uses this check, to refuse depth surfaces as a copy source.
bool IsDepthFormat(D3DFORMAT format) {
    return format == D3DFMT_D16 || format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D24X8 ||
           format == D3DFMT_D24S8 || format == D3DFMT_D32;
}

// Byte offsets of each attribute inside one vertex of a flexible vertex format. An offset of -1
// marks an attribute the format leaves out. positionSize is 4 for the four-float positions and 3
// otherwise, and size is the total vertex stride the format implies.
struct VertexLayout {
    GLint positionSize = 3;
    int normal = -1;
    int diffuse = -1;
    int specular = -1;
    int texCount = 0;
    int texOffset[8] = {};
    GLint texSize[8] = {};
    UINT size = 0;
};

// Walks the format bits in Direct3D's fixed attribute order and adds each present attribute's size
// to a running offset. Example: XYZ | NORMAL | DIFFUSE | TEX1 with two-float coordinates puts the
// position at 0, the normal at 12 and the diffuse colour at 24, the first coordinate set at 28,
// and gives size 36.
VertexLayout LayoutOf(DWORD fvf) {
    VertexLayout layout;
    UINT offset = 0;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW || position == 0x4002) {
        layout.positionSize = 4;
        offset = 16;
    } else if (position == D3DFVF_XYZ) {
        offset = 12;
    } else if (position != 0) {
        // Blend weights follow the position: one float per weight.
        offset = 12 + 4 * ((position - 0x6) / 2 + 1);
    }
    if (fvf & D3DFVF_NORMAL) {
        layout.normal = int(offset);
        offset += 12;
    }
    // A point size takes four bytes but gets no attribute; only the offsets after it move.
    if (fvf & D3DFVF_PSIZE)
        offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuse = int(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.specular = int(offset);
        offset += 4;
    }
    // Caps the coordinate-set count at 8 so that it fits texOffset and texSize.
    layout.texCount = int(std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8));
    for (int i = 0; i < layout.texCount; ++i) {
        // Each set's two-bit size code starts at bit 16. Codes 0, 1, 2 and 3 mean 2, 3, 4 and 1
        // floats.
        static const GLint sizes[4] = {2, 3, 4, 1};
        layout.texOffset[i] = int(offset);
        layout.texSize[i] = sizes[(fvf >> (16 + 2 * i)) & 3];
        offset += UINT(layout.texSize[i]) * 4;
    }
    layout.size = offset;
    return layout;
}

// Per-program data kept in the shader program's native.data. halfPixel is the location of
// qr_HalfPixel (-1 if absent). targetGeneration is the targetGen at its last upload. ubo is the
// program's uniform buffer (0 when it has none). The destructor or OnResourceDestroyed deletes it.
struct ProgramInfo {
    GLint halfPixel = -1;
    UINT targetGeneration = 0;
    GLuint ubo = 0;
    GLint blockIndex = -1;
};

// The vertex shader's main becomes qr_main; the appended main adds Direct3D 9's half-pixel shift.
bool PatchHalfPixel(std::string& source) {
    // Only the first match is renamed. at + 5 skips "void ", and the four characters "main" become
    // "qr_main", so "void main(" turns into "void qr_main(".
    size_t at = source.find("void main(");
    if (at == std::string::npos)
        at = source.find("void main (");
    if (at == std::string::npos)
        return false;
    source.replace(at + 5, 4, "qr_main");
    // The shift is scaled by gl_Position.w so that, after the perspective divide, it moves the
    // vertex by a fixed amount in normalised device coordinates.
    source += "\nuniform vec4 qr_HalfPixel;\nvoid main() {\n    qr_main();\n"
              "    gl_Position.xy += qr_HalfPixel.xy * gl_Position.w;\n}\n";
    return true;
}

}

// Holds the OpenGL objects and caches behind CGfxGLDevice, and the flush routines a draw runs. d
// refers back to the device, whose m_ fields hold the Direct3D-side state these routines read.
struct CGfxGLDevice::Impl {
    // calls aliases the device's backendCalls statistic, so GL() in both Impl and the device
    // methods counts into it.
    explicit Impl(CGfxGLDevice& device) : d(device), calls(device.m_stats.backendCalls) {}

    CGfxGLDevice& d;
    UINT& calls;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool hasAnisotropy = false;
    float maxAnisotropy = 1.0f;
    GLuint vao = 0;
    GLuint samplers[GFX_MAX_SAMPLERS] = {};
    // drawFbo carries the current render target and depth surface. readFbo and blitFbo are the
    // source and destination of copies. resolveFbo holds the single-sampled copy of a multisampled
    // source.
    GLuint drawFbo = 0, readFbo = 0, blitFbo = 0, resolveFbo = 0;
    GLuint resolveRenderbuffer = 0;
    GLuint feedbackTexture = 0;   // the copy read by stages bound to the texture being drawn into
    UINT feedbackWidth = 0, feedbackHeight = 0;
    D3DFORMAT feedbackFormat = D3DFMT_UNKNOWN;
    bool isFeedbackBound = false;
    std::vector<GLuint> freeQueries;   // timer queries of pass timing, for reuse
    UINT resolveWidth = 0, resolveHeight = 0;
    GLuint streamVertices = 0, streamIndices = 0;
    GLsizeiptr streamVertexUsed = 0, streamIndexUsed = 0;
    // Members are built in declaration order. gl and linker must therefore stay above resources
    // and fixedPrograms, which take references to them at construction.
    CGfxGLState gl{calls};
    CGfxGLShaderLinker linker{calls};
    CGfxGLResources resources{gl, calls};
    CGfxGLFixedPrograms fixedPrograms{gl, linker, calls, d.m_stats.programsCompiled};
    // Starts at a value no format will have, so the first Prepare marks the fixed-function key
    // dirty.
    DWORD lastFvf = ~0u;
    // The counters start at 1 while ProgramInfo::targetGeneration starts at 0, so a new program
    // always uploads its half-pixel offset on first use. Each counter rises when its group of
    // state changes, and CGfxGLFixedPrograms compares them to decide which uniforms to send again.
    UINT transformGen = 1, projectionGen = 1, lightGen = 1, materialGen = 1, renderGen = 1, targetGen = 1;
    UINT targetWidth = 0, targetHeight = 0;
    D3DMATRIX lightView;    // the view the lights were last transformed with
    D3DMATRIX projection;   // the projection last seen, so a new world alone sends one matrix
    // The enabled lights, in index order, as of the last change to any light.
    D3DLIGHT9 enabledLights[GFX_MAX_LIGHTS];
    UINT enabledLightCount = 0;

    // ---- Targets and viewport -----------------------------------------------------------
    void FlushTargets() {
        // Attaches the current colour and depth surfaces to drawFbo. A surface inside a texture
        // attaches that texture's level and face; a surface without a container attaches its
        // renderbuffer. With no colour surface, name 0 detaches the colour point.
        gl.BindFramebuffer(drawFbo);
        CGfxSurface* color = d.m_renderTarget;
        GLuint colorName = 0, colorLevel = 0;
        GLenum colorTarget = GL_RENDERBUFFER;
        if (color) {
            if (CGfxBaseTexture* texture = color->GetContainer()) {
                colorName = resources.EnsureTexture(texture);
                colorLevel = color->GetLevel();
                colorTarget = CGfxGLResources::FaceTarget(texture, color->GetFace());
            } else {
                colorName = resources.EnsureRenderbuffer(color);
            }
        }
        // Re-attaches only when the name, level or face target differs from what the cache says is
        // attached.
        if (colorName != gl.colorAttachment || colorLevel != gl.colorLevel || colorTarget != gl.colorTarget) {
            if (colorTarget == GL_RENDERBUFFER)
                GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorName));
            else
                GL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, colorTarget, colorName,
                                          GLint(colorLevel)));
            gl.colorAttachment = colorName;
            gl.colorLevel = colorLevel;
            gl.colorTarget = colorTarget;
        }
        // Only a D24S8 surface goes on the combined depth-stencil point; every other depth format
        // goes on the depth point alone.
        const GLuint depthName = d.m_depthStencil ? resources.EnsureRenderbuffer(d.m_depthStencil) : 0;
        if (depthName != gl.depthAttachment) {
            const bool hasStencil = d.m_depthStencil && d.m_depthStencil->GetFormat() == D3DFMT_D24S8;
            // Clears the combined point first. Otherwise, moving from a D24S8 surface to a
            // depth-only one would leave the old surface attached as stencil.
            if (gl.depthAttachment)
                GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0));
            GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                         GL_RENDERBUFFER, depthName));
            gl.depthAttachment = depthName;
        }
        // targetGen changes whenever the target's size does. Example: changing from an 800 x 600
        // target to a 512 x 512 one raises it, so the screen-size uniforms are sent again.
        const UINT width = color ? color->GetWidth() : 0, height = color ? color->GetHeight() : 0;
        if (width != targetWidth || height != targetHeight) {
            targetWidth = width;
            targetHeight = height;
            ++targetGen;
        }
    }

    // Sends the viewport rectangle and the depth range, each only when it differs from the cached
    // value.
    void FlushViewport() {
        const D3DVIEWPORT9& vp = d.m_viewport;
        const GLint v[4] = {GLint(vp.X), GLint(vp.Y), GLint(vp.Width), GLint(vp.Height)};
        if (std::memcmp(v, gl.viewport, sizeof v) != 0) {
            // The window origin is the upper left, so the viewport's y counts from the top.
            GL(glViewport(v[0], v[1], v[2], v[3]));
            std::memcpy(gl.viewport, v, sizeof v);
            // The half-pixel offset and the screen uniforms depend on the viewport size, so a new
            // viewport also counts as a new target generation.
            ++targetGen;
        }
        if (gl.depthRange[0] != vp.MinZ || gl.depthRange[1] != vp.MaxZ) {
            GL(glDepthRange(vp.MinZ, vp.MaxZ));
            gl.depthRange[0] = vp.MinZ;
            gl.depthRange[1] = vp.MaxZ;
        }
    }

    // ---- Render states ------------------------------------------------------------------
    void FlushRenderStates() {
        const DWORD* rs = d.m_renderStates;
        // Depth testing stays off without a depth surface, even when ZENABLE is set.
        const bool depthOn = rs[D3DRS_ZENABLE] != D3DZB_FALSE && d.m_depthStencil;
        gl.Enable(CGfxGLState::CAP_DEPTH, depthOn);
        const GLboolean depthMask = rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE;
        if (gl.depthMask != depthMask)
            GL(glDepthMask(gl.depthMask = depthMask));
        const GLenum depthFunc = CompareFunc(rs[D3DRS_ZFUNC]);
        if (gl.depthFunc != depthFunc)
            GL(glDepthFunc(gl.depthFunc = depthFunc));

        gl.Enable(CGfxGLState::CAP_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
        // Blend functions, equations and colour are compared and sent only while blending is on.
        // Values changed while it was off go out once it is turned back on.
        if (rs[D3DRS_ALPHABLENDENABLE]) {
            GLenum blend[4];
            BlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], &blend[0], &blend[1]);
            if (rs[D3DRS_SEPARATEALPHABLENDENABLE])
                BlendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], &blend[2], &blend[3]);
            else
                blend[2] = blend[0], blend[3] = blend[1];
            if (std::memcmp(blend, gl.blend, sizeof blend) != 0) {
                GL(glBlendFuncSeparate(blend[0], blend[1], blend[2], blend[3]));
                std::memcpy(gl.blend, blend, sizeof blend);
            }
            const GLenum op[2] = {BlendOp(rs[D3DRS_BLENDOP]),
                                  BlendOp(rs[D3DRS_SEPARATEALPHABLENDENABLE] ? rs[D3DRS_BLENDOPALPHA]
                                                                             : rs[D3DRS_BLENDOP])};
            if (op[0] != gl.blendOp[0] || op[1] != gl.blendOp[1]) {
                GL(glBlendEquationSeparate(op[0], op[1]));
                gl.blendOp[0] = op[0];
                gl.blendOp[1] = op[1];
            }
            // The blend colour is cached as the packed D3DCOLOR, and only converted to floats when
            // it changes.
            if (rs[D3DRS_BLENDFACTOR] != gl.blendColor) {
                const D3DXCOLOR factor(gl.blendColor = rs[D3DRS_BLENDFACTOR]);
                GL(glBlendColor(factor.r, factor.g, factor.b, factor.a));
            }
        }

        // Front faces are clockwise on screen (glFrontFace(GL_CW) at start-up, with the
        // upper-left origin), so Direct3D's CCW mode removes back faces.
        const DWORD cull = rs[D3DRS_CULLMODE];
        // With CW front faces, Direct3D's CW mode culls what OpenGL calls front faces and CCW mode
        // culls back faces. D3DCULL_NONE turns culling off.
        gl.Enable(CGfxGLState::CAP_CULL, cull == D3DCULL_CW || cull == D3DCULL_CCW);
        if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
            const GLenum face = cull == D3DCULL_CCW ? GL_BACK : GL_FRONT;
            if (gl.cullFace != face)
                GL(glCullFace(gl.cullFace = face));
        }
        // Any fill mode other than point or wireframe draws solid.
        const GLenum mode = rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                            : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                      : GL_FILL;
        if (gl.polygonMode != mode)
            GL(glPolygonMode(GL_FRONT_AND_BACK, gl.polygonMode = mode));
        // Bits 1, 2, 4 and 8 of COLORWRITEENABLE enable red, green, blue and alpha. Example: 0x7
        // writes colour but leaves alpha alone.
        const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
        const GLboolean colorMask[4] = {GLboolean((mask & 1) != 0), GLboolean((mask & 2) != 0),
                                        GLboolean((mask & 4) != 0), GLboolean((mask & 8) != 0)};
        if (std::memcmp(colorMask, gl.colorMask, sizeof colorMask) != 0) {
            GL(glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]));
            std::memcpy(gl.colorMask, colorMask, sizeof colorMask);
        }
        gl.Enable(CGfxGLState::CAP_MULTISAMPLE, rs[D3DRS_MULTISAMPLEANTIALIAS] != 0);
    }

    // ---- Textures and samplers ----------------------------------------------------------
    void FlushTextures() {
        // Binds each stage's texture to its unit, under the target for the texture's kind.
        for (UINT stage = 0; stage < GFX_MAX_SAMPLERS; ++stage) {
            CGfxBaseTexture* texture = d.m_textures[stage];
            if (!texture) {
                // Shader programs reading an empty stage see no texture, not a stale one.
                gl.BindTexture(stage, GL_TEXTURE_2D, 0);
                gl.BindTexture(stage, GL_TEXTURE_CUBE_MAP, 0);
                continue;
            }
            // The texture's object comes from resources.EnsureTexture, and the binding goes
            // through the cache in gl.
            gl.BindTexture(stage, CGfxGLResources::TextureTarget(texture), resources.EnsureTexture(texture));
        }
    }

    // A stage bound to the texture being drawn into reads a copy of the target taken just
    // before the draw: OpenGL leaves reading and writing one texture in a draw undefined, and
    // effects that filter a target in place expect to read what was there before the draw.
    void BreakFeedbackLoop() {
        // Only a plain 2D texture target gets the copy. Cube-map targets, and surfaces without a
        // container, return at once with isFeedbackBound cleared.
        CGfxSurface* color = d.m_renderTarget;
        CGfxBaseTexture* target = color ? color->GetContainer() : nullptr;
        isFeedbackBound = false;
        if (!target || target->GetType() != D3DRTYPE_TEXTURE)
            return;
        for (UINT stage = 0; stage < GFX_MAX_SAMPLERS; ++stage) {
            if (d.m_textures[stage] != target)
                continue;
            const UINT w = color->GetWidth(), h = color->GetHeight();
            // The copy is made once per draw and shared by every stage that samples the target.
            if (!isFeedbackBound) {
                if (!feedbackTexture)
                    GL(glGenTextures(1, &feedbackTexture));
                gl.BindForEditing(GL_TEXTURE_2D, feedbackTexture);
                // Storage is reallocated only when the target's size or format changes. The
                // swizzle copies the source format's channel mapping, and MAX_LEVEL 0 makes the
                // single level complete for sampling.
                if (w != feedbackWidth || h != feedbackHeight || target->GetFormat() != feedbackFormat) {
                    const GfxGLTextureFormat tf = CGfxGLResources::FormatOf(target->GetFormat());
                    GL(glTexImage2D(GL_TEXTURE_2D, 0, tf.internal, GLsizei(w), GLsizei(h), 0, tf.format, tf.type,
                                    nullptr));
                    GL(glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, tf.swizzle));
                    GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
                    feedbackWidth = w;
                    feedbackHeight = h;
                    feedbackFormat = target->GetFormat();
                }
                // Reads from drawFbo, which FlushTargets has already given the current target, so
                // Prepare has to flush targets before this runs.
                GL(glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo));
                GL(glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, GLsizei(w), GLsizei(h)));
                isFeedbackBound = true;
            }
            gl.BindTexture(stage, GL_TEXTURE_2D, feedbackTexture);
        }
    }

    // Turns each stage's sampler states into parameters on that stage's sampler object, sending
    // only those that differ from the cached values.
    void FlushSamplers() {
        for (UINT stage = 0; stage < GFX_MAX_SAMPLERS; ++stage) {
            const DWORD* ss = d.m_samplerStates[stage];
            const DWORD mip = ss[D3DSAMP_MIPFILTER];
            // D3DTEXF_LINEAR and D3DTEXF_ANISOTROPIC both count as linear here, since the check is
            // a comparison against LINEAR.
            const bool minLinear = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
            GLint minFilter;
            // Example: MINFILTER LINEAR with MIPFILTER POINT gives GL_LINEAR_MIPMAP_NEAREST.
            // MIPFILTER NONE gives plain GL_LINEAR, with no mipmap lookup.
            if (mip == D3DTEXF_NONE)
                minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
            else if (mip == D3DTEXF_POINT)
                minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            else
                minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            // Anisotropy applies only when one of the filters asks for it, and is clamped to [1,
            // device maximum]. Example: asking for 16 with a maximum of 8 gives 8, and 0 gives 1.
            const GLint anisotropy =
                ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || ss[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC
                    ? GLint(std::clamp<DWORD>(ss[D3DSAMP_MAXANISOTROPY], 1, DWORD(maxAnisotropy)))
                    : 1;
            const GLint want[7] = {minFilter,
                                   ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST,
                                   GLint(AddressMode(ss[D3DSAMP_ADDRESSU])),
                                   GLint(AddressMode(ss[D3DSAMP_ADDRESSV])),
                                   GLint(AddressMode(ss[D3DSAMP_ADDRESSW])),
                                   anisotropy,
                                   GLint(ss[D3DSAMP_MAXMIPLEVEL])};
            // have[0..6] cache min filter, mag filter, wrap S, T and R, anisotropy and minimum
            // LOD, in the same order as want.
            GLint* have = gl.sampler[stage];
            static const GLenum names[5] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                            GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
            for (int i = 0; i < 5; ++i)
                if (have[i] != want[i])
                    GL(glSamplerParameteri(samplers[stage], names[i], have[i] = want[i]));
            // Without the anisotropy extension, the cached value never updates and nothing is
            // sent.
            if (have[5] != want[5] && hasAnisotropy)
                GL(glSamplerParameterf(samplers[stage], GL_TEXTURE_MAX_ANISOTROPY_EXT, float(have[5] = want[5])));
            // MAXMIPLEVEL names the most detailed mip level allowed, which becomes the sampler's
            // minimum LOD. Example: 2 keeps sampling off levels 0 and 1.
            if (have[6] != want[6])
                GL(glSamplerParameterf(samplers[stage], GL_TEXTURE_MIN_LOD, float(have[6] = want[6])));
            // The border colour is not cached, so it is sent on every flush while U or V uses
            // border addressing.
            if (ss[D3DSAMP_ADDRESSU] == D3DTADDRESS_BORDER || ss[D3DSAMP_ADDRESSV] == D3DTADDRESS_BORDER) {
                const D3DXCOLOR border(ss[D3DSAMP_BORDERCOLOR]);
                GL(glSamplerParameterfv(samplers[stage], GL_TEXTURE_BORDER_COLOR, &border.r));
            }
        }
    }

    // ---- Vertex attributes --------------------------------------------------------------
    void SetupAttributes(GLuint buffer, UINT offset, UINT stride, DWORD fvf) {
        // Skips all work when the buffer, offset, stride and format match the last call. Streamed
        // draws change the offset, so each of them re-specifies the pointers.
        if (gl.attribBuffer == buffer && gl.attribOffset == offset && gl.attribStride == stride && gl.attribFvf == fvf)
            return;
        gl.attribBuffer = buffer;
        gl.attribOffset = offset;
        gl.attribStride = stride;
        gl.attribFvf = fvf;
        gl.BindArrayBuffer(buffer);
        const VertexLayout layout = LayoutOf(fvf);
        // Enables and points one attribute location at byte offset + at in each vertex. A negative
        // at disables the location instead. attribEnabled tracks which locations are on, one bit
        // per location.
        auto pointer = [&](GLuint location, GLint size, GLenum type, GLboolean normalized, int at) {
            const UINT bit = 1u << location;
            if (at < 0) {
                if (gl.attribEnabled & bit)
                    GL(glDisableVertexAttribArray(location));
                gl.attribEnabled &= ~bit;
                return;
            }
            if (!(gl.attribEnabled & bit))
                GL(glEnableVertexAttribArray(location));
            gl.attribEnabled |= bit;
            GL(glVertexAttribPointer(location, size, type, normalized, GLsizei(stride),
                                     reinterpret_cast<const void*>(uintptr_t(offset + UINT(at)))));
        };
        // Locations: 0 position, 1 normal, 2 diffuse, 3 specular, 4 to 7 texture coordinates.
        // Disabled locations read the constant values Init sets.
        pointer(0, layout.positionSize, GL_FLOAT, GL_FALSE, 0);
        pointer(1, 3, GL_FLOAT, GL_FALSE, layout.normal);
        // D3DCOLOR bytes are B, G, R, A: GL_BGRA reads them as r, g, b, a.
        pointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, layout.diffuse);
        pointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, layout.specular);
        // Only the first four coordinate sets get locations; any further sets in the format are
        // not read.
        for (int i = 0; i < 4; ++i)
            pointer(GLuint(4 + i), layout.texSize[i], GL_FLOAT, GL_FALSE, i < layout.texCount ? layout.texOffset[i] : -1);
    }

    // ---- Programs -----------------------------------------------------------------------
    void FlushShaderProgram(CGfxShaderProgram* program) {
        // Makes the program current and brings its half-pixel offset and uniform buffer up to
        // date.
        GfxNativeHandles& native = program->Native();
        gl.UseProgram(native.object);
        ProgramInfo* info = static_cast<ProgramInfo*>(native.data);
        // Uploads again only when the target generation has moved. Example: an 800 x 600 viewport
        // gives (1/800, -1/600), half of a 2/800-wide pixel in normalised coordinates. The y part
        // is negative because rows count from the top, and a zero size counts as 1.
        if (info->halfPixel >= 0 && info->targetGeneration != targetGen) {
            info->targetGeneration = targetGen;
            const float w = float(std::max(1u, d.m_viewport.Width)), h = float(std::max(1u, d.m_viewport.Height));
            GL(glUniform4f(info->halfPixel, 1.0f / w, -1.0f / h, 0.0f, 0.0f));
        }
        if (info->ubo) {
            // The whole constant block is uploaded in one go, and only when constants changed
            // since the last draw.
            if (d.m_dirty & DIRTY_CONSTANTS) {
                if (gl.uniformBuffer != info->ubo) {
                    GL(glBindBuffer(GL_UNIFORM_BUFFER, info->ubo));
                }
                GL(glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(d.m_constants.size()), d.m_constants.data()));
            }
            // The buffer goes on uniform binding point 0, the point every program's block was
            // assigned at creation.
            if (gl.uniformBuffer != info->ubo)
                GL(glBindBufferBase(GL_UNIFORM_BUFFER, 0, gl.uniformBuffer = info->ubo));
        }
    }

    // Everything a draw needs; false when the draw cannot happen.
    bool Prepare() {
        // Order matters. Targets come before the viewport and render states, since depth testing
        // depends on the depth surface. Textures are flushed before the feedback copy rebinds
        // stages. All flushes finish before a program is chosen and reads the generation counters.
        const UINT dirty = d.m_dirty;
        if (dirty & DIRTY_TARGETS)
            FlushTargets();
        if (dirty & (DIRTY_TARGETS | DIRTY_VIEWPORT))
            FlushViewport();
        if (dirty & (DIRTY_RENDER | DIRTY_TARGETS))
            FlushRenderStates();
        if (dirty & DIRTY_RENDER)
            ++renderGen;
        // Any transform change raises transformGen. The projection and light counters rise only
        // when their own matrix actually differs, so a new world matrix alone resends just the
        // world-view.
        if (dirty & DIRTY_TRANSFORM) {
            ++transformGen;
            if (std::memcmp(&projection, &d.m_projection, sizeof projection) != 0) {
                projection = d.m_projection;
                ++projectionGen;
            }
            // Lights are sent in view space: only a new view moves them.
            if (std::memcmp(&lightView, &d.m_view, sizeof lightView) != 0) {
                lightView = d.m_view;
                ++lightGen;
            }
        }
        // Rebuilds the enabled list from every light slot, keeping index order. Enabled lights
        // past GFX_MAX_LIGHTS are dropped.
        if (dirty & DIRTY_LIGHTS) {
            ++lightGen;
            // Only light calls change which lights are on or what they hold, and each marks
            // DIRTY_LIGHTS when it does.
            enabledLightCount = 0;
            for (const LightSlot& slot : d.m_lights)
                if (slot.isEnabled && enabledLightCount < GFX_MAX_LIGHTS)
                    enabledLights[enabledLightCount++] = slot.light;
        }
        if (dirty & DIRTY_MATERIAL)
            ++materialGen;
        if (dirty & DIRTY_SAMPLERS)
            FlushSamplers();
        // After a draw that used the feedback copy, the stages are rebound to their real textures
        // before BreakFeedbackLoop decides again for this draw.
        if ((dirty & (DIRTY_TEXTURES | DIRTY_PROGRAM)) || isFeedbackBound)
            FlushTextures();
        BreakFeedbackLoop();
        // A new vertex format changes the fixed-function key (normals, colours, coordinate sizes),
        // so the cached program choice is made again.
        if (d.m_fvf != lastFvf) {
            lastFvf = d.m_fvf;
            fixedPrograms.MarkKeyDirty();
        }
        // Lights choose the program too: only programs made for spot lights compute their cone.
        if (dirty & (DIRTY_RENDER | DIRTY_STAGES | DIRTY_TEXTURES | DIRTY_PROGRAM | DIRTY_LIGHTS))
            fixedPrograms.MarkKeyDirty();
        bool ok = true;
        // With a shader program set, device values are written into the constants first, so that
        // FlushShaderProgram uploads them together with the user's.
        if (d.m_program) {
            d.WriteDeviceValues();
            FlushShaderProgram(d.m_program);
        } else {
            const GfxGLFixedInputs inputs{d.m_renderStates, d.m_stageStates, d.m_textures, d.m_fvf,
                                          d.m_world, d.m_view, d.m_projection, d.m_viewport, d.m_material,
                                          enabledLights, enabledLightCount, transformGen, projectionGen,
                                          lightGen, materialGen, renderGen, targetGen};
            ok = fixedPrograms.Apply(inputs);
        }
        // Dirty bits are cleared even when Apply fails; the same state is not flushed a second
        // time for the draw that follows.
        d.m_dirty = 0;
        return ok;
    }

    // Copies bytes into a streaming buffer and returns the byte offset where they start.
    GLsizeiptr Stream(GLuint buffer, GLenum target, GLsizeiptr capacity, GLsizeiptr& used, const void* data,
                      GLsizeiptr bytes) {
        if (target == GL_ARRAY_BUFFER)
            gl.BindArrayBuffer(buffer);
        else
            gl.BindElementBuffer(buffer);
        // A write that would pass the end orphans the store and starts again at 0. If one write is
        // larger than the capacity, storage of its own size is allocated.
        if (used + bytes > capacity) {
            // Orphaning hands the old storage to pending draws and gives a fresh one.
            GL(glBufferData(target, std::max(capacity, bytes), nullptr, GL_STREAM_DRAW));
            used = 0;
        }
        const GLsizeiptr at = used;
        GL(glBufferSubData(target, at, bytes, data));
        // Rounds the next write up to a 16-byte boundary. Example: used 0 and bytes 100 return 0
        // and leave used at 112.
        used = (used + bytes + 15) & ~GLsizeiptr(15);
        return at;
    }

    // Detaches whatever the copy framebuffers hold, so deleting a surface later does not leave it
    // attached. Binding GL_FRAMEBUFFER back to gl.framebuffer keeps the cached binding true for
    // both read and draw.
    void DetachBlitTargets() {
        GL(glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo));
        GL(glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0));
        GL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitFbo));
        GL(glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0));
        GL(glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer));
    }

    // Binds GL_READ_FRAMEBUFFER to a single-sampled view of the surface: readFbo, or
    // resolveFbo holding a resolved copy when the surface is multisampled.
    void BindForReading(CGfxSurface* surface) {
        // After this returns, GL_DRAW_FRAMEBUFFER is left on resolveFbo for multisampled surfaces,
        // so callers bind their own draw framebuffer afterwards.
        GL(glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo));
        resources.AttachColor(GL_READ_FRAMEBUFFER, surface);
        if (!resources.IsMultisampled(surface))
            return;
        const UINT w = surface->GetWidth(), h = surface->GetHeight();
        // The resolve renderbuffer is always RGBA8, and is reallocated only when the size changes.
        if (!resolveRenderbuffer || resolveWidth != w || resolveHeight != h) {
            if (!resolveRenderbuffer)
                GL(glGenRenderbuffers(1, &resolveRenderbuffer));
            GL(glBindRenderbuffer(GL_RENDERBUFFER, resolveRenderbuffer));
            GL(glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(w), GLsizei(h)));
            GL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo));
            GL(glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                         resolveRenderbuffer));
            resolveWidth = w;
            resolveHeight = h;
        }
        GL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo));
        GL(glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, 0, GLint(w), GLint(h), GL_COLOR_BUFFER_BIT, GL_NEAREST));
        GL(glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo));
    }

    // Builds the back buffer, and the depth surface if automatic depth was asked for, from
    // m_params. Both share the back buffer's size and multisample settings.
    void CreateImplicitSurfaces() {
        const D3DPRESENT_PARAMETERS& p = d.m_params;
        CGfxSurface* back = new CGfxSurface(&d, p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat,
                                            D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, p.MultiSampleType,
                                            p.MultiSampleQuality);
        CGfxSurface* depth = nullptr;
        if (p.EnableAutoDepthStencil)
            depth = new CGfxSurface(&d, p.BackBufferWidth, p.BackBufferHeight, p.AutoDepthStencilFormat,
                                    D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, p.MultiSampleType, p.MultiSampleQuality);
        d.SetImplicitSurfaces(back, depth);
        // The creation references are released once the surfaces have been handed to
        // SetImplicitSurfaces.
        back->Release();
        if (depth)
            depth->Release();
    }

    // Windowed mode resizes the window to the back buffer; full screen sets a display mode of that
    // size and refresh rate first.
    void ApplyWindowMode() {
        const D3DPRESENT_PARAMETERS& p = d.m_params;
        if (p.Windowed) {
            SDL_SetWindowFullscreen(window, 0);
            SDL_SetWindowSize(window, int(p.BackBufferWidth), int(p.BackBufferHeight));
        } else {
            SDL_DisplayMode mode{};
            mode.w = int(p.BackBufferWidth);
            mode.h = int(p.BackBufferHeight);
            mode.refresh_rate = int(p.FullScreen_RefreshRateInHz);
            SDL_SetWindowDisplayMode(window, &mode);
            SDL_SetWindowSize(window, mode.w, mode.h);
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
        }
        // D3DPRESENT_INTERVAL_IMMEDIATE turns vertical sync off; every other interval value turns
        // it on with a swap interval of 1.
        SDL_GL_SetSwapInterval(p.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    }

    // Fills zero sizes and formats the way Direct3D does for a windowed device.
    void CompleteParameters(D3DPRESENT_PARAMETERS* p) const {
        // Example: a 1280 x 720 window and a width of 0 give a width of 1280. A window that
        // reports 0 still gives 1.
        if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            if (p->BackBufferWidth == 0)
                p->BackBufferWidth = UINT(std::max(w, 1));
            if (p->BackBufferHeight == 0)
                p->BackBufferHeight = UINT(std::max(h, 1));
        }
        if (p->BackBufferFormat == D3DFMT_UNKNOWN)
            p->BackBufferFormat = D3DFMT_X8R8G8B8;
        if (p->BackBufferCount == 0)
            p->BackBufferCount = 1;
    }

    // Fails with D3DERR_NOTAVAILABLE when no 3.3 core context can be made, or when clip control is
    // missing. On success it builds the fixed objects, fills the parameters, sets the window mode,
    // makes the implicit surfaces and resets all states.
    bool Init(HWND handle, const D3DPRESENT_PARAMETERS& params, HRESULT* result) {
        window = reinterpret_cast<SDL_Window*>(handle);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The window's framebuffer needs no depth: depth surfaces are renderbuffers, and the
        // window only receives Present's blit.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        context = SDL_GL_CreateContext(window);
        if (!context) {
            PlatformLogWarning("Gfx", "no OpenGL 3.3 core context: %s", SDL_GetError());
            *result = D3DERR_NOTAVAILABLE;
            return false;
        }
        SDL_GL_MakeCurrent(window, context);
        // epoxy reports versions as major * 10 + minor (33 for 3.3). Clip control is core from 4.5
        // and needs the ARB extension below that.
        if (epoxy_gl_version() < 33 ||
            (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control"))) {
            PlatformLogWarning("Gfx", "OpenGL %d.%d without clip control", epoxy_gl_version() / 10, epoxy_gl_version() % 10);
            *result = D3DERR_NOTAVAILABLE;
            return false;
        }
        // Upper-left origin with a 0 to 1 depth range gives Direct3D's screen orientation and
        // depth convention. It is also why rows count from the top throughout this file.
        GL(glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE));
        GL(glFrontFace(GL_CW));
        hasAnisotropy = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
        if (hasAnisotropy)
            GL(glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy));
        GLint maxSamples = 0;
        GL(glGetIntegerv(GL_MAX_SAMPLES, &maxSamples));
        resources.SetMaxSamples(maxSamples);
        GL(glGenVertexArrays(1, &vao));
        GL(glBindVertexArray(vao));
        // Each unit keeps its own sampler object for the device's whole lifetime, so FlushSamplers
        // only changes parameters and never rebinds.
        GL(glGenSamplers(GLsizei(GFX_MAX_SAMPLERS), samplers));
        for (UINT i = 0; i < GFX_MAX_SAMPLERS; ++i)
            GL(glBindSampler(i, samplers[i]));
        GL(glGenFramebuffers(1, &drawFbo));
        GL(glGenFramebuffers(1, &readFbo));
        GL(glGenFramebuffers(1, &blitFbo));
        GL(glGenFramebuffers(1, &resolveFbo));
        GL(glGenBuffers(1, &streamVertices));
        gl.BindArrayBuffer(streamVertices);
        GL(glBufferData(GL_ARRAY_BUFFER, STREAM_VERTEX_BYTES, nullptr, GL_STREAM_DRAW));
        GL(glGenBuffers(1, &streamIndices));
        // Defaults of attributes a vertex format leaves out: white diffuse, black specular.
        GL(glVertexAttrib4f(1, 0.0f, 0.0f, 0.0f, 0.0f));
        GL(glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f));
        GL(glVertexAttrib4f(3, 0.0f, 0.0f, 0.0f, 0.0f));
        // Missing texture coordinates read (0, 0, 0, 1).
        for (GLuint i = 4; i < 8; ++i)
            GL(glVertexAttrib4f(i, 0.0f, 0.0f, 0.0f, 1.0f));
        // The device stores a completed copy; the caller's parameters are left unchanged here.
        d.m_params = params;
        CompleteParameters(&d.m_params);
        ApplyWindowMode();
        CreateImplicitSurfaces();
        d.ResetStates();
        *result = D3D_OK;
        return true;
    }

    // Deletes the fixed-function programs and then the context. A null context afterwards makes
    // OnResourceDestroyed skip every OpenGL call.
    void Shutdown() {
        if (!context)
            return;
        fixedPrograms.DeleteAll();
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
};

// ---- CGfxGLDevice --------------------------------------------------------------------------

CGfxGLDevice::CGfxGLDevice() : m_impl(std::make_unique<Impl>(*this)) {}

// The Set calls run while the context still exists, so those objects are released through
// OnResourceDestroyed with real deletes. After Shutdown, the remaining resources only have their
// ProgramInfo freed and their handles cleared.
CGfxGLDevice::~CGfxGLDevice() {
    // Resources still bound go before the context; the base releases the rest without calls.
    for (DWORD stage = 0; stage < GFX_MAX_SAMPLERS; ++stage)
        SetTexture(stage, nullptr);
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
    SetShaderProgram(nullptr);
    m_impl->Shutdown();
    // With the context gone, OnResourceDestroyed returns before freeing ProgramInfo, so it is
    // freed here instead.
    for (CGfxResource* resource : m_resources) {
        if (resource->GetType() == GFX_RTYPE_SHADERPROGRAM)
            delete static_cast<ProgramInfo*>(resource->Native().data);
        resource->Native() = GfxNativeHandles();
    }
}

// Returns null after releasing the half-built device when Init fails, with *result set by Init.
CGfxGLDevice* CGfxGLDevice::Create(HWND window, const D3DPRESENT_PARAMETERS& params, HRESULT* result) {
    CGfxGLDevice* device = new CGfxGLDevice();
    if (!device->m_impl->Init(window, params, result)) {
        device->Release();
        return nullptr;
    }
    // Pass timing is on when the variable is set, non-empty and not "0".
    const char* timing = std::getenv("QUELLRUN_PASS_TIMES");
    device->SetPassTiming(timing && *timing && std::strcmp(timing, "0") != 0);
    return device;
}

// Base validation runs first. The caller's parameters are completed in place, so the caller sees
// the filled sizes and format.
HRESULT CGfxGLDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    const HRESULT check = CGfxDevice::Reset(params);
    if (FAILED(check))
        return check;
    Impl& impl = *m_impl;
    impl.CompleteParameters(params);
    m_params = *params;
    impl.ApplyWindowMode();
    // Drop the old implicit surfaces from the draw framebuffer before they are released.
    SetImplicitSurfaces(nullptr, nullptr);
    impl.gl.BindFramebuffer(impl.drawFbo);
    // No real object has the name ~0, so the next FlushTargets re-attaches both points whatever
    // the new surfaces' names are.
    impl.gl.colorAttachment = ~0u;
    impl.gl.depthAttachment = ~0u;
    impl.CreateImplicitSurfaces();
    ResetStates();
    SetLost(false);
    return D3D_OK;
}

// Copies the back buffer (resolved first if multisampled) to the window's framebuffer, swaps, then
// publishes pass times.
HRESULT CGfxGLDevice::Present(const RECT*, const RECT*, HWND, const void*) {
    if (IsLost())
        return D3DERR_DEVICELOST;
    Impl& impl = *m_impl;
    UINT& calls = impl.calls;
    if (!m_backBuffer)
        return D3DERR_INVALIDCALL;
    BeginPassTime("present");
    impl.BindForReading(m_backBuffer);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl.window, &w, &h);
    const GLint bw = GLint(m_backBuffer->GetWidth()), bh = GLint(m_backBuffer->GetHeight());
    // Framebuffer 0 is the window's own.
    GL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
    // Scissor also limits blits, so it is turned off first to let the whole back buffer reach the
    // window.
    impl.gl.Enable(CGfxGLState::CAP_SCISSOR, false);
    // Our rows run top-down; the window's run bottom-up: flip while copying.
    GL(glBlitFramebuffer(0, 0, bw, bh, 0, h, w, 0, GL_COLOR_BUFFER_BIT, (w == bw && h == bh) ? GL_NEAREST : GL_LINEAR));
    impl.DetachBlitTargets();
    SDL_GL_SwapWindow(impl.window);
    PublishPassTimes();
    return D3D_OK;
}

// Blocks until every queued OpenGL command has completed.
void CGfxGLDevice::FinishWork() {
    UINT& calls = m_impl->calls;
    GL(glFinish());
}

// Reuses a query object from the free list if there is one, and generates a new one otherwise.
unsigned CGfxGLDevice::StartTimerQuery() {
    Impl& impl = *m_impl;
    UINT& calls = impl.calls;
    GLuint query = 0;
    if (!impl.freeQueries.empty()) {
        query = impl.freeQueries.back();
        impl.freeQueries.pop_back();
    } else {
        GL(glGenQueries(1, &query));
    }
    GL(glBeginQuery(GL_TIME_ELAPSED, query));
    return query;
}

// A query of 0 ends nothing.
void CGfxGLDevice::StopTimerQuery(unsigned query) {
    UINT& calls = m_impl->calls;
    if (query)
        GL(glEndQuery(GL_TIME_ELAPSED));
}

// Returns milliseconds, or -1 when the query is 0 or its result is not ready yet. The query goes
// back to the free list either way, so a result that was not ready is lost.
double CGfxGLDevice::TakeTimerQuery(unsigned query) {
    Impl& impl = *m_impl;
    UINT& calls = impl.calls;
    if (!query)
        return -1.0;
    GLuint64 nanoseconds = 0;
    GLint isAvailable = 0;
    GL(glGetQueryObjectiv(query, GL_QUERY_RESULT_AVAILABLE, &isAvailable));
    if (isAvailable)
        GL(glGetQueryObjectui64v(query, GL_QUERY_RESULT, &nanoseconds));
    impl.freeQueries.push_back(query);
    // Example: 2,500,000 nanoseconds return 2.5.
    return isAvailable ? static_cast<double>(nanoseconds) * 1e-6 : -1.0;
}

// Replaces the base's MaxAnisotropy with the driver's maximum, truncated to an integer, or 1
// without the extension.
HRESULT CGfxGLDevice::GetDeviceCaps(D3DCAPS9* caps) {
    const HRESULT hr = CGfxDevice::GetDeviceCaps(caps);
    if (SUCCEEDED(hr))
        caps->MaxAnisotropy = m_impl->hasAnisotropy ? DWORD(m_impl->maxAnisotropy) : 1;
    return hr;
}

// Fails on unknown flags, on rectangles given as null with a non-zero count, or on depth or
// stencil clears without a depth surface.
HRESULT CGfxGLDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    if ((count > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthStencil)
        return D3DERR_INVALIDCALL;
    Impl& impl = *m_impl;
    UINT& calls = impl.calls;
    // The flags stay set: the next draw still re-derives what depends on the targets.
    impl.FlushTargets();
    impl.FlushViewport();
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) {
        const D3DXCOLOR c(color);
        GL(glClearColor(c.r, c.g, c.b, c.a));
        // The clear obeys the colour mask, so a partial mask is widened to all channels first.
        // Setting DIRTY_RENDER makes the next draw restore the state's own mask.
        if (!(impl.gl.colorMask[0] && impl.gl.colorMask[1] && impl.gl.colorMask[2] && impl.gl.colorMask[3])) {
            GL(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
            std::fill(std::begin(impl.gl.colorMask), std::end(impl.gl.colorMask), GL_TRUE);
            m_dirty |= DIRTY_RENDER;
        }
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        // The depth write mask affects clears as well, so it is forced on the same way.
        GL(glClearDepth(std::clamp(z, 0.0f, 1.0f)));
        if (!impl.gl.depthMask) {
            GL(glDepthMask(impl.gl.depthMask = GL_TRUE));
            m_dirty |= DIRTY_RENDER;
        }
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    // Surfaces without stencil skip the stencil clear, and this is not reported as an error.
    if ((flags & D3DCLEAR_STENCIL) && m_depthStencil->GetFormat() == D3DFMT_D24S8) {
        GL(glClearStencil(GLint(stencil)));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // Direct3D clears the viewport, or the given rectangles within it.
    const D3DVIEWPORT9& vp = m_viewport;
    // Clips each rectangle to the viewport and skips it if nothing is left. Example: viewport (0,
    // 0, 800, 600) and rectangle (700, 500, 900, 700) clear (700, 500)-(800, 600).
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        x1 = std::max<LONG>(x1, LONG(vp.X));
        y1 = std::max<LONG>(y1, LONG(vp.Y));
        x2 = std::min<LONG>(x2, LONG(vp.X + vp.Width));
        y2 = std::min<LONG>(y2, LONG(vp.Y + vp.Height));
        if (x2 <= x1 || y2 <= y1)
            return;
        // A rectangle covering the whole target clears without scissoring.
        const bool whole = x1 == 0 && y1 == 0 && UINT(x2) == impl.targetWidth && UINT(y2) == impl.targetHeight;
        impl.gl.Enable(CGfxGLState::CAP_SCISSOR, !whole);
        if (!whole)
            GL(glScissor(x1, y1, x2 - x1, y2 - y1));
        GL(glClear(bits));
    };
    if (bits) {
        if (count == 0)
            clearRect(LONG(vp.X), LONG(vp.Y), LONG(vp.X + vp.Width), LONG(vp.Y + vp.Height));
        for (DWORD i = 0; i < count; ++i)
            clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    // Scissoring is left off because no other code in this file turns it on for draws.
    impl.gl.Enable(CGfxGLState::CAP_SCISSOR, false);
    return D3D_OK;
}

// Zero primitives succeed at once, even without a stream. Otherwise the vertices the primitives
// need must fit in the bound stream.
HRESULT CGfxGLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    if (!m_stream || primitiveCount == 0)
        return primitiveCount == 0 ? D3D_OK : D3DERR_INVALIDCALL;
    if (!StreamHolds(startVertex, PrimitiveVertexCount(type, primitiveCount)))
        return D3DERR_INVALIDCALL;
    Impl& impl = *m_impl;
    UINT& calls = impl.calls;
    // The buffer is looked up before Prepare, and attributes are set after it, which needs
    // Prepare's flushes already done.
    const GLuint vb = impl.resources.EnsureBuffer(m_stream, GL_ARRAY_BUFFER);
    if (!impl.Prepare())
        return D3DERR_INVALIDCALL;
    impl.SetupAttributes(vb, m_streamOffset, m_streamStride, m_fvf);
    GL(glDrawArrays(PrimitiveMode(type), GLint(startVertex), GLsizei(PrimitiveVertexCount(type, primitiveCount))));
    ++m_stats.drawCalls;
    return D3D_OK;
}

// minIndex and numVertices are not used; baseVertex is added to every index by the draw call
// itself.
HRESULT CGfxGLDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT, UINT startIndex,
                                           UINT primitiveCount) {
    if (!m_stream || !m_indices)
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0)
        return D3D_OK;
    Impl& impl = *m_impl;
    UINT& calls = impl.calls;
    // Index buffers of any format other than INDEX32 are read as 16-bit.
    const UINT indexSize = m_indices->GetFormat() == D3DFMT_INDEX32 ? 4 : 2;
    const UINT indexCount = PrimitiveVertexCount(type, primitiveCount);
    if (!IndicesHold(startIndex, indexCount))
        return D3DERR_INVALIDCALL;
    const GLuint vb = impl.resources.EnsureBuffer(m_stream, GL_ARRAY_BUFFER);
    const GLuint ib = impl.resources.EnsureBuffer(m_indices, GL_ELEMENT_ARRAY_BUFFER);
    if (!impl.Prepare())
        return D3DERR_INVALIDCALL;
    impl.SetupAttributes(vb, m_streamOffset, m_streamStride, m_fvf);
    impl.gl.BindElementBuffer(ib);
    // The index offset is in bytes. Example: startIndex 30 with 16-bit indices starts at byte 60.
    GL(glDrawElementsBaseVertex(PrimitiveMode(type), GLsizei(indexCount),
                                indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                reinterpret_cast<const void*>(uintptr_t(startIndex) * indexSize), baseVertex));
    ++m_stats.drawCalls;
    return D3D_OK;
}

// Copies the vertices into the streaming buffer and draws from there.
HRESULT CGfxGLDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
    if (!vertices || stride == 0)
        return D3DERR_INVALIDCALL;
    // The stream is unbound, as Direct3D does after a user-pointer draw, even when zero primitives
    // are drawn.
    SetStreamSource(0, nullptr, 0, 0);
    if (primitiveCount == 0)
        return D3D_OK;
    Impl& impl = *m_impl;
    UINT& calls = impl.calls;
    if (!impl.Prepare())
        return D3DERR_INVALIDCALL;
    const GLsizeiptr bytes = GLsizeiptr(PrimitiveVertexCount(type, primitiveCount)) * stride;
    const GLsizeiptr at = impl.Stream(impl.streamVertices, GL_ARRAY_BUFFER, STREAM_VERTEX_BYTES,
                                      impl.streamVertexUsed, vertices, bytes);
    // The streamed vertices start at byte at. That start goes into the attribute pointers, so the
    // draw itself starts at vertex 0.
    impl.SetupAttributes(impl.streamVertices, UINT(at), stride, m_fvf);
    GL(glDrawArrays(PrimitiveMode(type), 0, GLsizei(PrimitiveVertexCount(type, primitiveCount))));
    ++m_stats.drawCalls;
    return D3D_OK;
}

// Both the vertices and the indices are streamed. The indices stay relative to the start of the
// vertex data.
HRESULT CGfxGLDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                             UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                             const void* vertices, UINT stride) {
    if (!vertices || !indices || stride == 0 || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
    if (primitiveCount == 0)
        return D3D_OK;
    Impl& impl = *m_impl;
    UINT& calls = impl.calls;
    if (!impl.Prepare())
        return D3DERR_INVALIDCALL;
    const UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    const UINT indexCount = PrimitiveVertexCount(type, primitiveCount);
    // Everything up to the last vertex used is copied, including the minIndex vertices before the
    // range. Example: minIndex 2, numVertices 4 and stride 24 copy 144 bytes.
    const GLsizeiptr vertexBytes = GLsizeiptr(minIndex + numVertices) * stride;
    const GLsizeiptr at = impl.Stream(impl.streamVertices, GL_ARRAY_BUFFER, STREAM_VERTEX_BYTES,
                                      impl.streamVertexUsed, vertices, vertexBytes);
    impl.SetupAttributes(impl.streamVertices, UINT(at), stride, m_fvf);
    const GLsizeiptr indexAt = impl.Stream(impl.streamIndices, GL_ELEMENT_ARRAY_BUFFER, STREAM_INDEX_BYTES,
                                           impl.streamIndexUsed, indices, GLsizeiptr(indexCount) * indexSize);
    GL(glDrawElements(PrimitiveMode(type), GLsizei(indexCount), indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                      reinterpret_cast<const void*>(uintptr_t(indexAt))));
    ++m_stats.drawCalls;
    return D3D_OK;
}

// Both surfaces must be render targets, must differ, and the source must not be a depth format.
// Null rectangles mean the whole surface.
HRESULT CGfxGLDevice::StretchRect(CGfxSurface* source, const RECT* sourceRect, CGfxSurface* dest,
                                  const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    if (!source || !dest || source == dest || !(dest->GetUsage() & D3DUSAGE_RENDERTARGET) ||
        !(source->GetUsage() & D3DUSAGE_RENDERTARGET) || IsDepthFormat(source->GetFormat()))
        return D3DERR_INVALIDCALL;
    const RECT srcAll = {0, 0, LONG(source->GetWidth()), LONG(source->GetHeight())};
    const RECT dstAll = {0, 0, LONG(dest->GetWidth()), LONG(dest->GetHeight())};
    const RECT& s = sourceRect ? *sourceRect : srcAll;
    const RECT& t = destRect ? *destRect : dstAll;
    // A rectangle must be non-empty and lie inside its surface. Example: right 801 on an 800-wide
    // surface fails.
    auto inside = [](const RECT& r, const RECT& all) {
        return r.left >= 0 && r.top >= 0 && r.right <= all.right && r.bottom <= all.bottom && r.left < r.right &&
               r.top < r.bottom;
    };
    if (!inside(s, srcAll) || !inside(t, dstAll))
        return D3DERR_INVALIDCALL;
    Impl& impl = *m_impl;
    UINT& calls = impl.calls;
    // Scissoring would clip the blit, so it is turned off first.
    impl.gl.Enable(CGfxGLState::CAP_SCISSOR, false);
    impl.BindForReading(source);
    GL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, impl.blitFbo));
    impl.resources.AttachColor(GL_DRAW_FRAMEBUFFER, dest);
    // Both sides keep row 0 at the top, so rectangles copy without flipping. A copy of equal
    // size samples every source pixel at its centre, where linear filtering gives the pixel
    // itself: asking for nearest gives the same picture, and lets the driver copy memory
    // instead of drawing (on llvmpipe 0.1 ms against 3.3 ms for a 1024 x 768 frame).
    const bool isScaled = s.right - s.left != t.right - t.left || s.bottom - s.top != t.bottom - t.top;
    const bool isLinear = isScaled && filter != D3DTEXF_POINT && filter != D3DTEXF_NONE;
    GL(glBlitFramebuffer(s.left, s.top, s.right, s.bottom, t.left, t.top, t.right, t.bottom, GL_COLOR_BUFFER_BIT,
                         isLinear ? GL_LINEAR : GL_NEAREST));
    impl.DetachBlitTargets();
    return D3D_OK;
}

// Copies a render target into a system-memory surface of the same size, whose format has four
// bytes per pixel, as BGRA bytes.
HRESULT CGfxGLDevice::GetRenderTargetData(CGfxSurface* renderTarget, CGfxSurface* dest) {
    if (!renderTarget || !dest || dest->Memory().empty() || renderTarget->GetWidth() != dest->GetWidth() ||
        renderTarget->GetHeight() != dest->GetHeight() || GfxFormatBytesPerPixel(dest->GetFormat()) != 4 ||
        !(renderTarget->GetUsage() & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    Impl& impl = *m_impl;
    UINT& calls = impl.calls;
    impl.BindForReading(renderTarget);
    // An alignment of 1 packs the rows with no padding; each row is exactly width times 4 bytes.
    GL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GL(glReadPixels(0, 0, GLsizei(dest->GetWidth()), GLsizei(dest->GetHeight()), GL_BGRA, GL_UNSIGNED_BYTE,
                    dest->Memory().data()));
    impl.DetachBlitTargets();
    return D3D_OK;
}

// On any failure, the base's program object is released and *program is set back to null, with the
// reason written to *errors when given.
HRESULT CGfxGLDevice::CreateShaderProgram(const GfxShaderProgramDesc& desc, CGfxShaderProgram** program,
                                          std::string* errors) {
    HRESULT hr = CGfxDevice::CreateShaderProgram(desc, program, errors);
    if (FAILED(hr))
        return hr;
    Impl& impl = *m_impl;
    UINT& calls = impl.calls;
    std::string vertex = desc.vertexSource;
    if (!PatchHalfPixel(vertex)) {
        if (errors)
            *errors = "vertex shader has no main function";
        (*program)->Release();
        *program = nullptr;
        return D3DERR_INVALIDCALL;
    }
    std::string log;
    const GLuint name = impl.linker.Link(vertex, desc.fragmentSource, &log);
    if (!name) {
        if (errors)
            *errors = log;
        (*program)->Release();
        *program = nullptr;
        return D3DERR_INVALIDCALL;
    }
    ProgramInfo* info = new ProgramInfo();
    GfxNativeHandles& native = (*program)->Native();
    native.object = name;
    native.data = info;
    // If the linker drops the uniform, the location is -1 and FlushShaderProgram never uploads an
    // offset.
    info->halfPixel = GL(glGetUniformLocation(name, "qr_HalfPixel"));
    impl.gl.UseProgram(name);
    // Sampler uniforms are set once here, since they belong to the program. Stages past the last
    // unit are clamped to it, and names the program lacks are skipped.
    for (const GfxShaderSampler& sampler : desc.samplers) {
        const GLint location = GL(glGetUniformLocation(name, sampler.name.c_str()));
        if (location >= 0)
            GL(glUniform1i(location, GLint(std::min<DWORD>(sampler.stage, GFX_MAX_SAMPLERS - 1))));
    }
    // The buffer is created only when the program declares the named block. It is sized to the
    // block and filled from the constants on each draw that follows a constant change.
    if (desc.uniformBlockSize > 0) {
        const GLuint block = GL(glGetUniformBlockIndex(name, desc.uniformBlockName.c_str()));
        if (block != GL_INVALID_INDEX) {
            GL(glUniformBlockBinding(name, block, 0));
            GL(glGenBuffers(1, &info->ubo));
            GL(glBindBuffer(GL_UNIFORM_BUFFER, info->ubo));
            // glBindBuffer above moved the generic uniform binding outside the cache. ~0 matches
            // no buffer, so the next FlushShaderProgram binds again.
            impl.gl.uniformBuffer = ~0u;
            GL(glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(desc.uniformBlockSize), nullptr, GL_DYNAMIC_DRAW));
        }
    }
    return D3D_OK;
}

// Copies the unlocked byte range from the buffer's memory into its OpenGL buffer. A buffer not yet
// created, or an empty range, is skipped.
void CGfxGLDevice::OnBufferUnlocked(CGfxBuffer* buffer, UINT offset, UINT size, DWORD flags) {
    GfxNativeHandles& native = buffer->Native();
    if (!native.object || size == 0)
        return;   // created with the memory copy at first use
    Impl& impl = *m_impl;
    UINT& calls = impl.calls;
    const bool isVertex = buffer->GetType() == D3DRTYPE_VERTEXBUFFER;
    const GLenum target = isVertex ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
    if (isVertex)
        impl.gl.BindArrayBuffer(native.object);
    else
        impl.gl.BindElementBuffer(native.object);
    if (flags & D3DLOCK_DISCARD) {
        // Discard: the old contents may still feed queued draws. Invalidating the buffer as it
        // is mapped lets the driver hand out fresh storage only while the old one is in use;
        // orphaning with glBufferData made, and cleared, a whole new store at every lock (the
        // render block locks its 3 MB pair every frame), which cost a software rasteriser a
        // large share of the frame's own thread.
        void* mapped = GL(glMapBufferRange(target, GLintptr(offset), GLsizeiptr(size),
                                           GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
        if (mapped) {
            std::memcpy(mapped, buffer->GetData() + offset, size);
            // glUnmapBuffer returns false when the mapped contents were lost. In that case the
            // store is orphaned and the range uploaded with glBufferSubData.
            if (GL(glUnmapBuffer(target)))
                return;
        }
        // Not mapped, or its contents lost while mapped: orphan and upload instead.
        GL(glBufferData(target, GLsizeiptr(buffer->GetSize()), nullptr, GL_DYNAMIC_DRAW));
    }
    // Without discard, only the locked range is overwritten.
    GL(glBufferSubData(target, GLintptr(offset), GLsizeiptr(size), buffer->GetData() + offset));
}

// A level of UINT(-1) means the texture's LOD changed, which becomes the base mip level. Any other
// level is uploaded from memory. DIRTY_TEXTURES then makes the next draw rebind the stages.
void CGfxGLDevice::OnTextureLevelUnlocked(CGfxBaseTexture* texture, UINT face, UINT level) {
    GfxNativeHandles& native = texture->Native();
    if (!native.object)
        return;
    Impl& impl = *m_impl;
    UINT& calls = impl.calls;
    const GLenum target = CGfxGLResources::TextureTarget(texture);
    impl.gl.BindForEditing(target, native.object);
    if (level == UINT(-1))
        GL(glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, GLint(texture->GetLOD())));
    else
        impl.resources.UploadLevel(texture, face, level);
    m_dirty |= DIRTY_TEXTURES;
}

// Deletes the resource's OpenGL objects and clears every cached binding or attachment that names
// them, so a later object reusing the name is not mistaken for a cached one.
void CGfxGLDevice::OnResourceDestroyed(CGfxResource* resource) {
    CGfxDevice::OnResourceDestroyed(resource);
    GfxNativeHandles& native = resource->Native();
    Impl& impl = *m_impl;
    // Nothing is deleted without a context or without native handles.
    if (!impl.context || (!native.object && !native.data))
        return;
    UINT& calls = impl.calls;
    CGfxGLState& gl = impl.gl;
    switch (resource->GetType()) {
    case D3DRTYPE_VERTEXBUFFER:
    case D3DRTYPE_INDEXBUFFER:
        if (gl.arrayBuffer == native.object)
            gl.arrayBuffer = 0;
        if (gl.elementBuffer == native.object)
            gl.elementBuffer = 0;
        // ~0 forces the next SetupAttributes to re-specify the pointers even if a new buffer gets
        // the same name.
        if (gl.attribBuffer == native.object)
            gl.attribBuffer = ~0u;
        GL(glDeleteBuffers(1, &native.object));
        break;
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_CUBETEXTURE:
        for (UINT i = 0; i <= GFX_MAX_SAMPLERS; ++i) {
            if (gl.texture2D[i] == native.object)
                gl.texture2D[i] = 0;
            if (gl.textureCube[i] == native.object)
                gl.textureCube[i] = 0;
        }
        // A texture in use as the colour attachment is detached, and DIRTY_TARGETS set, so the
        // next draw attaches the current target again.
        if (gl.colorAttachment == native.object && gl.colorTarget != GL_RENDERBUFFER) {
            impl.gl.BindFramebuffer(impl.drawFbo);
            GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0));
            gl.colorAttachment = 0;
            gl.colorTarget = GL_RENDERBUFFER;
            m_dirty |= DIRTY_TARGETS;
        }
        GL(glDeleteTextures(1, &native.object));
        break;
    case D3DRTYPE_SURFACE:
        // Only surfaces backed by their own renderbuffer have an object to delete; surfaces inside
        // a texture go with that texture.
        if (native.extra == CGfxGLResources::KIND_RENDERBUFFER) {
            impl.gl.BindFramebuffer(impl.drawFbo);
            if (gl.colorAttachment == native.object && gl.colorTarget == GL_RENDERBUFFER) {
                GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0));
                gl.colorAttachment = 0;
                m_dirty |= DIRTY_TARGETS;
            }
            if (gl.depthAttachment == native.object) {
                GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0));
                gl.depthAttachment = 0;
                m_dirty |= DIRTY_TARGETS;
            }
            GL(glDeleteRenderbuffers(1, &native.object));
        }
        break;
    default:
        // Clears the current-program and uniform-buffer caches when they name this program, then
        // deletes its buffer, its program object and its ProgramInfo.
        if (resource->GetType() == GFX_RTYPE_SHADERPROGRAM) {
            ProgramInfo* info = static_cast<ProgramInfo*>(native.data);
            if (gl.program == native.object)
                gl.program = 0;
            if (info && info->ubo) {
                if (gl.uniformBuffer == info->ubo)
                    gl.uniformBuffer = 0;
                GL(glDeleteBuffers(1, &info->ubo));
            }
            if (native.object)
                GL(glDeleteProgram(native.object));
            delete info;
        }
        break;
    }
    // Clearing the handles lets a later destroy call or the destructor skip this resource.
    native = GfxNativeHandles();
}
