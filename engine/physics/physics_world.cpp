#include "engine/physics/physics_world.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/services.h"
#include "engine/physics/physics_blocks.h"
#include "engine/physics/physics_internal.h"

namespace engine {

// [SECTION] Bullet parts

namespace {

// The library's default pools hold 4,096 manifolds and 4,096 pair algorithms
// (4.4 MB, every page of it written at each start). Ours live for one pair
// test at a time (trigger overlaps, the mover's depenetration), so a few dozen
// cover a compound's children; past that the library takes recycled blocks.
constexpr int kManifoldPoolSize = 32;
constexpr int kAlgorithmPoolSize = 32;

btDefaultCollisionConstructionInfo SizedPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kManifoldPoolSize;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPoolSize;
    return info;
}

}  // namespace

// Contacts are ours, so the broadphase keeps no pair list (the null pair cache):
// it only answers "what is near this box" and carries the mover's sweeps.
struct PhysicsWorld::Bullet {
    btDefaultCollisionConfiguration configuration{SizedPools()};
    btCollisionDispatcher dispatcher{&configuration};
    btNullPairCache pairs;
    btDbvtBroadphase broadphase{&pairs};
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
};

namespace {

struct NearbyCollector : btBroadphaseAabbCallback {
    explicit NearbyCollector(std::vector<Collider*>& out) : out(out) {}
    bool process(const btBroadphaseProxy* proxy) override {
        if (Collider* c = ColliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)))
            out.push_back(c);
        return true;
    }
    std::vector<Collider*>& out;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Bullet also reports near misses within its contact threshold.
        if (point.getDistance() < 0) overlapping = true;
        return 0;
    }
    bool overlapping = false;
};

bool ValidLayer(int layer) {
    return layer >= 0 && layer < Collider::kLayerCount;
}

float BoundingRadius(const ColliderShape& s) {
    switch (s.kind) {
        case ColliderShape::Kind::Box:
            return glm::length(s.halfExtents);
        case ColliderShape::Kind::Sphere:
            return s.radius;
        case ColliderShape::Kind::Capsule:
            return s.radius + s.cylinderHalfHeight;
    }
    return 0.0f;
}

// Room for this many contacts is made when a collider joins, so a first contact
// during play does not allocate.
constexpr size_t kContactsReserved = 4;
// A burst of joins (a level loading) leaves the broadphase tree lopsided, and a
// deep query then spills onto the heap. The tree is rebuilt once that many joins
// (and at least a quarter of the world) have settled for this many steps.
constexpr size_t kRebuildMinJoins = 256;
constexpr int kRebuildQuietSteps = 3;
// Room around a box whose neighbours are kept (PhysicsWorld::Near): a volume
// moving at a walk stays inside it for several steps.
constexpr float kNearRoomMetres = 0.5f;
// Room made in each kept list; a crowded spot grows it once.
constexpr size_t kNearListReserved = 128;

// Boxes that touch meet, as the broadphase counts them.
bool BoxesMeet(Vec3 minA, Vec3 maxA, Vec3 minB, Vec3 maxB) {
    return minA.x <= maxB.x && maxA.x >= minB.x && minA.y <= maxB.y && maxA.y >= minB.y &&
           minA.z <= maxB.z && maxA.z >= minB.z;
}

}  // namespace

// [SECTION] World

// The library's allocator is ours before the first world makes anything.
PhysicsWorld::PhysicsWorld(Services& runtime)
    : _runtime(runtime), _bullet((physics_blocks::Install(), std::make_unique<Bullet>())) {
    _layerPairs.fill(~0u);
    // Working lists sized for a busy frame up front; they only grow past that.
    _moved.reserve(256);
    _candidates.reserve(256);
    _touching.reserve(32);
    _reports.reserve(64);
    // The broadphase trees' traversal stacks, which their first pair test of a
    // moved volume would grow in the middle of a frame.
    for (btDbvt& tree : _bullet->broadphase.m_sets)
        tree.m_stkStack.reserve(btDbvt::DOUBLE_STACKSIZE);
    // The broadphase would look for the pairs of a volume at each of its moves,
    // only for the null pair cache to drop them: deferred, a move only updates
    // the tree. Its deferred pass is then switched off around the step's
    // settling (see Step), so that no pass ever looks for pairs.
    _bullet->broadphase.m_deferedcollide = true;
    for (NearList& list : _nearLists) list.colliders.reserve(kNearListReserved);
}

PhysicsWorld::~PhysicsWorld() {
    // Scenes unload before the world goes, so this is empty unless a collider outlived them.
    while (!_joined.empty()) {
        Collider& c = *_joined.back();
        c.GetTransform().RemoveWatcher(&c);
        Leave(c);
    }
}

btCollisionWorld& PhysicsWorld::CollisionWorld() {
    return _bullet->world;
}

void PhysicsWorld::SetLayersPair(int a, int b, bool pair) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        assert(!"SetLayersPair: layers are 0..31");
        _runtime.GetLog().Error("SetLayersPair: layers {} and {} must be 0..31; nothing changed", a,
                                b);
        return;
    }
    if (LayersPair(a, b) == pair) return;
    if (pair) {
        _layerPairs[a] |= 1u << b;
        _layerPairs[b] |= 1u << a;
    } else {
        _layerPairs[a] &= ~(1u << b);
        _layerPairs[b] &= ~(1u << a);
    }
    // A configuration call, not a per-frame one: looking at every collider is fine here.
    MarkLayerMoved(a);
    if (b != a) MarkLayerMoved(b);
}

bool PhysicsWorld::LayersPair(int a, int b) const {
    if (!ValidLayer(a) || !ValidLayer(b)) return false;
    return (_layerPairs[a] >> b) & 1u;
}

void PhysicsWorld::MarkLayerMoved(int layer) {
    for (Collider* c : _joined)
        if (c->_layer == layer) MarkMoved(*c);
}

// [SECTION] Joining and leaving

namespace {

// Bullet's own list of collision objects, which a join appends to, keeps the
// same room as the joined list: room for `more` beyond the promised ones.
void FitObjects(btCollisionObjectArray& objects, const KeptRoom& room, int more) {
    const int needed = objects.size() + static_cast<int>(room.Promised()) + more;
    if (objects.capacity() < needed) objects.reserve(std::max(needed, objects.size() * 2));
}

}  // namespace

void PhysicsWorld::Join(Collider& c) {
    assert(!c._world && "Join: the collider is already in the world");
    if (c._world) return;
    if (!c._proxy) c._proxy = std::make_unique<ColliderProxy>(c);
    if (c._serial == 0) c._serial = ++_nextSerial;
    if (c._contacts.capacity() == 0) c._contacts.reserve(kContactsReserved);
    c._world = this;
    c._joinedSlot = static_cast<int>(_joined.size());
    _joinRoom.Push(_joined, &c);
    FitObjects(_bullet->world.getCollisionObjectArray(), _joinRoom, 1);

    PlaceProxy(c);
    _bullet->world.addCollisionObject(&c._proxy->object);
    c._poseSynced = true;
    NearListsSee(c);
    ++_joinsSinceRebuild;
    _quietSteps = 0;
    // Its contacts are found at the next Step, like those of a collider that moved.
    MarkMoved(c);
}

void PhysicsWorld::Prepare(Collider& c) {
    if (!c._proxy) {
        c._proxy = std::make_unique<ColliderProxy>(c);
        // Its shape, as the join would fit it (a later size change resizes it in place).
        c._proxy->Fit(c.WorldShape(glm::abs(c.GetTransform().LossyScale())));
        // The library's blocks of its first join (its broadphase proxy, tree
        // nodes), kept free for whichever join comes next.
        physics_blocks::ReserveForJoin();
    }
    if (c._contacts.capacity() == 0) c._contacts.reserve(kContactsReserved);
    // Its transform tells it of moves once it is switched on.
    c.GetTransform().ReserveWatchers(1);
}

void PhysicsWorld::KeepRoom(std::ptrdiff_t change) {
    _joinRoom.Keep(_joined, change);
    FitObjects(_bullet->world.getCollisionObjectArray(), _joinRoom, 0);
}

void PhysicsWorld::Leave(Collider& c) {
    if (c._world != this) return;
    NearListsForget(c);
    _bullet->world.removeCollisionObject(&c._proxy->object);

    // Out of its contacts without a report, on both sides.
    for (Collider* other : c._contacts) std::erase(other->_contacts, &c);
    c._contacts.clear();

    if (c._movedSlot >= 0) {
        _moved[static_cast<size_t>(c._movedSlot)] = nullptr;
        c._movedSlot = -1;
    }
    const size_t slot = static_cast<size_t>(c._joinedSlot);
    _joined[slot] = _joined.back();
    _joined[slot]->_joinedSlot = static_cast<int>(slot);
    _joined.pop_back();
    c._joinedSlot = -1;

    // A report still to be delivered must not reach it (or, through it, a dead object).
    for (size_t i = _dispatchIndex; i < _reports.size(); ++i) {
        ContactReport& r = _reports[i];
        if (r.a == &c || r.b == &c) r.a = r.b = nullptr;
    }
    c._world = nullptr;
}

void PhysicsWorld::MarkMoved(Collider& c) {
    if (c._movedSlot >= 0) return;
    c._movedSlot = static_cast<int>(_moved.size());
    _moved.push_back(&c);
}

// [SECTION] Step

void PhysicsWorld::Step() {
    if (_stepping || _dispatching) {
        assert(!"PhysicsWorld::Step: called again from inside a contact report");
        return;
    }
    _stepping = true;
    ++_stepNumber;
    _stats = {};

    // Every moved volume first reaches its pose, so each pair is judged where both stand now.
    SyncPoses();
    for (size_t i = 0; i < _moved.size(); ++i) {
        Collider* c = _moved[i];
        if (!c) continue;
        c->_movedSlot = -1;
        UpdateContacts(*c);
        c->_checkedInStep = _stepNumber;
        ++_stats.movedVolumes;
    }
    _moved.clear();
    // Lets the broadphase settle volumes that stopped moving into its static
    // tree, without its pass over the pairs of the moving ones.
    _bullet->broadphase.m_deferedcollide = false;
    _bullet->broadphase.calculateOverlappingPairs(&_bullet->dispatcher);
    _bullet->broadphase.m_deferedcollide = true;
    if (_joinsSinceRebuild >= std::max(kRebuildMinJoins, _joined.size() / 4) &&
        ++_quietSteps >= kRebuildQuietSteps) {
        _bullet->broadphase.optimize();
        _joinsSinceRebuild = 0;
    }
    // A list nobody asked for since the last step goes to whoever moves next.
    for (NearList& list : _nearLists)
        if (list.user && list.usedInStep + 1 < _stepNumber) FreeNearList(list);
    _stepping = false;

    DispatchReports();
}

void PhysicsWorld::SyncPoses() {
    for (Collider* c : _moved)
        if (c && !c->_poseSynced) SyncPose(*c);
}

void PhysicsWorld::PlaceProxy(Collider& c) {
    Transform& t = c.GetTransform();
    ColliderProxy& proxy = *c._proxy;
    proxy.Fit(c.WorldShape(glm::abs(t.LossyScale())));
    proxy.object.setWorldTransform(
        btTransform(ToBt(c.WorldRotation()), ToBt(t.TransformPoint(c._center))));
    proxy.poseStamp = ++_poseStamps;

    const ColliderShape& s = proxy.size;
    const float longest = s.kind == ColliderShape::Kind::Box
                              ? 2.0f * std::max({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z})
                              : 2.0f * (s.radius + s.cylinderHalfHeight);
    if (longest > kMaxReliableShapeMetres && !proxy.warnedOversize) {
        proxy.warnedOversize = true;
        _runtime.GetLog().Warn(
            "collider on '{}' is {:.0f} m long; collisions with shapes over {:.0f} m are "
            "unreliable, split it into smaller ones",
            c.Object().Name(), longest, kMaxReliableShapeMetres);
    }
}

void PhysicsWorld::SyncPose(Collider& c) {
    PlaceProxy(c);
    _bullet->world.updateSingleAabb(&c._proxy->object);
    c._poseSynced = true;
    NearListsSee(c);
}

bool PhysicsWorld::CanTouch(const Collider& a, const Collider& b) const {
    if (!a._isTrigger && !b._isTrigger) return false;
    if (!LayersPair(a._layer, b._layer)) return false;
    const SceneObject* bodyA = FindBody(a.Object());
    const SceneObject* bodyB = FindBody(b.Object());
    return (bodyA || bodyB) && bodyA != bodyB;
}

bool PhysicsWorld::Touching(Collider& a, Collider& b) {
    if (&a == &b || a._world != this || b._world != this || !CanTouch(a, b)) return false;
    if (!a._poseSynced) SyncPose(a);
    if (!b._poseSynced) SyncPose(b);
    return Overlap(a, b);
}

bool PhysicsWorld::Overlap(Collider& a, Collider& b) {
    ++_stats.pairTests;
    const ColliderShape& sa = a._proxy->size;
    const ColliderShape& sb = b._proxy->size;
    const btVector3 between = b._proxy->object.getWorldTransform().getOrigin() -
                              a._proxy->object.getWorldTransform().getOrigin();
    // Two spheres, the commonest pair (a trigger sensing items), need no narrow phase.
    if (sa.kind == ColliderShape::Kind::Sphere && sb.kind == ColliderShape::Kind::Sphere) {
        const float reach = sa.radius + sb.radius;
        return between.length2() < reach * reach;
    }
    // Nor do shapes whose bounding spheres are apart.
    const float reach = BoundingRadius(sa) + BoundingRadius(sb);
    if (between.length2() >= reach * reach) return false;
    OverlapCallback result;
    _bullet->world.contactPairTest(&a._proxy->object, &b._proxy->object, result);
    return result.overlapping;
}

void PhysicsWorld::UpdateContacts(Collider& c) {
    // Pairs with a collider already settled in this step were decided there.
    auto settled = [&](const Collider* other) { return other->_checkedInStep == _stepNumber; };

    _touching.clear();
    const Vec3 min = c._proxy->BoundsMin();
    const Vec3 max = c._proxy->BoundsMax();
    for (Collider* other : Near(c._proxy->nearContacts, min, max)) {
        if (other == &c || settled(other) ||
            !BoxesMeet(min, max, other->_proxy->BoundsMin(), other->_proxy->BoundsMax()) ||
            !CanTouch(c, *other))
            continue;
        if (Overlap(c, *other)) _touching.push_back(other);
    }

    for (size_t i = 0; i < c._contacts.size();) {
        Collider* other = c._contacts[i];
        const bool stays = settled(other) ||
                           std::find(_touching.begin(), _touching.end(), other) != _touching.end();
        if (stays) {
            ++i;
            continue;
        }
        RemoveContact(c, *other);  // removes c._contacts[i]
        Report(c, *other, false);
    }
    for (Collider* other : _touching) {
        if (std::find(c._contacts.begin(), c._contacts.end(), other) != c._contacts.end()) continue;
        AddContact(c, *other);
        Report(c, *other, true);
    }
}

void PhysicsWorld::AddContact(Collider& a, Collider& b) {
    a._contacts.push_back(&b);
    b._contacts.push_back(&a);
}

void PhysicsWorld::RemoveContact(Collider& a, Collider& b) {
    std::erase(a._contacts, &b);
    std::erase(b._contacts, &a);
}

// [SECTION] What lies near a moving volume

const std::vector<Collider*>& PhysicsWorld::Near(int& slot, Vec3 min, Vec3 max) {
    NearList* list = nullptr;
    if (slot >= 0 && _nearLists[static_cast<size_t>(slot)].user == &slot) {
        list = &_nearLists[static_cast<size_t>(slot)];
        if (list->valid && list->min.x <= min.x && list->min.y <= min.y && list->min.z <= min.z &&
            list->max.x >= max.x && list->max.y >= max.y && list->max.z >= max.z) {
            list->usedInStep = _stepNumber;
            return list->colliders;
        }
    } else {
        for (int i = 0; i < kNearLists && !list; ++i) {
            if (_nearLists[static_cast<size_t>(i)].user) continue;
            list = &_nearLists[static_cast<size_t>(i)];
            list->user = &slot;
            slot = i;
            _nearListsInUse |= 1u << i;
        }
    }
    // All lists taken: looked up afresh, kept by nobody.
    std::vector<Collider*>& out = list ? list->colliders : _candidates;
    const Vec3 room(kNearRoomMetres);
    out.clear();
    NearbyCollector collect(out);
    _bullet->broadphase.aabbTest(ToBt(min - room), ToBt(max + room), collect);
    if (list) {
        list->min = min - room;
        list->max = max + room;
        list->valid = true;
        list->usedInStep = _stepNumber;
    }
    return out;
}

void PhysicsWorld::NearListsSee(const Collider& c) {
    if (_nearListsInUse == 0) return;
    const Vec3 min = c._proxy->BoundsMin();
    const Vec3 max = c._proxy->BoundsMax();
    for (uint32_t bits = _nearListsInUse; bits; bits &= bits - 1) {
        NearList& list = _nearLists[static_cast<size_t>(std::countr_zero(bits))];
        if (!list.valid || !BoxesMeet(min, max, list.min, list.max)) continue;
        if (std::find(list.colliders.begin(), list.colliders.end(), &c) == list.colliders.end())
            list.valid = false;
    }
}

void PhysicsWorld::NearListsForget(const Collider& c) {
    if (_nearListsInUse == 0) return;
    const ColliderProxy& proxy = *c._proxy;
    for (uint32_t bits = _nearListsInUse; bits; bits &= bits - 1) {
        NearList& list = _nearLists[static_cast<size_t>(std::countr_zero(bits))];
        if (list.user == &proxy.nearContacts || list.user == &proxy.nearSolids) {
            FreeNearList(list);
        } else if (list.valid && std::find(list.colliders.begin(), list.colliders.end(), &c) !=
                                     list.colliders.end()) {
            list.valid = false;
        }
    }
}

void PhysicsWorld::FreeNearList(NearList& list) {
    list.user = nullptr;
    list.valid = false;
    list.colliders.clear();
    _nearListsInUse &= ~(1u << (&list - _nearLists.data()));
}

// [SECTION] Reports

void PhysicsWorld::Report(Collider& a, Collider& b, bool enter) {
    ContactReport r;
    r.a = a._serial < b._serial ? &a : &b;
    r.b = a._serial < b._serial ? &b : &a;
    r.enter = enter;
    _reports.push_back(r);
    if (enter) {
        ++_stats.enters;
    } else {
        ++_stats.leaves;
    }
}

void PhysicsWorld::DispatchReports() {
    if (_reports.empty()) return;
    // Leaves first (walking out of one volume into the next reads in that order),
    // then by the order in which the colliders first joined: the same run gives
    // the same reports in the same order.
    std::sort(_reports.begin(), _reports.end(), [](const ContactReport& x, const ContactReport& y) {
        if (x.enter != y.enter) return !x.enter;
        if (x.a->_serial != y.a->_serial) return x.a->_serial < y.a->_serial;
        return x.b->_serial < y.b->_serial;
    });
    _dispatching = true;
    for (_dispatchIndex = 0; _dispatchIndex < _reports.size(); ++_dispatchIndex)
        DeliverReport(_dispatchIndex);
    _dispatching = false;
    _dispatchIndex = 0;
    _reports.clear();
}

void PhysicsWorld::DeliverReport(size_t index) {
    // Handlers may switch colliders or objects off, reparent or load a scene: the
    // report is re-read before every call, and Leave() blanks it once either
    // collider is out of the world.
    const bool enter = _reports[index].enter;
    for (int side = 0; side < 2; ++side) {
        for (size_t k = 0;; ++k) {
            const ContactReport& r = _reports[index];
            if (!r.a) return;
            SceneObject& object = (side == 0 ? r.a : r.b)->Object();
            if (k >= object.Components().size()) break;
            auto* behaviour = dynamic_cast<Behaviour*>(object.Components()[k].get());
            if (!behaviour || !behaviour->IsActiveAndEnabled()) continue;
            Collider& other = side == 0 ? *r.b : *r.a;
            if (enter) {
                behaviour->OnTriggerEnter(other);
            } else {
                behaviour->OnTriggerExit(other);
            }
        }
    }
}

}  // namespace engine
