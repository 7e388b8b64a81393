#include "game/level_end/scene_loader.h"

#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/analytics/analytics_reports.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/prefs_constants.h"

namespace Tidyrow::Scripts::Scenes {

TIDYROW_COMPONENT(SceneLoader);

using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::Scripts::Wallet::GameWallet;

void SceneLoader::Awake() {
    Menu::SendLevelStartReport(GetRuntime());
    _startLevelTime = GetRuntime().GetPlatform().Now();
    CheckForTutorial();
}

void SceneLoader::CheckForTutorial() {
    if (!_tutorialMain) return;
    _tutorialMain->SetActive(GetRuntime().GetPrefs().GetInt(PrefsConstants::TutorialActive, 1) ==
                             1);
}

void SceneLoader::RestartLevel() {
    engine::SceneManager& scenes = GetRuntime().Scenes();
    const int index = scenes.ActiveSceneBuildIndex();
    if (!Restarted.Empty()) Restarted.Raise(index);
    scenes.LoadScene(index);
}

void SceneLoader::NextLevel() {
    // A second tap before the next level is in would count the level twice.
    if (_leaving) return;
    engine::Runtime& runtime = GetRuntime();
    engine::Prefs& prefs = runtime.GetPrefs();
    engine::SceneManager& scenes = runtime.Scenes();
    engine::Log& log = runtime.GetLog();
    const int sceneCount = scenes.SceneCount();
    const int activeIndex = scenes.ActiveSceneBuildIndex();

    int next = -1;
    // The money and the level it was earned on reach the disk together: a crash
    // in between would let the level be played again for the same money.
    prefs.Batch([&] {
        GameWallet::SaveWallet(prefs);
        int level = prefs.GetInt(PrefsConstants::CurrentLevel, 1);
        const int gameDone = prefs.GetInt(PrefsConstants::Gamedone, 0);
        if (gameDone != 0 && gameDone != 1)
            log.Error("NextLevel: the saved \"GD\" is {}; only 1 counts as a finished game",
                      gameDone);
        if (level < 1) {
            log.Error(
                "NextLevel: the saved \"LVL\" is {}, which names no level; going on from level {}",
                level, activeIndex);
            level = activeIndex;
        }
        // The next scene in order must be in the build; past the last level the game is done.
        const bool lastOfBuild = activeIndex + 1 >= sceneCount;
        if (static_cast<int64_t>(level) + 1 >= sceneCount || gameDone == 1 || lastOfBuild) {
            if (lastOfBuild && !(static_cast<int64_t>(level) + 1 >= sceneCount || gameDone == 1))
                log.Error(
                    "NextLevel: the saved \"LVL\" is {}, but level {} is the last of the build; "
                    "the game is done",
                    level, activeIndex);
            prefs.SetInt(PrefsConstants::Gamedone, 1);
            prefs.SetInt(PrefsConstants::CurrentLevel, activeIndex + 1);
            if (sceneCount >= 2) next = runtime.GetRandom().Range(1, sceneCount);
        } else {
            prefs.SetInt(PrefsConstants::CurrentLevel, level + 1);
            next = activeIndex + 1;
        }
    });
    if (next < 1) {
        log.Error("NextLevel: the build list holds no level to go on to; the level stays");
        return;
    }
    _leaving = true;
    scenes.LoadSceneAsync(next);
}

}  // namespace Tidyrow::Scripts::Scenes
