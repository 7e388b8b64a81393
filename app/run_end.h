// The end of every run, headless or windowed: the runtime shuts down (saving
// what the prefs still hold) and a trace that could not be written in full
// turns the exit code into OutputFailed, so a cut trace never reads as a pass.
#pragma once

namespace engine {
class Runtime;
}

namespace app {

// Shuts `runtime` down and returns the run's exit code: `code`, or
// ExitCode::OutputFailed (with a message on stderr) when the trace is cut short.
int EndRun(engine::Runtime& runtime, int code);

}  // namespace app
