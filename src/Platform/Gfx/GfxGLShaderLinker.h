#pragma once
#include <epoxy/gl.h>

#include <string>

#include "Platform/Gfx/GfxTypes.h"

// Compiles a vertex and a fragment shader from GLSL text and links them into one program.
// Private to the OpenGL device; its context must be current.
class CGfxGLShaderLinker {
public:
    // Every GL call made adds one to calls, which must outlive the linker.
    explicit CGfxGLShaderLinker(UINT& calls) : m_calls(calls) {}

    // The linked program's name; 0 when a stage fails to compile or the link fails, with the
    // compiler's or linker's log appended to *log (when log is not null). Leaves no shader
    // objects behind either way.
    GLuint Link(const std::string& vertex, const std::string& fragment, std::string* log);

private:
    GLuint Compile(GLenum stage, const std::string& source, std::string* log);
    // The compiler's or linker's log of a shader or program, through its pair of queries.
    template <typename GetIv, typename GetLog>
    std::string InfoLog(GLuint object, GetIv getIv, GetLog getLog);

    UINT& m_calls;
};
