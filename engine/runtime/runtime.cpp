#include "engine/runtime/runtime.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <system_error>
#include <utility>

#include "engine/animation/animation_system.h"
#include "engine/audio/audio.h"
#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/graphics/graphics_registry.h"
#include "engine/input/input.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/haptics.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
#include "engine/routines/routines.h"
#include "engine/scene/scene_manager.h"
#include "engine/tween/tweens.h"

namespace engine {

namespace {
std::vector<StartupHook>& StartupHooks() {
    static std::vector<StartupHook> hooks;
    return hooks;
}
}  // namespace

Runtime::Runtime(RuntimeOptions options) : _options(std::move(options)) {
    Routine::ReserveFrames();
    if (_options.dataDir.empty()) _options.dataDir = Platform::DefaultDataDir();
    std::error_code ec;
    std::filesystem::create_directories(_options.dataDir, ec);

    _trace = std::make_unique<Trace>(_time);
    _log = std::make_unique<Log>(
        *_trace,
        _options.logToFile && !ec ? _options.dataDir / "tidyrow.log" : std::filesystem::path(),
        _options.logToStderr);
    if (ec)
        _log->Warn("cannot create the data folder {}: {}", _options.dataDir.string(), ec.message());
    // The lines after a failed write are lost; say so while it happens, not only at the end.
    _trace->onWriteFailed = [log = _log.get()](const std::string& why) { log->Error("{}", why); };
    if (!_options.traceFile.empty() && !_trace->OpenFile(_options.traceFile))
        _log->Error("cannot open the trace file {}", _options.traceFile.string());

    uint64_t seed = _options.seed;
    if (seed == 0)
        seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    _random = std::make_unique<Random>(seed);
    _platform = std::make_unique<Platform>(_options.device, _options.dataDir, _options.ios);
    _input = std::make_unique<Input>(!_options.device);
    _haptics = std::make_unique<Haptics>(*_trace);
    _prefs = std::make_unique<Prefs>(*_log, *_trace, _options.dataDir / "prefs.sqlite");
    _audio = std::make_unique<Audio>(*_log, *_trace);
    _settings = std::make_unique<Settings>(*_prefs, *_audio, *_haptics, *_trace);
    _settings->Load(_options.settings);
    _routines = std::make_unique<Routines>(_time);
    _tweens = std::make_unique<Tweens>(*this);
    _physics = std::make_unique<PhysicsWorld>(*this);
    // Navigation rebuilds on the scene loader's worker, which is made after it.
    _navigation = std::make_unique<Navigation>(
        *this, [this](std::function<void()> job) { _scenes->RunOnLoader(std::move(job)); },
        _options.reproducibleLoads);
    _animation = std::make_unique<AnimationSystem>(*this);
    _graphics = std::make_unique<GraphicsRegistry>();
    _scenes = std::make_unique<SceneManager>(*this, _options.contentDir, _options.sharedContentDir,
                                             _options.reproducibleLoads);
    ProvideServices();

    // A level's behaviours fit without growing these lists while it plays.
    _startQueue.reserve(kReservedBehaviours);
    _startBatch.reserve(kReservedBehaviours);
    _updateList.reserve(kReservedBehaviours);
    _lateUpdateList.reserve(kReservedBehaviours);

    _keptScene = std::make_unique<Scene>(*this, "KeptAlive", -1);
    _keptScene->GoLive();
    _activeScene = std::make_unique<Scene>(*this, "Untitled", -1);
    _activeScene->GoLive();
}

Runtime::~Runtime() {
    Shutdown();
}

void Runtime::ProvideServices() {
    Provide(_platform.get());
    Provide(_input.get());
    Provide(_haptics.get());
    Provide(_prefs.get());
    Provide(_audio.get());
    Provide(_routines.get());
    Provide(_tweens.get());
    Provide(_physics.get());
    Provide(_navigation.get());
    Provide(_animation.get());
    Provide(_graphics.get());
    Provide(_scenes.get());
    Provide(&_scenes->GetAssets());
}

Runtime& Component::GetRuntime() const {
    return static_cast<Runtime&>(GetServices());  // the runtime is the only Services there is
}

Runtime& SceneObject::GetRuntime() const {
    return static_cast<Runtime&>(GetServices());
}

Runtime& Scene::GetRuntime() const {
    return static_cast<Runtime&>(GetServices());
}

void Runtime::Shutdown() {
    if (_shutDown) return;
    _shutDown = true;
    // Quitting: every service is still there for the handlers that save.
    SuspendApplication();
    // Scenes first: their components call back into the services while they go.
    if (_activeScene) _activeScene->Unload();
    if (_keptScene) _keptScene->Unload();
    _activeScene.reset();
    _keptScene.reset();
    while (!_owned.empty()) _owned.pop_back();
    WithdrawServices();
    _scenes.reset();
    _animation.reset();
    _navigation.reset();
    _physics.reset();
    _tweens.reset();
    _routines.reset();
    _prefs.reset();
    _log->Flush();
    _trace->CloseFile();
}

void Runtime::SetPaused(bool paused) {
    if (paused == _paused) return;
    _paused = paused;
    _time.SetTimeScale(paused ? 0.0f : 1.0f);
    if (_trace->Active()) _trace->Record("pause", {{"paused", paused}});
}

void Runtime::SwapActiveScene(std::unique_ptr<Scene> scene) {
    if (!scene) {
        assert(!"SwapActiveScene: no scene given");
        _log->Error("SwapActiveScene without a scene: ignored");
        return;
    }
    if (_activationDepth > 0 || (_activeScene && _activeScene->_unloading)) {
        assert(!"SwapActiveScene inside Awake/OnEnable/OnDisable/OnDestroy: use LoadScene (end of frame)");
        _log->Error(
            "SwapActiveScene to '{}' inside an activation or unload: ignored; use LoadScene",
            scene->Name());
        return;
    }
    if (_activeScene) _activeScene->Unload();
    _activeScene = std::move(scene);
    _physics->SetGravity(_activeScene->Settings().gravity);
    _navigation->Build(*_activeScene);
    _activeScene->GoLive();
    _sceneJustLoaded = true;
}

void Runtime::KeepAcrossLoads(SceneObject& object) {
    SceneObject* root = &object;
    while (root->Parent()) root = root->Parent();
    Scene& from = root->GetScene();
    if (&from == _keptScene.get()) return;
    if (from._unloading) {
        // Its behaviours are already switched off and about to be destroyed.
        assert(!"KeepAcrossLoads: the object's scene is unloading");
        _log->Error("KeepAcrossLoads on '{}' while its scene unloads: ignored", root->Name());
        return;
    }
    from.MoveTo(*root, *_keptScene);
    // From a scene that is not live yet, the object goes live now.
    root->RefreshActiveInHierarchy();
}

void Runtime::AddStartupHook(StartupHook hook) {
    // Hooks registered beside their code come first, as they did before main().
    detail::RunStaticRegistrations();
    StartupHooks().push_back(std::move(hook));
}

void Runtime::ClearStartupHooks() {
    StartupHooks().clear();
}

void Runtime::RunStartupHooks() {
    detail::RunStaticRegistrations();
    if (_startupHooksRan) return;
    _startupHooksRan = true;
    for (const StartupHook& hook : StartupHooks()) hook(*this);
}

void Runtime::Frame(float unscaledSeconds) {
    _time.BeginFrame(unscaledSeconds);
    if (onFrameInput) onFrameInput();
    // The first frame of a scene starts it before its first contacts: every
    // behaviour of the load reports itself (a piece of trash its requirement)
    // before anything can touch it. Later frames keep contacts first.
    const bool sceneJustLoaded = std::exchange(_sceneJustLoaded, false);
    if (sceneJustLoaded) RunStarts();
    _physics->Step();
    if (!sceneJustLoaded) RunStarts();
    RunUpdates();
    _navigation->Update(_time.DeltaTime());
    _routines->Advance();
    _tweens->Advance();
    RunLateUpdates();
    _animation->Update(_time.DeltaTime());
    if (onRender) onRender();
    _scenes->EndOfFrame();
    _input->EndFrame();
    CompactUpdateList();
    // The frame's work is done: a quiet moment to save what the disk refused
    // earlier (or to take the prefs file its thread has made). Not in a scene's
    // first frame, which is shown as soon as it can be: the next one does it.
    if (!sceneJustLoaded) _prefs->RetryDue(_time.UnscaledElapsed());
    _audio->EndFrame();
}

RoutineHandle Runtime::StartRoutine(Behaviour& owner, Routine routine) {
    return _routines->Start(owner, std::move(routine));
}

void Runtime::StopRoutine(RoutineHandle handle) {
    _routines->Stop(handle);
}

void Runtime::BehaviourLive(Behaviour& b) {
    if (!b._started) {
        if (!b._queuedForStart) {
            b._queuedForStart = true;
            _behaviourRoom.Push(_startQueue, &b);
        }
        return;
    }
    if (b._updateSlot < 0 && !b._hasNoUpdate) {
        b._updateSlot = static_cast<int>(_updateList.size());
        _behaviourRoom.Push(_updateList, &b);
    }
    if (b._lateUpdateSlot < 0 && !b._hasNoLateUpdate) {
        b._lateUpdateSlot = static_cast<int>(_lateUpdateList.size());
        _behaviourRoom.Push(_lateUpdateList, &b);
    }
}

namespace {

// Takes a behaviour out of a step list, leaving a hole that the end of the frame closes.
void LeaveStepList(std::vector<Behaviour*>& list, int& slot, bool& holes) {
    if (slot < 0) return;
    list[static_cast<size_t>(slot)] = nullptr;
    slot = -1;
    holes = true;
}

}  // namespace

void Runtime::BehaviourDead(Behaviour& b) {
    LeaveStepList(_updateList, b._updateSlot, _updateListHasHoles);
    LeaveStepList(_lateUpdateList, b._lateUpdateSlot, _updateListHasHoles);
}

void Runtime::ForgetScene(Scene& scene) {
    auto inScene = [&](Behaviour* b) { return b && &b->Object().GetScene() == &scene; };
    std::erase_if(_startQueue, inScene);
    for (Behaviour*& b : _startBatch)
        if (inScene(b)) b = nullptr;
}

void Runtime::RunStarts() {
    if (_startQueue.empty()) return;
    // Behaviours that go live during these Start calls begin next frame.
    _startBatch.swap(_startQueue);
    for (size_t i = 0; i < _startBatch.size(); ++i) {
        Behaviour* b = _startBatch[i];
        if (!b) continue;
        b->_queuedForStart = false;
        if (b->_started || !b->IsActiveAndEnabled()) continue;
        b->_started = true;
        b->Start();
        // Start may have unloaded the scene (ForgetScene cleared the entry): re-read.
        b = _startBatch[i];
        if (b && b->IsActiveAndEnabled()) BehaviourLive(*b);
    }
    _startBatch.clear();
}

void Runtime::RunUpdates() {
    const size_t count = _updateList.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = _updateList[i];
        if (!b) continue;
        b->Update();
        // The base's empty step, which did nothing else: not called again. (An
        // entry cleared by the step is a behaviour gone dead, perhaps destroyed.)
        if (_updateList[i] == b && b->_hasNoUpdate)
            LeaveStepList(_updateList, b->_updateSlot, _updateListHasHoles);
    }
}

void Runtime::RunLateUpdates() {
    const size_t count = _lateUpdateList.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = _lateUpdateList[i];
        if (!b) continue;
        b->LateUpdate();
        if (_lateUpdateList[i] == b && b->_hasNoLateUpdate)
            LeaveStepList(_lateUpdateList, b->_lateUpdateSlot, _updateListHasHoles);
    }
}

namespace {

void CloseHoles(std::vector<Behaviour*>& list, int Behaviour::*slot) {
    size_t j = 0;
    for (Behaviour* b : list) {
        if (!b) continue;
        b->*slot = static_cast<int>(j);
        list[j++] = b;
    }
    list.resize(j);
}

}  // namespace

void Runtime::CompactUpdateList() {
    if (!_updateListHasHoles) return;
    CloseHoles(_updateList, &Behaviour::_updateSlot);
    CloseHoles(_lateUpdateList, &Behaviour::_lateUpdateSlot);
    _updateListHasHoles = false;
}

}  // namespace engine
