/*
 * Runs the end of a level from the finish event to the win screen or the next scene. The event
 * takes the hero from the player's control and sends him to the viewpoint by navigation, while a
 * routine polls his distance. Arriving or running out of time both lead to Arrive, which sends the
 * level report and schedules WinDecision. That either opens the win screen or saves progress and
 * loads a random level.
 */
#include "game/level_end/hero_anim_end.h"

#include <cstdint>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "engine/tween/tweens.h"
#include "game/analytics/analytics_reports.h"
#include "game/checked_fields.h"
#include "game/foundation/feedback.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/prefs_constants.h"
#include "game/progress/level_progress.h"

namespace Tidyrow::Scripts::LevelFinisher {

TIDYROW_COMPONENT(HeroAnimEnd);

using Tidyrow::CodeBase::Infrastructure::PrefsConstants;

void HeroAnimEnd::Describe(engine::Fields<HeroAnimEnd>& f) {
    f.Add("levelWinCanvas", &HeroAnimEnd::levelWinCanvas)
        .Required()
        .About(
            "the win screen, inactive during play; opened a second after the hero reaches the "
            "viewpoint")
        .Add("playerTargetPosition", &HeroAnimEnd::playerTargetPosition)
        .Required()
        .About("the viewpoint the hero walks to when the level is finished")
        .Add("navMeshAgent", &HeroAnimEnd::navMeshAgent)
        .Required()
        .About("the hero's NavAgent; the hero is the object it moves")
        .Add("heroMove", &HeroAnimEnd::heroMove)
        .Required()
        .About("the hero's HeroMove, switched off for the walk")
        .Add("heroAnimator", &HeroAnimEnd::heroAnimator)
        .Required()
        .About("the hero's HeroAnimator, switched off for the walk");
    game::AddNonNegative(f, "walkTimeLimit", &HeroAnimEnd::walkTimeLimit);
    f.About(
        "seconds the hero may walk to the viewpoint; past them (a viewpoint he cannot reach) the "
        "level end "
        "goes on where he stands, with a logged error");
}

void HeroAnimEnd::Awake() {
    // The animator is looked up on the agent's object, since this component may sit on another
    // one. It may be null, so each later use checks it.
    _animator = navMeshAgent->Object().GetComponent<engine::Animator>();
    if (!_animator)
        GetRuntime().GetLog().Error(
            "HeroAnimEnd on '{}': '{}' has no Animator; the hero walks without animation",
            Object().Name(), navMeshAgent->Object().Name());
    _onLevelFinished =
        Observer::LevelProgress::OnLevelFinished.Subscribe([this] { OnLevelFinished(); });
}

void HeroAnimEnd::OnDestroy() {
    _onLevelFinished.Reset();
}

void HeroAnimEnd::OnLevelFinished() {
    // Set once for the whole walk; Arrive puts it back to 0.
    if (_animator) _animator->SetFloat(Walking, kWalkingWhileLed);
    heroMove->SetEnabled(false);
    heroAnimator->SetEnabled(false);
    // The agent walks the hero; it is switched on only now so that it never
    // pulls at him while the joystick steers.
    navMeshAgent->SetEnabled(true);
    // A refused destination is only logged. The routine below starts all the same, so a hero who
    // stands still away from the viewpoint waits out walkTimeLimit and the level end still
    // follows.
    if (!navMeshAgent->SetDestination(playerTargetPosition->Position()))
        GetRuntime().GetLog().Error(
            "HeroAnimEnd on '{}': no path to the viewpoint '{}' (off the navigation mesh, "
            "or the hero is); the level end goes on after {} s",
            Object().Name(), playerTargetPosition->Object().Name(), walkTimeLimit);
    StartRoutine(CheckIfOnTarget());
}

// Distance is tested before time, so a hero already at the viewpoint arrives without waiting, and
// one who gets there during the last interval does not count as late. The waited time is a sum of
// check intervals, not a clock reading, so the limit is in effect rounded up to a whole interval:
// if the interval were 0.5 s, a limit of 1.2 s would end the walk after three waits, at 1.5 s.
engine::Routine HeroAnimEnd::CheckIfOnTarget() {
    const engine::Transform& hero = navMeshAgent->GetTransform();
    float waited = 0.0f;
    while (glm::length(hero.Position() - playerTargetPosition->Position()) > kArrivalDistance) {
        if (waited >= walkTimeLimit) {
            GetRuntime().GetLog().Error(
                "HeroAnimEnd on '{}': the hero did not reach the viewpoint '{}' within {} s "
                "({:.2f} m short); the "
                "level end goes on where he stands",
                Object().Name(), playerTargetPosition->Object().Name(), walkTimeLimit,
                glm::length(hero.Position() - playerTargetPosition->Position()));
            // Drops the route so that the agent does not go on leading the hero during the
            // celebration.
            navMeshAgent->ResetPath();
            break;
        }
        co_await engine::WaitSeconds{kCheckIntervalSeconds};
        waited += kCheckIntervalSeconds;
    }
    Arrive();
}

// Reached once per walk, whether the hero arrived or timed out, so the report goes out in both
// cases and before the choice of what comes next.
void HeroAnimEnd::Arrive() {
    if (_animator) {
        _animator->SetFloat(Walking, 0.0f);
        _animator->SetTrigger(Excited);
    }
    Menu::SendLevelCompleteReport(GetRuntime());
    // Unscaled time keeps the delay running at its real length even if the game's time scale is
    // slowed or zero.
    GetRuntime().GetTweens().DelayedCall(
        Object(), kWinDelaySeconds, [this] { WinDecision(); }, /*unscaled=*/true);
}

void HeroAnimEnd::WinDecision() {
    engine::Runtime& runtime = GetRuntime();
    engine::Prefs& prefs = runtime.GetPrefs();
    engine::SceneManager& scenes = runtime.Scenes();
    engine::Log& log = runtime.GetLog();
    const int sceneCount = scenes.SceneCount();
    // A missing entry reads as 0, a game not yet finished. Other values than 0 and 1 are logged
    // and then treated like 0.
    const int gameDone = prefs.GetInt(PrefsConstants::Gamedone, 0);
    if (gameDone != 0 && gameDone != 1)
        log.Error("HeroAnimEnd: the saved \"GD\" is {}; only 1 counts as a finished game",
                  gameDone);

    // The win screen opens while the game is unfinished and this is not the last scene. With 5
    // scenes and a saved 0, build index 2 opens it, while index 4 goes on to the random load
    // below. Fewer than two scenes always open it, as the draw from 1 up would have nothing to
    // pick.
    if ((gameDone != 1 && scenes.ActiveSceneBuildIndex() != sceneCount - 1) || sceneCount < 2) {
        if (sceneCount < 2)
            log.Error(
                "HeroAnimEnd: the build list holds no level to go on to; the win screen opens "
                "instead");
        levelWinCanvas->SetActive(true);
        game::PlayFeedback(runtime, game::FeedbackMoment::WinScreen);
        OnWinScreenShown.Raise();
        return;
    }
    // With nothing saved, counting starts from level 1.
    int level = prefs.GetInt(PrefsConstants::CurrentLevel, 1);
    if (level < 0) {
        log.Error("HeroAnimEnd: the saved \"LVL\" is {}; counting on from level {}", level,
                  scenes.ActiveSceneBuildIndex());
        level = scenes.ActiveSceneBuildIndex();
    }
    // Past the last level "LVL" counts levels played; it stops at the top of its range.
    const int nextLevel = level == std::numeric_limits<int>::max() ? level : level + 1;
    // The level's money goes to disk with the level count, as when the player
    // goes on from the win screen: a crash in the next level keeps both.
    prefs.Batch([&] {
        prefs.SetInt(PrefsConstants::CurrentLevel, nextLevel);
        // From now on each level end skips the win screen and loads a random level, whichever
        // scene it happens in, as long as there are two scenes or more.
        prefs.SetInt(PrefsConstants::Gamedone, 1);
        Wallet::GameWallet::SaveWallet(prefs);
    });
    // Index 0 is left out of the draw: with 5 scenes it gives 1 to 4. The level just played can
    // come up again.
    scenes.LoadSceneAsync(runtime.GetRandom().Range(1, sceneCount));
}

}  // namespace Tidyrow::Scripts::LevelFinisher
