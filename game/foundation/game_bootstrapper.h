#pragma once

#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "game/foundation/game.h"

namespace CodeBase::Infrastructure {

// Creates the Game when created, and lives for the whole run.
class GameBootstrapper : public engine::Behaviour {
public:
    static void Describe(engine::Fields<GameBootstrapper>&) {}

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::unique_ptr<Game> _game;
    std::weak_ptr<Services::Input::IInputService> _service;
};

}  // namespace CodeBase::Infrastructure
