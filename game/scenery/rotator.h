#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"

// Turns its object about the vertical axis at a steady rate, keeping its tilt.
class Rotator : public engine::Behaviour {
public:
    static void Describe(engine::Fields<Rotator>& f) {
        f.Add("Speed", &Rotator::Speed)
            .About(
                "degrees per second about the vertical; negative turns the other way; 0 stands "
                "still");
    }

protected:
    void Update() override;

private:
    float Speed = 0.0f;  // degrees per second; negative turns the other way
};
