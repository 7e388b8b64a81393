#include "engine/tween/ease.h"

#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
// Overshoot of the back curves (about 10 % past the target).
constexpr float kBackOvershoot = 1.70158f;
// Each in-out half spans half the height, which would halve the overshoot; the larger constant
// (about 2.595) brings it back to about 10 %.
constexpr float kBackOvershootInOut = kBackOvershoot * 1.525f;
// Angular frequency of the elastic curves: one wobble per 0.3 (0.45 in-out) of the time.
constexpr float kElasticFrequency = 2.0f * kPi / 3.0f;
constexpr float kElasticFrequencyInOut = 2.0f * kPi / 4.5f;

float Pow(float t, int n) {
    float r = 1.0f;
    for (int i = 0; i < n; ++i) r *= t;
    return r;
}

float InPower(float t, int n) {
    return Pow(t, n);
}
float OutPower(float t, int n) {
    return 1.0f - Pow(1.0f - t, n);
}
float InOutPower(float t, int n) {
    return t < 0.5f ? Pow(2.0f, n - 1) * Pow(t, n) : 1.0f - Pow(2.0f - 2.0f * t, n) / 2.0f;
}

// sin(x·π/2) for x in [0, 1]: its series up to x^13, whose first left-out
// term is under 1e-9 there, in doubles so that the float it becomes is the
// nearest. The library's sinf and cosf reduce their argument first, which costs
// several times more, and the sine curves run for every sine tween every frame.
double SinQuarterTurn(double x) {
    constexpr double c0 = 1.5707963267948966, c1 = -0.6459640975062462;
    constexpr double c2 = 0.07969262624616703, c3 = -0.004681754135318687;
    constexpr double c4 = 0.00016044118478735975, c5 = -3.598843235212084e-06;
    constexpr double c6 = 5.692172921967924e-08;
    // Paired terms (Estrin's scheme): a shorter chain of dependent steps than
    // Horner's, which a tween's write waits on.
    const double x2 = x * x;
    const double x4 = x2 * x2;
    const double x8 = x4 * x4;
    const double low = (c0 + c1 * x2) + x4 * (c2 + c3 * x2);
    const double high = (c4 + c5 * x2) + x4 * c6;
    return x * (low + x8 * high);
}

float OutBounce(float t) {
    // Four parabolic arcs, each lower than the one before.
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    // The arcs join at height 1: here n * (1/d)^2 = 1, and the next arc starts at n * (0.5/d)^2 +
    // 0.75 = 0.25 + 0.75.
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    // The ends are pinned so a tween lands exactly on its target; expo and
    // elastic would otherwise miss them by a hair.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;

    switch (ease) {
        case Ease::Linear:
            return t;

        // 1 - cos(tπ/2) and (1 - cos(tπ))/2, written as squared sines, which
        // also keeps them exact near 0.
        case Ease::InSine: {
            const double s = SinQuarterTurn(t / 2.0);
            return static_cast<float>(2.0 * s * s);
        }
        case Ease::OutSine:
            return static_cast<float>(SinQuarterTurn(t));
        case Ease::InOutSine: {
            const double s = SinQuarterTurn(t);
            return static_cast<float>(s * s);
        }

        case Ease::InQuad:
            return InPower(t, 2);
        case Ease::OutQuad:
            return OutPower(t, 2);
        case Ease::InOutQuad:
            return InOutPower(t, 2);
        case Ease::InCubic:
            return InPower(t, 3);
        case Ease::OutCubic:
            return OutPower(t, 3);
        case Ease::InOutCubic:
            return InOutPower(t, 3);
        case Ease::InQuart:
            return InPower(t, 4);
        case Ease::OutQuart:
            return OutPower(t, 4);
        case Ease::InOutQuart:
            return InOutPower(t, 4);
        case Ease::InQuint:
            return InPower(t, 5);
        case Ease::OutQuint:
            return OutPower(t, 5);
        case Ease::InOutQuint:
            return InOutPower(t, 5);

        case Ease::InExpo:
            return std::exp2(10.0f * t - 10.0f);
        case Ease::OutExpo:
            return 1.0f - std::exp2(-10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::exp2(20.0f * t - 10.0f) / 2.0f
                            : (2.0f - std::exp2(10.0f - 20.0f * t)) / 2.0f;

        case Ease::InCirc:
            return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc:
            return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                            : (std::sqrt(1.0f - Pow(2.0f - 2.0f * t, 2)) + 1.0f) / 2.0f;

        case Ease::InBack: {
            constexpr float c = kBackOvershoot;
            return (c + 1.0f) * t * t * t - c * t * t;
        }
        case Ease::OutBack: {
            constexpr float c = kBackOvershoot;
            const float u = t - 1.0f;
            return 1.0f + (c + 1.0f) * u * u * u + c * u * u;
        }
        case Ease::InOutBack: {
            constexpr float c = kBackOvershootInOut;
            const float u = 2.0f * t;
            return t < 0.5f
                       ? (u * u * ((c + 1.0f) * u - c)) / 2.0f
                       : ((u - 2.0f) * (u - 2.0f) * ((c + 1.0f) * (u - 2.0f) + c) + 2.0f) / 2.0f;
        }

        case Ease::InElastic:
            return -std::exp2(10.0f * t - 10.0f) *
                   std::sin((10.0f * t - 10.75f) * kElasticFrequency);
        case Ease::OutElastic:
            return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * kElasticFrequency) + 1.0f;
        case Ease::InOutElastic: {
            const float s = std::sin((20.0f * t - 11.125f) * kElasticFrequencyInOut);
            return t < 0.5f ? -(std::exp2(20.0f * t - 10.0f) * s) / 2.0f
                            : (std::exp2(10.0f - 20.0f * t) * s) / 2.0f + 1.0f;
        }

        case Ease::InBounce:
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f
                            : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    return t;  // an out-of-range enum value read from somewhere: behave as linear
}

// Searches the name table in order; a value not listed there yields "?" rather than null.
const char* EaseName(Ease ease) {
    for (const auto& [value, name] : EnumNames<Ease>::kNames)
        if (value == ease) return name;
    return "?";
}

}  // namespace engine
