// Input scripts (--input): parsing must turn any text into a script or problems.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    app::InputScript script;
    engine::Problems problems;
    app::ParseInputScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json",
                          script, problems);
    return 0;
}
