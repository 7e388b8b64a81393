// Where an object stands: local position, rotation and scale under a parent,
// with world values derived on demand and cached until something above changes.
// The world is y-up and left-handed: +x right, +y up, +z forward.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace engine {

class SceneObject;

// Told when the world pose of its transform (or of a parent) changes.
class TransformWatcher {
public:
    virtual ~TransformWatcher() = default;
    virtual void OnTransformChanged() = 0;
};

class Transform {
public:
    explicit Transform(SceneObject& owner) : _owner(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Object() const { return *_owner; }

    Vec3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vec3 p) {
        _localPosition = p;
        MarkWorldDirty();
    }
    Quat LocalRotation() const { return _localRotation; }
    void SetLocalRotation(Quat r);
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vec3 s) {
        _localScale = s;
        MarkWorldDirty();
    }
    // Degrees.
    Vec3 LocalEulerAngles() const { return ToEulerDegrees(_localRotation); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(EulerDegrees(degrees)); }
    void SetLocalPose(Vec3 position, Quat rotation, Vec3 scale);

    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Quat Rotation() const;
    void SetRotation(Quat world);
    Vec3 EulerAngles() const { return ToEulerDegrees(Rotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(EulerDegrees(degrees)); }
    void SetPositionAndRotation(Vec3 world, Quat rotation);
    // Product of the scales up the parent chain (exact without shear).
    Vec3 LossyScale() const;

    Vec3 Forward() const { return Rotation() * Vec3(0, 0, 1); }
    Vec3 Right() const { return Rotation() * Vec3(1, 0, 0); }
    Vec3 Up() const { return Rotation() * Vec3(0, 1, 0); }
    // Turns the transform so that its forward axis is `direction` (world).
    void SetForward(Vec3 direction) { SetRotation(LookRotation(direction)); }

    // Local to world, rotation only (no scale, no translation).
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    Vec3 TransformPoint(Vec3 local) const { return Vec3(LocalToWorld() * Vec4(local, 1)); }
    Vec3 InverseTransformPoint(Vec3 world) const {
        return Vec3(glm::inverse(LocalToWorld()) * Vec4(world, 1));
    }
    const Mat4& LocalToWorld() const;

    Transform* Parent() const { return _parent; }
    // Moves under `parent` (nullptr: top of the scene), last among its children.
    // keepWorldPose keeps the world position, rotation and scale as they are.
    void SetParent(Transform* parent, bool keepWorldPose = true);
    size_t ChildCount() const { return _children.size(); }
    Transform& Child(size_t index) const { return *_children[index]; }
    const std::vector<Transform*>& Children() const { return _children; }
    // Room for `count` children, so parenting that many later allocates nothing.
    void ReserveChildren(size_t count) { _children.reserve(count); }
    size_t SiblingIndex() const;
    // True when `ancestor` is this transform or one above it.
    bool IsChildOf(const Transform& ancestor) const;

    void AddWatcher(TransformWatcher* watcher);
    // Room for `count` watchers, so adding them later does not allocate.
    void ReserveWatchers(size_t count) { _watchers.reserve(count); }
    void RemoveWatcher(TransformWatcher* watcher);

private:
    friend class SceneObject;
    friend class Scene;
    // Inline for the common case, a transform nobody watches with no children
    // (a tween's every frame).
    void MarkWorldDirty() {
        _worldDirty = true;
        if (!_watchers.empty() || !_children.empty()) TellWatchersAndChildren();
    }
    void TellWatchersAndChildren();

    SceneObject* _owner;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    std::vector<TransformWatcher*> _watchers;
    Vec3 _localPosition{0.0f};
    Quat _localRotation{1, 0, 0, 0};
    Vec3 _localScale{1.0f};
    mutable Mat4 _world{1.0f};
    mutable bool _worldDirty = true;
};

}  // namespace engine
