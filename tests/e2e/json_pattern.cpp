/*
 * Decides whether a JSON value fits a pattern, and finds trace lines and dump objects on that
 * basis. Matches splits each key of the pattern into a field name and an operator, then hands the
 * field to the equality, number or text comparison; equality calls Matches again for nested
 * objects. The line helpers apply it to one parsed line after another. The dump lookup goes by id
 * or name instead and returns a copy widened with component fields, ready to be matched. No state
 * is kept between calls.
 */
#include "e2e/json_pattern.h"

#include <fstream>
#include <regex>
#include <string_view>

namespace e2e {

namespace {

enum class Op { Equal, NotEqual, Regex, Less, LessEqual, Greater, GreaterEqual };

struct Key {
    std::string name;
    Op op = Op::Equal;
};

// "t<=" becomes the name "t" with LessEqual. A key that is nothing but a suffix, such as "<",
// stays a plain name because the name may not be empty. No suffix is the ending of another, so
// their order in the table does not affect the result.
Key SplitKey(const std::string& key) {
    static constexpr std::pair<std::string_view, Op> kSuffixes[] = {
        {"<=", Op::LessEqual}, {">=", Op::GreaterEqual}, {"<", Op::Less},
        {">", Op::Greater},    {"~", Op::Regex},         {"!", Op::NotEqual},
    };
    for (const auto& [suffix, op] : kSuffixes) {
        if (key.size() > suffix.size() &&
            key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
            return {key.substr(0, key.size() - suffix.size()), op};
    }
    return {key, Op::Equal};
}

// The type of `expected` picks the rule. Numbers are compared as doubles, so 1 equals 1.0. A
// nested object may have more fields than the pattern asks for, but an array must have the same
// length. Strings, booleans and null must be equal as they are.
bool Equal(const Json& value, const Json& expected, std::string* error) {
    if (expected.is_number())
        return value.is_number() && value.get<double>() == expected.get<double>();
    if (expected.is_object()) return value.is_object() && Matches(value, expected, error);
    if (expected.is_array()) {
        if (!value.is_array() || value.size() != expected.size()) return false;
        for (size_t i = 0; i < value.size(); ++i)
            if (!Equal(value[i], expected[i], error)) return false;
        return true;
    }
    return value == expected;
}

bool Compare(double value, double bound, Op op) {
    switch (op) {
        case Op::Less:
            return value < bound;
        case Op::LessEqual:
            return value <= bound;
        case Op::Greater:
            return value > bound;
        case Op::GreaterEqual:
            return value >= bound;
        // Matches sends only the four ordering operators here, so the others have no result of
        // their own.
        default:
            return false;
    }
}

// `error` is set only when the bound itself is unusable; a value of the wrong type or length is an
// ordinary mismatch. With the bound [16, -1, 1] and ">", [17, 0, 2] matches and [17, -1, 2] does
// not, since -1 > -1 is false.
bool CompareNumbers(const Json& value, const Json& bound, Op op, const std::string& key,
                    std::string* error) {
    if (bound.is_number())
        return value.is_number() && Compare(value.get<double>(), bound.get<double>(), op);
    bool numbers = bound.is_array();
    for (const Json& b : bound) numbers = numbers && b.is_number();
    if (!numbers) {
        if (error)
            *error =
                "\"" + key + "\" compares with a number or a list of numbers, not " + bound.dump();
        return false;
    }
    if (!value.is_array() || value.size() != bound.size()) return false;
    for (size_t i = 0; i < bound.size(); ++i)
        if (!value[i].is_number() || !Compare(value[i].get<double>(), bound[i].get<double>(), op))
            return false;
    return true;
}

bool SearchText(const Json& value, const Json& expression, const std::string& key,
                std::string* error) {
    if (!expression.is_string()) {
        if (error)
            *error =
                "\"" + key + "\" takes a regular expression (a string), not " + expression.dump();
        return false;
    }
    // The same catch covers an expression that does not compile and a search the regex library
    // gives up on.
    try {
        const std::regex regex(expression.get<std::string>(), std::regex::ECMAScript);
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        return std::regex_search(text, regex);
    } catch (const std::regex_error& e) {
        if (error)
            *error =
                "\"" + key + "\": bad regular expression " + expression.dump() + ": " + e.what();
        return false;
    }
}

// A component {"type": "Text", "text": "120"} adds "Text.text": "120". A key that is already there
// is kept, so the object's own fields and the first component of a type win over later ones.
void FlattenComponents(Json& object) {
    if (!object.contains("components") || !object["components"].is_array()) return;
    // A copy: adding fields to the object moves what it holds.
    const Json components = object["components"];
    for (const Json& component : components) {
        if (!component.is_object() || !component.contains("type") || !component["type"].is_string())
            continue;
        const std::string type = component["type"].get<std::string>();
        for (const auto& [field, value] : component.items()) {
            const std::string key = type + "." + field;
            if (!object.contains(key)) object[key] = value;
        }
    }
}

// Tests an object before its children, and its whole subtree before the next sibling. The pointer
// returned leads into `objects` and is valid only as long as that value is neither changed nor
// destroyed.
const Json* FindIn(const Json& objects, const std::string& key, const std::string& wanted) {
    if (!objects.is_array()) return nullptr;
    for (const Json& object : objects) {
        if (!object.is_object()) continue;
        if (object.contains(key) && object[key] == wanted) return &object;
        if (object.contains("children"))
            if (const Json* found = FindIn(object["children"], key, wanted)) return found;
    }
    return nullptr;
}

}  // namespace

// The fields are joined by "and", and the first that fails ends the check; an empty pattern
// therefore matches any object. `error` is not cleared here, so the caller should pass an empty
// string.
bool Matches(const Json& value, const Json& pattern, std::string* error) {
    if (!pattern.is_object()) {
        if (error) *error = "a pattern is a JSON object, not " + pattern.dump();
        return false;
    }
    if (!value.is_object()) return false;
    for (const auto& [rawKey, expected] : pattern.items()) {
        const Key key = SplitKey(rawKey);
        const auto found = value.find(key.name);
        const bool present = found != value.end();
        bool ok = false;
        switch (key.op) {
            case Op::Equal:
                ok = present && Equal(*found, expected, error);
                break;
            case Op::NotEqual:
                // A missing field counts as not equal, whereas the other operators need the field
                // to be present, even when the expected value is null.
                ok = !present || !Equal(*found, expected, error);
                break;
            case Op::Regex:
                ok = present && SearchText(*found, expected, rawKey, error);
                break;
            default:
                ok = present && CompareNumbers(*found, expected, key.op, rawKey, error);
                break;
        }
        if (!ok) return false;
    }
    return true;
}

std::optional<Json> ParsePattern(const std::string& text, std::string& error) {
    try {
        Json pattern = Json::parse(text);
        if (pattern.is_object()) return pattern;
        error = "a pattern is a JSON object: " + text;
    } catch (const Json::exception& e) {
        error = "a pattern that is not JSON: " + text + " (" + e.what() + ")";
    }
    return std::nullopt;
}

// An empty line is an error too, and a last line without a newline is read like the rest. On
// failure `lines` keeps those parsed before the bad one.
bool ReadJsonLines(const std::string& path, std::vector<Json>& lines, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "no trace was written (" + path + ")";
        return false;
    }
    std::string text;
    size_t number = 0;
    while (std::getline(in, text)) {
        ++number;
        try {
            Json line = Json::parse(text);
            // Thrown only to reach the handler below, so that valid JSON of another type gets the
            // same message as broken JSON.
            if (!line.is_object()) throw std::invalid_argument("not an object");
            lines.push_back(std::move(line));
        } catch (const std::exception&) {
            error = "trace line " + std::to_string(number) + " is not a JSON object: " + text;
            return false;
        }
    }
    return true;
}

std::optional<size_t> FindLine(const std::vector<Json>& lines, const Json& pattern, size_t from) {
    for (size_t i = from; i < lines.size(); ++i)
        if (Matches(lines[i], pattern)) return i;
    return std::nullopt;
}

size_t CountLines(const std::vector<Json>& lines, const Json& pattern) {
    size_t count = 0;
    for (const Json& line : lines) count += Matches(line, pattern) ? 1 : 0;
    return count;
}

// Taking the earliest match for each pattern leaves the most lines for those after it, so an order
// that exists is found. No patterns at all count as in order.
std::optional<size_t> FindOrder(const std::vector<Json>& lines, const std::vector<Json>& patterns) {
    size_t from = 0;
    for (size_t p = 0; p < patterns.size(); ++p) {
        const std::optional<size_t> found = FindLine(lines, patterns[p], from);
        if (!found) return p;
        // Starts past the matched line, so one line cannot serve two patterns.
        from = *found + 1;
    }
    return std::nullopt;
}

std::optional<Json> FindDumpObject(const Json& dump, const std::string& idOrName) {
    if (idOrName == ".") return dump;
    // The key is the outer loop, so an id in either scene is preferred to a name in either: an id
    // in keptScene wins over the same text as a name in activeScene.
    for (const char* key : {"id", "name"}) {
        for (const char* scene : {"activeScene", "keptScene"}) {
            if (!dump.contains(scene) || !dump[scene].contains("objects")) continue;
            if (const Json* found = FindIn(dump[scene]["objects"], key, idOrName)) {
                // Works on a copy because the dump is const and the added fields are meant for the
                // caller's view alone.
                Json view = *found;
                FlattenComponents(view);
                return view;
            }
        }
    }
    return std::nullopt;
}

}  // namespace e2e
