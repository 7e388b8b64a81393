// A one-shot puff of particles (a sale, a cleared spot): Play() throws `count`
// particles out from the object's position. Every build counts and traces the
// play; the windowed renderer simulates and draws the particles, which then
// live on their own (switching the object off does not recall them).
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace engine {

class ParticleBurst : public Component {
public:
    int count = 16;         // particles per play, 0..512
    float lifetime = 0.8f;  // seconds each particle lives
    float speed = 3.0f;     // metres per second at the start, random directions, upward-leaning
    float size = 0.15f;     // metres across at the start; particles shrink as they age
    Color color{1.0f, 0.92f, 0.45f, 1.0f};
    float gravity = 6.0f;  // metres per second² pulling down; 0 floats

    static constexpr int kMaxCountPerPlay = 512;

    ~ParticleBurst() override;
    static void Describe(Fields<ParticleBurst>& f);

    // Emits one burst now. Only an enabled burst on an active object plays (and
    // is traced as "particles"); otherwise nothing happens.
    void Play();
    // Plays so far.
    int PlayCount() const { return _playCount; }

    // [renderer] plays since the last call, which the renderer turns into particles.
    int TakePendingPlays() {
        const int n = _pendingPlays;
        _pendingPlays = 0;
        return n;
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    template <class, bool>
    friend class LiveList;
    int _registrySlot = -1;
    int _playCount = 0;
    int _pendingPlays = 0;
};

}  // namespace engine
