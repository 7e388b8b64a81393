/*
 * Turns the saved progress into the look of the zones, and a zone press into a level load. Start
 * does the drawing in one pass over mapZones, so the list has to be complete before it runs; a
 * LevelEndMapZones fills it from its Awake. Both methods read the saved level with a default of 1,
 * so a new player is treated as having level 1 saved. LoadLevelByIndex writes the progress and the
 * wallet first and only then asks for the scene.
 */
#include "game/level_end/level_end_map.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/prefs_constants.h"

namespace Tidyrow::Scripts::LevelFinisher {

TIDYROW_COMPONENT(LevelEndMap);

using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::Scripts::Wallet::GameWallet;

void LevelEndMap::MapZone::Describe(engine::Fields<MapZone>& f) {
    f.Add("buttonImage", &MapZone::buttonImage)
        .Required()
        .About("the zone button's face; a locked zone shows the map's lockedButtonSprite")
        .Add("placeIcon", &MapZone::placeIcon)
        .Required()
        .About("the picture of the place; a locked zone shows placeIconLocked")
        .Add("unlockedMapZone", &MapZone::unlockedMapZone)
        .Required()
        .About(
            "the unlocked overlay, shown on zones up to the saved level; its object carries the "
            "zone's Button")
        .Add("placeIconLocked", &MapZone::placeIconLocked)
        .About("the place's picture while the zone is locked")
        .Add("newSign", &MapZone::newSign)
        .Required()
        .About("the marker of the level to play next, shaking; hidden on the other zones");
}

void LevelEndMap::Describe(engine::Fields<LevelEndMap>& f) {
    // The list has its own reader so that an empty array in the scene is reported as a load error.
    // Start tests for emptiness again, since the list is also filled by code.
    f.AddCustom("mapZones", "list of MapZone (at least one)",
                [](LevelEndMap& map, const engine::Json& v, engine::LoadContext& ctx) {
                    engine::FieldTraits<std::vector<MapZone>>::Read(map.mapZones, v, ctx);
                    if (v.is_array() && v.empty()) ctx.Error("a map needs at least one zone");
                })
        .Writes(&LevelEndMap::mapZones)
        .About(
            "the zones, one per level in build order, zone i bound to build index i + 1; a "
            "LevelEndMapZones makes them for the levels the list leaves out")
        .Add("progressBar", &LevelEndMap::progressBar)
        .Required()
        .About("fills to the saved level, out of the number of zones")
        .Add("lockedButtonSprite", &LevelEndMap::lockedButtonSprite)
        .About("the button face of a locked zone")
        .Operation("LoadLevelByIndex", &LevelEndMap::LoadLevelByIndex);
}

void LevelEndMap::Start() {
    engine::Log& log = GetRuntime().GetLog();
    int level = GetRuntime().GetPrefs().GetInt(PrefsConstants::CurrentLevel, 1);
    // 0 passes this test: zone 0 is then the new one and the bar aims at 0.
    if (level < 0) {
        log.Error("LevelEndMap on '{}': the saved \"LVL\" is {}; the map shows level 1",
                  Object().Name(), level);
        level = 1;
    }
    if (mapZones.empty()) log.Error("LevelEndMap on '{}': the map has no zones", Object().Name());

    engine::Tweens& tweens = GetRuntime().GetTweens();
    // The range is set before the tween that runs in it. With 5 zones and saved level 2 the bar
    // ends at 2 of 5.
    progressBar->SetMaxValue(static_cast<float>(mapZones.size()));
    tweens.ProgressValue(*progressBar, static_cast<float>(level), kBarSeconds);

    for (size_t i = 0; i < mapZones.size(); ++i) {
        const MapZone& zone = mapZones[i];
        // All four parts are dereferenced below, so a zone lacking one is skipped whole, its
        // button included, and the loop goes on with the next.
        if (!zone.buttonImage || !zone.placeIcon || !zone.unlockedMapZone || !zone.newSign) {
            log.Error(
                "LevelEndMap on '{}': zone {} lacks one of its pictures or its marker; it is left "
                "as it is",
                Object().Name(), i);
            continue;
        }
        engine::Button* button = zone.unlockedMapZone->Object().GetComponent<engine::Button>();
        if (!button)
            log.Error("LevelEndMap on '{}': zone {} has no Button on '{}'", Object().Name(), i,
                      zone.unlockedMapZone->Object().Name());
        // Off first, and on again only in the branch for the new zone: zones already passed look
        // open but cannot be pressed.
        if (button) button->SetEnabled(false);
        // Zone i stands for build index i + 1, so the zone at i == level is the level after the
        // saved one. Saved level 2 with 5 zones: 0 and 1 are open, 2 is open and new (build index
        // 3), 3 and 4 are locked. Saved level 5 opens all five and marks none as new.
        if (static_cast<long long>(i) <= level) {
            zone.unlockedMapZone->SetEnabled(true);
            if (static_cast<long long>(i) == level) {
                zone.newSign->SetActive(true);
                if (button) button->SetEnabled(true);
                tweens
                    .ShakeRotation(zone.newSign->GetTransform(), kShakeSeconds,
                                   engine::Vec3(kShakeStrengthDegrees), kShakeVibrato,
                                   kShakeRandomness, true)
                    .SetEase(engine::Ease::Linear)
                    .SetLoops(-1, engine::LoopType::Restart);
            }
        } else {
            zone.unlockedMapZone->SetEnabled(false);
            // The images' own sprites are overwritten and not kept, so drawing the zone again with
            // a higher level would not bring its open look back.
            zone.buttonImage->sprite = lockedButtonSprite.path;
            zone.placeIcon->sprite = zone.placeIconLocked.path;
            zone.newSign->SetActive(false);
        }
    }
}

void LevelEndMap::LoadLevelByIndex(int index) {
    // A press during a running load is dropped before anything is saved. Once that load is done,
    // even if it failed, the next press counts.
    if (_load && !_load->IsDone()) return;
    engine::Runtime& runtime = GetRuntime();
    engine::SceneManager& scenes = runtime.Scenes();
    // Build index 0 is the loading screen, not a level. With 4 scenes in the build, 1 to 3 pass.
    if (index < 1 || index >= scenes.SceneCount()) {
        runtime.GetLog().Error(
            "LevelEndMap on '{}': build index {} names no level ({} scenes in the build); the "
            "map stays",
            Object().Name(), index, scenes.SceneCount());
        return;
    }
    engine::Prefs& prefs = runtime.GetPrefs();
    // The money and the level reach the disk together, as when going on from the win screen.
    prefs.Batch([&] {
        // The saved level only goes up here: choosing 3 with 2 saved stores 3, choosing 3 with 5
        // saved leaves 5.
        if (prefs.GetInt(PrefsConstants::CurrentLevel, 1) < index)
            prefs.SetInt(PrefsConstants::CurrentLevel, index);
        GameWallet::SaveWallet(prefs);
    });
    // Kept in the member because the test at the top of this method depends on it. The batch above
    // is not undone if the load fails.
    _load = scenes.LoadSceneAsync(index);
}

}  // namespace Tidyrow::Scripts::LevelFinisher
