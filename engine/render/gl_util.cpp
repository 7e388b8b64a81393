/*
 * Turns a vertex and a fragment source into a linked program, or into 0 and a readable message.
 * Both stages pass through Compile before they are linked, and each failure path deletes the GL
 * objects made so far, so a caller that gets 0 has nothing to free.
 */
#include "engine/render/gl_util.h"

#include <vector>

namespace engine::render {

namespace {

GLuint Compile(GLenum kind, const char* source, const char* name, std::string& error) {
    const GLuint shader = glCreateShader(kind);
    const char* parts[] = {kShaderHeader, source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte, so log.data() is still a terminated, empty string when the driver
    // reports no log.
    std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1));
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = std::string(name) + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
            " shader: " + log.data();
    glDeleteShader(shader);
    return 0;
}

}  // namespace

GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource,
                    std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, name, error);
    if (!vs) return 0;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, name, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader still attached is only marked here; GL frees it together with the program, so
    // neither has to be kept or detached.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1));
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = std::string(name) + " program: " + log.data();
    glDeleteProgram(program);
    return 0;
}

}  // namespace engine::render
