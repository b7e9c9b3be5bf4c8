/******************************************************************************
 Metallic paint with an editor's user-interface annotations on every parameter,
 string parameters, and file names with backslashes.
******************************************************************************/

float Script : STANDARDSGLOBAL <
    string UIWidget = "none";
    string ScriptClass = "object";
    string ScriptOrder = "standard";
    string ScriptOutput = "color";
    string Script = "Technique=Paint;";
> = 0.8;

string Description = "Metallic paint: \"flakes\" and a clear coat";
string Author = "Quellrun tests";

float4x4 WorldViewProjection : WorldViewProjection < string UIWidget = "None"; >;
float4x4 WorldInverseTranspose : WorldInverseTranspose < string UIWidget = "None"; >;
float4x4 ViewInverse : ViewInverse < string UIWidget = "None"; >;
float4x4 World : World < string UIWidget = "None"; >;

float3 LightDirection : Direction <
    string UIName = "Light Direction";
    string Object = "DirectionalLight0";
    string Space = "World";
> = {-0.5f, -0.5f, 0.7f};

float4 PaintColor : Diffuse <
    string UIName = "Paint";
    string UIWidget = "Color";
> = {0.5f, 0.05f, 0.05f, 1.0f};

float FlakeDensity <
    string UIName = "Flake Density";
    string UIWidget = "slider";
    float UIMin = 0.0;
    float UIMax = 1.0;
    float UIStep = 0.01;
> = 0.35;

int SpecularPower <
    string UIName = "Specular Power";
    int UIMin = 1;
    int UIMax = 256;
> = 40;

bool UseFlakes < string UIName = "Flakes"; > = true;

texture FlakeTexture <
    string ResourceName = "..\\textures\\flakes.dds";
    string ResourceType = "2D";
    string UIName = "Flake Normals";
>;

sampler2D FlakeSampler = sampler_state {
    Texture = <FlakeTexture>;
    MinFilter = Linear;
    MipFilter = Linear;
    MagFilter = Linear;
    AddressU = Wrap;
    AddressV = Wrap;
};

struct appdata {
    float3 Position : POSITION;
    float4 UV       : TEXCOORD0;
    float4 Normal   : NORMAL;
};

struct vertexOutput {
    float4 HPosition : POSITION;
    float2 UV        : TEXCOORD0;
    float3 WorldNormal : TEXCOORD1;
    float3 WorldView : TEXCOORD2;
};

vertexOutput PaintVS(appdata IN)
{
    vertexOutput OUT;
    float4 Po = float4(IN.Position.xyz, 1.0);
    OUT.HPosition = mul(Po, WorldViewProjection);
    OUT.WorldNormal = mul(IN.Normal, WorldInverseTranspose).xyz;
    float3 Pw = mul(Po, World).xyz;
    OUT.WorldView = normalize(ViewInverse[3].xyz - Pw);
    OUT.UV = IN.UV.xy;
    return OUT;
}

float4 PaintPS(vertexOutput IN) : COLOR
{
    float3 N = normalize(IN.WorldNormal);
    if (UseFlakes)
        N = normalize(N + (tex2D(FlakeSampler, IN.UV * 20).xyz - 0.5) * FlakeDensity);
    float3 V = normalize(IN.WorldView);
    float3 L = normalize(-LightDirection);
    float3 H = normalize(L + V);
    float diffuse = saturate(dot(N, L));
    float specular = pow(saturate(dot(N, H)), SpecularPower);
    return PaintColor * diffuse + specular;
}

technique Paint < string Script = "Pass=p0;"; >
{
    pass p0 < string Script = "Draw=geometry;"; >
    {
        VertexShader = compile vs_2_0 PaintVS();
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        AlphaBlendEnable = false;
        CullMode = None;
        PixelShader = compile ps_2_a PaintPS();
    }
}
