/*
 * Scores every target against the focused one by splitting its offset into a part along the push
 * and a part across it, and returns the handle with the lowest score. Nothing is remembered
 * between calls.
 */
#include "engine/ui/focus.h"

#include <limits>

namespace engine {

ObjectHandle MoveFocus(std::span<const FocusTarget> targets, ObjectHandle from, Vec2 direction) {
    const FocusTarget* current = nullptr;
    for (const FocusTarget& t : targets)
        if (from && t.button == from) current = &t;
    const bool pushed = glm::length(direction) > 0.0f;
    if (!current) return pushed && !targets.empty() ? targets.back().button : ObjectHandle{};
    if (!pushed) return from;

    const Vec2 ahead = glm::normalize(direction);
    const Vec2 side(-ahead.y, ahead.x);
    const FocusTarget* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const FocusTarget& t : targets) {
        if (&t == current) continue;
        const Vec2 delta = t.centre - current->centre;
        const float forward = glm::dot(delta, ahead);
        const float across = std::abs(glm::dot(delta, side));
        // Within 60 degrees of the push: tan(60°) ≈ 1.732.
        if (forward <= 0.0f || across > 1.732f * forward) continue;
        // Sideways distance counts double: a button 100 ahead and 30 across scores 160 and loses
        // to one 150 straight ahead.
        const float score = forward + 2.0f * across;
        if (score < bestScore) {
            bestScore = score;
            best = &t;
        }
    }
    return best ? best->button : from;
}

}  // namespace engine
