/*
 * Hands out one editable run-time copy per loaded material. The table holds both the asset and the
 * copy weakly, so the callers' pointers alone keep a copy alive.
 */
#include "engine/graphics/graphics_registry.h"

#include "engine/graphics/material.h"

namespace engine {

std::shared_ptr<Material> GraphicsRegistry::SharedMaterialFor(
    const std::shared_ptr<const Material>& asset) {
    if (!asset) return nullptr;
    auto it = _sharedMaterials.find(asset.get());
    if (it != _sharedMaterials.end() && it->second.asset.lock() == asset) {
        if (std::shared_ptr<Material> live = it->second.material.lock()) return live;
    }
    // Few materials, made rarely (a scene load): dropping the dead entries here is cheap.
    std::erase_if(_sharedMaterials,
                  [](const auto& entry) { return entry.second.material.expired(); });
    auto live = std::make_shared<Material>(*asset);
    // Also replaces an entry whose copy is still alive but whose asset is gone; the holders of
    // that copy keep it.
    _sharedMaterials[asset.get()] = {asset, live};
    return live;
}

size_t GraphicsRegistry::SharedMaterialCount() const {
    size_t n = 0;
    // Expired entries stay in the table until SharedMaterialFor next makes a copy, so the table's
    // size would count too many.
    for (const auto& [key, entry] : _sharedMaterials)
        if (!entry.material.expired()) ++n;
    return n;
}

}  // namespace engine
