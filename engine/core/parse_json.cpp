/*
 * Parses JSON text in two passes at most. QuickReader walks the text by recursive descent and
 * writes values directly into the result; if it gives up, the result is cleared and the library's
 * SAX parser reads the same text from the start, feeding LimitedDomReader. Both hold to
 * kMaxJsonDepth, so deep input cannot exhaust the stack through QuickReader's recursion. When the
 * second pass fails as well, the helpers at the end turn the failure into a position by line and
 * column and a short reason.
 */
#include "engine/core/parse_json.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

using Json = nlohmann::json;

// [SECTION] The library's reader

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
    // Deeper runs first, so a container past the limit never reaches the DOM. The refusal leaves
    // `_depth` raised, which does no harm: returning false ends the parse.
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
        // Stores the position and words for ParseJson to report; returning false stops the parser.
        _errorAt = position;
        _error = ex.what();
        return false;
    }

    bool TooDeep() const { return _tooDeep; }
    std::size_t ErrorAt() const { return _errorAt; }
    const std::string& Error() const { return _error; }

private:
    // Exactly kMaxJsonDepth open containers pass and the next one is refused. The flag is needed
    // because a handler that returns false stops the parser without a parse_error call, so there
    // would be no error text to tell the reason.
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

// [SECTION] The quick reader

// Reads a well-formed document straight into the DOM, as the library's reader
// would build it: the same values, number kinds (a whole number without a sign
// unsigned, with one signed, one too large a double) and the last of repeated
// keys. Anything it does not take plainly (an error, a comment, text beyond
// ASCII in a string, nesting past the limit) makes it give up, and the
// library's reader reads the text again: it alone words the errors.
class QuickReader {
public:
    explicit QuickReader(std::string_view text)
        : _at(text.data()), _end(text.data() + text.size()) {}

    // Text left after the value, other than white space, is a failure. On false `out` may hold
    // half a document, and the caller has to reset it.
    bool Read(Json& out) {
        if (!Value(out, 0)) return false;
        SkipSpace();
        return _at == _end;
    }

private:
    void SkipSpace() {
        while (_at != _end && (*_at == ' ' || *_at == '\n' || *_at == '\r' || *_at == '\t')) ++_at;
    }

    // `depth` is the number of containers already open around this value. In "[[1]]" the outer
    // array gets 1, the inner one 2, and the number is read at 2.
    bool Value(Json& out, int depth) {
        SkipSpace();
        if (_at == _end) return false;
        switch (*_at) {
            case '{':
                return Object(out, depth + 1);
            case '[':
                return Array(out, depth + 1);
            case '"': {
                out = Json::string_t();
                // The string is decoded in its final place inside the DOM, which saves a copy.
                return String(out.get_ref<Json::string_t&>());
            }
            case 't':
                return Word("true", out, true);
            case 'f':
                return Word("false", out, false);
            case 'n':
                return Word("null", out, nullptr);
            default:
                return Number(out);
        }
    }

    template <class V>
    bool Word(std::string_view word, Json& out, V value) {
        // The length is tested first so the comparison cannot read past the end. "truex" passes
        // here, but the 'x' left over is no comma, closing bracket or end, so the caller refuses
        // it.
        if (static_cast<size_t>(_end - _at) < word.size() ||
            std::string_view(_at, word.size()) != word)
            return false;
        _at += word.size();
        out = value;
        return true;
    }

    bool Object(Json& out, int depth) {
        if (depth > kMaxJsonDepth) return false;
        // Value has already seen the opening brace, so it is skipped without a test.
        ++_at;
        out = Json::object_t();
        Json::object_t& members = out.get_ref<Json::object_t&>();
        SkipSpace();
        if (_at != _end && *_at == '}') {
            ++_at;
            return true;
        }
        Json::string_t key;
        for (;;) {
            SkipSpace();
            if (_at == _end || *_at != '"') return false;
            key.clear();
            if (!String(key)) return false;
            SkipSpace();
            if (_at == _end || *_at != ':') return false;
            ++_at;
            // A repeated key finds its existing entry, and Value assigns over it: {"a":1,"a":2}
            // ends with 2.
            if (!Value(members[key], depth)) return false;
            SkipSpace();
            if (_at == _end) return false;
            if (*_at == '}') {
                ++_at;
                return true;
            }
            // After a comma the loop insists on another key, so a trailing comma as in {"a":1,}
            // fails at the quote test.
            if (*_at++ != ',') return false;
        }
    }

    bool Array(Json& out, int depth) {
        if (depth > kMaxJsonDepth) return false;
        ++_at;
        out = Json::array_t();
        Json::array_t& items = out.get_ref<Json::array_t&>();
        SkipSpace();
        if (_at != _end && *_at == ']') {
            ++_at;
            return true;
        }
        // Most lists are a position, a rotation or a colour: one allocation.
        items.reserve(4);
        for (;;) {
            // The item is parsed in its slot. The reference from back() stays valid meanwhile,
            // since nested values grow their own containers and not this one. In "[1,]" the empty
            // slot meets ']', which Number refuses.
            items.emplace_back();
            if (!Value(items.back(), depth)) return false;
            SkipSpace();
            if (_at == _end) return false;
            if (*_at == ']') {
                ++_at;
                return true;
            }
            if (*_at++ != ',') return false;
        }
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Takes exactly four digits, so "00e9" gives 233. `_at` may have moved on a failure, which is
    // fine because the whole read is then abandoned.
    bool Hex4(unsigned& out) {
        if (_end - _at < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = HexDigit(*_at++);
            if (d < 0) return false;
            out = out * 16 + static_cast<unsigned>(d);
        }
        return true;
    }

    // The first byte carries the length mark and the top bits, and each following byte six more.
    // U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29. The caller passes no surrogates and
    // nothing above 0x10FFFF, so four bytes are enough.
    static void AppendUtf8(Json::string_t& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // From the opening quote; leaves `_at` after the closing one.
    bool String(Json::string_t& out) {
        // Text is appended, so `out` must come in empty: Object clears its key before the call and
        // Value passes a new string.
        ++_at;
        for (;;) {
            // Plain characters are gathered into a run and copied with one append; a quote, a
            // backslash, a control character or a byte beyond ASCII ends the run.
            const char* run = _at;
            while (_at != _end && *_at != '"' && *_at != '\\' &&
                   static_cast<unsigned char>(*_at) >= 0x20 &&
                   static_cast<unsigned char>(*_at) < 0x80)
                ++_at;
            out.append(run, static_cast<size_t>(_at - run));
            if (_at == _end) return false;
            if (*_at == '"') {
                ++_at;
                return true;
            }
            if (*_at != '\\') return false;  // a control character, or beyond ASCII
            if (++_at == _end) return false;
            // `_at` is on the character after the backslash and moves past it here, so the 'u'
            // case starts at its first hex digit.
            switch (*_at++) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned code = 0;
                    if (!Hex4(code)) return false;
                    // A low surrogate with no high one before it names no character.
                    if (code >= 0xDC00 && code <= 0xDFFF) return false;
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        unsigned low = 0;
                        if (_end - _at < 2 || _at[0] != '\\' || _at[1] != 'u') return false;
                        _at += 2;
                        if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default:
                    return false;
            }
        }
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // Checks the token against JSON's grammar first and converts it afterwards, because the
    // conversion functions accept forms that JSON does not. Value has made sure there is a
    // character to read.
    bool Number(Json& out) {
        const char* start = _at;
        const bool negative = *_at == '-';
        if (negative) ++_at;
        if (_at == _end || !Digit(*_at)) return false;
        // A leading zero stands alone: in "01" the '1' stays unread and the caller refuses it.
        if (*_at == '0') {
            ++_at;
        } else {
            while (_at != _end && Digit(*_at)) ++_at;
        }
        bool whole = true;
        if (_at != _end && *_at == '.') {
            whole = false;
            ++_at;
            if (_at == _end || !Digit(*_at)) return false;
            while (_at != _end && Digit(*_at)) ++_at;
        }
        if (_at != _end && (*_at == 'e' || *_at == 'E')) {
            whole = false;
            ++_at;
            if (_at != _end && (*_at == '+' || *_at == '-')) ++_at;
            if (_at == _end || !Digit(*_at)) return false;
            while (_at != _end && Digit(*_at)) ++_at;
        }
        if (whole) {
            if (negative) {
                Json::number_integer_t v = 0;
                // A value outside the signed 64-bit range makes from_chars report an error, and
                // the token falls through to the double below.
                if (auto [end, error] = std::from_chars(start, _at, v);
                    error == std::errc() && end == _at) {
                    out = v;
                    return true;
                }
            } else {
                Json::number_unsigned_t v = 0;
                // 18446744073709551615 still fits here; one more does not and becomes a double.
                if (auto [end, error] = std::from_chars(start, _at, v);
                    error == std::errc() && end == _at) {
                    out = v;
                    return true;
                }
            }
        }
        // A fraction, an exponent or a whole number too large for 64 bits.
        Json::number_float_t v = 0.0;
        // A value such as 1e400 fails in from_chars, whereas strtod returns infinity for it, so
        // the finite test is needed too.
        if (!Double(start, _at, v) || !std::isfinite(v)) return false;
        out = v;
        return true;
    }

    // The nearest double to the token, as the library's strtod finds it.
    static bool Double(const char* start, const char* end, double& out) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
        auto [at, error] = std::from_chars(start, end, out);
        return error == std::errc() && at == end;
#else
        // The browser build's library has no floating-point from_chars.
        char text[64];
        const auto size = static_cast<size_t>(end - start);
        // A token of 64 characters or more leaves no room for the terminator, and strtod follows
        // the locale's decimal point, so both cases give up and leave the number to the library's
        // reader.
        if (size >= sizeof text || *std::localeconv()->decimal_point != '.') return false;
        std::memcpy(text, start, size);
        text[size] = '\0';
        char* stop = nullptr;
        out = std::strtod(text, &stop);
        return stop == text + size;
#endif
    }

    const char* _at;
    const char* const _end;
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
                // Skips the escaped character, so the quote in \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The same comparison as in LimitedDomReader::Deeper; the two must change together or
            // the reported place will not match the refusal.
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

// On success nothing is added to `problems`. On failure one problem is added and `out` is left
// null, never half filled.
bool ParseJson(std::string_view text, const std::string& file, Json& out, Problems& problems,
               bool allowComments) {
    // Comments, like every fault, are left to the library's reader.
    if (QuickReader(text).Read(out)) return true;
    // Clears what the quick reader may have built before it gave up.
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
    // Tested first, because a stop at the depth limit leaves the reader's error text and position
    // unset.
    if (reader.TooDeep()) {
        problems.push_back({file, LineColumn(text, FirstTooDeep(text)),
                            "JSON parse error: arrays and objects nest deeper than " +
                                std::to_string(kMaxJsonDepth) + " levels"});
    } else {
        const std::size_t at = reader.ErrorAt();
        // The library counts the bytes it has read, which is one more than the offset of the last
        // one. For "[1,]" it reports 4, so offset 3, the ']', is shown as column 4.
        problems.push_back({file, LineColumn(text, at > 0 ? at - 1 : 0),
                            "JSON parse error: " + Reason(reader.Error())});
    }
    return false;
}

}  // namespace engine
