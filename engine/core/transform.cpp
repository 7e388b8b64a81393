/*
 * Keeps a local pose per tree node and derives world values from it up the parent chain. Setters
 * store local values and mark the node dirty, which tells its watchers and spreads down the
 * subtree; the world matrix is rebuilt only when next asked for, pulling the parent's first. World
 * setters convert into the parent's space and go through the local ones. Rotation and scale are
 * not cached but multiplied up the chain on each call.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/services.h"

namespace engine {

void Transform::SetLocalRotation(Quat r) {
    _localRotation = glm::normalize(r);
    MarkWorldDirty();
}

void Transform::SetLocalPose(Vec3 position, Quat rotation, Vec3 scale) {
    _localPosition = position;
    _localRotation = glm::normalize(rotation);
    _localScale = scale;
    MarkWorldDirty();
}

const Mat4& Transform::LocalToWorld() const {
    if (_worldDirty) {
        // Translation, rotation and scale written straight into the matrix, and
        // the parent's applied as the affine map it is: the same sums, in the same
        // order, as multiplying the full matrices out, without their terms of 0
        // and 1.
        const glm::mat3 r = glm::mat3_cast(_localRotation);
        const Vec4 x(r[0] * _localScale.x, 0.0f);
        const Vec4 y(r[1] * _localScale.y, 0.0f);
        const Vec4 z(r[2] * _localScale.z, 0.0f);
        if (_parent) {
            const Mat4& p = _parent->LocalToWorld();
            _world[0] = p[0] * x.x + p[1] * x.y + p[2] * x.z;
            _world[1] = p[0] * y.x + p[1] * y.y + p[2] * y.z;
            _world[2] = p[0] * z.x + p[1] * z.y + p[2] * z.z;
            // The position counts as w = 1, so the parent's translation p[3] is added; the axes
            // above have w = 0 and leave it out.
            _world[3] =
                p[0] * _localPosition.x + p[1] * _localPosition.y + p[2] * _localPosition.z + p[3];
        } else {
            _world = Mat4(x, y, z, Vec4(_localPosition, 1.0f));
        }
        _worldDirty = false;
    }
    return _world;
}

Vec3 Transform::Position() const {
    return Vec3(LocalToWorld()[3]);
}

void Transform::SetPosition(Vec3 world) {
    if (_parent) {
        SetLocalPosition(_parent->InverseTransformPoint(world));
    } else {
        SetLocalPosition(world);
    }
}

Quat Transform::Rotation() const {
    return _parent ? glm::normalize(_parent->Rotation() * _localRotation) : _localRotation;
}

// World is parent times local, so the parent's inverse goes on the left: under a parent turned 30
// degrees about y, a world turn of 90 is stored as 60.
void Transform::SetRotation(Quat world) {
    SetLocalRotation(_parent ? glm::inverse(_parent->Rotation()) * world : world);
}

void Transform::SetPositionAndRotation(Vec3 world, Quat rotation) {
    SetPosition(world);
    SetRotation(rotation);
}

Vec3 Transform::LossyScale() const {
    return _parent ? _parent->LossyScale() * _localScale : _localScale;
}

// Relinks the node, then hands over to the owner, which updates the scene's roots and the active
// state. Naming the current parent again still moves the node to the end of its children.
void Transform::SetParent(Transform* parent, bool keepWorldPose) {
    if (parent && parent->IsChildOf(*this)) {
        assert(!"SetParent: the new parent is this object or below it");
        _owner->GetServices().GetLog().Error(
            "SetParent: '{}' cannot go under itself or its child '{}': ignored", _owner->Name(),
            parent->Object().Name());
        return;
    }
    // Read before relinking, since all three depend on the old parent.
    const Vec3 worldPosition = Position();
    const Quat worldRotation = Rotation();
    const Vec3 worldScale = LossyScale();

    if (_parent) std::erase(_parent->_children, this);
    _parent = parent;
    if (_parent) _parent->_children.push_back(this);

    if (keepWorldPose) {
        const Vec3 parentScale = _parent ? _parent->LossyScale() : Vec3(1.0f);
        // Per axis: world scale 6 under a parent scale of 2 is stored as 3. Under a parent scale
        // near 0 the division would blow up, so the world value is stored as it is.
        for (int i = 0; i < 3; ++i)
            _localScale[i] =
                std::abs(parentScale[i]) > 1e-12f ? worldScale[i] / parentScale[i] : worldScale[i];
        _localRotation = _parent ? glm::normalize(glm::inverse(_parent->Rotation()) * worldRotation)
                                 : worldRotation;
        _localPosition = _parent ? _parent->InverseTransformPoint(worldPosition) : worldPosition;
    }
    // Marked before the owner is told, because activation callbacks run from there and may read
    // the new world pose.
    MarkWorldDirty();
    _owner->OnParentChanged();
}

size_t Transform::SiblingIndex() const {
    if (!_parent) return _owner->RootIndex();
    const auto& s = _parent->_children;
    return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == &ancestor) return true;
    return false;
}

void Transform::AddWatcher(TransformWatcher* watcher) {
    _watchers.push_back(watcher);
}

void Transform::RemoveWatcher(TransformWatcher* watcher) {
    std::erase(_watchers, watcher);
}

// Each child's MarkWorldDirty comes back here for its own lists, so one change reaches the whole
// subtree, including nodes that were already dirty.
void Transform::TellWatchersAndChildren() {
    // By index: a watcher may add or remove watchers while it is told.
    for (size_t i = 0; i < _watchers.size(); ++i) _watchers[i]->OnTransformChanged();
    for (Transform* child : _children) child->MarkWorldDirty();
}

}  // namespace engine
