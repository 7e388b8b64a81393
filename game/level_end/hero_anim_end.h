#pragma once

#include "engine/animation/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/navigation/nav_agent.h"
#include "game/hero/hero_animator.h"
#include "game/hero/hero_move.h"

namespace Tidyrow::Scripts::LevelFinisher {

// At the level's end: takes the hero out of the player's hands, lets his
// navigation agent walk him to the viewpoint, and there plays his excited
// animation, reports the level complete and, a second later, opens the win
// screen or (once the game is done) goes on to a random level.
//
// It works on the object that `navMeshAgent` moves (the hero), so it may sit
// on the hero or on the level end's own object.
class HeroAnimEnd : public engine::Behaviour {
public:
    // The win screen has just opened (what makes it a moment listens: the dim, the confetti).
    static inline engine::Event<> OnWinScreenShown;

    engine::SceneObject* levelWinCanvas = nullptr;  // inactive during play
    engine::Transform* playerTargetPosition = nullptr;
    engine::NavAgent* navMeshAgent = nullptr;
    ::CodeBase::Hero::HeroMove* heroMove = nullptr;
    ::CodeBase::Hero::HeroAnimator* heroAnimator = nullptr;
    // Scaled seconds the walk may take before the level end goes on without him arriving.
    float walkTimeLimit = 20.0f;

    static inline const int Walking = engine::Animator::StringToHash("Walking");
    static inline const int Excited = engine::Animator::StringToHash("Excited");

    static constexpr float kArrivalDistance = 0.75f;
    static constexpr float kCheckIntervalSeconds = 0.25f;
    static constexpr float kWinDelaySeconds = 1.0f;  // unscaled
    static constexpr float kWalkingWhileLed = 5.0f;

    static void Describe(engine::Fields<HeroAnimEnd>& f);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnLevelFinished();
    engine::Routine CheckIfOnTarget();
    void Arrive();
    void WinDecision();

    engine::Animator* _animator = nullptr;
    engine::Subscription _onLevelFinished;
};

}  // namespace Tidyrow::Scripts::LevelFinisher
