// Scripted input for a run: a JSON file of events (joystick vectors, keyboard
// axes, on-screen button taps, widget presses by object id, walks of the hero
// to an object, waits), each at a game time or some seconds after the event
// before it finished. Parsing reports every mistake at once; playing runs the
// events one after another, each in the first frame that reaches its time,
// and stops at the first event that cannot be applied or walk that fails.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/scripted_walk.h"
#include "engine/core/math.h"
#include "engine/core/problem.h"

namespace engine {
class Runtime;
}

namespace app {

// Game time is a sum of float frame times, so an event at t = 7.0 may be
// reached at 6.9999999: this much earlier still counts as reaching it.
constexpr double kScriptTimeToleranceSeconds = 1e-6;
// No script comes near this; a bigger file is a wrong path, not a script.
constexpr size_t kMaxInputScriptBytes = 16 * 1024 * 1024;
// The walker when the script names none: the shipped levels' hero.
constexpr const char* kDefaultWalker = "hero";

enum class InputEventKind { Joystick, Keys, Press, Button, WalkTo, Wait };

struct InputEvent {
    // When the event is due: at `t` seconds of game time, or, with `afterPrevious`,
    // `after` seconds after the event before it finished (the start of the run
    // for the first). Either way never before the event before it finished.
    double t = 0.0;
    double after = 0.0;
    bool afterPrevious = false;
    InputEventKind kind = InputEventKind::Joystick;
    engine::Vec2 axes{0.0f};  // Joystick, Keys: (Horizontal, Vertical), each in [-1, 1]
    std::string target;       // Press: object id; Button: on-screen button name; WalkTo: id or type
    bool nearest = false;     // WalkTo: `target` is a component type ("nearest:TYPE")
    double timeoutSeconds = kDefaultWalkTimeoutSeconds;  // WalkTo
    std::string pointer;  // where the event is in the file ("/events/3")
};

struct InputScript {
    std::string file;                     // as given on the command line, for messages
    std::string walker = kDefaultWalker;  // object id of the one walk_to events walk
    std::vector<InputEvent> events;       // events with `t` in non-decreasing t
};

// Reads a script from JSON text. False, with one problem per mistake (file,
// JSON pointer or "line L, column C", reason) and `out` untouched, when bad.
bool ParseInputScript(std::string_view text, const std::string& file, InputScript& out,
                      engine::Problems& problems);
// The same for a file on disk; a file that cannot be read is one problem.
bool LoadInputScript(const std::filesystem::path& path, InputScript& out,
                     engine::Problems& problems);

// The script a run asks for (`--input`), read before the run starts: nullopt
// when none is asked; false, with every problem printed to stderr, when it is bad.
bool LoadRunScript(const std::string& path, std::optional<InputScript>& out);

// Plays a parsed script into a runtime. Call ApplyDue() from the runtime's
// onFrameInput, once per frame; it allocates nothing while no event is due.
class InputScriptPlayer {
public:
    InputScriptPlayer(engine::Runtime& runtime, InputScript script);

    // Steers the walk in progress; when it has arrived (or there is none),
    // applies in file order every event whose time has come, tracing each one
    // ("input"). Stops at an event that cannot be applied (a press of an object
    // that does not exist or has no button) or a walk that fails, and keeps
    // that problem.
    void ApplyDue();

    bool Failed() const { return _failed; }
    // The problem that stopped the script (valid when Failed()).
    const engine::Problem& Error() const { return _error; }
    // Every event applied and every walk arrived (or the script failed).
    bool Finished() const { return _failed || (_next >= _script.events.size() && !_walk); }
    // Where a run that ends now leaves the script: "" when finished, else
    // which event is next or still walking.
    std::string Pending() const;

private:
    bool Apply(const InputEvent& event, double due);
    // False when the walk is still going (or failed).
    bool StepWalk(double now);
    void Fail(const InputEvent& event, std::string pointerSuffix, std::string reason);

    engine::Runtime& _runtime;
    InputScript _script;
    size_t _next = 0;
    double _previousEnd = 0.0;            // game time the last event finished
    std::unique_ptr<ScriptedWalk> _walk;  // the walk in progress
    size_t _walkEvent = 0;                // its index in the script
    double _walkStart = 0.0;
    bool _failed = false;
    engine::Problem _error;
};

}  // namespace app
