// Registers every engine component type with the scene-file registry.
// Call once at start-up (the app and test main do).
#pragma once

namespace engine {

void RegisterEngineTypes();

// One per module, each in its module's <module>_types.cpp.
void RegisterGraphicsTypes();
void RegisterPhysicsTypes();
void RegisterNavigationTypes();
void RegisterAnimationTypes();
void RegisterUiTypes();

}  // namespace engine
