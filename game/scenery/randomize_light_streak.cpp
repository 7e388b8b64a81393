#include "game/scenery/randomize_light_streak.h"

#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/graphics/light.h"
#include "engine/graphics/line_renderer.h"
#include "engine/runtime/runtime.h"

TIDYROW_COMPONENT(RandomizeLightStreak);

void RandomizeLightStreak::Awake() {
    const float w = GetRuntime().GetRandom().Range(streakWidthRange.x, streakWidthRange.y);
    // Our lines have one width for their whole length: start and end alike.
    if (auto* line = Object().GetComponent<engine::LineRenderer>()) line->SetWidth(w);
    if (auto* light = Object().GetComponent<engine::Light>();
        light && light->type == engine::LightType::Spot)
        light->spotAngle = 3.0f * w;
}
