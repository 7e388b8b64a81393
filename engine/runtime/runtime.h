// The runtime: one object that owns the clock, the scenes, the frame loop and
// every service the game asks of the platform. Nothing in the engine is global,
// so a test makes a fresh Runtime and throws it away. The only module that knows
// every other: the modules below it reach it through Services (engine/core/).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/kept_room.h"
#include "engine/core/services.h"
#include "engine/core/static_registration.h"
#include "engine/core/time.h"
#include "engine/runtime/settings.h"

namespace engine {

class AnimationSystem;
class Audio;
class Behaviour;
class GraphicsRegistry;
class Haptics;
class Input;
class Log;
class Navigation;
class PhysicsWorld;
class Platform;
class Prefs;
class Random;
class Routines;
class Scene;
class SceneManager;
class SceneObject;
class Trace;
class Tweens;

struct RuntimeOptions {
    // Where scene files, templates and the build list live.
    std::filesystem::path contentDir = TIDYROW_CONTENT_DIR;
    // Searched after contentDir for templates, controllers, materials and other
    // assets it does not have itself (the build list always comes from
    // contentDir). Empty: contentDir alone.
    std::filesystem::path sharedContentDir = TIDYROW_CONTENT_DIR;
    // The player's data folder (prefs, log). Empty: $XDG_DATA_HOME/tidyrow or
    // ~/.local/share/tidyrow.
    std::filesystem::path dataDir;
    uint64_t seed = 0;      // 0: seeded from the wall clock
    bool device = false;    // emulate a phone: no keyboard, not a development build
    bool ios = false;       // with device: the phone is an iOS one (IsIOS answers yes)
    bool logToFile = true;  // tidyrow.log in the data folder
    bool logToStderr = true;
    std::filesystem::path traceFile;  // empty: no trace file (the in-memory trace still works)
    // Asynchronous scene loads switch at the end of the frame that asked for
    // them, waiting for the worker if need be, so a headless run's trace never
    // depends on how fast the machine reads files.
    bool reproducibleLoads = false;
    // Settings given on the command line (volumes, mute, quality): they hold
    // for the run and are not saved; unset ones keep the player's saved settings.
    SettingsOverrides settings;
};

// Called once before the first scene (for example to load saved money).
using StartupHook = std::function<void(class Runtime&)>;

class Runtime final : public Services {
public:
    explicit Runtime(RuntimeOptions options = {});
    // Calls Shutdown() if the owner has not.
    ~Runtime() override;
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    const RuntimeOptions& Options() const { return _options; }

    Routines& GetRoutines() { return *_routines; }
    Tweens& GetTweens() { return *_tweens; }
    PhysicsWorld& Physics() { return *_physics; }
    Navigation& GetNavigation() { return *_navigation; }
    AnimationSystem& Animation() { return *_animation; }
    SceneManager& Scenes() { return *_scenes; }
    Prefs& GetPrefs() { return *_prefs; }
    Input& GetInput() { return *_input; }
    Haptics& GetHaptics() { return *_haptics; }
    Audio& GetAudio() { return *_audio; }
    // The player's settings (sound, music, haptics, quality), applied to the services.
    Settings& GetSettings() { return *_settings; }
    Platform& GetPlatform() { return *_platform; }
    // The live cameras, renderers and lights the windowed renderer draws.
    GraphicsRegistry& Graphics() { return *_graphics; }

    // The scene of the current level, and the one for objects kept across loads.
    Scene& ActiveScene() override { return *_activeScene; }
    Scene& KeptScene() override { return *_keptScene; }
    // Replaces the active scene now: the old one unloads, `scene` goes live.
    // Not from inside an activation, deactivation or unload (Awake, OnEnable,
    // OnDisable, OnDestroy): the walk in progress would go on over freed objects.
    // Those load with LoadScene, which switches at the end of the frame.
    void SwapActiveScene(std::unique_ptr<Scene> scene) override;
    // Moves a top-level object (and its subtree) into the kept-alive scene.
    void KeepAcrossLoads(SceneObject& object) override;

    // Keeps `thing` alive until the runtime ends (it dies before the services do);
    // for game-level helpers such as event subscriptions that live for the run.
    void Own(std::shared_ptr<void> thing) { _owned.push_back(std::move(thing)); }

    // Start-up hooks registered here (or with TIDYROW_STARTUP_HOOK beside their
    // code) run once, in order, from RunStartupHooks().
    static void AddStartupHook(StartupHook hook);
    static void ClearStartupHooks();
    void RunStartupHooks();

    // One whole frame of the given real length (clamped to Time::kMaxFrameSeconds).
    void Frame(float unscaledSeconds);

    // The application is quitting or going to the background: raised by
    // SuspendApplication (the windowed loop calls it when the window loses the
    // focus or the system sends the game away) and once more when the run ends
    // (Shutdown, or the runtime's destruction), before anything of it goes. The last moment to save
    // what lives only in memory; handlers may run more than once per run.
    Event<> OnApplicationSuspend;
    void SuspendApplication() { OnApplicationSuspend.Raise(); }

    // The game is paused: scaled time stands still (movement, routines and
    // tweens of game time), while the interface, unscaled tweens and delayed
    // calls go on. A `pause` trace line marks each change.
    bool Paused() const { return _paused; }
    void SetPaused(bool paused);
    // The platform asks the game to pause (true: Esc, the window losing the
    // focus) or to go on (false: Esc again). The game answers by opening its
    // pause panel and calling SetPaused; with no handler the windowed loop
    // shows a pause panel of its own.
    Event<bool> OnPauseRequest;

    // Ends the run: raises OnApplicationSuspend, unloads the scenes, saves what the prefs still
    // hold (or logs what could not be saved) and closes the trace file, so the caller can then ask
    // GetTrace().WriteFailed() whether the trace is whole. No frame may run after it; calling it
    // again does nothing.
    void Shutdown();

    // Called inside Frame: after the clock advances (input for this frame), and
    // between the animation update and the scene change (drawing).
    std::function<void()> onFrameInput;
    std::function<void()> onRender;

    RoutineHandle StartRoutine(Behaviour& owner, Routine routine) override;
    void StopRoutine(RoutineHandle handle) override;

    // [internal] bookkeeping of behaviours as they go live and dead.
    void BehaviourLive(Behaviour& behaviour) override;
    void BehaviourDead(Behaviour& behaviour) override;
    // Room in the start and update lists for behaviours of a pool's
    // switched-off copies (see KeptRoom).
    void KeepBehaviourRoom(std::ptrdiff_t change) override {
        _behaviourRoom.KeepIn(change, _startQueue, _startBatch, _updateList, _lateUpdateList);
    }
    // [internal] drops queued work of a scene's behaviours before it unloads.
    void ForgetScene(Scene& scene) override;

private:
    // Makes every service reachable through Services::Get.
    void ProvideServices();
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void CompactUpdateList();

    RuntimeOptions _options;
    std::unique_ptr<Platform> _platform;
    std::unique_ptr<Input> _input;
    std::unique_ptr<Haptics> _haptics;
    std::unique_ptr<Audio> _audio;
    std::unique_ptr<Settings> _settings;
    std::unique_ptr<Prefs> _prefs;
    std::unique_ptr<Routines> _routines;
    std::unique_ptr<Tweens> _tweens;
    std::unique_ptr<PhysicsWorld> _physics;
    std::unique_ptr<Navigation> _navigation;
    std::unique_ptr<AnimationSystem> _animation;
    std::unique_ptr<GraphicsRegistry> _graphics;
    std::unique_ptr<SceneManager> _scenes;
    std::unique_ptr<Scene> _keptScene;
    std::unique_ptr<Scene> _activeScene;

    static constexpr size_t kReservedBehaviours = 1024;
    std::vector<Behaviour*> _startQueue;
    std::vector<Behaviour*> _startBatch;
    // Behaviours whose per-frame (after-frame) step runs, in the order they went
    // live; nullptr where one went dead or turned out to have no such step.
    std::vector<Behaviour*> _updateList;
    std::vector<Behaviour*> _lateUpdateList;
    KeptRoom _behaviourRoom;
    bool _updateListHasHoles = false;
    bool _sceneJustLoaded = false;  // the next frame runs its Start calls before contacts
    bool _startupHooksRan = false;
    bool _shutDown = false;
    bool _paused = false;
    std::vector<std::shared_ptr<void>> _owned;
};

}  // namespace engine

// One line beside a start-up hook, in its own .cpp: `Function` (void(Runtime&))
// runs once before the first scene of every runtime.
#define TIDYROW_STARTUP_HOOK(Function)                                                     \
    static const ::engine::detail::StaticRegistration TIDYROW_UNIQUE(tidyrowStartupHook_)( \
        [] { ::engine::Runtime::AddStartupHook(Function); })
