// The pieces of a level's progress, built from code: the level's bar with its
// text and done image, zones of placeholders with their observer and their
// panel (made from the shipped view template and icon table), and a record of
// what the progress announced.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/scene/asset_fields.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/template.h"
#include "engine/ui/widgets.h"
#include "game/collectables/multiple_place_holder.h"
#include "game/environment/level_environment.h"
#include "game/progress/collectables_observer.h"
#include "game/progress/level_progress.h"
#include "game/progress/observer_view.h"
#include "game/progress/observer_view_container.h"
#include "support/carry_plot.h"

namespace progress_fixture {

using carry_fixture::CollectableTypes;
using Tidyrow::Scripts::Environment::LevelEnvironment;
using Tidyrow::Scripts::Environment::MultiplePlaceHolder;
using Tidyrow::Scripts::Environment::PlaceHolder;
using Tidyrow::Scripts::Environment::SinglePlaceHolder;
using Tidyrow::Scripts::Observer::CollectablesObserver;
using Tidyrow::Scripts::Observer::LevelProgress;
using Tidyrow::Scripts::Observer::ObserverView;
using Tidyrow::Scripts::Observer::ObserverViewContainer;
using Tidyrow::Scripts::Observer::PropsIconsSO;

// The level's progress component with the widgets it writes to, for reading back what it shows.
struct Bar {
    LevelProgress* progress = nullptr;
    engine::ProgressBar* bar = nullptr;
    engine::Text* text = nullptr;
    engine::Image* done = nullptr;
};

// Both times are parameters so that a test knows how long to run before the bar and the done image
// have settled.
inline Bar MakeLevelProgress(testing_support::TestRuntime& rt, float barSeconds = 0.2f,
                             float imageSeconds = 0.1f) {
    engine::Scene& scene = rt.Scene();
    Bar b;
    engine::SceneObject& root = scene.CreateObject("Level Progress", nullptr, false);
    root.AddComponent<engine::Canvas>();
    b.bar = &scene.CreateObject("Progress Bar", &root).AddComponent<engine::ProgressBar>();
    b.text = &scene.CreateObject("Progress Text", &root).AddComponent<engine::Text>();
    engine::SceneObject& done = scene.CreateObject("Done Image", &root);
    // States the full scale outright, so a test of the image's animation has a known starting
    // size.
    done.GetTransform().SetLocalScale(engine::Vec3(1.0f));
    b.done = &done.AddComponent<engine::Image>();
    b.progress = &root.AddComponent<LevelProgress>();
    b.progress->trashProgressSlider = b.bar;
    b.progress->progressText = b.text;
    b.progress->doneImage = b.done;
    b.progress->progressAnimationTime = barSeconds;
    b.progress->imageAnimationTime = imageSeconds;
    // The canvas object carries the progress component too, so this one switch wakes it after its
    // widgets and times are set.
    root.SetActive(true);
    return b;
}

// One placeholder of a zone: its kind and, for a pile, the items it needs (0: a single spot).
struct Spot {
    // A kind alone gives a single spot; a kind with 3 gives a pile that needs three items.
    CollectableTypes kind;
    int needs = 0;
};

// A built zone. The placeholders stand in the order of the spots passed to MakeZone, so index 0 is
// the first spot.
struct Zone {
    CollectablesObserver* observer = nullptr;
    ObserverViewContainer* container = nullptr;
    engine::SceneObject* views = nullptr;  // the panel node the views go under
    std::vector<PlaceHolder*> placeHolders;
};

// Fills both the path and the asset, so the result is a complete reference. A failed load marks
// the test as failed but still returns, with an empty asset.
inline engine::DataRef<PropsIconsSO> LoadIcons(testing_support::TestRuntime& rt,
                                               const std::string& path = "data/props_icons.json") {
    engine::Problems problems;
    engine::DataRef<PropsIconsSO> icons;
    icons.path = path;
    icons.asset = rt->Scenes().GetAssets().Get<engine::DataAsset<PropsIconsSO>>(path, problems);
    EXPECT_TRUE(icons) << (problems.empty() ? "" : problems[0].ToString());
    return icons;
}

// A zone named `name` of the given spots, its panel made from the shipped templates.
inline Zone MakeZone(testing_support::TestRuntime& rt, const std::string& name,
                     const std::vector<Spot>& spots, engine::DataRef<PropsIconsSO> icons = {}) {
    engine::Scene& scene = rt.Scene();
    Zone z;
    engine::SceneObject& panel = scene.CreateObject(name + " Panel", nullptr, false);
    panel.AddComponent<engine::Canvas>().mode = engine::CanvasMode::World;
    z.views = &scene.CreateObject("Views", &panel);
    z.container = &panel.AddComponent<ObserverViewContainer>();
    // A caller may pass a table of its own; an unset reference falls back to the shipped one.
    z.container->propsIconsSo = icons ? icons : LoadIcons(rt);
    z.container->parent = &z.views->GetTransform();
    engine::Problems problems;
    z.container->observerView.path = "templates/zone_counter_view.json";
    z.container->observerView.asset =
        rt->Scenes().GetAssets().Get<engine::Template>(z.container->observerView.path, problems);
    EXPECT_TRUE(z.container->observerView) << (problems.empty() ? "" : problems[0].ToString());
    // The panel wakes before the placeholders and the observer, so the container has its template,
    // icons and parent by the time the observer uses it.
    panel.SetActive(true);

    int i = 0;
    for (const Spot& spot : spots) {
        // The index rises for both kinds of spot, so a zone named Yard gets Yard0, Yard1 and so on
        // without gaps. Two zones in one scene need different names to keep their ids apart.
        const std::string id = name + std::to_string(i++);
        // A single spot needs nothing more, so it is made switched on and the rest of the loop is
        // skipped.
        if (spot.needs == 0) {
            z.placeHolders.push_back(
                &carry_fixture::MakePlaceHolder<SinglePlaceHolder>(rt, id, {0, 0, 0}, spot.kind));
            continue;
        }
        // Passing false keeps the pile asleep until its particles, counter, look and number are
        // set; the size is given only to reach that last argument.
        auto& pile = carry_fixture::MakePlaceHolder<MultiplePlaceHolder>(
            rt, id, {0, 0, 0}, spot.kind, {1.5f, 2, 1.5f}, false);
        pile._particleSystem = &pile.Object().AddComponent<engine::ParticleBurst>();
        // The counter and the look are made without naming the pile as parent, so they do not
        // switch on and off with it.
        pile.observer = &scene.CreateObject(id + " counter");
        pile.placeViewGO = &scene.CreateObject(id + " look");
        pile.resourcesNecessaryNumber = spot.needs;
        pile.Object().SetActive(true);
        z.placeHolders.push_back(&pile);
    }
    // The observer comes last, when every placeholder in its list is set up and switched on.
    engine::SceneObject& zone = scene.CreateObject(name, nullptr, false);
    z.observer = &zone.AddComponent<CollectablesObserver>();
    z.observer->observerViewContainer = z.container;
    z.observer->zonePlaceHolders = z.placeHolders;
    zone.SetActive(true);
    return z;
}

// The counter texts of a zone's panel, in order.
inline std::vector<std::string> Texts(const Zone& z) {
    // Reads the labels afresh on each call, so a test calls it again after a change. An empty
    // panel gives an empty list.
    std::vector<std::string> out;
    for (const ObserverView* view : z.container->Views())
        out.push_back(view->counterText->GetText());
    return out;
}

// What the level's progress announced: the custom analytics events in order,
// and how often each of its outgoing events was raised.
struct Announcements {
    // In the order they were logged. Seen fills this from the trace, whereas the other fields are
    // filled as the events are raised.
    std::vector<std::string> stages;  // "ZONE_1_DONE", ...
    int environment = 0;
    std::vector<int> capacity;
    int finished = 0;
};

// Records from construction on, so it must exist before the action under test. The callbacks hold
// its address, so it must stay where it was built and not be copied or moved.
class Listener {
public:
    Listener() {
        // The flag is ignored: each raise counts, whatever value it carries.
        _env = LevelEnvironment::OnEnvironmentActivate.Subscribe([this](bool) {
            ++_seen.environment;
            _order.push_back("env");
        });
        _capacity = LevelProgress::OnChangeInventoryCapacity.Subscribe(
            [this](int v) { _seen.capacity.push_back(v); });
        _finished = LevelProgress::OnLevelFinished.Subscribe([this] {
            ++_seen.finished;
            _order.push_back("finished");
        });
    }
    // Works on a copy, so repeated calls do not pile up stages. These come from the runtime's
    // trace and may include events logged before this listener was built.
    Announcements Seen(testing_support::TestRuntime& rt) const {
        Announcements a = _seen;
        for (const auto& line : rt->GetTrace().Of("analytics"))
            if (line["event"] == "CustomEvent")
                a.stages.push_back(line["fields"]["name"].get<std::string>());
        return a;
    }
    // Holds "env" and "finished" in the order raised, to show which came first; capacity changes
    // are not part of it.
    const std::vector<std::string>& Order() const { return _order; }

private:
    Announcements _seen;
    std::vector<std::string> _order;
    // Declared last and so destroyed first, while the records that the callbacks write to still
    // exist.
    engine::Subscription _env, _capacity, _finished;
};

}  // namespace progress_fixture
