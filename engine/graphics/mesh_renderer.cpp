/*
 * Keeps a renderer's material slots and takes each one through up to three stages: the loaded
 * file, the run-time object shared through the registry, and a private copy. Field reading stores
 * only the file and its path; OnEnable, or the first non-const SharedMaterial call, binds the
 * shared object; MaterialInstance makes the copy. RenderMaterial then picks the most specific
 * stage a slot has reached. Enabling and disabling also enter and remove the renderer in the
 * registry's list, with _registrySlot as its place there.
 */
#include "engine/graphics/mesh_renderer.h"

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/graphics/graphics_registry.h"

namespace engine {

TIDYROW_COMPONENT(MeshRenderer);

namespace {
// MaterialPath returns a reference, so a slot that doesn't exist needs a string that outlives the
// call.
const std::string kNoPath;

// A slot's material as the dump shows it; a property set only by its id is named "#id".
Json MaterialState(const Material* material, const std::string& path, bool ownCopy) {
    if (!material) return nullptr;
    auto name = [](const std::string& n, int id) {
        // A property with id 7 and no name gets the key "#7", so unnamed properties don't all land
        // on one key.
        return n.empty() ? "#" + std::to_string(id) : n;
    };
    Json floats = Json::object();
    for (const Material::FloatProperty& p : material->Floats())
        floats[name(p.name, p.id)] = p.value;
    Json textures = Json::object();
    for (const Material::TextureProperty& p : material->TextureProperties())
        textures[name(p.name, p.id)] = {{"path", p.path},
                                        {"scale", FieldTraits<Vec2>::Write(p.scale)},
                                        {"offset", FieldTraits<Vec2>::Write(p.offset)}};
    return {{"path", path.empty() ? Json(nullptr) : Json(path)},
            {"ownCopy", ownCopy},
            {"color", FieldTraits<Vec4>::Write(material->GetColor())},
            {"floats", std::move(floats)},
            {"textures", std::move(textures)},
            {"keywords", material->Keywords()}};
}
}  // namespace

int PrimitivePartCount(PrimitiveMesh mesh) {
    switch (mesh) {
        case PrimitiveMesh::Box:
        case PrimitiveMesh::RoundedBox:
        case PrimitiveMesh::Cylinder:
        case PrimitiveMesh::Cone:
            return 2;
        // Sphere, Capsule and Plane end up here; a new primitive with two parts must join the
        // cases above or it counts as one.
        default:
            return 1;
    }
}

Material* SharedMaterialList::operator[](int slot) const {
    // Calls the non-const SharedMaterial, so indexing the list can bind slots that still hold only
    // their file.
    return _renderer.SharedMaterial(slot);
}

int SharedMaterialList::size() const {
    return _renderer.MaterialCount();
}

// A component goes through OnDisable before its scene frees it; this guards the
// registry against a component freed some other way.
MeshRenderer::~MeshRenderer() {
    // A negative slot means the renderer was never listed. Inside a destructor the call resolves
    // to this class's OnDisable, not to an override further down.
    if (_registrySlot >= 0) OnDisable();
}

// [SECTION] Fields

bool MeshRenderer::ReadMaterialPath(MeshRenderer& r, int slot, const Json& v, LoadContext& ctx) {
    // Problems of a list entry say which slot they are about.
    const std::string where =
        r._slots.size() > 1 || slot > 0 ? "slot " + std::to_string(slot) + ": " : "";
    if (v.is_null()) {
        // The index isn't checked here: both readers size the list before they call.
        r._slots[static_cast<size_t>(slot)] = Slot{};
        return true;
    }
    if (!v.is_string()) {
        ctx.Error(where + "expected a material path (string) or null");
        return false;
    }
    const std::string path = v.get<std::string>();
    Problems problems;
    auto material = ctx.GetAssets().Get<Material>(path, problems);
    if (!material) {
        for (const Problem& p : problems) ctx.Error(where + "material " + p.ToString());
        // A load can fail without listing a problem; this line keeps such a failure from passing
        // silently.
        if (problems.empty()) ctx.Error(where + "material " + path + " cannot be loaded");
        return false;
    }
    // Only the file is kept here: the run-time material is found when the
    // renderer first goes live (readers must not reach into the runtime).
    Slot& s = r._slots[static_cast<size_t>(slot)];
    // Clears the shared object and private copy of an earlier material too. A leftover shared
    // object would make BindSharedMaterials skip the slot and keep the old look.
    s = Slot{};
    s.asset = std::move(material);
    s.path = path;
    return true;
}

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
    f.Add("mesh", &MeshRenderer::mesh)
        .About("the unit-sized shape drawn, scaled by the object's scale")
        .Add("color", &MeshRenderer::color)
        .About("multiplies the material's colour; alpha below 1 is see-through")
        .Add("castShadows", &MeshRenderer::castShadows)
        .About("whether the shape casts a shadow from the sun (mostly see-through shapes never do)")
        .Add("receiveShadows", &MeshRenderer::receiveShadows)
        .About("whether shadows fall on the shape")
        // Readers see one value at a time (and checking reuses one component for
        // many), so "material" alone sets the list to that one slot; a file
        // giving both gets "materials" (read after it).
        .AddCustom("material", "material path (slot 0)",
                   [](MeshRenderer& r, const Json& v, LoadContext& ctx) {
                       // Null leaves no slots at all rather than one empty slot, so
                       // MaterialCount() becomes 0.
                       if (v.is_null()) {
                           r._slots.clear();
                           return;
                       }
                       // Cuts a longer list to one slot or grows an empty one, giving
                       // ReadMaterialPath a valid index 0.
                       r._slots.resize(1);
                       if (!ReadMaterialPath(r, 0, v, ctx)) r._slots.clear();
                   })
        .Writes([](const MeshRenderer& r) -> Json {
            // A slot whose material was made in code has no path, so it is written as null, like a
            // missing slot.
            if (r.MaterialCount() == 0 || r.MaterialPath(0).empty()) return nullptr;
            return r.MaterialPath(0);
        })
        .About(
            "the look of the whole shape, a material file inside content/; empty draws plain "
            "white")
        .AddCustom(
            "materials", "list of material paths, one per slot",
            [](MeshRenderer& r, const Json& v, LoadContext& ctx) {
                if (!v.is_array())
                    return ctx.Error(
                        "expected a list of material paths (or null for an empty slot)");
                // Both checks come before the resize, so a value of the wrong type or length
                // leaves the current list as it was.
                if (v.size() > static_cast<size_t>(kMaxMaterials))
                    return ctx.Error("at most " + std::to_string(kMaxMaterials) + " materials");
                r._slots.resize(v.size());
                bool ok = true;
                // The read stands left of the &&, so it runs even after a failure: with bad
                // entries 0 and 2, both are reported in one pass.
                for (size_t i = 0; i < v.size(); ++i)
                    ok = ReadMaterialPath(r, static_cast<int>(i), v[i], ctx) && ok;
                // One bad entry empties the whole list; a half-read one is never kept.
                if (!ok) r._slots.clear();
            })
        .Writes([](const MeshRenderer& r) -> Json {
            Json paths = Json::array();
            // Empty slots are written as null instead of being skipped, which keeps every later
            // path at its own slot index.
            for (int i = 0; i < r.MaterialCount(); ++i)
                paths.push_back(r.MaterialPath(i).empty() ? Json(nullptr)
                                                          : Json(r.MaterialPath(i)));
            return paths;
        })
        .About(
            "one material per part of the shape (the top of a box, the caps of a cylinder); "
            "null leaves a part plain white; wins over material");
    f.State("materialState",
            "list, per slot: null or {path, ownCopy, color, floats, textures, keywords}",
            "what each slot is drawn with now, changes made while playing included (a dirt "
            "patch's fade)",
            [](const MeshRenderer& r) -> Json {
                Json slots = Json::array();
                // Uses only const accessors, so taking a dump neither binds a shared material nor
                // makes a private copy.
                for (int i = 0; i < r.MaterialCount(); ++i)
                    slots.push_back(MaterialState(r.RenderMaterial(i), r.MaterialPath(i),
                                                  r.HasMaterialInstance(i)));
                return slots;
            });
}

// [SECTION] Slots

MeshRenderer::Slot* MeshRenderer::SlotAt(int slot) {
    // The pointer leads into the vector and goes stale once the list is resized.
    return slot >= 0 && slot < MaterialCount() ? &_slots[static_cast<size_t>(slot)] : nullptr;
}

const MeshRenderer::Slot* MeshRenderer::SlotAt(int slot) const {
    return slot >= 0 && slot < MaterialCount() ? &_slots[static_cast<size_t>(slot)] : nullptr;
}

void MeshRenderer::SetMaterialCount(int count) {
    if (count < 0 || count > kMaxMaterials) {
        GetServices().GetLog().Error(
            "MeshRenderer on '{}': {} material slots asked for (0..{}); clamped", Object().Name(),
            count, kMaxMaterials);
        // A count of 12 becomes 8 and -1 becomes 0. Shrinking the list destroys the dropped slots
        // along with their private copies.
        count = std::clamp(count, 0, kMaxMaterials);
    }
    _slots.resize(static_cast<size_t>(count));
}

void MeshRenderer::BindSharedMaterials() {
    for (Slot& s : _slots) {
        // Slots already bound are skipped, so enabling again keeps the same shared object and the
        // changes made to it.
        if (s.shared || !s.asset) continue;
        s.shared = GetServices().Get<GraphicsRegistry>().SharedMaterialFor(s.asset);
    }
}

Material* MeshRenderer::SharedMaterial(int slot) {
    Slot* s = SlotAt(slot);
    if (!s) return nullptr;
    // One unbound slot binds the whole list. Binding never resizes the vector, so `s` stays valid
    // across the call.
    if (!s->shared && s->asset) BindSharedMaterials();
    return s->shared.get();
}

const Material* MeshRenderer::SharedMaterial(int slot) const {
    const Slot* s = SlotAt(slot);
    if (!s) return nullptr;
    // Not bound yet (the renderer has not been live): the file as it stands.
    return s->shared ? s->shared.get() : s->asset.get();
}

const std::string& MeshRenderer::MaterialPath(int slot) const {
    const Slot* s = SlotAt(slot);
    return s ? s->path : kNoPath;
}

// Both arguments are taken by value, so a material or path that came from this very slot survives
// the reset below.
void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material, std::string contentPath,
                                     int slot) {
    if (slot < 0 || slot >= kMaxMaterials) {
        assert(!"MeshRenderer::SetSharedMaterial: slot out of range");
        GetServices().GetLog().Error("MeshRenderer on '{}': no material slot {} (0..{}); ignored",
                                     Object().Name(), slot, kMaxMaterials - 1);
        return;
    }
    // Asking for slot 3 of an empty list makes four slots, with 0 to 2 left empty.
    if (slot >= MaterialCount()) _slots.resize(static_cast<size_t>(slot) + 1);
    Slot& s = _slots[static_cast<size_t>(slot)];
    // The private copy has to go as well: RenderMaterial prefers it and would go on showing the
    // old look.
    s = Slot{};
    s.shared = std::move(material);
    // A path without a material would make the slot look filled when the fields are written, so it
    // is kept only with one.
    if (s.shared) s.path = std::move(contentPath);
}

bool MeshRenderer::SetMaterial(std::string_view contentPath, int slot) {
    // Tested before loading, so a bad slot gives false here and never reaches the assert in
    // SetSharedMaterial.
    if (slot < 0 || slot >= kMaxMaterials) {
        GetServices().GetLog().Error("MeshRenderer on '{}': no material slot {} (0..{})",
                                     Object().Name(), slot, kMaxMaterials - 1);
        return false;
    }
    Problems problems;
    auto material = GetServices().GetAssets().Get<Material>(contentPath, problems);
    if (!material) {
        for (const Problem& p : problems) GetServices().GetLog().Error("{}", p.ToString());
        return false;
    }
    // Reached only after a successful load, so a failure leaves the slot untouched. Going through
    // the registry gives this renderer the same object as others using the file.
    SetSharedMaterial(GetServices().Get<GraphicsRegistry>().SharedMaterialFor(material),
                      std::string(contentPath), slot);
    return true;
}

Material& MeshRenderer::MaterialInstance(int slot) {
    if (slot < 0 || slot >= kMaxMaterials) {
        assert(!"MeshRenderer::MaterialInstance: slot out of range");
        GetServices().GetLog().Error("MeshRenderer on '{}': no material slot {}; slot 0 used",
                                     Object().Name(), slot);
        // The function returns a reference and must have a slot to give, so where asserts are
        // compiled out it falls back to slot 0.
        slot = 0;
    }
    if (slot >= MaterialCount()) _slots.resize(static_cast<size_t>(slot) + 1);
    Slot& s = _slots[static_cast<size_t>(slot)];
    // The copy is made once, and later calls return the same object. It lives on the heap, so the
    // returned reference survives growth of the list, but not a reset or removal of its slot.
    if (!s.instance) {
        const Material* from = SharedMaterial(slot);
        s.instance = from ? std::make_unique<Material>(*from) : std::make_unique<Material>();
    }
    return *s.instance;
}

bool MeshRenderer::HasMaterialInstance(int slot) const {
    const Slot* s = SlotAt(slot);
    return s && s->instance;
}

// The order is private copy, shared object, then the file as loaded. The last covers a slot not
// yet bound, which this const method leaves unbound.
const Material* MeshRenderer::RenderMaterial(int slot) const {
    const Slot* s = SlotAt(slot);
    if (!s) return nullptr;
    if (s->instance) return s->instance.get();
    return s->shared ? s->shared.get() : s->asset.get();
}

void MeshRenderer::OnEnable() {
    // Binding comes first, so slots read from a file already have their shared object when the
    // registry lists the renderer.
    BindSharedMaterials();
    GetServices().Get<GraphicsRegistry>()._meshRenderers.Add(*this, _registrySlot);
}

void MeshRenderer::OnDisable() {
    // Only the listing ends here. The slots keep their materials, so a disabled renderer still
    // holds its shared objects and private copies.
    GetServices().Get<GraphicsRegistry>()._meshRenderers.Remove(*this, _registrySlot);
}

}  // namespace engine
