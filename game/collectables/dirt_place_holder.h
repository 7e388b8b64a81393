#pragma once

#include <string>
#include <string_view>

#include "engine/core/scene_object.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_renderer.h"
#include "game/checked_fields.h"
#include "game/collectables/place_holder.h"

namespace Tidyrow::Scripts::Environment {

// A patch of dirty ground, cleaned by delivering resources to it. The dirt is
// the detail layer of the ground's shared material, so every patch drawn with
// that material shows the same state; cleaning fades the layer from 1 to 0.
class DirtPlaceHolder : public PlaceHolder {
public:
    engine::SceneObject* observer = nullptr;       // the patch's counter display
    engine::SceneObject* placePoint = nullptr;     // the drop-off marker
    engine::MeshRenderer* meshRenderer = nullptr;  // the dirty ground
    std::string dirtTexture2D;                     // texture path inside content/
    int resourcesNecessaryNumber = 0;
    int dirtMaterialIndex = 0;  // slot of the dirt material among the renderer's shared materials
    float cleanTime = 1.0f;     // seconds

    static constexpr std::string_view DetailAlbedoMapScale = engine::Material::kDetailScale;
    static constexpr std::string_view DetailAlbedoMap = engine::Material::kDetailTexture;

    int ResourcesNecessaryNumber() const { return resourcesNecessaryNumber; }
    int DeliveriesTaken() const override { return resourcesNecessaryNumber; }

    static void Describe(engine::Fields<DirtPlaceHolder>& f);

    DirtPlaceHolder() { isMultiple = true; }

    void Place(ICollectable& collectable) override;

    // The material in slot `dirtMaterialIndex` of the renderer, which carries
    // the dirt; null when the renderer has none there.
    engine::Material* DirtMaterial() const;

protected:
    void Awake() override;

private:
    // Turns the detail layer on; true when there is a material to turn it on in.
    bool EnableDetail(engine::Material* material) const;

    int _currentResourcesCount = 0;
    bool _completed = false;
};

}  // namespace Tidyrow::Scripts::Environment
