float4 V() : POSITION { return (1)-- + 2; }
technique T { pass { VertexShader = compile vs_2_0 V(); } }
