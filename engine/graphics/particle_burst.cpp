/*
 * Counts and queues bursts for the renderer to collect: Play adds to a running total and to a
 * pending count, TakePendingPlays empties the latter, and OnDisable leaves the registry's live
 * list and drops plays not yet collected.
 */
#include "engine/graphics/particle_burst.h"

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/trace.h"
#include "engine/graphics/graphics_registry.h"

namespace engine {

TIDYROW_COMPONENT(ParticleBurst);

ParticleBurst::~ParticleBurst() {
    if (_registrySlot >= 0) OnDisable();
}

void ParticleBurst::Describe(Fields<ParticleBurst>& f) {
    f.Add("count", &ParticleBurst::count)
        .Add("lifetime", &ParticleBurst::lifetime)
        .Add("speed", &ParticleBurst::speed)
        .Add("size", &ParticleBurst::size)
        .Add("color", &ParticleBurst::color)
        .Add("gravity", &ParticleBurst::gravity);
}

void ParticleBurst::Play() {
    if (!IsActiveAndEnabled()) return;
    // The total ignores the cap below: ten plays between two collections add 10 here but leave
    // only 8 pending.
    ++_playCount;
    // A few bursts a frame are plenty: more would only pile onto the same spot.
    if (_pendingPlays < 8) ++_pendingPlays;
    GetRuntime().GetTrace().Record("particles", {{"object", Object().Name()}});
}

void ParticleBurst::OnEnable() { GetRuntime().Graphics()._particleBursts.Add(*this, _registrySlot); }

void ParticleBurst::OnDisable() {
    GetRuntime().Graphics()._particleBursts.Remove(*this, _registrySlot);
    _pendingPlays = 0;
}

}  // namespace engine
