// Copies of one template made ahead of need, so a spawner's frames do not
// build objects (and allocate) while the level plays. The copies are ordinary
// objects of the scene, switched off until taken, and die with the scene.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Runtime;
class Scene;
class SceneObject;
class Template;
class Transform;

class TemplatePool {
public:
    TemplatePool(Runtime& runtime, Scene& scene, std::shared_ptr<const Template> tmpl);
    TemplatePool(const TemplatePool&) = delete;
    TemplatePool& operator=(const TemplatePool&) = delete;

    // Builds copies until `count` are spare.
    void Prewarm(size_t count);
    // A copy under `parent` at the world pose given (the template root's own
    // pose where unset), switched on as the template wants; made fresh, as
    // Instantiate does, when none is spare. Taken copies are the caller's
    // scene objects from then on: the pool never takes them back.
    SceneObject& Take(Transform* parent, std::optional<Vec3> position = {}, std::optional<Quat> rotation = {});

    // A copy under `parent` with the template root's local pose, as
    // Instantiate under a parent makes it.
    SceneObject& TakeWithLocalPose(Transform& parent);

    size_t Spare() const { return _spare.size(); }
    // Copies made because none was spare (each one allocated in its frame).
    size_t Misses() const { return _misses; }
    const Template& GetTemplate() const { return *_template; }

private:
    struct Copy {
        SceneObject* root = nullptr;
        bool rootActive = true;
    };
    Copy Build();
    Copy Next();

    Runtime& _runtime;
    Scene& _scene;
    std::shared_ptr<const Template> _template;
    std::vector<Copy> _spare;
    size_t _misses = 0;
};

}  // namespace engine
