#include <gtest/gtest.h>

// Component types, state behaviours and start-up hooks register themselves.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
