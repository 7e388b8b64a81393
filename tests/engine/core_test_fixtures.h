// Small fixtures for the runtime core tests: a behaviour that writes every
// moment it gets into a shared log, with optional hooks to act inside a moment,
// and helpers to build a scene in code and make it live. Declare the log before
// the runtime: the runtime's end unloads its scenes, which still writes to it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "support/test_runtime.h"

namespace core_test {

using Log = std::vector<std::string>;

// Logs "<name>.<Moment>"; OnDisable adds whether the object itself is switched
// off ("self-off") or still on ("self-on": a parent or the unload did it).
class Recorder : public engine::Behaviour {
public:
    using Hook = std::function<void(Recorder&)>;

    Recorder(Log& log, std::string name) : name(std::move(name)), _log(&log) {}

    std::string name;
    Hook onAwake, onEnable, onDisable, onStart, onUpdate, onLateUpdate, onDestroy;
    int updates = 0;
    int lateUpdates = 0;
    // Frame counts in which Start and each Update ran.
    uint64_t startFrame = 0;
    std::vector<uint64_t> updateFrames;
    // Whether Update/LateUpdate are written to the log (off for long runs).
    bool logFrames = true;

protected:
    void Awake() override { Note("Awake", onAwake); }
    void OnEnable() override { Note("OnEnable", onEnable); }
    void OnDisable() override {
        Note(Object().ActiveSelf() ? "OnDisable(self-on)" : "OnDisable(self-off)", onDisable);
    }
    void Start() override {
        startFrame = GetTime().FrameCount();
        Note("Start", onStart);
    }
    void Update() override {
        ++updates;
        updateFrames.push_back(GetTime().FrameCount());
        if (logFrames) _log->push_back(name + ".Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override {
        ++lateUpdates;
        if (logFrames) _log->push_back(name + ".LateUpdate");
        if (onLateUpdate) onLateUpdate(*this);
    }
    void OnDestroy() override { Note("OnDestroy", onDestroy); }

private:
    void Note(const char* moment, const Hook& hook) {
        _log->push_back(name + "." + moment);
        if (hook) hook(*this);
    }
    Log* _log;
};

// A scene that is not live yet, for building before SwapActiveScene.
inline std::unique_ptr<engine::Scene> NewScene(engine::Runtime& runtime,
                                               std::string name = "Test") {
    return std::make_unique<engine::Scene>(runtime, std::move(name), -1);
}

// An object carrying one Recorder named after it.
inline Recorder& AddRecorder(engine::SceneObject& object, Log& log, std::string name = {}) {
    return object.AddComponent<Recorder>(log, name.empty() ? object.Name() : std::move(name));
}

// Replaces the active scene with an empty one (unloads everything in it).
inline void UnloadActive(engine::Runtime& runtime) {
    runtime.SwapActiveScene(NewScene(runtime, "Empty"));
}

}  // namespace core_test
