#pragma once

#include <cstdint>
#include <utility>

#include "engine/core/fields.h"

namespace Tidyrow::Scripts::Collectables {

// The kind of an item, and for a placeholder the kind it takes. The numbers are
// what scene files may write in place of the names.
enum class CollectableTypes : int32_t {
    Any = 0,  // the trash bin: takes whatever lies on top of the stack
    Trash = 1,
    PropsDecoration = 2,
    PropsGrass = 3,
    PropsType2 = 4,
    PropsType3 = 5,
};

// The kind's name as scene files and the trace write it ("Trash").
const char* CollectableTypeName(CollectableTypes type);

}  // namespace Tidyrow::Scripts::Collectables

template <>
struct engine::EnumNames<Tidyrow::Scripts::Collectables::CollectableTypes> {
    using T = Tidyrow::Scripts::Collectables::CollectableTypes;
    static constexpr std::pair<T, const char*> kNames[] = {
        {T::Any, "Any"},
        {T::Trash, "Trash"},
        {T::PropsDecoration, "PropsDecoration"},
        {T::PropsGrass, "PropsGrass"},
        {T::PropsType2, "PropsType2"},
        {T::PropsType3, "PropsType3"},
    };
};
