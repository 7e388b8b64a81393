// Loads one scene of the build list as soon as the scene holding it starts,
// asynchronously, optionally showing the progress on a bar. A loading scene
// made of data alone.
#pragma once

#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/ui/widgets.h"

namespace engine {

class AsyncLoad;

class LoadSceneOnStart : public Behaviour {
public:
    int buildIndex = 1;
    ProgressBar* progressBar = nullptr;  // optional

    static void Describe(Fields<LoadSceneOnStart>& f) {
        f.Add("buildIndex", &LoadSceneOnStart::buildIndex)
            .About("the scene to load, by its place in the build list (0 is the first)")
            .Add("progressBar", &LoadSceneOnStart::progressBar)
            .About("a bar showing how far the load is; none shows nothing");
    }

protected:
    void Start() override;
    void Update() override;

private:
    std::shared_ptr<AsyncLoad> _load;
};

}  // namespace engine
