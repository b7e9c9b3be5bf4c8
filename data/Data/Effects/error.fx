// Drawn in place of an effect that failed to load or compile: plain magenta, so the fault
// shows on screen.
float4x4 g_mViewProjection;
float4x4 g_mView;

float4 ErrorVS(float4 pos : POSITION) : POSITION
{
    return mul(pos, g_mViewProjection);
}

float4 ErrorPS() : COLOR
{
    return float4(1, 0, 1, 1);
}

technique Error
{
    pass P0
    {
        VertexShader = compile vs_2_0 ErrorVS();
        PixelShader = compile ps_2_0 ErrorPS();
    }
}
