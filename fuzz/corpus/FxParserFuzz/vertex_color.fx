float4x4 wvp;
float4 VS(in float4 p : POSITION, in float4 c : COLOR, out float4 oc : COLOR) : POSITION { oc = c; return mul(p, wvp); }
float4 PS(float4 c : COLOR) : COLOR { return c; }
technique t0 { pass p0 { vertexshader = compile vs_1_1 VS(); pixelshader = compile ps_1_1 PS(); cullmode = none; } }
