// Scenes by build index: the build list (content/build.json), synchronous and
// asynchronous loads that switch at the end of a frame, and validation of
// scene and template files for `tidyrow check`. A load that finds any problem
// changes nothing: the current scene stays and each problem is logged.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/problem.h"

namespace engine {

class Services;
class Scene;

// How the game's menus show a level of the build (the win screen's map): its
// line in build.json may give a name and pictures; what it leaves out the
// menu fills in with a look of its own.
struct SceneLook {
    std::string name;           // "" when the line gives none
    std::string picture;        // a .png content path; "" when none
    std::string lockedPicture;  // the picture while the level is locked; "" when none

    bool Given() const { return !name.empty() || !picture.empty() || !lockedPicture.empty(); }
};

// A load started with LoadSceneAsync: read and prepared on the loading worker,
// switched in at the end of the first frame after it is ready.
class AsyncLoad {
public:
    virtual ~AsyncLoad() = default;
    // 0..1, updated at the end of each frame while loading; 1 once switched.
    virtual float Progress() const = 0;
    // True once the new scene is active (or the load failed).
    virtual bool IsDone() const = 0;
    // True when the load failed; Problems() says why.
    virtual bool Failed() const = 0;
    virtual const Problems& GetProblems() const = 0;
};

class SceneManager {
public:
    // The build list's content path.
    static constexpr const char* kBuildListFile = "build.json";

    // Scene files and assets come from `contentDir`, then from `sharedContentDir`
    // (empty: none). `reproducibleLoads`: an asynchronous load switches at the end
    // of the frame that asked for it, waiting for the worker (RuntimeOptions).
    SceneManager(Services& runtime, std::filesystem::path contentDir,
                 std::filesystem::path sharedContentDir, bool reproducibleLoads);
    ~SceneManager();

    Assets& GetAssets();

    // Reads content/build.json. False (with problems) when it is missing or bad.
    bool LoadBuildList(Problems& problems);
    // Number of scenes in the build list.
    int SceneCount() const;
    // Content path of a scene in the build list ("" when out of range).
    std::string ScenePath(int buildIndex) const;
    // The look its build line gives (empty when out of range or none given).
    const SceneLook& Look(int buildIndex) const;
    // Build index of a scene by content path; -1 when the list does not name it.
    int BuildIndexOf(const std::string& contentPath) const;
    // Build index of the active scene; -1 for a scene not from the build list.
    int ActiveSceneBuildIndex() const;

    // Replaces the active scene with build scene `buildIndex` at the end of this
    // frame. A bad index or file logs each problem and keeps the current scene.
    void LoadScene(int buildIndex);
    // Starts reading the scene on the loading worker; it replaces the active
    // scene at the end of the first frame after it is ready. A later load
    // request supersedes it (it then reports failure).
    std::shared_ptr<AsyncLoad> LoadSceneAsync(int buildIndex);
    // True from a LoadSceneAsync until its scene has replaced the active one or
    // the load failed: the frames of a scene change.
    bool SwitchPending() const;
    // Loads now (start-up, tools and tests; never from inside a frame). False
    // with problems, and nothing changed, on failure.
    bool LoadSceneNow(int buildIndex, Problems& problems);
    // Starts reading the scene on the loading worker for the next
    // LoadSceneNow of it, which then waits only for what is left of the
    // reading: a start reads its first scene while it does the rest of its work.
    void PrepareAhead(int buildIndex);
    bool LoadSceneFileNow(const std::string& contentPath, Problems& problems);

    // Every problem of a scene or template file (content path); empty when good.
    // Changes nothing. A file the build list does not name, with one object and
    // no settings, is checked as a template. A scene's baked navigation mesh is
    // a problem only when it is damaged (a stale one is baked again by the build).
    Problems CheckFile(const std::string& contentPath);
    // The build list and every scene in it.
    Problems CheckBuildList();
    // Builds a scene file's objects into `scene`, which never goes live (tools:
    // the navigation bake). False with problems when the file is bad.
    bool BuildInto(const std::string& contentPath, Scene& scene, Problems& problems);

    // Runs `task` on the loading worker, after what is queued there already
    // (a navigation mesh rebuild). It must touch no runtime service.
    void RunOnLoader(std::function<void()> task);
    // Runs `task` on one of the worker's helper threads, beside whatever else
    // runs; at once on this thread where there are none. It must touch no
    // runtime service but the assets (start-up reads files there ahead of use).
    void RunBeside(std::function<void()> task);

    // Called by the runtime at the end of each frame.
    void EndOfFrame();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
