#include "game/game_types.h"

#include "engine/scene/fields.h"

namespace game {

void RegisterGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
}

}  // namespace game
