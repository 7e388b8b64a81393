#include <gtest/gtest.h>

#include "engine/scene/engine_types.h"
#include "game/game_types.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    engine::RegisterEngineTypes();
    game::RegisterGameTypes();
    return RUN_ALL_TESTS();
}
