#include "game/level_end/loader.h"

#include <cmath>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/foundation/prefs_constants.h"

namespace Tidyrow::Scripts::Scenes {

TIDYROW_COMPONENT(Loader);

using Tidyrow::CodeBase::Infrastructure::PrefsConstants;

std::string Loader::PercentText(float progress) {
    return std::to_string(static_cast<long>(std::round(progress * 100.0f))) + " %";
}

void Loader::Start() {
    StartRoutine(LoadScene());
}

engine::Routine Loader::LoadScene() {
    co_await engine::WaitFrame{};
    int index = PickLevel();
    while (index >= 1) {
        _load = GetRuntime().Scenes().LoadSceneAsync(index);
        // Once the load is done the new scene replaces this one, and the routine with it.
        while (!_load->IsDone()) {
            ShowProgress(_load->Progress());
            co_await engine::WaitFrame{};
        }
        if (!_load->Failed()) co_return;
        // The level's file is bad (the load logged why): the first level is the
        // player's best way on; without it the loading screen stays.
        if (index == 1) {
            GetRuntime().GetLog().Error("the loading screen cannot load level 1 either; it stays");
            co_return;
        }
        GetRuntime().GetLog().Error(
            "the loading screen cannot load level {}; going on with level 1", index);
        index = 1;
    }
}

int Loader::PickLevel() {
    engine::Runtime& runtime = GetRuntime();
    engine::Prefs& prefs = runtime.GetPrefs();
    engine::Log& log = runtime.GetLog();
    const int sceneCount = runtime.Scenes().SceneCount();
    if (sceneCount < 2) {
        log.Error("the build list holds no level ({} scene{}); the loading screen stays",
                  sceneCount, sceneCount == 1 ? "" : "s");
        return 0;
    }
    const int level = prefs.GetInt(PrefsConstants::CurrentLevel, 1);
    const int gameDone = prefs.GetInt(PrefsConstants::Gamedone, 0);
    if (gameDone != 0 && gameDone != 1)
        log.Error("the saved \"GD\" is {}; only 1 counts as a finished game", gameDone);

    int index = level;
    // "LVL" + 1, not "LVL": the saved last level is not replayed but drawn at random.
    if (static_cast<int64_t>(level) + 1 >= sceneCount || gameDone == 1) {
        index = runtime.GetRandom().Range(1, sceneCount);
    } else if (level < 1) {
        log.Error("the saved \"LVL\" is {}, which names no level; starting at level 1", level);
        index = 1;
    }
    return index;
}

void Loader::ShowProgress(float progress) {
    loadingText->SetText(PercentText(progress));
    loadingImage->SetValue(progress * 100.0f);
    if (progress != 0.0f)
        loadingCircle->GetTransform().SetRotation(
            engine::EulerDegrees({0.0f, 0.0f, 360.0f / progress}));
}

}  // namespace Tidyrow::Scripts::Scenes
