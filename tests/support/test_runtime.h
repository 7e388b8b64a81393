// A fresh runtime for one test: its own data folder under the build tree, no
// stderr noise, the trace kept in memory, a fixed seed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/runtime/runtime.h"

namespace testing_support {

// A new empty folder for this test (removed when the object dies).
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

engine::RuntimeOptions TestOptions(const std::filesystem::path& dataDir);

class TestRuntime {
public:
    explicit TestRuntime(engine::RuntimeOptions options);
    TestRuntime() : TestRuntime(TestOptions({})) {}

    engine::Runtime& operator*() { return *_runtime; }
    engine::Runtime* operator->() { return _runtime.get(); }
    engine::Runtime& Get() { return *_runtime; }
    engine::Scene& Scene() { return _runtime->ActiveScene(); }
    // Steps `count` frames of `seconds` each.
    void Frames(int count, float seconds = 1.0f / 60.0f);
    const std::filesystem::path& DataDir() const { return _runtime->Options().dataDir; }

private:
    std::unique_ptr<TempDir> _ownDir;
    std::unique_ptr<engine::Runtime> _runtime;
};

}  // namespace testing_support
