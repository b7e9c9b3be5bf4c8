/*
 * Maps effect state names to device states and applies parsed values to a device. STATES is a
 * fixed table: each entry gives a name, the kind of device call it goes through, an id for that
 * call, how its numbers are packed, and an optional table of named values. Find and FindValue look
 * names up in these tables, ignoring case. ToDword packs a list of numbers into the single DWORD
 * that render, stage, sampler and FVF states take, and Apply sends one assignment to the matching
 * device setter. Material and light fields are changed one at a time: the current structure is
 * read, one field is edited, and the whole structure is written back.
 */
#include "Platform/Gfx/GfxEffectStates.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <strings.h>

#include "Platform/Gfx/GfxDevice.h"
#include "Platform/Gfx/GfxTypes.h"

namespace {

// Each value table pairs names with the DWORD a state takes and ends with a null name, where
// FindValue's loop stops.
const SFxValueName ZBUFFER[] = {{"UseW", D3DZB_USEW}, {nullptr, 0}};
const SFxValueName FILL[] = {{"Point", D3DFILL_POINT}, {"Wireframe", D3DFILL_WIREFRAME}, {"Solid", D3DFILL_SOLID},
                             {nullptr, 0}};
const SFxValueName SHADE[] = {{"Flat", D3DSHADE_FLAT}, {"Gouraud", D3DSHADE_GOURAUD}, {"Phong", 3}, {nullptr, 0}};
// Shared by SrcBlend, DestBlend, SrcBlendAlpha and DestBlendAlpha.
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
// Shared by ZFunc, AlphaFunc, StencilFunc and Ccw_StencilFunc.
const SFxValueName CMP[] = {
    {"Never", D3DCMP_NEVER},   {"Less", D3DCMP_LESS},         {"Equal", D3DCMP_EQUAL},
    {"LessEqual", D3DCMP_LESSEQUAL}, {"Greater", D3DCMP_GREATER}, {"NotEqual", D3DCMP_NOTEQUAL},
    {"GreaterEqual", D3DCMP_GREATEREQUAL}, {"Always", D3DCMP_ALWAYS}, {nullptr, 0},
};
// Shared by FogTableMode and FogVertexMode.
const SFxValueName FOGMODE[] = {{"None", D3DFOG_NONE}, {"Exp", D3DFOG_EXP}, {"Exp2", D3DFOG_EXP2},
                                {"Linear", D3DFOG_LINEAR}, {nullptr, 0}};
const SFxValueName MCS[] = {{"Material", D3DMCS_MATERIAL}, {"Color1", D3DMCS_COLOR1}, {"Color2", D3DMCS_COLOR2},
                            {nullptr, 0}};
const SFxValueName BLENDOP[] = {{"Add", D3DBLENDOP_ADD}, {"Subtract", D3DBLENDOP_SUBTRACT},
                                {"RevSubtract", D3DBLENDOP_REVSUBTRACT}, {"Min", D3DBLENDOP_MIN},
                                {"Max", D3DBLENDOP_MAX}, {nullptr, 0}};
const SFxValueName STENCILOP[] = {{"Keep", 1}, {"Zero", 2}, {"Replace", 3}, {"IncrSat", 4}, {"DecrSat", 5},
                                  {"Invert", 6}, {"Incr", 7}, {"Decr", 8}, {nullptr, 0}};
// Each name gives one bit, and FindValue returns a single entry, so names are not combined here.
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

const SFxValueName VERTEXBLEND[] = {{"Disable", 0},  {"1Weights", 1},   {"2Weights", 2},
                                    {"3Weights", 3}, {"Tweening", 255}, {"0Weights", 256}, {nullptr, 0}};
const SFxValueName PATCHEDGE[] = {{"Discrete", 0}, {"Continuous", 1}, {nullptr, 0}};
const SFxValueName MONITOR[] = {{"Enable", 0}, {"Disable", 1}, {nullptr, 0}};
const SFxValueName DEGREE[] = {{"Linear", 1}, {"Quadratic", 2}, {"Cubic", 3}, {"Quintic", 5}, {nullptr, 0}};
// U, V and W share their values with Coord0 to Coord2, so either spelling gives the same bit.
const SFxValueName WRAP[] = {{"U", 1}, {"V", 2}, {"W", 4}, {"Coord0", 1}, {"Coord1", 2}, {"Coord2", 4}, {"Coord3", 8},
                             {nullptr, 0}};
const SFxValueName LIGHTTYPE[] = {{"Point", D3DLIGHT_POINT}, {"Spot", D3DLIGHT_SPOT},
                                  {"Directional", D3DLIGHT_DIRECTIONAL}, {nullptr, 0}};
// FindValue returns the value of a single name, so a format built from several of these parts must
// be given as a number.
const SFxValueName FVF[] = {
    {"XYZ", 0x002},   {"XYZRHW", 0x004}, {"XYZB1", 0x006}, {"XYZB2", 0x008}, {"XYZB3", 0x00a},
    {"XYZB4", 0x00c}, {"XYZB5", 0x00e},  {"XYZW", 0x4002}, {"Normal", 0x010}, {"PSize", 0x020},
    {"Diffuse", 0x040}, {"Specular", 0x080}, {"Tex0", 0x000}, {"Tex1", 0x100}, {"Tex2", 0x200},
    {"Tex3", 0x300},  {"Tex4", 0x400},   {"Tex5", 0x500},  {"Tex6", 0x600},   {"Tex7", 0x700},
    {"Tex8", 0x800},  {"LastBeta_UByte4", 0x1000}, {"LastBeta_D3DColor", 0x8000}, {nullptr, 0},
};

using K = EFxStateKind;
using V = EFxValueKind;

// Find scans the entries in this order and returns the first whose name matches, ignoring case.
// The kind chooses the device call in Apply and the set Note records into. The id is the state
// number passed to that call; for Material and Light it is an EFxMaterialField or EFxLightField
// cast to DWORD, which Apply casts back. Texture, shader, Sampler and Ignored entries are names
// Find recognizes, but Apply returns false for them and Note passes them over.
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
    {"Wrap0", K::Render, 128, V::Enum, WRAP},
    {"Wrap1", K::Render, 129, V::Enum, WRAP},
    {"Wrap2", K::Render, 130, V::Enum, WRAP},
    {"Wrap3", K::Render, 131, V::Enum, WRAP},
    {"Wrap4", K::Render, 132, V::Enum, WRAP},
    {"Wrap5", K::Render, 133, V::Enum, WRAP},
    {"Wrap6", K::Render, 134, V::Enum, WRAP},
    {"Wrap7", K::Render, 135, V::Enum, WRAP},
    {"Wrap8", K::Render, 198, V::Enum, WRAP},
    {"Wrap9", K::Render, 199, V::Enum, WRAP},
    {"Wrap10", K::Render, 200, V::Enum, WRAP},
    {"Wrap11", K::Render, 201, V::Enum, WRAP},
    {"Wrap12", K::Render, 202, V::Enum, WRAP},
    {"Wrap13", K::Render, 203, V::Enum, WRAP},
    {"Wrap14", K::Render, 204, V::Enum, WRAP},
    {"Wrap15", K::Render, 205, V::Enum, WRAP},
    {"VertexBlend", K::Render, 151, V::Enum, VERTEXBLEND},
    {"ClipPlaneEnable", K::Render, 152, V::Dword, nullptr},
    {"PointSize", K::Render, D3DRS_POINTSIZE, V::Float, nullptr},
    {"PointSize_Min", K::Render, 155, V::Float, nullptr},
    {"PointSpriteEnable", K::Render, 156, V::Bool, nullptr},
    {"PointScaleEnable", K::Render, 157, V::Bool, nullptr},
    {"PointScale_A", K::Render, 158, V::Float, nullptr},
    {"PointScale_B", K::Render, 159, V::Float, nullptr},
    {"PointScale_C", K::Render, 160, V::Float, nullptr},
    {"PatchEdgeStyle", K::Render, 163, V::Enum, PATCHEDGE},
    {"DebugMonitorToken", K::Render, 165, V::Enum, MONITOR},
    {"PointSize_Max", K::Render, 166, V::Float, nullptr},
    {"IndexedVertexBlendEnable", K::Render, 167, V::Bool, nullptr},
    {"TweenFactor", K::Render, 170, V::Float, nullptr},
    {"PositionDegree", K::Render, 172, V::Enum, DEGREE},
    {"NormalDegree", K::Render, 173, V::Enum, DEGREE},
    {"AntialiasedLineEnable", K::Render, 176, V::Bool, nullptr},
    {"MinTessellationLevel", K::Render, 178, V::Float, nullptr},
    {"MaxTessellationLevel", K::Render, 179, V::Float, nullptr},
    {"AdaptiveTess_X", K::Render, 180, V::Float, nullptr},
    {"AdaptiveTess_Y", K::Render, 181, V::Float, nullptr},
    {"AdaptiveTess_Z", K::Render, 182, V::Float, nullptr},
    {"AdaptiveTess_W", K::Render, 183, V::Float, nullptr},
    {"EnableAdaptiveTessellation", K::Render, 184, V::Bool, nullptr},
    {"TwoSidedStencilMode", K::Render, 185, V::Bool, nullptr},
    {"Ccw_StencilFail", K::Render, 186, V::Enum, STENCILOP},
    {"Ccw_StencilZFail", K::Render, 187, V::Enum, STENCILOP},
    {"Ccw_StencilPass", K::Render, 188, V::Enum, STENCILOP},
    {"Ccw_StencilFunc", K::Render, 189, V::Enum, CMP},
    {"ColorWriteEnable1", K::Render, 190, V::Enum, COLORWRITE},
    {"ColorWriteEnable2", K::Render, 191, V::Enum, COLORWRITE},
    {"ColorWriteEnable3", K::Render, 192, V::Enum, COLORWRITE},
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
    {"ElementIndex", K::Sampler, 12, V::Dword, nullptr},
    {"DMapOffset", K::Sampler, 13, V::Dword, nullptr},

    {"Texture", K::Texture, 0, V::Dword, nullptr},
    {"VertexShader", K::VertexShader, 0, V::Dword, nullptr},
    {"PixelShader", K::PixelShader, 0, V::Dword, nullptr},
    {"Sampler", K::SamplerBinding, 0, V::Dword, nullptr},

    {"WorldTransform", K::Transform, D3DTS_WORLD, V::Matrix, nullptr},
    {"ViewTransform", K::Transform, D3DTS_VIEW, V::Matrix, nullptr},
    {"ProjectionTransform", K::Transform, D3DTS_PROJECTION, V::Matrix, nullptr},
    {"TextureTransform", K::Transform, D3DTS_TEXTURE0, V::Matrix, nullptr},

    {"MaterialDiffuse", K::Material, DWORD(EFxMaterialField::Diffuse), V::Vector, nullptr},
    {"MaterialAmbient", K::Material, DWORD(EFxMaterialField::Ambient), V::Vector, nullptr},
    {"MaterialSpecular", K::Material, DWORD(EFxMaterialField::Specular), V::Vector, nullptr},
    {"MaterialEmissive", K::Material, DWORD(EFxMaterialField::Emissive), V::Vector, nullptr},
    {"MaterialPower", K::Material, DWORD(EFxMaterialField::Power), V::Float, nullptr},

    {"LightEnable", K::LightEnable, 0, V::Bool, nullptr},
    {"LightType", K::Light, DWORD(EFxLightField::Type), V::Enum, LIGHTTYPE},
    {"LightDiffuse", K::Light, DWORD(EFxLightField::Diffuse), V::Vector, nullptr},
    {"LightSpecular", K::Light, DWORD(EFxLightField::Specular), V::Vector, nullptr},
    {"LightAmbient", K::Light, DWORD(EFxLightField::Ambient), V::Vector, nullptr},
    {"LightPosition", K::Light, DWORD(EFxLightField::Position), V::Vector, nullptr},
    {"LightDirection", K::Light, DWORD(EFxLightField::Direction), V::Vector, nullptr},
    {"LightRange", K::Light, DWORD(EFxLightField::Range), V::Float, nullptr},
    {"LightFalloff", K::Light, DWORD(EFxLightField::Falloff), V::Float, nullptr},
    {"LightAttenuation0", K::Light, DWORD(EFxLightField::Attenuation0), V::Float, nullptr},
    {"LightAttenuation1", K::Light, DWORD(EFxLightField::Attenuation1), V::Float, nullptr},
    {"LightAttenuation2", K::Light, DWORD(EFxLightField::Attenuation2), V::Float, nullptr},
    {"LightTheta", K::Light, DWORD(EFxLightField::Theta), V::Float, nullptr},
    {"LightPhi", K::Light, DWORD(EFxLightField::Phi), V::Float, nullptr},

    {"FVF", K::Fvf, 0, V::Enum, FVF},

    {"VertexShaderConstant", K::Ignored, 0, V::Vector, nullptr},
    {"VertexShaderConstantF", K::Ignored, 0, V::Vector, nullptr},
    {"VertexShaderConstantB", K::Ignored, 0, V::Vector, nullptr},
    {"VertexShaderConstantI", K::Ignored, 0, V::Vector, nullptr},
    {"VertexShaderConstant1", K::Ignored, 0, V::Vector, nullptr},
    {"VertexShaderConstant2", K::Ignored, 0, V::Vector, nullptr},
    {"VertexShaderConstant3", K::Ignored, 0, V::Vector, nullptr},
    {"VertexShaderConstant4", K::Ignored, 0, V::Vector, nullptr},
    {"PixelShaderConstant", K::Ignored, 0, V::Vector, nullptr},
    {"PixelShaderConstantF", K::Ignored, 0, V::Vector, nullptr},
    {"PixelShaderConstantB", K::Ignored, 0, V::Vector, nullptr},
    {"PixelShaderConstantI", K::Ignored, 0, V::Vector, nullptr},
    {"PixelShaderConstant1", K::Ignored, 0, V::Vector, nullptr},
    {"PixelShaderConstant2", K::Ignored, 0, V::Vector, nullptr},
    {"PixelShaderConstant3", K::Ignored, 0, V::Vector, nullptr},
    {"PixelShaderConstant4", K::Ignored, 0, V::Vector, nullptr},
    {"ClipPlane", K::Ignored, 0, V::Vector, nullptr},
    {"NPatchMode", K::Ignored, 0, V::Float, nullptr},
};

DWORD ClampToDword(double v) {
    // NaN is the only value that is not equal to itself.
    if (!(v == v)) return 0;   // NaN
    if (v < 0.0) {
        // Negative numbers keep their two's-complement bits, as a C cast of an int would.
        return v <= -2147483648.0 ? 0x80000000u : static_cast<DWORD>(static_cast<std::int32_t>(v));
    }
    // 4294967296.0 gives 0xffffffff; 3.0 gives 3.
    return v >= 4294967295.0 ? 0xffffffffu : static_cast<DWORD>(v);
}

float ToFloat(double v) {
    if (!(v == v)) return 0.0f;
    if (v > 3.4e38) return 3.4e38f;
    if (v < -3.4e38) return -3.4e38f;
    return static_cast<float>(v);
}

// A colour value from 3 or 4 components (alpha 1 when only 3 are given).
bool ToColorValue(const std::vector<double>& values, D3DCOLORVALUE* color) {
    // Two or five components are rejected rather than padded or cut, so the material or light
    // assignment fails and Apply returns false.
    if (values.size() < 3 || values.size() > 4) return false;
    *color = D3DCOLORVALUE(ToFloat(values[0]), ToFloat(values[1]), ToFloat(values[2]),
                           values.size() == 4 ? ToFloat(values[3]) : 1.0f);
    return true;
}

// Takes 3 or 4 components for a light's position or direction. A fourth component is accepted and
// dropped, since only x, y and z are stored.
bool ToVector(const std::vector<double>& values, D3DVECTOR* vector) {
    if (values.size() < 3 || values.size() > 4) return false;
    *vector = D3DVECTOR(ToFloat(values[0]), ToFloat(values[1]), ToFloat(values[2]));
    return true;
}

// Starts from the device's current material, so each assignment changes only its own field;
// MaterialDiffuse followed by MaterialPower in one pass leaves both set.
bool ApplyMaterial(CGfxDevice* device, EFxMaterialField field, const std::vector<double>& values) {
    D3DMATERIAL9 material{};
    device->GetMaterial(&material);
    bool ok = false;
    switch (field) {
        case EFxMaterialField::Diffuse: ok = ToColorValue(values, &material.Diffuse); break;
        case EFxMaterialField::Ambient: ok = ToColorValue(values, &material.Ambient); break;
        case EFxMaterialField::Specular: ok = ToColorValue(values, &material.Specular); break;
        case EFxMaterialField::Emissive: ok = ToColorValue(values, &material.Emissive); break;
        case EFxMaterialField::Power:
            // Power is a single number; a list of any other length fails.
            ok = values.size() == 1;
            if (ok) material.Power = ToFloat(values[0]);
            break;
    }
    // With a wrong value count SetMaterial is skipped, so the device material stays as it was.
    return ok && SUCCEEDED(device->SetMaterial(&material));
}

// Like ApplyMaterial, edits one field of the light at index and writes the whole light back. When
// GetLight fails, the light starts as a white directional light pointing along +z, so a pass that
// sets only LightDiffuse on a new index still writes a complete light.
bool ApplyLight(CGfxDevice* device, DWORD index, EFxLightField field, const std::vector<double>& values) {
    D3DLIGHT9 light{};
    if (FAILED(device->GetLight(index, &light))) {
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = D3DCOLORVALUE(1.0f, 1.0f, 1.0f, 0.0f);
        light.Direction = D3DVECTOR(0.0f, 0.0f, 1.0f);
    }
    // Scalar fields need exactly one value. With two values, ok stays false and the field is set
    // to 0 only in the local copy, because SetLight is then skipped.
    const bool isScalar = values.size() == 1;
    const float scalar = isScalar ? ToFloat(values[0]) : 0.0f;
    bool ok = isScalar;
    switch (field) {
        case EFxLightField::Type:
            ok = isScalar && (values[0] == 1.0 || values[0] == 2.0 || values[0] == 3.0);   // point, spot, directional
            if (ok) light.Type = static_cast<D3DLIGHTTYPE>(static_cast<int>(values[0]));
            break;
        case EFxLightField::Diffuse: ok = ToColorValue(values, &light.Diffuse); break;
        case EFxLightField::Specular: ok = ToColorValue(values, &light.Specular); break;
        case EFxLightField::Ambient: ok = ToColorValue(values, &light.Ambient); break;
        case EFxLightField::Position: ok = ToVector(values, &light.Position); break;
        case EFxLightField::Direction: ok = ToVector(values, &light.Direction); break;
        case EFxLightField::Range: light.Range = scalar; break;
        case EFxLightField::Falloff: light.Falloff = scalar; break;
        case EFxLightField::Attenuation0: light.Attenuation0 = scalar; break;
        case EFxLightField::Attenuation1: light.Attenuation1 = scalar; break;
        case EFxLightField::Attenuation2: light.Attenuation2 = scalar; break;
        case EFxLightField::Theta: light.Theta = scalar; break;
        case EFxLightField::Phi: light.Phi = scalar; break;
    }
    return ok && SUCCEEDED(device->SetLight(index, &light));
}

// Maps a 0..1 channel to 0..255 with rounding: 0.5 gives 0.5 * 255 + 0.5 = 128. Negatives and NaN
// give 0, since the test !(v > 0) is also true for NaN, and 1 or more gives 255.
DWORD ColorByte(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 1.0) return 255;
    return static_cast<DWORD>(v * 255.0 + 0.5);
}

}  // namespace

// Linear scan that ignores case, so "zenable" finds the ZEnable entry. The pointer is into the
// static table and stays valid for the life of the program; null means the name is unknown.
const SFxStateInfo* CGfxEffectStates::Find(const std::string& name) {
    for (const SFxStateInfo& state : STATES) {
        if (strcasecmp(state.name, name.c_str()) == 0) return &state;
    }
    return nullptr;
}

// Looks the name up in the state's value table first, then accepts true and false in any case as 1
// and 0 for every state, so ZWriteEnable = TRUE works without a table. A table name wins over this
// fallback. Returns false when neither matches, leaving *value unchanged.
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

// Packs the numbers of one assignment into the DWORD a render, stage, sampler or FVF state takes,
// according to the state's value kind. An empty list fails; any other list succeeds, and numbers
// beyond those the kind uses are ignored.
bool CGfxEffectStates::ToDword(const SFxStateInfo& state, const std::vector<double>& values, DWORD* value) {
    if (values.empty()) return false;
    switch (state.valueKind) {
        case EFxValueKind::Float: {
            // Float states take the float's bit pattern: FogStart = 1.0 is stored as 0x3f800000.
            const float f = static_cast<float>(values[0]);
            std::memcpy(value, &f, sizeof(f));
            return true;
        }
        case EFxValueKind::Color:
            // Three or four numbers are a colour packed as ARGB with one byte per channel: (1,
            // 0.5, 0) gives alpha 0xff, red 0xff, green 0x80 and blue 0x00, that is 0xffff8000.
            if (values.size() >= 3) {
                const double alpha = values.size() >= 4 ? values[3] : 1.0;
                *value = (ColorByte(alpha) << 24) | (ColorByte(values[0]) << 16) | (ColorByte(values[1]) << 8) |
                         ColorByte(values[2]);
                return true;
            }
            *value = ClampToDword(values[0]);
            return true;
        // Enum, Bool, Dword and the other kinds take the first number as an integer.
        default:
            *value = ClampToDword(values[0]);
            return true;
    }
}

// Sends one assignment to the device. Index is the stage, sampler or light number, or the
// transform offset; render, FVF and material states do not use it. Returns false when the values
// do not fit the state, when the device call fails, and for kinds this function does not set.
bool CGfxEffectStates::Apply(CGfxDevice* device, const SFxStateInfo& state, DWORD index,
                             const std::vector<double>& values) {
    DWORD value = 0;
    switch (state.kind) {
        case EFxStateKind::Render:
            // Render, stage and sampler states differ only in the setter; stage and sampler states
            // pass index as the stage or sampler number.
            return ToDword(state, values, &value) &&
                   SUCCEEDED(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state.id), value));
        case EFxStateKind::Stage:
            return ToDword(state, values, &value) &&
                   SUCCEEDED(device->SetTextureStageState(index, static_cast<D3DTEXTURESTAGESTATETYPE>(state.id), value));
        case EFxStateKind::Sampler:
            return ToDword(state, values, &value) &&
                   SUCCEEDED(device->SetSamplerState(index, static_cast<D3DSAMPLERSTATETYPE>(state.id), value));
        case EFxStateKind::Fvf:
            // The value comes from the FVF table or a plain number and goes to SetFVF as it is.
            return ToDword(state, values, &value) && SUCCEEDED(device->SetFVF(value));
        case EFxStateKind::LightEnable:
            return values.size() == 1 && SUCCEEDED(device->LightEnable(index, values[0] != 0.0 ? TRUE : FALSE));
        case EFxStateKind::Transform: {
            // A matrix needs all 16 numbers, taken row by row: values[4] becomes m[1][0].
            if (values.size() != 16) return false;
            D3DMATRIX matrix;
            for (int i = 0; i < 16; ++i) matrix.m[i / 4][i % 4] = ToFloat(values[static_cast<size_t>(i)]);
            // The index offsets the id, so TextureTransform at index 3 sets D3DTS_TEXTURE0 + 3;
            // Note saves the same sum.
            return SUCCEEDED(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state.id + index), &matrix));
        }
        case EFxStateKind::Material: return ApplyMaterial(device, static_cast<EFxMaterialField>(state.id), values);
        case EFxStateKind::Light: return ApplyLight(device, index, static_cast<EFxLightField>(state.id), values);
        default: return false;
    }
}
