// Animation controllers: any text becomes a controller or problems.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/animation/animator_controller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Problems problems;
    engine::AnimatorController::FromText(
        std::string_view(reinterpret_cast<const char*>(data), size), "controllers/fuzz.json",
        problems);
    return 0;
}
