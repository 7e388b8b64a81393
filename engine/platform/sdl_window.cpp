/*
 * Opens the SDL window with its GL context, then converts coordinates and reports sizes and the
 * refresh rate for it. Open has to succeed before the size, swap and full-screen calls, which hand
 * the window straight to SDL. When Open fails it leaves a message and a null window, so IsOpen
 * stays false. Teardown runs in reverse order: context, window, video subsystem.
 */
#include "engine/platform/sdl_window.h"

#include <algorithm>

#include <SDL2/SDL.h>

namespace engine {

SdlWindow::~SdlWindow() {
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::Open(const std::string& title, int width, int height, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display to open a window on (") + SDL_GetError() +
                "); run with --headless, or start a display (for example under xvfb-run)";
        return false;
    }
    // Without a display SDL falls back to drivers that draw nowhere: the game
    // would run on unseen. Those only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    for (const char* invisible : {"offscreen", "dummy", "evdev"}) {
        // A driver that draws nowhere is accepted only if SDL_VIDEODRIVER names that same driver.
        if (driver && SDL_strcmp(driver, invisible) == 0 &&
            !(asked && SDL_strcmp(asked, invisible) == 0)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            error = std::string("no display to open a window on (only the '") + driver +
                    "' video driver started); run with --headless, or start a display (for example "
                    "under xvfb-run)";
            return false;
        }
    }
#if !defined(__EMSCRIPTEN__)
    // Shrink to 90% of the usable screen, keeping the shape of the window
    // (a page's canvas is the page: it is given the size it fills).
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // One factor for both sides keeps the shape, and the 1.0 stops a small window from
        // growing. For 720 × 1280 on a usable 1920 × 1000 the limits are 2.4 and 0.703, which
        // gives about 506 × 900.
        const float fit =
            std::min({1.0f, 0.9f * static_cast<float>(usable.w) / static_cast<float>(width),
                      0.9f * static_cast<float>(usable.h) / static_cast<float>(height)});
        // The floor of 160 equals the minimum size set below; it wins over the shape for a very
        // narrow window.
        width = std::max(160, static_cast<int>(static_cast<float>(width) * fit));
        height = std::max(160, static_cast<int>(static_cast<float>(height) * fit));
    }
#endif
#if defined(__EMSCRIPTEN__)
    // WebGL 2: OpenGL ES 3.0. The page sizes the canvas; the window follows it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    const char* version = "OpenGL ES 3.0 (WebGL 2)";
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    const char* version = "OpenGL 3.3";
#endif
    // The GL attributes have to be set before the window and context are created, or they would
    // not apply to them.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // No multisampling here: the renderer smooths the 3D picture off-screen
    // when its quality asks for it, and the interface needs none.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    if (_window) {
        _context = SDL_GL_CreateContext(_window);
        if (!_context) {
            // A window without a context cannot be drawn into, and leaving it would make IsOpen
            // answer true after a failure.
            SDL_DestroyWindow(_window);
            _window = nullptr;
        }
    }
    if (!_window || !_context) {
        error = std::string("cannot open a window with ") + version + ": " + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
    SDL_SetWindowMinimumSize(_window, 160, 160);
    return true;
}

void SdlWindow::DrawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(_window, &width, &height);
}

void SdlWindow::ToPixels(float windowX, float windowY, float& pixelX, float& pixelY) const {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(_window, &ww, &wh);
    SDL_GL_GetDrawableSize(_window, &dw, &dh);
    // An 800 × 600 window with 1600 × 1200 pixels has a scale of 2, so the point (100, 50) becomes
    // (200, 1100). The max avoids dividing by a zero size.
    const float sx = static_cast<float>(dw) / static_cast<float>(std::max(ww, 1));
    const float sy = static_cast<float>(dh) / static_cast<float>(std::max(wh, 1));
    pixelX = windowX * sx;
    pixelY = static_cast<float>(dh) - windowY * sy;
}

void SdlWindow::ToggleFullScreen() {
    _fullScreen = !_fullScreen;
    // The desktop variant covers the screen at its present resolution instead of switching the
    // display mode.
    SDL_SetWindowFullscreen(_window, _fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SdlWindow::SetVSync(bool on) {
    const int wanted = on ? 1 : 0;
    // _vsync starts at -1, which matches neither value, so the first call reaches SDL; repeating
    // the same wish does nothing.
    if (_vsync == wanted) return;
    _vsync = wanted;
    // The interval belongs to the current GL context, so this comes after Open.
    SDL_GL_SetSwapInterval(wanted);
}

void SdlWindow::Swap() {
    SDL_GL_SwapWindow(_window);
}

int SdlWindow::RefreshRate() const {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(_window);
    // A failed query gives 0, which FramePacer replaces with its assumed rate.
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

}  // namespace engine
