// What `tidyrow check` says of a level's pieces the hero cannot get to: each
// piece he must touch (the trash, the props placed and the spawn points that
// make more, every placeholder and the bin, the upgrade zone) needs walkable
// ground within his reach, on the part of the navigation mesh his start is on.
// His reach is his widest collider (the carry sense), as contacts need no more.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/static_registration.h"
#include "engine/navigation/nav_reach.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/collider.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_checks.h"
#include "engine/scene/template.h"
#include "game/collectables/collectable.h"
#include "game/collectables/place_holder.h"
#include "game/hero/hero_move.h"
#include "game/spawner/props_spawner.h"
#include "game/upgrades/upgrade_detection.h"

namespace Tidyrow::Scripts::Observer {

namespace {

using Collectables::Collectable;
using Collectables::CollectableTypes;
using engine::NavReach;
using engine::Vec3;
using Environment::PlaceHolder;
using Environment::PropsSpawner;

// Room around the hero's start for the ground under him: the mesh keeps the
// agents' radius clear of walls, and his own capsule may stand closer.
constexpr float kStartSlackMetres = 0.4f;
constexpr float kStartHeightMetres = 1.0f;
// A spawn point's prop without a trigger of its own: about a prop's pick-up sphere.
constexpr float kPropReachMetres = 0.5f;

struct Box {
    Vec3 center{0.0f};
    Vec3 half{0.0f};
};

// The world box around a collider, as a load would place it.
Box WorldBox(const engine::Collider& collider) {
    const engine::Transform& t = collider.Object().GetTransform();
    const engine::ColliderShape shape = collider.WorldShape(glm::abs(t.LossyScale()));
    Box box{t.TransformPoint(collider.Center()), Vec3(shape.radius)};
    if (shape.kind == engine::ColliderShape::Kind::Box) {
        const glm::mat3 turn = glm::mat3_cast(t.Rotation());
        for (int axis = 0; axis < 3; ++axis)
            box.half[axis] = std::abs(turn[0][axis]) * shape.halfExtents.x +
                             std::abs(turn[1][axis]) * shape.halfExtents.y +
                             std::abs(turn[2][axis]) * shape.halfExtents.z;
    } else if (shape.kind == engine::ColliderShape::Kind::Capsule) {
        box.half.y += shape.cylinderHalfHeight;
    }
    return box;
}

// The box of the first trigger volume on the object, or a point at its origin.
Box TouchBox(const engine::SceneObject& object, float pointRadius = 0.0f) {
    for (const auto& component : object.Components()) {
        const auto* collider = dynamic_cast<const engine::Collider*>(component.get());
        if (collider && collider->IsTrigger()) return WorldBox(*collider);
    }
    return {object.GetTransform().Position(), Vec3(pointRadius)};
}

// How far round him and how high up the hero touches things, from his feet.
struct Reach {
    float radius = 0.0f;
    float height = 0.0f;
};

Reach ReachOf(const engine::SceneObject& hero) {
    const Vec3 feet = hero.GetTransform().Position();
    std::vector<engine::Collider*> colliders;
    hero.GetComponentsInChildren<engine::Collider>(colliders, true);
    Reach reach;
    for (const engine::Collider* collider : colliders) {
        const Box box = WorldBox(*collider);
        const float across = glm::length(glm::vec2(box.center.x - feet.x, box.center.z - feet.z));
        reach.radius = std::max(reach.radius, across + std::max(box.half.x, box.half.z));
        reach.height = std::max(reach.height, box.center.y + box.half.y - feet.y);
    }
    return reach;
}

std::string Where(Vec3 p) {
    char text[96];
    std::snprintf(text, sizeof text, "[%.1f, %.1f, %.1f]", p.x, p.y, p.z);
    return text;
}

class ReachCheck {
public:
    ReachCheck(engine::SceneCheckContext& check, NavReach& mesh, Reach hero, bool started)
        : _check(check), _mesh(mesh), _hero(hero), _started(started) {}

    // Reports `place` unless the hero, on ground his start reaches, touches `box`.
    template <class Place>
    void Check(const Place& place, const std::string& what, const Box& box) {
        // His body stands on the ground and rises `height` above it: ground from
        // that far below the box's bottom up to its top lets him touch it.
        const float bottom = box.center.y - box.half.y - _hero.height;
        const float top = box.center.y + box.half.y;
        const Vec3 center(box.center.x, 0.5f * (bottom + top), box.center.z);
        const Vec3 half(box.half.x + _hero.radius, 0.5f * (top - bottom),
                        box.half.z + _hero.radius);
        switch (_mesh.Near(center, half)) {
            case NavReach::Reach::Reached:
                return;
            case NavReach::Reach::NoGround:
                _check.Report(place, what + " at " + Where(box.center) +
                                         " is off the walkable navigation mesh: no ground the "
                                         "hero walks on comes within his reach of it");
                return;
            case NavReach::Reach::Unreached:
                if (_started)
                    _check.Report(place, what + " at " + Where(box.center) +
                                             " is on a part of the walkable navigation mesh that "
                                             "the hero's start cannot reach");
                return;
        }
    }

private:
    engine::SceneCheckContext& _check;
    NavReach& _mesh;
    Reach _hero;
    bool _started;
};

void LevelPartsAreWithinTheHerosReach(engine::SceneCheckContext& check) {
    engine::Scene& scene = check.GetScene();
    const auto* hero = scene.FindFirst<CodeBase::Hero::HeroMove>(true);
    if (!hero) return;  // not a level: nothing is walked to
    std::string error;
    NavReach* mesh = check.WalkableMesh(error);
    if (!mesh) {
        check.Report(*hero, "the level's walkable navigation mesh cannot be made (" + error +
                                "), so what the hero can reach is not known");
        return;
    }
    if (!mesh->HasMesh()) {
        check.Report(*hero,
                     "the level has no walkable ground (an active NavStatic box of kind "
                     "Walkable): the hero can walk to nothing");
        return;
    }
    const engine::NavBuildSettings& settings = scene.GetRuntime().GetNavigation().Settings();
    const Vec3 start = hero->Object().GetTransform().Position();
    const bool started =
        mesh->SetStart(start, Vec3(settings.agentRadius + kStartSlackMetres, kStartHeightMetres,
                                   settings.agentRadius + kStartSlackMetres));
    if (!started)
        check.Report(*hero, "the hero's start " + Where(start) +
                                " is off the walkable navigation mesh: put him on the ground, "
                                "clear of fences and obstacles");

    ReachCheck reach(check, *mesh, ReachOf(hero->Object()), started);
    for (const PlaceHolder* p : scene.FindAll<PlaceHolder>(true)) {
        const std::string what = p->Type() == CollectableTypes::Any
                                     ? "the trash bin '" + p->Object().Name() + "'"
                                     : "placeholder '" + p->Object().Name() + "'";
        reach.Check(*p, what, TouchBox(p->Object()));
    }
    for (const Collectable* item : scene.FindAll<Collectable>(true)) {
        const std::string what = item->Type() == CollectableTypes::Trash ? "trash '" : "prop '";
        reach.Check(*item, what + item->Object().Name() + "'", TouchBox(item->Object()));
    }
    for (const auto* zone : scene.FindAll<Upgrades::UpgradeDetection>(true))
        reach.Check(*zone, "the upgrade zone '" + zone->Object().Name() + "'",
                    TouchBox(zone->Object()));
    for (const PropsSpawner* spawner : scene.FindAll<PropsSpawner>(true)) {
        // A point's props touch the hero with their own trigger, made there.
        Box prop{Vec3(0.0f), Vec3(kPropReachMetres)};
        if (spawner->propsTemplate) {
            const engine::TemplateSample sample(scene.GetRuntime(), *spawner->propsTemplate);
            const engine::Transform& root = sample.Root().GetTransform();
            prop = TouchBox(sample.Root(), kPropReachMetres);
            prop.center -= root.Position();
        }
        for (const engine::Transform* point : spawner->spawnPoints) {
            if (!point) continue;
            const Box box{point->Position() + prop.center, prop.half};
            reach.Check(point->Object(),
                        "spawn point '" + point->Object().Name() + "' of props spawner '" +
                            spawner->Object().Name() + "'",
                        box);
        }
    }
}

}  // namespace

TIDYROW_SCENE_CHECK(LevelPartsAreWithinTheHerosReach);

}  // namespace Tidyrow::Scripts::Observer
