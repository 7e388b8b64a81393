/*
 * Finds icons by a linear scan in table order, so a later duplicate of a kind is ignored.
 */
#include "game/progress/props_icons_so.h"

namespace Tidyrow::Scripts::Observer {

const engine::PicturePath& PropsIconsSO::GetSpriteByType(
    Collectables::CollectableTypes type) const {
    // Static, because callers get a reference that must outlive this call.
    static const engine::PicturePath kNone;
    for (const IconsByType& entry : iconsByTypes)
        if (entry.Type1() == type) return entry.Icon();
    return kNone;
}

bool PropsIconsSO::HasType(Collectables::CollectableTypes type) const {
    for (const IconsByType& entry : iconsByTypes)
        if (entry.Type1() == type) return true;
    return false;
}

}  // namespace Tidyrow::Scripts::Observer
