// Haptic impacts: always counted and traced; played on a gamepad's rumble
// when the windowed build has attached one, unless the player turned them off.
#pragma once

#include <array>
#include <functional>

namespace engine {

class Trace;

enum class HapticImpact { Light, Medium, Heavy };

class Haptics {
public:
    explicit Haptics(Trace& trace) : _trace(trace) {}

    // Counts and traces the impact; felt only while enabled (the trace line says `felt: false`).
    void Play(HapticImpact impact);
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled) { _enabled = enabled; }
    int Count(HapticImpact impact) const { return _counts[static_cast<int>(impact)]; }
    int TotalCount() const { return _counts[0] + _counts[1] + _counts[2]; }

    // Set by the platform layer when a rumble device is present.
    std::function<void(HapticImpact)> onPlay;

private:
    Trace& _trace;
    std::array<int, 3> _counts{};
    bool _enabled = true;
};

const char* HapticName(HapticImpact impact);

}  // namespace engine
