/*
 * Generates GLSL 3.30 vertex and fragment shaders that reproduce Direct3D 9 fixed-function vertex
 * processing and texture-stage blending for one combination of states held in a
 * GfxFixedFunctionKey. Encode flattens the key into a short string form. The two builders read the
 * same key to emit source text. The vertex shader writes v_diffuse, v_specular, v_fog and
 * v_texCoord, and the fragment shader reads them under the same names and sizes, so the two
 * builders must change together. Argument and Operation turn one stage's argument and operation
 * codes into GLSL expressions.
 */
#include "Platform/Gfx/GfxFixedFunction.h"

#include <cstdio>

namespace {

// Formats into a fixed 256-byte buffer with up to two int arguments. Unused arguments default to 0
// and are ignored by formats that name fewer. snprintf cuts off any output longer than the buffer.
void Append(std::string& s, const char* format, int a = 0, int b = 0) {
    char line[256];
    std::snprintf(line, sizeof line, format, a, b);
    s += line;
}

// GLSL for a texture-stage argument; channel is "rgb" or "a".
std::string Argument(BYTE arg, int stage, bool isAlpha) {
    // For example, D3DTA_TEXTURE | D3DTA_COMPLEMENT on stage 1 for colour gives "((vec4(1.0) -
    // tex1)).rgb". An unknown selector reads as white, vec4(1.0).
    std::string value;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: value = "v_diffuse"; break;
    case D3DTA_CURRENT: value = "current"; break;
    case D3DTA_TEXTURE: value = "tex" + std::to_string(stage); break;
    case D3DTA_TFACTOR: value = "u_textureFactor"; break;
    case D3DTA_SPECULAR: value = "v_specular"; break;
    case D3DTA_TEMP: value = "temp"; break;
    default: value = "vec4(1.0)"; break;
    }
    // Replication is applied before complement, so both flags together give one minus the
    // replicated alpha.
    if (arg & D3DTA_ALPHAREPLICATE)
        value = "vec4((" + value + ").a)";
    if (arg & D3DTA_COMPLEMENT)
        value = "(vec4(1.0) - " + value + ")";
    // Every result ends in ".rgb" or ".a", and Operation relies on that suffix when it rewrites an
    // argument to read its alpha.
    return isAlpha ? "(" + value + ").a" : "(" + value + ").rgb";
}

// The operation's result for one channel group; x, y, z are arguments 1, 2, 0.
std::string Operation(BYTE op, const std::string& x, const std::string& y, const std::string& z, int stage,
                      bool isAlpha) {
    const std::string tex = "tex" + std::to_string(stage);
    // mix(y, x, f) equals x * f + y * (1 - f), so each blend operation weights argument 1 by the
    // chosen alpha and argument 2 by its complement.
    switch (op) {
    case D3DTOP_SELECTARG1: return x;
    case D3DTOP_SELECTARG2: return y;
    case D3DTOP_MODULATE: return x + " * " + y;
    case D3DTOP_MODULATE2X: return "2.0 * " + x + " * " + y;
    case D3DTOP_MODULATE4X: return "4.0 * " + x + " * " + y;
    case D3DTOP_ADD: return x + " + " + y;
    case D3DTOP_ADDSIGNED: return x + " + " + y + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + x + " + " + y + " - 0.5)";
    case D3DTOP_SUBTRACT: return x + " - " + y;
    case D3DTOP_ADDSMOOTH: return x + " + " + y + " - " + x + " * " + y;
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + y + ", " + x + ", v_diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + y + ", " + x + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + y + ", " + x + ", u_textureFactor.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + y + ", " + x + ", current.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return x + " + " + y + " * (1.0 - " + tex + ".a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        // Trimming the last three characters turns "(v).rgb" into "(v).", and appending "a" reads
        // that argument's alpha. For the alpha channel these colour-only operations just pass
        // argument 1 through.
        return isAlpha ? x : x + " + " + x.substr(0, x.size() - 3) + "a * " + y;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return isAlpha ? x : x + " * " + y + " + " + x.substr(0, x.size() - 3) + "a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return isAlpha ? x : "(1.0 - " + x.substr(0, x.size() - 3) + "a) * " + y + " + " + x;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return isAlpha ? x : "(vec3(1.0) - " + x + ") * " + y + " + " + x.substr(0, x.size() - 3) + "a";
    case D3DTOP_DOTPRODUCT3:
        // For alpha, x and y end in ".a", and trimming two characters leaves "(v)" so that ".rgb"
        // can be appended, because the dot product always reads the colour channels. The colour
        // result spreads the scalar over all three components.
        return isAlpha ? "4.0 * dot(" + x.substr(0, x.size() - 2) + ".rgb - 0.5, " + y.substr(0, y.size() - 2) +
                             ".rgb - 0.5)"
                       : "vec3(4.0 * dot(" + x + " - 0.5, " + y + " - 0.5))";
    case D3DTOP_MULTIPLYADD: return z + " + " + x + " * " + y;
    case D3DTOP_LERP: return "mix(" + y + ", " + x + ", " + z + ")";
    default: return x + " * " + y;   // PREMODULATE and the bump operations: modulate
    }
}

}

// Packs the key into one character per group of fields. Flags are summed as bits above 'A'.
// Material sources 0..2 are combined in base 3. The fog mode 0..3 is combined with the range flag
// times 4. For example, isPreTransformed and hasDiffuse set with the other flags clear give 'A' +
// 1 + 4 = 'F'. Texture-coordinate sizes become digits.
std::string GfxFixedFunctionKey::Encode() const {
    std::string s;
    s.reserve(64);
    s += char('A' + isPreTransformed + 2 * hasNormal + 4 * hasDiffuse + 8 * hasSpecular);
    s += char('A' + texCoordCount);
    for (BYTE size : texCoordSizes)
        s += char('0' + size);
    s += char('A' + isLit + 2 * isSpecularOn + 4 * isLocalViewer + 8 * normalizesNormals + 16 * hasSpotLight);
    s += char('A' + diffuseSource + 3 * ambientSource);
    s += char('A' + specularSource + 3 * emissiveSource);
    s += char('A' + fogMode + 4 * isRangeFog);
    for (const Stage& st : stages) {
        const BYTE fields[] = {st.colorOp, st.colorArg0, st.colorArg1, st.colorArg2, st.alphaOp, st.alphaArg0,
                               st.alphaArg1, st.alphaArg2, st.resultArg, st.texCoordIndex, st.textureKind};
        for (BYTE f : fields)
            s += char(f + 1);
    }
    s += char('A' + alphaFunc);
    return s;
}

// Attribute locations 0..7 are fixed here, so vertex data has to be bound to these slots. Every
// uniform is declared whatever the key says; only the body of main depends on the key.
std::string GfxBuildFixedVertexShader(const GfxFixedFunctionKey& key) {
    std::string s = "#version 330 core\n";
    s += "layout(location = 0) in vec4 a_position;\n"
         "layout(location = 1) in vec3 a_normal;\n"
         "layout(location = 2) in vec4 a_diffuse;\n"
         "layout(location = 3) in vec4 a_specular;\n"
         "layout(location = 4) in vec4 a_texCoord0;\n"
         "layout(location = 5) in vec4 a_texCoord1;\n"
         "layout(location = 6) in vec4 a_texCoord2;\n"
         "layout(location = 7) in vec4 a_texCoord3;\n";
    // The light arrays are sized by GFX_MAX_LIGHTS, and u_lightCount sets how many entries the
    // lighting loop reads.
    Append(s, "const int MAX_LIGHTS = %d;\n", int(GFX_MAX_LIGHTS));
    // One array per group that changes together, so that a change is one call.
    s += "uniform mat4 u_transform[2];\n"
         "uniform mat4 u_projection;\n"
         "uniform vec4 u_screen;\n"
         "uniform vec2 u_viewportOrigin;\n"
         "uniform int u_lightCount;\n"
         "uniform int u_lightType[MAX_LIGHTS];\n"
         "uniform vec3 u_lightPosition[MAX_LIGHTS];\n"
         "uniform vec3 u_lightDirection[MAX_LIGHTS];\n"
         "uniform vec4 u_lightDiffuse[MAX_LIGHTS];\n"
         "uniform vec4 u_lightSpecular[MAX_LIGHTS];\n"
         "uniform vec4 u_lightAmbient[MAX_LIGHTS];\n"
         "uniform vec4 u_lightAttenuation[MAX_LIGHTS];\n"
         "uniform vec4 u_lightSpot[MAX_LIGHTS];\n"
         "uniform vec4 u_material[5];\n"
         "uniform vec4 u_ambient;\n"
         "uniform vec4 u_fog;\n"
         "out vec4 v_diffuse;\n"
         "out vec4 v_specular;\n"
         "out float v_fog;\n"
         "out vec4 v_texCoord[3];\n";
    s += "void main() {\n";
    s += key.hasDiffuse ? "    vec4 vertexDiffuse = a_diffuse;\n" : "    vec4 vertexDiffuse = vec4(1.0);\n";
    s += key.hasSpecular ? "    vec4 vertexSpecular = a_specular;\n" : "    vec4 vertexSpecular = vec4(0.0);\n";
    s += "    vec4 texCoords[4] = vec4[4](a_texCoord0, a_texCoord1, a_texCoord2, a_texCoord3);\n";
    // Coordinate sets beyond texCoordCount read (0, 0, 0, 1) rather than whatever the unused
    // attribute holds.
    for (int i = 0; i < 4; ++i) {
        if (i >= key.texCoordCount)
            Append(s, "    texCoords[%d] = vec4(0.0, 0.0, 0.0, 1.0);\n", i);
    }
    // Pre-transformed vertices skip transform, lighting and fog. Their colours pass through, and
    // v_fog = 1 means unfogged. For example, with u_viewportOrigin at 0 and u_screen.x at 2/640, x
    // = 319.5 gives pixel 320 and NDC x = 0. Multiplying by w undoes the divide the rasteriser
    // applies.
    if (key.isPreTransformed) {
        // Screen pixels with Direct3D 9 centres: pixel x covers x - 0.5 .. x + 0.5, so x + 0.5
        // is the edge-relative position the rasteriser works in. rhw restores perspective.
        s += "    float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;\n"
             "    vec2 pixel = a_position.xy + 0.5 - u_viewportOrigin;\n"
             "    vec2 ndc = vec2(pixel.x * u_screen.x - 1.0, pixel.y * u_screen.y + 1.0);\n"
             "    gl_Position = vec4(ndc * w, a_position.z * w, w);\n"
             "    v_diffuse = vertexDiffuse;\n"
             "    v_specular = vertexSpecular;\n"
             "    v_fog = 1.0;\n";
    } else {
        // u_transform[0] takes positions to view space, where lighting and fog are computed;
        // u_transform[1] is used for normals.
        s += "    vec4 viewPosition = u_transform[0] * vec4(a_position.xyz, 1.0);\n"
             "    gl_Position = u_projection * viewPosition;\n"
             // Direct3D 9 pixel centres: shift half a pixel right and down.
             "    gl_Position.xy += u_screen.zw * gl_Position.w;\n";
        if (key.isLit) {
            // Taking mat3 of u_transform[1] drops any translation. Without a normal the vector is
            // zero, so only the ambient and emissive terms contribute.
            s += key.hasNormal ? "    vec3 normal = mat3(u_transform[1]) * a_normal;\n" : "    vec3 normal = vec3(0.0);\n";
            if (key.normalizesNormals)
                s += "    if (dot(normal, normal) > 0.0) normal = normalize(normal);\n";
            // D3DMCS_COLOR1 and D3DMCS_COLOR2 take the vertex's diffuse or specular colour; any
            // other source takes the material field. u_material holds diffuse, ambient, specular
            // and emissive in entries 0 to 3, and the power in [4].x.
            auto source = [](BYTE src, const char* material) {
                if (src == D3DMCS_COLOR1)
                    return std::string("vertexDiffuse");
                if (src == D3DMCS_COLOR2)
                    return std::string("vertexSpecular");
                return std::string(material);
            };
            s += "    vec4 matDiffuse = " + source(key.diffuseSource, "u_material[0]") + ";\n";
            s += "    vec4 matAmbient = " + source(key.ambientSource, "u_material[1]") + ";\n";
            s += "    vec4 matSpecular = " + source(key.specularSource, "u_material[2]") + ";\n";
            s += "    vec4 matEmissive = " + source(key.emissiveSource, "u_material[3]") + ";\n";
            // Type 3, Direct3D's directional light, is lit from the negated direction with no
            // attenuation. Point and spot lights beyond the range in u_lightAttenuation.x are
            // skipped. The rest are attenuated by 1 / (a.y + a.z·d + a.w·d²), and a zero
            // denominator leaves the attenuation at 1. For example, a = (100, 1, 0.1, 0) at d = 10
            // gives 1 / 2 = 0.5.
            s += "    vec3 ambientSum = vec3(0.0);\n"
                 "    vec3 diffuseSum = vec3(0.0);\n"
                 "    vec3 specularSum = vec3(0.0);\n"
                 "    vec3 toEye = normalize(-viewPosition.xyz);\n"
                 "    for (int i = 0; i < u_lightCount; ++i) {\n"
                 "        vec3 toLight;\n"
                 "        float attenuation = 1.0;\n"
                 "        if (u_lightType[i] == 3) {\n"
                 "            toLight = -normalize(u_lightDirection[i]);\n"
                 "        } else {\n"
                 "            vec3 d = u_lightPosition[i] - viewPosition.xyz;\n"
                 "            float distance = length(d);\n"
                 "            if (distance > u_lightAttenuation[i].x) continue;\n"
                 "            toLight = distance > 0.0 ? d / distance : vec3(0.0, 0.0, -1.0);\n"
                 "            vec4 a = u_lightAttenuation[i];\n"
                 "            float denominator = a.y + a.z * distance + a.w * distance * distance;\n"
                 "            attenuation = denominator > 0.0 ? 1.0 / denominator : 1.0;\n";
            // Type 2 is a spot light. u_lightSpot.x and .y act as the inner and outer cone cosines
            // and .z as the falloff exponent. Outside the outer cone the light adds nothing.
            // Between the cones, (rho − outer) / (inner − outer) is raised to the falloff. Inside
            // the inner cone the attenuation is unchanged.
            if (key.hasSpotLight)
                s += "            if (u_lightType[i] == 2) {\n"
                     "                float rho = dot(-toLight, normalize(u_lightDirection[i]));\n"
                     "                vec4 spot = u_lightSpot[i];\n"
                     "                if (rho <= spot.y) attenuation = 0.0;\n"
                     "                else if (rho <= spot.x)\n"
                     "                    attenuation *= pow((rho - spot.y) / max(spot.x - spot.y, 1e-6), spot.z);\n"
                     "            }\n";
            s += "        }\n"
                 "        ambientSum += attenuation * u_lightAmbient[i].rgb;\n"
                 "        float nDotL = max(dot(normal, toLight), 0.0);\n"
                 "        diffuseSum += attenuation * nDotL * u_lightDiffuse[i].rgb;\n";
            // Without a local viewer, the half vector uses a fixed eye direction along −z instead
            // of the vertex's own direction to the eye. Specular is added only when both dot
            // products are positive.
            if (key.isSpecularOn) {
                s += key.isLocalViewer ? "        vec3 halfway = normalize(toEye + toLight);\n"
                                       : "        vec3 halfway = normalize(vec3(0.0, 0.0, -1.0) + toLight);\n";
                s += "        float nDotH = max(dot(normal, halfway), 0.0);\n"
                     "        if (nDotL > 0.0 && nDotH > 0.0)\n"
                     "            specularSum += attenuation * pow(nDotH, u_material[4].x) * u_lightSpecular[i].rgb;\n";
            }
            // Global ambient and per-light ambient both scale the material ambient. The lit colour
            // is clamped to 0..1, and its alpha comes from the diffuse source.
            s += "    }\n"
                 "    vec3 lit = matEmissive.rgb + matAmbient.rgb * (u_ambient.rgb + ambientSum)"
                 " + matDiffuse.rgb * diffuseSum;\n"
                 "    v_diffuse = vec4(clamp(lit, 0.0, 1.0), clamp(matDiffuse.a, 0.0, 1.0));\n";
            s += key.isSpecularOn ? "    v_specular = vec4(clamp(matSpecular.rgb * specularSum, 0.0, 1.0), 0.0);\n"
                                  : "    v_specular = vec4(0.0);\n";
        } else {
            s += "    v_diffuse = vertexDiffuse;\n"
                 "    v_specular = vertexSpecular;\n";
        }
        // u_fog holds start, end and density in x, y and z. Range fog measures the true distance
        // to the eye, and otherwise view-space z is used. Linear fog is (end − distance) / (end −
        // start): start 10, end 110 and distance 60 give 0.5. When start equals end, the vertex is
        // fully clear before the end and fully fogged from it on.
        if (key.fogMode != D3DFOG_NONE) {
            s += key.isRangeFog ? "    float fogDistance = length(viewPosition.xyz);\n"
                                : "    float fogDistance = viewPosition.z;\n";
            if (key.fogMode == D3DFOG_LINEAR)
                s += "    float fogRange = u_fog.y - u_fog.x;\n"
                     "    v_fog = fogRange != 0.0 ? (u_fog.y - fogDistance) / fogRange"
                     " : (fogDistance < u_fog.y ? 1.0 : 0.0);\n";
            else if (key.fogMode == D3DFOG_EXP)
                s += "    v_fog = exp(-u_fog.z * fogDistance);\n";
            else
                s += "    v_fog = exp(-(u_fog.z * fogDistance) * (u_fog.z * fogDistance));\n";
            s += "    v_fog = clamp(v_fog, 0.0, 1.0);\n";
        } else {
            s += "    v_fog = 1.0;\n";
        }
    }
    // Each stage picks its coordinate set by index, and masking with 3 keeps that index inside the
    // four-entry texCoords array.
    for (int i = 0; i < GfxFixedFunctionKey::STAGES; ++i)
        Append(s, "    v_texCoord[%d] = texCoords[%d];\n", i, key.stages[i].texCoordIndex & 3);
    s += "}\n";
    return s;
}

// Replays the texture stages on current, which starts as the vertex diffuse colour, and on temp.
// It then adds specular, applies the alpha test and blends fog, in that order.
std::string GfxBuildFixedFragmentShader(const GfxFixedFunctionKey& key) {
    std::string s = "#version 330 core\n";
    s += "in vec4 v_diffuse;\n"
         "in vec4 v_specular;\n"
         "in float v_fog;\n"
         "in vec4 v_texCoord[3];\n"
         "uniform vec4 u_fogColor;\n"
         "uniform vec4 u_textureFactor;\n"
         "uniform float u_alphaRef;\n"
         "layout(location = 0) out vec4 o_color;\n";
    // textureKind 1 declares a 2D sampler and 2 a cube sampler. Other values declare no sampler,
    // and that stage reads white.
    for (int i = 0; i < GfxFixedFunctionKey::STAGES; ++i) {
        if (key.stages[i].textureKind == 1)
            Append(s, "uniform sampler2D u_texture%d;\n", i);
        else if (key.stages[i].textureKind == 2)
            Append(s, "uniform samplerCube u_texture%d;\n", i);
    }
    s += "void main() {\n"
         "    vec4 current = v_diffuse;\n"
         "    vec4 temp = vec4(0.0);\n";
    for (int i = 0; i < GfxFixedFunctionKey::STAGES; ++i) {
        const GfxFixedFunctionKey::Stage& st = key.stages[i];
        // The first stage whose colour operation is disabled ends the cascade, so later stages are
        // never emitted even if they are set.
        if (st.colorOp == D3DTOP_DISABLE)
            break;
        const std::string n = std::to_string(i);
        if (st.textureKind == 1)
            s += "    vec4 tex" + n + " = texture(u_texture" + n + ", v_texCoord[" + n + "].xy);\n";
        else if (st.textureKind == 2)
            s += "    vec4 tex" + n + " = texture(u_texture" + n + ", v_texCoord[" + n + "].xyz);\n";
        else
            s += "    vec4 tex" + n + " = vec4(1.0);\n";
        // Arguments 1, 2 and 0 are passed in that order to match the x, y and z of Operation.
        const std::string color = Operation(st.colorOp, Argument(st.colorArg1, i, false),
                                            Argument(st.colorArg2, i, false), Argument(st.colorArg0, i, false), i,
                                            false);
        std::string alpha;
        // With alpha disabled, the stage keeps the incoming alpha.
        if (st.alphaOp == D3DTOP_DISABLE)
            alpha = "current.a";
        else
            alpha = Operation(st.alphaOp, Argument(st.alphaArg1, i, true), Argument(st.alphaArg2, i, true),
                              Argument(st.alphaArg0, i, true), i, true);
        // A stage writes to temp when its result argument selects temp, and to current otherwise.
        // Each stage's colour and alpha are clamped to 0..1.
        const char* target = (st.resultArg & D3DTA_SELECTMASK) == D3DTA_TEMP ? "temp" : "current";
        s += std::string("    {\n        vec3 rgb = clamp(") + color + ", 0.0, 1.0);\n";
        s += "        float a = clamp(" + alpha + ", 0.0, 1.0);\n";
        s += std::string("        ") + target + " = vec4(rgb, a);\n    }\n";
    }
    if (key.isSpecularOn)
        s += "    current.rgb = clamp(current.rgb + v_specular.rgb, 0.0, 1.0);\n";
    // tests is indexed by the D3DCMP value, from 1 for NEVER to 8 for ALWAYS, and larger values
    // use "true", which never discards. Alpha is rounded to the 0..255 scale before the
    // comparison, so u_alphaRef must be on that scale: an alpha of 0.5 gives floor(128.0) = 128.
    if (key.alphaFunc != D3DCMP_ALWAYS) {
        static const char* const tests[] = {"", "false", "a < ref", "a == ref", "a <= ref",
                                            "a > ref", "a != ref", "a >= ref", "true"};
        s += "    float a = floor(current.a * 255.0 + 0.5);\n"
             "    float ref = u_alphaRef;\n";
        s += std::string("    if (!(") + tests[key.alphaFunc <= 8 ? key.alphaFunc : 8] + ")) discard;\n";
    }
    // A v_fog of 1 keeps the colour and 0 gives the fog colour. Pre-transformed vertices are never
    // fogged here.
    if (key.fogMode != D3DFOG_NONE && !key.isPreTransformed)
        s += "    current.rgb = mix(u_fogColor.rgb, current.rgb, v_fog);\n";
    s += "    o_color = current;\n}\n";
    return s;
}
