/*
 * Turns each tracker call into one JSON object and hands it to the manager along with the
 * tracker's level and an event name. The level therefore travels twice, as an argument and inside
 * the text. The helpers only append to a buffer owned by the calling method, so calls share no
 * text between them.
 */
#include "sdk/brindle/level_tracker.h"

#include <iterator>
#include <string_view>

#include <spdlog/fmt/fmt.h>

#include "sdk/brindle/analytics_manager.h"

namespace Brindle::QuillSDK::Analytics {

namespace {

// A call's fields are written as JSON text into a buffer on the stack, so a
// report in the middle of play allocates nothing. The text is the one a JSON
// library would write: keys in sorted order, no spaces, strings escaped alike.
using FieldsText = fmt::basic_memory_buffer<char, 256>;

void Append(FieldsText& out, std::string_view text) {
    out.append(text.data(), text.data() + text.size());
}

void AppendString(FieldsText& out, std::string_view text) {
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
            case '"':
                Append(out, "\\\"");
                break;
            case '\\':
                Append(out, "\\\\");
                break;
            case '\b':
                Append(out, "\\b");
                break;
            case '\f':
                Append(out, "\\f");
                break;
            case '\n':
                Append(out, "\\n");
                break;
            case '\r':
                Append(out, "\\r");
                break;
            case '\t':
                Append(out, "\\t");
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    fmt::format_to(std::back_inserter(out), "\\u{:04x}",
                                   static_cast<unsigned>(static_cast<unsigned char>(c)));
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

// {"level":N,"values":{...}}, the values' keys in sorted order (each key is there once).
void AppendLevelAndValues(FieldsText& out, int level, const Data& data) {
    fmt::format_to(std::back_inserter(out), "{{\"level\":{},\"values\":{{", level);
    const auto values = data.Values();
    const Data::Value* last = nullptr;
    // Each pass picks the smallest key above the last one written, so nothing is copied or sorted
    // in place: b=2, a=1 at level 3 gives {"level":3,"values":{"a":1,"b":2}}. Unique keys
    // guarantee that every pass finds one; a repeated key would leave next null in the final pass.
    for (size_t written = 0; written < values.size(); ++written) {
        const Data::Value* next = nullptr;
        for (const Data::Value& value : values)
            if ((!last || value.first > last->first) && (!next || value.first < next->first))
                next = &value;
        if (written > 0) out.push_back(',');
        AppendString(out, next->first);
        fmt::format_to(std::back_inserter(out), ":{}", next->second);
        last = next;
    }
    // Append copies text literally, unlike the format string above, so these are two braces,
    // closing the values and the whole object.
    Append(out, "}}");
}

// The view points into the buffer and holds only while that buffer lives and is not appended to.
std::string_view TextOf(const FieldsText& out) {
    return {out.data(), out.size()};
}

}  // namespace

void LevelTracker::ProgressionStart(const ProgressionEvent& event) {
    FieldsText fields;
    AppendLevelAndValues(fields, _level, event.Values());
    _manager.Record(_level, "ProgressionStart", TextOf(fields));
}

void LevelTracker::ProgressionComplete(const ProgressionEndEvent& event) {
    FieldsText fields;
    AppendLevelAndValues(fields, _level, event.Values());
    _manager.Record(_level, "ProgressionComplete", TextOf(fields));
}

void LevelTracker::CustomEvent(std::string_view eventName) {
    FieldsText fields;
    fmt::format_to(std::back_inserter(fields), "{{\"level\":{},\"name\":", _level);
    // The name is free text from the caller, so it needs escaping.
    AppendString(fields, eventName);
    fields.push_back('}');
    _manager.Record(_level, "CustomEvent", TextOf(fields));
}

}  // namespace Brindle::QuillSDK::Analytics
