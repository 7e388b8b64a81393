#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/graphics/particle_burst.h"
#include "engine/scene/template.h"
#include "game/checked_fields.h"
#include "game/collectables/i_collectable.h"

namespace Tidyrow::Scripts::Environment {
class DecorPropsList;
}  // namespace Tidyrow::Scripts::Environment

namespace Tidyrow::Scripts::Collectables {

// The common base of every carriable item: its kind, its height in the stack,
// and the light confirmations of pick-up and hand-over.
class Collectable : public engine::Behaviour, public ICollectable {
public:
    float collectableDiameter = 0.0f;
    engine::ParticleBurst* collectParticles = nullptr;  // played when a decoration box opens
    CollectableTypes collectableType = CollectableTypes::Any;
    float dropAnimTime = 0.25f;       // seconds of the prop drop-off tweens
    engine::TemplateRef changeModel;  // the decoration a box turned into
    int index = 0;                    // nonzero on a decoration box

    bool IsUsable() const override { return _isUsable; }
    // A scripted walk to the nearest item skips one already carried or handed over.
    bool IsWalkTarget() const override { return _isUsable && !_collected; }
    CollectableTypes Type() const override { return collectableType; }
    engine::Transform& Transform() const override { return GetTransform(); }
    float Diameter() const override { return collectableDiameter; }
    float DropAnimTime() const { return dropAnimTime; }
    engine::ParticleBurst* CollectParticles() const { return collectParticles; }

    int Index() const { return index; }
    void SetIndex(int value) { index = value; }
    const engine::TemplateRef& ChangeModel() const { return changeModel; }
    void SetChangeModel(engine::TemplateRef value) { changeModel = std::move(value); }
    Environment::DecorPropsList* PropsList() const { return _decorPropsList; }
    void SetPropsList(Environment::DecorPropsList* value) { _decorPropsList = value; }

    void Collect() override;
    void Use(Environment::PlaceHolder& placeHolder) override;

protected:
    // The fields every item shares, for the Describe of each kind of item.
    template <class T>
    static void DescribeCollectable(engine::Fields<T>& f) {
        game::AddNonNegative(f, "collectableDiameter", &Collectable::collectableDiameter);
        f.About(
            "metres the item adds to the height of the carried stack; 0 stacks the next one at "
            "the same height");
        f.template Add<engine::ParticleBurst*>("collectParticles", &Collectable::collectParticles)
            .About("decoration boxes: the burst played when the box opens; none plays nothing")
            .template Add<CollectableTypes>("collectableType", &Collectable::collectableType)
            .About(
                "the item's kind: which placeholders take it (Trash for the bin); trash and "
                "props are never carried together");
        game::AddNonNegative(f, "dropAnimTime", &Collectable::dropAnimTime);
        f.About("seconds a prop takes to fly onto its placeholder");
        f.template Add<engine::TemplateRef>("changeModel", &Collectable::changeModel)
            .About(
                "decoration boxes: the decoration the box turned into (filled in when it "
                "opens); empty on other items")
            .template Add<int>("index", &Collectable::index)
            .About(
                "0 on trash and plain props; nonzero marks a decoration box (it takes the drawn "
                "decoration's index)");
    }

private:
    Environment::DecorPropsList* _decorPropsList = nullptr;  // handed over by the spawner
    bool _isUsable = true;
    bool _collected = false;  // on the hero's stack (or handed on from it)
};

}  // namespace Tidyrow::Scripts::Collectables
