#pragma once

#include "game/collectables/place_holder.h"

namespace Tidyrow::Scripts::Environment {

// A placeholder that takes one delivery at a time: the trash bin (kind Any),
// a trash drop (kind Trash), or a spot that one prop fills for good.
class SinglePlaceHolder : public PlaceHolder {
public:
    static void Describe(engine::Fields<SinglePlaceHolder>& f) { DescribePlaceHolder(f, false); }

    void Place(ICollectable& collectable) override;
};

}  // namespace Tidyrow::Scripts::Environment
