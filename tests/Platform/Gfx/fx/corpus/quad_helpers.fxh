// Included by sas_glow_scripts.fx: full-screen quad helpers in the manner of editors' shader
// libraries, render targets declared through a macro.
#ifndef QUAD_HELPERS_FXH
#define QUAD_HELPERS_FXH

#define QUAD_REAL half
#define QUAD_REAL2 half2
#define QUAD_REAL4 half4

#define DECLARE_QUAD_TEX(TexName, SampName, PixFmt) \
    texture TexName : RENDERCOLORTARGET < \
        float2 ViewPortRatio = {1.0, 1.0}; \
        int MipLevels = 1; \
        string Format = PixFmt; \
        string UIWidget = "None"; \
        string UIName = #TexName; \
    >; \
    sampler2D SampName = sampler_state { \
        texture = <TexName>; \
        AddressU = Clamp; AddressV = Clamp; \
        MagFilter = Linear; MinFilter = Linear; MipFilter = Point; \
    };

struct QuadVertexOutput {
    QUAD_REAL4 Position : POSITION;
    QUAD_REAL2 UV : TEXCOORD0;
};

QuadVertexOutput ScreenQuadVS(QUAD_REAL4 Position : POSITION, QUAD_REAL2 TexCoord : TEXCOORD0)
{
    QuadVertexOutput OUT;
    OUT.Position = Position;
    OUT.UV = TexCoord;
    return OUT;
}

#endif
