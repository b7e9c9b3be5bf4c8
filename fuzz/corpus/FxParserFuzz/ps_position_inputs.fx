// Pixel shaders declaring the position they cannot read in Direct3D 9 (POSITION, from a
// structure shared with the vertex shader or of its own size) beside VPOS of three or four
// components.
struct VOut { float4 pos : POSITION; float3 wpos : TEXCOORD0; };
struct PIn { float3 pos : POSITION; float3 wpos : TEXCOORD0; };

VOut PassVS(float4 pos : POSITION) { VOut o; o.pos = pos; o.wpos = pos.xyz * 0.5 + 0.5; return o; }

float4 OwnStructPS(PIn i) : COLOR { return float4(i.wpos, 1); }
float4 Vpos3PS(float3 wpos : TEXCOORD0, float3 vpos : VPOS) : COLOR { return float4(wpos + vpos * 0, 1); }
float4 Vpos4PS(VOut i, float4 vpos : VPOS) : COLOR { return float4(i.wpos + vpos.xyz * 0, 1); }
float4 Position2PS(float2 pos : POSITION, float3 wpos : TEXCOORD0) : COLOR { return float4(wpos, 1); }

technique OwnStruct { pass P { CullMode = None; VertexShader = compile vs_3_0 PassVS(); PixelShader = compile ps_3_0 OwnStructPS(); } }
technique Vpos3 { pass P { CullMode = None; VertexShader = compile vs_3_0 PassVS(); PixelShader = compile ps_3_0 Vpos3PS(); } }
technique Vpos4 { pass P { CullMode = None; VertexShader = compile vs_3_0 PassVS(); PixelShader = compile ps_3_0 Vpos4PS(); } }
technique Position2 { pass P { CullMode = None; VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 Position2PS(); } }
