/*
 * Counts and traces plays of a particle burst and queues them until TakePendingPlays collects
 * them. The component is in the registry's list only while enabled, and Play ignores calls outside
 * that state.
 */
#include "engine/graphics/particle_burst.h"

#include "engine/core/scene_object.h"
#include "engine/core/services.h"
#include "engine/core/trace.h"
#include "engine/graphics/graphics_registry.h"

namespace engine {

TIDYROW_COMPONENT(ParticleBurst);

ParticleBurst::~ParticleBurst() {
    // Takes a burst that is still listed out of the registry before its memory goes.
    if (_registrySlot >= 0) OnDisable();
}

void ParticleBurst::Describe(Fields<ParticleBurst>& f) {
    f.Add("count", &ParticleBurst::count)
        .About("particles thrown out each play, 0 to 512 (0 plays nothing)")
        .Add("lifetime", &ParticleBurst::lifetime)
        .About("seconds each particle lives")
        .Add("speed", &ParticleBurst::speed)
        .About("starting speed in metres per second, in random upward-leaning directions")
        .Add("size", &ParticleBurst::size)
        .About("starting width of a particle in metres; they shrink as they age")
        .Add("color", &ParticleBurst::color)
        .About("colour of the particles")
        .Add("gravity", &ParticleBurst::gravity)
        .About("downward pull in metres per second per second; 0 lets them float");
}

void ParticleBurst::Play() {
    if (!IsActiveAndEnabled()) return;
    // Counts each accepted play, while the queue stops at 8: ten plays between two collections add
    // 10 here but leave only 8 pending.
    ++_playCount;
    // A few bursts a frame are plenty: more would only pile onto the same spot.
    if (_pendingPlays < 8) ++_pendingPlays;
    // The record is built only for a trace that is written: its fields allocate.
    Trace& trace = GetServices().GetTrace();
    if (trace.Active()) trace.Record("particles", {{"object", Object().Name()}});
}

void ParticleBurst::OnEnable() {
    GetServices().Get<GraphicsRegistry>()._particleBursts.Add(*this, _registrySlot);
}

void ParticleBurst::OnDisable() {
    GetServices().Get<GraphicsRegistry>()._particleBursts.Remove(*this, _registrySlot);
    // Drops plays not yet collected, so they don't burst late when the component is enabled again.
    _pendingPlays = 0;
}

}  // namespace engine
