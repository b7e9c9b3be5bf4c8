#pragma once
#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

#include "Platform/Gfx/GfxFixedFunction.h"

class CGfxBaseTexture;
class CGfxGLShaderLinker;
class CGfxGLState;

// The device state the fixed-function emulation is chosen by and fed from, as of a draw.
// Each generation counts the changes of one group of state; a program sends a group again
// only when the count differs from the one it last sent.
struct GfxGLFixedInputs {
    const DWORD* renderStates;
    const DWORD (*stageStates)[GFX_STAGE_STATE_COUNT];
    CGfxBaseTexture* const* textures;   // GFX_MAX_TEXTURE_STAGES of them, null for none
    DWORD fvf;
    const D3DMATRIX& world;
    const D3DMATRIX& view;
    const D3DMATRIX& projection;
    const D3DVIEWPORT9& viewport;
    const D3DMATERIAL9& material;
    const D3DLIGHT9* lights;   // the enabled lights, at most GFX_MAX_LIGHTS
    UINT lightCount;
    UINT transformGen, projectionGen, lightGen, materialGen, renderGen, targetGen;
};

// The programs that stand in for Direct3D's fixed-function pipeline: one per distinct
// GfxFixedFunctionKey, generated and linked the first time its key is drawn with, then kept
// for the life of the context. Private to the OpenGL device; its context must be current.
class CGfxGLFixedPrograms {
public:
    // gl binds programs, linker builds them; every GL call adds one to calls and every program
    // generated one to programsCompiled. All must outlive this object.
    CGfxGLFixedPrograms(CGfxGLState& gl, CGfxGLShaderLinker& linker, UINT& calls, UINT& programsCompiled)
        : m_gl(gl), m_linker(linker), m_calls(calls), m_programsCompiled(programsCompiled) {}

    // The key depends on state that changed: the next Apply chooses the program again.
    void MarkKeyDirty() { m_isKeyDirty = true; }
    // Makes the program for the inputs current and sends it what changed since it last drew;
    // false when that program failed to build (the draw cannot happen).
    bool Apply(const GfxGLFixedInputs& in);
    // Deletes every program; the context is about to go.
    void DeleteAll();

private:
    struct Program {
        GLuint program = 0;
        GLint transform = -1, projection = -1, screen = -1, viewportOrigin = -1, lightCount = -1;
        bool readsNormalMatrix = false;   // the second transform: unlit programs leave it out
        GLint lightType = -1, lightPosition = -1, lightDirection = -1, lightDiffuse = -1, lightSpecular = -1,
              lightAmbient = -1, lightAttenuation = -1, lightSpot = -1;
        GLint material = -1, ambient = -1, fog = -1, fogColor = -1, textureFactor = -1, alphaRef = -1;
        UINT transformGen = 0, projectionGen = 0, lightGen = 0, materialGen = 0, renderGen = 0, targetGen = 0;
    };

    static GfxFixedFunctionKey BuildKey(const GfxGLFixedInputs& in);
    // The program for key, built on first use; null when it fails to build (remembered).
    Program* ProgramFor(const GfxFixedFunctionKey& key);
    void UploadUniforms(Program& p, const GfxGLFixedInputs& in);

    CGfxGLState& m_gl;
    CGfxGLShaderLinker& m_linker;
    UINT& m_calls;
    UINT& m_programsCompiled;
    std::unordered_map<std::string, Program> m_programs;
    Program* m_current = nullptr;
    bool m_isKeyDirty = true;
};
