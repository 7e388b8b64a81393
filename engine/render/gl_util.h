// Small helpers over OpenGL (engine/render/gl.h): shader programs with
// readable compile errors. Windowed build only.
#pragma once

#include <string>

#include "engine/render/gl.h"

namespace engine::render {

// Compiles and links a program from sources that start after the version
// line (kShaderHeader goes first); 0 with `error` set (naming `name`) on failure.
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource,
                    std::string& error);

// Location of a uniform; -1 when the program has none by that name (GL ignores -1).
inline GLint Uniform(GLuint program, const char* name) {
    return glGetUniformLocation(program, name);
}

}  // namespace engine::render
