// What the game reads of input, by name: the on-screen joystick's axes and
// on-screen buttons, and the keyboard axes. The platform layer (or a headless
// input script) writes these before each frame; Frame() clears the per-frame
// button transitions at its end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Input {
public:
    explicit Input(bool keyboardEnabled) : _keyboardEnabled(keyboardEnabled) {}

    // On-screen axis value in [-1, 1]; 0 for a name never set.
    float ScreenAxis(std::string_view name) const;
    void SetScreenAxis(std::string_view name, float value);

    // On-screen button held now / pressed this frame / released this frame.
    bool ScreenButton(std::string_view name) const;
    bool ScreenButtonDown(std::string_view name) const;
    bool ScreenButtonUp(std::string_view name) const;
    void SetScreenButton(std::string_view name, bool pressed);
    // A press and release within one frame (a tap).
    void TapScreenButton(std::string_view name);

    // Keyboard axis in [-1, 1]. Always 0 where the keyboard is off (a device).
    float KeyAxis(std::string_view name) const;
    void SetKeyAxis(std::string_view name, float value);
    bool KeyboardEnabled() const { return _keyboardEnabled; }
    // How often the keyboard has been read (a device build must never read it).
    int KeyAxisReads() const { return _keyAxisReads; }

    void EndFrame();

private:
    struct Axis {
        std::string name;
        float value = 0.0f;
    };
    struct Button {
        std::string name;
        bool held = false;
        bool down = false;
        bool up = false;
    };
    static const Axis* FindAxis(const std::vector<Axis>& axes, std::string_view name);
    static void WriteAxis(std::vector<Axis>& axes, std::string_view name, float value);
    const Button* FindButton(std::string_view name) const;
    Button& GetButton(std::string_view name);

    bool _keyboardEnabled;
    std::vector<Axis> _screenAxes;
    std::vector<Axis> _keyAxes;
    std::vector<Button> _buttons;
    mutable int _keyAxisReads = 0;
};

}  // namespace engine
