// tidyrow: the windowed game, a headless run (`--headless`), `check`, `types` or `reports`.
// docs/running-headless.md describes every option.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#ifdef TIDYROW_WINDOW_MODULE
#include <dlfcn.h>

#include <filesystem>
#endif

#include "app/app_config.h"
#include "app/bake.h"
#include "app/headless.h"
#include "engine/core/time.h"
#include "engine/graphics/render_quality.h"
#include "engine/runtime/settings.h"

namespace {

// Headless runs are for reproducing things, so they get a fixed seed unless told otherwise.
constexpr uint64_t kDefaultHeadlessSeed = 1;
// The shortest frame a run takes: ten thousand frames a second. Below it game
// time hardly moves (a denormal --dt never reaches the end of a run).
constexpr float kMinFrameSeconds = 1e-4f;

// A whole number of 0 or more, refused in words: CLI11's own range check names
// the largest double as the upper bound, 309 digits of it.
CLI::Validator ZeroOrMore(std::string what) {
    // CLI11 takes an empty result as acceptance and other text as the error to print. The lambda
    // keeps its own copy of `what`, because it runs later, inside cli.parse, when this function
    // has returned.
    return CLI::Validator(
        [what](std::string& value) -> std::string {
            // 2147483648 fits a long long and is turned down by the comparison with INT32_MAX; a
            // number too long even for that makes from_chars report an error. Either way nothing
            // wraps.
            long long n = 0;
            const char* end = value.data() + value.size();
            const auto [at, error] = std::from_chars(value.data(), end, n);
            // `at == end` demands that the whole text was used: "12x" and "3.5" read as 12 and 3
            // but stop early, so they are refused. from_chars skips no blanks and takes no plus
            // sign, so " 5" and "+5" fail as well, and so does an empty text.
            if (error == std::errc() && at == end && n >= 0 && n <= INT32_MAX) return {};
            return "must be " + what + ", a whole number from 0 to 2147483647; " + value +
                   " is not one";
        },
        "", "zero or more");
}

}  // namespace

#ifdef TIDYROW_WINDOW_MODULE
namespace {

// The window module lies beside the executable; it is opened only here, so a
// headless run never maps the window's, drawing's and sound's libraries.
int RunWindowModule(const app::AppConfig& config) {
    // The error_code form does not throw when the link cannot be read; the module is then looked
    // for in the working directory.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path module =
        (ec ? std::filesystem::path(".") : exe.parent_path()) / TIDYROW_WINDOW_MODULE;
    // The joined path holds a slash, so dlopen opens that file and does not search the library
    // path. RTLD_NOW resolves the module's symbols here, so a missing one is reported below as a
    // failed start and not in the middle of a game.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message as it returns it, so it is called once and the result kept.
        // It may be null, and then the module's path is printed.
        const char* why = ::dlerror();
        std::fprintf(stderr, "tidyrow: the windowed game cannot start: %s\n",
                     why ? why : module.c_str());
        return static_cast<int>(app::ExitCode::NotInBuild);
    }
    using Run = int (*)(const app::AppConfig*);
    // dlsym looks a name up exactly as exported, so the module has to export this one unmangled,
    // with C linkage. The cast is unchecked: a change to Run's signature must be made on both
    // sides.
    auto run = reinterpret_cast<Run>(::dlsym(handle, "TidyrowRunWindowed"));
    if (!run) {
        std::fprintf(stderr, "tidyrow: the windowed game cannot start: %s has no entry point\n",
                     module.c_str());
        return static_cast<int>(app::ExitCode::NotInBuild);
    }
    // Left open: the window's libraries may run code at exit.
    return run(&config);
}

}  // namespace
#endif

// Control passes through four steps: options are bound to config or to locals, the line is parsed
// and checked, locals are copied into config, and one kind of run is chosen. A local such as
// `frames` is copied only if its option was given, which count() tells and the value itself
// cannot.
int main(int argc, char** argv) {
    CLI::App cli{"Tidyrow: clean up the plot, sell the trash, furnish it and move on.", "tidyrow"};
    app::AppConfig config;
    bool headless = false;
    std::string dataDir, contentDir, traceFile;
    uint64_t seed = 0;
    int frames = 0;
    double seconds = 0.0;
    std::vector<std::string> checkFiles;

    auto* headlessFlag =
        cli.add_flag("--headless", headless,
                     "Run without a window: fixed frame time, scripted input, trace and dump");
    auto* dtOption =
        cli.add_option("--dt", config.dt,
                       "Seconds of game time per headless frame or screenshot frame (default 1/60; "
                       "0.0001 to 1/3)")
            ->type_name("SECONDS");
    auto* framesOption = cli.add_option("--frames", frames, "Frames to run (headless default: 600)")
                             ->type_name("N")
                             ->check(ZeroOrMore("a number of frames"));
    auto* secondsOption =
        cli.add_option("--seconds", seconds, "Seconds of game time to run, instead of --frames")
            ->type_name("S");
    // Both set the length of the run, so CLI11 refuses a line that has both, and no later code has
    // to choose between them.
    framesOption->excludes(secondsOption);
    auto* seedOption =
        cli.add_option("--seed", seed,
                       "Seed of the random generator (headless default 1; 0: from the clock)")
            ->type_name("N");
    cli.add_option("--data-dir", dataDir,
                   "The player's data folder: prefs and log (default $XDG_DATA_HOME/tidyrow)")
        ->type_name("DIR");
    cli.add_option("--content-dir", contentDir,
                   "The folder with build.json and the scene files (default: the shipped content)")
        ->type_name("DIR");
    cli.add_option("--scene", config.startScene,
                   "Build index of the scene to start in, instead of 0")
        ->type_name("INDEX")
        ->check(ZeroOrMore("a build index (0 the loading scene, 1 the first level)"));
    auto* inputOption =
        cli.add_option(
               "--input", config.inputScript,
               "Input script (JSON) to play instead of the live input, headless or in the window")
            ->type_name("SCRIPT");
    auto* autoplayFlag =
        cli.add_flag("--autoplay", config.autoplay,
                     "Let the autoplay play the level to its end with the on-screen joystick and "
                     "taps, headless or in the window (a demo)");
    cli.add_option("--levels", config.levels,
                   "With --autoplay: levels to play in a row, across the win screen and the map "
                   "(default 1)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000))
        ->needs(autoplayFlag);
    cli.add_flag("--buy-nothing", config.buyNothing,
                 "With --autoplay: never shop, as a player who spends nothing")
        ->needs(autoplayFlag);
    cli.add_option("--trace", traceFile, "Write the trace, one JSON object per line, to FILE")
        ->type_name("FILE");
    auto* dumpOption = cli.add_option("--dump", config.dumpFile,
                                      "Write the scene tree as JSON to FILE at the end of the run")
                           ->type_name("FILE");
    // The extra dumps take their names from FILE, hence the need for --dump. That the times are
    // finite and rising is checked after parsing, once the whole list is there.
    cli.add_option("--dump-at", config.dumpAt,
                   "Headless, with --dump: also write the dump at each of these game times "
                   "(seconds, rising), to FILE with .1, .2... before its extension")
        ->type_name("SECONDS...")
        ->needs(dumpOption);
    cli.add_flag("--device", config.runtime.device,
                 "Emulate a phone: no keyboard, not a development build");
    // Settings: each one given holds for this run only; the player's saved
    // settings (the in-game settings panel) stay as they are.
    bool mute = false, unmute = false;
    // A volume reaches config only when its option was given, so these starting values do not
    // raise a player's saved volume to 1.
    float volume = 1.0f, effectsVolume = 1.0f, musicVolume = 1.0f;
    std::string quality;
    // There are three cases, so one flag would not do: off, on, and neither, which leaves the
    // saved setting in force.
    auto* muteFlag = cli.add_flag("--mute", mute, "Sound and music off for this run (not saved)");
    auto* unmuteFlag =
        cli.add_flag("--unmute", unmute, "Sound and music on for this run (not saved)")
            ->excludes(muteFlag);
    auto* volumeOption =
        cli.add_option("--volume", volume, "Master volume for this run, 0 to 1 (not saved)")
            ->type_name("V")
            ->check(CLI::Range(0.0f, 1.0f));
    auto* effectsOption = cli.add_option("--effects-volume", effectsVolume,
                                         "Volume of the sound effects for this run, 0 to 1")
                              ->type_name("V")
                              ->check(CLI::Range(0.0f, 1.0f));
    auto* musicOption =
        cli.add_option("--music-volume", musicVolume, "Volume of the music for this run, 0 to 1")
            ->type_name("V")
            ->check(CLI::Range(0.0f, 1.0f));
    auto* qualityOption =
        cli.add_option("--quality", quality,
                       "Graphics quality for this run: low, medium or high (not saved)")
            ->type_name("LEVEL")
            ->check(CLI::IsMember({"low", "medium", "high"}));
    auto* screenshotOption =
        cli.add_option("--screenshot", config.screenshotFile,
                       "Windowed: render --frames frames (default 30), then write a PNG to FILE")
            ->type_name("FILE")
            ->excludes(headlessFlag);
    cli.add_flag("--frame-time", config.frameTime,
                 "Headless: print the frames' mean wall time at the end (to stdout, not traced)")
        ->needs(headlessFlag);
    auto* fixedStepFlag =
        cli.add_flag("--fixed-step", config.fixedStep,
                     "Windowed: every frame is --dt of game time and loads finish in the frame "
                     "that asks, as headless (a scripted run then writes the headless trace)")
            ->excludes(headlessFlag);
    // expected(2) makes CLI11 refuse one number or three, so once the option was given the vector
    // has the two elements read after parsing. The range holds for each of them. --screen relies
    // on the same rule.
    std::vector<int> windowSize;
    auto* windowOption =
        cli.add_option(
               "--window", windowSize,
               "Windowed: the window's starting size in pixels, WIDTH HEIGHT (default 540 960: "
               "a phone held upright; 960 540 holds it sideways)")
            ->type_name("W H")
            ->expected(2)
            ->check(CLI::Range(160, 8192))
            ->excludes(headlessFlag);
    std::vector<int> screenSize;
    auto* screenOption =
        cli.add_option("--screen", screenSize,
                       "Headless: the screen the interface is laid out on for --dump, WIDTH HEIGHT "
                       "in pixels (default 540 960; 1280 720 for a landscape phone)")
            ->type_name("W H")
            ->expected(2)
            ->check(CLI::Range(160, 8192))
            ->needs(headlessFlag);

    CLI::App* check = cli.add_subcommand("check",
                                         "Validate the build list and every scene in it, or only "
                                         "the given scene and template files");
    check
        ->add_option("files", checkFiles,
                     "Scene or template files: content paths, or files inside the content folder")
        ->type_name("FILE");
    // Bound to the same variable as the top-level option, so the folder can be given before or
    // after the word `check`. `bake` does the same, and so does `reports` with --data-dir.
    check->add_option("--content-dir", contentDir, "The folder with build.json and the scene files")
        ->type_name("DIR");
    // Playing goes through the levels of the build list, so naming files together with --play is
    // refused.
    bool play = false;
    check
        ->add_flag("--play", play,
                   "Also play every level headless with the autoplay, each from an empty data "
                   "folder: one line per level; exit 0 only when every level finished")
        ->excludes(check->get_option("files"));

    std::vector<std::string> bakeFiles;
    CLI::App* bake =
        cli.add_subcommand("bake",
                           "Build the navigation mesh of every scene in the build list, or of the "
                           "given scenes, and store it beside the scene");
    bake->add_option("files", bakeFiles,
                     "Scene files: content paths, or files inside the content folder")
        ->type_name("FILE");
    bake->add_option("--content-dir", contentDir, "The folder with build.json and the scene files")
        ->type_name("DIR");

    CLI::App* reports = cli.add_subcommand(
        "reports",
        "List the analytics reports of a data folder: those still queued and those already sent");
    reports
        ->add_option("--data-dir", dataDir,
                     "The player's data folder (default $XDG_DATA_HOME/tidyrow)")
        ->type_name("DIR");

    // No subcommand is required: a line without one goes on to the headless or the windowed run at
    // the end of main.
    CLI::App* types = cli.add_subcommand(
        "types",
        "List every component type a scene file may name, with its fields and button operations");

    try {
        // A request for help leaves by an exception too, one derived from ParseError, so it takes
        // the same way out as a bad option. The checks after this call throw from the same family,
        // which gives their messages CLI11's form and exit codes.
        cli.parse(argc, argv);
        // Written as "not inside the range" so that NaN, for which both comparisons are false, is
        // refused. `--dt 0.5` fails at the upper bound and `--dt 0.00001` at the lower. A run
        // without --dt skips the test and keeps config's value.
        if (dtOption->count() &&
            !(config.dt >= kMinFrameSeconds && config.dt <= engine::Time::kMaxFrameSeconds))
            throw CLI::ValidationError(
                "--dt",
                "must be at least 0.0001 s and at most 1/3 s (the longest frame the "
                "runtime accepts)");
        // Said here rather than as CLI11's "excludes", which would crowd --input's help line.
        if (autoplayFlag->count() && inputOption->count())
            throw CLI::ValidationError("--autoplay",
                                       "plays instead of an input script: give --autoplay or "
                                       "--input, not both");
        // Equal neighbours pass: `2 2 5` is accepted, while `2 5 3` is refused at its third time.
        // `i > 0` keeps the first element from being compared with one before the list.
        for (size_t i = 0; i < config.dumpAt.size(); ++i)
            if (!std::isfinite(config.dumpAt[i]) || config.dumpAt[i] < 0.0 ||
                (i > 0 && config.dumpAt[i] < config.dumpAt[i - 1]))
                throw CLI::ValidationError("--dump-at",
                                           "must be finite game times from 0 up, in rising order");
        // Zero seconds are refused, although `--frames 0` is accepted when no screenshot is asked
        // for.
        if (secondsOption->count() && !(std::isfinite(seconds) && seconds > 0.0))
            throw CLI::ValidationError("--seconds",
                                       "must be a finite number of seconds, more than 0");
        // `frames` is also 0 when --frames was not given. Testing count() lets that case through,
        // so a plain --screenshot falls back on its default number of frames.
        if (screenshotOption->count() && framesOption->count() && frames == 0)
            throw CLI::ValidationError(
                "--frames", "a screenshot needs at least one frame drawn (--frames 1 or more)");
        // NaN passes a range check: refuse it by name.
        for (auto [option, value] : {std::pair{volumeOption, volume},
                                     {effectsOption, effectsVolume},
                                     {musicOption, musicVolume}})
            if (option->count() && !(value >= 0.0f && value <= 1.0f))
                throw CLI::ValidationError(option->get_name(), "must be a number from 0 to 1");
    } catch (const CLI::ParseError& e) {
        // Prints the help or the error and returns the exit code that goes with it, 0 for help.
        return cli.exit(e);
    }

    // An empty string stands for an option not given, and config then keeps the folder it already
    // had.
    if (!contentDir.empty()) config.runtime.contentDir = contentDir;
    if (!dataDir.empty()) config.runtime.dataDir = dataDir;
    config.runtime.traceFile = traceFile;
    // Copied only when given, because the default depends on the kind of run: 600 frames headless,
    // 30 for a screenshot. A 0 copied without this test would look like a request for no frames.
    if (framesOption->count()) config.frames = frames;
    if (windowOption->count()) {
        config.windowWidth = windowSize[0];
        config.windowHeight = windowSize[1];
    }
    if (screenOption->count()) {
        config.screenWidth = screenSize[0];
        config.screenHeight = screenSize[1];
    }
    // A reference into config, so the writes below land in config.runtime.settings. What is not
    // written here stays unset, and the player's saved value holds.
    engine::SettingsOverrides& given = config.runtime.settings;
    if (muteFlag->count()) given.audio.muted = true;
    if (unmuteFlag->count()) given.audio.muted = false;
    if (volumeOption->count()) given.audio.masterVolume = volume;
    if (effectsOption->count()) given.audio.effectsVolume = effectsVolume;
    if (musicOption->count()) given.audio.musicVolume = musicVolume;
    if (qualityOption->count()) {
        // The option's IsMember check let only the three known words through, so this result needs
        // no test, unlike the one from the environment.
        given.quality = engine::ParseQualityLevel(quality);
    } else if (const char* asked = std::getenv("TIDYROW_QUALITY"); asked && *asked) {
        // The environment's word for machines where a flag is awkward to add (CI).
        given.quality = engine::ParseQualityLevel(asked);
        // A bad word in the environment costs a message and the run goes on, whereas a bad
        // --quality already ended at parsing. An empty variable counts as unset, and when the flag
        // is given the variable is not read at all.
        if (!given.quality)
            std::fprintf(stderr,
                         "tidyrow: TIDYROW_QUALITY=%s is not a quality (low, medium, high); "
                         "ignored\n",
                         asked);
    }
    if (secondsOption->count()) config.seconds = seconds;
    if (fixedStepFlag->count()) config.runtime.reproducibleLoads = true;

    // Has to come before the plain check, whose condition is true for `check --play` as well and
    // would skip the playing.
    if (check->parsed() && play) {
        config.runtime.seed = seedOption->count() ? seed : kDefaultHeadlessSeed;
        return app::RunCheckPlay(config, std::cout);
    }
    // The subcommands are tested before `headless`, so `tidyrow --headless check` validates the
    // files and starts no headless run.
    if (check->parsed()) return app::RunCheck(config.runtime, checkFiles, std::cout);
    if (types->parsed()) return app::RunTypes(std::cout);
    if (bake->parsed()) return app::RunBake(config.runtime, bakeFiles, std::cout);
    if (reports->parsed()) return app::RunReports(dataDir, std::cout);

    if (headless) {
        // Decided by count() and not by the value: a given `--seed 0` stays 0 and asks for the
        // clock, and a missing one becomes 1.
        config.runtime.seed = seedOption->count() ? seed : kDefaultHeadlessSeed;
        return app::RunHeadless(config);
    }

    // Without --seed this is 0, which asks for a seed from the clock, so a windowed game is
    // repeatable only when a seed is given.
    config.runtime.seed = seed;
#ifdef TIDYROW_WINDOW_MODULE
    // The module receives a pointer to this config, which lives in main's frame and so outlasts
    // the call.
    return RunWindowModule(config);
#elif defined(TIDYROW_WEB_PAGE)
    // The page is the window: its game is linked in. It returns at once, and
    // the browser calls the frames from then on.
    return app::RunWindowed(config);
#else
    // Reached in a build with neither a window module nor a web page. The subcommands and
    // --headless have returned by now, so they work in such a build too.
    std::fprintf(stderr,
                 "tidyrow: the windowed game is not in this build (it was built headless); "
                 "use tidyrow --headless or tidyrow check\n");
    return static_cast<int>(app::ExitCode::NotInBuild);
#endif
}
