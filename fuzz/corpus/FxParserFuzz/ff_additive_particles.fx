// Additive particles: no depth writes, one-one blending, colour from the vertices.
texture ParticleTexture;

technique AdditiveParticles
{
	pass Draw
	{
		ZWriteEnable = false;
		ZFunc = LessEqual;
		AlphaBlendEnable = true;
		SrcBlend = One;
		DestBlend = One;
		BlendOp = Add;
		AlphaTestEnable = false;
		CullMode = None;
		Lighting = false;
		FogEnable = false;

		Texture[0] = <ParticleTexture>;
		ColorOp[0] = Modulate;
		ColorArg1[0] = Texture;
		ColorArg2[0] = Diffuse;
		AlphaOp[0] = Modulate;
		AlphaArg1[0] = Texture;
		AlphaArg2[0] = Diffuse;
	}
}
