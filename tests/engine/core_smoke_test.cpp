/*
 * Steps a fresh runtime three frames and expects its counter to read 3.
 */
#include <gtest/gtest.h>

#include "support/test_runtime.h"

TEST(Runtime, StepsFrames) {
    testing_support::TestRuntime rt;
    rt.Frames(3);
    EXPECT_EQ(rt->GetTime().FrameCount(), 3u);
}
