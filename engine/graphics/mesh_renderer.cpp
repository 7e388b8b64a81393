#include "engine/graphics/mesh_renderer.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/graphics/graphics_registry.h"
#include "engine/scene/scene_manager.h"

namespace engine {

TIDYROW_COMPONENT(MeshRenderer);

// A component goes through OnDisable before its scene frees it; this guards the
// registry against a component freed some other way.
MeshRenderer::~MeshRenderer() {
    if (_registrySlot >= 0) OnDisable();
}

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
    f.Add("mesh", &MeshRenderer::mesh)
        .Add("color", &MeshRenderer::color)
        .Add("castShadows", &MeshRenderer::castShadows)
        .Add("receiveShadows", &MeshRenderer::receiveShadows)
        .AddCustom("material", "material path", [](MeshRenderer& r, const Json& v, LoadContext& ctx) {
            if (v.is_null()) return r.SetSharedMaterial(nullptr);
            if (!v.is_string()) return ctx.Error("expected a material path (string)");
            const std::string path = v.get<std::string>();
            Problems problems;
            auto material = ctx.GetAssets().Get<Material>(path, problems);
            if (!material) {
                for (const Problem& p : problems) ctx.Error("material " + p.ToString());
                if (problems.empty()) ctx.Error("material " + path + " cannot be loaded");
                return;
            }
            r.SetSharedMaterial(std::move(material), path);
        });
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<const Material> material, std::string contentPath) {
    _shared = std::move(material);
    _materialPath = _shared ? std::move(contentPath) : std::string();
    _instance.reset();
}

bool MeshRenderer::SetMaterial(std::string_view contentPath) {
    Problems problems;
    auto material = GetRuntime().Scenes().GetAssets().Get<Material>(contentPath, problems);
    if (!material) {
        for (const Problem& p : problems) GetRuntime().GetLog().Error("{}", p.ToString());
        return false;
    }
    SetSharedMaterial(std::move(material), std::string(contentPath));
    return true;
}

Material& MeshRenderer::MaterialInstance() {
    if (!_instance) _instance = _shared ? std::make_unique<Material>(*_shared) : std::make_unique<Material>();
    return *_instance;
}

void MeshRenderer::OnEnable() { GetRuntime().Graphics()._meshRenderers.Add(*this, _registrySlot); }

void MeshRenderer::OnDisable() { GetRuntime().Graphics()._meshRenderers.Remove(*this, _registrySlot); }

}  // namespace engine
