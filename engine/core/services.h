// What the engine's modules may ask of the runtime they run in. Core declares it
// and the runtime (engine/runtime/) provides it: the clock, the object table, the
// log, the trace, random numbers, the scenes and the behaviours' bookkeeping, and
// each module's own service by its type (`Get<PhysicsWorld>()`), so no module
// below the runtime includes it or names another module's service.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <memory>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"

namespace engine {

class Assets;
class Behaviour;
class Log;
class Random;
class Scene;
class SceneObject;
class Trace;

namespace detail {
// The slot of a service type: one number per type for the whole program.
size_t NextServiceSlot();
template <class S>
size_t ServiceSlot() {
    static const size_t slot = NextServiceSlot();
    return slot;
}
}  // namespace detail

class Services {
public:
    // Service types the runtime can hold; NextServiceSlot asserts below it.
    static constexpr size_t kMaxServices = 32;

    virtual ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    Time& GetTime() { return _time; }
    const Time& GetTime() const { return _time; }
    ObjectTable& Objects() { return _objects; }
    Log& GetLog() { return *_log; }
    Trace& GetTrace() { return *_trace; }
    Random& GetRandom() { return *_random; }
    // Scene files, templates, materials, pictures and sounds by content path.
    Assets& GetAssets() { return Get<Assets>(); }

    // A module's own service (PhysicsWorld, Navigation, Audio...), as the runtime
    // provides it; asserts when it provides none (before it is made, or after Shutdown).
    template <class S>
    S& Get() const {
        S* service = Find<S>();
        assert(service && "Services::Get: the runtime provides no such service");
        return *service;
    }
    // The same, or nullptr.
    template <class S>
    S* Find() const {
        const size_t slot = detail::ServiceSlot<S>();
        return slot < kMaxServices ? static_cast<S*>(_services[slot]) : nullptr;
    }

    // The scene of the current level, and the one for objects kept across loads.
    virtual Scene& ActiveScene() = 0;
    virtual Scene& KeptScene() = 0;
    // Replaces the active scene now (see Runtime::SwapActiveScene).
    virtual void SwapActiveScene(std::unique_ptr<Scene> scene) = 0;
    // Moves a top-level object (and its subtree) into the kept-alive scene.
    virtual void KeepAcrossLoads(SceneObject& object) = 0;

    // A behaviour's routines, run by the runtime's scheduler (Behaviour::StartRoutine).
    virtual RoutineHandle StartRoutine(Behaviour& owner, Routine routine) = 0;
    virtual void StopRoutine(RoutineHandle handle) = 0;

    // [internal] bookkeeping of behaviours as they go live and dead.
    virtual void BehaviourLive(Behaviour& behaviour) = 0;
    virtual void BehaviourDead(Behaviour& behaviour) = 0;
    // Room in the start and update lists for behaviours of a pool's switched-off copies.
    virtual void KeepBehaviourRoom(std::ptrdiff_t change) = 0;
    // [internal] drops queued work of a scene's behaviours before it unloads.
    virtual void ForgetScene(Scene& scene) = 0;

    // [internal] held while creation, activation or deactivation callbacks run.
    struct ActivationScope {
        explicit ActivationScope(Services& s) : services(s) { ++services._activationDepth; }
        ~ActivationScope() { --services._activationDepth; }
        ActivationScope(const ActivationScope&) = delete;
        ActivationScope& operator=(const ActivationScope&) = delete;
        Services& services;
    };

protected:
    Services();

    // Makes `service` what Get<S>() returns (nullptr: none).
    template <class S>
    void Provide(S* service) {
        const size_t slot = detail::ServiceSlot<S>();
        assert(slot < kMaxServices && "Services: more service types than kMaxServices");
        if (slot < kMaxServices) _services[slot] = service;
    }
    // Every module service gone (the runtime is shutting down).
    void WithdrawServices() { _services.fill(nullptr); }

    Time _time;
    ObjectTable _objects;
    std::unique_ptr<Log> _log;
    std::unique_ptr<Trace> _trace;
    std::unique_ptr<Random> _random;
    int _activationDepth = 0;  // activation or deactivation walks in progress

private:
    std::array<void*, kMaxServices> _services{};
};

}  // namespace engine
