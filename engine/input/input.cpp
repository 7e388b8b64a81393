/*
 * Stores named axes and buttons that one side writes and another reads by name. Writing creates an
 * entry on first use; reading an unknown name gives zero or false and adds nothing. Button edges
 * build up until EndFrame clears them, so it must run after the frame's readers.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace engine {

namespace {
float Clamp1(float v) {
    return std::clamp(v, -1.0f, 1.0f);
}
}  // namespace

const Input::Axis* Input::FindAxis(const std::vector<Axis>& axes, std::string_view name) {
    for (const Axis& a : axes)
        if (a.name == name) return &a;
    return nullptr;
}

void Input::WriteAxis(std::vector<Axis>& axes, std::string_view name, float value) {
    for (Axis& a : axes) {
        if (a.name == name) {
            // Values are held to -1..1, so 1.5 is stored as 1.
            a.value = Clamp1(value);
            return;
        }
    }
    axes.push_back({std::string(name), Clamp1(value)});
}

float Input::ScreenAxis(std::string_view name) const {
    const Axis* a = FindAxis(_screenAxes, name);
    return a ? a->value : 0.0f;
}

void Input::SetScreenAxis(std::string_view name, float value) {
    WriteAxis(_screenAxes, name, value);
}

float Input::KeyAxis(std::string_view name) const {
    // Counted before the keyboard check, so reads made while it is disabled count too.
    ++_keyAxisReads;
    if (!_keyboardEnabled) return 0.0f;
    const Axis* a = FindAxis(_keyAxes, name);
    return a ? a->value : 0.0f;
}

void Input::SetKeyAxis(std::string_view name, float value) {
    WriteAxis(_keyAxes, name, value);
}

const Input::Button* Input::FindButton(std::string_view name) const {
    for (const Button& b : _buttons)
        if (b.name == name) return &b;
    return nullptr;
}

Input::Button& Input::GetButton(std::string_view name) {
    for (Button& b : _buttons)
        if (b.name == name) return b;
    // Adding a button can move the vector's storage, so a reference from an earlier call must not
    // be kept.
    _buttons.push_back({std::string(name)});
    return _buttons.back();
}

bool Input::ScreenButton(std::string_view name) const {
    const Button* b = FindButton(name);
    return b && b->held;
}

bool Input::ScreenButtonDown(std::string_view name) const {
    const Button* b = FindButton(name);
    return b && b->down;
}

bool Input::ScreenButtonUp(std::string_view name) const {
    const Button* b = FindButton(name);
    return b && b->up;
}

void Input::SetScreenButton(std::string_view name, bool pressed) {
    Button& b = GetButton(name);
    // Only a change sets an edge; repeating a press does nothing. A press and release within one
    // frame leave both edges set and held false.
    if (pressed && !b.held) b.down = true;
    if (!pressed && b.held) b.up = true;
    b.held = pressed;
}

void Input::TapScreenButton(std::string_view name) {
    Button& b = GetButton(name);
    // Sets both edges at once, whatever the earlier state, and ends any hold in progress.
    b.down = true;
    b.up = true;
    b.held = false;
}

void Input::EndFrame() {
    // Only the edges are cleared; held lasts until a release or a tap.
    for (Button& b : _buttons) b.down = b.up = false;
}

}  // namespace engine
