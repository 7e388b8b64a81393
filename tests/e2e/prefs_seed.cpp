// Writes saved progress into a data folder before a run, the way earlier play
// would have left it: `tidyrow_prefs_seed DATA_DIR KEY=INT...` (a start at the
// second level needs "LVL" = 2, which only finishing the first one writes).
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/prefs/prefs.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATA_DIR KEY=INT...\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    engine::Time time;
    engine::Trace trace(time);
    engine::Log log(trace, folder / "seed.log", true);
    engine::Prefs prefs(log, trace, folder / "prefs.sqlite");
    if (!prefs.IsPersistent()) {
        std::fprintf(stderr, "%s: the prefs could not be opened for writing\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const size_t eq = arg.find('=');
        int value = 0;
        const std::string_view number =
            eq == std::string_view::npos ? std::string_view{} : arg.substr(eq + 1);
        const auto [end, err] =
            std::from_chars(number.data(), number.data() + number.size(), value);
        if (eq == 0 || eq == std::string_view::npos || err != std::errc{} ||
            end != number.data() + number.size()) {
            std::fprintf(stderr, "'%s' is not KEY=INT\n", argv[i]);
            return 2;
        }
        prefs.SetInt(arg.substr(0, eq), value);
    }
    return prefs.SaveNow(engine::Prefs::kCloseWaitMilliseconds) ? 0 : 1;
}
