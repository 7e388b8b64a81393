// Registers every game behaviour with the scene-file registry and the game's
// start-up hooks with the runtime. Call once at start-up.
#pragma once

namespace game {

void RegisterGameTypes();

}  // namespace game
