/*
 * Turns a checked scene file into templates and builds copies of them. Loading goes from
 * ReadSceneFile into a Template, which owns the parsed file, and a designer field reaches it
 * through UseTemplate. Instantiate and TemplateSample both run a SceneBuilder in the same order:
 * build the objects, then resolve references. Only Instantiate goes on to set a pose and switch
 * the root on.
 */
#include "engine/scene/template.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/services.h"
#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/scene_manager.h"

namespace engine {

Template::Template(std::unique_ptr<SceneFile> file) : _file(std::move(file)) {}

// Defined here because the header only forward-declares SceneFile, and unique_ptr needs the full
// type to delete it.
Template::~Template() = default;

const std::string& Template::Path() const {
    return _file->path;
}

// Relies on the file holding at least one object, the first being the root; front() on an empty
// list is undefined.
const std::string& Template::RootName() const {
    return _file->objects.front().name;
}

std::shared_ptr<Template> Template::LoadAsset(const std::filesystem::path& file,
                                              const std::string& contentPath, Assets& assets,
                                              Problems& problems) {
    auto checked = ReadSceneFile(file, contentPath, SceneFileKind::Template, assets, problems);
    if (!checked) return nullptr;
    return std::make_shared<Template>(std::move(checked));
}

void FieldTraits<TemplateRef>::Read(TemplateRef& out, const Json& v, LoadContext& ctx) {
    if (v.is_null()) {
        out = {};
        return;
    }
    if (!v.is_string()) return ctx.Error("expected a template path (string)");
    const std::string path = v.get<std::string>();
    // A template that makes copies of itself: the load in progress checks it.
    if (TemplateIsLoading(path)) {
        // If template A has a field naming A, the inner read stops here with A's path and a null
        // asset, so the reference tests false instead of loading A without end.
        out = {path, nullptr};
        return;
    }
    Problems problems;
    std::string whyNot;
    auto tmpl = UseTemplate(path, ctx.GetAssets(), problems, whyNot);
    if (!whyNot.empty()) ctx.Error(whyNot);
    auto* loader = dynamic_cast<SceneLoadContext*>(&ctx);
    for (Problem& p : problems) {
        if (loader) {
            // A scene load keeps each problem whole; other contexts take only text, so there it is
            // flattened into one message.
            loader->AddProblem(std::move(p));
        } else {
            ctx.Error("in template: " + p.ToString());
        }
    }
    // A null result that came with no reason must still fail the load.
    if (!tmpl && whyNot.empty() && problems.empty())
        ctx.Error("template " + path + " is bad (see its problems)");
    out = {path, tmpl};
}

SceneObject& Instantiate(Services& runtime, const Template& tmpl, Transform* parent,
                         std::optional<Vec3> position, std::optional<Quat> rotation,
                         const std::string& id) {
    Scene& scene = parent ? parent->Object().GetScene() : runtime.ActiveScene();
    Problems problems;
    SceneBuilder builder(scene, runtime.GetAssets(), problems);
    SceneObject& root = builder.BuildTemplate(tmpl, parent ? &parent->Object() : nullptr, id);
    builder.ResolveReferences();
    // Only references the template leaves to the scene can fail here.
    for (const Problem& p : problems) runtime.GetLog().Error("Instantiate: {}", p.ToString());
    Transform& t = root.GetTransform();
    if (position && rotation) {
        t.SetPositionAndRotation(*position, *rotation);
    } else if (position) {
        t.SetPosition(*position);
    } else if (rotation) {
        t.SetRotation(*rotation);
    }
    // Comes after the pose and the references, so whatever wakes here already sees both in place.
    root.SetActive(builder.RootActive());
    return root;
}

TemplateSample::TemplateSample(Services& runtime, const Template& tmpl)
    : _scene(std::make_unique<Scene>(runtime, "sample", -1)) {
    // References the template leaves to a scene find nothing here: a sample
    // answers what the template itself holds.
    Problems ignored;
    SceneBuilder builder(*_scene, runtime.GetAssets(), ignored);
    _root = &builder.BuildTemplate(tmpl, nullptr);
    builder.ResolveReferences();
}

// Must stay where Scene is a complete type, since it deletes the sample's scene and _root with it.
TemplateSample::~TemplateSample() = default;

}  // namespace engine
