#pragma once

#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "game/collectables/collectable.h"

namespace Tidyrow::Scripts::Collectables {

// A piece of trash: it lies on the plot, shrinks into its carried look when
// picked up, and at the bin flies in and is paid for when it lands.
class CollectableTrash : public Collectable {
public:
    // A piece landed in the bin and was paid for, with its price (after the
    // money changed): what shows the sale (the "+N", the coin) listens.
    static inline engine::Event<int> OnSold;

    engine::SceneObject* defaultView = nullptr;  // lying on the ground
    engine::SceneObject* pickUpView = nullptr;   // while carried
    float scaleAnimationTime = 0.0f;             // seconds of each half of the pick-up animation
    float sellAnimationTime = 0.5f;              // seconds of the flight to the bin
    int sellPrice = 0;

    int SellPrice() const { return sellPrice; }

    static void Describe(engine::Fields<CollectableTrash>& f) {
        DescribeCollectable(f);
        f.Add("defaultView", &CollectableTrash::defaultView)
            .Required()
            .About("how the trash looks lying on the ground");
        f.Add("pickUpView", &CollectableTrash::pickUpView)
            .Required()
            .About("how it looks while carried");
        game::AddNonNegative(f, "scaleAnimationTime", &CollectableTrash::scaleAnimationTime);
        f.About(
            "seconds of each half of the pick-up animation (shrink, then grow); 0 swaps the "
            "looks at once");
        game::AddNonNegative(f, "sellAnimationTime", &CollectableTrash::sellAnimationTime);
        f.About("seconds of the flight into the bin");
        game::AddNonNegative(f, "sellPrice", &CollectableTrash::sellPrice);
        f.About("money paid when this piece lands in the bin");
    }

    CollectableTrash() { collectableType = CollectableTypes::Trash; }

    void Collect() override;
    void Use(Environment::PlaceHolder& placeHolder) override;

protected:
    void Awake() override;
    void Start() override;

private:
    void ActivateVisual(bool isDefault);
    void PickUpAnimation();
    void Sell(engine::Vec3 finalPos);

    engine::Vec3 _pickUpViewScale{1.0f};
};

}  // namespace Tidyrow::Scripts::Collectables
