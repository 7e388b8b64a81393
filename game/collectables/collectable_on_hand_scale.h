#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace Tidyrow::Scripts::Collectables {

// How a prop or a decoration sits while carried.
class CollectableOnHandScale : public engine::Behaviour {
public:
    engine::Vec3 onHandScale{0.0f};  // local scale while carried; zero leaves the scale as it is
    engine::Vec3 onHandPosition{
        0.0f};  // a decoration's local position inside its box while carried

    engine::Vec3 OnHandScale() const { return onHandScale; }
    engine::Vec3 OnHandPosition() const { return onHandPosition; }

    static void Describe(engine::Fields<CollectableOnHandScale>& f) {
        f.Add("onHandScale", &CollectableOnHandScale::onHandScale)
            .About("local scale while carried; 0,0,0 keeps the item's own scale")
            .Add("onHandPosition", &CollectableOnHandScale::onHandPosition)
            .About("local position, in metres, of a decoration inside its box while carried");
    }
};

}  // namespace Tidyrow::Scripts::Collectables
