#include "app/run_end.h"

#include <cstdio>

#include "app/headless.h"
#include "engine/core/trace.h"
#include "engine/runtime/runtime.h"

namespace app {

int EndRun(engine::Runtime& runtime, int code) {
    runtime.Shutdown();
    const engine::Trace& trace = runtime.GetTrace();
    if (!trace.WriteFailed()) return code;
    // Whatever else the run says, a cut trace cannot be trusted: it wins.
    std::fprintf(stderr, "tidyrow: %s; the run fails\n", trace.WriteError().c_str());
    return static_cast<int>(ExitCode::OutputFailed);
}

}  // namespace app
