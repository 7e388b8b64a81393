/*
 * Turns a JSON script into a checked list of input events and plays that list into a running game.
 * Parsing collects mistakes in the caller's problem list and hands over a script only when it
 * added none; the loaders put file reading and stderr output in front of it. The player then
 * compares the next event's due time with the runtime clock and either applies the event at once
 * or starts a walk that later calls carry on. The list position, the last event's end time and the
 * walk in progress tie those calls together. The first failure is stored and makes later calls do
 * nothing.
 */
#include "app/input_script.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include <spdlog/fmt/fmt.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/parse_json.h"
#include "engine/core/read_file.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/input/input.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_file.h"
#include "engine/ui/widgets.h"

namespace app {

namespace {

using Json = nlohmann::json;

// These names must stay in step with the branches in ParseInputScript and with KindName. A name
// added only here would pass the unknown-field test and then fall into the last branch, which
// reads it as a button.
constexpr const char* kActions[] = {"joystick", "keys", "press", "button", "walk_to", "wait"};
// Cut off when a walk target is parsed, and put back in the trace and in Pending() so that both
// show the target as the script wrote it.
constexpr const char* kNearestPrefix = "nearest:";

using engine::PointerToken;

// Writes `out` only when both numbers pass. The bounds are inclusive and tested per axis, so [1,
// 1] is accepted although that vector is about 1.41 long.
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
double Rounded(float v) {
    // 0.7 held as a float is about 0.69999999 as a double; scaled by 1e6 and rounded it is 700000,
    // which is written as 0.7 again.
    return std::round(static_cast<double>(v) * 1e6) / 1e6;
}

// Times in the trace to the microsecond, like its "t": a time reached by
// summing float frame times is not worth its float noise.
double AtTime(double seconds) {
    return std::round(seconds * 1e6) / 1e6;
}

// Positions in the trace to a tenth of a millimetre, like the dump.
engine::Trace::Json Position(engine::Vec3 p) {
    // 1.23456 becomes 12345.6, rounds to 12346 and is written as 1.2346.
    auto r = [](float v) { return std::round(static_cast<double>(v) * 1e4) / 1e4; };
    return engine::Trace::Json::array({r(p.x), r(p.y), r(p.z)});
}

// A number of seconds: finite and at least `least`.
bool ReadSeconds(const Json& value, double& out, bool zeroAllowed) {
    // On failure `out` keeps its value. `zeroAllowed` separates the two uses: "after": 0 is a
    // valid delay, while a timeout of 0 is refused.
    if (!value.is_number()) return false;
    const double d = value.get<double>();
    if (!std::isfinite(d) || d < 0.0 || (!zeroAllowed && d == 0.0)) return false;
    out = d;
    return true;
}

// For joystick and keys events the returned text is also the key of the trace line, so changing it
// changes the trace format.
const char* KindName(InputEventKind kind) {
    switch (kind) {
        case InputEventKind::Joystick:
            return "joystick";
        case InputEventKind::Keys:
            return "keys";
        case InputEventKind::Press:
            return "press";
        case InputEventKind::Button:
            return "button";
        case InputEventKind::WalkTo:
            return "walk_to";
        case InputEventKind::Wait:
            return "wait";
    }
    return "?";
}

}  // namespace

// [SECTION] Parsing

bool ParseInputScript(std::string_view text, const std::string& file, InputScript& out,
                      engine::Problems& problems) {
    // The caller's list may already hold problems, so success is judged by whether this call added
    // to it, not by whether it is empty.
    const size_t problemsBefore = problems.size();
    auto add = [&](std::string pointer, std::string reason) {
        problems.push_back({file, std::move(pointer), std::move(reason)});
    };

    Json root;
    // Mistakes in the outer shape (bad JSON, no object, no event list) end the parse at once
    // because nothing is left to check. Mistakes inside the list are gathered instead, so one run
    // reports them together.
    if (!engine::ParseJson(text, file, root, problems)) return false;
    if (!root.is_object()) {
        add("", R"(expected an object {"events": [...]})");
        return false;
    }
    InputScript script;
    script.file = file;
    for (const auto& [key, value] : root.items()) {
        if (key == "events") continue;
        if (key == "walker") {
            if (!value.is_string() || value.get<std::string>().empty()) {
                add("/walker", "expected the walker's object id (a non-empty string)");
            } else {
                script.walker = value.get<std::string>();
            }
            continue;
        }
        add("/" + PointerToken(key),
            "unknown field \"" + key + "\" (expected \"events\" and \"walker\")");
    }
    if (!root.contains("events")) {
        add("", "missing \"events\" (a list of events)");
        return false;
    }
    const Json& list = root["events"];
    if (!list.is_array()) {
        add("/events", "expected a list of events");
        return false;
    }

    // The highest accepted `t` so far. Events timed by "after" leave it alone, so the order check
    // spans them.
    double previousT = 0.0;
    bool havePreviousT = false;
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& item = list[i];
        InputEvent event;
        // The index counts from 0, so the fourth event is "/events/3".
        event.pointer = "/events/" + std::to_string(i);
        if (!item.is_object()) {
            add(event.pointer,
                "expected an event object {\"t\" or \"after\": seconds, action: value}");
            continue;
        }

        const bool hasT = item.contains("t");
        const bool hasAfter = item.contains("after");
        // A timing mistake does not skip the event: its action is still checked below, so both
        // kinds of mistake show up in one pass.
        if (hasT && hasAfter) {
            add(event.pointer, "give \"t\" or \"after\", not both");
        } else if (!hasT && !hasAfter) {
            add(event.pointer,
                "missing \"t\" (seconds of game time) or \"after\" (seconds after the previous "
                "event finished)");
        } else if (hasAfter) {
            event.afterPrevious = true;
            // `item` is const, and reading a missing key through a const Json is undefined
            // behaviour. The contains() tests must therefore come before such reads.
            if (!ReadSeconds(item["after"], event.after, true))
                add(event.pointer + "/after", "expected a number of seconds, 0 or more");
        } else if (!item["t"].is_number()) {
            add(event.pointer + "/t", "expected a number of seconds");
        } else {
            event.t = item["t"].get<double>();
            if (!std::isfinite(event.t) || event.t < 0.0) {
                add(event.pointer + "/t", "must be 0 or more seconds");
            } else if (havePreviousT && event.t < previousT) {
                add(event.pointer + "/t",
                    fmt::format("events must be in time order: t = {} comes after t = {}", event.t,
                                previousT));
            } else {
                // Only an accepted time moves the mark. With t = 1, 3, 2, 4 the 2 is reported
                // against 3, and the 4 is then fine.
                previousT = event.t;
                havePreviousT = true;
            }
        }

        std::vector<std::string> actions;
        for (const auto& [key, value] : item.items()) {
            if (key == "t" || key == "after" || key == "timeout") continue;
            bool known = false;
            for (const char* action : kActions) known = known || key == action;
            if (known) {
                actions.push_back(key);
            } else {
                add(event.pointer + "/" + PointerToken(key),
                    "unknown field \"" + key +
                        "\" (expected t or after, and one of joystick, keys, press, button, "
                        "walk_to, wait)");
            }
        }
        if (actions.empty()) {
            add(event.pointer,
                "no action: expected one of joystick, keys, press, button, walk_to, wait");
            continue;
        }
        // Without exactly one action there is no value to check, so the event is dropped here. The
        // message names the first two found, even if there are more.
        if (actions.size() > 1) {
            add(event.pointer,
                "one action per event, found \"" + actions[0] + "\" and \"" + actions[1] + "\"");
            continue;
        }

        const std::string& action = actions[0];
        const Json& value = item[action];
        const std::string where = event.pointer + "/" + action;
        if (item.contains("timeout") && action != "walk_to")
            add(event.pointer + "/timeout", "only a walk_to has a timeout");
        if (action == "joystick" || action == "keys") {
            event.kind = action == "joystick" ? InputEventKind::Joystick : InputEventKind::Keys;
            if (!ReadAxes(value, event.axes))
                add(where, "expected [horizontal, vertical], each a number in [-1, 1]");
        } else if (action == "wait") {
            event.kind = InputEventKind::Wait;
            // Only the boolean matches: the number 1 does not compare equal to true and is
            // reported.
            if (value != true) add(where, "expected true (the event only waits for its time)");
        } else if (action == "walk_to") {
            event.kind = InputEventKind::WalkTo;
            // A value that is not a string becomes an empty target, so it gets the same message as
            // an empty string instead of a type exception from get().
            const std::string target = value.is_string() ? value.get<std::string>() : std::string();
            // Searching backwards from position 0 can only match at the start. "nearest:Door"
            // gives the type "Door"; an object id that itself begins with the prefix cannot be
            // named, as it is read as a type.
            if (target.rfind(kNearestPrefix, 0) == 0) {
                event.nearest = true;
                event.target = target.substr(std::string_view(kNearestPrefix).size());
                if (event.target.empty())
                    add(where, "expected a component type after \"nearest:\"");
            } else if (target.empty()) {
                add(where, "expected an object id, or \"nearest:\" and a component type");
            } else {
                event.target = target;
            }
            if (item.contains("timeout") &&
                !ReadSeconds(item["timeout"], event.timeoutSeconds, false))
                add(event.pointer + "/timeout", "expected a number of seconds, more than 0");
        } else {
            // Only "press" and "button" are left at this point. They share the string check and
            // differ in the message.
            event.kind = action == "press" ? InputEventKind::Press : InputEventKind::Button;
            if (!value.is_string() || value.get<std::string>().empty()) {
                add(where, action == "press"
                               ? "expected an object id (a non-empty string)"
                               : "expected an on-screen button name (a non-empty string)");
            } else {
                event.target = value.get<std::string>();
            }
        }
        // An event with a bad value is still added; that does no harm, because the whole script is
        // dropped below when a problem was reported.
        script.events.push_back(std::move(event));
    }

    if (problems.size() != problemsBefore) return false;
    out = std::move(script);
    return true;
}

// A read failure has no place in the JSON to point at, so its pointer is empty. Otherwise the path
// serves as the file name in the parser's messages.
bool LoadInputScript(const std::filesystem::path& path, InputScript& out,
                     engine::Problems& problems) {
    std::string text, whyNot;
    if (engine::ReadRegularFile(path, kMaxInputScriptBytes, text, whyNot) !=
        engine::ReadFileStatus::Ok) {
        problems.push_back({path.string(), "", "cannot read the input script: " + whyNot});
        return false;
    }
    return ParseInputScript(text, path.string(), out, problems);
}

// [SECTION] Playing

InputScriptPlayer::InputScriptPlayer(engine::Runtime& runtime, InputScript script)
    : _runtime(runtime), _script(std::move(script)) {}

void InputScriptPlayer::ApplyDue() {
    if (_failed) return;
    // The player's clock, not the game's: a script goes on while the game is
    // paused (its settings panel open), as fingers would. Unpaused, the two agree.
    const double now = _runtime.GetTime().UnscaledElapsed();
    // A walk that arrives ends the frame's events: the game gets a frame to
    // answer the arrival (a pick-up, a trigger) before the next event runs.
    if (_walk) {
        StepWalk(now);
        return;
    }
    while (_next < _script.events.size()) {
        const InputEvent& event = _script.events[_next];
        // Never before the event before it is done: a walk may outlast the time given.
        const double due =
            event.afterPrevious ? _previousEnd + event.after : std::max(event.t, _previousEnd);
        // Stopping at the first event that is not due is enough: a later event is due no earlier
        // than the one before it, since `after` is not negative and `t` is raised to the previous
        // end.
        if (due > now + kScriptTimeToleranceSeconds) return;
        // Moved on before the event runs, so during a walk `_next` already points past it. That is
        // why Finished() also has to look at `_walk`.
        ++_next;
        if (event.kind == InputEventKind::WalkTo) {
            _walkEvent = _next - 1;
            _walkStart = due;
            _walk = std::make_unique<ScriptedWalk>(
                _runtime,
                WalkRequest{_script.walker, event.target, event.nearest, event.timeoutSeconds},
                due);
            // The first step happens in the frame that starts the walk. Even if it arrives at
            // once, the events after it wait for the next call.
            StepWalk(now);
            return;
        }
        if (!Apply(event, due)) return;
        // Set to the due time, not the frame's time, so lateness does not add up. An event due at
        // 1.0 but applied at 1.01 puts a following "after": 0.5 at 1.5, not 1.51.
        _previousEnd = due;
    }
}

// Advances the walk by one frame and, once it ends, traces it, clears it and records the outcome.
// `_walk` being set is what sends the next ApplyDue() back here.
bool InputScriptPlayer::StepWalk(double now) {
    const InputEvent& event = _script.events[_walkEvent];
    const ScriptedWalk::State state = _walk->Step(now);
    if (state == ScriptedWalk::State::Walking) return false;

    const bool arrived = state == ScriptedWalk::State::Arrived;
    engine::Trace& trace = _runtime.GetTrace();
    // Recorded before the failure branch, so a failed walk leaves a trace line too, with "arrived"
    // false.
    if (trace.Active()) {
        engine::Trace::Json line = {
            {"at", AtTime(_walkStart)},
            {"walk_to", event.nearest ? kNearestPrefix + event.target : event.target},
            {"arrived", arrived}};
        if (!_walk->TargetName().empty()) line["object"] = _walk->TargetName();
        if (_walk->FoundWalker()) line["position"] = Position(_walk->WalkerPosition());
        trace.Record("input", std::move(line));
    }
    if (!arrived) {
        const std::string what =
            event.nearest ? "the nearest " + event.target : "\"" + event.target + "\"";
        // The reason is read from the walk, so the walk must be released after this call and not
        // before.
        Fail(event, "/walk_to", "walk to " + what + ": " + _walk->Why());
        _walk.reset();
        return false;
    }
    _walk.reset();
    // A walk ends when it arrives, so here the frame's time counts. After an arrival at 9.2, an
    // event with t = 7 is due at 9.2 and one with "after": 1 at 10.2.
    _previousEnd = now;
    return true;
}

std::string InputScriptPlayer::Pending() const {
    if (Finished()) return {};
    // Must be tested before `_next` is used as an index: when the last event is a walk in
    // progress, `_next` equals the list's size.
    if (_walk) {
        const InputEvent& event = _script.events[_walkEvent];
        return fmt::format("{}: still walking to {}{}", event.pointer,
                           event.nearest ? kNearestPrefix : "", event.target);
    }
    const InputEvent& next = _script.events[_next];
    // With 5 events and `_next` at 3, this reports 2 events not played, the next being
    // "/events/3".
    const size_t left = _script.events.size() - _next;
    return fmt::format("{} event{} not played, the next {} ({})", left, left == 1 ? "" : "s",
                       next.pointer, KindName(next.kind));
}

// Returns false only after Fail(), which makes ApplyDue() stop without moving `_previousEnd`.
bool InputScriptPlayer::Apply(const InputEvent& event, double due) {
    engine::Input& input = _runtime.GetInput();
    engine::Trace& trace = _runtime.GetTrace();
    switch (event.kind) {
        case InputEventKind::Joystick:
            // Nothing in this class sets an axis back to zero later; a script lets go with an
            // event of [0, 0].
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
        case InputEventKind::Wait:
        // ApplyDue() starts walks itself and does not pass them here; the label keeps the switch
        // complete. A wait has no effect beyond its trace line and its place in the timing.
        case InputEventKind::WalkTo:
            break;
        case InputEventKind::Press: {
            engine::SceneObject* object = _runtime.ActiveScene().FindById(event.target);
            // The active scene is searched first, so it wins when both scenes hold the same id.
            if (!object) object = _runtime.KeptScene().FindById(event.target);
            if (!object) {
                Fail(event, "/press",
                     fmt::format("no object with id \"{}\" in the active scene \"{}\" or the "
                                 "kept-alive scene "
                                 "at t = {}",
                                 event.target, _runtime.ActiveScene().Name(), due));
                return false;
            }
            auto* button = object->GetComponent<engine::Button>();
            if (!button) {
                Fail(event, "/press",
                     fmt::format("object \"{}\" ({}) has no Button to press", event.target,
                                 object->Name()));
                return false;
            }
            // A button that is off or not interactable ignores the press, as it
            // would a finger; the trace says so.
            const bool ran = button->Press();
            // An ignored press is a warning, not a failure: the script goes on, and "pressed"
            // false in the trace marks it.
            if (!ran)
                _runtime.GetLog().Warn(
                    "input script {}: {}: button \"{}\" ignored the press (disabled, not "
                    "interactable or inactive)",
                    _script.file, event.pointer, event.target);
            if (trace.Active())
                trace.Record("input",
                             {{"at", AtTime(due)}, {"press", event.target}, {"pressed", ran}});
            // Press has written its own trace line, so it leaves before the shared tracing below,
            // whose last branch would log it as a pair of axes.
            return true;
        }
    }
    if (trace.Active()) {
        if (event.kind == InputEventKind::Button) {
            trace.Record("input", {{"at", AtTime(due)}, {"button", event.target}});
        } else if (event.kind == InputEventKind::Wait) {
            trace.Record("input", {{"at", AtTime(due)}, {"wait", true}});
        } else {
            trace.Record("input",
                         {{"at", AtTime(due)},
                          {KindName(event.kind), {Rounded(event.axes.x), Rounded(event.axes.y)}}});
        }
    }
    return true;
}

void InputScriptPlayer::Fail(const InputEvent& event, std::string pointerSuffix,
                             std::string reason) {
    _failed = true;
    // The suffix narrows the event's pointer to the field at fault, for example "/events/3" and
    // "/press" give "/events/3/press".
    _error = {_script.file, event.pointer + pointerSuffix, std::move(reason)};
    _runtime.GetLog().Error("input script stopped: {}", _error.ToString());
}

// True with `out` empty means no script was asked for, so callers must test both the result and
// the optional. Clearing `out` first keeps an earlier script from surviving a failed load.
bool LoadRunScript(const std::string& path, std::optional<InputScript>& out) {
    out.reset();
    if (path.empty()) return true;
    engine::Problems problems;
    InputScript parsed;
    if (!LoadInputScript(path, parsed, problems)) {
        std::fprintf(stderr, "tidyrow: the input script is bad:\n");
        for (const engine::Problem& p : problems)
            std::fprintf(stderr, "%s\n", p.ToString().c_str());
        return false;
    }
    out = std::move(parsed);
    return true;
}

}  // namespace app
