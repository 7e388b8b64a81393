#include "engine/core/parse_json.h"

#include <algorithm>

namespace engine {

namespace {

using Json = nlohmann::json;

// Builds the document as the library's own DOM reader does, but never throws
// and stops at the depth limit.
class LimitedDomReader {
public:
    explicit LimitedDomReader(Json& root) : _dom(root, /*allow_exceptions=*/false) {}

    bool null() { return _dom.null(); }
    bool boolean(bool v) { return _dom.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return _dom.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return _dom.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) {
        return _dom.number_float(v, s);
    }
    bool string(Json::string_t& v) { return _dom.string(v); }
    bool binary(Json::binary_t& v) { return _dom.binary(v); }
    bool start_object(std::size_t n) { return Deeper() && _dom.start_object(n); }
    bool key(Json::string_t& v) { return _dom.key(v); }
    bool end_object() {
        --_depth;
        return _dom.end_object();
    }
    bool start_array(std::size_t n) { return Deeper() && _dom.start_array(n); }
    bool end_array() {
        --_depth;
        return _dom.end_array();
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) {
        _errorAt = position;
        _error = ex.what();
        return false;
    }

    bool TooDeep() const { return _tooDeep; }
    std::size_t ErrorAt() const { return _errorAt; }
    const std::string& Error() const { return _error; }

private:
    bool Deeper() {
        if (++_depth <= kMaxJsonDepth) return true;
        _tooDeep = true;
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> _dom;
    int _depth = 0;
    bool _tooDeep = false;
    std::size_t _errorAt = 0;
    std::string _error;
};

// 1-based line and column of a byte offset.
std::string LineColumn(std::string_view text, std::size_t byte) {
    std::size_t line = 1, column = 1;
    const std::size_t end = std::min(byte, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Where the bracket that went past the depth limit opens (strings skipped).
std::size_t FirstTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return 0;
}

// The parser's own words, without its exception tag and position (we give ours).
std::string Reason(const std::string& what) {
    if (std::size_t column = what.find("column "); column != std::string::npos) {
        if (std::size_t colon = what.find(": ", column); colon != std::string::npos)
            return what.substr(colon + 2);
    }
    if (std::size_t tag = what.find("] "); tag != std::string::npos) return what.substr(tag + 2);
    return what;
}

}  // namespace

bool ParseJson(std::string_view text, const std::string& file, Json& out, Problems& problems,
               bool allowComments) {
    out = Json();
    LimitedDomReader reader(out);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json,
                             /*strict=*/true, allowComments);
    } catch (const std::exception& e) {
        // The reader throws nothing; this is the last line against a library surprise.
        problems.push_back({file, "", std::string("JSON parse error: ") + e.what()});
        out = Json();
        return false;
    }
    if (ok) return true;
    out = Json();
    if (reader.TooDeep()) {
        problems.push_back({file, LineColumn(text, FirstTooDeep(text)),
                            "JSON parse error: arrays and objects nest deeper than " +
                                std::to_string(kMaxJsonDepth) + " levels"});
    } else {
        const std::size_t at = reader.ErrorAt();
        problems.push_back({file, LineColumn(text, at > 0 ? at - 1 : 0),
                            "JSON parse error: " + Reason(reader.Error())});
    }
    return false;
}

}  // namespace engine
