#pragma once

#include "engine/animation/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"

namespace Tidyrow::Scripts::LevelFinisher {

// A guest who comes to see the finished plot: at the level's end it walks
// and turns to its spot over moveTime, then goes back to idle.
class GuestStickman : public engine::Behaviour {
public:
    engine::Transform* target = nullptr;  // its position and rotation are the guest's end pose
    float moveTime = 7.0f;                // seconds of the walk and of the turn

    static inline const int Idle = engine::Animator::StringToHash("Idle");

    static void Describe(engine::Fields<GuestStickman>& f);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnLevelFinished();

    engine::Animator* _animator = nullptr;
    engine::Subscription _onLevelFinished;
};

}  // namespace Tidyrow::Scripts::LevelFinisher
