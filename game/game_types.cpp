#include "game/game_types.h"

#include "engine/scene/fields.h"
#include "game/foundation/game_bootstrapper.h"
#include "game/foundation/game_wallet.h"

namespace game {

void RegisterGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;

    auto& r = engine::ComponentRegistry::Global();
    r.Register<CodeBase::Infrastructure::GameBootstrapper>("GameBootstrapper");

    Tidyrow::Scripts::Wallet::GameWallet::RegisterStartupHook();
}

}  // namespace game
