// Saved values out of their range: each read as a sound value, with one log
// line a run that names the key, the value and what the game does instead.
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"
#include "game/foundation/prefs_constants.h"
#include "game/foundation/saved_progress.h"
#include "support/test_runtime.h"

namespace {

using testing_support::TestRuntime;
using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::CodeBase::Infrastructure::SavedProgress;

// Stores a value under a key, reads it back twice through SavedProgress, and checks both the
// answer and the error lines in the log. Read picks the reader that belongs to the key and passes
// it these constants as the level's own values or as the upper limit. Every case has a runtime of
// its own, so neither a stored value nor a fault already reported carries over to the next.
constexpr float kLevelSpeed = 5.0f;
constexpr int kLevelCapacity = 10;
constexpr int kMaxLevel = 6;

// What each key's reader answers, as the game asks it.
double Read(engine::Runtime& rt, const char* key) {
    // Copied into a string so that the keys are compared by their text and not by their address.
    const std::string k = key;
    if (k == PrefsConstants::Money) return SavedProgress::Money(rt);
    if (k == PrefsConstants::PlayerSpeed) return SavedProgress::PlayerSpeed(rt, kLevelSpeed);
    if (k == PrefsConstants::InventoryCapacity)
        return SavedProgress::InventoryCapacity(rt, kLevelCapacity);
    // Any key not matched above is read as an upgrade level. Whole numbers and floats both convert
    // to double without loss, so one return type serves all the readers.
    return SavedProgress::UpgradeLevel(rt, key, kMaxLevel);
}

// Collects the messages in the order they were logged, leaving out lines of other levels.
std::vector<std::string> Errors(TestRuntime& rt) {
    std::vector<std::string> out;
    for (const auto& line : rt->GetTrace().Of("log"))
        if (line["level"] == "error") out.push_back(line["message"]);
    return out;
}

TEST(SavedProgress, AValueOutOfItsRangeReadsAsASoundOneAndIsSaidOnce) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Bad values are replaced in two ways. A speed or capacity falls back to the level's own
    // value, while an upgrade level moves to the nearest bound: -2 becomes 0 and 2147483647
    // becomes 6. A speed also has an upper bound, as 1e30 is refused though finite, whereas a
    // capacity of 45 stands although the level's own is 10.
    const struct {
        const char* key;
        // The type held decides how the value is stored, so a speed needs a float literal and a
        // capacity an int. The empty state means that nothing was saved.
        std::variant<std::monostate, int, float> saved;
        double read;
        const char* said;  // part of the one log line; empty: none
    } cases[] = {
        {PrefsConstants::Money, 250, 250, ""},
        {PrefsConstants::Money, -40, 0, "\"MONEY\" is -40, below 0; the wallet holds 0"},
        {PrefsConstants::PlayerSpeed, {}, kLevelSpeed, ""},
        {PrefsConstants::PlayerSpeed, 6.5f, 6.5, ""},
        {PrefsConstants::PlayerSpeed, 0.0f, kLevelSpeed, "\"SPEED\" is 0, not a walking speed"},
        {PrefsConstants::PlayerSpeed, -3.0f, kLevelSpeed, "\"SPEED\" is -3, not a walking speed"},
        {PrefsConstants::PlayerSpeed, 1e30f, kLevelSpeed, "the hero walks at the level's own 5"},
        {PrefsConstants::PlayerSpeed, kInf, kLevelSpeed, "\"SPEED\" is inf"},
        {PrefsConstants::InventoryCapacity, {}, kLevelCapacity, ""},
        {PrefsConstants::InventoryCapacity, 45, 45, ""},
        {PrefsConstants::InventoryCapacity, 0, kLevelCapacity,
         "\"CAPACITY\" is 0, below 1, a stack that holds nothing; it holds the level's own 10"},
        {PrefsConstants::PropsSpawnCountLevel, 3, 3, ""},
        {PrefsConstants::PropsSpawnCountLevel, std::numeric_limits<int>::max(), kMaxLevel,
         "\"PROPSPAWNSCOUNTLVL\" is 2147483647, outside the levels one can buy (0 to 6); read as "
         "6"},
        {PrefsConstants::PlayerSpeedLevel, -2, 0, "\"SPEEDLVL\" is -2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " = " << testing::PrintToString(c.saved));
        TestRuntime rt;
        // With the empty state neither lookup matches, nothing is written, and the reader meets a
        // missing key.
        if (const int* i = std::get_if<int>(&c.saved)) rt->GetPrefs().SetInt(c.key, *i);
        if (const float* f = std::get_if<float>(&c.saved)) rt->GetPrefs().SetFloat(c.key, *f);
        EXPECT_DOUBLE_EQ(Read(*rt, c.key), c.read);
        // The log is examined only after this read, so a fault reported on both reads would give
        // two lines and fail the count below.
        EXPECT_DOUBLE_EQ(Read(*rt, c.key), c.read) << "a second read";
        const auto errors = Errors(rt);
        if (*c.said) {
            // Asserted first because the next check reads element 0.
            ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
            EXPECT_NE(errors[0].find(c.said), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
        }
    }
}

}  // namespace
