#pragma once

#include <chrono>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"

namespace Tidyrow::Scripts::Scenes {

// In every level: reports the level's start, switches the tutorial on or
// off, and restarts the level or goes on to the next one.
class SceneLoader : public engine::Behaviour {
public:
    // A level number.
    engine::Event<int> Started;
    // A level number and the whole seconds spent in the level. Nothing raises
    // it, NextLevel included: the level end already sends the level-complete
    // report, and a relay listening here would send it a second time.
    engine::Event<int, int> Completed;
    // The build index of the restarted level.
    engine::Event<int> Restarted;

    engine::SceneObject* _tutorialMain = nullptr;  // may be left empty

    // Reloads the current level; no saved key changes.
    void RestartLevel();
    // Saves the wallet and goes on: the next level in order, or a random one once the game is done.
    void NextLevel();

    static void Describe(engine::Fields<SceneLoader>& f) {
        f.Add("_tutorialMain", &SceneLoader::_tutorialMain)
            .About(
                "the tutorial's object, on while the tutorial is still to be shown; empty: no "
                "tutorial")
            .Operation("RestartLevel", &SceneLoader::RestartLevel)
            .Operation("NextLevel", &SceneLoader::NextLevel);
    }

protected:
    void Awake() override;

private:
    void CheckForTutorial();

    std::chrono::system_clock::time_point _startLevelTime;
    bool _leaving = false;  // NextLevel asked for the next scene
};

}  // namespace Tidyrow::Scripts::Scenes
