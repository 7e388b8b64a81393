// Player input from SDL for the windowed build: touches and mouse presses
// (buttons first, else the floating thumb-stick that appears where the press
// starts), the keyboard axes and the Fire key, a gamepad's left stick and A
// button (the D-pad moves a focus between the interface buttons, and A presses
// the focused one), and the window events the loop acts on (quit, Esc, focus). What was
// gathered between two frames goes into the runtime's Input in Apply(), at
// the start of the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

struct _SDL_GameController;

namespace engine {

class Runtime;
class SdlWindow;

class SdlInput {
public:
    // Stick size as a fraction of the window's shorter side, and the part of
    // the radius that counts as no deflection.
    static constexpr float kStickRadiusFraction = 0.12f;
    static constexpr float kStickDeadZone = 0.12f;
    static constexpr float kGamepadDeadZone = 0.2f;

    // device: a phone is emulated, so only touches and the mouse count.
    SdlInput(SdlWindow& window, bool device);
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Which button (if any) is drawn under a point (drawable pixels, y up).
    std::function<ObjectHandle(Vec2)> buttonAt;
    // Where the gamepad's focus goes from a button when the D-pad pushes a
    // direction (y up); an empty handle drops it.
    std::function<ObjectHandle(ObjectHandle, Vec2)> moveFocus;
    // True when a point is on the pause panel's Resume button.
    std::function<bool(Vec2)> isResume;

    struct Events {
        bool quit = false;
        bool pauseToggled = false;  // Esc
        bool focusLost = false;
        bool hidden = false;  // minimised, or a page whose tab is not shown (also loses the focus)
        bool shown = false;
        bool resume = false;  // the pause panel's Resume was pressed
    };
    // Reads every waiting SDL event. While paused, presses only reach Resume.
    Events Pump(bool paused);

    // Writes this frame's axes and the Fire button into the runtime's Input,
    // and presses the interface buttons released over since the last frame.
    void Apply(Runtime& runtime);
    // Lets go of the stick, the held button and Fire (pausing, losing focus).
    void ReleaseAll();

    struct Stick {
        bool active = false;
        Vec2 centre{0.0f}, knob{0.0f};  // drawable pixels, y up
        float radius = 0.0f;
    };
    Stick CurrentStick() const;
    // The button under a press that has not been released yet.
    ObjectHandle HeldButton() const { return _held.button; }
    // The button the gamepad's focus is on, if any.
    ObjectHandle FocusedButton() const { return _focus; }
    // The first gamepad attached, or null.
    _SDL_GameController* Gamepad() const { return _pads.empty() ? nullptr : _pads.front(); }

private:
    static constexpr int64_t kMouse = -1;
    void PointerDown(int64_t id, Vec2 p, bool paused);
    void PointerMove(int64_t id, Vec2 p);
    void PointerUp(int64_t id, Vec2 p, Events& events);
    Vec2 FingerToPixels(float x, float y) const;
    float StickRadius() const;

    SdlWindow& _window;
    bool _device;
    struct Press {
        int64_t id = 0;
        bool active = false;
        ObjectHandle button;
    };
    Press _held;    // a press that started on an interface button
    Press _resume;  // a press that started on Resume
    struct {
        int64_t id = 0;
        bool active = false;
        Vec2 origin{0.0f}, current{0.0f};
    } _stick;
    std::vector<ObjectHandle> _pressed;  // released over their button: pressed at the next frame
    std::vector<_SDL_GameController*> _pads;
    bool _fireKey = false, _firePad = false, _fireTapped = false;
    ObjectHandle _focus;
    Vec2 _focusStep{0.0f};    // D-pad pushes since the last frame
    bool _focusHeld = false;  // A went down on the focused button
};

}  // namespace engine
