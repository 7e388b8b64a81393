#pragma once

#include <vector>

#include "engine/core/fields.h"
#include "engine/scene/asset_fields.h"
#include "game/collectables/collectable_types.h"

namespace Tidyrow::Scripts::Observer {

// One entry of the icon table: a kind of item and its picture.
struct IconsByType {
    Collectables::CollectableTypes _type = Collectables::CollectableTypes::Any;
    engine::PicturePath icon;

    Collectables::CollectableTypes Type1() const { return _type; }
    const engine::PicturePath& Icon() const { return icon; }

    static void Describe(engine::Fields<IconsByType>& f) {
        f.Add("_type", &IconsByType::_type).Required().About("the kind of item");
        f.Add("icon", &IconsByType::icon)
            .Required()
            .About("the kind's icon, a picture inside content/");
    }
};

// The designer's table of item icons, a data file shared by every zone panel:
// {"type": "PropsIconsSO", "iconsByTypes": [{"_type": "PropsGrass", "icon": "ui/grass.png"}]}.
struct PropsIconsSO {
    std::vector<IconsByType> iconsByTypes;

    // The icon of the first entry of `type`; an empty path when the table has none.
    const engine::PicturePath& GetSpriteByType(Collectables::CollectableTypes type) const;
    bool HasType(Collectables::CollectableTypes type) const;

    static void Describe(engine::Fields<PropsIconsSO>& f) {
        f.Add("iconsByTypes", &PropsIconsSO::iconsByTypes).About("one icon per kind of item");
    }
};

}  // namespace Tidyrow::Scripts::Observer
