// The collision world: colliders and the character mover on Bullet's collision
// detection (no rigid-body dynamics). Each frame Step() brings the volumes that
// moved to their poses and reports trigger contacts that began or ended for
// them only, so volumes that stand still cost nothing per frame.
//
// A contact exists between two colliders in the world when they overlap, at
// least one is a trigger, at least one belongs to a body (see
// Collider::AttachedBody), they do not belong to the same body and their layers
// pair. Enter and leave go to every live behaviour of both colliders' objects,
// all of a step's reports after its contacts are settled: leaves first, then in
// the order the colliders first joined, so a run repeats exactly. A collider
// leaving the world (switched off, object inactive) drops out of its contacts
// without a leave report, and any report still due to it is dropped, so a
// handler may switch things off, reparent or load a scene safely.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/kept_room.h"
#include "engine/core/math.h"

class btCollisionWorld;

namespace engine {

class Collider;
class Services;

// What the last Step() did; tests and benchmarks read it to check the cost per frame.
struct PhysicsStepStats {
    int movedVolumes = 0;  // colliders brought to a new pose and re-checked
    int pairTests = 0;     // overlap tests between two shapes
    int enters = 0;
    int leaves = 0;
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(Services& runtime);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Brings volumes to their current poses and reports contact enters and leaves.
    // The runtime calls it once per frame, before the before-first-frame steps.
    void Step();

    // m/s²; a scene setting, (0, -9.81, 0) unless the scene says otherwise.
    Vec3 Gravity() const { return _gravity; }
    void SetGravity(Vec3 gravity) { _gravity = gravity; }

    // Whether colliders on layers a and b (each 0..31) may touch: contacts and the
    // mover's collisions alike. Every pair does by default. Changing a pair
    // re-checks the colliders on those layers at the next Step.
    void SetLayersPair(int a, int b, bool pair);
    bool LayersPair(int a, int b) const;

    // [internal] The character mover meets boxes, spheres and capsules with exact
    // queries of its own. Off, it asks Bullet's general convex sweep for every
    // shape instead: the reference the exact queries are compared with.
    void SetExactMoverQueries(bool exact) { _exactMoverQueries = exact; }
    bool ExactMoverQueries() const { return _exactMoverQueries; }

    // Whether `a` and `b` touch now, as the next Step would find them: both in
    // the world, a pair that makes contacts (see above) and overlapping where
    // they stand now. For tools that must know before the frame's contact
    // reports run (a scripted walk's arrival); game code reacts to enter/leave.
    bool Touching(Collider& a, Collider& b);

    // Colliders in the world now.
    size_t VolumeCount() const { return _joined.size(); }
    const PhysicsStepStats& LastStepStats() const { return _stats; }

    // [internal] Colliders call these as they go live, move and go dead.
    void Join(Collider& collider);
    // Makes what a collider's first Join would allocate, without joining it,
    // so a copy prepared ahead of need joins in a frame without allocating.
    void Prepare(Collider& collider);
    // Room in the world's lists for colliders of a pool's switched-off copies
    // (see KeptRoom).
    void KeepRoom(std::ptrdiff_t change);
    void Leave(Collider& collider);
    void MarkMoved(Collider& collider);
    // [internal] Brings moved colliders to their poses without touching contacts
    // (the mover sweeps against where things are now).
    void SyncPoses();
    // [internal] The colliders whose bounds may meet the box [min, max] (the
    // caller's own among them), for a volume that looks around itself every
    // step. They are gathered with room to spare into one of a few kept lists,
    // which is taken again while the box stays inside that room and no other
    // collider has come into it since; more than meets the box may be listed.
    // `slot` is the caller's own name for its list (-1 at first). The list
    // stays valid until the next call.
    const std::vector<Collider*>& Near(int& slot, Vec3 min, Vec3 max);

private:
    friend class CharacterMover;
    struct Bullet;
    // A kept list of what lay around a box (see Near).
    struct NearList {
        const int* user = nullptr;  // the slot that names it; null while free
        Vec3 min{0.0f};             // the box gathered, room included
        Vec3 max{0.0f};
        std::vector<Collider*> colliders;
        bool valid = false;
        uint32_t usedInStep = 0;
    };
    static constexpr int kNearLists = 16;
    struct ContactReport {
        Collider* a = nullptr;  // the earlier-joined of the two; null once either left the world
        Collider* b = nullptr;
        bool enter = false;
    };

    btCollisionWorld& CollisionWorld();
    void PlaceProxy(Collider& collider);
    void SyncPose(Collider& collider);
    void UpdateContacts(Collider& collider);
    bool CanTouch(const Collider& a, const Collider& b) const;
    bool Overlap(Collider& a, Collider& b);
    void AddContact(Collider& a, Collider& b);
    static void RemoveContact(Collider& a, Collider& b);
    void Report(Collider& a, Collider& b, bool enter);
    void DispatchReports();
    void DeliverReport(size_t index);
    void MarkLayerMoved(int layer);
    // A collider has a new pose or joined: kept lists it now reaches into without
    // being on them must be gathered again.
    void NearListsSee(const Collider& collider);
    // A collider leaves: no kept list may name it, and its own lists are freed.
    void NearListsForget(const Collider& collider);
    void FreeNearList(NearList& list);

    Services& _runtime;
    std::unique_ptr<Bullet> _bullet;
    Vec3 _gravity{0.0f, -9.81f, 0.0f};
    std::array<uint32_t, 32> _layerPairs;  // bit b of [a]: layers a and b pair

    std::vector<Collider*> _joined;  // every collider in the world (for layer changes only)
    std::vector<Collider*> _moved;   // colliders to look at next Step; null where one left
    std::vector<Collider*> _candidates;
    std::vector<Collider*> _touching;
    std::vector<ContactReport> _reports;
    std::array<NearList, kNearLists> _nearLists;
    uint32_t _nearListsInUse = 0;  // bit i: _nearLists[i] has a user
    KeptRoom _joinRoom;
    size_t _dispatchIndex = 0;
    bool _stepping = false;
    bool _dispatching = false;
    bool _exactMoverQueries = true;
    uint32_t _stepNumber = 0;
    uint64_t _nextSerial = 0;
    uint64_t _poseStamps = 0;       // the last pose stamp handed to a collider's proxy
    size_t _joinsSinceRebuild = 0;  // joins since the broadphase tree was last rebuilt
    int _quietSteps = 0;            // steps since the last join
    PhysicsStepStats _stats;
};

}  // namespace engine
