/*
 * Picks the input service by the kind of build and keeps it in a static pointer, replacing the one
 * an earlier Game put there.
 */
#include "game/foundation/game.h"

#include "engine/platform/platform.h"
#include "engine/runtime/runtime.h"
#include "game/foundation/mobile_input_service.h"
#include "game/foundation/standalone_input_service.h"

namespace CodeBase::Infrastructure {

Game::Game(engine::Runtime& runtime) {
    RegisterInputService(runtime);
}

void Game::RegisterInputService(engine::Runtime& runtime) {
    engine::Input& input = runtime.GetInput();
    // Decided at run time, so both services are compiled into every build.
    if (runtime.GetPlatform().IsDevelopmentBuild()) {
        InputService = std::make_shared<Services::Input::StandaloneInputService>(input);
    } else {
        InputService = std::make_shared<Services::Input::MobileInputService>(input);
    }
}

}  // namespace CodeBase::Infrastructure
