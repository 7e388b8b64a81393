/*
 * Spreads one 64-bit seed over four 32-bit state words and steps that state once per number drawn.
 * Both ranges are built on that draw, so the order and number of calls decide what each caller
 * gets.
 */
#include "engine/core/random.h"

namespace engine {

namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// `k` must stay within 1 to 31, since a shift by 32 is undefined.
uint32_t Rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}
}  // namespace

void Random::Seed(uint64_t seed) {
    uint64_t x = seed;
    // The initialisers run left to right and each advances `x`, so `a` and `b` differ.
    const uint64_t a = SplitMix(x), b = SplitMix(x);
    _s[0] = static_cast<uint32_t>(a);
    _s[1] = static_cast<uint32_t>(a >> 32);
    _s[2] = static_cast<uint32_t>(b);
    _s[3] = static_cast<uint32_t>(b >> 32);
}

uint32_t Random::NextU32() {
    const uint32_t result = Rotl(_s[1] * 5, 7) * 9;
    const uint32_t t = _s[1] << 9;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = Rotl(_s[3], 11);
    return result;
}

int32_t Random::Range(int32_t min, int32_t max) {
    // An empty range returns without drawing, so the sequence does not advance.
    if (max <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Multiply-shift: unbiased enough for game use and branch-free.
    const uint64_t r = (static_cast<uint64_t>(NextU32()) * span) >> 32;
    // With min 10 and max 14 the span is 4: a draw of 0x80000000 gives 2, so 12, and the largest
    // draw gives 3, so 13.
    return static_cast<int32_t>(min + static_cast<int64_t>(r));
}

float Random::Range(float min, float max) {
    // 24 bits fit a float exactly, and dividing by the largest such value lets `unit` reach 1.
    const float unit = static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1);
    const float value = min + (max - min) * unit;
    // Rounding can land a hair outside near the ends; the range is a promise.
    const float lo = min < max ? min : max;
    const float hi = min < max ? max : min;
    return value < lo ? lo : (value > hi ? hi : value);
}

}  // namespace engine
