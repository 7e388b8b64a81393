// The one seedable random generator of a run (xoshiro128**: the same numbers
// on every platform for the same seed, which std distributions do not promise).
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed) { Seed(seed); }
    void Seed(uint64_t seed);

    // Integer in [min, max); min when max <= min.
    int32_t Range(int32_t min, int32_t max);
    // Float in [min, max], both ends included (between the two when max < min).
    float Range(float min, float max);
    // Float in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }
    uint32_t NextU32();

private:
    uint32_t _s[4];
};

}  // namespace engine
