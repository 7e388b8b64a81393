// Placeholder so the runtime links until the scene loader lands.
#include "engine/scene/scene_manager.h"

#include "engine/core/runtime.h"

namespace engine {
struct SceneManager::Impl {
    explicit Impl(Runtime& r) : assets(r.Options().contentDir) {}
    Assets assets;
};
SceneManager::SceneManager(Runtime& runtime) : _impl(std::make_unique<Impl>(runtime)) {}
SceneManager::~SceneManager() = default;
Assets& SceneManager::GetAssets() { return _impl->assets; }
void SceneManager::EndOfFrame() {}
}  // namespace engine
