// Included by declare_macros_sas.fx: declarations written by macros, names pasted and
// stringized for the editor's annotations.
#define DECLARE_TEXTURE(name, file) \
    texture name##Texture < string ResourceName = file; string UIName = #name; >; \
    sampler2D name##Sampler = sampler_state \
    { \
        Texture = <name##Texture>; \
        MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; \
    };

#define DECLARE_COLOR(name, r, g, b) \
    float4 name < string UIWidget = "Color"; string UIName = #name; > = {r, g, b, 1};
