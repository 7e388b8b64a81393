#pragma once

#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "game/collectables/collectable.h"

namespace Tidyrow::Scripts::Collectables {

// A prop: a plain one (index 0) is carried as it is and set down on a spot of
// its kind; a decoration box (index nonzero) opens, when picked up, into a
// decoration drawn from its list, which then goes to the one spot of that index.
class CollectableProps : public Collectable {
public:
    // A decoration box was picked up and opened into the decoration of this index.
    static inline engine::Event<int> OnCollectedDecorProps;

    engine::SceneObject* myDecoration = nullptr;  // made for this box when it is picked up

    // Seconds of each half of a box's opening (shrink, then growth as the decoration).
    static constexpr float kOpenHalfSeconds = 0.5f;

    static void Describe(engine::Fields<CollectableProps>& f) { DescribeCollectable(f); }

    CollectableProps() { collectableType = CollectableTypes::PropsGrass; }

    void Collect() override;
    void Use(Environment::PlaceHolder& placeHolder) override;

    engine::Vec3 TempScale() const { return _tempScale; }

private:
    void Place(Environment::PlaceHolder& placeHolder);
    void DisableCollectable(Environment::PlaceHolder& placeHolder);
    void OpenBox();

    engine::Vec3 _tempScale{1.0f};    // a plain prop's local scale while carried
    engine::Vec3 _closedScale{1.0f};  // a box's scale before it opened, which it grows back to
};

}  // namespace Tidyrow::Scripts::Collectables
