#include "game/foundation/game_bootstrapper.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

namespace CodeBase::Infrastructure {

TIDYROW_COMPONENT(GameBootstrapper);

void GameBootstrapper::Awake() {
    // No check for an earlier instance: a second bootstrapper makes a second
    // Game, which replaces the input service with one of the same kind.
    _game = std::make_unique<Game>(GetRuntime());
    GetRuntime().KeepAcrossLoads(Object());
    _service = Game::InputService;
}

void GameBootstrapper::OnDestroy() {
    // The service reads this runtime's input: it must not outlive the runtime.
    if (Game::InputService && Game::InputService == _service.lock()) Game::InputService.reset();
}

}  // namespace CodeBase::Infrastructure
