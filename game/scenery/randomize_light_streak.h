#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

// Gives a lamp's light streak a width drawn once, at creation: the line's
// width, and a spot light's cone three times as many degrees.
class RandomizeLightStreak : public engine::Behaviour {
public:
    engine::Vec2 streakWidthRange{2.0f, 2.0f};  // smallest (x) and largest (y) width

    static void Describe(engine::Fields<RandomizeLightStreak>& f) {
        f.Add("streakWidthRange", &RandomizeLightStreak::streakWidthRange)
            .About(
                "smallest (x) and largest (y) width, in metres, drawn once for the light streak");
    }

protected:
    void Awake() override;
};
