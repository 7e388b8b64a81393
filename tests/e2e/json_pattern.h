// Patterns over JSON values, for the end-to-end checks of a run's trace and
// dump: a pattern is a JSON object, and a value matches it when every field of
// the pattern matches the value's field of that name.
//
//   {"kind": "scene_load", "index": 1}          equal (numbers by value: 1 == 1.0;
//                                               objects as patterns, arrays element by element)
//   {"message~": "stopped: .*/events/0"}        the field's text contains a match of the
//                                               regular expression (ECMAScript); a value
//                                               that is not a string is matched as compact JSON
//   {"amount>": 0, "t<=": 2.5}                  a number compared; for a list of numbers,
//   {"position>": [16, -1, 1]}                  each element against its own bound
//   {"object!": "shed"}                         missing, or not equal
//
// Trace lines are read as a list of JSON values; helpers find lines by
// pattern and check their order.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

using Json = nlohmann::ordered_json;

// Whether `value` matches `pattern` (an object). A malformed pattern (a bad
// regular expression, a comparison with something that is not a number) sets
// `error` and matches nothing.
bool Matches(const Json& value, const Json& pattern, std::string* error = nullptr);

// Parses a pattern written in a test; nullopt with `error` when it is not a JSON object.
std::optional<Json> ParsePattern(const std::string& text, std::string& error);

// The lines of a trace file, each parsed. False with `error` naming the first
// line that is not a JSON object (a trace must never have one).
bool ReadJsonLines(const std::string& path, std::vector<Json>& lines, std::string& error);

// Index of the first line at or after `from` that matches; nullopt when none.
std::optional<size_t> FindLine(const std::vector<Json>& lines, const Json& pattern,
                               size_t from = 0);
size_t CountLines(const std::vector<Json>& lines, const Json& pattern);
// Lines matching the patterns appear in this order (each after the line the one
// before it matched). Returns the index of the first pattern with no such line,
// or nullopt when all are found in order.
std::optional<size_t> FindOrder(const std::vector<Json>& lines, const std::vector<Json>& patterns);

// The object of a scene dump with that id (or, failing that, name): depth first,
// the active scene before the kept-alive one. "." is the dump itself. The view
// returned adds, for the first component of each type, its fields as
// "Type.field" ("Text.text", "Button.interactable") beside the object's own.
std::optional<Json> FindDumpObject(const Json& dump, const std::string& idOrName);

}  // namespace e2e
