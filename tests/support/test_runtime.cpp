/*
 * Gives a test its folder, options and runtime, then steps frames by hand. A runtime handed no
 * data folder makes its own TempDir first, and that folder outlives it.
 */
#include "support/test_runtime.h"

#include <atomic>
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

namespace testing_support {

namespace {
std::filesystem::path TempRoot() {
    // An empty variable counts as unset.
    if (const char* dir = std::getenv("TIDYROW_TEST_TMP"); dir && *dir) return dir;
    return std::filesystem::temp_directory_path() / "tidyrow-tests";
}
}  // namespace

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    // Parameterised test names contain slashes, which would nest folders.
    for (char& c : name)
        if (c == '/') c = '_';
    // The process id separates parallel runs, the counter several folders within one test:
    // "Suite.Name-4711-0", then "Suite.Name-4711-1".
    _path =
        TempRoot() / (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids recur, so a killed run's leftovers may be here.
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
}

TempDir::~TempDir() {
    // With an error code, failed removal doesn't throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

engine::RuntimeOptions TestOptions(const std::filesystem::path& dataDir) {
    engine::RuntimeOptions o;
    o.dataDir = dataDir;
    o.seed = 12345;
    o.logToStderr = false;
    o.logToFile = false;
    // A test's content folder is all it sees: the shipped content behind it
    // would make tests depend on what the game happens to ship.
    o.sharedContentDir.clear();
    return o;
}

TestRuntime::TestRuntime(engine::RuntimeOptions options) {
    if (options.dataDir.empty()) {
        // Declared before _runtime, so destroyed after it.
        _ownDir = std::make_unique<TempDir>();
        options.dataDir = _ownDir->Path();
    }
    _runtime = std::make_unique<engine::Runtime>(std::move(options));
    _runtime->GetTrace().SetCapture(true);
}

void TestRuntime::Frames(int count, float seconds) {
    for (int i = 0; i < count; ++i) _runtime->Frame(seconds);
}

}  // namespace testing_support
