#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/scene/template.h"
#include "engine/ui/widgets.h"
#include "game/checked_fields.h"

namespace Tidyrow::Scripts::Feedback {

// Makes the win screen a moment: the plot dims behind it and confetti rains
// down over it. The confetti's pieces are made when the level loads (under
// `layer`, a widget covering the win screen) and thrown when the win screen
// opens. Each piece's path comes from its number, not from the game's random
// numbers, so the confetti changes no draw the game makes after it.
class WinMoment : public engine::Behaviour {
public:
    engine::Image* dim = nullptr;  // a screen-wide image behind the win screen's panels
    float dimAlpha = 0.55f;        // how dark the plot gets, 0..1
    float dimSeconds = 0.45f;
    engine::UiRect* layer = nullptr;    // where the pieces fall, over the panels
    engine::TemplateRef pieceTemplate;  // a UiRect with an Image
    int pieces = 40;
    float fallSeconds = 2.8f;  // a piece's fall across the screen (each a little more or less)
    std::vector<engine::Color> colors;  // the pieces' colours, in turn; empty keeps the template's

    static constexpr int kMaxPieces = 200;

    static void Describe(engine::Fields<WinMoment>& f);

    // Dims the plot and throws the confetti (the win screen's opening calls it).
    void Play();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    struct Piece {
        engine::UiRect* rect = nullptr;
        float x = 0.5f;       // where it falls, across the screen (0..1)
        float sway = 0.02f;   // how far it drifts side to side
        float spin = 360.0f;  // degrees over its fall
        float phase = 0.0f;
    };
    void Fall(int piece, float t);

    std::vector<Piece> _pieces;
    engine::Subscription _onWinScreenShown;
};

}  // namespace Tidyrow::Scripts::Feedback
