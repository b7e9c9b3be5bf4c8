// One frame of 2,000 batches of 100 lit, textured triangles, with texture, material, world
// and blend changes between batches (and a few states set again to the value they have,
// which must not reach OpenGL), drawn two ways in the same run:
// - through the device layer, as the engine draws;
// - the baseline: the same frame straight through OpenGL, in a context of its own, with a
//   hand-written program that computes what the device's fixed-function program computes for
//   these states, and each state change sent once, the way a renderer written for OpenGL would.
// Frames of the two alternate, so the machine's noise falls on both alike. Each frame ends
// with glFinish, so the software rasteriser's deferred work is counted where it was caused.
// Reports milliseconds per frame and OpenGL calls per draw of both, and the device's figures
// as ratios to the baseline's.
//
// Time is this thread's processor time, and Mesa's software rasteriser is asked to work on
// the calling thread (LP_NUM_THREADS=0): every cost of a frame, driver and rasterising
// included, then lands on the one clock, and other work on a shared machine does not.
// Runs headless: SDL_VIDEODRIVER=offscreen is set when nothing else is; so is LP_NUM_THREADS.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Gfx/GfxDirect3D.h"
#include "Platform/Math/D3DXMath.h"

namespace {

// Each frame draws BATCHES draws of TRIANGLES triangles, so 2000 × 100 = 200,000 triangles per
// frame on each path.
constexpr int BATCHES = 2000;
constexpr int TRIANGLES = 100;
// Both paths render at this size: the device's window and back buffer, and the baseline's window,
// renderbuffers, viewport and half-pixel offset.
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int TEXTURES = 4;
constexpr int MATERIALS = 3;

// Both paths read this one layout of 48 bytes: x at offset 0, the normal at 12, specular at 28 and
// u0 at 32. The baseline's attribute offsets come from offsetof, and the device is given 0x2d2 as
// the vertex format with a stride of sizeof(Vertex), so a field added or moved here must agree
// with both.
struct Vertex {
    float x, y, z, nx, ny, nz;
    DWORD diffuse, specular;
    float u0, v0, u1, v1;
};

// Everything both paths draw.
struct SScene {
    // Three vertices per triangle with no sharing, so there are 300 vertices and the index list is
    // simply 0 to 299.
    std::vector<Vertex> vertices;
    std::vector<WORD> indices;
    // Fields not set in the constructor, such as Emissive here and each light's Specular and
    // Ambient, stay zero.
    D3DMATERIAL9 materials[MATERIALS] = {};
    D3DLIGHT9 lights[2] = {};
    // Both paths use one view and one projection for the whole run. The baseline relies on this to
    // place the lights in view space once.
    D3DXMATRIX view, projection;
    std::vector<D3DXMATRIX> worlds;

    SScene() {
        // 100 small triangles scattered over a unit square, shared by every batch; the batches
        // lie 40 units away, so each covers a few pixels and the figure measures the per-batch
        // cost rather than the software rasteriser's fill rate.
        for (int i = 0; i < TRIANGLES; ++i) {
            // This lays the triangles on a 10 × 10 grid. For example, i = 23 puts corner a at x =
            // 3 × 0.1 − 0.5 = −0.2 and y = 2 × 0.1 − 0.5 = −0.3.
            const float x = float(i % 10) * 0.1f - 0.5f, y = float(i / 10) * 0.1f - 0.5f;
            // The normal (0, 0, −1) faces the eye, which sits on −z. The diffuse is white but
            // unused, because the material supplies diffuse on both paths, and the vertex specular
            // of 0 scales the specular term.
            const Vertex a = {x, y, 0, 0, 0, -1, 0xffffffff, 0, 0, 0, 0, 0};
            Vertex b = a, c = a;
            // Corner b lies 0.08 to the right of a and corner c lies 0.08 below it, with texture
            // coordinates 1 on the corner that moved.
            b.x += 0.08f, b.u0 = 1;
            c.y -= 0.08f, c.v0 = 1;
            for (const Vertex& v : {a, b, c}) {
                indices.push_back(WORD(vertices.size()));
                vertices.push_back(v);
            }
        }
        for (int m = 0; m < MATERIALS; ++m) {
            // This gives material m a green of 0, 0.5 or 1.0, so each change of material alters
            // the lit colour.
            materials[m].Diffuse = D3DXCOLOR(1.0f, 0.5f * float(m), 1.0f, 1.0f);
            materials[m].Ambient = D3DXCOLOR(0.2f, 0.2f, 0.2f, 1.0f);
            materials[m].Specular = D3DXCOLOR(0.3f, 0.3f, 0.3f, 1.0f);
            materials[m].Power = 10.0f;
        }
        D3DLIGHT9& sun = lights[0];
        sun.Type = D3DLIGHT_DIRECTIONAL;
        sun.Diffuse = D3DXCOLOR(1.0f, 1.0f, 0.9f, 1.0f);
        sun.Direction = D3DXVECTOR3(0.3f, -0.5f, 0.8f);
        D3DLIGHT9& lamp = lights[1];
        lamp.Type = D3DLIGHT_POINT;
        lamp.Diffuse = D3DXCOLOR(1.0f, 0.2f, 0.2f, 1.0f);
        // In view space the lamp lies at (0, 0, 1), 42 to 49 units from the batches, which is
        // inside its Range of 50. With Attenuation0 = 1 and the other terms 0, its attenuation is
        // 1.
        lamp.Position = D3DXVECTOR3(0.0f, 0.0f, -2.0f);
        lamp.Range = 50.0f;
        lamp.Attenuation0 = 1.0f;

        const D3DXVECTOR3 eye(0, 0, -3), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // The projection has a vertical field of view of 1 radian, a 4:3 aspect, a near plane at
        // 0.1 and a far plane at 100, so depths of 40 to 46 lie well inside the frustum.
        D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 4.0f / 3.0f, 0.1f, 100.0f);
        worlds.resize(BATCHES);
        // The batches form a 40-wide grid whose depth cycles over seven values. For example, b =
        // 123 is translated to (3 × 0.05 − 1, 3 × 0.04 − 1, 4 + 40) = (−0.85, −0.88, 44).
        for (int b = 0; b < BATCHES; ++b)
            D3DXMatrixTranslation(&worlds[b], float(b % 40) * 0.05f - 1.0f, float(b / 40) * 0.04f - 1.0f,
                                  float(b % 7) + 40.0f);
    }

    // The texture changes every 3 batches, the material every 5, and blending every 50. For
    // example, batch 7 uses texture 2 and material 1 without blending, and batch 60 is blended
    // because 60 / 50 = 1 is odd.
    static int TextureOf(int batch) { return (batch / 3) % TEXTURES; }
    static int MaterialOf(int batch) { return (batch / 5) % MATERIALS; }
    static bool IsBlended(int batch) { return (batch / 50) % 2 != 0; }
    // Every level of texture t holds this byte.
    static int TexelByte(int t) { return 0x40 * (t + 1) - 1; }
};

// Milliseconds of processor time this thread has used.
double ThreadMs() {
    timespec now{};
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's processor time, so time spent blocked or
    // lost to other processes is not counted.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// The figures for one frame of one path: processor milliseconds, backend OpenGL calls counted by
// that path, and draws issued.
struct SFigures {
    double ms = 0.0;
    uint64_t calls = 0;
    uint64_t draws = 0;
};

// ---- The device layer ------------------------------------------------------------------------

class CDevicePath {
public:
    bool Init(const SScene& scene) {
        m_window = GfxCreateHiddenWindow(WIDTH, HEIGHT);
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (!m_window || !m_d3d)
            return false;
        D3DPRESENT_PARAMETERS p = GfxWindowedPresentParameters(WIDTH, HEIGHT, m_window);
        if (m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_device) !=
            D3D_OK)
            return false;
        // The device leaves its context current. Keeping it lets MakeCurrent switch back after the
        // baseline has made its own context current on this thread.
        m_context = SDL_GL_GetCurrentContext();

        m_device->CreateVertexBuffer(UINT(scene.vertices.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, 0x2d2,
                                     D3DPOOL_MANAGED, &m_vb, nullptr);
        // The size is count × 2 because the WORD indices are 16-bit, matching D3DFMT_INDEX16.
        m_device->CreateIndexBuffer(UINT(scene.indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                    D3DPOOL_MANAGED, &m_ib, nullptr);
        void* data = nullptr;
        m_vb->Lock(0, 0, &data, 0);
        std::memcpy(data, scene.vertices.data(), scene.vertices.size() * sizeof(Vertex));
        m_vb->Unlock();
        m_ib->Lock(0, 0, &data, 0);
        std::memcpy(data, scene.indices.data(), scene.indices.size() * 2);
        m_ib->Unlock();
        for (int t = 0; t < TEXTURES; ++t) {
            // Passing 0 levels asks for a full mip chain, which is 7 levels for 64 × 64 (64 down
            // to 1). The loop below fills every level that GetLevelCount reports.
            m_device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_textures[t], nullptr);
            for (DWORD level = 0; level < m_textures[t]->GetLevelCount(); ++level) {
                D3DLOCKED_RECT locked;
                m_textures[t]->LockRect(level, &locked, nullptr, 0);
                // memset writes one byte over the whole level, so every channel of every texel,
                // alpha included, equals TexelByte(t). This matches the baseline's uploads.
                std::memset(locked.pBits, SScene::TexelByte(t), m_textures[t]->GetLevelByteSize(level));
                m_textures[t]->UnlockRect(level);
            }
        }
        // The lights, view, projection, vertex format, buffers and the states below are set once.
        // Only the per-batch states in Frame change while measuring.
        for (DWORD i = 0; i < 2; ++i) {
            m_device->SetLight(i, &scene.lights[i]);
            m_device->LightEnable(i, TRUE);
        }
        m_device->SetTransform(D3DTS_VIEW, &scene.view);
        m_device->SetTransform(D3DTS_PROJECTION, &scene.projection);
        m_device->SetFVF(0x2d2);
        m_device->SetStreamSource(0, m_vb, 0, sizeof(Vertex));
        m_device->SetIndices(m_ib);
        m_device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
        // Taking diffuse from the material rather than from the vertex is what the baseline's
        // shader reproduces with u_material[0].
        m_device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        // Linear minification, magnification and mip filtering correspond to the baseline's
        // GL_LINEAR_MIPMAP_LINEAR and GL_LINEAR.
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        return true;
    }

    ~CDevicePath() {
        if (m_device) {
            // The baseline's context may be current when this runs, so the device's own context is
            // made current before its objects are unbound and released.
            MakeCurrent();
            // The stream, indices and texture are unbound before their Release calls below, so the
            // device's bindings no longer name them.
            m_device->SetStreamSource(0, nullptr, 0, 0);
            m_device->SetIndices(nullptr);
            m_device->SetTexture(0, nullptr);
        }
        for (CGfxTexture* t : m_textures)
            if (t)
                t->Release();
        if (m_vb)
            m_vb->Release();
        if (m_ib)
            m_ib->Release();
        if (m_device)
            m_device->Release();
        if (m_d3d)
            m_d3d->Release();
        GfxDestroyWindow(m_window);
    }

    void MakeCurrent() { SDL_GL_MakeCurrent(reinterpret_cast<SDL_Window*>(m_window), m_context); }

    // Kept out of line so a profile can attribute the frame to this function. Call counts come
    // from the device's own statistics, taken as differences around the frame.
    [[gnu::noinline]] SFigures Frame(const SScene& scene) {
        const CGfxDevice::Stats before = m_device->GetStats();
        const double start = ThreadMs();
        // Clear, BeginScene, the batches, EndScene and Present all run inside the timed span, so
        // the device's per-frame overhead is measured as well as its per-batch overhead.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        m_device->BeginScene();
        for (int b = 0; b < BATCHES; ++b) {
            m_device->SetTexture(0, m_textures[SScene::TextureOf(b)]);
            m_device->SetMaterial(&scene.materials[SScene::MaterialOf(b)]);
            m_device->SetTransform(D3DTS_WORLD, &scene.worlds[b]);
            // IsBlended yields true or false, which is passed as the state value 1 or 0. Per 2000
            // batches it flips 40 times.
            m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, SScene::IsBlended(b));
            m_device->SetRenderState(D3DRS_ZENABLE, TRUE);   // unchanged: must stay in the device
            // Like ZENABLE, this repeats the value already set from the second batch on. Only real
            // changes should add backend calls.
            m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
            // The draw covers all 300 vertices and 100 triangles, the same ranges as the
            // baseline's 300-index glDrawElements.
            m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(scene.vertices.size()), 0, TRIANGLES);
        }
        m_device->EndScene();
        m_device->Present(nullptr, nullptr, nullptr, nullptr);
        // glFinish runs on the device's context, which is current here, so deferred rasterising
        // falls inside this frame's time.
        glFinish();
        SFigures f;
        f.ms = ThreadMs() - start;
        // Counter differences across the frame exclude any calls made during Init or the warm-up.
        f.calls = m_device->GetStats().backendCalls - before.backendCalls;
        f.draws = m_device->GetStats().drawCalls - before.drawCalls;
        return f;
    }

private:
    // m_window is passed as an HWND and cast to SDL_Window* in MakeCurrent.
    HWND m_window = nullptr;
    CGfxDirect3D* m_d3d = nullptr;
    CGfxDevice* m_device = nullptr;
    SDL_GLContext m_context = nullptr;
    CGfxVertexBuffer* m_vb = nullptr;
    CGfxIndexBuffer* m_ib = nullptr;
    CGfxTexture* m_textures[TEXTURES] = {};
};

// ---- The baseline: straight through OpenGL ---------------------------------------------------

// Direct3D's lighting for these states: per vertex, in view space, material colours from the
// material (diffuse, ambient, emissive) and the vertex's specular colour, a local viewer,
// specular added after the texture stage, which modulates the texture by the lit colour.
const char* const VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 3) in vec4 a_specular;
layout(location = 4) in vec2 a_texCoord;
uniform mat4 u_worldView;
uniform mat3 u_normalMatrix;
uniform mat4 u_projection;
uniform vec2 u_halfPixel;
uniform int u_lightCount;
uniform int u_lightType[2];
uniform vec3 u_lightPosition[2];
uniform vec3 u_lightDirection[2];
uniform vec4 u_lightDiffuse[2];
uniform vec4 u_lightSpecular[2];
uniform vec4 u_lightAmbient[2];
uniform vec4 u_lightAttenuation[2];   // range, a0, a1, a2
uniform vec4 u_material[5];           // diffuse, ambient, specular, emissive, (power)
uniform vec4 u_ambient;
out vec4 v_diffuse;
out vec4 v_specular;
out vec2 v_texCoord;
void main() {
    vec4 viewPosition = u_worldView * vec4(a_position, 1.0);
    gl_Position = u_projection * viewPosition;
    gl_Position.xy += u_halfPixel * gl_Position.w;
    vec3 normal = u_normalMatrix * a_normal;
    vec3 ambientSum = vec3(0.0), diffuseSum = vec3(0.0), specularSum = vec3(0.0);
    vec3 toEye = normalize(-viewPosition.xyz);
    for (int i = 0; i < u_lightCount; ++i) {
        vec3 toLight;
        float attenuation = 1.0;
        if (u_lightType[i] == 3) {
            toLight = -normalize(u_lightDirection[i]);
        } else {
            vec3 d = u_lightPosition[i] - viewPosition.xyz;
            float distance = length(d);
            if (distance > u_lightAttenuation[i].x) continue;
            toLight = distance > 0.0 ? d / distance : vec3(0.0, 0.0, -1.0);
            vec4 a = u_lightAttenuation[i];
            float denominator = a.y + a.z * distance + a.w * distance * distance;
            attenuation = denominator > 0.0 ? 1.0 / denominator : 1.0;
        }
        ambientSum += attenuation * u_lightAmbient[i].rgb;
        float nDotL = max(dot(normal, toLight), 0.0);
        diffuseSum += attenuation * nDotL * u_lightDiffuse[i].rgb;
        vec3 halfway = normalize(toEye + toLight);
        float nDotH = max(dot(normal, halfway), 0.0);
        if (nDotL > 0.0 && nDotH > 0.0)
            specularSum += attenuation * pow(nDotH, u_material[4].x) * u_lightSpecular[i].rgb;
    }
    vec3 lit = u_material[3].rgb + u_material[1].rgb * (u_ambient.rgb + ambientSum) + u_material[0].rgb * diffuseSum;
    v_diffuse = vec4(clamp(lit, 0.0, 1.0), clamp(u_material[0].a, 0.0, 1.0));
    v_specular = vec4(clamp(a_specular.rgb * specularSum, 0.0, 1.0), 0.0);
    v_texCoord = a_texCoord;
}
)";

// The texel is modulated by the lit diffuse colour, then the vertex specular is added. Alpha comes
// from the texel alone, for example 0x3f / 255 ≈ 0.25 for texture 0.
const char* const FRAGMENT_SHADER = R"(#version 330 core
in vec4 v_diffuse;
in vec4 v_specular;
in vec2 v_texCoord;
uniform sampler2D u_texture;
layout(location = 0) out vec4 o_color;
void main() {
    vec4 texel = texture(u_texture, v_texCoord);
    vec3 rgb = clamp(texel.rgb * v_diffuse.rgb, 0.0, 1.0);
    o_color = vec4(clamp(rgb + v_specular.rgb, 0.0, 1.0), clamp(texel.a, 0.0, 1.0));
}
)";

// Every OpenGL call of a frame goes through GL(), which counts it.
#define GL(call) (++m_calls, call)

// The inverse transpose of m's upper 3 x 3, in D3DX memory order.
void NormalMatrix(const D3DXMATRIX& m, float out[9]) {
    // The matrix of cofactors divided by the determinant is the inverse transpose. It is written
    // row by row like D3DX, and OpenGL reads it column by column, the same transposition that lets
    // the row-major D3DX matrices multiply column vectors in the shader. Here the world-view's
    // upper 3 × 3 is the view's rotation, which is the identity because the eye is on −z looking
    // at the origin, so det = 1 and out is the identity.
    const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
    const float cofactors[9] = {e * i - f * h, f * g - d * i, d * h - e * g, c * h - b * i, a * i - c * g,
                                b * g - a * h, b * f - c * e, c * d - a * f, a * e - b * d};
    const float det = a * cofactors[0] + b * cofactors[1] + c * cofactors[2];
    for (int k = 0; k < 9; ++k)
        out[k] = cofactors[k] / det;
}

// Draws the same frame with its own window, context, framebuffer and objects. It keeps a shadow of
// the bound texture, the current material and the blend state so that each change reaches OpenGL
// once.
class CDirectPath {
public:
    bool Init(const SScene& scene) {
        // SDL counts subsystem initialisations, so m_hasVideo records that this one must be
        // balanced by SDL_QuitSubSystem in the destructor.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        m_hasVideo = true;
        m_window = SDL_CreateWindow("baseline", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, WIDTH, HEIGHT,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_window)
            return false;
        // These attributes take effect for the context created below, not for the window already
        // made.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // No depth buffer is requested because depth lives in the framebuffer's renderbuffer and
        // the default framebuffer only receives the blit.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context)
            return false;
        SDL_GL_MakeCurrent(m_window, m_context);
        // Swap interval 0 keeps SDL_GL_SwapWindow from waiting for a vertical blank inside the
        // timed frame.
        SDL_GL_SetSwapInterval(0);
        // epoxy reports version 4.5 as 45. glClipControl, called next, needs 4.5 or
        // GL_ARB_clip_control.
        if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control"))
            return false;
        // Direct3D's conventions, as the device sets them: the same pixels are drawn.
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        // Clockwise faces are front faces and back faces are culled.
        glFrontFace(GL_CW);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // With a source factor of one and a destination factor of zero, enabling blending leaves
        // every pixel unchanged, but the state change still costs its calls.
        glBlendFunc(GL_ONE, GL_ZERO);

        // Drawing goes into this framebuffer: the default framebuffer has no depth, and Frame
        // flips the picture into the window with a blit.
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glGenRenderbuffers(2, m_renderbuffers);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, WIDTH, HEIGHT);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[0]);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, WIDTH, HEIGHT);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
        glViewport(0, 0, WIDTH, HEIGHT);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

        glGenVertexArrays(1, &m_vao);
        glBindVertexArray(m_vao);
        glGenBuffers(2, m_buffers);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scene.vertices.size() * sizeof(Vertex)), scene.vertices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(scene.indices.size() * 2), scene.indices.data(),
                     GL_STATIC_DRAW);
        // Every attribute uses the 48-byte Vertex stride. The element buffer binding above is
        // recorded in the vertex array, so glDrawElements can pass a null offset.
        auto attribute = [](GLuint location, GLint size, GLenum type, GLboolean normalized, size_t offset) {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, size, type, normalized, sizeof(Vertex), reinterpret_cast<const void*>(offset));
        };
        attribute(0, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, x));
        attribute(1, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, nx));
        // A size of GL_BGRA, allowed only with normalized unsigned bytes, reads the four colour
        // bytes in Direct3D's colour order and hands them to the shader as RGBA.
        attribute(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, specular));
        attribute(4, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, u0));

        glGenTextures(TEXTURES, m_textures);
        for (int t = 0; t < TEXTURES; ++t) {
            glBindTexture(GL_TEXTURE_2D, m_textures[t]);
            int level = 0;
            // This uploads 7 levels explicitly, 64, 32, …, 1, each filled with the texture's byte,
            // which matches the device's full chain.
            for (int size = 64; size >= 1; size /= 2, ++level) {
                std::vector<BYTE> texels(size_t(size) * size * 4, BYTE(SScene::TexelByte(t)));
                glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        // The loop leaves the last texture bound, so the shadow starts equal to OpenGL's real
        // binding.
        m_boundTexture = m_textures[TEXTURES - 1];

        if (!BuildProgram())
            return false;
        glUseProgram(m_program);
        // Locations are looked up once. Only world-view, normal matrix and material change per
        // batch, so only those are kept.
        auto at = [&](const char* name) { return glGetUniformLocation(m_program, name); };
        m_worldView = at("u_worldView");
        m_normalMatrix = at("u_normalMatrix");
        m_material = at("u_material");
        glUniform1i(at("u_texture"), 0);
        // The projection is uploaded in D3DX row order without transposing, for the same reason as
        // NormalMatrix.
        glUniformMatrix4fv(at("u_projection"), 1, GL_FALSE, &scene.projection.m[0][0]);
        // Normalised device coordinates span 2 units over 640 columns, so 1 / 640 is half a pixel.
        // Multiplying by w in the shader keeps the shift after the divide. The offset is negative
        // in y because y runs the other way.
        glUniform2f(at("u_halfPixel"), 1.0f / WIDTH, -1.0f / HEIGHT);
        // Global ambient is zero, so only the zero-valued light ambients and the emissive term add
        // to the ambient part.
        glUniform4f(at("u_ambient"), 0.0f, 0.0f, 0.0f, 0.0f);
        // The lights do not move in view space while the view stays.
        GLint types[2];
        float position[2][3], direction[2][3], diffuse[2][4], specular[2][4], ambient[2][4], attenuation[2][4];
        for (int i = 0; i < 2; ++i) {
            const D3DLIGHT9& l = scene.lights[i];
            D3DXVECTOR3 p, d;
            // Positions are transformed with translation and directions without it. For example,
            // the lamp at (0, 0, −2) becomes (0, 0, 1), because the view moves the eye at −3 to
            // the origin.
            D3DXVec3TransformCoord(&p, &l.Position, &scene.view);
            D3DXVec3TransformNormal(&d, &l.Direction, &scene.view);
            // The shader compares this value with 3, the value of D3DLIGHT_DIRECTIONAL. Any other
            // type takes the point-light branch.
            types[i] = GLint(l.Type);
            position[i][0] = p.x, position[i][1] = p.y, position[i][2] = p.z;
            direction[i][0] = d.x, direction[i][1] = d.y, direction[i][2] = d.z;
            std::memcpy(diffuse[i], &l.Diffuse, 16);
            std::memcpy(specular[i], &l.Specular, 16);
            std::memcpy(ambient[i], &l.Ambient, 16);
            // A huge range means the range test never excludes the light, although directional
            // lights skip that branch in the shader anyway.
            attenuation[i][0] = l.Type == D3DLIGHT_DIRECTIONAL ? 1e30f : l.Range;
            attenuation[i][1] = l.Attenuation0;
            attenuation[i][2] = l.Attenuation1;
            attenuation[i][3] = l.Attenuation2;
        }
        glUniform1i(at("u_lightCount"), 2);
        glUniform1iv(at("u_lightType"), 2, types);
        glUniform3fv(at("u_lightPosition"), 2, &position[0][0]);
        glUniform3fv(at("u_lightDirection"), 2, &direction[0][0]);
        glUniform4fv(at("u_lightDiffuse"), 2, &diffuse[0][0]);
        glUniform4fv(at("u_lightSpecular"), 2, &specular[0][0]);
        glUniform4fv(at("u_lightAmbient"), 2, &ambient[0][0]);
        glUniform4fv(at("u_lightAttenuation"), 2, &attenuation[0][0]);
        // Each material is packed as 5 vec4s (diffuse, ambient, specular, emissive, then power in
        // the first slot), so one glUniform4fv call switches it.
        for (int m = 0; m < MATERIALS; ++m) {
            const D3DMATERIAL9& source = scene.materials[m];
            std::memcpy(m_materials[m][0], &source.Diffuse, 16);
            std::memcpy(m_materials[m][1], &source.Ambient, 16);
            std::memcpy(m_materials[m][2], &source.Specular, 16);
            std::memcpy(m_materials[m][3], &source.Emissive, 16);
            m_materials[m][4][0] = source.Power;
        }
        // OpenGL errors persist until read, so this one check catches an error from any setup call
        // above.
        return glGetError() == GL_NO_ERROR;
    }

    ~CDirectPath() {
        if (m_context) {
            // The device's context may be current, so this context is made current before its
            // objects are deleted.
            MakeCurrent();
            glDeleteProgram(m_program);
            glDeleteTextures(TEXTURES, m_textures);
            glDeleteBuffers(2, m_buffers);
            glDeleteVertexArrays(1, &m_vao);
            glDeleteRenderbuffers(2, m_renderbuffers);
            glDeleteFramebuffers(1, &m_fbo);
            SDL_GL_DeleteContext(m_context);
        }
        if (m_window)
            SDL_DestroyWindow(m_window);
        if (m_hasVideo)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void MakeCurrent() { SDL_GL_MakeCurrent(m_window, m_context); }

    // Every counted call goes through GL(); SDL_GL_SwapWindow and glFinish are not counted. In
    // steady state a frame makes 1 clear, 667 texture binds, 399 material uploads (the last
    // material of one frame equals the first of the next), 4000 matrix uploads, 40 blend changes,
    // 2000 draws and 3 present calls: 7110 calls, or about 3.56 per draw.
    [[gnu::noinline]] SFigures Frame(const SScene& scene) {
        m_calls = 0;
        const double start = ThreadMs();
        GL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
        for (int b = 0; b < BATCHES; ++b) {
            const GLuint texture = m_textures[SScene::TextureOf(b)];
            // The comparison happens before the bind so that a batch reusing the bound texture
            // makes no call. The shadow is assigned inside the call.
            if (texture != m_boundTexture)
                GL(glBindTexture(GL_TEXTURE_2D, m_boundTexture = texture));
            const int material = SScene::MaterialOf(b);
            if (material != m_currentMaterial)
                GL(glUniform4fv(m_material, 5, &m_materials[m_currentMaterial = material][0][0]));
            D3DXMATRIX worldView;
            // World times view is computed on the CPU per batch. The device takes world, view and
            // projection separately and computes its own product.
            D3DXMatrixMultiply(&worldView, &scene.worlds[b], &scene.view);
            float normal[9];
            NormalMatrix(worldView, normal);
            GL(glUniformMatrix4fv(m_worldView, 1, GL_FALSE, &worldView.m[0][0]));
            GL(glUniformMatrix3fv(m_normalMatrix, 1, GL_FALSE, normal));
            const bool isBlended = SScene::IsBlended(b);
            // Blend is enabled or disabled only on a flip, which happens at every 50th batch.
            if (isBlended != m_isBlended) {
                if ((m_isBlended = isBlended))
                    GL(glEnable(GL_BLEND));
                else
                    GL(glDisable(GL_BLEND));
            }
            GL(glDrawElements(GL_TRIANGLES, TRIANGLES * 3, GL_UNSIGNED_SHORT, nullptr));
        }
        // Present: the picture goes to the window upside down (rows run top-down here), as the
        // device's does.
        GL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
        // Source rows 0 to HEIGHT go to destination rows HEIGHT to 0, which flips the picture
        // vertically.
        GL(glBlitFramebuffer(0, 0, WIDTH, HEIGHT, 0, HEIGHT, WIDTH, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST));
        SDL_GL_SwapWindow(m_window);
        // The framebuffer is bound again so the next frame's clear and draws land in it rather
        // than in the window.
        GL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo));
        glFinish();
        SFigures f;
        f.ms = ThreadMs() - start;
        f.calls = m_calls;
        // Every batch issues exactly one glDrawElements, so draws is BATCHES.
        f.draws = BATCHES;
        return f;
    }

private:
    // Returns false if either stage fails to compile or the link fails. Deleting the shaders after
    // linking only marks them, and they live on while attached to the program.
    bool BuildProgram() {
        auto compile = [](GLenum stage, const char* source) {
            const GLuint shader = glCreateShader(stage);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            GLint ok = GL_FALSE;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            return ok ? shader : 0u;
        };
        const GLuint vertex = compile(GL_VERTEX_SHADER, VERTEX_SHADER);
        const GLuint fragment = compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
        if (!vertex || !fragment)
            return false;
        m_program = glCreateProgram();
        glAttachShader(m_program, vertex);
        glAttachShader(m_program, fragment);
        glLinkProgram(m_program);
        // glDeleteShader marks each attached shader for deletion, so it is freed once detached
        // from the program or when the program is deleted.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint ok = GL_FALSE;
        glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
        return ok == GL_TRUE;
    }

    bool m_hasVideo = false;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    // m_renderbuffers holds colour then depth, and m_buffers holds vertices then indices, the
    // order in which Init creates them.
    GLuint m_fbo = 0, m_renderbuffers[2] = {}, m_vao = 0, m_buffers[2] = {}, m_textures[TEXTURES] = {};
    GLuint m_program = 0;
    GLint m_worldView = -1, m_normalMatrix = -1, m_material = -1;
    float m_materials[MATERIALS][5][4] = {};
    // These mirror OpenGL's state so Frame skips calls that would set a value already held.
    GLuint m_boundTexture = 0;
    // Starting at −1 makes the first frame upload a material, because no material index equals it.
    int m_currentMaterial = -1;
    // False matches OpenGL's initial state, in which blending is disabled.
    bool m_isBlended = false;
    uint64_t m_calls = 0;
};

#undef GL

// One frame of each path, the device's first. Kept out of line so that an instruction count
// (valgrind --tool=callgrind --toggle-collect='*MeasurePair*') can leave out the warm-up.
[[gnu::noinline]] void MeasurePair(CDevicePath& device, CDirectPath& direct, const SScene& scene, SFigures* d,
                                   SFigures* g) {
    // The two paths own separate contexts on this one thread, so each frame makes its own current
    // first.
    device.MakeCurrent();
    *d = device.Frame(scene);
    direct.MakeCurrent();
    *g = direct.Frame(scene);
}

void BM_LitTexturedBatches(benchmark::State& state) {
    // An overwrite flag of 0 keeps any value already in the environment. These must be set before
    // the device's Init starts SDL's video and the driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    const SScene scene;
    CDevicePath device;
    if (!device.Init(scene)) {
        state.SkipWithError("no device");
        return;
    }
    CDirectPath direct;
    if (!direct.Init(scene)) {
        state.SkipWithError("no OpenGL baseline");
        return;
    }
    // One frame of each before measuring: programs are compiled and textures uploaded on
    // first use.
    device.MakeCurrent();
    // Discarding this pair keeps first-use costs out of the measured frames.
    device.Frame(scene);
    direct.MakeCurrent();
    direct.Frame(scene);

    SFigures deviceSum, directSum;
    // One entry per pair, device time over baseline time.
    std::vector<double> ratios;   // of each pair of frames drawn one after the other
    int frames = 0;
    for (auto _ : state) {
        SFigures d, g;
        MeasurePair(device, direct, scene, &d, &g);
        // Sums of both paths over all measured frames, later divided by the frame count for the
        // milliseconds counters.
        deviceSum.ms += d.ms, deviceSum.calls += d.calls, deviceSum.draws += d.draws;
        directSum.ms += g.ms, directSum.calls += g.calls, directSum.draws += g.draws;
        // A zero baseline time would make the ratio infinite, so that pair is left out of the
        // median but kept in the sums.
        if (g.ms > 0.0)
            ratios.push_back(d.ms / g.ms);
        ++frames;
    }
    // With no frames, no draws or no ratios the counters would divide by zero, so none are
    // reported.
    if (!frames || !deviceSum.draws || !directSum.draws || ratios.empty())
        return;
    // Calls per draw is the total calls over the total draws, not an average of per-frame ratios.
    const double deviceCalls = double(deviceSum.calls) / double(deviceSum.draws);
    const double directCalls = double(directSum.calls) / double(directSum.draws);
    // The median pair: a burst of load on the machine spoils a few pairs, not the figure.
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    state.counters["device_ms"] = deviceSum.ms / frames;
    state.counters["gl_ms"] = directSum.ms / frames;
    state.counters["time_ratio"] = ratios[ratios.size() / 2];
    state.counters["device_calls_per_draw"] = deviceCalls;
    state.counters["gl_calls_per_draw"] = directCalls;
    // This is the device's calls per draw over the baseline's, for example 3.56 on the baseline
    // side of the division as counted above.
    state.counters["calls_ratio"] = deviceCalls / directCalls;
}

}

// The benchmark keeps running pairs for at least 4 seconds and reports its own time in
// milliseconds.
BENCHMARK(BM_LitTexturedBatches)->Unit(benchmark::kMillisecond)->MinTime(4.0);

// This expands to the main function, which parses the benchmark flags and runs the registered
// benchmark.
BENCHMARK_MAIN();
