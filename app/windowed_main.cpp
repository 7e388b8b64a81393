// The windowed game: a window, the renderer and SDL input around the runtime's
// frame loop. Each turn pumps the SDL events, runs one runtime frame (which
// reads the input right after the clock advances and draws between the
// animation update and the scene change) and shows the picture. Esc or losing
// the focus asks the game to pause: a level opens its settings panel, which
// stops game time while the interface goes on; a scene with no such panel (the
// loading screen) gets the loop's own pause, whose frames stop and whose small
// panel offers Resume.
// In a browser the page is the window, and the browser calls each turn.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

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
#include "app/web_page.h"
#include "engine/audio/sdl_audio.h"
#include "engine/audio/sound.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/graphics/render_quality.h"
#include "engine/input/input.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/sdl_haptics.h"
#include "engine/platform/sdl_input.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/gl.h"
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

// The windowed game between its start and its end. Turn() is one pass of the
// loop: the desktop calls it until it says the run is over; the browser calls
// it once a display frame from its own loop, as a page may not block.
class WindowedGame {
public:
    explicit WindowedGame(const AppConfig& config) : _config(config) {}
    WindowedGame(const WindowedGame&) = delete;
    WindowedGame& operator=(const WindowedGame&) = delete;

    // Opens the window and everything in it; an exit code when that fails.
    std::optional<int> Open();
    // One turn: events, a frame (or the paused picture), the swap. False once the run is over.
    bool Turn();
    // The page was hidden: a browser may close it without another frame, so
    // what lives in memory is saved now, before the tab's last event ends.
    [[maybe_unused]] void Hidden();  // the browser page calls it
    // After the last turn: the dump, the run's end. Returns the exit code.
    int Close();

private:
    void Draw(float seconds);
    bool Finished() const;
    bool TurnPaused(Clock::time_point frameStart);
    void ApplyQuality();

    const AppConfig& _config;
    std::optional<InputScript> _script;
    std::unique_ptr<engine::Runtime> _runtime;
    // Declared in the order they are made: they are destroyed the other way.
    std::optional<SdlSession> _sdl;
    std::optional<engine::SdlWindow> _window;
    std::optional<engine::render::Renderer> _renderer;
    std::optional<engine::SdlInput> _input;
    std::optional<engine::SdlHaptics> _haptics;
    std::optional<engine::SdlAudio> _audio;
    std::optional<InputScriptPlayer> _player;
    std::optional<engine::FramePacer> _pacer;
    std::string _glRenderer;
    uint64_t _qualityApplied = 0;
    std::optional<Autoplay> _autoplay;
    bool _autoplayReported = false;
    bool Autoplaying() const { return _autoplay && !_autoplay->Done(); }

    bool _screenshot = false;
    bool _bounded = false;  // runs with an end (screenshots, timed runs) never pause by themselves
    bool _paused = false;
    bool _hidden = false;  // nothing is drawn while nothing can be seen
    bool _pausedDrawn = false, _pausedDirty = false;
    Clock::time_point _pausedDrawnAt{};
    engine::PixelRect _resumeRect;
    int _framesRun = 0;
    int _exitCode = static_cast<int>(ExitCode::Ok);
    Clock::time_point _last{}, _runStart{};
};

std::optional<int> WindowedGame::Open() {
    // A script plays instead of the live input (demos, screenshots of a walk);
    // it is checked before anything opens.
    if (!LoadRunScript(_config.inputScript, _script))
        return static_cast<int>(ExitCode::InputScript);
    if (!CheckOutputs(_config)) return static_cast<int>(ExitCode::OutputFailed);

    std::string error;
    _runtime = Boot(_config, error);
    if (!_runtime) {
        std::fprintf(stderr, "tidyrow: the game cannot start:\n%s\n", error.c_str());
        return static_cast<int>(ExitCode::BootFailed);
    }
    engine::Log& log = _runtime->GetLog();

    _sdl.emplace();
    _window.emplace();
    if (!_window->Open("Tidyrow", _config.windowWidth, _config.windowHeight, error)) {
        std::fprintf(stderr, "tidyrow: %s\n", error.c_str());
        return static_cast<int>(ExitCode::BootFailed);
    }
    _renderer.emplace(*_runtime);
    if (!_renderer->Init(error)) {
        std::fprintf(stderr, "tidyrow: the renderer cannot start: %s\n", error.c_str());
        return static_cast<int>(ExitCode::BootFailed);
    }
    const std::string glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    log.Info("window open: OpenGL {} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
             glRenderer);

    _screenshot = !_config.screenshotFile.empty();
    // The player's choice (the settings panel, or --quality for the run), else
    // what the machine can hold at play speed; a screenshot shows the game at
    // its best, as speed does not matter there. A browser names no renderer
    // (WebGL hides it) and is mostly a phone's: it starts at low.
    _glRenderer = glRenderer;
    _runtime->GetSettings().SetMachineQuality(_screenshot ? engine::QualityLevel::High
                                              : web::kInBrowser
                                                  ? engine::QualityLevel::Low
                                                  : engine::DefaultQualityLevel(glRenderer));
    ApplyQuality();

    _input.emplace(*_window, _config.runtime.device);
    _haptics.emplace(_runtime->GetHaptics(), *_input);
    _audio.emplace(_runtime->GetAudio());

    _bounded = _screenshot || _config.frames.has_value() || _config.seconds.has_value();
    _input->buttonAt = [this](engine::Vec2 p) { return _renderer->Ui().ButtonAt(p); };
    _input->moveFocus = [this](engine::ObjectHandle from, engine::Vec2 direction) {
        return _renderer->Ui().MoveFocus(from, direction);
    };
    _input->isResume = [this](engine::Vec2 p) { return _paused && _resumeRect.Contains(p); };

    if (_script) _player.emplace(*_runtime, std::move(*_script));
    if (_config.autoplay)
        _autoplay.emplace(
            *_runtime, AutoplayOptions{.levels = _config.levels, .buyNothing = _config.buyNothing});
    // A script or the autoplay drives the input alone: the live axes would
    // undo its joystick every frame. Once the autoplay has played its levels
    // the game is the player's.
    _runtime->onFrameInput = [this] {
        if (_player) {
            _player->ApplyDue();
        } else if (Autoplaying()) {
            _autoplay->Step();
        } else {
            _input->Apply(*_runtime);
        }
    };
    _runtime->onRender = [this] { Draw(_runtime->GetTime().DeltaTime()); };

    // The display's vertical sync paces play where there is one (the swap
    // waits); runs with an end go as fast as they can.
    _window->SetVSync(!_bounded);
    // Where the swap does not wait for the display after all (a virtual
    // display, a driver that ignores the sync), play is held to its refresh.
    _pacer.emplace(_window->RefreshRate());
    log.Info("display refresh: {}",
             _pacer->RefreshRate() == _window->RefreshRate()
                 ? std::to_string(_pacer->RefreshRate()) + " a second"
                 : "not known, " + std::to_string(_pacer->RefreshRate()) + " a second assumed");
    _last = Clock::now();
    _runStart = _last;
    return std::nullopt;
}

void WindowedGame::ApplyQuality() {
    engine::Settings& settings = _runtime->GetSettings();
    if (_qualityApplied == settings.Version()) return;
    const bool first = _qualityApplied == 0;
    _qualityApplied = settings.Version();
    const engine::QualityLevel level = settings.Quality();
    if (!first && _renderer->Quality().level == level) return;
    _renderer->SetQuality(engine::RenderQuality::For(level));
    _runtime->GetLog().Info("render quality: {}{}{}", engine::QualityLevelName(level),
                            settings.QualityChosen() ? "" : " (this machine's)",
                            engine::IsSoftwareRenderer(_glRenderer) ? " (software renderer)" : "");
}

void WindowedGame::Draw(float seconds) {
    web::DrawStarts();
    int width = 1, height = 1;
    _window->DrawableSize(width, height);
    engine::render::UiRenderer& ui = _renderer->Ui();
    ui.SetPressedButton(_input->HeldButton());
    ui.SetFocusedButton(_input->FocusedButton());
    _renderer->Render(width, height, seconds);
    if (const engine::SdlInput::Stick stick = _input->CurrentStick(); stick.active && !_paused) {
        ui.DrawJoystick(stick.centre, stick.knob, stick.radius);
    } else if ((_player || Autoplaying()) && !_paused) {
        // A script or the autoplay pushes the stick as a thumb would: show it
        // where a thumb would rest, so a demo or a screenshot of a walk shows
        // what steers.
        const engine::Input& in = _runtime->GetInput();
        const engine::Vec2 axis(in.ScreenAxis("Horizontal"), in.ScreenAxis("Vertical"));
        if (glm::length(axis) > 0.0f) {
            const engine::Vec2 centre(0.5f * static_cast<float>(width),
                                      kScriptStickHeight * static_cast<float>(height));
            ui.DrawJoystick(centre, centre + axis * stick.radius, stick.radius);
        }
    }
    if (_paused) _resumeRect = ui.DrawPausePanel();
    _renderer->EndFrame();
    web::DrawEnds();
    web::FrameDrawn();
}

bool WindowedGame::Finished() const {
    if (_config.frames) return _framesRun >= *_config.frames;
    if (_config.seconds) return _runtime->GetTime().UnscaledElapsed() >= *_config.seconds;
    return _screenshot && _framesRun >= kDefaultScreenshotFrames;
}

bool WindowedGame::Turn() {
    if (_bounded && Finished()) return false;
    engine::Log& log = _runtime->GetLog();
    const Clock::time_point frameStart = Clock::now();
    const engine::SdlInput::Events events = _input->Pump(_paused);
    if (events.quit) return false;
    // The player may not come back: what lives in memory is saved now.
    if (events.focusLost) _runtime->SuspendApplication();
    if (events.hidden) _hidden = true;
    if (events.shown) _hidden = false;
    // A hidden window shows nothing and plays nothing (a run with an end goes on):
    // it waits for the event that shows it again (a browser calls no turn meanwhile).
    if (_hidden && !_bounded) {
        if (!web::kInBrowser) SDL_WaitEventTimeout(nullptr, kPausedWaitMs);
        return true;
    }
    // A level pauses itself, with its own panel: the loop's pause is for scenes without one.
    const bool gamePauses = !_runtime->OnPauseRequest.Empty();
    if (!_screenshot && gamePauses && !_paused) {
        if (events.pauseToggled) _runtime->OnPauseRequest.Raise(!_runtime->Paused());
        if (events.focusLost && !_bounded && !_runtime->Paused())
            _runtime->OnPauseRequest.Raise(true);
    } else if (!_screenshot) {
        const bool wasPaused = _paused;
        if (events.pauseToggled) _paused = !_paused;
        if (events.focusLost && !_bounded) _paused = true;
        if (events.resume) _paused = false;
        if (_paused && !wasPaused) {
            _input->ReleaseAll();
            log.Info("paused");
        }
        if (!_paused && wasPaused) {
            // The time spent paused is not a frame.
            _last = Clock::now();
            log.Info("resumed");
        }
    }
    if (_paused) return TurnPaused(frameStart);
    _pausedDrawn = false;

    const Clock::time_point now = Clock::now();
    const bool fixedStep = _screenshot || _config.fixedStep;
    const float realSeconds =
        fixedStep ? _config.dt : std::chrono::duration<float>(now - _last).count();
    _last = now;
    web::FrameLogicStarts();
    _runtime->Frame(realSeconds);
    web::FrameLogicEnds();
    if constexpr (web::kInBrowser) {
        const engine::Sound* music = _runtime->GetAudio().Music();
        web::MusicDecoded(music ? music->DecodeSeconds() : 0.0);
    }
    ++_framesRun;
    ApplyQuality();
    if (_autoplay && _autoplay->Done() && !_autoplayReported) {
        _autoplayReported = true;
        for (const LevelResult& result : _autoplay->Results())
            std::printf("%s\n", DescribeLevelResult(result).c_str());
        if (!_autoplay->StopReason().empty())
            std::printf("stopped: %s\n", _autoplay->StopReason().c_str());
        std::fflush(stdout);
        // What the player pressed while the autoplay played is not taken as pressed now.
        _input->ReleaseAll();
        log.Info("autoplay done: the game is the player's from here");
    }
    if (_player && _player->Failed()) {
        std::fprintf(stderr, "tidyrow: the input script stopped: %s\n",
                     _player->Error().ToString().c_str());
        _exitCode = static_cast<int>(ExitCode::InputScript);
        return false;
    }

    if (_screenshot && Finished()) {
        // The last frame is still in the back buffer: read it before it is shown.
        int width = 1, height = 1;
        _window->DrawableSize(width, height);
        std::vector<uint8_t> rgb;
        if (!_renderer->ReadPixels(width, height, rgb) ||
            !WritePng(_config.screenshotFile, width, height, rgb)) {
            std::fprintf(stderr, "tidyrow: cannot write the screenshot %s\n",
                         _config.screenshotFile.c_str());
            _exitCode = static_cast<int>(ExitCode::OutputFailed);
        } else {
            log.Info("screenshot of frame {} ({}x{}) written to {}", _framesRun, width, height,
                     _config.screenshotFile);
        }
        return false;
    }
    _window->Swap();
    _pacer->FrameDrawn(std::chrono::duration<double>(Clock::now() - frameStart).count());

    // Paused by the game, nothing moves but the interface: wait for the
    // player's next touch (or the panel's own fade) instead of drawing flat out
    // (the browser paces its frames itself).
    if (_runtime->Paused() && !_bounded && !web::kInBrowser)
        SDL_WaitEventTimeout(nullptr, kGamePausedWaitMs);

    if (!_screenshot && !web::kInBrowser) {
        // The game asks for a frame rate (300): sleep the rest of a frame
        // the display's sync did not already take. Play whose swap waits
        // for nothing is held to the display's refresh as well; runs with
        // an end keep the game's rate.
        const int target = _runtime->GetTime().TargetFrameRate();
        const double frameSeconds =
            _bounded ? (target > 0 ? 1.0 / target : 0.0) : _pacer->FrameSeconds(target);
        if (frameSeconds > 0.0)
            std::this_thread::sleep_until(frameStart + std::chrono::duration<double>(frameSeconds));
    }
    return true;
}

void WindowedGame::Hidden() {
    _runtime->SuspendApplication();
    _hidden = true;
    if (_bounded || _screenshot) return;
    if (!_runtime->OnPauseRequest.Empty()) {
        if (!_runtime->Paused()) _runtime->OnPauseRequest.Raise(true);
    } else if (!_paused) {
        _paused = true;
        _input->ReleaseAll();
        _runtime->GetLog().Info("paused");
    }
}

bool WindowedGame::TurnPaused(Clock::time_point frameStart) {
    // A hidden window shows nothing: nothing is drawn until it is shown again.
    if (!_hidden &&
        (!_pausedDrawn || (_pausedDirty && frameStart - _pausedDrawnAt >= kPausedRedraw))) {
        Draw(0.0f);
        _window->Swap();
        _pausedDrawn = true;
        _pausedDirty = false;
        _pausedDrawnAt = Clock::now();
    }
    if (_hidden) _pausedDrawn = false;
    if (web::kInBrowser) {
        // The browser calls again at its next display frame (none while the page is hidden).
        _pausedDirty = true;
        return true;
    }
    // Wakes at once for the next event (it is read at the top of the
    // loop); the picture shown stays as it is until then.
    int waitMs = kPausedWaitMs;
    if (_pausedDirty) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            _pausedDrawnAt + kPausedRedraw - Clock::now());
        waitMs = std::max(1, static_cast<int>(left.count()));
    }
    if (SDL_WaitEventTimeout(nullptr, waitMs) == 1) _pausedDirty = true;
    return true;
}

int WindowedGame::Close() {
    if (!_runtime) return _exitCode;
    engine::Log& log = _runtime->GetLog();
    const double wall = std::chrono::duration<double>(Clock::now() - _runStart).count();
    if (_framesRun > 0 && wall > 0.0)
        log.Info("{} frames in {:.2f} s: {:.1f} frames a second", _framesRun, wall,
                 _framesRun / wall);
    if (_player && !_player->Finished())
        log.Warn("the run ended before the input script did: {}", _player->Pending());
    // As after a headless run: the scene as it was when the window closed.
    std::string error;
    int dumpWidth = 1, dumpHeight = 1;
    _window->DrawableSize(dumpWidth, dumpHeight);
    if (!_config.dumpFile.empty() &&
        !WriteDump(*_runtime, _config.dumpFile, dumpWidth, dumpHeight, error)) {
        std::fprintf(stderr, "tidyrow: %s\n", error.c_str());
        if (_exitCode == static_cast<int>(ExitCode::Ok))
            _exitCode = static_cast<int>(ExitCode::OutputFailed);
    }
    _runtime->onRender = nullptr;
    _runtime->onFrameInput = nullptr;
    return EndRun(*_runtime, _exitCode);
}

}  // namespace

#if defined(__EMSCRIPTEN__)
namespace {

// The page's game outlives RunWindowed, which returns to the browser at once.
struct PageRun {
    AppConfig config;
    std::unique_ptr<WindowedGame> game;
};
PageRun* g_page = nullptr;

void PageTurn() {
    if (g_page->game->Turn()) return;
    emscripten_cancel_main_loop();
    const int code = g_page->game->Close();
    g_page->game.reset();
    web::RunEnded(code);
}

}  // namespace

int RunWindowed(const AppConfig& config) {
    g_page = new PageRun{config, nullptr};
    g_page->game = std::make_unique<WindowedGame>(g_page->config);
    if (const std::optional<int> failed = g_page->game->Open()) {
        g_page->game.reset();
        web::RunEnded(*failed);
        return *failed;
    }
    emscripten_set_visibilitychange_callback(
        nullptr, false, [](int, const EmscriptenVisibilityChangeEvent* e, void*) -> EM_BOOL {
            if (e->hidden && g_page->game) g_page->game->Hidden();
            return false;
        });
    // Called at each of the display's frames, and never while the page is hidden.
    emscripten_set_main_loop(&PageTurn, 0, false);
    return static_cast<int>(ExitCode::Ok);
}
#else
int RunWindowed(const AppConfig& config) {
    WindowedGame game(config);
    if (const std::optional<int> failed = game.Open()) return *failed;
    while (game.Turn()) {
    }
    return game.Close();
}
#endif

}  // namespace app

// The window module's entry point, which the game looks up once it has opened the module.
extern "C" int TidyrowRunWindowed(const app::AppConfig* config) {
    return app::RunWindowed(*config);
}
