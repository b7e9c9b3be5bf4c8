#pragma once
#include <string>

// What Direct3D 9's HLSL compilers accept or mean that glslang's HLSL front end refuses or
// reads differently, mended in the text around the compiler (see CHlslCompiler):
// - a vector passed where a user function takes a scalar is cut to its first component
//   (glslang has no such conversion for function arguments; vector-to-smaller-vector it has);
// - a matrix swizzle of several elements (m._m02_m12_m22, m._11_22) becomes a constructor of
//   single-element swizzles, which glslang reads correctly (it turns the former into a number);
// - "_centroid" semantic suffixes (TEXCOORD0_centroid) are dropped: the semantic is what
//   links the stages, and centroid sampling only matters with multisampling;
// - modf may store its whole part in an int variable (glslang would pass the int on to
//   GLSL's modf, which only takes floats): calls go through helpers of our own;
// - tex1D and its variants read the 2D textures one texel high that stand for 1D textures on
//   this device (glslang cannot sample a 2D sampler with one coordinate): calls go through
//   helpers that read the texel row's middle;
// - VPOS reads whole pixel numbers, as Direct3D 9 gives them, not pixel centres, and VFACE
//   a float's sign;
// - what glslang crashes on is refused with a message first: the intrinsic noise(), which only
//   Direct3D 9's texture shaders had, and an array size or index that is not one well-formed
//   expression; isfinite goes through helpers for scalars and vectors, since glslang crashes
//   on it with a matrix; one-component vectors and 1x1 matrices (float1, int1x1) are written as
//   the scalars they hold, since glslang crashes multiplying them with a matrix;
// - Direct3D 9's predefined typedefs DWORD, FLOAT, VECTOR and MATRIX become the types they
//   stand for;
// - a vector cast to an array of scalars as an array's initializer ("float w[4] =
//   (float[4])v;", which glslang cannot convert) becomes the list of its components.
class CHlslCompatibility {
public:
    // The source with scalar arguments cut, matrix swizzles, predefined typedefs and array
    // casts spelled out, centroid suffixes dropped and modf and tex1D calls through our helpers
    // (placed in front, followed by "#line 1"). Lines keep their numbers, so messages still
    // point at the effect's lines.
    static std::string Rewrite(const std::string& source);

    // False with a message when the source holds what the compiler cannot take (see above).
    static bool CheckSource(const std::string& source, std::string* messages);

    // Makes GLSL that reads the pixel position (gl_FragCoord) read VPOS's whole pixel numbers,
    // with as many components as the HLSL declared (glslang keeps a float2 VPOS a vec2, which
    // GLSL's vec4 gl_FragCoord cannot be assigned to).
    static void UseWholePixelPositions(std::string* glsl, int components);

    // Makes GLSL that reads the face (gl_FrontFacing, from VFACE) read Direct3D 9's float:
    // positive on front faces, negative on back faces (glslang keeps the HLSL's float, which
    // GLSL's bool cannot be assigned to).
    static void UseFaceSign(std::string* glsl);
};
