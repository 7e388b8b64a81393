// The game's window on SDL2 with an OpenGL 3.3 core context: resizable in
// portrait and landscape, F11 full screen, drawable size in pixels for HiDPI
// screens. Windowed build only.
#pragma once

#include <string>

struct SDL_Window;

namespace engine {

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Opens a window of about `width` × `height` (shrunk to fit the screen,
    // keeping the shape) with a GL context made current. False with `error`.
    bool Open(const std::string& title, int width, int height, std::string& error);
    bool IsOpen() const { return _window != nullptr; }

    // Pixels to draw into (more than the window size on HiDPI screens).
    void DrawableSize(int& width, int& height) const;
    // Window coordinates (SDL events, y down) to drawable pixels with y up.
    void ToPixels(float windowX, float windowY, float& pixelX, float& pixelY) const;

    void ToggleFullScreen();
    // Waits for vertical sync when true (used when the game sets no frame rate).
    void SetVSync(bool on);
    void Swap();
    // The refresh rate of the display the window is on, frames a second; 0 when it does not say.
    int RefreshRate() const;

    SDL_Window* Handle() const { return _window; }

private:
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _fullScreen = false;
    int _vsync = -1;
};

}  // namespace engine
