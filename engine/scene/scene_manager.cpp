#include "engine/scene/scene_manager.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/services.h"
#include "engine/core/trace.h"
#include "engine/navigation/nav_bake.h"
#include "engine/navigation/navigation.h"
#include "engine/scene/asset_fields.h"
#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_checks.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/template.h"

namespace engine {

// [SECTION] Asynchronous loads

namespace {

constexpr const char* kBuildListPath = SceneManager::kBuildListFile;
// The part of an async load's progress the worker's reading covers; building
// the objects on the main thread is the rest.
constexpr float kReadShareOfProgress = 0.9f;

class AsyncJob final : public AsyncLoad {
public:
    AsyncJob(int index, std::string scenePath) : buildIndex(index), path(std::move(scenePath)) {}

    float Progress() const override { return progress; }
    bool IsDone() const override { return done; }
    bool Failed() const override { return failed; }
    const Problems& GetProblems() const override { return problems; }

    // Ends the load as failed. Setting `cancel` matters for a superseded job: the worker then
    // skips it, or drops what it has already read.
    void Fail(Problems why) {
        problems = std::move(why);
        failed = true;
        done = true;
        cancel.store(true);
    }

    const int buildIndex;
    const std::string path;

    // Shared with the worker.
    std::atomic<float> workerProgress{0.0f};
    std::atomic<bool> cancel{false};
    std::atomic<bool> ready{false};

    // Sets `ready` and wakes whoever waits for it.
    void MarkReady() {
        {
            std::lock_guard lock(readyMutex);
            ready.store(true, std::memory_order_release);
        }
        readyWake.notify_all();
    }
    // Until the worker is done with it; woken at once rather than polling, so
    // a busy machine adds no sleep's overshoot to a start.
    void WaitReady() {
        std::unique_lock lock(readyMutex);
        readyWake.wait(lock, [this] { return ready.load(std::memory_order_acquire); });
    }
    std::mutex readyMutex;
    std::condition_variable readyWake;
    // Written by the worker before `ready`, read by the main thread after it.
    std::unique_ptr<SceneFile> file;
    BakedNavMeshFile bakedNavMesh;
    Problems workerProblems;

    // Main thread only.
    float progress = 0.0f;
    bool done = false;
    bool failed = false;
    Problems problems;
};

// Drops the folders and the last extension: "scenes/level.json" gives "level".
std::string SceneNameOf(const std::string& contentPath) {
    return std::filesystem::path(contentPath).stem().string();
}

}  // namespace

// [SECTION] State

struct SceneManager::Impl {
    Impl(Services& r, std::filesystem::path contentDir, std::filesystem::path sharedContentDir,
         bool reproducible)
        : runtime(r),
          assets(std::move(contentDir), {std::move(sharedContentDir)}),
          reproducibleLoads(reproducible) {}
    ~Impl() { StopWorker(); }

    Services& runtime;
    Assets assets;
    const bool reproducibleLoads;

    bool listTried = false;
    std::vector<std::string> scenes;
    std::vector<SceneLook> looks;  // one per scene
    std::unordered_map<std::string, int> indexByPath;

    bool syncRequested = false;
    int syncIndex = -1;
    std::shared_ptr<AsyncJob> current;  // the async load that will switch
    std::shared_ptr<AsyncJob> ahead;    // read ahead for the next LoadSceneNow of its scene
    bool switching = false;

    std::thread worker;
    // Guards `queue`, `tasks` and `stopping`. Job results pass between the threads through the
    // job's atomics instead.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<AsyncJob>> queue;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;

    // Threads that read a scene's templates beside the worker (none on a
    // machine of one core or one with no core to spare, and in the browser,
    // whose threads are a fixed pool).
    std::vector<std::thread> helpers;
    std::once_flag helperCountKnown;
    unsigned helperCount = 0;  // how many to make: none on a busy machine
    std::condition_variable helperWake;
    std::deque<std::function<void()>> helperTasks;

    Log& GetLog() { return runtime.GetLog(); }
    // One line per problem, after a line saying what failed.
    void LogProblems(const Problems& problems, const std::string& what) {
        GetLog().Error("{}: {} problem(s)", what, problems.size());
        for (const Problem& p : problems) GetLog().Error("{}", p.ToString());
    }

    void EnsureList() {
        if (listTried) return;
        Problems problems;
        if (!ReadList(problems)) LogProblems(problems, "the build list cannot be used");
    }
    bool ReadList(Problems& problems);
    const Json* ReadLine(const Json& entry, const std::string& pointer, SceneLook& look,
                         Problems& problems);
    bool IndexProblem(int index, Problems& problems) {
        EnsureList();
        if (index >= 0 && index < static_cast<int>(scenes.size())) return false;
        problems.push_back({kBuildListPath, "",
                            "no scene with build index " + std::to_string(index) +
                                " (the build list has " + std::to_string(scenes.size()) + ")"});
        return true;
    }
    int IndexOf(const std::string& path) const {
        auto it = indexByPath.find(std::filesystem::path(path).lexically_normal().generic_string());
        return it == indexByPath.end() ? -1 : it->second;
    }

    std::unique_ptr<SceneFile> Prepare(const std::string& path, Problems& problems,
                                       const ReadOptions& options);
    bool Switch(const SceneFile& file, int buildIndex, BakedNavMeshFile bakedNavMesh,
                Problems& problems);
    bool LoadFileNow(const std::string& path, int buildIndex, Problems& problems);
    void Supersede();
    void CheckBakedNavMesh(Scene& scene, const std::string& contentPath, Problems& problems);

    void StartWorker();
    void StopWorker();
    void WorkerLoop();
    void HelperLoop();
    // Frees a file the switch is done with on the worker, when there is one.
    void DropOnLoader(std::unique_ptr<SceneFile> file);
    // Options that read a scene's templates on the helpers (no helpers: none).
    ReadOptions WithHelpers(ReadOptions options);
};

// A build line written as an object: the scene's path and the look menus
// show it by. Returns the path's value, or null when the line is not one.
const Json* SceneManager::Impl::ReadLine(const Json& entry, const std::string& pointer,
                                         SceneLook& look, Problems& problems) {
    auto report = [&](std::string at, std::string reason) {
        problems.push_back({kBuildListPath, std::move(at), std::move(reason)});
    };
    const Json* path = nullptr;
    bool ok = true;
    for (const auto& [key, value] : entry.items()) {
        const std::string at = pointer + "/" + PointerToken(key);
        if (key == "scene") {
            path = &value;
            continue;
        }
        std::string* text = key == "name"            ? &look.name
                            : key == "picture"       ? &look.picture
                            : key == "lockedPicture" ? &look.lockedPicture
                                                     : nullptr;
        if (!text) {
            report(at, "unknown key '" + key +
                           "' of a build line (scene, name, picture, lockedPicture)");
            ok = false;
        } else if (!value.is_string() || value.get<std::string>().empty()) {
            report(at, key == "name" ? "expected the level's name (a string that is not empty)"
                                     : "expected a picture path (.png) inside the content folder");
            ok = false;
        } else {
            *text = value.get<std::string>();
            if (key == "name") continue;
            constexpr std::string_view kPng[] = {".png"};
            if (std::string why = detail::CheckContentFile(assets, *text, "picture", kPng);
                !why.empty()) {
                report(at, why);
                ok = false;
            }
        }
    }
    if (!path) {
        report(pointer, "a build line needs \"scene\": the scene's path");
        return nullptr;
    }
    return ok ? path : nullptr;
}

bool SceneManager::Impl::ReadList(Problems& problems) {
    listTried = true;
    scenes.clear();
    looks.clear();
    indexByPath.clear();
    const size_t before = problems.size();
    Json doc;
    if (!ReadJsonFile(assets.ContentDir() / kBuildListPath, kBuildListPath, doc, problems))
        return false;
    auto report = [&](std::string pointer, std::string reason) {
        problems.push_back({kBuildListPath, std::move(pointer), std::move(reason)});
    };
    if (!doc.is_object()) {
        report("", "expected an object with \"scenes\"");
        return false;
    }
    for (const auto& [key, value] : doc.items())
        if (key != "scenes") report("/" + PointerToken(key), "unknown key '" + key + "'");
    auto list = doc.find("scenes");
    if (list == doc.end() || !list->is_array()) {
        report(list == doc.end() ? "" : "/scenes", "expected \"scenes\": a list of scene paths");
        return false;
    }
    if (list->empty()) report("/scenes", "the build list names no scenes");
    std::vector<std::string> paths;
    std::vector<SceneLook> lineLooks;
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& entry = (*list)[i];
        const std::string pointer = "/scenes/" + std::to_string(i);
        SceneLook look;
        const Json* path = &entry;
        if (entry.is_object()) {
            path = ReadLine(entry, pointer, look, problems);
            if (!path) continue;
        }
        std::string whyNot;
        const std::string pathPointer = entry.is_object() ? pointer + "/scene" : pointer;
        if (!path->is_string()) {
            report(pathPointer, entry.is_object()
                                    ? "expected a scene path (string)"
                                    : "expected a scene path (string), or {\"scene\": path, "
                                      "\"name\": ..., \"picture\": ..., \"lockedPicture\": ...}");
        } else if (!assets.Resolve(path->get<std::string>(), whyNot)) {
            report(pathPointer, whyNot);
        } else {
            paths.push_back(path->get<std::string>());
            lineLooks.push_back(std::move(look));
        }
    }
    if (problems.size() != before) return false;
    scenes = std::move(paths);
    looks = std::move(lineLooks);
    for (size_t i = 0; i < scenes.size(); ++i)
        indexByPath.emplace(std::filesystem::path(scenes[i]).lexically_normal().generic_string(),
                            static_cast<int>(i));
    return true;
}

// [SECTION] Loading

std::unique_ptr<SceneFile> SceneManager::Impl::Prepare(const std::string& path, Problems& problems,
                                                       const ReadOptions& options) {
    std::string whyNot;
    auto file = assets.Resolve(path, whyNot);
    if (!file) {
        problems.push_back({path, "", whyNot});
        return nullptr;
    }
    return ReadSceneFile(*file, path, SceneFileKind::Scene, assets, problems, options);
}

bool SceneManager::Impl::Switch(const SceneFile& file, int buildIndex,
                                BakedNavMeshFile bakedNavMesh, Problems& problems) {
    const size_t before = problems.size();
    auto scene = std::make_unique<Scene>(runtime, SceneNameOf(file.path), buildIndex);
    std::vector<SceneObject*> kept;
    {
        SceneBuilder builder(*scene, assets, problems);
        builder.BuildScene(file);
        builder.ResolveReferences();
        kept = builder.KeptRoots();
    }
    // The scene never went live: dropping it wakes nothing.
    if (problems.size() != before) return false;

    const std::string name = scene->Name();
    switching = true;
    runtime.Get<Navigation>().UseBakedFile(std::move(bakedNavMesh));
    runtime.SwapActiveScene(std::move(scene));
    for (SceneObject* object : kept) runtime.KeepAcrossLoads(*object);
    switching = false;
    runtime.GetTrace().Record("scene_load",
                              {{"index", buildIndex}, {"name", name}, {"path", file.path}});
    GetLog().Info("scene {} '{}' loaded from {}", buildIndex, name, file.path);
    return true;
}

bool SceneManager::Impl::LoadFileNow(const std::string& path, int buildIndex, Problems& problems) {
    if (switching) {
        assert(false && "LoadSceneNow called while a scene is being switched; use LoadScene");
        GetLog().Error(
            "LoadSceneNow({}) called while a scene is being switched: ignored; use LoadScene",
            path);
        problems.push_back({path, "", "a scene is being switched already"});
        return false;
    }
    TemplateLoadSession session;
    const size_t before = problems.size();
    std::unique_ptr<SceneFile> file;
    BakedNavMeshFile bakedNavMesh;
    if (auto job = std::move(ahead); job && job->path == path) {
        // Read ahead on the loader: what is left of the reading is waited for here.
        job->WaitReady();
        file = std::move(job->file);
        bakedNavMesh = std::move(job->bakedNavMesh);
        for (Problem& p : job->workerProblems) problems.push_back(std::move(p));
    } else {
        if (job) job->cancel.store(true);
        file = Prepare(path, problems, {});
        if (file) bakedNavMesh = ReadBakedNavMesh(assets.ContentDir(), path);
    }
    if (!file || problems.size() != before) return false;
    // The latest request wins over loads still on their way.
    Supersede();
    const bool switched = Switch(*file, buildIndex, std::move(bakedNavMesh), problems);
    DropOnLoader(std::move(file));
    return switched;
}

void SceneManager::Impl::DropOnLoader(std::unique_ptr<SceneFile> file) {
    // A plot's document is tens of thousands of allocations, made on the worker:
    // freed there too, beside the frames.
    if (!file || !worker.joinable()) return;
    std::shared_ptr<SceneFile> dropped(std::move(file));
    {
        std::lock_guard lock(mutex);
        tasks.push_back([dropped] {});
    }
    wake.notify_one();
}

// Drops the pending request of either kind. The cancelled job may still sit in the queue or be in
// the worker's hands, so its results are left alone here.
void SceneManager::Impl::Supersede() {
    syncRequested = false;
    if (current) {
        current->Fail({{current->path, "", "superseded by a later scene load"}});
        current.reset();
    }
}

// [SECTION] The loading worker

void SceneManager::Impl::StartWorker() {
    // Joinable from the first start until the join, so later calls find the same thread and add no
    // second one.
    if (worker.joinable()) return;
    worker = std::thread([this] { WorkerLoop(); });
}

void SceneManager::Impl::StopWorker() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        for (auto& job : queue) job->cancel.store(true);
        if (current) current->cancel.store(true);
        helperTasks.clear();
    }
    wake.notify_all();
    helperWake.notify_all();
    if (worker.joinable()) worker.join();
    for (std::thread& helper : helpers) helper.join();
}

namespace {

// Helpers pay only where cores are free. On a machine already running more
// than its cores can take, the reading waits for the scheduler each time it
// waits for a helper: on the shared 15-core machine, starting was 0.5 ms faster
// with them at a load of 15 and 0.8 ms slower at a load of 60.
unsigned HelpersToMake() {
#ifdef __EMSCRIPTEN__
    return 0;
#else
    constexpr unsigned kMostHelpers = 3;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned count = std::min(kMostHelpers, cores - 1);
    double running = 0.0;
    if (count > 0 && getloadavg(&running, 1) == 1 && running > static_cast<double>(cores)) return 0;
    return count;
#endif
}

}  // namespace

ReadOptions SceneManager::Impl::WithHelpers(ReadOptions options) {
    std::call_once(helperCountKnown, [this] { helperCount = HelpersToMake(); });
    const unsigned count = helperCount;
    if (count == 0) return options;
    options.runBeside = [this, count](std::function<void()> task) {
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            helperTasks.push_back(std::move(task));
            // Made on first use, from the thread that reads.
            if (helpers.size() < count) helpers.emplace_back([this] { HelperLoop(); });
        }
        helperWake.notify_one();
    };
    return options;
}

void SceneManager::Impl::HelperLoop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex);
            helperWake.wait(lock, [&] { return stopping || !helperTasks.empty(); });
            if (stopping) return;
            task = std::move(helperTasks.front());
            helperTasks.pop_front();
        }
        task();
    }
}

void SceneManager::Impl::WorkerLoop() {
    for (;;) {
        std::shared_ptr<AsyncJob> job;
        std::function<void()> task;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping || !queue.empty() || !tasks.empty(); });
            if (stopping) return;
            if (!tasks.empty()) {
                task = std::move(tasks.front());
                tasks.pop_front();
            } else {
                job = std::move(queue.front());
                queue.pop_front();
            }
        }
        if (task) {
            task();
            continue;
        }
        if (!job->cancel.load()) {
            TemplateLoadSession session;
            ReadOptions options;
            options.progress = [&job](float f) {
                job->workerProgress.store(f, std::memory_order_relaxed);
            };
            options.cancel = &job->cancel;
            job->file = Prepare(job->path, job->workerProblems, WithHelpers(std::move(options)));
            if (job->file) job->bakedNavMesh = ReadBakedNavMesh(assets.ContentDir(), job->path);
            if (job->cancel.load()) job->file.reset();
        }
        job->MarkReady();
    }
}

// [SECTION] SceneManager

SceneManager::SceneManager(Services& runtime, std::filesystem::path contentDir,
                           std::filesystem::path sharedContentDir, bool reproducibleLoads)
    : _impl(std::make_unique<Impl>(runtime, std::move(contentDir), std::move(sharedContentDir),
                                   reproducibleLoads)) {}

SceneManager::~SceneManager() = default;

Assets& SceneManager::GetAssets() {
    return _impl->assets;
}

bool SceneManager::LoadBuildList(Problems& problems) {
    return _impl->ReadList(problems);
}

int SceneManager::SceneCount() const {
    _impl->EnsureList();
    return static_cast<int>(_impl->scenes.size());
}

std::string SceneManager::ScenePath(int buildIndex) const {
    _impl->EnsureList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(_impl->scenes.size())) return {};
    return _impl->scenes[static_cast<size_t>(buildIndex)];
}

const SceneLook& SceneManager::Look(int buildIndex) const {
    static const SceneLook kNone;
    _impl->EnsureList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(_impl->looks.size())) return kNone;
    return _impl->looks[static_cast<size_t>(buildIndex)];
}

int SceneManager::BuildIndexOf(const std::string& contentPath) const {
    _impl->EnsureList();
    return _impl->IndexOf(contentPath);
}

int SceneManager::ActiveSceneBuildIndex() const {
    return _impl->runtime.ActiveScene().BuildIndex();
}

void SceneManager::LoadScene(int buildIndex) {
    Problems problems;
    if (_impl->IndexProblem(buildIndex, problems))
        return _impl->LogProblems(problems, "LoadScene failed; the current scene stays");
    _impl->Supersede();
    _impl->syncRequested = true;
    _impl->syncIndex = buildIndex;
}

std::shared_ptr<AsyncLoad> SceneManager::LoadSceneAsync(int buildIndex) {
    Impl& m = *_impl;
    Problems problems;
    // A bad index still yields a handle, already done and failed, so callers can poll it without a
    // null test.
    if (m.IndexProblem(buildIndex, problems)) {
        m.LogProblems(problems, "LoadSceneAsync failed; the current scene stays");
        auto failed = std::make_shared<AsyncJob>(buildIndex, "");
        failed->Fail(std::move(problems));
        return failed;
    }
    m.Supersede();
    auto job = std::make_shared<AsyncJob>(buildIndex, m.scenes[static_cast<size_t>(buildIndex)]);
    m.current = job;
    {
        std::lock_guard lock(m.mutex);
        m.queue.push_back(job);
    }
    // The job is pushed first, and the loop tests the queue before it sleeps, so a notify that
    // comes before the wait loses nothing.
    m.StartWorker();
    m.wake.notify_one();
    return job;
}

bool SceneManager::SwitchPending() const {
    return _impl->current != nullptr;
}

void SceneManager::PrepareAhead(int buildIndex) {
    Impl& m = *_impl;
    Problems problems;
    if (m.IndexProblem(buildIndex, problems)) return;  // LoadSceneNow will say it
    auto job = std::make_shared<AsyncJob>(buildIndex, m.scenes[static_cast<size_t>(buildIndex)]);
    if (m.ahead) m.ahead->cancel.store(true);
    m.ahead = job;
    {
        std::lock_guard lock(m.mutex);
        m.queue.push_back(std::move(job));
    }
    m.StartWorker();
    m.wake.notify_one();
}

bool SceneManager::LoadSceneNow(int buildIndex, Problems& problems) {
    if (_impl->IndexProblem(buildIndex, problems)) return false;
    return _impl->LoadFileNow(_impl->scenes[static_cast<size_t>(buildIndex)], buildIndex, problems);
}

bool SceneManager::LoadSceneFileNow(const std::string& contentPath, Problems& problems) {
    _impl->EnsureList();
    // A listed file gets its build index even though it was asked for by path; others get -1.
    return _impl->LoadFileNow(contentPath, _impl->IndexOf(contentPath), problems);
}

Problems SceneManager::CheckFile(const std::string& contentPath) {
    Impl& m = *_impl;
    // Whether and where the list names the file decides how it is checked; a
    // list that cannot be read is CheckBuildList's to report.
    if (!m.listTried) {
        Problems ignored;
        m.ReadList(ignored);
    }
    TemplateLoadSession session;
    Problems problems;
    std::string whyNot;
    auto file = m.assets.Resolve(contentPath, whyNot);
    if (!file) {
        problems.push_back({contentPath, "", whyNot});
        return problems;
    }
    // A file of one object and no settings that the build list does not name
    // is checked as a template: its references may be meant for the scene.
    // The list is read first, so a scene it names is checked as the scene it is.
    if (!m.listTried) {
        Problems listProblems;  // reported by a check of the list itself
        m.ReadList(listProblems);
    }
    bool asTemplate = false;
    if (m.IndexOf(contentPath) < 0) {
        Json doc;
        Problems ignored;
        if (ReadJsonFile(*file, contentPath, doc, ignored) && doc.is_object() &&
            !doc.contains("settings")) {
            auto objects = doc.find("objects");
            asTemplate = objects != doc.end() && objects->is_array() && objects->size() == 1;
        }
    }
    if (asTemplate) {
        Template::LoadAsset(*file, contentPath, m.assets, problems);
        return problems;
    }
    auto checked = ReadSceneFile(*file, contentPath, SceneFileKind::Scene, m.assets, problems);
    if (!checked) return problems;
    // What a load lets through and the game then lacks (a bootstrapper, a main camera).
    const int index = m.IndexOf(contentPath);
    CheckSceneNeeds(*checked, index >= 0 && index == static_cast<int>(m.scenes.size()) - 1,
                    problems);
    // Build it once, never live, to run every reader as a real load would.
    Scene scratch(m.runtime, "check", -1);
    SceneBuilder::Origins origins;
    const size_t beforeBuild = problems.size();
    SceneBuilder builder(scratch, m.assets, problems);
    builder.RecordOrigins(&origins);
    builder.BuildScene(*checked);
    builder.ResolveReferences();
    // Rules across objects (the game's, registered beside its code) read the
    // built scene; on a build that failed somewhere they would only guess, and
    // so they would on a scene whose bad template was reported for another.
    const bool whole =
        std::none_of(checked->objects.begin(), checked->objects.end(),
                     [](const ObjectEntry& e) { return e.isInstance && !e.instanceOf; });
    if (problems.size() == beforeBuild && whole) {
        SceneCheckContext context(scratch, contentPath, index, origins, problems);
        RunSceneChecks(context);
        NameObjects(*checked, problems, beforeBuild);
        m.CheckBakedNavMesh(scratch, contentPath, problems);
    }
    return problems;
}

void SceneManager::Impl::CheckBakedNavMesh(Scene& scene, const std::string& contentPath,
                                           Problems& problems) {
    // A stale or missing mesh is baked again by the build and rebuilt by a load;
    // a damaged one is worth a designer's look (and a `tidyrow bake`).
    const NavGeometry geometry = GatherNavGeometry(scene, runtime.Get<Navigation>().Settings());
    if (!geometry.anyWalkable) return;
    const BakedNavMeshFile file = ReadBakedNavMesh(assets.ContentDir(), contentPath);
    NavMeshData mesh;
    std::string whyNot;
    if (OpenBakedNavMesh(file, geometry, mesh, whyNot) == BakedNavMeshResult::Damaged)
        problems.push_back({file.path, "",
                            "the baked navigation mesh cannot be used: " + whyNot +
                                "; `tidyrow bake` makes it again from the scene"});
}

Problems SceneManager::CheckBuildList() {
    TemplateLoadSession session;  // a bad template shared by scenes is reported once
    Problems problems;
    // A bad list ends the check before a scene is opened, since ReadList then leaves no paths to
    // go through.
    if (!_impl->ReadList(problems)) return problems;
    for (const std::string& path : _impl->scenes) {
        Problems found = CheckFile(path);
        problems.insert(problems.end(), found.begin(), found.end());
    }
    return problems;
}

// Builds straight into the caller's scene, unlike Switch, so after a problem found while building
// that scene can hold part of the objects.
bool SceneManager::BuildInto(const std::string& contentPath, Scene& scene, Problems& problems) {
    TemplateLoadSession session;
    const size_t before = problems.size();
    auto file = _impl->Prepare(contentPath, problems, {});
    if (!file || problems.size() != before) return false;
    SceneBuilder builder(scene, _impl->assets, problems);
    builder.BuildScene(*file);
    builder.ResolveReferences();
    return problems.size() == before;
}

void SceneManager::RunBeside(std::function<void()> task) {
    const ReadOptions options = _impl->WithHelpers({});
    if (options.runBeside) {
        options.runBeside(std::move(task));
    } else {
        task();
    }
}

// Shares one thread with the scene reads, so a long task holds up an async load queued behind it.
// A task still waiting at shutdown is dropped.
void SceneManager::RunOnLoader(std::function<void()> task) {
    Impl& m = *_impl;
    {
        std::lock_guard lock(m.mutex);
        m.tasks.push_back(std::move(task));
    }
    m.StartWorker();
    m.wake.notify_one();
}

void SceneManager::EndOfFrame() {
    Impl& m = *_impl;
    if (m.syncRequested) {
        m.syncRequested = false;
        Problems problems;
        if (!LoadSceneNow(m.syncIndex, problems))
            m.LogProblems(problems, fmt::format("LoadScene({}) failed; the current scene stays",
                                                m.syncIndex));
        return;
    }
    if (!m.current) return;
    AsyncJob& job = *m.current;
    if (m.reproducibleLoads) {
        job.WaitReady();
    }
    if (!job.ready.load(std::memory_order_acquire)) {
        job.progress = kReadShareOfProgress * job.workerProgress.load(std::memory_order_relaxed);
        return;
    }
    auto finished = std::move(m.current);
    Problems problems = std::move(job.workerProblems);
    if (job.file && problems.empty()) {
        TemplateLoadSession session;
        if (m.Switch(*job.file, job.buildIndex, std::move(job.bakedNavMesh), problems)) {
            job.progress = 1.0f;
            job.done = true;
            m.DropOnLoader(std::move(job.file));
            return;
        }
    }
    if (problems.empty()) problems.push_back({job.path, "", "the load was cancelled"});
    m.LogProblems(problems, fmt::format("LoadSceneAsync({}) failed; the current scene stays",
                                        job.buildIndex));
    job.Fail(std::move(problems));
}

}  // namespace engine
