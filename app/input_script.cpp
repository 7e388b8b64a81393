#include "app/input_script.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>
#include <spdlog/fmt/fmt.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/input/input.h"
#include "engine/scene/scene_file.h"
#include "engine/ui/widgets.h"

namespace app {

namespace {

using Json = nlohmann::json;

constexpr const char* kActions[] = {"joystick", "keys", "press", "button"};

using engine::PointerToken;

// "line L, column C" of the byte a parse error stopped at (1-based, as reported).
std::string LineColumn(std::string_view text, size_t byte) {
    size_t line = 1, column = 1;
    const size_t end = byte > 0 ? std::min(byte - 1, text.size()) : 0;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return fmt::format("line {}, column {}", line, column);
}

// The parser's own words, without its exception tag and position (we give ours).
std::string ParseReason(const Json::parse_error& e) {
    std::string what = e.what();
    if (size_t column = what.find("column "); column != std::string::npos) {
        if (size_t colon = what.find(": ", column); colon != std::string::npos) return what.substr(colon + 2);
    }
    if (size_t tag = what.find("] "); tag != std::string::npos) return what.substr(tag + 2);
    return what;
}

bool ReadAxes(const Json& value, engine::Vec2& out) {
    if (!value.is_array() || value.size() != 2) return false;
    for (const Json& v : value) {
        if (!v.is_number()) return false;
        const double d = v.get<double>();
        if (d < -1.0 || d > 1.0) return false;
    }
    out = {value[0].get<float>(), value[1].get<float>()};
    return true;
}

// Axis values in the trace as written in the script, not as float noise.
double Rounded(float v) { return std::round(static_cast<double>(v) * 1e6) / 1e6; }

const char* KindName(InputEventKind kind) {
    switch (kind) {
        case InputEventKind::Joystick: return "joystick";
        case InputEventKind::Keys: return "keys";
        case InputEventKind::Press: return "press";
        case InputEventKind::Button: return "button";
    }
    return "?";
}

}  // namespace

// [SECTION] Parsing

bool ParseInputScript(std::string_view text, const std::string& file, InputScript& out,
                      engine::Problems& problems) {
    const size_t problemsBefore = problems.size();
    auto add = [&](std::string pointer, std::string reason) {
        problems.push_back({file, std::move(pointer), std::move(reason)});
    };

    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        add(LineColumn(text, e.byte), ParseReason(e));
        return false;
    }
    if (!root.is_object()) {
        add("", R"(expected an object {"events": [...]})");
        return false;
    }
    for (const auto& [key, value] : root.items())
        if (key != "events") add("/" + PointerToken(key), "unknown field \"" + key + "\" (expected \"events\")");
    if (!root.contains("events")) {
        add("", "missing \"events\" (a list of timed events)");
        return false;
    }
    const Json& list = root["events"];
    if (!list.is_array()) {
        add("/events", "expected a list of events");
        return false;
    }

    InputScript script;
    script.file = file;
    double previousT = 0.0;
    bool havePreviousT = false;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& item = list[i];
        InputEvent event;
        event.pointer = "/events/" + std::to_string(i);
        if (!item.is_object()) {
            add(event.pointer, "expected an event object {\"t\": seconds, action: value}");
            continue;
        }

        if (!item.contains("t")) {
            add(event.pointer, "missing \"t\" (seconds of game time)");
        } else if (!item["t"].is_number()) {
            add(event.pointer + "/t", "expected a number of seconds");
        } else {
            event.t = item["t"].get<double>();
            if (event.t < 0.0) {
                add(event.pointer + "/t", "must be 0 or more seconds");
            } else if (havePreviousT && event.t < previousT) {
                add(event.pointer + "/t", fmt::format("events must be in time order: t = {} comes after t = {}",
                                                      event.t, previousT));
            } else {
                previousT = event.t;
                havePreviousT = true;
            }
        }

        std::vector<std::string> actions;
        for (const auto& [key, value] : item.items()) {
            if (key == "t") continue;
            bool known = false;
            for (const char* action : kActions) known = known || key == action;
            if (known) {
                actions.push_back(key);
            } else {
                add(event.pointer + "/" + PointerToken(key),
                    "unknown field \"" + key + "\" (expected t and one of joystick, keys, press, button)");
            }
        }
        if (actions.empty()) {
            add(event.pointer, "no action: expected one of joystick, keys, press, button");
            continue;
        }
        if (actions.size() > 1) {
            add(event.pointer, "one action per event, found \"" + actions[0] + "\" and \"" + actions[1] + "\"");
            continue;
        }

        const std::string& action = actions[0];
        const Json& value = item[action];
        const std::string where = event.pointer + "/" + action;
        if (action == "joystick" || action == "keys") {
            event.kind = action == "joystick" ? InputEventKind::Joystick : InputEventKind::Keys;
            if (!ReadAxes(value, event.axes)) add(where, "expected [horizontal, vertical], each a number in [-1, 1]");
        } else {
            event.kind = action == "press" ? InputEventKind::Press : InputEventKind::Button;
            if (!value.is_string() || value.get<std::string>().empty()) {
                add(where, action == "press" ? "expected an object id (a non-empty string)"
                                             : "expected an on-screen button name (a non-empty string)");
            } else {
                event.target = value.get<std::string>();
            }
        }
        script.events.push_back(std::move(event));
    }

    if (problems.size() != problemsBefore) return false;
    out = std::move(script);
    return true;
}

bool LoadInputScript(const std::filesystem::path& path, InputScript& out, engine::Problems& problems) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problems.push_back({path.string(), "", "cannot open the input script"});
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        problems.push_back({path.string(), "", "cannot read the input script"});
        return false;
    }
    return ParseInputScript(text.str(), path.string(), out, problems);
}

// [SECTION] Playing

InputScriptPlayer::InputScriptPlayer(engine::Runtime& runtime, InputScript script)
    : _runtime(runtime), _script(std::move(script)) {}

void InputScriptPlayer::ApplyDue() {
    if (_failed) return;
    const double now = _runtime.GetTime().Elapsed();
    while (_next < _script.events.size() && _script.events[_next].t <= now + kScriptTimeToleranceSeconds) {
        const InputEvent& event = _script.events[_next++];
        if (!Apply(event)) return;
    }
}

bool InputScriptPlayer::Apply(const InputEvent& event) {
    engine::Input& input = _runtime.GetInput();
    engine::Trace& trace = _runtime.GetTrace();
    switch (event.kind) {
        case InputEventKind::Joystick:
            input.SetScreenAxis("Horizontal", event.axes.x);
            input.SetScreenAxis("Vertical", event.axes.y);
            break;
        case InputEventKind::Keys:
            input.SetKeyAxis("Horizontal", event.axes.x);
            input.SetKeyAxis("Vertical", event.axes.y);
            break;
        case InputEventKind::Button:
            input.TapScreenButton(event.target);
            break;
        case InputEventKind::Press: {
            engine::SceneObject* object = _runtime.ActiveScene().FindById(event.target);
            if (!object) object = _runtime.KeptScene().FindById(event.target);
            if (!object) {
                Fail(event, "/press",
                     fmt::format("no object with id \"{}\" in the active scene \"{}\" or the kept-alive scene "
                                 "at t = {}",
                                 event.target, _runtime.ActiveScene().Name(), event.t));
                return false;
            }
            auto* button = object->GetComponent<engine::Button>();
            if (!button) {
                Fail(event, "/press",
                     fmt::format("object \"{}\" ({}) has no Button to press", event.target, object->Name()));
                return false;
            }
            // A button that is off or not interactable ignores the press, as it
            // would a finger; the trace says so.
            const bool ran = button->Press();
            if (!ran)
                _runtime.GetLog().Warn("input script {}: {}: button \"{}\" ignored the press (disabled, not "
                                       "interactable or inactive)",
                                       _script.file, event.pointer, event.target);
            if (trace.Active()) trace.Record("input", {{"at", event.t}, {"press", event.target}, {"pressed", ran}});
            return true;
        }
    }
    if (trace.Active()) {
        if (event.kind == InputEventKind::Button) {
            trace.Record("input", {{"at", event.t}, {"button", event.target}});
        } else {
            trace.Record("input", {{"at", event.t}, {KindName(event.kind), {Rounded(event.axes.x), Rounded(event.axes.y)}}});
        }
    }
    return true;
}

void InputScriptPlayer::Fail(const InputEvent& event, std::string pointerSuffix, std::string reason) {
    _failed = true;
    _error = {_script.file, event.pointer + pointerSuffix, std::move(reason)};
    _runtime.GetLog().Error("input script stopped: {}", _error.ToString());
}

bool LoadRunScript(const std::string& path, std::optional<InputScript>& out) {
    out.reset();
    if (path.empty()) return true;
    engine::Problems problems;
    InputScript parsed;
    if (!LoadInputScript(path, parsed, problems)) {
        std::fprintf(stderr, "tidyrow: the input script is bad:\n");
        for (const engine::Problem& p : problems) std::fprintf(stderr, "%s\n", p.ToString().c_str());
        return false;
    }
    out = std::move(parsed);
    return true;
}

}  // namespace app
