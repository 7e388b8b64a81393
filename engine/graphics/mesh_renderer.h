// Draws one procedural primitive at its object's pose, with one material per
// slot. The primitives are unit sized and scaled by the object's transform, so
// the plot's art is data: templates combine them.
//
// Sizes before scaling (all centred on the object's origin), and the parts
// (submeshes) that material slots paint:
//   Box, RoundedBox   1 × 1 × 1 (rounded edges of radius 0.1); parts: 0 the
//                     four sides and the bottom, 1 the top
//   Cylinder          1 wide (diameter), 2 tall (y from -1 to 1); parts: 0 the
//                     side, 1 the two caps
//   Capsule           1 wide, 2 tall overall (hemispheres of radius 0.5 at the ends)
//   Cone              1 wide at the base (y = -0.5), tip at y = 0.5; parts: 0
//                     the side, 1 the base
//   Sphere            1 wide (radius 0.5)
//   Plane             1 × 1 on the xz plane at y = 0, facing +y (seen from above only)
// Slot i paints part i; one material paints them all, and the last material
// paints the parts beyond the list. A material beyond the last part paints the
// last part again, over it (a layer: see-through materials blend onto it).
//
// Shared materials. A material file names one look; at run time every
// renderer alive at the same moment that names that file shares one material
// object, so changing it (SharedMaterial(i)->SetFloat(...)) changes all of
// them at once, in every scene. The shared object starts as the file says and
// lives while a renderer uses it: a scene loaded again after its renderers are
// gone starts from the file, not from the last run's changes. A renderer that
// wants a look of its own asks for MaterialInstance(i), a private copy.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/graphics/material.h"

namespace engine {

enum class PrimitiveMesh { Box, RoundedBox, Cylinder, Cone, Sphere, Capsule, Plane };
template <>
struct EnumNames<PrimitiveMesh> {
    static constexpr std::pair<PrimitiveMesh, const char*> kNames[] = {
        {PrimitiveMesh::Box, "Box"},           {PrimitiveMesh::RoundedBox, "RoundedBox"},
        {PrimitiveMesh::Cylinder, "Cylinder"}, {PrimitiveMesh::Cone, "Cone"},
        {PrimitiveMesh::Sphere, "Sphere"},     {PrimitiveMesh::Capsule, "Capsule"},
        {PrimitiveMesh::Plane, "Plane"}};
};
constexpr int kPrimitiveMeshCount = 7;

// How many parts a primitive has for material slots to paint (1 or 2).
int PrimitivePartCount(PrimitiveMesh mesh);

class MeshRenderer;

// The shared materials of a renderer by slot: renderer.SharedMaterials()[i].
class SharedMaterialList {
public:
    explicit SharedMaterialList(MeshRenderer& renderer) : _renderer(renderer) {}
    // Null for a slot without a material or beyond the list.
    Material* operator[](int slot) const;
    int size() const;

private:
    MeshRenderer& _renderer;
};

class MeshRenderer : public Component {
public:
    // A renderer has at most this many material slots.
    static constexpr int kMaxMaterials = 8;

    PrimitiveMesh mesh = PrimitiveMesh::Box;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};  // multiplies the material's colour; alpha < 1 blends
    bool castShadows = true;              // mostly see-through ones (alpha 0.5 or less) never do
    bool receiveShadows = true;

    ~MeshRenderer() override;
    // Fields: mesh, color, castShadows, receiveShadows, and the materials as
    // "material": "path" (one slot) or "materials": ["path", ...] (slot by
    // slot; null leaves a slot empty, drawn plain white; the list wins over a
    // "material" beside it).
    static void Describe(Fields<MeshRenderer>& f);

    // Number of material slots (0 when the renderer has none).
    int MaterialCount() const { return static_cast<int>(_slots.size()); }
    // Makes the list `count` slots long (0..kMaxMaterials); new slots are empty.
    void SetMaterialCount(int count);

    // The shared material of a slot (see the top of this file); null when the
    // slot is empty or beyond the list.
    Material* SharedMaterial(int slot = 0);
    const Material* SharedMaterial(int slot = 0) const;
    SharedMaterialList SharedMaterials() { return SharedMaterialList(*this); }
    // Content path of a slot's material ("" when none or made in code).
    const std::string& MaterialPath(int slot = 0) const;
    // Puts `material` (null: none) in the slot, growing the list to reach it,
    // and drops the slot's own copy. Renderers given the same object share it.
    void SetSharedMaterial(std::shared_ptr<Material> material, std::string contentPath = {},
                           int slot = 0);
    // Shares the material file at `contentPath` (inside content/) in the slot.
    // False, with each problem logged and nothing changed, when it cannot be loaded.
    bool SetMaterial(std::string_view contentPath, int slot = 0);

    // This renderer's own copy of a slot's material, made from the shared one
    // on the first call (a plain white one for an empty slot, growing the list
    // to reach it); changes to it touch no other renderer.
    Material& MaterialInstance(int slot = 0);
    bool HasMaterialInstance(int slot = 0) const;
    // What a slot is drawn with: its own copy if there is one, else the shared
    // material (may be null).
    const Material* RenderMaterial(int slot = 0) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    template <class, bool>
    friend class LiveList;
    struct Slot {
        std::shared_ptr<const Material> asset;  // the file as loaded, until the slot is bound
        std::shared_ptr<Material> shared;  // the run-time material every user of the file shares
        std::string path;
        std::unique_ptr<Material> instance;
    };
    void BindSharedMaterials();
    Slot* SlotAt(int slot);
    const Slot* SlotAt(int slot) const;
    static bool ReadMaterialPath(MeshRenderer& r, int slot, const Json& v, LoadContext& ctx);

    std::vector<Slot> _slots;
    int _registrySlot = -1;
};

}  // namespace engine
