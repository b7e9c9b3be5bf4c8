/*
 * Turns Direct3D 9 fixed-function state (vertex format, render and texture-stage states, lights,
 * material, transforms) into linked GLSL programs and feeds them their uniforms. BuildKey reduces
 * the inputs to a GfxFixedFunctionKey. ProgramFor encodes the key as a string, looks it up in
 * m_programs, and on a miss links a new program, caches its uniform locations and binds its
 * samplers to texture units. Apply rebuilds the key only while m_isKeyDirty is set. UploadUniforms
 * then resends a group of uniforms only when that group's generation counter in the inputs differs
 * from the copy stored on the program.
 */
#include "Platform/Gfx/GfxGLFixedPrograms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Gfx/GfxGLShaderLinker.h"
#include "Platform/Gfx/GfxGLState.h"
#include "Platform/Gfx/GfxResources.h"
#include "Platform/Math/D3DXMath.h"
#include "Platform/System/PlatformLog.h"

// Every graphics-library call goes through GL(), which counts it for the device's statistics.
#define GL(call) (++m_calls, call)

namespace {

// Direct3D stores float render states such as fog start, end and density as raw bits in a DWORD.
// memcpy reinterprets those bits as a float without breaking aliasing rules.
float FloatOf(DWORD bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The inverse transpose of m's upper 3 x 3 (its cofactors over its determinant), in D3DX
// memory order: Direct3D transforms normals by it, so a non-uniform scale tilts them the way
// the surface tilts. A singular matrix has no inverse; its own 3 x 3 is used instead.
void NormalMatrix(const D3DMATRIX& m, float out[9]) {
    const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
    // These are the cofactors in row order. For diag(2,1,1) they are diag(1,2,2).
    const float cofactors[9] = {e * i - f * h, f * g - d * i, d * h - e * g,
                                c * h - b * i, a * i - c * g, b * g - a * h,
                                b * f - c * e, c * d - a * f, a * e - b * d};
    // The determinant is expanded along the first row. For diag(2,1,1) it is 2, so the output is
    // diag(0.5,1,1).
    const float det = a * cofactors[0] + b * cofactors[1] + c * cofactors[2];
    if (std::fabs(det) < 1e-12f) {
        const float plain[9] = {a, b, c, d, e, f, g, h, i};
        std::memcpy(out, plain, sizeof plain);
        return;
    }
    for (int k = 0; k < 9; ++k)
        out[k] = cofactors[k] / det;
}

}

bool CGfxGLFixedPrograms::Apply(const GfxGLFixedInputs& in) {
    if (m_isKeyDirty) {
        m_current = ProgramFor(BuildKey(in));
        m_isKeyDirty = false;
    }
    // A failed link leaves m_current null. Because the dirty flag has already been cleared, every
    // later call returns false until the key is marked dirty again.
    if (!m_current)
        return false;
    m_gl.UseProgram(m_current->program);
    UploadUniforms(*m_current, in);
    return true;
}

void CGfxGLFixedPrograms::DeleteAll() {
    for (auto& entry : m_programs)
        if (entry.second.program)
            glDeleteProgram(entry.second.program);
}

GfxFixedFunctionKey CGfxGLFixedPrograms::BuildKey(const GfxGLFixedInputs& in) {
    const DWORD* rs = in.renderStates;
    const DWORD fvf = in.fvf;
    GfxFixedFunctionKey key;
    // XYZRHW vertices are already in screen space. For them, lighting is forced off here and fog
    // is skipped below.
    key.isPreTransformed = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    key.hasNormal = (fvf & D3DFVF_NORMAL) != 0;
    key.hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    key.hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    // The FVF texture-coordinate count is capped at 8.
    key.texCoordCount = BYTE(std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8));
    key.isLit = rs[D3DRS_LIGHTING] && !key.isPreTransformed;
    key.isSpecularOn = rs[D3DRS_SPECULARENABLE] != 0;
    if (key.isLit) {
        key.isLocalViewer = rs[D3DRS_LOCALVIEWER] != 0;
        key.normalizesNormals = rs[D3DRS_NORMALIZENORMALS] != 0;
        // Only the first lightCount lights are checked, up to GFX_MAX_LIGHTS. hasSpotLight becomes
        // true if any of them is a spot light.
        for (UINT i = 0; i < in.lightCount && i < GFX_MAX_LIGHTS; ++i)
            key.hasSpotLight = key.hasSpotLight || in.lights[i].Type == D3DLIGHT_SPOT;
        // Falls back to the material whenever COLORVERTEX is off or the FVF lacks the requested
        // vertex color. For example, a diffuse source of COLOR2 on vertices without a specular
        // color gives MATERIAL.
        auto source = [&](DWORD src) -> BYTE {
            if (!rs[D3DRS_COLORVERTEX])
                return D3DMCS_MATERIAL;
            if (src == D3DMCS_COLOR1 && key.hasDiffuse)
                return D3DMCS_COLOR1;
            if (src == D3DMCS_COLOR2 && key.hasSpecular)
                return D3DMCS_COLOR2;
            return D3DMCS_MATERIAL;
        };
        key.diffuseSource = source(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
        key.ambientSource = source(rs[D3DRS_AMBIENTMATERIALSOURCE]);
        key.specularSource = source(rs[D3DRS_SPECULARMATERIALSOURCE]);
        key.emissiveSource = source(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
    }
    if (rs[D3DRS_FOGENABLE] && !key.isPreTransformed) {
        // A table fog mode takes precedence over the vertex fog mode. Any mode above LINEAR is
        // encoded as NONE.
        const DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
        key.fogMode = BYTE(mode <= D3DFOG_LINEAR ? mode : D3DFOG_NONE);
        // Range fog is recorded only for vertex fog, that is, when the table mode is NONE.
        key.isRangeFog = rs[D3DRS_RANGEFOGENABLE] != 0 && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE;
    }
    for (int i = 0; i < GfxFixedFunctionKey::STAGES; ++i) {
        const DWORD* ts = in.stageStates[i];
        // Stages stop at the first disabled color operation. Later stages keep the key's default
        // values, so keys that differ only past that point encode the same way.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE)
            break;
        GfxFixedFunctionKey::Stage& st = key.stages[i];
        st.colorOp = BYTE(ts[D3DTSS_COLOROP]);
        st.colorArg0 = BYTE(ts[D3DTSS_COLORARG0]);
        st.colorArg1 = BYTE(ts[D3DTSS_COLORARG1]);
        st.colorArg2 = BYTE(ts[D3DTSS_COLORARG2]);
        st.alphaOp = BYTE(ts[D3DTSS_ALPHAOP]);
        st.alphaArg0 = BYTE(ts[D3DTSS_ALPHAARG0]);
        st.alphaArg1 = BYTE(ts[D3DTSS_ALPHAARG1]);
        st.alphaArg2 = BYTE(ts[D3DTSS_ALPHAARG2]);
        st.resultArg = BYTE(ts[D3DTSS_RESULTARG]);
        // Only the low three bits are kept, so the index stays in 0..7 and any flags in the higher
        // bits are dropped.
        st.texCoordIndex = BYTE(ts[D3DTSS_TEXCOORDINDEX] & 7);
        // textureKind is 2 for a cube texture and 1 for any other bound texture. It keeps its
        // default when stage i has no texture.
        if (CGfxBaseTexture* texture = in.textures[i])
            st.textureKind = texture->GetType() == D3DRTYPE_CUBETEXTURE ? 2 : 1;
    }
    // Alpha test off is encoded as ALWAYS, so "disabled" and "always passes" share one program.
    // The function value is capped at 8.
    key.alphaFunc = BYTE(rs[D3DRS_ALPHATESTENABLE] ? std::min<DWORD>(rs[D3DRS_ALPHAFUNC], 8) : D3DCMP_ALWAYS);
    return key;
}

CGfxGLFixedPrograms::Program* CGfxGLFixedPrograms::ProgramFor(const GfxFixedFunctionKey& key) {
    const std::string code = key.Encode();
    auto it = m_programs.find(code);
    // A cached entry with program 0 is a failed link. It returns null and is not relinked.
    if (it != m_programs.end())
        return it->second.program ? &it->second : nullptr;
    // The entry is inserted before linking, so a failure is remembered under this code.
    Program& p = m_programs[code];
    std::string log;
    p.program = m_linker.Link(GfxBuildFixedVertexShader(key), GfxBuildFixedFragmentShader(key), &log);
    // This count includes links that fail.
    ++m_programsCompiled;
    if (!p.program) {
        PlatformLogWarning("Gfx", "fixed-function program failed: %s", log.c_str());
        return nullptr;
    }
    // GL returns -1 for a uniform the program does not have or does not use. Every upload below
    // checks for a location of 0 or more first.
    auto at = [&](const char* name) { return GL(glGetUniformLocation(p.program, name)); };
    p.transform = at("u_transform");
    // Probing element 1 of the u_transform array shows whether the shader uses the normal-matrix
    // slot. An unused element returns -1.
    p.readsNormalMatrix = at("u_transform[1]") >= 0;
    p.projection = at("u_projection");
    p.screen = at("u_screen");
    p.viewportOrigin = at("u_viewportOrigin");
    p.lightCount = at("u_lightCount");
    p.lightType = at("u_lightType");
    p.lightPosition = at("u_lightPosition");
    p.lightDirection = at("u_lightDirection");
    p.lightDiffuse = at("u_lightDiffuse");
    p.lightSpecular = at("u_lightSpecular");
    p.lightAmbient = at("u_lightAmbient");
    p.lightAttenuation = at("u_lightAttenuation");
    p.lightSpot = at("u_lightSpot");
    p.material = at("u_material");
    p.ambient = at("u_ambient");
    p.fog = at("u_fog");
    p.fogColor = at("u_fogColor");
    p.textureFactor = at("u_textureFactor");
    p.alphaRef = at("u_alphaRef");
    // glUniform1i sets a uniform of the program in use, so the new program must be in use before
    // each u_textureN sampler is bound to texture unit N.
    m_gl.UseProgram(p.program);
    for (int i = 0; i < GfxFixedFunctionKey::STAGES; ++i) {
        const std::string name = "u_texture" + std::to_string(i);
        const GLint location = at(name.c_str());
        if (location >= 0)
            GL(glUniform1i(location, i));
    }
    return &p;
}

void CGfxGLFixedPrograms::UploadUniforms(Program& p, const GfxGLFixedInputs& in) {
    // Each program keeps its own copies of the generation counters. After a switch of programs, it
    // resends only the groups that changed since it last uploaded them.
    if (p.transformGen != in.transformGen) {
        p.transformGen = in.transformGen;
        if (p.transform >= 0) {
            // The world-view and the normal matrix in one call: both change with every world.
            float transforms[2][16] = {};
            D3DMATRIX worldView;
            // D3DX multiplies in row-vector order, so this is world followed by view. A row-major
            // Direct3D matrix has the same memory layout as the column-major transpose that GL
            // applies to column vectors, so it is uploaded unchanged with GL_FALSE.
            D3DXMatrixMultiply(&worldView, &in.world, &in.view);
            std::memcpy(transforms[0], &worldView.m[0][0], sizeof transforms[0]);
            if (p.readsNormalMatrix) {
                float normal[9];
                NormalMatrix(worldView, normal);
                // Each 3-float row of the normal matrix becomes a 4-float column padded with zero.
                // Element 15 is set to 1, and the rest of the 4 x 4 matrix stays zero.
                for (int column = 0; column < 3; ++column)
                    std::memcpy(&transforms[1][column * 4], &normal[column * 3], 3 * sizeof(float));
                transforms[1][15] = 1.0f;
            }
            GL(glUniformMatrix4fv(p.transform, p.readsNormalMatrix ? 2 : 1, GL_FALSE, &transforms[0][0]));
        }
    }
    if (p.projectionGen != in.projectionGen) {
        p.projectionGen = in.projectionGen;
        if (p.projection >= 0)
            GL(glUniformMatrix4fv(p.projection, 1, GL_FALSE, &in.projection.m[0][0]));
    }
    if (p.targetGen != in.targetGen) {
        p.targetGen = in.targetGen;
        // Width and height are raised to at least 1 so the divisions cannot be by zero. For an 800
        // x 600 viewport, u_screen is (0.0025, -0.00333, 0.00125, -0.00167), with the y terms
        // negated.
        const float w = float(std::max(1u, in.viewport.Width)), h = float(std::max(1u, in.viewport.Height));
        if (p.screen >= 0)
            GL(glUniform4f(p.screen, 2.0f / w, -2.0f / h, 1.0f / w, -1.0f / h));
        if (p.viewportOrigin >= 0)
            GL(glUniform2f(p.viewportOrigin, float(in.viewport.X), float(in.viewport.Y)));
    }
    if (p.lightGen != in.lightGen && p.lightCount >= 0) {
        p.lightGen = in.lightGen;
        GLint types[GFX_MAX_LIGHTS];
        float position[GFX_MAX_LIGHTS][3], direction[GFX_MAX_LIGHTS][3], diffuse[GFX_MAX_LIGHTS][4],
            specular[GFX_MAX_LIGHTS][4], ambient[GFX_MAX_LIGHTS][4], attenuation[GFX_MAX_LIGHTS][4],
            spot[GFX_MAX_LIGHTS][4];
        GLint count = 0;
        for (UINT i = 0; i < in.lightCount && i < GFX_MAX_LIGHTS; ++i) {
            const D3DLIGHT9& l = in.lights[i];
            D3DXVECTOR3 p3, d3;
            // Lights are moved into view space. The position is transformed as a point, including
            // translation, and the direction as a normal, without translation.
            D3DXVec3TransformCoord(&p3, &l.Position, &in.view);
            D3DXVec3TransformNormal(&d3, &l.Direction, &in.view);
            types[count] = GLint(l.Type);
            position[count][0] = p3.x, position[count][1] = p3.y, position[count][2] = p3.z;
            direction[count][0] = d3.x, direction[count][1] = d3.y, direction[count][2] = d3.z;
            // Each color is a D3DCOLORVALUE of four floats, which is 16 bytes.
            std::memcpy(diffuse[count], &l.Diffuse, 16);
            std::memcpy(specular[count], &l.Specular, 16);
            std::memcpy(ambient[count], &l.Ambient, 16);
            // Directional lights get a range of 1e30, so a range test never cuts them off.
            attenuation[count][0] = l.Type == D3DLIGHT_DIRECTIONAL ? 1e30f : l.Range;
            attenuation[count][1] = l.Attenuation0;
            attenuation[count][2] = l.Attenuation1;
            attenuation[count][3] = l.Attenuation2;
            // Theta and Phi are full cone angles, so the cosine of half the angle is sent. A Theta
            // of 60 degrees gives cos 30 degrees, about 0.866.
            spot[count][0] = std::cos(l.Theta * 0.5f);
            spot[count][1] = std::cos(l.Phi * 0.5f);
            spot[count][2] = l.Falloff;
            spot[count][3] = 0.0f;
            ++count;
        }
        // The count is sent even when it is zero. The arrays are sent only when there is at least
        // one light.
        GL(glUniform1i(p.lightCount, count));
        if (count > 0) {
            if (p.lightType >= 0) GL(glUniform1iv(p.lightType, count, types));
            if (p.lightPosition >= 0) GL(glUniform3fv(p.lightPosition, count, &position[0][0]));
            if (p.lightDirection >= 0) GL(glUniform3fv(p.lightDirection, count, &direction[0][0]));
            if (p.lightDiffuse >= 0) GL(glUniform4fv(p.lightDiffuse, count, &diffuse[0][0]));
            if (p.lightSpecular >= 0) GL(glUniform4fv(p.lightSpecular, count, &specular[0][0]));
            if (p.lightAmbient >= 0) GL(glUniform4fv(p.lightAmbient, count, &ambient[0][0]));
            if (p.lightAttenuation >= 0) GL(glUniform4fv(p.lightAttenuation, count, &attenuation[0][0]));
            if (p.lightSpot >= 0) GL(glUniform4fv(p.lightSpot, count, &spot[0][0]));
        }
    }
    if (p.materialGen != in.materialGen) {
        p.materialGen = in.materialGen;
        if (p.material >= 0) {
            // Elements past the ones the program reads are ignored by GL.
            const D3DMATERIAL9& m = in.material;
            // The layout is five vec4 values: diffuse, ambient, specular, emissive, then the power
            // in the x component of the fifth.
            float material[5][4] = {};
            std::memcpy(material[0], &m.Diffuse, sizeof material[0]);
            std::memcpy(material[1], &m.Ambient, sizeof material[1]);
            std::memcpy(material[2], &m.Specular, sizeof material[2]);
            std::memcpy(material[3], &m.Emissive, sizeof material[3]);
            material[4][0] = m.Power;
            GL(glUniform4fv(p.material, 5, &material[0][0]));
        }
    }
    if (p.renderGen != in.renderGen) {
        p.renderGen = in.renderGen;
        const DWORD* rs = in.renderStates;
        if (p.ambient >= 0) {
            // D3DXCOLOR splits the ARGB DWORD into r, g, b and a floats in the range 0..1. Passing
            // &color.r sends them in that order.
            const D3DXCOLOR color(rs[D3DRS_AMBIENT]);
            GL(glUniform4fv(p.ambient, 1, &color.r));
        }
        if (p.fog >= 0)
            GL(glUniform4f(p.fog, FloatOf(rs[D3DRS_FOGSTART]), FloatOf(rs[D3DRS_FOGEND]),
                           FloatOf(rs[D3DRS_FOGDENSITY]), 0.0f));
        if (p.fogColor >= 0) {
            const D3DXCOLOR color(rs[D3DRS_FOGCOLOR]);
            GL(glUniform4fv(p.fogColor, 1, &color.r));
        }
        if (p.textureFactor >= 0) {
            const D3DXCOLOR color(rs[D3DRS_TEXTUREFACTOR]);
            GL(glUniform4fv(p.textureFactor, 1, &color.r));
        }
        if (p.alphaRef >= 0)
            GL(glUniform1f(p.alphaRef, float(rs[D3DRS_ALPHAREF] & 0xff)));
    }
}
