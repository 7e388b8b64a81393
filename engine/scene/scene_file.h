// Scene and template files, read and checked before any object exists: a file
// that reaches the builder has no problem left, so loads never half-happen.
// A checked file keeps its JSON and one entry per object in file order.
// Used by the scene manager, templates and the builder; game code never needs it.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/fields.h"
#include "engine/core/problem.h"
#include "engine/core/scene.h"

namespace engine {

class Template;

enum class SceneFileKind { Scene, Template };

// Limits no real level comes near, so that a bad file is a problem with its
// pointer and never a stack overflow: levels of "children" below a top-level
// object, and templates used inside templates.
inline constexpr int kMaxChildDepth = 64;
inline constexpr int kMaxTemplateDepth = 32;
// Far above any real level (10,000 objects are about 2 MB); a bigger file is refused unread.
inline constexpr size_t kMaxSceneFileBytes = 64 * 1024 * 1024;

struct ComponentEntry {
    const TypeInfo* type = nullptr;  // null only in a file that failed
    const Json* json = nullptr;      // the entry: fields are its keys but type, id, enabled
    std::string id;                  // local to the file; "" when none
    bool enabled = true;
};

// What an object entry sets; for a template instance these override the
// template's root (the outer instance wins over the inner one).
enum class ObjectSets : unsigned {
    None = 0,
    Name = 1u << 0,
    Active = 1u << 1,
    Position = 1u << 2,
    Rotation = 1u << 3,
    Scale = 1u << 4,
    Keep = 1u << 5,
};
inline ObjectSets operator|(ObjectSets a, ObjectSets b) {
    return static_cast<ObjectSets>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
inline bool HasSet(ObjectSets set, ObjectSets bit) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(bit)) != 0;
}

struct ObjectEntry {
    std::string pointer;  // JSON pointer of the entry in its file
    int parent = -1;      // index in SceneFile::objects; -1 at the top of the file
    std::string name = "Object";
    std::string id;  // local to the file
    bool active = true;
    bool keepAcrossLoads = false;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
    ObjectSets sets = ObjectSets::None;
    // The entry's own components, into SceneFile::components. On a template
    // instance they are added to the copy's root after the template's own.
    int firstComponent = 0;
    int componentCount = 0;
    // A template instance: the template's root stands here.
    bool isInstance = false;
    std::shared_ptr<const Template> instanceOf;  // null when the template failed
    int baseComponents =
        0;  // instances: components the template's root brings before the entry's own
    int firstOverride = 0;  // instances: the entry's "set", into SceneFile::overrides
    int overrideCount = 0;
};

struct SceneFile;

// One key of an instance's "set", resolved against the template: what it
// changes, found through the instance entries on the way down.
struct OverrideEntry {
    std::string pointer;  // of the key's value in the file that writes it
    const Json* values = nullptr;
    std::vector<int> path;            // instance entries to enter, from the template's file down
    const SceneFile* file = nullptr;  // the file `path` leads to (owned by the template)
    const SceneFile* copyFile = nullptr;  // the template of the copy whose entry writes it
    int object = -1;                      // object targets: the entry in `file`
    int component = -1;  // component targets: into `file`'s components; -1 for an object target
    // Object targets: what the key sets (name, active and the local pose).
    ObjectSets sets = ObjectSets::None;
    std::string name;
    bool active = true;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
};

// An id of a file: an object, or one of its components (index among the object's).
struct IdEntry {
    int object = -1;
    int component = -1;
};

// A reference inside a template to an id the template does not have; it is
// looked up where the template is used.
struct ExternalRef {
    std::string id;
    bool wantsObject = true;
    std::string typeName;
    std::function<Component*(Component&)> pick;
    std::string file;  // where the reference is written
    std::string pointer;
};

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using IdMap = std::unordered_map<std::string, IdEntry, StringHash, std::equal_to<>>;

struct SceneFile {
    std::string path;  // inside content/
    SceneFileKind kind = SceneFileKind::Scene;
    Json doc;
    SceneSettings settings;
    std::vector<ObjectEntry> objects;  // file order: parents before their children
    std::vector<ComponentEntry> components;
    std::vector<OverrideEntry> overrides;
    IdMap ids;
    std::vector<ExternalRef> externals;  // templates only
    size_t builtObjectCount = 0;         // objects once built, template contents included
    int rootComponentCount = 0;          // templates: components of the built root
};

struct ReadOptions {
    std::function<void(float)> progress;  // 0..1 of the reading, from the calling thread
    const std::atomic<bool>* cancel = nullptr;
    // Runs a task on another thread (null: none). A scene's templates are then
    // read there side by side, ahead of the reading that uses them.
    std::function<void(std::function<void()>)> runBeside;
};

// Reads and parses a JSON file; false with one problem when it is missing,
// unreadable or not JSON (then with the line and column of the fault).
bool ReadJsonFile(const std::filesystem::path& file, const std::string& contentPath, Json& out,
                  Problems& problems);

// Reads and checks a scene or template file. Null, with every problem found,
// when anything is wrong (or when cancelled: then without problems). Safe on
// the loading worker: it creates no object and touches no runtime service.
std::unique_ptr<SceneFile> ReadSceneFile(const std::filesystem::path& file,
                                         const std::string& contentPath, SceneFileKind kind,
                                         Assets& assets, Problems& problems,
                                         const ReadOptions& options = {});

// The first object of a file's entry once templates are seen through: the entry
// itself, or the root of the template it instantiates (nested ones too).
struct EntryRef {
    const SceneFile* file = nullptr;
    int object = -1;
};
EntryRef SeeThroughInstances(const SceneFile& file, int object);

// One component of an object as built: its entry (a file and an index into its
// components) and the instance entries entered on the way from the object's file.
struct BuiltComponent {
    const SceneFile* file = nullptr;
    int component = -1;
    std::vector<int> path;
};
// The components an entry's object has once built, in their order: a template
// instance's root brings the template's (deepest first), then each instance's own.
std::vector<BuiltComponent> BuiltComponentsOf(const SceneFile& file, int object);

// The object entry a pointer of the file is inside, as a designer finds it:
// its id, else the names from the top of the file down ("Fence Row/Fence 4");
// "" when the pointer is inside no object.
std::string ObjectLabel(const SceneFile& file, std::string_view pointer);
// Gives problems from `from` on that lie in this file (or name a use in it) their object.
void NameObjects(const SceneFile& file, Problems& problems, size_t from);

// What `tidyrow check` adds for a scene that read well: every component's
// needs in the scene (NeedsInScene), templates' contents included, each one
// missing reported once at the entry of the first component that needs it.
void CheckSceneNeeds(const SceneFile& scene, bool lastOfBuild, Problems& problems);

// While one lives on a thread, every template used on that thread is loaded
// and reported once, and cycles of templates are caught.
class TemplateLoadSession {
public:
    TemplateLoadSession();
    ~TemplateLoadSession();
    TemplateLoadSession(const TemplateLoadSession&) = delete;
    TemplateLoadSession& operator=(const TemplateLoadSession&) = delete;

private:
    bool _owns = false;
};

// A template by content path, loaded once per session. Null when it cannot be
// had: `whyNot` then says why at the place of use (path outside content/, not
// found, cycle; empty when the failure was already reported) and problems of
// the template file itself are added to `problems`.
std::shared_ptr<const Template> UseTemplate(std::string_view contentPath, Assets& assets,
                                            Problems& problems, std::string& whyNot);
// True while the template at that path is being read on this thread.
bool TemplateIsLoading(std::string_view contentPath);

// The loader's own contexts, which also take problems of other files.
class SceneLoadContext : public LoadContext {
public:
    virtual void AddProblem(Problem problem) = 0;
};

}  // namespace engine
