/*
 * Darkens the screen and drops confetti when the win screen's event is raised. Awake instantiates
 * the pieces inactive, fixes each one's path from a hash of its index, then subscribes Play to the
 * event. Play fades the dim image in and starts one tween per piece; its steps call Fall to place
 * the piece and its completion hides it. The same pieces are thrown again if Play runs again.
 */
#include "game/feedback/win_moment.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "game/level_end/hero_anim_end.h"

namespace Tidyrow::Scripts::Feedback {

TIDYROW_COMPONENT(WinMoment);

namespace {

// A number in [0, 1) from a piece's number and a salt: the same on every run.
float Hash01(uint32_t n, uint32_t salt) {
    uint32_t h = n * 0x9E3779B1u + salt * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    // Keeps 24 bits, which a float holds exactly, so the largest result is 0xFFFFFF / 0x1000000,
    // just under 1.
    return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0x1000000u);
}

}  // namespace

void WinMoment::Describe(engine::Fields<WinMoment>& f) {
    f.Add("dim", &WinMoment::dim)
        .Required()
        .About("a screen-wide image behind the win screen's panels that darkens the plot");
    game::AddNonNegative(f, "dimAlpha", &WinMoment::dimAlpha);
    f.About("how dark the plot gets behind the win screen, 0 (not) to 1 (black)");
    game::AddNonNegative(f, "dimSeconds", &WinMoment::dimSeconds);
    f.About("seconds the plot takes to darken");
    f.Add("layer", &WinMoment::layer)
        .Required()
        .About("the widget, covering the screen over the panels, the confetti falls in");
    f.Add("pieceTemplate", &WinMoment::pieceTemplate)
        .Required()
        .About("one piece of confetti: a template with a UiRect and an Image");
    game::AddIntInRange(f, "pieces", &WinMoment::pieces, 0, kMaxPieces);
    f.About("pieces of confetti, made when the level loads");
    game::AddNonNegative(f, "fallSeconds", &WinMoment::fallSeconds);
    f.About("seconds a piece takes to fall across the screen (each a little more or less)");
    f.Add("colors", &WinMoment::colors)
        .About("the pieces' colours, one after another; empty keeps the template's");
}

void WinMoment::Awake() {
    _pieces.resize(static_cast<size_t>(pieces));
    for (size_t i = 0; i < _pieces.size(); ++i) {
        Piece& p = _pieces[i];
        engine::SceneObject& piece =
            engine::Instantiate(GetRuntime(), *pieceTemplate, &layer->GetTransform());
        piece.SetActive(false);
        p.rect = piece.GetComponent<engine::UiRect>();
        if (!p.rect) {
            GetRuntime().GetLog().Error(
                "WinMoment on '{}': its confetti piece has no UiRect; the win screen throws none",
                Object().Name());
            // Leaves Play no pieces to throw, while the dimming still runs. The loop must stop
            // here, since p refers into the emptied vector.
            _pieces.clear();
            break;
        }
        const auto n = static_cast<uint32_t>(i);
        p.x = 0.04f + 0.92f * Hash01(n, 1);
        p.sway = 0.01f + 0.03f * Hash01(n, 2);
        // Either direction, 270 to 810 degrees in all: hashes of 0.3 and 0.5 give -(270 + 270) =
        // -540.
        p.spin = (Hash01(n, 3) < 0.5f ? -1.0f : 1.0f) * (270.0f + 540.0f * Hash01(n, 4));
        p.phase = 6.2831853f * Hash01(n, 5);
        if (auto* image = piece.GetComponent<engine::Image>(); image && !colors.empty())
            image->color = colors[i % colors.size()];
        const float size = 0.7f + 0.6f * Hash01(n, 6);
        piece.GetTransform().SetLocalScale(engine::Vec3(size, size, 1.0f));
    }
    _onWinScreenShown = LevelFinisher::HeroAnimEnd::OnWinScreenShown.Subscribe([this] { Play(); });
}

void WinMoment::OnDestroy() {
    _onWinScreenShown.Reset();
}

void WinMoment::Play() {
    engine::Tweens& tweens = GetRuntime().GetTweens();
    engine::Image* shade = dim;
    const float to = std::clamp(dimAlpha, 0.0f, 1.0f);
    shade->color.a = 0.0f;
    tweens.Float(dim->Object(), 0.0f, to, dimSeconds, [shade](float a) { shade->color.a = a; });
    for (size_t i = 0; i < _pieces.size(); ++i) {
        engine::SceneObject& piece = _pieces[i].rect->Object();
        // On a second Play, an earlier fall's tween would otherwise move the piece too, and its
        // completion could hide it mid-fall.
        tweens.KillAll(piece);
        piece.SetActive(true);
        const int k = static_cast<int>(i);
        // Puts the piece above the top edge at once, because its tween may wait up to 0.9 seconds
        // to start.
        Fall(k, 0.0f);
        // 0.8 to 1.2 times fallSeconds: with 2.8, between 2.24 and 3.36 seconds.
        const float seconds = fallSeconds * (0.8f + 0.4f * Hash01(static_cast<uint32_t>(i), 7));
        tweens.Float(piece, 0.0f, 1.0f, seconds, [this, k](float t) { Fall(k, t); })
            .SetEase(engine::Ease::Linear)
            .SetDelay(0.9f * Hash01(static_cast<uint32_t>(i), 8))
            .OnComplete([&piece] { piece.SetActive(false); });
    }
}

void WinMoment::Fall(int k, float t) {
    Piece& p = _pieces[static_cast<size_t>(k)];
    // From just above the top to just below the bottom, drifting as it goes.
    const float x = p.x + p.sway * std::sin(p.phase + t * 9.0f);
    const float y = 1.06f - 1.14f * t;
    // Equal anchors pin the piece to one point, a fraction of its parent, so the path scales with
    // the layer. At t = 0, 0.5 and 1, y is 1.06, 0.49 and -0.08.
    p.rect->anchorMin = p.rect->anchorMax = engine::Vec2(x, y);
    p.rect->anchoredPosition = engine::Vec2(0.0f);
    engine::Transform& transform = p.rect->Object().GetTransform();
    const engine::Vec3 scale = transform.LocalScale();
    // phase is in radians, as the sine above needs; 57.3 converts it to degrees for the starting
    // tilt.
    transform.SetLocalRotation(engine::EulerDegrees({0.0f, 0.0f, p.phase * 57.3f + p.spin * t}));
    transform.SetLocalScale(scale);
}

}  // namespace Tidyrow::Scripts::Feedback
