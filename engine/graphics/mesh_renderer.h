// Draws one procedural primitive at its object's pose, with a material. The
// primitives are unit sized and scaled by the object's transform, so the plot's
// art is data: templates combine them.
//
// Sizes before scaling (all centred on the object's origin):
//   Box, RoundedBox   1 × 1 × 1 (rounded edges of radius 0.1)
//   Cylinder          1 wide (diameter), 2 tall (y from -1 to 1)
//   Capsule           1 wide, 2 tall overall (hemispheres of radius 0.5 at the ends)
//   Cone              1 wide at the base (y = -0.5), tip at y = 0.5
//   Sphere            1 wide (radius 0.5)
//   Plane             1 × 1 on the xz plane at y = 0, facing +y (seen from above only)
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/graphics/material.h"
#include "engine/scene/fields.h"

namespace engine {

enum class PrimitiveMesh { Box, RoundedBox, Cylinder, Cone, Sphere, Capsule, Plane };
template <>
struct EnumNames<PrimitiveMesh> {
    static constexpr std::pair<PrimitiveMesh, const char*> kNames[] = {
        {PrimitiveMesh::Box, "Box"},         {PrimitiveMesh::RoundedBox, "RoundedBox"},
        {PrimitiveMesh::Cylinder, "Cylinder"}, {PrimitiveMesh::Cone, "Cone"},
        {PrimitiveMesh::Sphere, "Sphere"},   {PrimitiveMesh::Capsule, "Capsule"},
        {PrimitiveMesh::Plane, "Plane"}};
};
constexpr int kPrimitiveMeshCount = 7;

class MeshRenderer : public Component {
public:
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};  // multiplies the material's colour; alpha < 1 blends
    bool castShadows = true;              // mostly see-through ones (alpha 0.5 or less) never do
    bool receiveShadows = true;

    ~MeshRenderer() override;
    static void Describe(Fields<MeshRenderer>& f);

    // The shared material; null draws plain white (times `color`).
    const Material* SharedMaterial() const { return _shared.get(); }
    // Content path of the shared material ("" when none or made in code).
    const std::string& MaterialPath() const { return _materialPath; }
    // Shares `material` (null: none) and drops this renderer's own copy.
    void SetSharedMaterial(std::shared_ptr<const Material> material, std::string contentPath = {});
    // Shares the material file at `contentPath` (inside content/). False, with
    // each problem logged and nothing changed, when it cannot be loaded.
    bool SetMaterial(std::string_view contentPath);

    // This renderer's own copy of its material, made from the shared one on the
    // first call; changes to it touch no other renderer.
    Material& MaterialInstance();
    bool HasMaterialInstance() const { return _instance != nullptr; }
    // What is drawn with: the own copy if there is one, else the shared material (may be null).
    const Material* RenderMaterial() const { return _instance ? _instance.get() : _shared.get(); }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    template <class, bool>
    friend class LiveList;
    std::shared_ptr<const Material> _shared;
    std::string _materialPath;
    std::unique_ptr<Material> _instance;
    int _registrySlot = -1;
};

}  // namespace engine
