// The smallest plot that shows the carrying loop, built from code: the hero
// (mover, animator with the shipped controller, the detection volume and the
// stack on his back), pieces of trash, placeholders, the gauge and the
// upgrade panel. Each maker builds its object switched off, sets its fields
// and then switches it on, as a scene load would.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/core/scene.h"
#include "engine/graphics/particle_burst.h"
#include "engine/physics/collider.h"
#include "engine/platform/haptics.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/widgets.h"
#include "game/collectables/collectable_trash.h"
#include "game/collectables/single_place_holder.h"
#include "game/foundation/game_wallet.h"
#include "game/inventory/collectables_detection.h"
#include "game/inventory/inventory.h"
#include "game/inventory/inventory_fullness.h"
#include "game/upgrades/upgrade_main.h"
#include "support/hero_plot.h"

namespace carry_fixture {

using Tidyrow::Scripts::Collectables::CollectableTrash;
using Tidyrow::Scripts::Collectables::CollectableTypes;
using Tidyrow::Scripts::Environment::SinglePlaceHolder;
using Tidyrow::Scripts::Inventory::CollectablesDetection;
using Tidyrow::Scripts::Inventory::Inventory;
using Tidyrow::Scripts::Inventory::InventoryFullness;
using Tidyrow::Scripts::Upgrades::UpgradeMain;

// Handles to what BuildHero made. They are plain pointers that free nothing, so they must not be
// used once the runtime's scene is gone.
struct Hero {
    hero_fixture::Plot plot;
    engine::Animator* animator = nullptr;
    engine::SceneObject* carry = nullptr;  // the detection volume
    CollectablesDetection* detection = nullptr;
    Inventory* inventory = nullptr;
};

// The hero at `start`, his detection a sphere of `reach` around his middle.
inline Hero BuildHero(testing_support::TestRuntime& rt, engine::Vec3 start = {0, 0, 0},
                      float reach = 0.8f, int capacity = 30) {
    Hero hero;
    // The plot's hero comes back already switched on, so the animator joins a live object, while
    // the carry and stack objects below are still built switched off.
    hero.plot = hero_fixture::BuildPlot(rt, 50.0f, start);
    engine::SceneObject& body = *hero.plot.hero;
    hero.animator = &body.AddComponent<engine::Animator>();
    engine::Problems problems;
    auto controller =
        rt->Scenes().GetAssets().Get<engine::AnimatorController>("controllers/hero.json", problems);
    // An expectation rather than an assertion, because gtest's fatal assertions cannot be used in
    // a function that returns a value. After a failed load the build goes on with a null
    // controller, and the test is marked as failed with the first problem's text.
    EXPECT_NE(controller, nullptr) << (problems.empty() ? "" : problems[0].ToString());
    hero.animator->SetController(controller);

    engine::Scene& scene = rt.Scene();
    engine::SceneObject& carry = scene.CreateObject("Carry", &body, false);
    // The same 0.9 as the mover's centre in BuildPlot. With the default reach of 0.8 the sphere
    // spans heights from 0.1 to 1.7 above the hero's feet.
    carry.GetTransform().SetLocalPosition({0.0f, 0.9f, 0.0f});
    auto& volume = carry.AddComponent<engine::SphereCollider>();
    volume.SetRadius(reach);
    volume.SetIsTrigger(true);
    // The stack hangs from the body and not from the detection volume, half a unit behind the
    // hero, so the two can be moved or switched separately.
    engine::SceneObject& stack = scene.CreateObject("Stack", &body, false);
    stack.GetTransform().SetLocalPosition({0.0f, 1.0f, -0.5f});
    hero.inventory = &stack.AddComponent<Inventory>();
    hero.inventory->_cameraFollow = hero.plot.follow;
    hero.inventory->animator = hero.animator;
    hero.inventory->inventoryCapacity = capacity;
    // The inventory is switched on before the detection that points to it, so whatever the
    // detection does on waking finds an inventory that has its capacity, animator and camera.
    stack.SetActive(true);
    hero.detection = &carry.AddComponent<CollectablesDetection>();
    hero.detection->inventory = hero.inventory;
    carry.SetActive(true);
    hero.carry = &carry;
    return hero;
}

// One piece of trash with its two views and its trigger, so that a test can check which view shows
// or change the volume without searching the scene.
struct Trash {
    engine::SceneObject* object = nullptr;
    CollectableTrash* trash = nullptr;
    engine::SceneObject* lying = nullptr;
    engine::SceneObject* carried = nullptr;
    engine::SphereCollider* volume = nullptr;
};

// A piece of trash at `position` with a trigger volume, its two views children of it.
inline Trash MakeTrash(testing_support::TestRuntime& rt, const std::string& id,
                       engine::Vec3 position, int price = 5, float diameter = 1.0f,
                       CollectableTypes type = CollectableTypes::Trash) {
    engine::Scene& scene = rt.Scene();
    Trash t;
    t.object = &scene.CreateObject(id, nullptr, false);
    // The id is set to the name as well, so a test can look the piece up by the string it passed
    // in. Pieces in one scene therefore need different ids.
    t.object->SetId(id);
    t.object->GetTransform().SetPosition(position);
    t.volume = &t.object->AddComponent<engine::SphereCollider>();
    t.volume->SetRadius(0.4f);
    t.volume->SetIsTrigger(true);
    // Both views exist before the component is added and are linked to it before the object wakes.
    // They are children, so they move with the piece.
    t.lying = &scene.CreateObject("Lying", t.object);
    t.carried = &scene.CreateObject("Carried", t.object);
    // Half size sets the carried view apart from the lying one, whose scale is left as created.
    t.carried->GetTransform().SetLocalScale({0.5f, 0.5f, 0.5f});
    t.trash = &t.object->AddComponent<CollectableTrash>();
    t.trash->defaultView = t.lying;
    t.trash->pickUpView = t.carried;
    t.trash->scaleAnimationTime = 0.1f;
    t.trash->sellPrice = price;
    t.trash->collectableDiameter = diameter;
    t.trash->collectableType = type;
    // Last on purpose: price, diameter and type are all in place when the component first runs.
    t.object->SetActive(true);
    return t;
}

// A placeholder of type P (built inactive, so its fields are set before it wakes)
// with a box trigger of `size` at `position`.
template <class P>
P& MakePlaceHolder(testing_support::TestRuntime& rt, const std::string& id, engine::Vec3 position,
                   CollectableTypes type, engine::Vec3 size = {1.5f, 2.0f, 1.5f},
                   bool activate = true) {
    engine::SceneObject& object = rt.Scene().CreateObject(id, nullptr, false);
    object.SetId(id);
    object.GetTransform().SetPosition(position);
    auto& box = object.AddComponent<engine::BoxCollider>();
    box.SetSize(size);
    box.SetIsTrigger(true);
    P& placeHolder = object.AddComponent<P>();
    placeHolder.type = type;
    // With activate false the object stays off, so the caller can fill in fields that only its own
    // P has and then switch it on. MakeZone in the progress plot does this for its piles.
    if (activate) object.SetActive(true);
    return placeHolder;
}

// The gauge's component together with the widgets it drives, for reading back what the player
// would see.
struct Gauge {
    InventoryFullness* fullness = nullptr;
    engine::SceneObject* badge = nullptr;
    engine::ProgressBar* bar = nullptr;
    engine::Text* text = nullptr;
};

// Builds a canvas holding the badge, the bar and the text, then links them to an InventoryFullness
// on the canvas itself. The inventory is passed by reference and its address kept, so it has to
// outlive the gauge.
inline Gauge MakeGauge(testing_support::TestRuntime& rt, Inventory& inventory,
                       float fillSeconds = 0.2f) {
    engine::Scene& scene = rt.Scene();
    Gauge g;
    engine::SceneObject& root = scene.CreateObject("Gauge", nullptr, false);
    root.AddComponent<engine::Canvas>();
    // Created switched off, unlike the bar and the text, and nothing in this function switches it
    // on.
    engine::SceneObject& badge = scene.CreateObject("Full Badge", &root, false);
    auto& image = badge.AddComponent<engine::Image>();
    engine::SceneObject& bar = scene.CreateObject("Bar", &root);
    g.bar = &bar.AddComponent<engine::ProgressBar>();
    engine::SceneObject& text = scene.CreateObject("Fullness Text", &root);
    text.SetId("fullnessText");
    g.text = &text.AddComponent<engine::Text>();
    g.fullness = &root.AddComponent<InventoryFullness>();
    g.fullness->inventory = &inventory;
    g.fullness->inventoryFullImage = &image;
    g.fullness->inventoryFullnessSlider = g.bar;
    g.fullness->inventoryFullnessText = g.text;
    g.fullness->sliderFillAnimationTime = fillSeconds;
    root.SetActive(true);
    // Tests get the badge's object, while the component was given the image on it.
    g.badge = &badge;
    return g;
}

// The three widgets of one upgrade: what is pressed, what shows the price and what shows the
// progress.
struct Row {
    engine::Button* button = nullptr;
    engine::Text* price = nullptr;
    engine::ProgressBar* bar = nullptr;
};

// The shop with its rows, named by what each upgrade changes. A test presses a row's button and
// reads that row's text and bar.
struct Panel {
    UpgradeMain* shop = nullptr;
    Row speed, capacity, spawnTime, spawnCount;
};

// The upgrade panel with its four rows; `tune` may change the shop's values before it wakes.
template <class Tune>
Panel MakePanel(testing_support::TestRuntime& rt, Inventory& inventory, Tune tune) {
    engine::Scene& scene = rt.Scene();
    Panel p;
    engine::SceneObject& root = scene.CreateObject("Upgrade Panel", nullptr, false);
    root.AddComponent<engine::Canvas>();
    // Each row has an object of its own, so the child names Button, Price and Bar can repeat in
    // all four rows.
    auto row = [&](const char* name) {
        Row r;
        engine::SceneObject& o = scene.CreateObject(name, &root);
        r.button = &scene.CreateObject("Button", &o).AddComponent<engine::Button>();
        r.price = &scene.CreateObject("Price", &o).AddComponent<engine::Text>();
        r.bar = &scene.CreateObject("Bar", &o).AddComponent<engine::ProgressBar>();
        return r;
    };
    p.speed = row("Speed");
    p.capacity = row("Capacity");
    p.spawnTime = row("Spawn Time");
    p.spawnCount = row("Spawn Count");
    p.shop = &root.AddComponent<UpgradeMain>();
    UpgradeMain& s = *p.shop;
    s.inventory = &inventory;
    s.speedBtn = p.speed.button, s.speedText = p.speed.price, s.speedProgressSlider = p.speed.bar;
    s.inventoryCapacityBtn = p.capacity.button, s.inventoryCapacityText = p.capacity.price,
    s.inventoryProgressSlider = p.capacity.bar;
    // The names differ from here on: the shop's propsSpawn fields belong to the spawnTime row, and
    // its propsCount fields to the spawnCount row.
    s.propsSpawnBtn = p.spawnTime.button, s.propsSpawnText = p.spawnTime.price,
    s.propsSpawnSlider = p.spawnTime.bar;
    s.propsCountBtn = p.spawnCount.button, s.propsCountText = p.spawnCount.price,
    s.propsCountSlider = p.spawnCount.bar;
    // Runs after the wiring, so it may replace any value set above, and before the switch-on, so
    // the shop already sees the tuned values when it wakes.
    tune(s);
    root.SetActive(true);
    return p;
}
// For tests content with the shop's own values: the same panel with a tune that does nothing.
inline Panel MakePanel(testing_support::TestRuntime& rt, Inventory& inventory) {
    return MakePanel(rt, inventory, [](UpgradeMain&) {});
}

// The static game state a test must not inherit from the one before.
class CarryTest : public testing::Test {
protected:
    // The wallet is reset on both sides of a test: here in case an earlier test outside this
    // fixture left money behind, and in the destructor so that nothing is passed on.
    CarryTest() { Tidyrow::Scripts::Wallet::GameWallet::ResetForTests(); }
    // Members of a derived fixture are destroyed before this body runs, so a runtime held there is
    // already gone when the static input service is dropped.
    ~CarryTest() override {
        CodeBase::Infrastructure::Game::InputService.reset();
        Tidyrow::Scripts::Wallet::GameWallet::ResetForTests();
    }
};

}  // namespace carry_fixture
