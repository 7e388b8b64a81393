/*
 * Reads the JSON of a scene or template into flat tables of objects, components, ids and
 * overrides, and checks it without building the scene. ReadSceneFile parses the text, may start
 * template loads beside it, then runs a FileReader in three passes: the structure, the fields, and
 * the references templates leave to their user. The order matters: a reference may name an id
 * written further down, so the id table must be full before fields are read. Templates come
 * through UseTemplate, whose session on each thread stops cycles and repeated messages.
 * CheckSceneNeeds later looks across a scene that read well.
 */
#include "engine/scene/scene_file.h"
#include "engine/core/parse_json.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <optional>
#include <unordered_set>

#include "engine/core/read_file.h"
#include "engine/scene/template.h"

namespace engine {

// [SECTION] Small helpers

std::string PointerToken(std::string_view key) {
    // Escapes a key for use in a JSON Pointer, where '/' parts the tokens and '~' starts an
    // escape: "a/b~c" becomes "a~1b~0c". Going letter by letter keeps the '~' of a fresh "~1" from
    // being escaped a second time.
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// A key written with the value null still gives a pointer. A caller that treats null as absent has
// to test for it too, as the required-field check does.
const Json* Member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A member's pointer, made only when a problem is reported there: every key
// of every object passes through the reader, and nearly none is wrong.
struct MemberPointer {
    // Both members only borrow: the object's pointer string and the key have to outlive this
    // struct and any ValueContext that holds it.
    const std::string& object;
    std::string_view key;
    std::string Make() const { return object + "/" + PointerToken(key); }
};

// Reads one value through a field reader, reporting at a fixed pointer.
class ValueContext final : public LoadContext {
public:
    ValueContext(Assets& assets, const std::string& file, Problems& problems, std::string pointer)
        : _assets(assets), _file(file), _problems(problems), _pointer(std::move(pointer)) {}
    // The cheap form for object members: the pieces are kept as they are and joined only if
    // Error() is called.
    ValueContext(Assets& assets, const std::string& file, Problems& problems, MemberPointer at)
        : _assets(assets), _file(file), _problems(problems), _member(at) {}
    void Error(std::string reason) override {
        _problems.push_back(
            {_file, (_member ? _member->Make() : _pointer) + PointerSuffix(), std::move(reason)});
        ++errors;
    }
    void DeferObject(std::string, std::function<void(SceneObject&)>) override {
        // The values read through this context are settings, poses and flags, and none of them
        // names an object or component. Getting here means a field type with references was read
        // with the wrong context.
        assert(false && "object values take no references");
    }
    void DeferComponent(std::string, std::string_view, std::function<Component*(Component&)>,
                        std::function<void(Component*)>) override {
        assert(false && "object values take no references");
    }
    Assets& GetAssets() override { return _assets; }
    const std::string& File() const override { return _file; }
    // Counts this one read. The shared problem list cannot tell ReadValue whether this value
    // failed, since it also holds earlier problems.
    int errors = 0;

private:
    Assets& _assets;
    const std::string& _file;
    Problems& _problems;
    std::string _pointer;
    std::optional<MemberPointer> _member;
};

// True when reading this value reported nothing. Callers that track which members were written set
// the ObjectSets bit only then, so a bad value does not count as set. `Pointer` is either a
// finished string or a MemberPointer, and picks the matching ValueContext constructor.
template <class V, class Pointer>
bool ReadValue(V& out, const Json& value, Assets& assets, const std::string& file,
               Problems& problems, Pointer pointer) {
    ValueContext ctx(assets, file, problems, std::move(pointer));
    FieldTraits<V>::Read(out, value, ctx);
    return ctx.errors == 0;
}

// Letters apart (case ignored): the edit distance a typo leaves.
size_t EditDistance(std::string_view a, std::string_view b) {
    // One row of the edit distance table is enough: after round i, row[j] is the cost of turning
    // the first i letters of `a` into the first j of `b`. A swap of two letters costs 2, so
    // "ligth" is 2 away from "light".
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // The value up and to the left, saved before row[0] is overwritten. Without it the replace
        // step below would read a number of the current round.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            // tolower is undefined for negative values other than EOF, and plain char may be
            // signed, so bytes above 127 need the cast.
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // The cheapest of dropping a letter of `a`, adding a letter of `b`, or replacing one
            // letter by the other, which is free when they match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "; did you mean 'X'?" for the closest known name, when it is close enough
// to be a typo (a third of the word's letters at most); "" otherwise.
template <class Names, class NameOf>
std::string DidYouMean(std::string_view given, const Names& names, NameOf nameOf) {
    // The third is rounded down but is at least 1. "colour" has 6 letters, so 2 edits are allowed
    // and "color" at distance 1 is offered; a 2-letter word still gets 1.
    const size_t allowed = std::max<size_t>(1, given.size() / 3);
    std::string best;
    // Starting one above the limit makes the single comparison below do both jobs: refuse names
    // too far away and keep the closest. Of names equally close, the first one stays.
    size_t bestDistance = allowed + 1;
    for (const auto& candidate : names) {
        const std::string_view name = nameOf(candidate);
        const size_t d = EditDistance(given, name);
        if (d < bestDistance) {
            bestDistance = d;
            best = std::string(name);
        }
    }
    return best.empty() ? "" : "; did you mean '" + best + "'?";
}

std::string FieldSuggestion(std::string_view key, const TypeInfo& type) {
    return DidYouMean(key, type.fields,
                      [](const FieldInfo& f) -> std::string_view { return f.name; });
}

// A problem from a template used at `pointer` of `file` names that use, once
// per file it passes through.
void NoteUse(Problem& problem, const std::string& file, const std::string& pointer) {
    // The file the problem has reached so far: its own file before any use is noted, else the last
    // user. So a problem in the reading file itself gets no use, and a second call for the same
    // file adds nothing. A problem in c used by b used by a ends with the uses b, a.
    const std::string& last = problem.usedBy.empty() ? problem.file : problem.usedBy.back().file;
    if (last != file) problem.usedBy.push_back({file, pointer});
}

}  // namespace

// [SECTION] Objects named in problems

std::string ObjectLabel(const SceneFile& file, std::string_view pointer) {
    // The deepest entry whose pointer leads to this one.
    int found = -1;
    size_t foundLength = 0;
    for (size_t i = 0; i < file.objects.size(); ++i) {
        const std::string& at = file.objects[i].pointer;
        // Only a longer pointer can be a deeper entry. The test on `found` lets the first match in
        // while foundLength is still 0.
        if (at.size() <= foundLength && found >= 0) continue;
        if (pointer.substr(0, at.size()) != at) continue;
        // A match has to end at a token boundary: "/objects/1" is a prefix of "/objects/12/name"
        // but is not an entry above it.
        if (pointer.size() > at.size() && pointer[at.size()] != '/') continue;
        found = static_cast<int>(i);
        foundLength = at.size();
    }
    // Places outside the objects, such as "/settings/gravity", have no label.
    if (found < 0) return {};
    const ObjectEntry& entry = file.objects[static_cast<size_t>(found)];
    if (!entry.id.empty()) return entry.id;
    // Without an id the label is the chain of names from the top, built from the inside out: a
    // Door in a Shed in a Yard gives "Yard/Shed/Door". Names need not be unique, so this is for
    // people to read and not a key.
    std::string path = entry.name;
    for (int up = entry.parent; up >= 0; up = file.objects[static_cast<size_t>(up)].parent)
        path = file.objects[static_cast<size_t>(up)].name + "/" + path;
    return path;
}

// Labels the problems from index `from` on; those before it were there before the caller started.
// It needs the finished object table, which is why the reader calls it after its passes.
void NameObjects(const SceneFile& file, Problems& problems, size_t from) {
    auto name = [&](const std::string& path, const std::string& pointer, std::string& object) {
        // Only places in this file can be looked up in its table. Places in a template stay as
        // they are, and so do labels already filled in.
        if (path == file.path && object.empty()) object = ObjectLabel(file, pointer);
    };
    for (size_t i = from; i < problems.size(); ++i) {
        Problem& p = problems[i];
        name(p.file, p.pointer, p.object);
        for (ProblemPlace& user : p.usedBy) name(user.file, user.pointer, user.object);
    }
}

// [SECTION] Template sessions

namespace {

// What one thread remembers while the outermost load on it runs. `loading` is the stack of
// templates being read right now. `used` keeps each finished result, null for a failed one, so a
// broken template copied many times is loaded once and reports its problems once.
struct SessionState {
    std::vector<std::string> loading;  // outermost first
    std::unordered_map<std::string, std::shared_ptr<const Template>, StringHash, std::equal_to<>>
        used;
};

// One session for each thread, so a template that a helper thread is reading does not look like a
// cycle to this one. Null while no session is open.
thread_local SessionState* tlsSession = nullptr;

}  // namespace

// Nested sessions join the one already open. Only the outermost creates the state and owns it, so
// results are shared across the whole nested load.
TemplateLoadSession::TemplateLoadSession() {
    if (tlsSession) return;
    tlsSession = new SessionState();
    _owns = true;
}

TemplateLoadSession::~TemplateLoadSession() {
    // An inner session has to leave the state alone: the outer load still uses its stack and
    // results.
    if (!_owns) return;
    delete tlsSession;
    tlsSession = nullptr;
}

bool TemplateIsLoading(std::string_view contentPath) {
    // Outside a session nothing is being loaded, so the answer is no.
    if (!tlsSession) return false;
    const auto& loading = tlsSession->loading;
    return std::find(loading.begin(), loading.end(), contentPath) != loading.end();
}

// Gives the template or null. On null, a filled `whyNot` is a reason the caller has to report at
// its own pointer; an empty one means the loading put its own problems in `problems`, or that this
// session already failed on the same path.
std::shared_ptr<const Template> UseTemplate(std::string_view contentPath, Assets& assets,
                                            Problems& problems, std::string& whyNot) {
    // Opens a session when the caller has none, which makes the dereference on the next line
    // valid.
    TemplateLoadSession session;
    SessionState& state = *tlsSession;
    whyNot.clear();
    // May return a remembered null. `whyNot` is empty then, which keeps a second copy of a broken
    // template from repeating the message.
    if (auto it = state.used.find(contentPath); it != state.used.end()) return it->second;
    if (auto cached = assets.Find<Template>(contentPath)) return cached;
    // Reached only by a template that would really have to be loaded, as remembered and cached
    // ones returned above. Neither this failure nor a cycle goes into `used`: both depend on the
    // chain of loads at this moment and not on the template alone.
    if (state.loading.size() >= static_cast<size_t>(kMaxTemplateDepth)) {
        whyNot = "templates nest deeper than " + std::to_string(kMaxTemplateDepth) + " levels (" +
                 state.loading.front() + " -> ... -> " + state.loading.back() + " -> " +
                 std::string(contentPath) + ")";
        return nullptr;
    }
    if (TemplateIsLoading(contentPath)) {
        whyNot = "template cycle: ";
        // The chain is shown from the first visit of the repeated template, without what led
        // there: with a, b, c loading and b asked for, the text is "b -> c -> b".
        auto first = std::find(state.loading.begin(), state.loading.end(), contentPath);
        for (auto it = first; it != state.loading.end(); ++it) whyNot += *it + " -> ";
        whyNot += std::string(contentPath);
        return nullptr;
    }
    const std::string path(contentPath);
    std::shared_ptr<const Template> result;
    std::string reason;
    auto file = assets.Resolve(contentPath, reason);
    if (!file) {
        whyNot = reason;
    } else if (std::error_code ec; !std::filesystem::is_regular_file(*file, ec)) {
        whyNot = "template not found: " + path;
    } else {
        // The path is on the stack just while the template is being read, so a nested request for
        // it is recognised as a cycle. Push and pop have to stay paired.
        state.loading.push_back(path);
        result = assets.Get<Template>(path, problems);
        state.loading.pop_back();
    }
    // Failures are stored as well as successes, as a null pointer.
    state.used.emplace(path, result);
    return result;
}

// Follows a copy to its template's root, and on through roots that are copies themselves, down to
// the entry that is written out in full. Index 0 is the root because a template has exactly one
// top-level object and parents are stored before children. The result has a null file when a
// template on the way failed to load.
EntryRef SeeThroughInstances(const SceneFile& file, int object) {
    EntryRef ref{&file, object};
    while (ref.file->objects[static_cast<size_t>(ref.object)].isInstance) {
        const auto& tmpl = ref.file->objects[static_cast<size_t>(ref.object)].instanceOf;
        if (!tmpl) return {};
        ref = {&tmpl->File(), 0};
    }
    return ref;
}

std::vector<BuiltComponent> BuiltComponentsOf(const SceneFile& file, int object) {
    // The chain of entries that make the object, outermost first.
    struct Link {
        // `depth` is how many entries of `path` lead from the starting file to this link's file.
        // One shared path then serves all links, each taking its first `depth` entries.
        const SceneFile* file;
        int object;
        size_t depth;
    };
    std::vector<Link> chain{{&file, object, 0}};
    std::vector<int> path;
    while (true) {
        // This refers into `chain`, so it must not be used after the push_back below, which may
        // move the elements. `entry` stays valid because it refers into a file's table.
        const Link& last = chain.back();
        const ObjectEntry& entry = last.file->objects[static_cast<size_t>(last.object)];
        // A copy whose template failed ends the chain here, so the components its own entry adds
        // are still listed.
        if (!entry.isInstance || !entry.instanceOf) break;
        path.push_back(last.object);
        chain.push_back({&entry.instanceOf->File(), 0, path.size()});
    }
    // Built innermost first: the template's root, then what each instance adds.
    std::vector<BuiltComponent> out;
    // Say entry 7 copies template A, whose root copies B. The chain is then 7, A's root, B's root,
    // and `path` is [7, 0]. B's components come out first with path [7, 0], then A's with [7],
    // then those of entry 7 with an empty path.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const ObjectEntry& entry = it->file->objects[static_cast<size_t>(it->object)];
        for (int c = 0; c < entry.componentCount; ++c)
            out.push_back(
                {it->file, entry.firstComponent + c,
                 std::vector<int>(path.begin(),
                                  path.begin() + static_cast<std::ptrdiff_t>(it->depth))});
    }
    return out;
}

// [SECTION] The reader

namespace {

constexpr const char* kSceneKeys[] = {"settings", "objects"};
constexpr const char* kSettingsKeys[] = {"gravity", "ambient", "clearColor"};
// A key listed here without a branch in ReadObject's loop is handled after that loop. A new key
// has to be added here too, or files that use it are refused.
constexpr const char* kObjectKeys[] = {
    "name",       "id",       "active",   "position", "rotation", "scale", "keepAcrossLoads",
    "components", "children", "template", "set"};

// These are read with the structure, so CheckComponent skips them when it looks for fields.
constexpr const char* kComponentKeys[] = {"type", "id", "enabled"};

template <size_t N>
bool OneOf(const std::string& key, const char* const (&keys)[N]) {
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

// '/' is reserved for joining ids through template copies, as in "tree1/trunk"; an id that held
// one could not be looked up.
bool ValidId(const std::string& id) {
    return !id.empty() && id.find('/') == std::string::npos;
}

// Where an id leads, seen from one file.
struct Lookup {
    // NotHere means the first part of the id is unknown in this file, so the caller may look
    // elsewhere. Dangling means the first part was found but the rest leads nowhere, which ends
    // the search. AlreadyReported means a failed template is in the way, and a second message
    // would only add noise.
    enum class Kind { Found, NotHere, Dangling, AlreadyReported } kind = Kind::NotHere;
    const SceneFile* file = nullptr;
    // An index into the tables of `file`, which may be a template's file and not the one the
    // search began in.
    int object = -1;
    int component = -1;  // index among the object's components
    std::string why;     // for Dangling
};

// "tree1/trunk" names "trunk" inside the instance with id "tree1".
Lookup LookupStatic(const SceneFile& file, std::string_view id) {
    // Without a slash npos makes `head` the whole id.
    const size_t slash = id.find('/');
    const std::string_view head = id.substr(0, slash);
    auto it = file.ids.find(head);
    if (it == file.ids.end()) return {};
    Lookup found{Lookup::Kind::Found, &file, it->second.object, it->second.component, {}};
    if (slash == std::string_view::npos) return found;
    const ObjectEntry& entry = file.objects[static_cast<size_t>(found.object)];
    // Only a copy has ids of its own inside. Ids below a plain object belong to the file's one
    // flat table and are written without a prefix.
    if (found.component >= 0 || !entry.isInstance)
        return {Lookup::Kind::Dangling, nullptr, -1, -1,
                "'" + std::string(head) + "' is not a template instance, so '" + std::string(id) +
                    "' names nothing"};
    if (!entry.instanceOf) return {Lookup::Kind::AlreadyReported, nullptr, -1, -1, {}};
    // The rest is looked up the same way in the template: "a/b/c" finds a here, then "b/c" in a's
    // template, which finds b and goes on with "c".
    Lookup inner = LookupStatic(entry.instanceOf->File(), id.substr(slash + 1));
    // The first part did match, so the search must not move on to another file. NotHere from
    // inside therefore becomes Dangling, with this copy named in the reason.
    if (inner.kind == Lookup::Kind::NotHere)
        return {Lookup::Kind::Dangling, nullptr, -1, -1,
                "template instance '" + std::string(head) + "' has no id '" +
                    std::string(id.substr(slash + 1)) + "'"};
    return inner;
}

// Reads one document into the SceneFile it is given. It appends to the tables without clearing
// them, so it needs a fresh SceneFile and runs once. The four constructor arguments are kept as
// references and have to outlive it.
class FileReader {
public:
    FileReader(SceneFile& out, Assets& assets, Problems& problems, const ReadOptions& options)
        : _file(out), _assets(assets), _problems(problems), _options(options) {}

    // Checks the parsed document in _file.doc; names the objects of the problems found.
    bool Run();
    // Problems from `from` on that belong to a template used at `pointer` name this use.
    void NoteUser(size_t from, const std::string& pointer);

    // Checks one reference against the ids of the file; used by the check context.
    // An override's references look in the template of the copy it changes first.
    void CheckReference(const std::string& id, bool wantsObject, std::string_view typeName,
                        const std::function<Component*(Component&)>& pick,
                        const std::function<void(Component*)>* assign, const std::string& pointer,
                        const SceneFile* copyFirst = nullptr);
    void Report(std::string pointer, std::string reason) {
        _problems.push_back({_file.path, std::move(pointer), std::move(reason)});
    }
    void AddProblem(Problem problem) { _problems.push_back(std::move(problem)); }
    Assets& GetAssets() { return _assets; }
    const std::string& Path() const { return _file.path; }

private:
    // Relaxed order is enough because the flag only asks the reader to stop and hands over no
    // other data. Without a flag the reading cannot be cancelled.
    bool Cancelled() const {
        return _options.cancel && _options.cancel->load(std::memory_order_relaxed);
    }
    void Progress(float f) {
        if (_options.progress) _options.progress(f);
    }

    bool Check();
    void ReadTop();
    void ReadSettings(const Json& settings);
    void ReadObjects(const Json& list, const std::string& pointer, int parent);
    void ReadObject(const Json& entry, std::string pointer, int parent);
    void ReadComponents(const Json& list, const std::string& pointer, int object);
    void ReadOverrides(const Json& set, const std::string& pointer, const Template& tmpl,
                       int object);
    // Where a key of "set" leads inside the template; false with a problem reported.
    bool ResolveOverride(const std::string& key, const std::string& pointer, const Template& tmpl,
                         OverrideEntry& out);
    void ReadObjectOverride(const Json& values, OverrideEntry& out);
    void AddId(const std::string& id, IdEntry entry, const std::string& pointer);
    void CheckFields();
    void CheckSiblings(int object);
    void CheckComponent(size_t index, const std::string& pointer);
    void CheckOverride(const OverrideEntry& entry);
    void CheckInstances();
    Component& Probe(const TypeInfo& type);
    // The problem with a found target for a reference of this kind; "" when it fits.
    std::string CheckTarget(const Lookup& target, const std::string& id, bool wantsObject,
                            std::string_view typeName,
                            const std::function<Component*(Component&)>& pick,
                            const std::function<void(Component*)>* assign);

    SceneFile& _file;
    Assets& _assets;
    Problems& _problems;
    const ReadOptions& _options;
    size_t _problemsAtStart = 0;
    // Registry answers by type name, null for unknown names included, so each name is looked up
    // once per file.
    std::unordered_map<std::string, const TypeInfo*, StringHash, std::equal_to<>> _types;
    // One scratch component per type, shared by all entries of that type. Its fields hold whatever
    // was read into it last, so a check that needs an entry's own values has to take them from the
    // JSON.
    std::unordered_map<const TypeInfo*, std::unique_ptr<Component>> _probes;
    std::vector<std::string> _componentPointers;  // filled only while reading structure
    int _childDepth = 0;                          // levels of "children" above the entry being read
};

// Reads fields into probe components: nothing is built, references are checked
// against the file's ids at once.
class CheckContext final : public SceneLoadContext {
public:
    // `pointer` is kept by reference and the key as a view: both have to live as long as the
    // context uses them. The pointer itself is put together only when something asks for it.
    CheckContext(FileReader& reader, const std::string& pointer,
                 const SceneFile* copyFirst = nullptr)
        : _reader(reader), _base(pointer), _copyFirst(copyFirst) {}
    // Has to be called for each field before it is read; otherwise a problem would be placed at
    // the previous key.
    void SetKey(std::string_view key) { _key = key; }
    std::string Pointer() const { return _base + "/" + PointerToken(_key) + PointerSuffix(); }

    void Error(std::string reason) override { _reader.Report(Pointer(), std::move(reason)); }
    void DeferObject(std::string id, std::function<void(SceneObject&)>) override {
        // There is no object to hand to the setter, so it is dropped; only the id and the kind of
        // target are checked.
        _reader.CheckReference(id, true, {}, {}, nullptr, Pointer(), _copyFirst);
    }
    void DeferComponent(std::string id, std::string_view typeName,
                        std::function<Component*(Component&)> pick,
                        std::function<void(Component*)> assign) override {
        // The setter is passed on, unlike for objects: a target that fits is represented by the
        // probe of its type, and the field under test can receive that.
        _reader.CheckReference(id, false, typeName, pick, &assign, Pointer(), _copyFirst);
    }
    Assets& GetAssets() override { return _reader.GetAssets(); }
    const std::string& File() const override { return _reader.Path(); }
    // Problems of a template named by a field: used here.
    void AddProblem(Problem problem) override {
        NoteUse(problem, _reader.Path(), Pointer());
        _reader.AddProblem(std::move(problem));
    }

private:
    FileReader& _reader;
    const std::string& _base;
    const SceneFile* _copyFirst = nullptr;
    std::string_view _key;
};

bool FileReader::Run() {
    _problemsAtStart = _problems.size();
    const bool ok = Check();
    // Comes after the checks, when names, ids and parents are all in the table. It runs for a
    // failed or cancelled read too, so those problems are labelled as well.
    NameObjects(_file, _problems, _problemsAtStart);
    return ok;
}

void FileReader::NoteUser(size_t from, const std::string& pointer) {
    for (size_t i = from; i < _problems.size(); ++i) NoteUse(_problems[i], _file.path, pointer);
}

// False without a new problem means the read was cancelled; the caller sees the same null file in
// both cases.
bool FileReader::Check() {
    if (Cancelled()) return false;
    ReadTop();
    Progress(0.35f);
    if (Cancelled()) return false;
    // Needs all ids from ReadTop. Checking references while entries are still being read would
    // refuse ids that are written later in the file.
    CheckFields();
    if (Cancelled()) return false;
    CheckInstances();
    if (!_file.objects.empty()) {
        const ObjectEntry& root = _file.objects.front();
        // How many components the root has once built. A root that copies a template with 2 root
        // components and adds 1 of its own gives 3. Files that copy this one read the number as
        // their baseComponents.
        _file.rootComponentCount =
            (root.isInstance ? root.baseComponents : 0) + root.componentCount;
    }
    _componentPointers.clear();
    _componentPointers.shrink_to_fit();
    // Any problem added since the start fails the file, including those of a template it copies.
    return _problems.size() == _problemsAtStart;
}

void FileReader::ReadTop() {
    const Json& doc = _file.doc;
    const bool isTemplate = _file.kind == SceneFileKind::Template;
    if (!doc.is_object()) return Report("", "expected a JSON object with \"objects\"");
    for (const auto& [key, value] : doc.items()) {
        // Unknown keys are reported and the reading goes on, so one run shows as many problems as
        // it can.
        if (!OneOf(key, kSceneKeys)) Report("/" + PointerToken(key), "unknown key '" + key + "'");
    }
    if (const Json* settings = Member(doc, "settings")) {
        if (isTemplate) {
            Report("/settings", "a template has no settings (they belong to the scene)");
        } else {
            ReadSettings(*settings);
        }
    }
    const Json* objects = Member(doc, "objects");
    if (!objects) {
        if (isTemplate) Report("", "a template needs \"objects\" with exactly one object");
        // A scene may leave out its objects and is then empty; a template may not.
        return;
    }
    if (!objects->is_array()) return Report("/objects", "expected a list of objects");
    // With exactly one top-level object the root is always entry 0, and the code that follows
    // copies into templates relies on that index.
    if (isTemplate && objects->size() != 1)
        return Report("/objects", "a template has exactly one top-level object, not " +
                                      std::to_string(objects->size()));
    // Makes room for the top level only. Children add more entries, so the table can still move
    // while it is read.
    _file.objects.reserve(objects->size());
    // A parent of -1 marks a top-level object.
    ReadObjects(*objects, "/objects", -1);
}

void FileReader::ReadSettings(const Json& settings) {
    if (!settings.is_object()) return Report("/settings", "expected an object");
    SceneSettings& s = _file.settings;
    for (const auto& [key, value] : settings.items()) {
        const std::string pointer = "/settings/" + PointerToken(key);
        if (key == "gravity") {
            // The result is not needed here: a failure is already in the problem list, and that
            // alone fails the file.
            ReadValue(s.gravity, value, _assets, _file.path, _problems, pointer);
        } else if (key == "ambient") {
            ReadValue(s.ambient, value, _assets, _file.path, _problems, pointer);
        } else if (key == "clearColor") {
            ReadValue(s.clearColor, value, _assets, _file.path, _problems, pointer);
        } else {
            std::string known;
            for (const char* k : kSettingsKeys)
                known += (known.empty() ? "" : ", ") + std::string(k);
            Report(pointer, "unknown setting '" + key + "' (known: " + known + ")");
        }
    }
}

void FileReader::ReadObjects(const Json& list, const std::string& pointer, int parent) {
    // Depth first: an object is stored, then its whole subtree, then its next sibling. A parent's
    // index is therefore smaller than those of its children.
    for (size_t i = 0; i < list.size(); ++i)
        ReadObject(list[i], pointer + "/" + std::to_string(i), parent);
}

void FileReader::ReadObject(const Json& entry, std::string pointer, int parent) {
    // Such an entry gets no place in the table, so object indices can differ from positions in the
    // JSON; use the stored pointer to name a place.
    if (!entry.is_object()) return Report(pointer, "expected an object entry");
    const int index = static_cast<int>(_file.objects.size());
    _file.objects.emplace_back();
    // Entries are reached by index from here on: the vector grows below.
    auto self = [&]() -> ObjectEntry& { return _file.objects[static_cast<size_t>(index)]; };
    self().pointer = pointer;
    self().parent = parent;
    // The object's own components are read before its children, so they lie in one unbroken run
    // that this index and the count describe.
    self().firstComponent = static_cast<int>(_file.components.size());

    // Fetched before the loop because "set" is only allowed beside it, whatever order the keys
    // come in.
    const Json* tmplPath = Member(entry, "template");
    for (const auto& [key, value] : entry.items()) {
        const MemberPointer at{pointer, key};
        if (!OneOf(key, kObjectKeys)) {
            Report(at.Make(), "unknown key '" + key + "'");
        } else if (key == "name") {
            if (!value.is_string()) {
                Report(at.Make(), "expected a string");
            } else {
                self().name = value.get<std::string>();
                // The bits record which members the file wrote. They let a copy tell "not given,
                // keep the template's" from a written value that equals the default.
                self().sets = self().sets | ObjectSets::Name;
            }
        } else if (key == "id") {
            if (!value.is_string() || !ValidId(value.get<std::string>())) {
                Report(at.Make(), "expected an id: a non-empty string without '/'");
            } else {
                self().id = value.get<std::string>();
            }
        } else if (key == "active") {
            if (ReadValue(self().active, value, _assets, _file.path, _problems, at))
                self().sets = self().sets | ObjectSets::Active;
        } else if (key == "position") {
            if (ReadValue(self().position, value, _assets, _file.path, _problems, at))
                self().sets = self().sets | ObjectSets::Position;
        } else if (key == "rotation") {
            if (ReadValue(self().rotation, value, _assets, _file.path, _problems, at))
                self().sets = self().sets | ObjectSets::Rotation;
        } else if (key == "scale") {
            if (ReadValue(self().scale, value, _assets, _file.path, _problems, at))
                self().sets = self().sets | ObjectSets::Scale;
        } else if (key == "keepAcrossLoads") {
            if (ReadValue(self().keepAcrossLoads, value, _assets, _file.path, _problems, at)) {
                self().sets = self().sets | ObjectSets::Keep;
                // Writing false on a child is accepted, since it asks for nothing.
                if (parent >= 0 && self().keepAcrossLoads)
                    Report(at.Make(), "only top-level objects can be kept across loads");
            }
        } else if (key == "set" && !tmplPath) {
            Report(at.Make(), "only a template copy takes \"set\" (it changes the copy's fields)");
        }
    }

    // -1 says that the id names the object itself and not one of its components.
    if (!self().id.empty()) AddId(self().id, {index, -1}, pointer + "/id");

    std::shared_ptr<const Template> tmpl;
    if (tmplPath) {
        // Set even when the template cannot be used. A copy with no `instanceOf` is how later
        // steps recognise a failed template and stay quiet about it.
        self().isInstance = true;
        if (!tmplPath->is_string()) {
            Report(pointer + "/template", "expected a template path (string)");
        } else {
            std::string whyNot;
            // Marks where the template's own problems begin, so only those are given this entry as
            // their user.
            const size_t before = _problems.size();
            tmpl = UseTemplate(tmplPath->get<std::string>(), _assets, _problems, whyNot);
            NoteUser(before, pointer);
            if (!whyNot.empty()) Report(pointer + "/template", whyNot);
            if (tmpl) {
                self().instanceOf = tmpl;
                self().baseComponents = tmpl->File().rootComponentCount;
                // A copy counts for all objects its template makes, at any depth, and a plain
                // entry counts for one: two plain objects and a copy of a 5-object template make
                // 7.
                _file.builtObjectCount += tmpl->File().builtObjectCount;
                // The template's name is only the default; a name written on the copy wins.
                if (!HasSet(self().sets, ObjectSets::Name)) self().name = tmpl->RootName();
            }
        }
    } else {
        ++_file.builtObjectCount;
    }
    if (const Json* components = Member(entry, "components")) {
        if (!components->is_array()) {
            Report(pointer + "/components", "expected a list of components");
        } else {
            ReadComponents(*components, pointer + "/components", index);
        }
    }
    // Counts only what this entry adds. Components from the template's root are in baseComponents.
    self().componentCount = static_cast<int>(_file.components.size()) - self().firstComponent;
    // Override keys are paths into the template, so without a loaded one there is nothing to match
    // them against.
    if (const Json* set = Member(entry, "set"); set && tmpl)
        ReadOverrides(*set, pointer + "/set", *tmpl, index);

    if (const Json* children = Member(entry, "children")) {
        if (!children->is_array())
            return Report(pointer + "/children", "expected a list of objects");
        // Bounds the recursion between ReadObjects and ReadObject, so a deeply nested file gives a
        // problem instead of exhausting the stack.
        if (_childDepth >= kMaxChildDepth)
            return Report(pointer + "/children", "children nest deeper than " +
                                                     std::to_string(kMaxChildDepth) + " levels");
        ++_childDepth;
        ReadObjects(*children, pointer + "/children", index);
        --_childDepth;
    }
}

void FileReader::ReadComponents(const Json& list, const std::string& pointer, int object) {
    const int first = static_cast<int>(_file.components.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        const std::string at = pointer + "/" + std::to_string(i);
        ComponentEntry component;
        // Points into the document that the SceneFile keeps. The field checks read from it later,
        // so the document must not change after this.
        component.json = &entry;
        if (!entry.is_object()) {
            // The bad entry is still stored further down, without a type, so that the n-th
            // component in the table stays the n-th in the JSON list.
            Report(at, "expected a component entry (an object with \"type\")");
        } else {
            const Json* type = Member(entry, "type");
            if (!type) {
                Report(at, "missing component \"type\"");
            } else if (!type->is_string()) {
                Report(at + "/type", "expected a component type name (string)");
            } else {
                const std::string& name = type->get_ref<const std::string&>();
                auto it = _types.find(name);
                // A null answer is stored as well, so an unknown type used many times is looked up
                // once.
                if (it == _types.end())
                    it = _types.emplace(name, ComponentRegistry::Global().Find(name)).first;
                component.type = it->second;
                if (!component.type)
                    Report(
                        at + "/type",
                        "unknown component type '" + name + "'" +
                            DidYouMean(name, ComponentRegistry::Global().Names(),
                                       [](const std::string& n) -> std::string_view { return n; }));
            }
            if (const Json* id = Member(entry, "id")) {
                if (!id->is_string() || !ValidId(id->get<std::string>())) {
                    Report(at + "/id", "expected an id: a non-empty string without '/'");
                } else {
                    component.id = id->get<std::string>();
                    // The index counts within the object, not the file. This component is not
                    // stored yet, so the table's size less `first` is its own place.
                    AddId(component.id, {object, static_cast<int>(_file.components.size()) - first},
                          at + "/id");
                }
            }
            if (const Json* enabled = Member(entry, "enabled"))
                ReadValue(component.enabled, *enabled, _assets, _file.path, _problems,
                          at + "/enabled");
        }
        // The two lists grow together and share an index, which lets the field checks report at
        // the right place.
        _file.components.push_back(std::move(component));
        _componentPointers.push_back(at);
    }
}

// [SECTION] Overrides of template copies

void FileReader::ReadOverrides(const Json& set, const std::string& pointer, const Template& tmpl,
                               int object) {
    if (!set.is_object())
        return Report(
            pointer, "expected an object: {\"<component type or id, or child id/...>\": {fields}}");
    ObjectEntry& entry = _file.objects[static_cast<size_t>(object)];
    // This copy's overrides form one run in the file-wide table. The run stays unbroken because
    // nothing else adds to it before the count is taken below.
    entry.firstOverride = static_cast<int>(_file.overrides.size());
    for (const auto& [key, values] : set.items()) {
        OverrideEntry o;
        o.pointer = pointer + "/" + PointerToken(key);
        o.values = &values;
        // References in the override are looked up in this template first, and then in the file
        // being read.
        o.copyFile = &tmpl.File();
        if (!ResolveOverride(key, o.pointer, tmpl, o)) continue;
        if (!values.is_object()) {
            Report(o.pointer,
                   o.component >= 0
                       ? "expected an object of the component's fields"
                       : "expected an object of name, active, position, rotation, scale");
            continue;
        }
        // Two keys that lead to the same thing would race: which one wins is not plain.
        bool twice = false;
        for (size_t i = static_cast<size_t>(entry.firstOverride); i < _file.overrides.size(); ++i) {
            const OverrideEntry& other = _file.overrides[i];
            // A component found by its type name leaves `object` unset, so components are compared
            // by their own index only.
            const bool same = o.component >= 0 ? other.component == o.component
                                               : other.component < 0 && other.object == o.object;
            // The path matters as well: two copies of one template have the same file and indices,
            // and only the way in tells them apart.
            if (same && other.file == o.file && other.path == o.path) {
                // The text after the last '/' is the whole key of the other override, since
                // slashes inside a key are written as "~1" in its pointer.
                Report(o.pointer, "names the same " +
                                      std::string(o.component >= 0 ? "component" : "object") +
                                      " as " + other.pointer.substr(other.pointer.rfind('/') + 1) +
                                      "; set its fields under one key");
                twice = true;
                break;
            }
        }
        if (twice) continue;
        // Pose, name and active are read right away. Component fields wait for CheckOverride, as
        // they may hold references.
        if (o.component < 0) ReadObjectOverride(values, o);
        _file.overrides.push_back(std::move(o));
    }
    // `entry` may have moved: children were not read yet, but be plain about it.
    ObjectEntry& same = _file.objects[static_cast<size_t>(object)];
    same.overrideCount = static_cast<int>(_file.overrides.size()) - same.firstOverride;
}

bool FileReader::ResolveOverride(const std::string& key, const std::string& pointer,
                                 const Template& tmpl, OverrideEntry& out) {
    // Walks the key one segment at a time, trying ids first and component types second. For
    // "lamp/bulb/Light" with lamp a copy and bulb a plain object in its template, lamp's index
    // goes into `out.path` and the walk moves to the template; bulb becomes the current object,
    // and Light picks the component on it.
    const SceneFile* file = &tmpl.File();
    std::vector<const SceneFile*>
        files;              // the files `out.path` passes through, for each of its entries
    int object = 0;         // the template's root
    bool typeOnly = false;  // after a plain child: only a component type may follow
    std::string walked;     // the part of the key resolved so far, for messages
    size_t from = 0;
    while (true) {
        const size_t slash = key.find('/', from);
        const bool last = slash == std::string::npos;
        const std::string segment = key.substr(from, last ? std::string::npos : slash - from);
        // Only messages use it: made when one is written.
        auto where = [&] {
            return walked.empty() ? file->path : "'" + walked + "' (" + file->path + ")";
        };
        // An empty key, a double slash or a slash at the end.
        if (segment.empty()) {
            Report(pointer, "expected a component type or id, or ids of children joined by '/'");
            return false;
        }
        // Below a plain child ids are not searched: they share the file's flat table, and a key
        // such as "door/handle" would suggest a nesting the ids do not have.
        auto it = typeOnly ? file->ids.end() : file->ids.find(segment);
        if (it != file->ids.end()) {
            const IdEntry& id = it->second;
            const ObjectEntry& target = file->objects[static_cast<size_t>(id.object)];
            if (id.component >= 0) {
                if (!last) {
                    Report(pointer, "'" + segment + "' in " + where() +
                                        " names a component: nothing is inside it");
                    return false;
                }
                out.file = file;
                out.object = id.object;
                // The id holds a place within its object; the override stores an index into the
                // file's whole component table.
                out.component = target.firstComponent + id.component;
                return true;
            }
            if (last) {
                // The root of a copy inside the template stands where that copy's entry is.
                int at = id.object;
                // An inner template's root is changed through the entry that copies it. With
                // "lamp/base", where base is the id of the root in lamp's template, the index is
                // 0, so one step is taken back and the target becomes lamp's entry in the file
                // around it. This repeats while that entry is a root too.
                while (at == 0 && !out.path.empty()) {
                    at = out.path.back();
                    out.path.pop_back();
                    file = files.back();
                    files.pop_back();
                }
                // Still 0 with no path left: this is the root of the copied template itself, which
                // the copy's own entry already sets.
                if (at == 0) {
                    Report(pointer,
                           "'" + segment +
                               "' is the template's root: set its name, active and pose on "
                               "the entry itself");
                    return false;
                }
                out.file = file;
                out.object = at;
                return true;
            }
            if (target.isInstance) {
                if (!target.instanceOf)
                    return false;  // its template's problems are reported already
                // The file being left and the entry it is left through are pushed together, so the
                // two lists keep the same length and can be walked back in step.
                files.push_back(file);
                out.path.push_back(id.object);
                file = &target.instanceOf->File();
                // Inside a copy a component type now refers to the template's root.
                object = 0;
            } else {
                object = id.object;
                typeOnly = true;
            }
        } else {
            const TypeInfo* type = ComponentRegistry::Global().Find(segment);
            if (!type) {
                Report(pointer, typeOnly ? "'" + segment + "' is not a component type ('" + walked +
                                               "' is no template copy, so no ids lie inside it)"
                                         : "no id '" + segment + "' in " + where() +
                                               ", and no component type of "
                                               "that name");
                return false;
            }
            if (!last) {
                Report(pointer, "'" + segment + "' is a component type: nothing is inside it");
                return false;
            }
            // Includes the components a root brings from templates further in, so a type can be
            // named without knowing which file wrote it.
            const std::vector<BuiltComponent> built = BuiltComponentsOf(*file, object);
            const BuiltComponent* found = nullptr;
            int count = 0;
            for (const BuiltComponent& b : built) {
                if (b.file->components[static_cast<size_t>(b.component)].type != type) continue;
                if (!found) found = &b;
                ++count;
            }
            const std::string objectName = walked.empty() ? "the root of " + file->path
                                                          : "'" + walked + "' (" + file->path + ")";
            if (!found) {
                Report(pointer, objectName + " has no " + segment + " component");
                return false;
            }
            if (count > 1) {
                // With several of one type any choice would be a guess, so the key has to use a
                // component id.
                Report(pointer,
                       objectName + " has " + std::to_string(count) + " " + segment +
                           " components: give the one to change an id in the template and name it");
                return false;
            }
            // The found path starts at `file`, so it continues the path walked so far. Together
            // they lead from the copied template to the file that wrote the component.
            out.path.insert(out.path.end(), found->path.begin(), found->path.end());
            out.file = found->file;
            out.component = found->component;
            return true;
        }
        walked += (walked.empty() ? "" : "/") + segment;
        from = slash + 1;
    }
}

// Only members that read well get their bit; the others keep the template's value when the copy is
// built.
void FileReader::ReadObjectOverride(const Json& values, OverrideEntry& out) {
    for (const auto& [key, value] : values.items()) {
        const std::string at = out.pointer + "/" + PointerToken(key);
        if (key == "name") {
            if (!value.is_string()) {
                Report(at, "expected a string");
            } else {
                out.name = value.get<std::string>();
                out.sets = out.sets | ObjectSets::Name;
            }
        } else if (key == "active") {
            if (ReadValue(out.active, value, _assets, _file.path, _problems, at))
                out.sets = out.sets | ObjectSets::Active;
        } else if (key == "position") {
            if (ReadValue(out.position, value, _assets, _file.path, _problems, at))
                out.sets = out.sets | ObjectSets::Position;
        } else if (key == "rotation") {
            if (ReadValue(out.rotation, value, _assets, _file.path, _problems, at))
                out.sets = out.sets | ObjectSets::Rotation;
        } else if (key == "scale") {
            if (ReadValue(out.scale, value, _assets, _file.path, _problems, at))
                out.sets = out.sets | ObjectSets::Scale;
        } else {
            Report(at, "unknown key '" + key +
                           "' (a child's override sets name, active, position, rotation, scale)");
        }
    }
}

void FileReader::AddId(const std::string& id, IdEntry entry, const std::string& pointer) {
    // The first use of an id keeps it. References then lead to that one, and the second use is
    // reported with the place of the first.
    auto [it, added] = _file.ids.try_emplace(id, entry);
    if (added) return;
    const IdEntry& first = it->second;
    std::string firstAt = _file.objects[static_cast<size_t>(first.object)].pointer;
    // The index within the object equals the position in the JSON list, because bad component
    // entries keep their slot.
    if (first.component >= 0) firstAt += "/components/" + std::to_string(first.component);
    Report(pointer, "duplicate id '" + id + "' (first at " + firstAt + ")");
}

// Created when a type is first needed and then kept as long as the reader, so probes already
// handed to setters stay alive.
Component& FileReader::Probe(const TypeInfo& type) {
    auto& probe = _probes[&type];
    if (!probe) probe = type.create();
    return *probe;
}

void FileReader::CheckFields() {
    const size_t count = _file.components.size();
    for (size_t i = 0; i < count; ++i) {
        CheckComponent(i, _componentPointers[i]);
        // Looks for a cancel after every 256 components. The progress runs from 0.35 towards 0.95:
        // at i = 511 of 1024 it is about 0.65.
        if ((i & 255) == 255) {
            if (Cancelled()) return;
            Progress(0.35f + 0.6f * static_cast<float>(i) / static_cast<float>(count));
        }
    }
    // Runs over objects and not components, because a rule needs everything that sits on the same
    // object, including what a template brings.
    for (size_t i = 0; i < _file.objects.size(); ++i) CheckSiblings(static_cast<int>(i));
    for (const OverrideEntry& o : _file.overrides) CheckOverride(o);
}

void FileReader::CheckSiblings(int objectIndex) {
    const ObjectEntry& object = _file.objects[static_cast<size_t>(objectIndex)];
    if (object.componentCount == 0) return;
    // A copy's own components sit beside those its template's root brings.
    const std::vector<BuiltComponent> built = BuiltComponentsOf(_file, objectIndex);
    const auto first = static_cast<size_t>(object.firstComponent);
    const auto end = first + static_cast<size_t>(object.componentCount);
    for (size_t i = first; i < end; ++i) {
        const ComponentEntry& entry = _file.components[i];
        if (!entry.type) continue;
        for (const SiblingRule& rule : entry.type->siblingRules) {
            bool satisfied = false;
            for (size_t k = 0; k < built.size() && !satisfied; ++k) {
                const BuiltComponent& b = built[k];
                // A component cannot satisfy its own rule. The file is compared as well, since the
                // same index in a template's table is another component.
                if (b.file == &_file && static_cast<size_t>(b.component) == i) continue;
                const ComponentEntry& other = b.file->components[static_cast<size_t>(b.component)];
                // The probe only stands for the other component's type; the values as written are
                // in the JSON beside it.
                satisfied = other.type && rule.satisfiedBy(Probe(*other.type), *other.json);
            }
            if (!satisfied) Report(_componentPointers[i], rule.reason);
        }
    }
}

void FileReader::CheckOverride(const OverrideEntry& o) {
    if (o.component < 0) return;  // object targets were read with the structure
    const ComponentEntry& target = o.file->components[static_cast<size_t>(o.component)];
    if (!target.type) return;
    const TypeInfo& type = *target.type;
    Component& probe = Probe(type);
    CheckContext ctx(*this, o.pointer, o.copyFile);
    for (const auto& [key, value] : o.values->items()) {
        ctx.SetKey(key);
        if (key == "enabled") {
            // Not a field of the type, so the field lookup below would call it unknown.
            if (!value.is_boolean()) ctx.Error("expected a bool");
            continue;
        }
        if (key == "type" || key == "id") {
            ctx.Error("an override changes fields; a component's " + key + " stays the template's");
            continue;
        }
        const FieldInfo* field = type.FindField(key);
        if (!field) {
            ctx.Error("unknown field '" + key + "' of " + type.name + FieldSuggestion(key, type));
            continue;
        }
        // The template already supplies the required fields, so leaving one out is fine here; only
        // setting it to null would take its value away.
        if (field->required && value.is_null()) {
            ctx.Error("required field '" + field->name + "' (" + field->typeName +
                      ") cannot be set to null");
            continue;
        }
        field->read(probe, value, ctx);
    }
}

void FileReader::CheckComponent(size_t index, const std::string& pointer) {
    const ComponentEntry& entry = _file.components[index];
    if (!entry.type) return;
    const TypeInfo& type = *entry.type;
    Component& probe = Probe(type);
    CheckContext ctx(*this, pointer);
    for (const auto& [key, value] : entry.json->items()) {
        if (OneOf(key, kComponentKeys)) continue;
        const FieldInfo* field = type.FindField(key);
        // Comes before the unknown-field report too, which also takes its place from the key.
        ctx.SetKey(key);
        if (!field) {
            ctx.Error("unknown field '" + key + "' of " + type.name + FieldSuggestion(key, type));
            continue;
        }
        // Custom readers too: no field can hold such a number.
        if (std::string below; const char* why = detail::NumberOutOfRangeInside(value, below)) {
            // `below` leads from the field to the number inside it, so the report points at that
            // number and not at the whole field.
            Report(ctx.Pointer() + below, why);
            continue;
        }
        field->read(probe, value, ctx);
    }
    // Goes over the type's fields and not the written keys, as a missing key never came up above.
    // An explicit null counts as missing, and the problem stands at the component because there
    // may be no key to point at.
    for (const FieldInfo& field : type.fields) {
        if (!field.required) continue;
        const Json* value = Member(*entry.json, field.name.c_str());
        if (!value || value->is_null())
            Report(pointer, "missing required field '" + field.name + "' (" + field.typeName + ")");
    }
}

// Returns why the target does not fit, or "" when it does or when its trouble was reported
// elsewhere. Whether a component fits is decided by running `pick` on the probe of its type, so no
// scene object is needed.
std::string FileReader::CheckTarget(const Lookup& target, const std::string& id, bool wantsObject,
                                    std::string_view typeName,
                                    const std::function<Component*(Component&)>& pick,
                                    const std::function<void(Component*)>* assign) {
    if (wantsObject) {
        if (target.component >= 0)
            return "id '" + id + "' names a component; an object id is expected here";
        return {};
    }
    auto tryPick = [&](const ComponentEntry& c) -> Component* {
        return c.type ? pick(Probe(*c.type)) : nullptr;
    };
    if (target.component >= 0) {
        const ObjectEntry& o = target.file->objects[static_cast<size_t>(target.object)];
        const ComponentEntry& c =
            target.file->components[static_cast<size_t>(o.firstComponent + target.component)];
        // The unknown type has its own problem already; complaining about the reference as well
        // would point away from the cause.
        if (!c.type) return {};
        Component* picked = tryPick(c);
        if (!picked)
            return "component '" + id + "' is a " + c.type->name + ", not a " +
                   std::string(typeName);
        if (assign && *assign) (*assign)(picked);
        return {};
    }
    if (!SeeThroughInstances(*target.file, target.object).file)
        return {};  // a failed template, reported
    // An object id can stand for a component on that object. The first fit in build order is
    // taken, so one from the template's root comes before one the copy adds.
    for (const BuiltComponent& b : BuiltComponentsOf(*target.file, target.object)) {
        if (Component* picked = tryPick(b.file->components[static_cast<size_t>(b.component)])) {
            if (assign && *assign) (*assign)(picked);
            return {};
        }
    }
    return "object '" + id + "' has no " + std::string(typeName) + " component";
}

void FileReader::CheckReference(const std::string& id, bool wantsObject, std::string_view typeName,
                                const std::function<Component*(Component&)>& pick,
                                const std::function<void(Component*)>* assign,
                                const std::string& pointer, const SceneFile* copyFirst) {
    if (copyFirst) {
        const Lookup inCopy = LookupStatic(*copyFirst, id);
        switch (inCopy.kind) {
            case Lookup::Kind::Found:
                if (std::string why = CheckTarget(inCopy, id, wantsObject, typeName, pick, assign);
                    !why.empty())
                    Report(pointer, why);
                // An id found in the copy settles the reference even when its kind is wrong; the
                // file's own id of the same name is not tried.
                return;
            case Lookup::Kind::Dangling:
                Report(pointer, "dangling reference: " + inCopy.why);
                return;
            case Lookup::Kind::AlreadyReported:
                return;
            case Lookup::Kind::NotHere:
                break;  // then the ids of the file that writes the override
        }
    }
    const Lookup target = LookupStatic(_file, id);
    switch (target.kind) {
        case Lookup::Kind::Found:
            if (std::string why = CheckTarget(target, id, wantsObject, typeName, pick, assign);
                !why.empty())
                Report(pointer, why);
            return;
        case Lookup::Kind::NotHere:
            // A template may refer to ids of whichever file copies it. Such a reference is
            // recorded with its origin and checked by CheckInstances there; in a scene no further
            // file could supply the id.
            if (_file.kind == SceneFileKind::Template) {
                _file.externals.push_back(
                    {id, wantsObject, std::string(typeName), pick, _file.path, pointer});
            } else {
                Report(pointer, "dangling reference: no object or component has id '" + id + "'");
            }
            return;
        case Lookup::Kind::Dangling:
            Report(pointer, "dangling reference: " + target.why);
            return;
        case Lookup::Kind::AlreadyReported:
            return;
    }
}

void FileReader::CheckInstances() {
    // Every instance of one template in this file sees the same ids: check once.
    std::unordered_set<const Template*> checked;
    for (const ObjectEntry& entry : _file.objects) {
        // Skips plain entries, copies whose template failed, and templates seen before. A dangling
        // reference is thus reported at the first copy only.
        if (!entry.instanceOf || !checked.insert(entry.instanceOf.get()).second) continue;
        const Template& tmpl = *entry.instanceOf;
        for (const ExternalRef& ext : tmpl.File().externals) {
            const Lookup target = LookupStatic(_file, ext.id);
            std::string why;
            if (target.kind == Lookup::Kind::Found) {
                // No setter is passed: the field belongs to a template read earlier, and only the
                // fit is in question.
                why = CheckTarget(target, ext.id, ext.wantsObject, ext.typeName, ext.pick, nullptr);
            } else if (target.kind == Lookup::Kind::Dangling) {
                why = target.why;
            } else if (target.kind == Lookup::Kind::NotHere) {
                if (_file.kind == SceneFileKind::Template) {
                    // Handed one level up unchanged, so it still names the template and pointer
                    // that wrote it, however many templates it passes through before a scene.
                    _file.externals.push_back(ext);
                    continue;
                }
                why = "no object or component has id '" + ext.id + "'";
            }
            // Stays empty for a target behind a failed template, so nothing more is said about it.
            if (!why.empty())
                Report(entry.pointer, "dangling reference in template " + ext.file + " (" +
                                          ext.pointer + "): " + why);
        }
    }
}

}  // namespace

// [SECTION] Entry point

bool ReadJsonFile(const std::filesystem::path& file, const std::string& contentPath, Json& out,
                  Problems& problems) {
    std::string text, whyNot;
    // The size limit is applied while reading, before the parser sees any text. A missing file
    // gets its own short message; other failures keep the reason from the read.
    switch (ReadRegularFile(file, kMaxSceneFileBytes, text, whyNot)) {
        case ReadFileStatus::Ok:
            break;
        case ReadFileStatus::Missing:
            problems.push_back({contentPath, "", "file not found"});
            return false;
        default:
            problems.push_back({contentPath, "", whyNot});
            return false;
    }
    return ParseJson(text, contentPath, out, problems);
}

namespace {

// The templates a scene's object entries copy, each once, in file order.
void CollectTemplatePaths(const Json& objects, std::vector<std::string>& out) {
    // This runs before the document is checked, so anything of the wrong shape is passed over
    // quietly here. The reader reports it later.
    if (!objects.is_array()) return;
    for (const Json& entry : objects) {
        if (!entry.is_object()) continue;
        if (const Json* path = Member(entry, "template"); path && path->is_string()) {
            const std::string& p = path->get_ref<const std::string&>();
            if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
        }
        if (const Json* children = Member(entry, "children")) CollectTemplatePaths(*children, out);
    }
}

// Each template starts loading beside the reading, which then finds it in the
// cache (or waits for the rest of it). A template that fails there is not
// cached: the reading loads it again itself and reports its problems, so what
// a load says does not depend on the helpers.
void ReadTemplatesBeside(const Json& doc, Assets& assets, const ReadOptions& options) {
    if (!doc.is_object()) return;
    const Json* objects = Member(doc, "objects");
    if (!objects) return;
    std::vector<std::string> paths;
    CollectTemplatePaths(*objects, paths);
    for (std::string& path : paths) {
        // Already cached, so a helper would have nothing to do.
        if (assets.Find<Template>(path)) continue;
        // The task may run after this function has returned, so it takes the path with it.
        // `assets` is only referenced and has to outlive the task.
        options.runBeside([&assets, path = std::move(path)] {
            // A session of the thread that runs the task: its stack and failures stay apart from
            // those of the reading thread unless the task runs there.
            TemplateLoadSession session;
            Problems ignored;
            std::string whyNot;
            UseTemplate(path, assets, ignored, whyNot);
        });
    }
}

}  // namespace

// Gives null on a problem or a cancel, so a returned file has passed all the checks here. It is
// held on the heap from the start, which keeps the component entries' pointers into its document
// valid when it is handed over.
std::unique_ptr<SceneFile> ReadSceneFile(const std::filesystem::path& file,
                                         const std::string& contentPath, SceneFileKind kind,
                                         Assets& assets, Problems& problems,
                                         const ReadOptions& options) {
    // Stays open for the whole read, so all entries share one set of template results.
    TemplateLoadSession session;
    auto out = std::make_unique<SceneFile>();
    out->path = contentPath;
    out->kind = kind;
    if (!ReadJsonFile(file, contentPath, out->doc, problems)) return nullptr;
    // Needs the parsed document and comes before the reader, so the helpers get a head start. Only
    // a scene does this; templates are read on the thread that asks for them.
    if (kind == SceneFileKind::Scene && options.runBeside)
        ReadTemplatesBeside(out->doc, assets, options);
    if (options.progress) options.progress(0.2f);
    FileReader reader(*out, assets, problems, options);
    if (!reader.Run()) return nullptr;
    if (options.progress) options.progress(1.0f);
    return out;
}

// [SECTION] What a scene needs

namespace {

struct MadeComponent {
    // Both pointers borrow from the scene file or its templates, which have to stay alive while
    // the list is used.
    const ComponentEntry* entry;
    const std::string* at;  // the pointer, in the scene, of the entry that makes it
};

// Components in the order a load makes them: a copy's template first (root,
// then children), then the components the copy's entry adds.
void CollectMade(const SceneFile& file, const std::string* top, std::vector<MadeComponent>& out) {
    for (const ObjectEntry& e : file.objects) {
        // Inside a copy the place stays that of the scene's own entry, however deep the templates
        // nest, because that is the entry a reader of the scene can move or change.
        const std::string* at = top ? top : &e.pointer;
        if (e.isInstance) {
            if (!e.instanceOf) continue;
            CollectMade(e.instanceOf->File(), at, out);
        }
        for (int c = 0; c < e.componentCount; ++c)
            out.push_back({&file.components[static_cast<size_t>(e.firstComponent + c)], at});
    }
}

}  // namespace

// Checks what components need from the rest of the scene. It lists all components in the order
// they are made, so the index in the list also answers which of two comes first.
void CheckSceneNeeds(const SceneFile& scene, bool lastOfBuild, Problems& problems) {
    std::vector<MadeComponent> made;
    CollectMade(scene, nullptr, made);
    // Holds the type together with the need, so fifty copies with the same lack give one problem,
    // at the first of them.
    std::unordered_set<std::string> reported;
    for (size_t i = 0; i < made.size(); ++i) {
        const TypeInfo* type = made[i].entry->type;
        if (!type) continue;
        // The insert comes last in the condition, so the mark is set only when a problem is really
        // added.
        if (lastOfBuild && !type->needsLaterScenes.empty() &&
            reported.insert(type->name + "\nlater").second)
            problems.push_back(
                {scene.path, *made[i].at,
                 type->name + " needs " + type->needsLaterScenes +
                     " after its scene in the build list, and the list ends with it"});
        for (const SceneNeed& need : type->needs) {
            if (reported.count(type->name + "\n" + need.type)) continue;
            // The list's size stands for "none found".
            size_t found = made.size();
            for (size_t j = 0; j < made.size() && found == made.size(); ++j) {
                const ComponentEntry& other = *made[j].entry;
                // Without an `accepts` function any component of that type will do; with one, the
                // written values decide as well.
                if (other.type && other.type->name == need.type &&
                    (!need.accepts || need.accepts(*other.json)))
                    found = j;
            }
            std::string why;
            if (found == made.size()) {
                why = type->name + " needs " + need.what + " (a " + need.type +
                      ") in the scene, and it has none";
            } else if (need.earlier && found > i) {
                // `found` is the first component that fits, so when it lies after this one there
                // is none before it. With a need at index 3 and the first fit at 8, the entry at 8
                // has to move up.
                why = type->name + " needs " + need.what + " (a " + need.type +
                      ") made before it: move the entry at " + *made[found].at + " above this one";
            }
            if (why.empty()) continue;
            reported.insert(type->name + "\n" + need.type);
            problems.push_back({scene.path, *made[i].at, std::move(why)});
            // Labels just the problem added on the line before.
            NameObjects(scene, problems, problems.size() - 1);
        }
    }
}

}  // namespace engine
