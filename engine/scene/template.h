// Templates: files of one object (with its components and children) that scene
// files and game code instantiate. A template is checked in full when it loads,
// so making a copy during play cannot fail on data.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/core/problem.h"

namespace engine {

class Assets;
class Services;
class Scene;
class SceneObject;
class Transform;
struct SceneFile;

class Template {
public:
    explicit Template(std::unique_ptr<SceneFile> file);
    ~Template();
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;

    // The template's path inside content/.
    const std::string& Path() const;
    // The name its root object gets unless the place of use renames it.
    const std::string& RootName() const;
    // The checked file (for the builder).
    const SceneFile& File() const { return *_file; }

    // Reads and checks a template file; null with problems when it is bad.
    static std::shared_ptr<Template> LoadAsset(const std::filesystem::path& file,
                                               const std::string& contentPath, Assets& assets,
                                               Problems& problems);

private:
    std::unique_ptr<SceneFile> _file;
};

// A designer field naming a template by its path inside content/, loaded when
// the scene loads. Empty when the file leaves the field unset or null.
struct TemplateRef {
    std::string path;
    std::shared_ptr<const Template> asset;

    const Template* Get() const { return asset.get(); }
    const Template& operator*() const { return *asset; }
    const Template* operator->() const { return asset.get(); }
    explicit operator bool() const { return asset != nullptr; }
};

template <>
struct FieldTraits<TemplateRef> {
    static const char* TypeName() { return "template path"; }
    static void Read(TemplateRef& out, const Json& v, LoadContext& ctx);
    static Json Write(const TemplateRef& v) { return v ? Json(v->Path()) : Json(nullptr); }
};

// Builds a copy of the template in the parent's scene (the active scene when
// parent is null) and activates it at once; its behaviours get their Start in
// the next frame. `position` and `rotation` are world values; unset, the
// template root's own local pose stands. With an `id` (unique in the scene)
// the copy is named as a scene file's copy with that id: "id", "id/inner".
SceneObject& Instantiate(Services& runtime, const Template& tmpl, Transform* parent = nullptr,
                         std::optional<Vec3> position = {}, std::optional<Quat> rotation = {},
                         const std::string& id = {});

// A copy of a template in a scene of its own that never goes live: for code
// that asks what a template makes (its root's kind, its trigger's size)
// without making a copy in play. Nothing of it wakes; it dies with the sample.
class TemplateSample {
public:
    TemplateSample(Services& runtime, const Template& tmpl);
    ~TemplateSample();
    TemplateSample(const TemplateSample&) = delete;
    TemplateSample& operator=(const TemplateSample&) = delete;

    const SceneObject& Root() const { return *_root; }

private:
    std::unique_ptr<Scene> _scene;
    SceneObject* _root = nullptr;
};

}  // namespace engine
