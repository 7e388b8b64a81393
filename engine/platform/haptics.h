// Haptic impacts: always counted and traced; played on a gamepad's rumble
// when the windowed build has attached one.
#pragma once

#include <array>
#include <functional>

namespace engine {

class Trace;

enum class HapticImpact { Light, Medium, Heavy };

class Haptics {
public:
    explicit Haptics(Trace& trace) : _trace(trace) {}

    void Play(HapticImpact impact);
    int Count(HapticImpact impact) const { return _counts[static_cast<int>(impact)]; }
    int TotalCount() const { return _counts[0] + _counts[1] + _counts[2]; }

    // Set by the platform layer when a rumble device is present.
    std::function<void(HapticImpact)> onPlay;

private:
    Trace& _trace;
    std::array<int, 3> _counts{};
};

const char* HapticName(HapticImpact impact);

}  // namespace engine
