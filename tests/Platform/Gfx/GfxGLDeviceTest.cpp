// The OpenGL device, drawn headless (offscreen video driver) and read back pixel by pixel.
// One window and one device serve every test; each test starts from default states.
#include "Platform/Gfx/GfxGLDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Gfx/GfxDirect3D.h"
#include "Platform/Gfx/GfxTextureLoader.h"
#include "Platform/Math/D3DXMath.h"

namespace {

// Tests the Direct3D 9-style device and Direct3D object by drawing into a hidden 64 x 48 window
// and copying the render target into system memory to compare pixels. A global gtest environment
// creates the window, the Direct3D object and one device before any test runs, and releases them
// after the last one. The fixture resets that shared device before each test and offers helpers
// that draw pixel-exact screen quads, make stage 0 pass the vertex colour through, build solid
// textures and build a render-to-texture target. Tests cover clears, coverage, culling, lighting,
// fog, texture stages, blending, StretchRect, Reset, discarding locks, state caching, draw bounds,
// shader programs, device loss and pass timing.
constexpr UINT WIDTH = 64;
constexpr UINT HEIGHT = 48;

// Fields are listed in the order the device reads them for FVF_CPVERTEX: position, normal, two
// colours and two texture coordinate pairs. The static_assert below fails on any padding or added
// field, because the stride passed to draws is sizeof this struct.
struct CPVertexData {   // vertex format 0x2d2, 48 bytes
    float x, y, z;
    float nx, ny, nz;
    DWORD diffuse, specular;
    float u0, v0, u1, v1;
};
static_assert(sizeof(CPVertexData) == 48);

// Pre-transformed vertex: x and y are pixel coordinates, with the first row at the top. Every use
// in this file sets rhw to 1, followed by one colour and one texture coordinate pair.
struct ScreenVertex {   // vertex format 0x144, 28 bytes
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
static_assert(sizeof(ScreenVertex) == 28);

// Passed to SetFVF and CreateVertexBuffer. Each one must go with the struct whose size is the
// stride given to the draw: 48 bytes for FVF_CPVERTEX and 28 for FVF_SCREEN.
constexpr DWORD FVF_CPVERTEX = 0x2d2;
constexpr DWORD FVF_SCREEN = 0x144;

// Render states are DWORDs, so float-valued states such as fog start and fog end are passed as the
// float's own 4 bytes. memcpy reinterprets the bits without aliasing the float through a DWORD
// pointer.
DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// Shared by the environment and every test. They are set once in DeviceEnvironment::SetUp and
// released in TearDown, so a test must release whatever it creates and must not release these.
HWND g_window = nullptr;
CGfxDirect3D* g_d3d = nullptr;
CGfxDevice* g_device = nullptr;

// Windowed present parameters for the shared window. Most callers pass 64 x 48; the Reset test
// passes 40 x 30 to resize the back buffer.
D3DPRESENT_PARAMETERS Params(UINT w, UINT h) { return GfxWindowedPresentParameters(w, h, g_window); }

// gtest runs SetUp once before the first test and TearDown once after the last, so every test
// shares one window and one device.
class DeviceEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Set before the window is created so that SDL picks the offscreen video driver; the final
        // 1 overwrites any value already in the process environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        g_window = GfxCreateHiddenWindow(int(WIDTH), int(HEIGHT));
        // A failed assertion returns from SetUp early and leaves the later globals null. The
        // fixture's ASSERT_NE on g_device then fails each test instead of crashing it.
        ASSERT_NE(g_window, nullptr);
        g_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(g_d3d, nullptr);
        D3DPRESENT_PARAMETERS p = Params(WIDTH, HEIGHT);
        // Hardware vertex processing is requested, and the device receives the window and 64 x 48
        // present parameters. Its interface comes back through g_device.
        ASSERT_EQ(g_d3d->CreateDevice(0, D3DDEVTYPE_HAL, g_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &g_device),
                  D3D_OK);
    }
    // The device is released before the Direct3D object that created it, and the window last. The
    // null checks cover a SetUp that stopped early.
    void TearDown() override {
        if (g_device)
            g_device->Release();
        if (g_d3d)
            g_d3d->Release();
        GfxDestroyWindow(g_window);
    }
};

// Registration runs during static initialisation, before main hands control to gtest, which takes
// ownership of the environment. The pointer is kept only so that the initialiser has something to
// initialise.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new DeviceEnvironment);

class GfxGLDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_device, nullptr);
        D3DPRESENT_PARAMETERS p = Params(WIDTH, HEIGHT);
        // Reset also restores the 64 x 48 back buffer without multisampling after tests that
        // changed the size or sample count. Textures, lights and transforms set by earlier tests
        // are gone too.
        ASSERT_EQ(g_device->Reset(&p), D3D_OK);   // every state back at its default
        dev = g_device;
    }

    // The current render target's pixels as 0xAARRGGBB, first row at the top.
    std::vector<DWORD> ReadPixels(CGfxSurface* target = nullptr) {
        // A null target reads the current render target 0. GetRenderTarget adds a reference there,
        // which is released at the end; a surface passed in by the caller is left unreleased.
        CGfxSurface* source = target;
        if (!source)
            dev->GetRenderTarget(0, &source);
        D3DSURFACE_DESC desc;
        source->GetDesc(&desc);
        // Remembered so that At can index rows of this read. At must therefore be applied to the
        // most recent ReadPixels result, or rows of a surface with a different width are misread.
        width = desc.Width;
        CGfxSurface* copy = nullptr;
        // Render targets are not locked directly. GetRenderTargetData copies the target into a
        // system-memory surface of the same size, which can be locked for reading.
        EXPECT_EQ(dev->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr),
                  D3D_OK);
        EXPECT_EQ(dev->GetRenderTargetData(source, copy), D3D_OK);
        D3DLOCKED_RECT locked;
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        std::vector<DWORD> pixels(size_t(desc.Width) * desc.Height);
        // Rows are copied one at a time because locked.Pitch may exceed Width * 4. For 64 pixels,
        // 256 bytes are taken from the start of each pitch-spaced row.
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&pixels[size_t(y) * desc.Width], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                        desc.Width * 4);
        copy->UnlockRect();
        copy->Release();
        if (!target)
            source->Release();
        return pixels;
    }
    DWORD At(const std::vector<DWORD>& pixels, UINT x, UINT y) const { return pixels[size_t(y) * width + x]; }

    // Screen-space quad from (x0, y0) to (x1, y1) in Direct3D pixel coordinates.
    void DrawScreenQuad(float x0, float y0, float x1, float y1, DWORD color, float z = 0.5f) {
        const ScreenVertex quad[4] = {{x1, y0, z, 1.0f, color, 1.0f, 0.0f},
                                      {x1, y1, z, 1.0f, color, 1.0f, 1.0f},
                                      {x0, y0, z, 1.0f, color, 0.0f, 0.0f},
                                      {x0, y1, z, 1.0f, color, 0.0f, 1.0f}};
        dev->SetFVF(FVF_SCREEN);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), D3D_OK);
    }

    // With lighting, depth testing and culling off, and stage 0 selecting the diffuse colour and
    // alpha, each drawn pixel takes the vertex colour exactly. That is what lets tests compare
    // whole DWORDs.
    void UseDiffuseOnly() {
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }

    // A 2x2 managed texture of one colour.
    CGfxTexture* SolidTexture(D3DCOLOR color) {
        CGfxTexture* texture = nullptr;
        EXPECT_EQ(dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, 0);
        for (int i = 0; i < 4; ++i)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + i * 4, &color, 4);
        texture->UnlockRect(0);
        return texture;
    }

    // A 32 x 32 render-target texture drawn green with a red top half, left as render target 0
    // with diffuse-only stage states; its level-0 surface in *surface. Null on failure.
    CGfxTexture* RedOverGreenTarget(CGfxSurface** surface) {
        CGfxTexture* texture = nullptr;
        if (FAILED(dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                      nullptr)))
            return nullptr;
        texture->GetSurfaceLevel(0, surface);
        EXPECT_EQ(dev->SetRenderTarget(0, *surface), D3D_OK);
        // The whole 32 x 32 target is cleared green, then the quad below paints columns 0-31 and
        // rows 0-15 red. Rows 16-31 stay green.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0);
        UseDiffuseOnly();
        DrawScreenQuad(-0.5f, -0.5f, 31.5f, 15.5f, 0xffff0000);
        return texture;
    }

    CGfxDevice* dev = nullptr;
    // Starts at the window width and is overwritten by each ReadPixels call with the width of the
    // surface it read.
    UINT width = WIDTH;
};

// Each of the four 8-bit channels, alpha included, must be within tolerance. For example,
// 0xff7f0000 against 0xff800000 with tolerance 1 passes. A failing channel prints both whole
// colours in hex.
void ExpectColorNear(DWORD got, DWORD want, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int g = int((got >> shift) & 0xff), w = int((want >> shift) & 0xff);
        EXPECT_NEAR(g, w, tolerance) << std::hex << "got 0x" << got << " want 0x" << want;
    }
}

// The clear rectangle {0,0,10,5} excludes its right and bottom edges and is measured from the
// top-left. So (9,4) is red while (10,0) and (0,5) keep the full clear colour.
TEST_F(GfxGLDevice, ClearFillsTheViewportAndRectanglesFromTheTopLeft) {
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff102030, 1.0f, 0), D3D_OK);
    const D3DRECT corner = {0, 0, 10, 5};
    ASSERT_EQ(dev->Clear(1, &corner, D3DCLEAR_TARGET, 0xffff0000, 1.0f, 0), D3D_OK);
    const std::vector<DWORD> pixels = ReadPixels();
    EXPECT_EQ(At(pixels, 0, 0), 0xffff0000u);
    EXPECT_EQ(At(pixels, 9, 4), 0xffff0000u);
    EXPECT_EQ(At(pixels, 10, 0), 0xff102030u);
    EXPECT_EQ(At(pixels, 0, 5), 0xff102030u);
    EXPECT_EQ(At(pixels, WIDTH - 1, HEIGHT - 1), 0xff102030u);
}

// Direct3D clears the depth whatever D3DRS_ZWRITEENABLE holds; OpenGL's depth mask would stop
// the clear, so the device lifts it for the clear and draws afterwards still write no depth.
TEST_F(GfxGLDevice, DepthClearIgnoresTheDepthWriteState) {
    UseDiffuseOnly();
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    // With depth writes still on by default, this quad leaves a depth of 0.5 across the screen.
    DrawScreenQuad(-0.5f, -0.5f, WIDTH - 0.5f, HEIGHT - 0.5f, 0xff00ff00, 0.5f);
    // A draw with depth writes off, so that the device's depth mask is down when the clear comes.
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // At 0.4 the quad passes LESS against 0.5 but writes nothing, so the depth stays 0.5 and the
    // device's depth mask is left down.
    DrawScreenQuad(-0.5f, -0.5f, WIDTH - 0.5f, HEIGHT - 0.5f, 0xff00ff00, 0.4f);
    // If this clear were blocked by the mask, the depth would stay 0.5 and the red quad at 0.5
    // below would fail LESS.
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0), D3D_OK);
    DWORD zWrite = TRUE;
    dev->GetRenderState(D3DRS_ZWRITEENABLE, &zWrite);
    // The depth mask is lifted inside Clear only; the state the application reads back is still
    // FALSE.
    EXPECT_EQ(zWrite, DWORD(FALSE));
    // Passes only against the cleared depth; writes none, so the farther quad passes too.
    DrawScreenQuad(-0.5f, -0.5f, WIDTH - 0.5f, HEIGHT - 0.5f, 0xffff0000, 0.5f);
    EXPECT_EQ(At(ReadPixels(), 3, 3), 0xffff0000u);
    DrawScreenQuad(-0.5f, -0.5f, WIDTH - 0.5f, HEIGHT - 0.5f, 0xff0000ff, 0.9f);
    EXPECT_EQ(At(ReadPixels(), 3, 3), 0xff0000ffu);
}

// The cases are the whole screen, an interior rectangle, the single pixel (1,1), and a rectangle
// whose last row is the screen's bottom row.
TEST_F(GfxGLDevice, ScreenQuadCoversExactlyThePixelsDirect3DCovers) {
    const struct {
        float x0, y0, x1, y1;   // pixel bounds: covers x0..x1-1, y0..y1-1
    } cases[] = {{0, 0, WIDTH, HEIGHT}, {8, 4, 24, 20}, {1, 1, 2, 2}, {30, 10, 33, 47}};
    UseDiffuseOnly();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
        // Each bound is shifted by half a pixel so that the quad's edges fall between pixel
        // centres, as DrawScreenQuad expects.
        DrawScreenQuad(c.x0 - 0.5f, c.y0 - 0.5f, c.x1 - 0.5f, c.y1 - 0.5f, 0xff00ff00);
        const std::vector<DWORD> pixels = ReadPixels();
        UINT covered = 0, wrong = 0;
        for (UINT y = 0; y < HEIGHT; ++y) {
            for (UINT x = 0; x < WIDTH; ++x) {
                const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                // covered is used only in the failure message. wrong counts both missed pixels
                // inside the rectangle and stray pixels outside it.
                covered += inside;
                wrong += At(pixels, x, y) != (inside ? 0xff00ff00u : 0xff000000u);
            }
        }
        EXPECT_EQ(wrong, 0u) << "of " << covered << " covered pixels";
    }
}

// Both triangles fill the top-left half of the screen, so pixel (4,4) shows whether the triangle
// was drawn. D3DCULL_CCW removes counterclockwise triangles and D3DCULL_CW removes clockwise ones;
// D3DCULL_NONE keeps both.
TEST_F(GfxGLDevice, CullModesRemoveTrianglesByScreenWinding) {
    // Clockwise on screen (y down): top-left, top-right, bottom-left.
    const ScreenVertex clockwise[3] = {{0, 0, 0.5f, 1, 0xffffffff, 0, 0},
                                       {float(WIDTH), 0, 0.5f, 1, 0xffffffff, 0, 0},
                                       {0, float(HEIGHT), 0.5f, 1, 0xffffffff, 0, 0}};
    // Swapping the last two vertices reverses the winding while covering the same pixels.
    const ScreenVertex counterClockwise[3] = {clockwise[0], clockwise[2], clockwise[1]};
    const struct {
        DWORD cull;
        bool isClockwise;
        bool drawn;
    } cases[] = {{D3DCULL_CCW, true, true},  {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false},
                 {D3DCULL_CW, false, true},  {D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true}};
    UseDiffuseOnly();
    dev->SetFVF(FVF_SCREEN);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cull " << c.cull << " clockwise " << c.isClockwise);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
        dev->SetRenderState(D3DRS_CULLMODE, c.cull);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.isClockwise ? clockwise : counterClockwise,
                             sizeof(ScreenVertex));
        EXPECT_EQ(At(ReadPixels(), 4, 4), c.drawn ? 0xffffffffu : 0xff000000u);
    }
}

// Adds a lit, transformed triangle through vertex and index buffers, and a material setter, for
// the fixed-function lighting and fog tests.
class GfxGLDeviceLit : public GfxGLDevice {
protected:
    // An equilateral triangle at z = 5 around the view axis, every vertex 3 from the centre,
    // drawn through managed vertex and index buffers with an orthographic 10 x 10 view. The
    // world is the identity unless given; every vertex has the normal n.
    void DrawTriangle(const D3DXMATRIX* world = nullptr, D3DXVECTOR3 n = D3DXVECTOR3(0.0f, 0.0f, -1.0f)) {
        D3DXMATRIX identity, projection;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixOrthoLH(&projection, 10.0f, 10.0f, 0.0f, 10.0f);
        dev->SetTransform(D3DTS_WORLD, world ? world : &identity);
        dev->SetTransform(D3DTS_VIEW, &identity);
        dev->SetTransform(D3DTS_PROJECTION, &projection);
        const CPVertexData vertices[3] = {{0.0f, 3.0f, 5.0f, n.x, n.y, n.z, 0xffffffff, 0, 0, 0, 0, 0},
                                          {2.598076f, -1.5f, 5.0f, n.x, n.y, n.z, 0xffffffff, 0, 0, 0, 0, 0},
                                          {-2.598076f, -1.5f, 5.0f, n.x, n.y, n.z, 0xffffffff, 0, 0, 0, 0, 0}};
        const WORD indices[3] = {0, 1, 2};
        CGfxVertexBuffer* vb = nullptr;
        CGfxIndexBuffer* ib = nullptr;
        ASSERT_EQ(dev->CreateVertexBuffer(sizeof vertices, D3DUSAGE_WRITEONLY, FVF_CPVERTEX, D3DPOOL_MANAGED, &vb,
                                          nullptr),
                  D3D_OK);
        ASSERT_EQ(dev->CreateIndexBuffer(sizeof indices, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib,
                                         nullptr),
                  D3D_OK);
        void* data = nullptr;
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices, sizeof vertices);
        vb->Unlock();
        ib->Lock(0, 0, &data, 0);
        std::memcpy(data, indices, sizeof indices);
        ib->Unlock();
        dev->SetFVF(FVF_CPVERTEX);
        dev->SetStreamSource(0, vb, 0, sizeof(CPVertexData));
        dev->SetIndices(ib);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Base vertex 0, minimum index 0, three vertices, start index 0 and one triangle.
        EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
        dev->SetStreamSource(0, nullptr, 0, 0);
        dev->SetIndices(nullptr);
        vb->Release();
        ib->Release();
    }

    // Both material sources are set to the material, so the white vertex colour does not replace
    // these colours. Specular and emissive stay zero from the value-initialised struct.
    void SetMaterial(D3DXCOLOR diffuse, D3DXCOLOR ambient) {
        D3DMATERIAL9 material{};
        material.Diffuse = diffuse;
        material.Ambient = ambient;
        dev->SetMaterial(&material);
        dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        dev->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    }
};

// The light shines along (0,-0.6,0.8). With the normal (0,0,-1), the dot product of the normal and
// the reversed direction is 0.8. Diffuse is (0.5,1,1) x (1,0.5,0.25) x 0.8 = (0.4,0.4,0.2), and
// 32/255 of ambient is added. Red and green become 102+32 = 134, and blue 51+32 = 83.
TEST_F(GfxGLDeviceLit, DirectionalLightFollowsTheLightingFormula) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    SetMaterial(D3DXCOLOR(0.5f, 1.0f, 1.0f, 1.0f), D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    dev->SetRenderState(D3DRS_AMBIENT, 0x00202020);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DXCOLOR(1.0f, 0.5f, 0.25f, 1.0f);
    light.Direction = D3DXVECTOR3(0.0f, -0.6f, 0.8f);
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    DrawTriangle();
    // Diffuse = material x light x (N . L) with N . L = 0.8, plus ambient 32/255.
    const float ambient = 32.0f / 255.0f;
    // Adding 0.5 before truncating rounds to the nearest level. ExpectColorNear then allows 2
    // levels for the device's own rounding.
    const DWORD want = D3DCOLOR_ARGB(255, DWORD((0.4f + ambient) * 255 + 0.5f), DWORD((0.4f + ambient) * 255 + 0.5f),
                                     DWORD((0.2f + ambient) * 255 + 0.5f));
    ExpectColorNear(At(ReadPixels(), WIDTH / 2, HEIGHT / 2), want, 2);
}

TEST_F(GfxGLDeviceLit, NormalsFollowTheSurfaceUnderNonUniformScaling) {
    // A normal leaning 45 degrees towards +x, on a world stretched four times along x: the
    // stretched surface faces the viewer more, so the inverse transpose turns the normal to
    // (0.25, 0, -1) and the light along +z gives N . L = 0.970. The world matrix itself
    // would turn it to (4, 0, -1), N . L = 0.243.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    SetMaterial(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
    dev->SetRenderState(D3DRS_AMBIENT, 0);
    // The inverse-transpose normal (0.25,0,-1) has length 1.031. Only after normalising does its
    // dot with (0,0,-1) give 0.9701, which is 247 after rounding.
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    light.Direction = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    D3DXMATRIX stretch;
    D3DXMatrixScaling(&stretch, 4.0f, 1.0f, 1.0f);
    DrawTriangle(&stretch, D3DXVECTOR3(0.7071068f, 0.0f, -0.7071068f));
    const DWORD level = DWORD(0.9701425f * 255.0f + 0.5f);
    ExpectColorNear(At(ReadPixels(), WIDTH / 2, HEIGHT / 2), D3DCOLOR_ARGB(255, level, level, level), 2);
}

// The light at z = 1 is 4 from the triangle's plane at z = 5, and each vertex is 3 off the axis,
// so each vertex is 5 from the light. Attenuation is 1/(a1 x 5) because a0 and a2 are zero. For a1
// = 0.5 that gives 0.8 x 0.4 = 0.32, and for a1 = 0.25 it gives 0.8 x 0.8 = 0.64. A range of 4 is
// shorter than 5, so nothing is lit.
TEST_F(GfxGLDeviceLit, PointLightAttenuatesWithDistanceAndStopsAtItsRange) {
    const struct {
        float range;
        float attenuation1;
        float want;   // every vertex is 5 from the light with N . L = 0.8
    } cases[] = {{10.0f, 0.5f, 0.8f / (0.5f * 5.0f)}, {10.0f, 0.25f, 0.8f / (0.25f * 5.0f)}, {4.0f, 0.5f, 0.0f}};
    // The ambient material is black, so the ambient render state left by Reset adds nothing to
    // these expectations.
    SetMaterial(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << " a1 " << c.attenuation1);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_POINT;
        light.Diffuse = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
        light.Position = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        light.Range = c.range;
        light.Attenuation1 = c.attenuation1;
        // Slot 3 checks that lights other than 0 work. Reset before each test clears lights, so no
        // other light is enabled.
        dev->SetLight(3, &light);
        dev->LightEnable(3, TRUE);
        DrawTriangle();
        const DWORD level = DWORD(c.want * 255.0f + 0.5f);
        ExpectColorNear(At(ReadPixels(), WIDTH / 2, HEIGHT / 2), D3DCOLOR_ARGB(255, level, level, level), 2);
    }
}

TEST_F(GfxGLDeviceLit, SpotLightConeAndSwitchesBetweenLightTypes) {
    // The light sits at z = 1 and shines along +z: every vertex lies 36.9 degrees off its axis
    // (cos 0.8), 5 away, with N . L = 0.8. Point and spot lights alternate on one slot, so
    // each draw must pick up the kind of light the last one set.
    const struct {
        // The same slot is reused case after case, so a stale type or cone would change the next
        // expectation.
        D3DLIGHTTYPE type;
        float thetaDegrees, phiDegrees;   // full cone angles
        float want;
    } cases[] = {
        {D3DLIGHT_POINT, 0.0f, 0.0f, 0.8f},
        {D3DLIGHT_SPOT, 40.0f, 60.0f, 0.0f},     // outside the outer cone (cos 30 = 0.866)
        {D3DLIGHT_SPOT, 90.0f, 100.0f, 0.8f},    // inside the inner cone (cos 45 = 0.707)
        {D3DLIGHT_SPOT, 60.0f, 90.0f, 0.8f * (0.8f - 0.7071068f) / (0.8660254f - 0.7071068f)},   // falloff 1
        {D3DLIGHT_POINT, 40.0f, 60.0f, 0.8f},   // the cone means nothing to a point light
    };
    // In the falloff case, half-angles of 30 and 45 degrees put cos 0.8 between 0.866 and 0.707.
    // (0.8-0.707)/(0.866-0.707) = 0.585, times 0.8 gives 0.468, which is 119 after rounding.
    // Attenuation0 of 1 removes distance falloff in all cases.
    SetMaterial(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " phi " << c.phiDegrees);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        D3DLIGHT9 light{};
        light.Type = c.type;
        light.Diffuse = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
        light.Position = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        light.Direction = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        light.Range = 10.0f;
        light.Attenuation0 = 1.0f;
        light.Theta = D3DXToRadian(c.thetaDegrees);
        light.Phi = D3DXToRadian(c.phiDegrees);
        light.Falloff = 1.0f;
        dev->SetLight(2, &light);
        dev->LightEnable(2, TRUE);
        DrawTriangle();
        const DWORD level = DWORD(c.want * 255.0f + 0.5f);
        ExpectColorNear(At(ReadPixels(), WIDTH / 2, HEIGHT / 2), D3DCOLOR_ARGB(255, level, level, level), 2);
    }
}

// Linear fog keeps (end - z)/(end - start) of the vertex colour. At z = 4 that is (6-4)/4 = 0.5,
// so red and blue are both 0x80. At or before 2 the fraction is 1, and at or past 6 it is 0, which
// leaves pure fog.
TEST_F(GfxGLDeviceLit, LinearFogBlendsByViewDepth) {
    // Unlit red geometry, blue fog from 2 to 6; the triangle is moved to each depth.
    const struct {
        float z;
        DWORD want;
    } cases[] = {{2.0f, 0xffff0000}, {4.0f, 0xff800080}, {6.0f, 0xff0000ff}, {8.0f, 0xff0000ff}};
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    dev->SetRenderState(D3DRS_FOGSTART, Bits(2.0f));
    dev->SetRenderState(D3DRS_FOGEND, Bits(6.0f));
    dev->SetRenderState(D3DRS_FOGCOLOR, 0xff0000ff);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The view is the identity, so view depth equals each vertex's z. The world transform is left
    // as Reset leaves it.
    D3DXMATRIX identity, projection;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixOrthoLH(&projection, 10.0f, 10.0f, 0.0f, 10.0f);
    dev->SetTransform(D3DTS_VIEW, &identity);
    dev->SetTransform(D3DTS_PROJECTION, &projection);
    dev->SetFVF(FVF_CPVERTEX);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "z " << c.z);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        // The triangle fills the top-left half of the -5..5 square, so pixel (4,4) is inside it at
        // every depth.
        const CPVertexData triangle[3] = {{-5, 5, c.z, 0, 0, -1, 0xffff0000, 0, 0, 0, 0, 0},
                                          {5, 5, c.z, 0, 0, -1, 0xffff0000, 0, 0, 0, 0, 0},
                                          {-5, -5, c.z, 0, 0, -1, 0xffff0000, 0, 0, 0, 0, 0}};
        dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(CPVertexData));
        ExpectColorNear(At(ReadPixels(), 4, 4), c.want, 2);
    }
}

// The texture is (0x80,0x80,0x40) and the diffuse colour is (0x00,0xff,0x80). MODULATE gives
// (0x00,0x80,0x20). ADD gives (0x80, 0x17f clamped to 0xff, 0xc0). Tolerance 1 absorbs rounding in
// the products.
TEST_F(GfxGLDevice, TextureStageOperationsCombineTextureAndDiffuse) {
    const struct {
        DWORD op;
        DWORD want;
    } cases[] = {{D3DTOP_MODULATE, 0xff008020}, {D3DTOP_SELECTARG1, 0xff808040}, {D3DTOP_SELECTARG2, 0xff00ff80},
                 {D3DTOP_ADD, 0xff80ffc0}};
    CGfxTexture* texture = SolidTexture(0xff808040);
    UseDiffuseOnly();
    dev->SetTexture(0, texture);
    // Both arguments are set explicitly, so each case changes only COLOROP. Alpha stays the
    // diffuse alpha that UseDiffuseOnly selected.
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        DrawScreenQuad(-0.5f, -0.5f, WIDTH - 0.5f, HEIGHT - 0.5f, 0xff00ff80);
        ExpectColorNear(At(ReadPixels(), 10, 10), c.want, 1);
    }
    dev->SetTexture(0, nullptr);
    texture->Release();
}

// The destination is blue and the source is red with alpha 0x80, which is 0.502.
// SRCALPHA/INVSRCALPHA gives red 0x80 and blue 0x7f. With a factor of 0x40 (0.251),
// BLENDFACTOR/INVBLENDFACTOR gives red 0x40 and blue 0xbf. ZERO/SRCCOLOR multiplies blue by the
// source's zero blue, leaving black.
TEST_F(GfxGLDevice, AlphaBlendingUsesTheBlendFactors) {
    // The blend factor starts white (the first case with it reads the default).
    const struct {
        DWORD src, dest;
        D3DCOLOR factor;
        DWORD want;
    } cases[] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 0xff80007f},
                 {D3DBLEND_ONE, D3DBLEND_ONE, 0, 0xffff00ff},
                 {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0, 0xff000000},
                 {D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, 0, 0xffff0000},
                 {D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, 0x40404040, 0xff4000bf}};
    UseDiffuseOnly();
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src << "/" << c.dest);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff0000ff, 1.0f, 0);
        dev->SetRenderState(D3DRS_SRCBLEND, c.src);
        dev->SetRenderState(D3DRS_DESTBLEND, c.dest);
        // A zero factor means leave the current factor alone. The cases run in order, so the first
        // BLENDFACTOR case still sees the value Reset left.
        if (c.factor) dev->SetRenderState(D3DRS_BLENDFACTOR, c.factor);
        DrawScreenQuad(-0.5f, -0.5f, WIDTH - 0.5f, HEIGHT - 0.5f, 0x80ff0000);
        // Alpha is forced to 0xff because the blended destination alpha depends on the factors;
        // only the colour channels are compared.
        ExpectColorNear(At(ReadPixels(), 5, 5) | 0xff000000u, c.want, 1);
    }
}

TEST_F(GfxGLDevice, RenderToTextureThenStretchRectKeepsTheImageUpright) {
    CGfxSurface* targetSurface = nullptr;
    // Render target 0 is now the texture; it is switched to the back buffer below before the copy.
    CGfxTexture* target = RedOverGreenTarget(&targetSurface);
    ASSERT_NE(target, nullptr);
    CGfxSurface* backBuffer = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    dev->SetRenderTarget(0, backBuffer);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff0000ff, 1.0f, 0);

    const RECT dest = {0, 0, 16, 16};
    // The 32 x 32 source is halved into 16 x 16 at the top-left. Rows 0-7 are red and rows 8-15
    // green, and everything beyond column 15 or row 15 keeps the blue clear.
    ASSERT_EQ(dev->StretchRect(targetSurface, nullptr, backBuffer, &dest, D3DTEXF_LINEAR), D3D_OK);
    const std::vector<DWORD> pixels = ReadPixels();
    EXPECT_EQ(At(pixels, 8, 2), 0xffff0000u);
    EXPECT_EQ(At(pixels, 8, 13), 0xff00ff00u);
    EXPECT_EQ(At(pixels, 20, 5), 0xff0000ffu);
    EXPECT_EQ(At(pixels, 8, 20), 0xff0000ffu);

    // The texture is also sampled upright: draw it over the whole screen.
    dev->SetTexture(0, target);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // DrawScreenQuad puts texture v = 0 on the top row. An upright texture therefore puts red near
    // the top and green near the bottom, and both checked pixels lie away from the filtered
    // boundary.
    DrawScreenQuad(-0.5f, -0.5f, WIDTH - 0.5f, HEIGHT - 0.5f, 0xffffffff);
    const std::vector<DWORD> drawn = ReadPixels();
    EXPECT_EQ(At(drawn, 10, 3), 0xffff0000u);
    EXPECT_EQ(At(drawn, 10, HEIGHT - 3), 0xff00ff00u);
    dev->SetTexture(0, nullptr);

    targetSurface->Release();
    backBuffer->Release();
    target->Release();
}

// Even columns are red and odd columns blue, so column 1 is blue. An unscaled copy must equal the
// source exactly, while a copy halved to 32 columns averages each red-blue pair.
TEST_F(GfxGLDevice, StretchRectFiltersOnlyWhatItScales) {
    // One-pixel stripes, red on blue: any filtering of an unscaled copy would mix them.
    UseDiffuseOnly();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff0000ff, 1.0f, 0);
    for (UINT x = 0; x < WIDTH; x += 2)
        DrawScreenQuad(float(x) - 0.5f, -0.5f, float(x) + 0.5f, HEIGHT - 0.5f, 0xffff0000);
    const std::vector<DWORD> source = ReadPixels();
    CGfxSurface* backBuffer = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    const struct {
        UINT width;
        DWORD want;   // at (1, 1) of the copy
    } cases[] = {{WIDTH, 0xff0000ffu}, {WIDTH / 2, 0xff800080u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        CGfxSurface* copy = nullptr;
        ASSERT_EQ(dev->CreateRenderTarget(c.width, HEIGHT, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &copy,
                                          nullptr),
                  D3D_OK);
        // The back buffer is also the current render target; copying out of it does not change it.
        ASSERT_EQ(dev->StretchRect(backBuffer, nullptr, copy, nullptr, D3DTEXF_LINEAR), D3D_OK);
        // Passing the copy makes At index rows of c.width pixels.
        const std::vector<DWORD> copied = ReadPixels(copy);
        if (c.width == WIDTH) {
            EXPECT_EQ(copied, source);
        }
        ExpectColorNear(At(copied, 1, 1), c.want, 1);   // halved: each pixel the mean of a pair
        copy->Release();
    }
    backBuffer->Release();
}

// The render target is still the texture, so this draw samples the surface it is writing to.
TEST_F(GfxGLDevice, DrawSamplingItsOwnTargetReadsTheTargetAsItWasBefore) {
    CGfxSurface* targetSurface = nullptr;
    CGfxTexture* target = RedOverGreenTarget(&targetSurface);
    ASSERT_NE(target, nullptr);
    CGfxSurface* backBuffer = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);

    // The target upside down onto itself: every pixel reads the texel mirrored across the
    // middle, which this very draw overwrites.
    dev->SetTexture(0, target);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // v is 1 on the top row and 0 on the bottom, so each row y samples row 31 - y. Rows 0-15 read
    // the original green half and rows 16-31 the red half. If the draw saw its own output, the
    // rows would not swap cleanly.
    const ScreenVertex flipped[4] = {{31.5f, -0.5f, 0.5f, 1.0f, 0xffffffff, 1.0f, 1.0f},
                                     {31.5f, 31.5f, 0.5f, 1.0f, 0xffffffff, 1.0f, 0.0f},
                                     {-0.5f, -0.5f, 0.5f, 1.0f, 0xffffffff, 0.0f, 1.0f},
                                     {-0.5f, 31.5f, 0.5f, 1.0f, 0xffffffff, 0.0f, 0.0f}};
    dev->SetFVF(FVF_SCREEN);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, flipped, sizeof(ScreenVertex)), D3D_OK);
    const std::vector<DWORD> inTarget = ReadPixels(targetSurface);
    // The result is indexed by hand with the texture's width of 32, because At uses the width of
    // the last ReadPixels call.
    for (UINT y : {0u, 8u, 15u})
        EXPECT_EQ(inTarget[size_t(y) * 32 + 10], 0xff00ff00u) << "row " << y;
    for (UINT y : {16u, 24u, 31u})
        EXPECT_EQ(inTarget[size_t(y) * 32 + 10], 0xffff0000u) << "row " << y;

    // Drawn elsewhere, the stage reads the texture itself again.
    dev->SetRenderTarget(0, backBuffer);
    // DrawScreenQuad samples upright, so the now-swapped texture shows green at the top of the
    // back buffer and red at the bottom.
    DrawScreenQuad(-0.5f, -0.5f, WIDTH - 0.5f, HEIGHT - 0.5f, 0xffffffff);
    const std::vector<DWORD> drawn = ReadPixels();
    EXPECT_EQ(At(drawn, 10, 3), 0xff00ff00u);
    EXPECT_EQ(At(drawn, 10, HEIGHT - 3), 0xffff0000u);
    dev->SetTexture(0, nullptr);
    targetSurface->Release();
    backBuffer->Release();
    target->Release();
}

// A live default-pool buffer makes Reset fail and leaves the device waiting for a reset. Once the
// buffer is released, the same Reset to 40 x 30 succeeds. The next test's SetUp restores 64 x 48.
TEST_F(GfxGLDevice, ResetNeedsDefaultPoolResourcesReleasedAndKeepsManagedOnes) {
    CGfxTexture* managed = SolidTexture(0xff336699);
    CGfxVertexBuffer* dynamic = nullptr;
    // 48 x 16 bytes holds sixteen CPVertexData vertices.
    ASSERT_EQ(dev->CreateVertexBuffer(48 * 16, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, FVF_CPVERTEX, D3DPOOL_DEFAULT,
                                      &dynamic, nullptr),
              D3D_OK);
    dev->SetStreamSource(0, dynamic, 0, 48);

    D3DPRESENT_PARAMETERS p = Params(40, 30);
    EXPECT_EQ(dev->Reset(&p), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    dynamic->Release();
    ASSERT_EQ(dev->Reset(&p), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);

    CGfxSurface* backBuffer = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    D3DSURFACE_DESC desc;
    backBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 40u);
    EXPECT_EQ(desc.Height, 30u);
    backBuffer->Release();

    // The managed texture still draws; a new default-pool buffer can be made and drawn from.
    ASSERT_EQ(dev->CreateVertexBuffer(28 * 4, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, FVF_SCREEN, D3DPOOL_DEFAULT,
                                      &dynamic, nullptr),
              D3D_OK);
    // The quad covers all 40 x 30 pixels of the resized back buffer, which is why (39,29), the
    // last pixel, is checked.
    const ScreenVertex quad[4] = {{39.5f, -0.5f, 0.5f, 1, 0xffffffff, 1, 0},
                                  {39.5f, 29.5f, 0.5f, 1, 0xffffffff, 1, 1},
                                  {-0.5f, -0.5f, 0.5f, 1, 0xffffffff, 0, 0},
                                  {-0.5f, 29.5f, 0.5f, 1, 0xffffffff, 0, 1}};
    void* data = nullptr;
    // D3DLOCK_DISCARD on a buffer made after the Reset checks that new default-pool resources
    // work.
    ASSERT_EQ(dynamic->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    std::memcpy(data, quad, sizeof quad);
    dynamic->Unlock();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    // With stage 0 at the states Reset leaves, the white diffuse colour leaves the managed
    // texture's colour as drawn.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetTexture(0, managed);
    dev->SetFVF(FVF_SCREEN);
    dev->SetStreamSource(0, dynamic, 0, sizeof(ScreenVertex));
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    const std::vector<DWORD> pixels = ReadPixels();
    EXPECT_EQ(At(pixels, 20, 15), 0xff336699u);
    EXPECT_EQ(At(pixels, 39, 29), 0xff336699u);
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetTexture(0, nullptr);
    dynamic->Release();
    managed->Release();
}

// A dynamic buffer refilled with discarding locks within one frame, as the renderer's blocks
// and the sky are: each draw shows what the buffer held when it was issued, whether the lock
// covered the whole buffer or only the part from an offset on, and the next frame's refill is
// drawn too.
TEST_F(GfxGLDevice, DiscardingLocksKeepEachDrawsOwnVertices) {
    // With offset 0, the lock size of 0 covers the whole buffer. With offset 1, bytes 112 to 223
    // are locked, and the stream offset matches so that the draw reads what was written.
    struct SCase {
        const char* name;
        UINT offset;   // in quads of four vertices
    };
    for (const SCase& c : {SCase{"whole buffer", 0}, SCase{"from an offset", 1}}) {
        SCOPED_TRACE(c.name);
        CGfxVertexBuffer* buffer = nullptr;
        ASSERT_EQ(dev->CreateVertexBuffer(sizeof(ScreenVertex) * 8, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, FVF_SCREEN,
                                          D3DPOOL_DEFAULT, &buffer, nullptr),
                  D3D_OK);
        const UINT bytes = sizeof(ScreenVertex) * 4;
        // A quad over the columns x0..x1 of the whole height, in one colour, drawn from the buffer.
        auto fillAndDraw = [&](float x0, float x1, DWORD color) {
            const ScreenVertex quad[4] = {{x1, -0.5f, 0.5f, 1, color, 1, 0},
                                          {x1, float(HEIGHT) - 0.5f, 0.5f, 1, color, 1, 1},
                                          {x0, -0.5f, 0.5f, 1, color, 0, 0},
                                          {x0, float(HEIGHT) - 0.5f, 0.5f, 1, color, 0, 1}};
            void* data = nullptr;
            ASSERT_EQ(buffer->Lock(c.offset * bytes, c.offset ? bytes : 0, &data, D3DLOCK_DISCARD), D3D_OK);
            std::memcpy(data, quad, sizeof quad);
            ASSERT_EQ(buffer->Unlock(), D3D_OK);
            dev->SetStreamSource(0, buffer, c.offset * bytes, sizeof(ScreenVertex));
            ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        };
        // half is 31.5, so the left quad covers columns 0-31 and the right quad columns 32-63;
        // pixels 1 and WIDTH-2 test each one.
        const float half = float(WIDTH / 2) - 0.5f;
        for (DWORD frame : {0u, 1u}) {
            SCOPED_TRACE(frame);
            dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
            UseDiffuseOnly();
            dev->SetFVF(FVF_SCREEN);
            // The colours change between frames, so a stale copy kept across Present would show
            // the previous frame's colours.
            const DWORD left = frame ? 0xff00ff00 : 0xffff0000, right = frame ? 0xffff00ff : 0xff0000ff;
            fillAndDraw(-0.5f, half, left);
            fillAndDraw(half, float(WIDTH) - 0.5f, right);
            const std::vector<DWORD> pixels = ReadPixels();
            EXPECT_EQ(At(pixels, 1, HEIGHT / 2), left);
            EXPECT_EQ(At(pixels, WIDTH - 2, HEIGHT / 2), right);
            dev->Present(nullptr, nullptr, nullptr, nullptr);
        }
        dev->SetStreamSource(0, nullptr, 0, 0);
        buffer->Release();
    }
}

// drawFrame sets the same states both times. The second frame should send only per-draw work to
// the backend, and should reuse the program compiled for this state combination instead of
// compiling another.
TEST_F(GfxGLDevice, RedundantStatesDoNotReachOpenGL) {
    CGfxTexture* texture = SolidTexture(0xffffffff);
    auto drawFrame = [&] {
        UseDiffuseOnly();
        dev->SetTexture(0, texture);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        DrawScreenQuad(-0.5f, -0.5f, 10.0f, 10.0f, 0xffffffff);
    };
    drawFrame();
    // Both counters are read after the first frame, so only the calls caused by the repeated frame
    // are compared.
    const UINT programs = dev->GetStats().programsCompiled;
    const UINT before = dev->GetStats().backendCalls;
    drawFrame();
    // Only the vertex upload, three attribute pointers for the new stream offset and the draw.
    EXPECT_LE(dev->GetStats().backendCalls - before, 5u);
    EXPECT_EQ(dev->GetStats().programsCompiled, programs);
    dev->SetTexture(0, nullptr);
    texture->Release();
}

// The cases are: vertices 0-5 fit; 3-5 fit; 4-6 exceed six vertices; a 48-byte stream offset
// leaves five vertices, so 3-5 no longer fit. For indexed draws, 4 + 3 indices and 3 x 3 indices
// both exceed six indices.
TEST_F(GfxGLDevice, DrawsBeyondTheBoundBuffersAreRefused) {
    // Six vertices and six indices; counts are in vertices and indices, not bytes.
    CGfxVertexBuffer* vb = nullptr;
    CGfxIndexBuffer* ib = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(6 * sizeof(CPVertexData), D3DUSAGE_WRITEONLY, FVF_CPVERTEX, D3DPOOL_MANAGED, &vb,
                                      nullptr),
              D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(6 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              D3D_OK);
    dev->SetFVF(FVF_CPVERTEX);
    dev->SetIndices(ib);
    const struct {
        bool isIndexed;
        UINT streamOffset;
        UINT start;
        UINT triangles;
        HRESULT want;
    } cases[] = {
        {false, 0, 0, 2, D3D_OK},
        {false, 0, 3, 1, D3D_OK},
        {false, 0, 4, 1, D3DERR_INVALIDCALL},
        {false, sizeof(CPVertexData), 3, 1, D3DERR_INVALIDCALL},
        {true, 0, 0, 2, D3D_OK},
        {true, 0, 3, 1, D3D_OK},
        {true, 0, 4, 1, D3DERR_INVALIDCALL},
        {true, 0, 0, 3, D3DERR_INVALIDCALL},
    };
    dev->BeginScene();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.isIndexed ? "indexed" : "plain") << " offset " << c.streamOffset
                                        << " start " << c.start << " triangles " << c.triangles);
        dev->SetStreamSource(0, vb, c.streamOffset, sizeof(CPVertexData));
        // A refused draw must not reach the backend, so the draw counter must not change when the
        // result is an error.
        const UINT drawsBefore = dev->GetStats().drawCalls;
        const HRESULT hr = c.isIndexed ? dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, c.start, c.triangles)
                                       : dev->DrawPrimitive(D3DPT_TRIANGLELIST, c.start, c.triangles);
        EXPECT_EQ(hr, c.want);
        EXPECT_EQ(dev->GetStats().drawCalls - drawsBefore, c.want == D3D_OK ? 1u : 0u);
    }
    dev->EndScene();
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

// The vertex shader uses positions directly as clip coordinates, so no transform applies. The
// 16-byte uniform block is one vec4 tint, and colorMap samples stage 1. Texture (0x80,0xff,0x40)
// times tint (1,0.5,1) gives (0x80,0x80,0x40).
TEST_F(GfxGLDevice, ShaderProgramReadsItsUniformBlockAndTexture) {
    GfxShaderProgramDesc desc;
    desc.vertexSource = "#version 330 core\n"
                        "layout(location = 0) in vec4 a_position;\n"
                        "void main() { gl_Position = vec4(a_position.xy, 0.5, 1.0); }\n";
    desc.fragmentSource = "#version 330 core\n"
                          "layout(std140) uniform _Global { vec4 tint; };\n"
                          "uniform sampler2D colorMap;\n"
                          "out vec4 color;\n"
                          "void main() { color = tint * texture(colorMap, vec2(0.5)); }\n";
    desc.uniformBlockSize = 16;
    desc.samplers.push_back({"colorMap", 1});
    CGfxShaderProgram* program = nullptr;
    std::string errors;
    ASSERT_EQ(dev->CreateShaderProgram(desc, &program, &errors), D3D_OK) << errors;

    CGfxTexture* texture = SolidTexture(0xff80ff40);
    dev->SetTexture(1, texture);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetShaderProgram(program);
    const float tint[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    ASSERT_EQ(dev->SetShaderConstants(tint, sizeof tint), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    // The oversized triangle contains the whole -1..1 clip square, so one triangle fills the
    // screen.
    const CPVertexData triangle[3] = {{-1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                      {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                      {-1, -3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    dev->SetFVF(FVF_CPVERTEX);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(CPVertexData)), D3D_OK);
    ExpectColorNear(At(ReadPixels(), 7, 7), 0xff808040, 1);

    dev->SetShaderProgram(nullptr);
    dev->SetTexture(1, nullptr);
    texture->Release();
    program->Release();

    // Creating from bad source returns D3DERR_INVALIDCALL, sets program to null and fills errors
    // with the compiler's message.
    desc.fragmentSource = "#version 330 core\nvoid main() { undefined(); }\n";
    EXPECT_EQ(dev->CreateShaderProgram(desc, &program, &errors), D3DERR_INVALIDCALL);
    EXPECT_EQ(program, nullptr);
    EXPECT_FALSE(errors.empty());
}

TEST_F(GfxGLDevice, LineStripsFromMemoryDraw) {
    UseDiffuseOnly();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    // The strip runs right along row 10, then down column 40. Pixel (20,20) lies between the
    // segments and must stay black.
    const ScreenVertex line[3] = {{2, 10, 0.5f, 1, 0xffffff00, 0, 0},
                                  {40, 10, 0.5f, 1, 0xffffff00, 0, 0},
                                  {40, 40, 0.5f, 1, 0xffffff00, 0, 0}};
    dev->SetFVF(FVF_SCREEN);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_LINESTRIP, 2, line, sizeof(ScreenVertex)), D3D_OK);
    const std::vector<DWORD> pixels = ReadPixels();
    EXPECT_EQ(At(pixels, 20, 10), 0xffffff00u);
    EXPECT_EQ(At(pixels, 40, 25), 0xffffff00u);
    EXPECT_EQ(At(pixels, 20, 20), 0xff000000u);
}

// The quad's alpha 0x80 equals the reference, so only comparisons that pass on equality draw.
// Alpha is masked off because drawn and cleared pixels differ in alpha.
TEST_F(GfxGLDevice, AlphaTestComparesWithTheReference) {
    const struct {
        DWORD func;
        bool drawn;
    } cases[] = {{D3DCMP_GREATER, false}, {D3DCMP_GREATEREQUAL, true}, {D3DCMP_LESS, false},
                 {D3DCMP_EQUAL, true},    {D3DCMP_ALWAYS, true},       {D3DCMP_NEVER, false}};
    UseDiffuseOnly();
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAREF, 0x80);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "func " << c.func);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
        dev->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        DrawScreenQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0x80ffffff);
        EXPECT_EQ(At(ReadPixels(), 5, 5) & 0x00ffffffu, c.drawn ? 0x00ffffffu : 0u);
    }
}

// Grey 0x80 times orange (0xff,0x80,0x00) gives (0x80,0x40,0x00). TEXCOORDINDEX 0 is needed
// because screen vertices carry one coordinate set.
TEST_F(GfxGLDevice, SecondStageModulatesAndLevelOfDetailPicksTheLevel) {
    CGfxTexture* grey = SolidTexture(0xff808080);
    CGfxTexture* orange = SolidTexture(0xffff8000);
    UseDiffuseOnly();
    dev->SetTexture(0, grey);
    dev->SetTexture(1, orange);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    DrawScreenQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0xffffffff);
    ExpectColorNear(At(ReadPixels(), 5, 5), 0xff804000, 1);
    // Stage 1 is disabled so that the level-of-detail part reads stage 0 alone.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetTexture(1, nullptr);

    // Three levels of distinct colours; the level of detail chooses the one drawn.
    CGfxTexture* levels = nullptr;
    // The three levels are 4 x 4, 2 x 2 and 1 x 1, and GetLevelByteSize / 4 counts each level's
    // texels.
    ASSERT_EQ(dev->CreateTexture(4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &levels, nullptr), D3D_OK);
    const DWORD colors[3] = {0xffff0000, 0xff00ff00, 0xff0000ff};
    for (UINT level = 0; level < 3; ++level) {
        D3DLOCKED_RECT locked;
        levels->LockRect(level, &locked, nullptr, 0);
        for (UINT i = 0; i < levels->GetLevelByteSize(level) / 4; ++i)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + i * 4, &colors[level], 4);
        levels->UnlockRect(level);
    }
    dev->SetTexture(0, levels);
    for (DWORD lod = 0; lod < 3; ++lod) {
        // SetLOD makes the given level the most detailed one sampled. The 16-pixel quad magnifies
        // the texture, so the sampled level is exactly the one set.
        levels->SetLOD(lod);
        DrawScreenQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0xffffffff);
        EXPECT_EQ(At(ReadPixels(), 5, 5), colors[lod]) << "lod " << lod;
    }
    dev->SetTexture(0, nullptr);
    levels->Release();
    grey->Release();
    orange->Release();
}

TEST_F(GfxGLDevice, MultisampledBackBufferResolvesForReadsCopiesAndPresent) {
    // CheckDeviceMultiSampleType returns how many quality levels there are, so the highest valid
    // quality is that count minus 1.
    DWORD quality = 0;
    ASSERT_EQ(g_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE, D3DMULTISAMPLE_NONMASKABLE,
                                                &quality),
              D3D_OK);
    D3DPRESENT_PARAMETERS p = Params(WIDTH, HEIGHT);
    p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
    p.MultiSampleQuality = quality - 1;
    ASSERT_EQ(dev->Reset(&p), D3D_OK);
    UseDiffuseOnly();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff0000ff, 1.0f, 0);
    // Columns 0-31 are red and 32-63 blue. Reading pixels and StretchRect must both see the
    // resolved image.
    DrawScreenQuad(-0.5f, -0.5f, 31.5f, HEIGHT - 0.5f, 0xffff0000);
    const std::vector<DWORD> pixels = ReadPixels();
    EXPECT_EQ(At(pixels, 10, 10), 0xffff0000u);
    EXPECT_EQ(At(pixels, 50, 10), 0xff0000ffu);

    CGfxTexture* small = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 12, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &small, nullptr),
              D3D_OK);
    CGfxSurface* smallSurface = nullptr;
    CGfxSurface* backBuffer = nullptr;
    small->GetSurfaceLevel(0, &smallSurface);
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    // Halving to 16 x 12 puts columns 0-7 in red and 8-15 in blue, so (2,2) is red and (14,2) is
    // blue.
    ASSERT_EQ(dev->StretchRect(backBuffer, nullptr, smallSurface, nullptr, D3DTEXF_LINEAR), D3D_OK);
    const std::vector<DWORD> scaled = ReadPixels(smallSurface);
    EXPECT_EQ(At(scaled, 2, 2), 0xffff0000u);
    EXPECT_EQ(At(scaled, 14, 2), 0xff0000ffu);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    backBuffer->Release();
    smallSurface->Release();
    small->Release();
}

// The first TestCooperativeLevel reports the loss, and the next one reports that a Reset is
// needed. Present is refused until a Reset succeeds, and the Reset failure forced here must leave
// a later Reset able to succeed.
TEST_F(GfxGLDevice, LostDeviceRefusesToPresentUntilReset) {
    dev->SimulateDeviceLoss(1);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    dev->FailNextResets(1);
    D3DPRESENT_PARAMETERS p = Params(WIDTH, HEIGHT);
    EXPECT_EQ(dev->Reset(&p), D3DERR_DEVICELOST);
    ASSERT_EQ(dev->Reset(&p), D3D_OK);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// A plain TEST with no fixture; it uses the environment's shared objects without resetting the
// device.
TEST(GfxDirect3D, ListsDisplayModesByBitDepth) {
    ASSERT_NE(g_d3d, nullptr);
    const UINT count = g_d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(g_d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode), D3D_OK);
        EXPECT_GT(mode.Width, 0u);
        EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    }
    D3DDISPLAYMODE mode{};
    // count is one past the last mode, so enumerating at that index is refused.
    EXPECT_EQ(g_d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, count, &mode), D3DERR_INVALIDCALL);
    // A1R5G5B5 is accepted as a display and back-buffer format, and L8 is reported as unavailable.
    EXPECT_EQ(g_d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_A1R5G5B5, D3DFMT_A1R5G5B5, FALSE), D3D_OK);
    EXPECT_EQ(g_d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_L8, D3DFMT_L8, FALSE), D3DERR_NOTAVAILABLE);
    D3DCAPS9 caps{};
    ASSERT_EQ(g_device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_GE(caps.MaxAnisotropy, 1u);
}

}

// Pass timing: off unless switched on; when on, each named stretch of a frame is measured up to
// the next name (or the end of timing), Present adds its own pass and publishes the frame's
// passes in order, with their draws; switched off, the device keeps what it published and
// measures nothing more.
TEST_F(GfxGLDevice, PassTimingMeasuresTheNamedPassesOfAPresentedFrame) {
    EXPECT_FALSE(dev->IsPassTiming());   // the tests' environment does not ask for it
    UseDiffuseOnly();
    // Ignored while timing is off, so this Present publishes nothing.
    dev->BeginPassTime("ignored while off");
    DrawScreenQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0xff00ff00);
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(dev->GetPassTimes().empty());

    dev->SetPassTiming(true);
    dev->BeginPassTime("clear");
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    // The std::string overload must name a pass just as the literal does.
    dev->BeginPassTime(std::string("two quads"));
    DrawScreenQuad(-0.5f, -0.5f, 15.5f, 15.5f, 0xff00ff00);
    DrawScreenQuad(15.5f, 15.5f, 31.5f, 31.5f, 0xffff0000);
    dev->EndPassTime();
    DrawScreenQuad(31.5f, 31.5f, 47.5f, 47.5f, 0xff0000ff);   // between passes: not counted
    dev->BeginPassTime("left open");
    DrawScreenQuad(-0.5f, 31.5f, 15.5f, 47.5f, 0xff0000ff);
    EXPECT_TRUE(dev->GetPassTimes().empty());   // nothing is published before Present
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    // Turned off only after Present, so the frame with four passes has been published.
    dev->SetPassTiming(false);

    const std::vector<CGfxDevice::PassTime>& passes = dev->GetPassTimes();
    ASSERT_EQ(passes.size(), 4u);
    const char* const names[] = {"clear", "two quads", "left open", "present"};
    // The third quad, drawn between EndPassTime and the next name, is counted in no pass.
    // Present's own pass has no draws.
    const UINT draws[] = {0, 2, 1, 0};
    for (size_t i = 0; i < passes.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(passes[i].name, names[i]);
        EXPECT_EQ(passes[i].draws, draws[i]);
        EXPECT_GE(passes[i].wallMs, 0.0);
        EXPECT_GE(passes[i].cpuMs, 0.0);
        // llvmpipe answers timer queries once the work has finished, which timing waits for.
        EXPECT_GE(passes[i].gpuMs, 0.0);
    }
    // Off again: the last frame's passes stay readable and nothing new is measured.
    dev->BeginPassTime("after");
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(dev->GetPassTimes().size(), 4u);
}
