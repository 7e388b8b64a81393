// Scripted input for headless runs: a JSON file of timed events (joystick
// vectors, keyboard axes, on-screen button taps, widget presses by object id).
// Parsing reports every mistake at once; playing applies each event in the
// first frame whose game time reaches it, and stops at the first event that
// cannot be applied.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/problem.h"

namespace engine {
class Runtime;
}

namespace app {

// Game time is a sum of float frame times, so an event at t = 7.0 may be
// reached at 6.9999999: this much earlier still counts as reaching it.
constexpr double kScriptTimeToleranceSeconds = 1e-6;

enum class InputEventKind { Joystick, Keys, Press, Button };

struct InputEvent {
    double t = 0.0;              // seconds of game time
    InputEventKind kind = InputEventKind::Joystick;
    engine::Vec2 axes{0.0f};     // Joystick, Keys: (Horizontal, Vertical), each in [-1, 1]
    std::string target;          // Press: object id; Button: on-screen button name
    std::string pointer;         // where the event is in the file ("/events/3")
};

struct InputScript {
    std::string file;  // as given on the command line, for messages
    std::vector<InputEvent> events;  // in non-decreasing t
};

// Reads a script from JSON text. False, with one problem per mistake (file,
// JSON pointer or "line L, column C", reason) and `out` untouched, when bad.
bool ParseInputScript(std::string_view text, const std::string& file, InputScript& out,
                      engine::Problems& problems);
// The same for a file on disk; a file that cannot be read is one problem.
bool LoadInputScript(const std::filesystem::path& path, InputScript& out, engine::Problems& problems);

// The script a run asks for (`--input`), read before the run starts: nullopt
// when none is asked; false, with every problem printed to stderr, when it is bad.
bool LoadRunScript(const std::string& path, std::optional<InputScript>& out);

// Plays a parsed script into a runtime. Call ApplyDue() from the runtime's
// onFrameInput, once per frame; it allocates nothing while no event is due.
class InputScriptPlayer {
public:
    InputScriptPlayer(engine::Runtime& runtime, InputScript script);

    // Applies, in file order, every event whose time has come and traces each
    // one ("input"). Stops at an event that cannot be applied (a press of an
    // object that does not exist or has no button) and keeps that problem.
    void ApplyDue();

    bool Failed() const { return _failed; }
    // The problem that stopped the script (valid when Failed()).
    const engine::Problem& Error() const { return _error; }
    // Every event applied (or the script failed).
    bool Finished() const { return _failed || _next >= _script.events.size(); }

private:
    bool Apply(const InputEvent& event);
    void Fail(const InputEvent& event, std::string pointerSuffix, std::string reason);

    engine::Runtime& _runtime;
    InputScript _script;
    size_t _next = 0;
    bool _failed = false;
    engine::Problem _error;
};

}  // namespace app
