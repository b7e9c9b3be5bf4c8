#include "Platform/Gfx/GfxEffectStates.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <strings.h>

#include "Platform/Gfx/GfxTypes.h"

namespace {

const SFxValueName ZBUFFER[] = {{"UseW", D3DZB_USEW}, {nullptr, 0}};
const SFxValueName FILL[] = {{"Point", D3DFILL_POINT}, {"Wireframe", D3DFILL_WIREFRAME}, {"Solid", D3DFILL_SOLID},
                             {nullptr, 0}};
const SFxValueName SHADE[] = {{"Flat", D3DSHADE_FLAT}, {"Gouraud", D3DSHADE_GOURAUD}, {"Phong", 3}, {nullptr, 0}};
const SFxValueName BLEND[] = {
    {"Zero", D3DBLEND_ZERO},
    {"One", D3DBLEND_ONE},
    {"SrcColor", D3DBLEND_SRCCOLOR},
    {"InvSrcColor", D3DBLEND_INVSRCCOLOR},
    {"SrcAlpha", D3DBLEND_SRCALPHA},
    {"InvSrcAlpha", D3DBLEND_INVSRCALPHA},
    {"DestAlpha", D3DBLEND_DESTALPHA},
    {"InvDestAlpha", D3DBLEND_INVDESTALPHA},
    {"DestColor", D3DBLEND_DESTCOLOR},
    {"InvDestColor", D3DBLEND_INVDESTCOLOR},
    {"SrcAlphaSat", D3DBLEND_SRCALPHASAT},
    {"BothSrcAlpha", D3DBLEND_BOTHSRCALPHA},
    {"BothInvSrcAlpha", D3DBLEND_BOTHINVSRCALPHA},
    {"BlendFactor", D3DBLEND_BLENDFACTOR},
    {"InvBlendFactor", D3DBLEND_INVBLENDFACTOR},
    {nullptr, 0},
};
const SFxValueName CULL[] = {{"None", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}, {nullptr, 0}};
const SFxValueName CMP[] = {
    {"Never", D3DCMP_NEVER},   {"Less", D3DCMP_LESS},         {"Equal", D3DCMP_EQUAL},
    {"LessEqual", D3DCMP_LESSEQUAL}, {"Greater", D3DCMP_GREATER}, {"NotEqual", D3DCMP_NOTEQUAL},
    {"GreaterEqual", D3DCMP_GREATEREQUAL}, {"Always", D3DCMP_ALWAYS}, {nullptr, 0},
};
const SFxValueName FOGMODE[] = {{"None", D3DFOG_NONE}, {"Exp", D3DFOG_EXP}, {"Exp2", D3DFOG_EXP2},
                                {"Linear", D3DFOG_LINEAR}, {nullptr, 0}};
const SFxValueName MCS[] = {{"Material", D3DMCS_MATERIAL}, {"Color1", D3DMCS_COLOR1}, {"Color2", D3DMCS_COLOR2},
                            {nullptr, 0}};
const SFxValueName BLENDOP[] = {{"Add", D3DBLENDOP_ADD}, {"Subtract", D3DBLENDOP_SUBTRACT},
                                {"RevSubtract", D3DBLENDOP_REVSUBTRACT}, {"Min", D3DBLENDOP_MIN},
                                {"Max", D3DBLENDOP_MAX}, {nullptr, 0}};
const SFxValueName STENCILOP[] = {{"Keep", 1}, {"Zero", 2}, {"Replace", 3}, {"IncrSat", 4}, {"DecrSat", 5},
                                  {"Invert", 6}, {"Incr", 7}, {"Decr", 8}, {nullptr, 0}};
const SFxValueName COLORWRITE[] = {{"Red", 1}, {"Green", 2}, {"Blue", 4}, {"Alpha", 8}, {nullptr, 0}};
const SFxValueName TEXTUREOP[] = {
    {"Disable", D3DTOP_DISABLE},
    {"SelectArg1", D3DTOP_SELECTARG1},
    {"SelectArg2", D3DTOP_SELECTARG2},
    {"Modulate", D3DTOP_MODULATE},
    {"Modulate2x", D3DTOP_MODULATE2X},
    {"Modulate4x", D3DTOP_MODULATE4X},
    {"Add", D3DTOP_ADD},
    {"AddSigned", D3DTOP_ADDSIGNED},
    {"AddSigned2x", D3DTOP_ADDSIGNED2X},
    {"Subtract", D3DTOP_SUBTRACT},
    {"AddSmooth", D3DTOP_ADDSMOOTH},
    {"BlendDiffuseAlpha", D3DTOP_BLENDDIFFUSEALPHA},
    {"BlendTextureAlpha", D3DTOP_BLENDTEXTUREALPHA},
    {"BlendFactorAlpha", D3DTOP_BLENDFACTORALPHA},
    {"BlendTextureAlphaPM", D3DTOP_BLENDTEXTUREALPHAPM},
    {"BlendCurrentAlpha", D3DTOP_BLENDCURRENTALPHA},
    {"PreModulate", D3DTOP_PREMODULATE},
    {"ModulateAlpha_AddColor", D3DTOP_MODULATEALPHA_ADDCOLOR},
    {"ModulateColor_AddAlpha", D3DTOP_MODULATECOLOR_ADDALPHA},
    {"ModulateInvAlpha_AddColor", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
    {"ModulateInvColor_AddAlpha", D3DTOP_MODULATEINVCOLOR_ADDALPHA},
    {"BumpEnvMap", D3DTOP_BUMPENVMAP},
    {"BumpEnvMapLuminance", D3DTOP_BUMPENVMAPLUMINANCE},
    {"DotProduct3", D3DTOP_DOTPRODUCT3},
    {"MultiplyAdd", D3DTOP_MULTIPLYADD},
    {"Lerp", D3DTOP_LERP},
    {nullptr, 0},
};
const SFxValueName TEXTUREARG[] = {
    {"Diffuse", D3DTA_DIFFUSE},   {"Current", D3DTA_CURRENT},       {"Texture", D3DTA_TEXTURE},
    {"TFactor", D3DTA_TFACTOR},   {"Specular", D3DTA_SPECULAR},     {"Temp", D3DTA_TEMP},
    {"Constant", D3DTA_CONSTANT}, {"Complement", D3DTA_COMPLEMENT}, {"AlphaReplicate", D3DTA_ALPHAREPLICATE},
    {nullptr, 0},
};
const SFxValueName TEXCOORDINDEX[] = {{"PassThru", 0},
                                      {"CameraSpaceNormal", 0x10000},
                                      {"CameraSpacePosition", 0x20000},
                                      {"CameraSpaceReflectionVector", 0x30000},
                                      {"SphereMap", 0x40000},
                                      {nullptr, 0}};
const SFxValueName TEXTURETRANSFORM[] = {{"Disable", 0}, {"Count1", 1}, {"Count2", 2},     {"Count3", 3},
                                         {"Count4", 4},  {"Projected", 256}, {nullptr, 0}};
const SFxValueName ADDRESS[] = {{"Wrap", D3DTADDRESS_WRAP},     {"Mirror", D3DTADDRESS_MIRROR},
                                {"Clamp", D3DTADDRESS_CLAMP},   {"Border", D3DTADDRESS_BORDER},
                                {"MirrorOnce", D3DTADDRESS_MIRRORONCE}, {nullptr, 0}};
const SFxValueName FILTER[] = {{"None", D3DTEXF_NONE},
                               {"Point", D3DTEXF_POINT},
                               {"Linear", D3DTEXF_LINEAR},
                               {"Anisotropic", D3DTEXF_ANISOTROPIC},
                               {"PyramidalQuad", D3DTEXF_PYRAMIDALQUAD},
                               {"GaussianQuad", D3DTEXF_GAUSSIANQUAD},
                               {nullptr, 0}};

using K = EFxStateKind;
using V = EFxValueKind;

const SFxStateInfo STATES[] = {
    {"ZEnable", K::Render, D3DRS_ZENABLE, V::Enum, ZBUFFER},
    {"FillMode", K::Render, D3DRS_FILLMODE, V::Enum, FILL},
    {"ShadeMode", K::Render, D3DRS_SHADEMODE, V::Enum, SHADE},
    {"ZWriteEnable", K::Render, D3DRS_ZWRITEENABLE, V::Bool, nullptr},
    {"AlphaTestEnable", K::Render, D3DRS_ALPHATESTENABLE, V::Bool, nullptr},
    {"LastPixel", K::Render, D3DRS_LASTPIXEL, V::Bool, nullptr},
    {"SrcBlend", K::Render, D3DRS_SRCBLEND, V::Enum, BLEND},
    {"DestBlend", K::Render, D3DRS_DESTBLEND, V::Enum, BLEND},
    {"CullMode", K::Render, D3DRS_CULLMODE, V::Enum, CULL},
    {"ZFunc", K::Render, D3DRS_ZFUNC, V::Enum, CMP},
    {"AlphaRef", K::Render, D3DRS_ALPHAREF, V::Dword, nullptr},
    {"AlphaFunc", K::Render, D3DRS_ALPHAFUNC, V::Enum, CMP},
    {"DitherEnable", K::Render, D3DRS_DITHERENABLE, V::Bool, nullptr},
    {"AlphaBlendEnable", K::Render, D3DRS_ALPHABLENDENABLE, V::Bool, nullptr},
    {"FogEnable", K::Render, D3DRS_FOGENABLE, V::Bool, nullptr},
    {"SpecularEnable", K::Render, D3DRS_SPECULARENABLE, V::Bool, nullptr},
    {"FogColor", K::Render, D3DRS_FOGCOLOR, V::Color, nullptr},
    {"FogTableMode", K::Render, D3DRS_FOGTABLEMODE, V::Enum, FOGMODE},
    {"FogStart", K::Render, D3DRS_FOGSTART, V::Float, nullptr},
    {"FogEnd", K::Render, D3DRS_FOGEND, V::Float, nullptr},
    {"FogDensity", K::Render, D3DRS_FOGDENSITY, V::Float, nullptr},
    {"RangeFogEnable", K::Render, D3DRS_RANGEFOGENABLE, V::Bool, nullptr},
    {"StencilEnable", K::Render, D3DRS_STENCILENABLE, V::Bool, nullptr},
    {"StencilFail", K::Render, 53, V::Enum, STENCILOP},
    {"StencilZFail", K::Render, 54, V::Enum, STENCILOP},
    {"StencilPass", K::Render, 55, V::Enum, STENCILOP},
    {"StencilFunc", K::Render, 56, V::Enum, CMP},
    {"StencilRef", K::Render, 57, V::Dword, nullptr},
    {"StencilMask", K::Render, 58, V::Dword, nullptr},
    {"StencilWriteMask", K::Render, 59, V::Dword, nullptr},
    {"TextureFactor", K::Render, D3DRS_TEXTUREFACTOR, V::Color, nullptr},
    {"Clipping", K::Render, D3DRS_CLIPPING, V::Bool, nullptr},
    {"Lighting", K::Render, D3DRS_LIGHTING, V::Bool, nullptr},
    {"Ambient", K::Render, D3DRS_AMBIENT, V::Color, nullptr},
    {"FogVertexMode", K::Render, D3DRS_FOGVERTEXMODE, V::Enum, FOGMODE},
    {"ColorVertex", K::Render, D3DRS_COLORVERTEX, V::Bool, nullptr},
    {"LocalViewer", K::Render, D3DRS_LOCALVIEWER, V::Bool, nullptr},
    {"NormalizeNormals", K::Render, D3DRS_NORMALIZENORMALS, V::Bool, nullptr},
    {"DiffuseMaterialSource", K::Render, D3DRS_DIFFUSEMATERIALSOURCE, V::Enum, MCS},
    {"SpecularMaterialSource", K::Render, D3DRS_SPECULARMATERIALSOURCE, V::Enum, MCS},
    {"AmbientMaterialSource", K::Render, D3DRS_AMBIENTMATERIALSOURCE, V::Enum, MCS},
    {"EmissiveMaterialSource", K::Render, D3DRS_EMISSIVEMATERIALSOURCE, V::Enum, MCS},
    {"Wrap0", K::Render, 128, V::Dword, nullptr},
    {"Wrap1", K::Render, 129, V::Dword, nullptr},
    {"ClipPlaneEnable", K::Render, 152, V::Dword, nullptr},
    {"PointSize", K::Render, D3DRS_POINTSIZE, V::Float, nullptr},
    {"PointSize_Min", K::Render, 155, V::Float, nullptr},
    {"PointSpriteEnable", K::Render, 156, V::Bool, nullptr},
    {"PointScaleEnable", K::Render, 157, V::Bool, nullptr},
    {"PointScale_A", K::Render, 158, V::Float, nullptr},
    {"PointScale_B", K::Render, 159, V::Float, nullptr},
    {"PointScale_C", K::Render, 160, V::Float, nullptr},
    {"PointSize_Max", K::Render, 166, V::Float, nullptr},
    {"AntialiasedLineEnable", K::Render, 176, V::Bool, nullptr},
    {"TwoSidedStencilMode", K::Render, 185, V::Bool, nullptr},
    {"BlendFactor", K::Render, 193, V::Color, nullptr},
    {"SRGBWriteEnable", K::Render, 194, V::Bool, nullptr},
    {"MultiSampleAntialias", K::Render, D3DRS_MULTISAMPLEANTIALIAS, V::Bool, nullptr},
    {"MultiSampleMask", K::Render, D3DRS_MULTISAMPLEMASK, V::Dword, nullptr},
    {"ColorWriteEnable", K::Render, D3DRS_COLORWRITEENABLE, V::Enum, COLORWRITE},
    {"BlendOp", K::Render, D3DRS_BLENDOP, V::Enum, BLENDOP},
    {"ScissorTestEnable", K::Render, D3DRS_SCISSORTESTENABLE, V::Bool, nullptr},
    {"SlopeScaleDepthBias", K::Render, D3DRS_SLOPESCALEDEPTHBIAS, V::Float, nullptr},
    {"DepthBias", K::Render, D3DRS_DEPTHBIAS, V::Float, nullptr},
    {"SeparateAlphaBlendEnable", K::Render, D3DRS_SEPARATEALPHABLENDENABLE, V::Bool, nullptr},
    {"SrcBlendAlpha", K::Render, D3DRS_SRCBLENDALPHA, V::Enum, BLEND},
    {"DestBlendAlpha", K::Render, D3DRS_DESTBLENDALPHA, V::Enum, BLEND},
    {"BlendOpAlpha", K::Render, D3DRS_BLENDOPALPHA, V::Enum, BLENDOP},

    {"ColorOp", K::Stage, D3DTSS_COLOROP, V::Enum, TEXTUREOP},
    {"ColorArg0", K::Stage, D3DTSS_COLORARG0, V::Enum, TEXTUREARG},
    {"ColorArg1", K::Stage, D3DTSS_COLORARG1, V::Enum, TEXTUREARG},
    {"ColorArg2", K::Stage, D3DTSS_COLORARG2, V::Enum, TEXTUREARG},
    {"AlphaOp", K::Stage, D3DTSS_ALPHAOP, V::Enum, TEXTUREOP},
    {"AlphaArg0", K::Stage, D3DTSS_ALPHAARG0, V::Enum, TEXTUREARG},
    {"AlphaArg1", K::Stage, D3DTSS_ALPHAARG1, V::Enum, TEXTUREARG},
    {"AlphaArg2", K::Stage, D3DTSS_ALPHAARG2, V::Enum, TEXTUREARG},
    {"ResultArg", K::Stage, D3DTSS_RESULTARG, V::Enum, TEXTUREARG},
    {"TexCoordIndex", K::Stage, D3DTSS_TEXCOORDINDEX, V::Enum, TEXCOORDINDEX},
    {"TextureTransformFlags", K::Stage, D3DTSS_TEXTURETRANSFORMFLAGS, V::Enum, TEXTURETRANSFORM},
    {"Constant", K::Stage, D3DTSS_CONSTANT, V::Color, nullptr},
    {"BumpEnvMat00", K::Stage, 7, V::Float, nullptr},
    {"BumpEnvMat01", K::Stage, 8, V::Float, nullptr},
    {"BumpEnvMat10", K::Stage, 9, V::Float, nullptr},
    {"BumpEnvMat11", K::Stage, 10, V::Float, nullptr},
    {"BumpEnvLScale", K::Stage, 22, V::Float, nullptr},
    {"BumpEnvLOffset", K::Stage, 23, V::Float, nullptr},

    {"AddressU", K::Sampler, D3DSAMP_ADDRESSU, V::Enum, ADDRESS},
    {"AddressV", K::Sampler, D3DSAMP_ADDRESSV, V::Enum, ADDRESS},
    {"AddressW", K::Sampler, D3DSAMP_ADDRESSW, V::Enum, ADDRESS},
    {"BorderColor", K::Sampler, D3DSAMP_BORDERCOLOR, V::Color, nullptr},
    {"MagFilter", K::Sampler, D3DSAMP_MAGFILTER, V::Enum, FILTER},
    {"MinFilter", K::Sampler, D3DSAMP_MINFILTER, V::Enum, FILTER},
    {"MipFilter", K::Sampler, D3DSAMP_MIPFILTER, V::Enum, FILTER},
    {"MipMapLodBias", K::Sampler, D3DSAMP_MIPMAPLODBIAS, V::Float, nullptr},
    {"MaxMipLevel", K::Sampler, D3DSAMP_MAXMIPLEVEL, V::Dword, nullptr},
    {"MaxAnisotropy", K::Sampler, D3DSAMP_MAXANISOTROPY, V::Dword, nullptr},
    {"SRGBTexture", K::Sampler, D3DSAMP_SRGBTEXTURE, V::Bool, nullptr},

    {"Texture", K::Texture, 0, V::Dword, nullptr},
    {"VertexShader", K::VertexShader, 0, V::Dword, nullptr},
    {"PixelShader", K::PixelShader, 0, V::Dword, nullptr},
};

DWORD ClampToDword(double v) {
    if (!(v == v)) return 0;   // NaN
    if (v < 0.0) {
        // Negative numbers keep their two's-complement bits, as a C cast of an int would.
        return v <= -2147483648.0 ? 0x80000000u : static_cast<DWORD>(static_cast<std::int32_t>(v));
    }
    return v >= 4294967295.0 ? 0xffffffffu : static_cast<DWORD>(v);
}

DWORD ColorByte(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 1.0) return 255;
    return static_cast<DWORD>(v * 255.0 + 0.5);
}

}  // namespace

const SFxStateInfo* CGfxEffectStates::Find(const std::string& name) {
    for (const SFxStateInfo& state : STATES) {
        if (strcasecmp(state.name, name.c_str()) == 0) return &state;
    }
    return nullptr;
}

bool CGfxEffectStates::FindValue(const SFxStateInfo& state, const std::string& name, DWORD* value) {
    if (state.names) {
        for (const SFxValueName* entry = state.names; entry->name; ++entry) {
            if (strcasecmp(entry->name, name.c_str()) == 0) {
                *value = entry->value;
                return true;
            }
        }
    }
    if (strcasecmp(name.c_str(), "true") == 0 || strcasecmp(name.c_str(), "false") == 0) {
        *value = strcasecmp(name.c_str(), "true") == 0 ? 1 : 0;
        return true;
    }
    return false;
}

bool CGfxEffectStates::ToDword(const SFxStateInfo& state, const std::vector<double>& values, DWORD* value) {
    if (values.empty()) return false;
    switch (state.valueKind) {
        case EFxValueKind::Float: {
            const float f = static_cast<float>(values[0]);
            std::memcpy(value, &f, sizeof(f));
            return true;
        }
        case EFxValueKind::Color:
            if (values.size() >= 3) {
                const double alpha = values.size() >= 4 ? values[3] : 1.0;
                *value = (ColorByte(alpha) << 24) | (ColorByte(values[0]) << 16) | (ColorByte(values[1]) << 8) |
                         ColorByte(values[2]);
                return true;
            }
            *value = ClampToDword(values[0]);
            return true;
        default:
            *value = ClampToDword(values[0]);
            return true;
    }
}
