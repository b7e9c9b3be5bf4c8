// Shaders chosen by a parameter: an array of vertex shaders indexed by an int parameter, a
// pixel shader kept in a variable, and a technique whose pass sets no shader with 0.
int CurNumBones = 0;

struct VS_OUTPUT { float4 Pos : POSITION; float4 Color : COLOR0; };

VS_OUTPUT BonesVS(float4 pos : POSITION, uniform int bones)
{
    VS_OUTPUT o;
    o.Pos = pos;
    o.Color = float4(bones * 0.25, 0.0, 0.0, 1.0);
    return o;
}

VertexShader vsArray[4] = {
    compile vs_2_0 BonesVS(1),
    compile vs_2_0 BonesVS(2),
    compile vs_2_0 BonesVS(3),
    compile vs_2_0 BonesVS(4)
};

float4 ColorPS(float4 color : COLOR0) : COLOR { return color + float4(0.0, 0.0, 0.5, 0.0); }
PixelShader colorPS = compile ps_2_0 ColorPS();

technique Skinned {
    pass P {
        VertexShader = (vsArray[CurNumBones]);
        PixelShader = (colorPS);
        CullMode = None;
        ZEnable = false;
    }
}

technique NoShaders {
    pass P {
        VertexShader = 0;
        PixelShader = 0;
        Lighting = false;
        CullMode = None;
        ZEnable = false;
    }
}
