/*
 * Registers the animator component in the global registry under "Animator".
 */
#include "engine/animation/animator.h"
#include "engine/scene/engine_types.h"

namespace engine {

void RegisterAnimationTypes() { ComponentRegistry::Global().Register<Animator>("Animator"); }

}  // namespace engine
