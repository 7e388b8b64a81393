#pragma once

#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"

namespace engine {
class AsyncLoad;
}

namespace Tidyrow::Scripts::Scenes {

// The loading scene: picks the level to continue with from the saved
// progress, loads it asynchronously and shows how far the load is.
class Loader : public engine::Behaviour {
public:
    engine::ProgressBar* loadingImage = nullptr;  // range 0 to 100
    engine::Text* loadingText = nullptr;
    engine::Image* loadingCircle = nullptr;  // turns with the progress

    // The percentage text of a load's progress (0 to 1): whole numbers, halves
    // away from zero, then " %" ("90 %" at 0.904).
    static std::string PercentText(float progress);

    static void Describe(engine::Fields<Loader>& f) {
        f.Add("loadingImage", &Loader::loadingImage)
            .Required()
            .About("the loading bar, 0 to 100")
            .Add("loadingText", &Loader::loadingText)
            .Required()
            .About("label showing the loading per cent")
            .Add("loadingCircle", &Loader::loadingCircle)
            .Required()
            .About("a spinner that turns with the progress")
            .NeedsLaterScenes("the levels to load");
    }

protected:
    void Start() override;

private:
    engine::Routine LoadScene();
    // The build index to load; 0 when the build has no level to load.
    int PickLevel();
    void ShowProgress(float progress);

    std::shared_ptr<engine::AsyncLoad> _load;
};

}  // namespace Tidyrow::Scripts::Scenes
