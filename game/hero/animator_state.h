/*
 * Numbers the hero's animation states and specialises the engine's EnumNames with a text for each.
 */
#pragma once

#include "engine/core/fields.h"

namespace CodeBase::Hero {

enum class AnimatorState { Unknown = 0, Idle = 1, Attack = 2, Walking = 3, Died = 4 };

}  // namespace CodeBase::Hero

template <>
struct engine::EnumNames<CodeBase::Hero::AnimatorState> {
    using S = CodeBase::Hero::AnimatorState;
    // A state added to the enum needs its pair here as well, since this array is written by hand.
    static constexpr std::pair<S, const char*> kNames[] = {{S::Unknown, "Unknown"},
                                                           {S::Idle, "Idle"},
                                                           {S::Attack, "Attack"},
                                                           {S::Walking, "Walking"},
                                                           {S::Died, "Died"}};
};
