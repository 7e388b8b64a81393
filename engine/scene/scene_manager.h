// Scene loading by build index (stub; the full module replaces this).
#pragma once

namespace engine {
class Runtime;
class SceneManager {
public:
    explicit SceneManager(Runtime& runtime) : _runtime(runtime) {}
    // Applies a requested scene change and advances asynchronous loads.
    void EndOfFrame() {}
private:
    Runtime& _runtime;
};
}  // namespace engine
