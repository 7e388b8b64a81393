/*
 * Tells the scene loader how to read, check and write back the fields of the interface widgets,
 * and carries what labels, progress bars and buttons do while the game runs. Each Describe pairs a
 * field name with a reader and a help text; readers with a range of their own parse into a local
 * and store only a value that passed, so a refused one leaves the member as it was. Progress bar
 * bounds and value are stored raw instead and clamped whenever the value is asked for. A button's
 * press is bound in two stages: the shape of its JSON is checked at once, the target's type only
 * when the loader resolves the id. After that, Press calls through the pointers that Bind stored.
 */
#include "engine/ui/widgets.h"

#include <cassert>

#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/scene_object.h"
#include "engine/core/services.h"
#include "engine/core/trace.h"

namespace engine {

TIDYROW_COMPONENT(Canvas);
TIDYROW_COMPONENT(UiRect);
TIDYROW_COMPONENT(Text);
TIDYROW_COMPONENT(Image);
TIDYROW_COMPONENT(ProgressBar);
TIDYROW_COMPONENT(Button);

// [SECTION] Checked readers for values with limits

namespace {

// Reports a wrong type itself and leaves `out` untouched, so a caller only has to return on false
// and its default or earlier value survives. Integers pass as well as fractions.
bool ReadNumber(float& out, const Json& v, LoadContext& ctx) {
    if (!v.is_number()) {
        ctx.Error("expected a number");
        return false;
    }
    out = v.get<float>();
    return true;
}

// A number field that must be above 0, or with `zeroAllowed` 0 or more.
template <class T>
void AddFromZero(Fields<T>& f, std::string_view name, float T::*member, bool zeroAllowed) {
    // The lambda outlives this call, so it captures the member pointer and the flag by value. With
    // `zeroAllowed` a minFontSize of 0 is accepted; without it a fontSize of 0 is refused.
    f.AddCustom(name, zeroAllowed ? "number >= 0" : "number above 0",
                [member, zeroAllowed](T& c, const Json& v, LoadContext& ctx) {
                    float n = 0.0f;
                    if (!ReadNumber(n, v, ctx)) return;
                    // The comparison is negated as a whole so that NaN, for which both tests are
                    // false, is refused too.
                    if (!(zeroAllowed ? n >= 0.0f : n > 0.0f))
                        return ctx.Error(zeroAllowed ? "must be 0 or more" : "must be above 0");
                    c.*member = n;
                })
        .Writes(member);
}

template <class T>
void AddPositive(Fields<T>& f, std::string_view name, float T::*member) {
    // Returns nothing to chain on, unlike f.Add, which is why callers give the help text in a
    // separate f.About straight after the call.
    AddFromZero(f, name, member, false);
}

}  // namespace

// [SECTION] Canvas and layout

void Canvas::Describe(Fields<Canvas>& f) {
    f.Add("mode", &Canvas::mode)
        .About(
            "Screen: drawn over the picture and scaled with the screen; World: stands in the "
            "plot at the object's position");
    f.AddCustom("referenceSize", "[width, height] above 0",
                [](Canvas& c, const Json& v, LoadContext& ctx) {
                    // Both numbers go into a local first, so a pair with one bad half, such as
                    // [1080, 0], never reaches the canvas half applied.
                    Vec2 size;
                    if (!detail::ReadFloats<2>(&size.x, v, ctx)) return;
                    if (!(size.x > 0.0f && size.y > 0.0f))
                        return ctx.Error("width and height must be above 0");
                    c.referenceSize = size;
                })
        .Writes(&Canvas::referenceSize)
        .About(
            "screen canvases: the design size in pixels the layout is made for; the screen "
            "scales it to fit");
    AddPositive(f, "worldUnitsPerPixel", &Canvas::worldUnitsPerPixel);
    f.About("world canvases: metres per design pixel (0.01 makes a 100-pixel widget 1 metre wide)");
    f.Add("sortOrder", &Canvas::sortOrder)
        .About("screen canvases: draw order, higher on top (world canvases draw far to near)");
    f.Add("faceCamera", &Canvas::faceCamera)
        .About("world canvases: turn to face the camera (off: stands as its object is turned)");
}

void UiRect::Describe(Fields<UiRect>& f) {
    f.Add("anchorMin", &UiRect::anchorMin)
        .About(
            "lower-left anchor as fractions of the parent rectangle (0,0 its lower left, 1,1 "
            "its upper right)");
    f.Add("anchorMax", &UiRect::anchorMax)
        .About(
            "upper-right anchor as fractions of the parent; equal to anchorMin pins a "
            "fixed-size widget at that point");
    f.Add("pivot", &UiRect::pivot)
        .About(
            "the widget's own point (fractions of its size) that anchoredPosition places and it "
            "scales around");
    f.Add("anchoredPosition", &UiRect::anchoredPosition)
        .About("offset of the pivot from the anchors, in design pixels");
    f.Add("sizeDelta", &UiRect::sizeDelta)
        .About(
            "size in design pixels (with anchors apart: how much bigger than the anchored area)");
    f.State("screenRect", "[x, y, width, height] or null",
            "where the widget is drawn in a window of the run's size: pixels from the top left, "
            "the box round it when it is turned; null when it is not drawn",
            [](const UiRect& r) -> Json {
                // Null keeps "not drawn" apart from a real rectangle, which could itself hold
                // zeros.
                return r.ScreenRect() ? FieldTraits<Vec4>::Write(*r.ScreenRect()) : Json(nullptr);
            });
}

// [SECTION] Text

// Room for a label's text is made with the widget, while its scene loads, so a
// label filled during play ("3 OFFERS REMAINING") allocates nothing.
Text::Text() {
    _text.reserve(kReservedTextBytes);
}

void Text::SetText(std::string_view text) {
    // Game code may set a label every frame; equal text stops here, so the trace records real
    // changes only.
    if (text == _text) return;
    // assign reuses the room the constructor reserved, so a text of up to kReservedTextBytes bytes
    // needs no allocation here.
    _text.assign(text);
    Trace& trace = GetServices().GetTrace();
    // The text has already changed by now; an inactive trace skips only the record.
    if (!trace.Active()) return;
    const SceneObject& object = Object();
    // An object without an id is recorded under its name.
    trace.Record("text",
                 {{"object", object.Id().empty() ? object.Name() : object.Id()}, {"text", _text}});
}

void Text::Describe(Fields<Text>& f) {
    f.Add("color", &Text::color).About("text colour; alpha 0 hides it");
    AddPositive(f, "fontSize", &Text::fontSize);
    f.About("letter height in design pixels");
    f.Add("align", &Text::align).About("where the lines sit across the widget's rectangle");
    f.Add("bold", &Text::bold).About("draw the text bold");
    f.Add("wrap", &Text::wrap)
        .About(
            "the text may break onto more lines at spaces to stay within its width (off: one "
            "line per newline, and a longer one does not fit)");
    AddFromZero(f, "minFontSize", &Text::minFontSize, true);
    f.About(
        "the smallest letter height, in design pixels, the text may shrink to in order to "
        "fit its rectangle; 0 (the default) never shrinks it");
    // The text the file starts with is content, not a change: it is not traced.
    f.AddCustom("text", "string",
                [](Text& t, const Json& v, LoadContext& ctx) {
                    // Writes the member directly, since SetText would record a change.
                    FieldTraits<std::string>::Read(t._text, v, ctx);
                })
        .Writes(&Text::GetText)
        .About(
            "the text shown when the scene starts (game code may change it); empty shows nothing");
    // The condition tests whether the optional holds a value, not the value itself: a label that
    // is drawn but too big gives false, and one that is not drawn gives null.
    f.State("fits", "bool or null",
            "whether the text fits its rectangle, wrapped or shrunk only as wrap and minFontSize "
            "allow, in a window of the run's size; null when it is not drawn",
            [](const Text& t) -> Json { return t.Fits() ? Json(*t.Fits()) : Json(nullptr); });
}

// [SECTION] Image

void Image::Describe(Fields<Image>& f) {
    f.Add("color", &Image::color)
        .About("tint of the picture, or the plain colour without a sprite; alpha 0 hides it");
    f.AddCustom("sprite", "texture path inside content/",
                [](Image& image, const Json& v, LoadContext& ctx) {
                    std::string path;
                    if (!v.is_string())
                        return ctx.Error("expected a texture path inside content/ (string)");
                    path = v.get<std::string>();
                    // An empty path means a plain colour and must not go to Resolve, as there is
                    // no texture to look up.
                    if (!path.empty()) {
                        std::string whyNot;
                        if (!ctx.GetAssets().Resolve(path, whyNot)) return ctx.Error(whyNot);
                    }
                    // The path is kept as the file spells it, not in a resolved form, so writing
                    // the field gives back the same text.
                    image.sprite = std::move(path);
                })
        .Writes(&Image::sprite)
        .About(
            "the picture, a texture inside content/; empty draws a plain rectangle of the colour");
    f.AddCustom("fillAmount", "number 0..1",
                [](Image& image, const Json& v, LoadContext& ctx) {
                    float n = 0.0f;
                    if (!ReadNumber(n, v, ctx)) return;
                    // Both ends are allowed: 0 draws none of the picture and 1 all of it.
                    if (n < 0.0f || n > 1.0f) return ctx.Error("must be between 0 and 1");
                    image.fillAmount = n;
                })
        .Writes(&Image::fillAmount)
        .About(
            "how much of the picture is drawn, 0 (none) to 1 (all), for gauges and radial fills");
}

// [SECTION] Progress bar

float ProgressBar::Clamp(float v) const {
    // Written as a negated >= because every comparison with NaN is false; a plain `v < _minValue`
    // would let NaN through both tests and out to the caller.
    if (!(v >= _minValue)) return _minValue;  // also NaN
    if (v > _maxValue) return _maxValue;
    return v;
}

// The maximum has to move before the value is clamped, because Clamp needs ordered bounds. With
// bounds 0..1 and value 0.5, a new minimum of 3 raises the maximum to 3 and the value to 3.
void ProgressBar::SetMinValue(float v) {
    _minValue = v;
    if (_maxValue < _minValue) _maxValue = _minValue;
    _value = Clamp(_value);
}

// Mirror of SetMinValue. With bounds 2..10 and value 7, a new maximum of 1 lowers the minimum to 1
// and the value to 1. The old value is not remembered: raising the maximum again leaves it at 1.
void ProgressBar::SetMaxValue(float v) {
    _maxValue = v;
    if (_minValue > _maxValue) _minValue = _maxValue;
    _value = Clamp(_value);
}

void ProgressBar::SetValue(float v) {
    _value = Clamp(v);
}

float ProgressBar::Normalized() const {
    const float range = _maxValue - _minValue;
    // Guards the division: bounds that are equal would give 0/0. Such a bar reads as empty.
    if (!(range > 0.0f)) return 0.0f;
    // Uses Value() rather than _value, because a value read from the file is stored unclamped.
    // With bounds 10..30 and value 25 the result is 15/20 = 0.75.
    return (Value() - _minValue) / range;
}

void ProgressBar::Describe(Fields<ProgressBar>& f) {
    f.Add("backgroundColor", &ProgressBar::backgroundColor)
        .About("colour of the empty part of the bar");
    f.Add("fillColor", &ProgressBar::fillColor).About("colour of the filled part of the bar");
    // Raw stores: the three are one description, read in whatever order the
    // loader goes, and Value() clamps against the final range.
    f.AddCustom("minValue", "number",
                [](ProgressBar& bar, const Json& v, LoadContext& ctx) {
                    if (!ReadNumber(bar._minValue, v, ctx)) return;
                    bar._fileSetMin = true;
                    // Only the bound that is read second can judge the pair. A minValue of 5 read
                    // before a maxValue of 10 would otherwise be compared with the default maximum
                    // of 1 and reported wrongly.
                    if (bar._fileSetMax && bar._minValue > bar._maxValue)
                        ctx.Error("minValue is above maxValue");
                })
        .Writes(&ProgressBar::MinValue)
        .About("the value of an empty bar");
    f.AddCustom("maxValue", "number",
                [](ProgressBar& bar, const Json& v, LoadContext& ctx) {
                    if (!ReadNumber(bar._maxValue, v, ctx)) return;
                    bar._fileSetMax = true;
                    // The same check for files whose maxValue is read last; of the two readers,
                    // just the later one finds both flags set, so an inverted pair is reported
                    // once.
                    if (bar._fileSetMin && bar._minValue > bar._maxValue)
                        ctx.Error("maxValue is below minValue");
                })
        .Writes(&ProgressBar::MaxValue)
        .About("the value of a full bar");
    // SetValue would be wrong here. For a file with bounds 5..10 and value 8, reading the value
    // first would clamp it to the default maximum of 1, and the bounds would then lift it only to
    // 5. Stored raw, it comes out of Value() as 8.
    f.AddCustom(
         "value", "number",
         [](ProgressBar& bar, const Json& v, LoadContext& ctx) { ReadNumber(bar._value, v, ctx); })
        .Writes(&ProgressBar::Value)
        .About("where the bar starts, kept between minValue and maxValue");
}

// [SECTION] Button and its press binding

namespace {

// Components made from a scene file carry their registered name; ones added in
// code are found by their C++ type.
const TypeInfo* DescribeComponent(const Component& component) {
    const ComponentRegistry& registry = ComponentRegistry::Global();
    if (const TypeInfo* info = registry.Describe(component)) return info;
    const std::string_view name = registry.NameOf(typeid(component));
    // Null means the type is not registered under any name; callers treat that as having no
    // operations.
    return name.empty() ? nullptr : registry.Find(name);
}

// A scan over every registered type, used while loading to report a misspelt operation at once,
// before the target is known. A hit does not mean that the target has the operation; the deferred
// check settles that.
bool AnyTypeHasOperation(std::string_view operation) {
    const ComponentRegistry& registry = ComponentRegistry::Global();
    for (const std::string& name : registry.Names())
        if (const TypeInfo* info = registry.Find(name); info && info->FindOperation(operation))
            return true;
    return false;
}

constexpr const char* kBindingShape =
    "expected {\"target\": \"<component or object id>\", \"operation\": \"<name>\", \"argument\": "
    "<integer, "
    "only for operations that take one>}";

// Reads "onClick" in two stages and calls Bind only when both succeed, so a binding with an error
// leaves the button as it was.
void ReadPressBinding(Button& button, const Json& v, LoadContext& ctx) {
    if (v.is_null()) {
        // An explicit null in the file unbinds the button, and it is also what the field writes
        // for an unbound one.
        button.Bind(nullptr, nullptr);
        return;
    }
    if (!v.is_object()) return ctx.Error(kBindingShape);

    // Errors are gathered in `ok` instead of returning at the first, so one load reports every
    // problem in the binding's shape.
    bool ok = true;
    for (const auto& item : v.items()) {
        if (item.key() != "target" && item.key() != "operation" && item.key() != "argument") {
            ctx.Error("unknown key \"" + item.key() + "\" in the press binding; " + kBindingShape);
            ok = false;
        }
    }
    // Returns an empty string on failure, which cannot be mistaken for a name because empty names
    // are refused as well. The type test has to come before get_ref, which throws when the value
    // is not a string.
    auto readName = [&](const char* key, const char* what) -> std::string {
        const auto it = v.find(key);
        if (it == v.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
            ctx.Error(std::string("the press binding needs \"") + key + "\": " + what);
            ok = false;
            return {};
        }
        return it->get<std::string>();
    };
    const std::string target = readName("target", "a component or object id");
    const std::string operation = readName("operation", "the name of an operation");

    // Presence is kept apart from the number, since an "argument" of 0 is still an argument that
    // was given.
    const bool hasArgument = v.contains("argument");
    int argument = 0;
    if (hasArgument) {
        // `v` is const, and looking up a missing key with [] on a const object is undefined, so
        // this stays behind the contains test.
        const Json& a = v["argument"];
        // A number written with a fraction part, such as 3.0, is not an integer to the parser and
        // is refused.
        if (!a.is_number_integer()) {
            ctx.Error("\"argument\" must be an integer");
            ok = false;
        } else if (a.get<int64_t>() < INT32_MIN || a.get<int64_t>() > INT32_MAX) {
            ctx.Error("\"argument\" is out of 32-bit range");
            ok = false;
        } else {
            argument = static_cast<int>(a.get<int64_t>());
        }
    }
    if (!ok) return;
    if (!AnyTypeHasOperation(operation))
        return ctx.Error("no component type has an operation \"" + operation + "\"");

    // The checks below need the target's type, known only once the id resolves;
    // the loader resolves ids before the load ends, while `ctx` is still alive.
    ctx.DeferComponent(
        target, "component with an operation \"" + operation + "\"",
        [operation](Component& c) -> Component* {
            // Answers with the component itself when its type has the operation and with null when
            // it does not.
            const TypeInfo* info = DescribeComponent(c);
            return info && info->FindOperation(operation) ? &c : nullptr;
        },
        [&button, &ctx, target, operation, hasArgument, argument](Component* c) {
            // Runs after ReadPressBinding has returned, which is why the names and the argument
            // are captured by copy. `button` and `ctx` are captured by reference and must still
            // exist at that point.
            const TypeInfo* info = c ? DescribeComponent(*c) : nullptr;
            const OperationInfo* op = info ? info->FindOperation(operation) : nullptr;
            if (!op) {
                const std::string type = info ? info->name : std::string("an unregistered type");
                return ctx.Error("\"" + target + "\" (" + type + ") has no operation \"" +
                                 operation + "\"");
            }
            // The file must agree with the operation both ways. Even "argument": 0 is an error for
            // an operation that takes none, although Bind called from code accepts 0 there.
            if (hasArgument && !op->takesInt)
                return ctx.Error(info->name + "." + operation +
                                 " takes no argument; remove \"argument\"");
            if (!hasArgument && op->takesInt)
                return ctx.Error(info->name + "." + operation +
                                 " takes an integer; add \"argument\"");
            button.Bind(c, op, argument);
        });
}

}  // namespace

// The guards come first, so a refused press neither runs the operation nor makes a sound. True
// means that the operation was called, not that it achieved anything.
bool Button::Press() {
    if (!IsActiveAndEnabled() || !interactable || !IsBound()) return false;
    // The argument is handed over even when the operation takes none; Bind has made sure it is 0
    // in that case.
    _operation->call(*_target, _argument);
    // Every press that did something clicks, when the content has the sound.
    GetServices().Get<Audio>().PlayButtonPress(GetServices().GetAssets());
    return true;
}

void Button::Bind(Component* target, const OperationInfo* operation, int argument) {
    const bool consistent = (target == nullptr) == (operation == nullptr);
    assert(consistent && "Button::Bind: give both a target and an operation, or neither to unbind");
    const bool argumentFits = !operation || operation->takesInt || argument == 0;
    assert(argumentFits && "Button::Bind: an argument given to an operation that takes none");
    // Where asserts are compiled out, a bad call ends here and the earlier binding stays in force.
    if (!consistent || !argumentFits) return;
    // Plain pointers that the button does not own: the component and its operation's description
    // must outlive the binding, because Press follows both.
    _target = target;
    _operation = operation;
    _argument = argument;
}

void Button::Describe(Fields<Button>& f) {
    f.Add("interactable", &Button::interactable)
        .About("whether a press works; off greys it out and ignores presses");
    f.Add("color", &Button::color).About("tint of the button's face; alpha 0 hides it");
    f.AddCustom("onClick", "press binding {target, operation, argument}", ReadPressBinding)
        .Writes([](const Button& b) -> Json {
            // Writes the same shape ReadPressBinding accepts: null when unbound, and "argument"
            // only for an operation that takes one, since the reader refuses it elsewhere.
            if (!b.IsBound()) return nullptr;
            Json out{{"target", detail::ComponentReference(b.Target())},
                     {"operation", b.Operation()->name}};
            if (b.Operation()->takesInt) out["argument"] = b.Argument();
            return out;
        })
        .About(
            "what a press does: the operation of the target component (or object's component) "
            "to run, with its integer argument if it takes one");
}

}  // namespace engine
