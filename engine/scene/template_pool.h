// Copies of one template made ahead of need, so a spawner's frames do not
// build objects (and allocate) while the level plays. The copies are ordinary
// objects of the scene, switched off until taken, and die with the scene.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Services;
class Scene;
class SceneObject;
class Template;
class Transform;

class TemplatePool {
public:
    TemplatePool(Services& runtime, Scene& scene, std::shared_ptr<const Template> tmpl);
    ~TemplatePool();
    TemplatePool(const TemplatePool&) = delete;
    TemplatePool& operator=(const TemplatePool&) = delete;

    // Builds copies until `count` are spare, and keeps room for them in the
    // runtime's live lists (behaviours, colliders, renderers, animators), so
    // taking one in the middle of play allocates nothing.
    void Prewarm(size_t count);
    // A copy under `parent` at the world pose given (the template root's own
    // pose where unset), switched on as the template wants; made fresh, as
    // Instantiate does, when none is spare. Taken copies are the caller's
    // scene objects from then on: the pool never takes them back.
    SceneObject& Take(Transform* parent, std::optional<Vec3> position = {},
                      std::optional<Quat> rotation = {});

    // A copy under `parent` with the template root's local pose, as
    // Instantiate under a parent makes it.
    SceneObject& TakeWithLocalPose(Transform& parent);
    // Room for `extra` more children under the root of every copy, spare or
    // made later: for what the game parents under a copy once it is taken.
    void ReserveRootChildren(size_t extra);

    size_t Spare() const { return _spare.size(); }
    // Copies made because none was spare (each one allocated in its frame).
    size_t Misses() const { return _misses; }
    const Template& GetTemplate() const { return *_template; }

private:
    struct Copy {
        SceneObject* root = nullptr;
        bool rootActive = true;
    };
    // What one copy adds to the runtime's live lists when it is switched on.
    struct Room {
        std::ptrdiff_t behaviours = 0, colliders = 0, animators = 0;
        std::ptrdiff_t meshRenderers = 0, lineRenderers = 0, particleBursts = 0, lights = 0;
    };
    Copy Build();
    Copy Next();
    // Room for `copies` more switched-off copies (fewer when negative).
    void KeepRoom(std::ptrdiff_t copies);

    Services& _runtime;
    Scene& _scene;
    std::shared_ptr<const Template> _template;
    std::vector<Copy> _spare;
    size_t _misses = 0;
    size_t _rootChildRoom = 0;
    Room _room;
    bool _roomCounted = false;
};

}  // namespace engine
