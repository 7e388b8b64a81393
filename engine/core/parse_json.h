// The one way data files turn text into JSON. Every reader (scenes, templates,
// the build list, controllers, materials, input scripts) goes through it, so
// whatever is wrong with the text (a syntax error, a number beyond a double,
// nesting no real file reaches) is one problem and never an exception.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/problem.h"

namespace engine {

// Deeper arrays and objects than this are refused: no file we ship comes near,
// and every later walk over the document may then recurse safely.
inline constexpr int kMaxJsonDepth = 256;

// False, with one problem {file, "line L, column C", "JSON parse error: ..."},
// when the text is not a JSON document within the limits; `out` is then null.
bool ParseJson(std::string_view text, const std::string& file, nlohmann::json& out,
               Problems& problems, bool allowComments = false);

}  // namespace engine
