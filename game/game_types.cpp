/*
 * Registers the game's components and its state behaviour with the engine under text names, then
 * adds the wallet's start-up hook.
 */
#include "game/game_types.h"

#include "engine/animation/state_behaviour.h"
#include "engine/scene/fields.h"
#include "game/foundation/game_bootstrapper.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/header_view.h"
#include "game/hero/animator_state_reporter.h"
#include "game/hero/camera_follow.h"
#include "game/hero/hero_animator.h"
#include "game/hero/hero_move.h"

namespace game {

void RegisterGameTypes() {
    // Makes a repeated call harmless: it returns before registering a type or adding the wallet's
    // hook a second time.
    static bool done = false;
    if (done) return;
    done = true;

    auto& r = engine::ComponentRegistry::Global();
    // The string is the name a component is looked up by, so changing one breaks scenes that use
    // it.
    r.Register<CodeBase::Infrastructure::GameBootstrapper>("GameBootstrapper");
    r.Register<Tidyrow::Scripts::Wallet::HeaderView>("HeaderView");
    r.Register<CodeBase::Hero::HeroMove>("HeroMove");
    r.Register<CodeBase::Hero::HeroAnimator>("HeroAnimator");
    r.Register<Tidyrow::CodeBase::CameraLogic::CameraFollow>("CameraFollow");

    engine::StateBehaviourRegistry::Global().Register<CodeBase::Hero::AnimatorStateReporter>(
        "AnimatorStateReporter");

    Tidyrow::Scripts::Wallet::GameWallet::RegisterStartupHook();
}

}  // namespace game
