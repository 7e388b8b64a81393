/*
 * Accumulates degrees and writes them negated, as the whole rotation, each frame.
 */
#include "game/scenery/spinner.h"

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/runtime/runtime.h"

TIDYROW_COMPONENT(Spinner);

void Spinner::OnEnable() {
    m_angle = GetRuntime().GetRandom().Range(0.0f, 360.0f);
}

void Spinner::Update() {
    // Half a turn per second over 0.1 seconds adds 18.
    m_angle += Speed * 360.0f * GetTime().DeltaTime();
    GetTransform().SetRotation(engine::EulerDegrees({0.0f, -m_angle, 0.0f}));
}
