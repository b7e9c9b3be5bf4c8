// Hemisphere lighting: sky colour above, ground colour below, blended by the normal.
shared float4x4 ViewProj : VIEWPROJECTION;
float4x4 World : WORLD;
float4 SkyColor    < string UIName = "Sky";    > = {0.5, 0.7, 1.0, 1.0};
float4 GroundColor < string UIName = "Ground"; > = {0.3, 0.25, 0.2, 1.0};
float3 Up = {0, 1, 0};

struct Out
{
	float4 HPos : POSITION;
	float4 Col  : COLOR0;
};

Out HemiVS(float4 Pos : POSITION, float3 Nrm : NORMAL)
{
	Out o;
	float4 worldPos = mul(Pos, World);
	o.HPos = mul(worldPos, ViewProj);
	float3 n = normalize(mul(Nrm, (float3x3)World));
	o.Col = lerp(GroundColor, SkyColor, dot(n, Up) * 0.5 + 0.5);
	return o;
}

float4 HemiPS(float4 Col : COLOR0) : COLOR0 { return Col; }

technique Hemisphere
{
	pass P0
	{
		VertexShader = compile vs_1_1 HemiVS();
		PixelShader  = compile ps_1_1 HemiPS();
		CullMode = None;
	}
}
