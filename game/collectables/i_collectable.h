#pragma once

#include "game/collectables/collectable_types.h"

namespace engine {
class Transform;
}  // namespace engine

namespace Tidyrow::Scripts::Environment {
class PlaceHolder;
}  // namespace Tidyrow::Scripts::Environment

namespace Tidyrow::Scripts::Collectables {

// Everything the hero can carry, as the stack and the trigger logic see it.
class ICollectable {
public:
    virtual ~ICollectable() = default;

    // The item can still be picked up and handed over.
    virtual bool IsUsable() const = 0;
    virtual CollectableTypes Type() const = 0;
    // The item's node: the stack parents, moves and re-stacks it.
    virtual engine::Transform& Transform() const = 0;
    // The height the item adds to the carried stack.
    virtual float Diameter() const = 0;
    // Once, when the item joins the stack.
    virtual void Collect() = 0;
    // Once, when the item is handed to `placeHolder`.
    virtual void Use(Environment::PlaceHolder& placeHolder) = 0;
};

}  // namespace Tidyrow::Scripts::Collectables
