#pragma once

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/routine.h"
#include "engine/scene/template.h"

namespace engine {
class SceneObject;
class TemplatePool;
class Transform;
}  // namespace engine

namespace Tidyrow::Scripts::Environment {

// The decorations a group of boxes draws from, each handed out once. Once the
// last has been drawn the list's object (and whatever lies under it) is
// switched off within a second.
class DecorPropsList : public engine::Behaviour {
public:
    struct DecorObjectsWithIndex {
        static constexpr const char* kRecordName = "DecorObjectsWithIndex";
        engine::TemplateRef decorObj;  // the decoration
        int index = 0;                 // the spot that takes it

        // A copy made when the list wakes, so a box opens without building one.
        std::shared_ptr<engine::TemplatePool> prepared{};

        static void Describe(engine::Fields<DecorObjectsWithIndex>& f) {
            f.Add("decorObj", &DecorObjectsWithIndex::decorObj)
                .Required()
                .About("the decoration template handed out");
            f.Add("index", &DecorObjectsWithIndex::index)
                .Required()
                .About("the index of the decoration spot that takes it");
        }
    };

    std::vector<DecorObjectsWithIndex> decorObjectsList;

    static void Describe(engine::Fields<DecorPropsList>& f);

    // A copy of the entry's decoration under `parent`, with the template's local pose.
    engine::SceneObject& MakeDecoration(DecorObjectsWithIndex& entry, engine::Transform& parent);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    engine::Routine CheckForEmptyList();

    engine::RoutineHandle _checkForEmptyList;
    engine::WaitSeconds _waitSecond{1.0f};
};

}  // namespace Tidyrow::Scripts::Environment
