#include "game/level_end/level_end.h"

#include "engine/core/scene_object.h"
#include "game/progress/level_progress.h"

namespace Tidyrow::Scripts::LevelFinisher {

TIDYROW_COMPONENT(LevelEnd);

void LevelEnd::Awake() {
    _onLevelFinished =
        Observer::LevelProgress::OnLevelFinished.Subscribe([this] { OnLevelFinished(); });
}

void LevelEnd::OnDestroy() {
    _onLevelFinished.Reset();
}

void LevelEnd::OnLevelFinished() {
    // An empty entry (a list written with a null) has nothing to hide.
    for (engine::SceneObject* o : toDisableWhenEnd)
        if (o) o->SetActive(false);
}

}  // namespace Tidyrow::Scripts::LevelFinisher
