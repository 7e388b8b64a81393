/*
 * Turns SDL events into the game's input in two steps. Pump drains the queue, reports quit, pause
 * and focus changes in the returned Events, and stores the rest in members: the stick, the held
 * button, the Fire flags, the focus step and the released buttons. Apply then reads that state
 * once a frame, along with the live keyboard and gamepad axes, and clears the one-shot parts. A
 * pointer keeps its id from press to release, so one finger can steer while another presses a
 * button. Positions are drawable pixels with y up.
 */
#include "engine/platform/sdl_input.h"

#include <algorithm>
#include <cmath>

#include <SDL2/SDL.h>

#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/platform/sdl_window.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {
constexpr const char* kHorizontal = "Horizontal";
constexpr const char* kVertical = "Vertical";
constexpr const char* kFire = "Fire";
}  // namespace

SdlInput::SdlInput(SdlWindow& window, bool device) : _window(window), _device(device) {
    // Matches the limit of 8 checked before each push, so gathering presses never reallocates.
    _pressed.reserve(8);
    // Pads already plugged in arrive as "added" events with the first Pump.
    if (!_device) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

SdlInput::~SdlInput() {
    // Pads are closed while their subsystem is still running.
    for (SDL_GameController* pad : _pads) SDL_GameControllerClose(pad);
    if (!_device) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

float SdlInput::StickRadius() const {
    int w = 1, h = 1;
    _window.DrawableSize(w, h);
    // A 1280 × 720 drawable gives 0.12 * 720 = 86.4 pixels; one 300 pixels wide gives 40 instead
    // of 36. The floor also keeps the divisions by the radius away from zero.
    return std::max(40.0f, kStickRadiusFraction * static_cast<float>(std::min(w, h)));
}

Vec2 SdlInput::FingerToPixels(float x, float y) const {
    int w = 1, h = 1;
    _window.DrawableSize(w, h);
    // SDL gives touches as fractions of the window with y down, so y is flipped. On 1000 × 500
    // pixels, (0.25, 0.2) becomes (250, 400).
    return {x * static_cast<float>(w), (1.0f - y) * static_cast<float>(h)};
}

SdlInput::Events SdlInput::Pump(bool paused) {
    Events events;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
            case SDL_APP_TERMINATING:
                events.quit = true;
                break;
            // A phone sends the game away: the same as losing the focus.
            case SDL_APP_WILLENTERBACKGROUND:
                events.focusLost = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) events.focusLost = true;
                if (e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                    events.hidden = true;
                    events.focusLost = true;
                }
                if (e.window.event == SDL_WINDOWEVENT_SHOWN) events.shown = true;
                break;
            case SDL_KEYDOWN:
                // A held key keeps sending down events; without this, holding Esc would toggle the
                // pause over and over.
                if (e.key.repeat) break;
                if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) events.pauseToggled = true;
                if (e.key.keysym.scancode == SDL_SCANCODE_F11) _window.ToggleFullScreen();
                if (!_device && !paused &&
                    (e.key.keysym.scancode == SDL_SCANCODE_SPACE ||
                     e.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                     e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER))
                    _fireKey = true;
                break;
            case SDL_KEYUP:
                if (e.key.keysym.scancode == SDL_SCANCODE_SPACE ||
                    e.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                    e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) {
                    // A key pressed and released within one Pump is no longer held when Apply
                    // runs, so the tap is remembered apart. After ReleaseAll the flag is down, and
                    // a late release makes no tap.
                    if (_fireKey) _fireTapped = true;
                    _fireKey = false;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEMOTION: {
                // Touches arrive as finger events; their mouse copies are skipped.
                const Uint32 which = e.type == SDL_MOUSEMOTION ? e.motion.which : e.button.which;
                if (which == SDL_TOUCH_MOUSEID) break;
                float x = 0, y = 0;
                if (e.type == SDL_MOUSEMOTION) {
                    _window.ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y),
                                     x, y);
                    PointerMove(kMouse, {x, y});
                } else if (e.button.button == SDL_BUTTON_LEFT) {
                    _window.ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y),
                                     x, y);
                    if (e.type == SDL_MOUSEBUTTONDOWN) {
                        PointerDown(kMouse, {x, y}, paused);
                    } else {
                        PointerUp(kMouse, {x, y}, events);
                    }
                }
                break;
            }
            case SDL_FINGERDOWN:
                PointerDown(static_cast<int64_t>(e.tfinger.fingerId),
                            FingerToPixels(e.tfinger.x, e.tfinger.y), paused);
                break;
            case SDL_FINGERMOTION:
                PointerMove(static_cast<int64_t>(e.tfinger.fingerId),
                            FingerToPixels(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                PointerUp(static_cast<int64_t>(e.tfinger.fingerId),
                          FingerToPixels(e.tfinger.x, e.tfinger.y), events);
                break;
            case SDL_CONTROLLERDEVICEADDED: {
                if (_device) break;
                // `which` is a device index in an added event but an instance id in a removed one.
                // The index is translated here so that it can be compared with the open pads.
                const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(e.cdevice.which);
                const bool known =
                    std::any_of(_pads.begin(), _pads.end(), [id](SDL_GameController* pad) {
                        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id;
                    });
                if (!known)
                    if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                        _pads.push_back(pad);
                break;
            }
            case SDL_CONTROLLERDEVICEREMOVED:
                for (auto it = _pads.begin(); it != _pads.end(); ++it) {
                    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) ==
                        e.cdevice.which) {
                        SDL_GameControllerClose(*it);
                        // Erasing invalidates the iterator, so the loop has to end here. If this
                        // was the first pad, the next one becomes Gamepad().
                        _pads.erase(it);
                        break;
                    }
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                switch (e.cbutton.button) {
                    // A on a focused interface button presses the button, not Fire.
                    case SDL_CONTROLLER_BUTTON_A:
                        if (paused) break;
                        if (_focus) {
                            _focusHeld = true;
                        } else {
                            _firePad = true;
                        }
                        break;
                    case SDL_CONTROLLER_BUTTON_START:
                        events.pauseToggled = true;
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_UP:
                        // Pushes add up until Apply, so up and down between two frames cancel out.
                        if (!paused) _focusStep.y += 1.0f;
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                        if (!paused) _focusStep.y -= 1.0f;
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                        if (!paused) _focusStep.x -= 1.0f;
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                        if (!paused) _focusStep.x += 1.0f;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_CONTROLLERBUTTONUP:
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) {
                    // The button pressed is the one focused at release, which may differ from the
                    // one at the press, since Apply can move the focus in between. If the focus
                    // was dropped meanwhile, nothing is pressed.
                    if (_focusHeld && _focus && _pressed.size() < 8) _pressed.push_back(_focus);
                    _focusHeld = false;
                    if (_firePad) _fireTapped = true;
                    _firePad = false;
                }
                break;
            default:
                break;
        }
    }
    return events;
}

void SdlInput::PointerDown(int64_t id, Vec2 p, bool paused) {
    if (paused) {
        // The latest press on Resume takes over; a press anywhere else is ignored while paused.
        if (isResume && isResume(p)) _resume = {id, true, {}};
        return;
    }
    // A press on a button belongs to the button: it never starts the stick.
    if (buttonAt) {
        if (const ObjectHandle button = buttonAt(p)) {
            // A second finger on a button is swallowed while one is held: it neither replaces the
            // first nor starts the stick.
            if (!_held.active) _held = {id, true, button};
            return;
        }
    }
    // The first finger keeps the stick until it lets go.
    if (_stick.active) return;
    _stick.id = id;
    _stick.active = true;
    _stick.origin = _stick.current = p;
}

void SdlInput::PointerMove(int64_t id, Vec2 p) {
    // Only the stick follows movement; buttons and Resume compare just the point of release.
    if (_stick.active && _stick.id == id) _stick.current = p;
}

// Each role is matched by id, so a pointer that holds none, such as one dropped by ReleaseAll,
// changes nothing when it lifts.
void SdlInput::PointerUp(int64_t id, Vec2 p, Events& events) {
    if (_held.active && _held.id == id) {
        // Pressed when let go over the same button, so a press can be taken back by sliding off.
        if (buttonAt && buttonAt(p) == _held.button && _pressed.size() < 8)
            _pressed.push_back(_held.button);
        _held = {};
    }
    if (_resume.active && _resume.id == id) {
        if (isResume && isResume(p)) events.resume = true;
        _resume = {};
    }
    if (_stick.active && _stick.id == id) _stick.active = false;
}

SdlInput::Stick SdlInput::CurrentStick() const {
    Stick s;
    s.active = _stick.active;
    s.radius = StickRadius();
    s.centre = _stick.origin;
    Vec2 d = _stick.current - _stick.origin;
    const float length = glm::length(d);
    // Keeps the knob on the rim: with a radius of 80, a drag of (120, 160) is 200 long and shrinks
    // by 0.4 to (48, 64). The stored finger position is not clamped, so the finger has to come
    // back inside the radius before the knob leaves the rim.
    if (length > s.radius) d *= s.radius / length;
    s.knob = _stick.origin + d;
    return s;
}

// The focus itself stays, so the D-pad goes on from the same button. A Fire key still down needs a
// fresh press to count again, because Pump skips repeats.
void SdlInput::ReleaseAll() {
    _stick.active = false;
    _held = {};
    _resume = {};
    _fireKey = _firePad = _fireTapped = false;
    _focusHeld = false;
    _focusStep = Vec2(0.0f);
    _pressed.clear();
}

void SdlInput::Apply(Runtime& runtime) {
    Input& input = runtime.GetInput();

    // On-screen axes: the thumb-stick while a finger holds it, else a gamepad's left stick.
    Vec2 axis(0.0f);
    if (_stick.active) {
        const Stick s = CurrentStick();
        // At most 1 long, since the knob is already clamped. With a radius of 80, drags shorter
        // than 9.6 pixels count as none; beyond that the value is not rescaled, so it starts at
        // 0.12.
        const Vec2 d = (s.knob - s.centre) / s.radius;
        if (glm::length(d) >= kStickDeadZone) axis = d;
    } else if (SDL_GameController* pad = Gamepad()) {
        // SDL's stick y grows downwards, hence the minus.
        const Vec2 raw(
            static_cast<float>(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX)) /
                32767.0f,
            -static_cast<float>(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)) /
                32767.0f);
        const float length = glm::length(raw);
        // Caps the length at 1 and keeps the direction: (0.9, 0.9) is about 1.27 long and becomes
        // about (0.71, 0.71). The dead zone also keeps a zero length out of the division.
        if (length >= kGamepadDeadZone) axis = raw * (std::min(length, 1.0f) / length);
    }
    // Written every frame, zero included, so a stick that was let go reads as centred.
    input.SetScreenAxis(kHorizontal, axis.x);
    input.SetScreenAxis(kVertical, axis.y);

    if (!_device) {
        const Uint8* keys = SDL_GetKeyboardState(nullptr);
        const auto held = [keys](SDL_Scancode a, SDL_Scancode b) { return keys[a] || keys[b]; };
        const float right = held(SDL_SCANCODE_RIGHT, SDL_SCANCODE_D) ? 1.0f : 0.0f;
        const float left = held(SDL_SCANCODE_LEFT, SDL_SCANCODE_A) ? 1.0f : 0.0f;
        const float up = held(SDL_SCANCODE_UP, SDL_SCANCODE_W) ? 1.0f : 0.0f;
        const float down = held(SDL_SCANCODE_DOWN, SDL_SCANCODE_S) ? 1.0f : 0.0f;
        // Opposite keys held together cancel to 0.
        input.SetKeyAxis(kHorizontal, right - left);
        input.SetKeyAxis(kVertical, up - down);

        const bool fireHeld = _fireKey || _firePad;
        // Down and up within one Pump leave no held state to report, so they go in as a tap. If an
        // earlier frame already set Fire as held, the release is written as a plain false instead,
        // and one press does not count twice.
        if (_fireTapped && !fireHeld && !input.ScreenButton(kFire)) {
            input.TapScreenButton(kFire);
        } else {
            input.SetScreenButton(kFire, fireHeld);
        }
        _fireTapped = false;
    }

    // The focus follows the D-pad, and drops once its button is no longer drawn.
    if (moveFocus && (_focus || glm::length(_focusStep) > 0.0f))
        _focus = moveFocus(_focus, _focusStep);
    // Cleared even when nothing used it, so an old push cannot move the focus in a later frame.
    _focusStep = Vec2(0.0f);

    // Buttons the player pressed since the last frame, if they are still there.
    for (ObjectHandle h : _pressed) {
        // Handles are resolved only now, as the object may have gone since the release.
        SceneObject* o = runtime.Objects().Resolve(h);
        if (!o) continue;
        if (Button* button = o->GetComponent<Button>()) button->Press();
    }
    _pressed.clear();
}

}  // namespace engine
