// Drawn in place of an effect that failed to load or compile: plain magenta, so the fault
// shows on screen, where the mesh lies: no vertex shader, so vertices go through the device's
// world, view and projection as the frame sets them.
float4x4 g_mViewProjection;
float4x4 g_mView;

float4 ErrorPS() : COLOR
{
    return float4(1, 0, 1, 1);
}

technique Error
{
    pass P0
    {
        PixelShader = compile ps_2_0 ErrorPS();
    }
}
