// The easing curves: exact ends, known values in between, and the shape each
// family promises (which ones overshoot, which stay inside 0..1).
#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/tween/ease.h"

namespace {

using engine::Ease;
using engine::Evaluate;

const auto& AllCurves() {
    return engine::EnumNames<Ease>::kNames;
}

TEST(Ease, EveryCurveIsNamedOnceAndEndsExactly) {
    std::set<Ease> values;
    std::set<std::string> names;
    for (const auto& [ease, name] : AllCurves()) {
        values.insert(ease);
        names.insert(name);
        EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f) << name;
        EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f) << name;
        // Time outside 0..1 is clamped, not extrapolated.
        EXPECT_EQ(Evaluate(ease, -0.5f), 0.0f) << name;
        EXPECT_EQ(Evaluate(ease, 1.5f), 1.0f) << name;
        EXPECT_STREQ(engine::EaseName(ease), name);
    }
    EXPECT_EQ(values.size(), 31u);
    EXPECT_EQ(names.size(), 31u);
}

TEST(Ease, DefaultCurveIsOutQuad) {
    EXPECT_EQ(engine::kDefaultEase, Ease::OutQuad);
}

struct KnownValue {
    Ease ease;
    float t;
    float expected;
};

TEST(Ease, KnownValuesInBetween) {
    const KnownValue cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InElastic, 0.5f, -0.015625f},
        {Ease::OutBounce, 1.0f / 2.75f, 1.0f},  // the first arc lands on the target
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
    };
    for (const KnownValue& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f)
            << engine::EaseName(c.ease) << "(" << c.t << ")";

    // Every in-out curve is half way at half time.
    for (const auto& [ease, name] : AllCurves())
        if (std::string(name).rfind("InOut", 0) == 0) {
            EXPECT_NEAR(Evaluate(ease, 0.5f), 0.5f, 1e-5f) << name;
        }
}

// The sine curves are a polynomial of ours: it must agree with the
// trigonometry to float precision all along, near the ends included.
TEST(Ease, SineCurvesAgreeWithTheTrigonometry) {
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i <= 1000; ++i) {
        const float t = static_cast<float>(i) / 1000.0f;
        const double x = t;
        EXPECT_NEAR(Evaluate(Ease::InSine, t), 1.0 - std::cos(x * kPi / 2.0), 1e-7) << t;
        EXPECT_NEAR(Evaluate(Ease::OutSine, t), std::sin(x * kPi / 2.0), 1e-7) << t;
        EXPECT_NEAR(Evaluate(Ease::InOutSine, t), (1.0 - std::cos(x * kPi)) / 2.0, 1e-7) << t;
    }
}

TEST(Ease, OnlyBackAndElasticLeaveTheRangeAndNoCurveJumps) {
    for (const auto& [ease, name] : AllCurves()) {
        const std::string n = name;
        const bool overshoots =
            n.find("Back") != std::string::npos || n.find("Elastic") != std::string::npos;
        float low = 0.0f, high = 1.0f, previous = 0.0f, biggestStep = 0.0f;
        for (int i = 1; i <= 1000; ++i) {
            const float v = Evaluate(ease, static_cast<float>(i) / 1000.0f);
            low = std::min(low, v);
            high = std::max(high, v);
            biggestStep = std::max(biggestStep, std::abs(v - previous));
            previous = v;
        }
        if (overshoots) {
            EXPECT_TRUE(low < -1e-3f || high > 1.0f + 1e-3f) << n << " should overshoot";
        } else {
            EXPECT_GE(low, 0.0f) << n;
            EXPECT_LE(high, 1.0f) << n;
        }
        // A wrong constant in one branch of a piecewise curve shows as a jump.
        EXPECT_LT(biggestStep, 0.05f) << n;
    }
    // The out-back overshoot sits above the target, the in-back one below the start.
    EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);
}

}  // namespace
