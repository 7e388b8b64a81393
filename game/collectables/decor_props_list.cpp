/*
 * Holds the decorations that boxes draw from and builds copies of them. Awake prepares a pool per
 * entry, and MakeDecoration takes the copy from it when a box opens. Meanwhile a routine watches
 * the list, which the boxes shorten themselves, and switches the object off once it is empty.
 */
#include "game/collectables/decor_props_list.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/template_pool.h"

namespace Tidyrow::Scripts::Environment {

TIDYROW_COMPONENT(DecorPropsList);

void DecorPropsList::Describe(engine::Fields<DecorPropsList>& f) {
    f.Add("decorObjectsList", &DecorPropsList::decorObjectsList)
        .About(
            "the decorations still to hand out, each once, to the boxes opened; once all are "
            "out the list's object switches off");
}

void DecorPropsList::Awake() {
    for (DecorObjectsWithIndex& entry : decorObjectsList) {
        if (!entry.decorObj) continue;
        entry.prepared = std::make_shared<engine::TemplatePool>(GetRuntime(), Object().GetScene(),
                                                                entry.decorObj.asset);
        entry.prepared->Prewarm(1);
    }
}

engine::SceneObject& DecorPropsList::MakeDecoration(DecorObjectsWithIndex& entry,
                                                    engine::Transform& parent) {
    // Covers an entry that got no pool in Awake, for instance one added later; its copy is then
    // built on the spot.
    if (!entry.prepared)
        entry.prepared = std::make_shared<engine::TemplatePool>(GetRuntime(), Object().GetScene(),
                                                                entry.decorObj.asset);
    return entry.prepared->TakeWithLocalPose(parent);
}

void DecorPropsList::OnEnable() {
    // Stops the routine of an earlier enable, so that switching the object off and on leaves one
    // watcher running.
    StopRoutine(_checkForEmptyList);
    _checkForEmptyList = StartRoutine(CheckForEmptyList());
}

engine::Routine DecorPropsList::CheckForEmptyList() {
    for (;;) {
        if (decorObjectsList.empty()) {
            Object().SetActive(false);
            co_return;
        }
        co_await _waitSecond;
    }
}

}  // namespace Tidyrow::Scripts::Environment
