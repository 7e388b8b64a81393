#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"

namespace Tidyrow::Scripts::LevelFinisher {

// Hides what the scene lists once the level is finished (the play's own
// interface: the header, the gauge, the joystick hints).
class LevelEnd : public engine::Behaviour {
public:
    std::vector<engine::SceneObject*> toDisableWhenEnd;

    static void Describe(engine::Fields<LevelEnd>& f) {
        f.Add("toDisableWhenEnd", &LevelEnd::toDisableWhenEnd)
            .About("objects switched off, in this order, when the level is finished");
    }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnLevelFinished();

    engine::Subscription _onLevelFinished;
};

}  // namespace Tidyrow::Scripts::LevelFinisher
