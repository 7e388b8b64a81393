// The windowed game: a window, the renderer and SDL input around the runtime's
// frame loop. Each turn pumps the SDL events, runs one runtime frame (which
// reads the input right after the clock advances and draws between the
// animation update and the scene change) and shows the picture. Esc or losing
// the focus asks the game to pause: a level opens its settings panel, which
// stops game time while the interface goes on; a scene with no such panel (the
// loading screen) gets the loop's own pause, whose frames stop and whose small
// panel offers Resume.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "app/app_config.h"
#include "app/autoplay.h"
#include "app/headless.h"
#include "app/input_script.h"
#include "app/run_end.h"
#include "app/scene_dump.h"
#include "engine/audio/sdl_audio.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/graphics/render_quality.h"
#include "engine/input/input.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/sdl_haptics.h"
#include "engine/platform/sdl_input.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/runtime/settings.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

// A screenshot without --frames or --seconds shows the scene after this many frames.
constexpr int kDefaultScreenshotFrames = 30;
// While paused nothing moves: the picture is drawn again only after an event
// (a click, the window shown again), at most this often, and the loop sleeps
// in SDL's event wait in between, so a paused window costs next to nothing.
constexpr auto kPausedRedraw = std::chrono::milliseconds(250);
constexpr int kPausedWaitMs = 500;
// While the game is paused behind its settings panel, a frame at least this often.
constexpr int kGamePausedWaitMs = 50;
// Where a scripted joystick is drawn: this far up the picture, in the middle.
constexpr float kScriptStickHeight = 0.2f;

// Shuts SDL down after everything made with it (it owns a session bus link, among others).
struct SdlSession {
    SdlSession() = default;
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    ~SdlSession() { SDL_Quit(); }
};

bool WritePng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgb) {
    return stbi_write_png(file.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

}  // namespace

int RunWindowed(const AppConfig& config) {
    // A script plays instead of the live input (demos, screenshots of a walk);
    // it is checked before anything opens.
    std::optional<InputScript> script;
    if (!LoadRunScript(config.inputScript, script)) return static_cast<int>(ExitCode::InputScript);
    if (!CheckOutputs(config)) return static_cast<int>(ExitCode::OutputFailed);

    std::string error;
    std::unique_ptr<engine::Runtime> runtime = Boot(config, error);
    if (!runtime) {
        std::fprintf(stderr, "tidyrow: the game cannot start:\n%s\n", error.c_str());
        return static_cast<int>(ExitCode::BootFailed);
    }
    engine::Log& log = runtime->GetLog();

    const SdlSession sdl;
    engine::SdlWindow window;
    if (!window.Open("Tidyrow", config.windowWidth, config.windowHeight, error)) {
        std::fprintf(stderr, "tidyrow: %s\n", error.c_str());
        return static_cast<int>(ExitCode::BootFailed);
    }
    engine::render::Renderer renderer(*runtime);
    if (!renderer.Init(error)) {
        std::fprintf(stderr, "tidyrow: the renderer cannot start: %s\n", error.c_str());
        return static_cast<int>(ExitCode::BootFailed);
    }
    const std::string glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    log.Info("window open: OpenGL {} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
             glRenderer);

    const bool screenshot = !config.screenshotFile.empty();
    // The player's choice (the settings panel, or --quality for the run), else
    // what the machine can hold at play speed; a screenshot shows the game at
    // its best, as speed does not matter there.
    engine::Settings& settings = runtime->GetSettings();
    settings.SetMachineQuality(screenshot ? engine::QualityLevel::High
                                          : engine::DefaultQualityLevel(glRenderer));
    uint64_t qualityApplied = 0;
    auto applyQuality = [&] {
        if (qualityApplied == settings.Version()) return;
        const bool first = qualityApplied == 0;
        qualityApplied = settings.Version();
        const engine::QualityLevel level = settings.Quality();
        if (!first && renderer.Quality().level == level) return;
        renderer.SetQuality(engine::RenderQuality::For(level));
        log.Info("render quality: {}{}{}", engine::QualityLevelName(level),
                 settings.QualityChosen() ? "" : " (this machine's)",
                 engine::IsSoftwareRenderer(glRenderer) ? " (software renderer)" : "");
    };
    applyQuality();

    engine::SdlInput input(window, config.runtime.device);
    engine::SdlHaptics haptics(runtime->GetHaptics(), input);
    engine::SdlAudio audio(runtime->GetAudio());

    // Runs with an end (screenshots, timed runs) never pause by themselves.
    const bool bounded = screenshot || config.frames.has_value() || config.seconds.has_value();
    bool paused = false;
    engine::PixelRect resumeRect;
    input.buttonAt = [&renderer](engine::Vec2 p) { return renderer.Ui().ButtonAt(p); };
    input.moveFocus = [&renderer](engine::ObjectHandle from, engine::Vec2 direction) {
        return renderer.Ui().MoveFocus(from, direction);
    };
    input.isResume = [&](engine::Vec2 p) { return paused && resumeRect.Contains(p); };

    std::optional<InputScriptPlayer> player;
    std::optional<Autoplay> autoplay;
    auto autoplaying = [&autoplay] { return autoplay && !autoplay->Done(); };
    auto draw = [&](float seconds) {
        int width = 1, height = 1;
        window.DrawableSize(width, height);
        renderer.Ui().SetPressedButton(input.HeldButton());
        renderer.Ui().SetFocusedButton(input.FocusedButton());
        renderer.Render(width, height, seconds);
        if (const engine::SdlInput::Stick stick = input.CurrentStick(); stick.active && !paused) {
            renderer.Ui().DrawJoystick(stick.centre, stick.knob, stick.radius);
        } else if ((player || autoplaying()) && !paused) {
            // A script or the autoplay pushes the stick as a thumb would: show it
            // where a thumb would rest, so a demo or a screenshot of a walk shows
            // what steers.
            const engine::Input& in = runtime->GetInput();
            const engine::Vec2 axis(in.ScreenAxis("Horizontal"), in.ScreenAxis("Vertical"));
            if (glm::length(axis) > 0.0f) {
                const engine::Vec2 centre(0.5f * static_cast<float>(width),
                                          kScriptStickHeight * static_cast<float>(height));
                renderer.Ui().DrawJoystick(centre, centre + axis * stick.radius, stick.radius);
            }
        }
        if (paused) resumeRect = renderer.Ui().DrawPausePanel();
        renderer.EndFrame();
    };
    if (script) player.emplace(*runtime, std::move(*script));
    if (config.autoplay) autoplay.emplace(*runtime, AutoplayOptions{config.levels});
    // A script or the autoplay drives the input alone: the live axes would
    // undo its joystick every frame. Once the autoplay has played its levels
    // the game is the player's.
    bool autoplayReported = false;
    runtime->onFrameInput = [&] {
        if (player) {
            player->ApplyDue();
        } else if (autoplaying()) {
            autoplay->Step();
        } else {
            input.Apply(*runtime);
        }
    };
    runtime->onRender = [&] { draw(runtime->GetTime().DeltaTime()); };

    const engine::Time& time = runtime->GetTime();
    int framesRun = 0;
    auto finished = [&] {
        if (config.frames) return framesRun >= *config.frames;
        if (config.seconds) return time.UnscaledElapsed() >= *config.seconds;
        return screenshot && framesRun >= kDefaultScreenshotFrames;
    };

    // The display's vertical sync paces play where there is one (the swap
    // waits); runs with an end go as fast as they can.
    window.SetVSync(!bounded);
    // Where the swap does not wait for the display after all (a virtual
    // display, a driver that ignores the sync), play is held to its refresh.
    engine::FramePacer pacer(window.RefreshRate());
    log.Info("display refresh: {}",
             pacer.RefreshRate() == window.RefreshRate()
                 ? std::to_string(pacer.RefreshRate()) + " a second"
                 : "not known, " + std::to_string(pacer.RefreshRate()) + " a second assumed");
    bool pausedDrawn = false, pausedDirty = false;
    Clock::time_point pausedDrawnAt{};

    int exitCode = static_cast<int>(ExitCode::Ok);
    Clock::time_point last = Clock::now();
    const Clock::time_point runStart = last;
    while (!(bounded && finished())) {
        const Clock::time_point frameStart = Clock::now();
        const engine::SdlInput::Events events = input.Pump(paused);
        if (events.quit) break;
        // The player may not come back: what lives in memory is saved now.
        if (events.focusLost) runtime->SuspendApplication();
        // A level pauses itself, with its own panel: the loop's pause is for scenes without one.
        const bool gamePauses = !runtime->OnPauseRequest.Empty();
        if (!screenshot && gamePauses && !paused) {
            if (events.pauseToggled) runtime->OnPauseRequest.Raise(!runtime->Paused());
            if (events.focusLost && !bounded && !runtime->Paused())
                runtime->OnPauseRequest.Raise(true);
        } else if (!screenshot) {
            const bool wasPaused = paused;
            if (events.pauseToggled) paused = !paused;
            if (events.focusLost && !bounded) paused = true;
            if (events.resume) paused = false;
            if (paused && !wasPaused) {
                input.ReleaseAll();
                log.Info("paused");
            }
            if (!paused && wasPaused) {
                // The time spent paused is not a frame.
                last = Clock::now();
                log.Info("resumed");
            }
        }
        if (paused) {
            if (!pausedDrawn || (pausedDirty && frameStart - pausedDrawnAt >= kPausedRedraw)) {
                draw(0.0f);
                window.Swap();
                pausedDrawn = true;
                pausedDirty = false;
                pausedDrawnAt = Clock::now();
            }
            // Wakes at once for the next event (it is read at the top of the
            // loop); the picture shown stays as it is until then.
            int waitMs = kPausedWaitMs;
            if (pausedDirty) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    pausedDrawnAt + kPausedRedraw - Clock::now());
                waitMs = std::max(1, static_cast<int>(left.count()));
            }
            if (SDL_WaitEventTimeout(nullptr, waitMs) == 1) pausedDirty = true;
            continue;
        }
        pausedDrawn = false;

        const Clock::time_point now = Clock::now();
        const float realSeconds =
            screenshot ? config.dt : std::chrono::duration<float>(now - last).count();
        last = now;
        runtime->Frame(realSeconds);
        ++framesRun;
        applyQuality();
        if (autoplay && autoplay->Done() && !autoplayReported) {
            autoplayReported = true;
            for (const LevelResult& result : autoplay->Results())
                std::printf("%s\n", DescribeLevelResult(result).c_str());
            if (!autoplay->StopReason().empty())
                std::printf("stopped: %s\n", autoplay->StopReason().c_str());
            std::fflush(stdout);
            // What the player pressed while the autoplay played is not taken as pressed now.
            input.ReleaseAll();
            log.Info("autoplay done: the game is the player's from here");
        }
        if (player && player->Failed()) {
            std::fprintf(stderr, "tidyrow: the input script stopped: %s\n",
                         player->Error().ToString().c_str());
            exitCode = static_cast<int>(ExitCode::InputScript);
            break;
        }

        if (screenshot && finished()) {
            // The last frame is still in the back buffer: read it before it is shown.
            int width = 1, height = 1;
            window.DrawableSize(width, height);
            std::vector<uint8_t> rgb;
            if (!renderer.ReadPixels(width, height, rgb) ||
                !WritePng(config.screenshotFile, width, height, rgb)) {
                std::fprintf(stderr, "tidyrow: cannot write the screenshot %s\n",
                             config.screenshotFile.c_str());
                exitCode = static_cast<int>(ExitCode::OutputFailed);
            } else {
                log.Info("screenshot of frame {} ({}x{}) written to {}", framesRun, width, height,
                         config.screenshotFile);
            }
            break;
        }
        window.Swap();
        pacer.FrameDrawn(std::chrono::duration<double>(Clock::now() - frameStart).count());

        // Paused by the game, nothing moves but the interface: wait for the
        // player's next touch (or the panel's own fade) instead of drawing flat out.
        if (runtime->Paused() && !bounded) SDL_WaitEventTimeout(nullptr, kGamePausedWaitMs);
        if (!screenshot) {
            // The game asks for a frame rate (300): sleep the rest of a frame
            // the display's sync did not already take. Play whose swap waits
            // for nothing is held to the display's refresh as well; runs with
            // an end keep the game's rate.
            const int target = time.TargetFrameRate();
            const double frameSeconds =
                bounded ? (target > 0 ? 1.0 / target : 0.0) : pacer.FrameSeconds(target);
            if (frameSeconds > 0.0)
                std::this_thread::sleep_until(frameStart +
                                              std::chrono::duration<double>(frameSeconds));
        }
    }

    const double wall = std::chrono::duration<double>(Clock::now() - runStart).count();
    if (framesRun > 0 && wall > 0.0)
        log.Info("{} frames in {:.2f} s: {:.1f} frames a second", framesRun, wall,
                 framesRun / wall);
    if (player && !player->Finished())
        log.Warn("the run ended before the input script did: {}", player->Pending());
    // As after a headless run: the scene as it was when the window closed.
    int dumpWidth = 1, dumpHeight = 1;
    window.DrawableSize(dumpWidth, dumpHeight);
    if (!config.dumpFile.empty() &&
        !WriteDump(*runtime, config.dumpFile, dumpWidth, dumpHeight, error)) {
        std::fprintf(stderr, "tidyrow: %s\n", error.c_str());
        if (exitCode == static_cast<int>(ExitCode::Ok))
            exitCode = static_cast<int>(ExitCode::OutputFailed);
    }
    runtime->onRender = nullptr;
    runtime->onFrameInput = nullptr;
    return EndRun(*runtime, exitCode);
}

}  // namespace app

// The window module's entry point, which the game looks up once it has opened the module.
extern "C" int TidyrowRunWindowed(const app::AppConfig* config) {
    return app::RunWindowed(*config);
}
