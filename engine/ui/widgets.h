// Interface widgets as plain data: text labels, images, progress bars and
// buttons, laid out by a UiRect inside a Canvas. The headless build keeps them
// as data (the dump and the trace read them); the windowed build draws them
// and routes touches and clicks to buttons.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace engine {

enum class CanvasMode { Screen, World };
template <>
struct EnumNames<CanvasMode> {
    static constexpr std::pair<CanvasMode, const char*> kNames[] = {{CanvasMode::Screen, "Screen"},
                                                                    {CanvasMode::World, "World"}};
};

// The root of a group of widgets. Screen canvases scale with the screen from a
// reference size; world canvases stand in the plot at their object's position
// (hidden by what is in front), facing the camera or turned as their object is.
class Canvas : public Component {
public:
    CanvasMode mode = CanvasMode::Screen;
    Vec2 referenceSize{1080.0f, 1920.0f};  // screen canvases: design size in pixels
    float worldUnitsPerPixel = 0.01f;      // world canvases: metres per design pixel
    int sortOrder = 0;                     // higher draws on top
    bool faceCamera = true;  // world canvases: turned to the camera, else as the object stands

    static void Describe(Fields<Canvas>& f);
};

// Where a widget sits inside its parent rectangle (the canvas for top-level
// widgets): anchors as fractions of the parent, then an offset and size in
// design pixels around the pivot.
class UiRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f, 0.0f};
    Vec2 sizeDelta{100.0f, 100.0f};

    // Where the last measure of the interface (MeasureInterface, for the dump)
    // found the widget drawn: x, y, width and height in window pixels from the
    // top left; none when it was not drawn then.
    const std::optional<Vec4>& ScreenRect() const { return _screenRect; }
    void SetScreenRect(std::optional<Vec4> rect) { _screenRect = rect; }

    static void Describe(Fields<UiRect>& f);

private:
    std::optional<Vec4> _screenRect;
};

enum class TextAlign { Left, Center, Right };
template <>
struct EnumNames<TextAlign> {
    static constexpr std::pair<TextAlign, const char*> kNames[] = {
        {TextAlign::Left, "Left"}, {TextAlign::Center, "Center"}, {TextAlign::Right, "Right"}};
};

class Text : public Component {
public:
    Color color{1, 1, 1, 1};
    float fontSize = 48.0f;  // design pixels
    TextAlign align = TextAlign::Center;
    bool bold = true;
    // What the designer allows when the text is too big for its rectangle:
    // breaking it onto more lines at spaces, and shrinking it down to
    // minFontSize (design pixels; 0 never shrinks).
    bool wrap = false;
    float minFontSize = 0.0f;

    Text();

    const std::string& GetText() const { return _text; }
    // Changing the text is an observable effect: it is traced (setting the same text is not a
    // change). A text up to kReservedTextBytes long takes the room made when the widget was.
    void SetText(std::string_view text);
    static constexpr size_t kReservedTextBytes = 48;
    // The text an object starts with, for content made in code while its scene
    // loads (a map zone's name): like a file's text, it is not a change.
    void SetStartingText(std::string text) { _text = std::move(text); }

    // Whether the text fitted its rectangle, as the designer allows, at the
    // last measure of the interface; none when it was not drawn then.
    std::optional<bool> Fits() const { return _fits; }
    void SetFits(std::optional<bool> fits) { _fits = fits; }

    // Fields as above, plus "text" (the initial text, not traced).
    static void Describe(Fields<Text>& f);

private:
    std::string _text;
    std::optional<bool> _fits;
};

// A picture (a texture path inside content/) or a plain colour.
class Image : public Component {
public:
    Color color{1, 1, 1, 1};
    std::string sprite;  // texture path inside content/, empty for a plain colour
    // Which part is filled (0..1), for radial or bar images; 1 draws all.
    float fillAmount = 1.0f;

    static void Describe(Fields<Image>& f);
};

class ProgressBar : public Component {
public:
    Color backgroundColor{0.15f, 0.15f, 0.2f, 0.8f};
    Color fillColor{0.35f, 0.85f, 0.35f, 1.0f};

    float MinValue() const { return _minValue; }
    float MaxValue() const { return _maxValue; }
    // Always within [MinValue, MaxValue].
    float Value() const { return Clamp(_value); }
    // A new minimum above the maximum raises the maximum with it; the value is re-clamped.
    void SetMinValue(float v);
    // A new maximum below the minimum lowers the minimum with it; the value is re-clamped.
    void SetMaxValue(float v);
    // Clamped to [MinValue, MaxValue]; NaN counts as MinValue.
    void SetValue(float v);
    // Where the value stands between min and max, 0..1 (0 when min equals max).
    float Normalized() const;

    // The file's minValue, maxValue and value are read as one description, in
    // any order: the value is clamped to the file's range, not to the defaults.
    static void Describe(Fields<ProgressBar>& f);

private:
    float Clamp(float v) const;

    float _minValue = 0.0f;
    float _maxValue = 1.0f;
    float _value = 0.0f;       // clamped by every setter; the file's value is clamped on read
    bool _fileSetMin = false;  // while loading: both bounds given, so an inverted pair is reported
    bool _fileSetMax = false;
};

// A press bound in the scene file to a named operation of a component, with
// at most one integer argument.
class Button : public Component {
public:
    bool interactable = true;
    Color color{1, 1, 1, 1};

    // Runs the bound operation when the button is enabled, interactable and
    // active in the tree; returns whether it ran.
    bool Press();
    // Binds in code (tests, generated content).
    void Bind(Component* target, const OperationInfo* operation, int argument = 0);
    bool IsBound() const { return _target != nullptr && _operation != nullptr; }
    Component* Target() const { return _target; }
    const OperationInfo* Operation() const { return _operation; }
    int Argument() const { return _argument; }

    // Fields: interactable, color, and the press as
    //   "onClick": {"target": "<component id or object id>", "operation": "Name", "argument": 3}
    // where "argument" is given exactly when the operation takes an integer.
    static void Describe(Fields<Button>& f);

private:
    Component* _target = nullptr;
    const OperationInfo* _operation = nullptr;
    int _argument = 0;
};

}  // namespace engine
