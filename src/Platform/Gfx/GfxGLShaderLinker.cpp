/*
 * Compiles a vertex and a fragment shader from GLSL text and links them into a program, collecting
 * the GL info logs when a stage or the link fails. Every GL call is counted through GL(). Compile
 * and InfoLog serve only Link, which removes its shader objects on every path.
 */
#include "Platform/Gfx/GfxGLShaderLinker.h"

#include <algorithm>

// Every graphics-library call goes through GL(), which counts it for the device's statistics.
#define GL(call) (++m_calls, call)

template <typename GetIv, typename GetLog>
std::string CGfxGLShaderLinker::InfoLog(GLuint object, GetIv getIv, GetLog getLog) {
    GLint length = 0;
    GL(getIv(object, GL_INFO_LOG_LENGTH, &length));
    // The string is sized to the reported log length, at least one byte, so data() is writable
    // even when GL reports an empty log.
    std::string text(size_t(std::max(length, 1)), '\0');
    GL(getLog(object, length, nullptr, text.data()));
    return text;
}

GLuint CGfxGLShaderLinker::Compile(GLenum stage, const std::string& source, std::string* log) {
    GLuint shader = GL(glCreateShader(stage));
    const char* text = source.c_str();
    GL(glShaderSource(shader, 1, &text, nullptr));
    GL(glCompileShader(shader));
    GLint ok = 0;
    GL(glGetShaderiv(shader, GL_COMPILE_STATUS, &ok));
    // On failure the log is appended, not assigned, so the caller's earlier text stays. The shader
    // is deleted so that nothing leaks.
    if (!ok) {
        if (log)
            *log += InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
        GL(glDeleteShader(shader));
        return 0;
    }
    return shader;
}

GLuint CGfxGLShaderLinker::Link(const std::string& vertex, const std::string& fragment, std::string* log) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log);
    // The fragment stage is compiled only when the vertex stage succeeds, so a failure adds at
    // most one compiler log.
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, log) : 0;
    if (!vs || !fs) {
        if (vs)
            GL(glDeleteShader(vs));
        return 0;
    }
    const GLuint program = GL(glCreateProgram());
    GL(glAttachShader(program, vs));
    GL(glAttachShader(program, fs));
    GL(glLinkProgram(program));
    // Once the program is linked the shaders are no longer needed. Deleting them right away means
    // the program's own deletion frees them.
    GL(glDeleteShader(vs));
    GL(glDeleteShader(fs));
    GLint ok = 0;
    GL(glGetProgramiv(program, GL_LINK_STATUS, &ok));
    if (!ok) {
        if (log)
            *log += InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
        GL(glDeleteProgram(program));
        return 0;
    }
    return program;
}
