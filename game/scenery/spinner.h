#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"

// Turns its object about the vertical axis, from a random heading drawn at
// each activation; any tilt the object had is replaced.
class Spinner : public engine::Behaviour {
public:
    float Speed = 0.0f;  // turns per second

    static void Describe(engine::Fields<Spinner>& f) {
        f.Add("Speed", &Spinner::Speed).About("turns per second; 0 stands still");
    }

protected:
    void OnEnable() override;
    void Update() override;

private:
    float m_angle = 0.0f;  // degrees; grows without wrapping
};
