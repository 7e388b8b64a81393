#pragma once

#include <memory>

#include "game/foundation/i_input_service.h"

namespace engine {
class Runtime;
}

namespace CodeBase::Infrastructure {

// Chooses, once per bootstrap, the input service of the whole run.
class Game {
public:
    explicit Game(engine::Runtime& runtime);

    // Shared, so a hero that took the service keeps it alive if a later
    // bootstrap replaces it.
    static inline std::shared_ptr<Services::Input::IInputService> InputService;

private:
    static void RegisterInputService(engine::Runtime& runtime);
};

}  // namespace CodeBase::Infrastructure
