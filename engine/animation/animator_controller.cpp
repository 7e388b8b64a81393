/*
 * Turns an animator controller's JSON into an AnimatorController whose states, transitions and
 * conditions refer to each other by index, and reports what is wrong with it. LoadAsset reads the
 * file and passes the text to FromText, which parses it and hands the result to FromJson. There
 * one Reader goes through the parameters and then each layer, adding to the caller's problem list
 * and remembering whether it added something. Reading goes on after most errors, so one load can
 * show several, but a single error makes the result null. IsConsistent and FindParameter work on a
 * finished controller.
 */
#include "engine/animation/animator_controller.h"

#include <algorithm>
#include <initializer_list>
#include <sstream>

#include "engine/animation/animator.h"
#include "engine/animation/state_behaviour.h"
#include "engine/core/parse_json.h"
#include "engine/core/read_file.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// [SECTION] Reading helpers

// Collects the problems of one file; nothing is returned once there is one.
class Reader {
public:
    Reader(const std::string& file, Problems& problems) : _file(file), _problems(problems) {}

    // `pointer` is the path of the offending value inside the document, such as
    // "/layers/0/weight"; an empty one means the root. The flag is never cleared, so one call here
    // is enough to make FromJson return null.
    void Error(const std::string& pointer, std::string reason) {
        _problems.push_back({_file, pointer, std::move(reason)});
        _failed = true;
    }
    bool Failed() const { return _failed; }

    // Reports keys other than `allowed`; false when `value` is not an object.
    bool Object(const Json& value, const std::string& pointer,
                std::initializer_list<std::string_view> allowed) {
        if (!value.is_object()) {
            Error(pointer, "expected an object");
            return false;
        }
        for (const auto& [key, unused] : value.items()) {
            if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
            std::string names;
            for (std::string_view a : allowed)
                names += (names.empty() ? "" : ", ") + std::string(a);
            // The key comes from the file and may itself contain a slash, which unescaped would
            // look like one more step of the path. The helpers below append their own fixed keys
            // as they are.
            Error(pointer + "/" + Escape(key),
                  "unknown field \"" + key + "\" (expected one of: " + names + ")");
        }
        // Unknown keys still give true: they fail the file, but the known fields of the object are
        // readable and their problems are worth reporting in the same run.
        return true;
    }
    // A required non-empty string; empty when missing or wrong.
    std::string Name(const Json& object, const std::string& pointer, const char* key) {
        // Callers take an empty result as "already reported" and skip the checks that depend on
        // the name, so one missing name doesn't also cause an "unknown state" or "unknown
        // parameter" message.
        auto it = object.find(key);
        if (it == object.end()) {
            Error(pointer, std::string("missing \"") + key + "\"");
            return {};
        }
        // The type test has to come first, because get<std::string>() throws on a JSON value that
        // is not a string.
        if (!it->is_string() || it->get<std::string>().empty()) {
            Error(pointer + "/" + key, "expected a non-empty string");
            return {};
        }
        return it->get<std::string>();
    }
    // An optional number within [min, max]; `fallback` when absent or wrong.
    float Number(const Json& object, const std::string& pointer, const char* key, float fallback,
                 float min, float max) {
        // The fallback lies within the limits at each call here, so the caller can go on with a
        // usable value even after an error. Both limits are inclusive: a weight of 1 passes with a
        // maximum of 1, while 1.5 is reported and read as the fallback.
        auto it = object.find(key);
        if (it == object.end()) return fallback;
        if (!it->is_number()) {
            Error(pointer + "/" + key, "expected a number");
            return fallback;
        }
        const float v = it->get<float>();
        if (v < min || v > max) {
            Error(pointer + "/" + key, "must be between " + Format(min) + " and " + Format(max));
            return fallback;
        }
        return v;
    }
    // An optional array; null when absent, reported when not an array.
    const Json* Array(const Json& object, const std::string& pointer, const char* key) {
        auto it = object.find(key);
        if (it == object.end()) return nullptr;
        if (!it->is_array()) {
            Error(pointer + "/" + key, "expected a list");
            return nullptr;
        }
        // Points into the caller's document, so it is valid only as long as that document lives
        // unchanged.
        return &*it;
    }

    static std::string Escape(const std::string& key) { return PointerToken(key); }

private:
    // Stream output drops trailing zeros, so a limit of 1.0f reads "1" in the message, where
    // std::to_string would give "1.000000".
    static std::string Format(float v) {
        std::ostringstream s;
        s << v;
        return s.str();
    }

    // Both references are borrowed: the file name and the list must outlive the Reader, which
    // FromJson ensures by keeping it a local variable.
    const std::string& _file;
    Problems& _problems;
    // Kept apart from the list because the caller may pass one that already holds problems of
    // other files; those must not fail this one.
    bool _failed = false;
};

std::string Join(std::initializer_list<std::string_view> names) {
    std::string out;
    for (std::string_view n : names) out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}

// [SECTION] Parameters, states, transitions, layers

void ReadParameters(Reader& r, const Json& root, AnimatorController& c) {
    // The list is optional: a controller without parameters is valid, though its conditions and
    // speed parameters then have nothing to refer to.
    const Json* list = r.Array(root, "", "parameters");
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i) {
        const std::string at = "/parameters/" + std::to_string(i);
        const Json& p = (*list)[i];
        if (!r.Object(p, at, {"name", "type", "default"})) continue;
        AnimatorParameterDef def;
        def.name = r.Name(p, at, "name");
        const std::string type = r.Name(p, at, "type");
        // An empty type has been reported by Name, so only a non-empty unknown word gets a message
        // here. In both cases `def.type` keeps its initial value and reading goes on.
        if (type == "float")
            def.type = AnimatorParameterType::Float;
        else if (type == "bool")
            def.type = AnimatorParameterType::Bool;
        else if (type == "trigger")
            def.type = AnimatorParameterType::Trigger;
        else if (!type.empty())
            r.Error(at + "/type",
                    "unknown parameter type \"" + type + "\" (expected float, bool or trigger)");
        // The range test stands before the conversion so that a number unfit for storage gets its
        // own reason instead of being converted. The branches that follow pair each type with its
        // JSON kind: `"default": 1` on a bool parameter ends in "expected a bool", and a trigger
        // refuses whatever it is given.
        if (auto d = p.find("default"); d != p.end()) {
            if (def.type == AnimatorParameterType::Float && d->is_number() &&
                detail::NumberOutOfRange(*d))
                r.Error(at + "/default", detail::NumberOutOfRange(*d));
            else if (def.type == AnimatorParameterType::Float && d->is_number())
                def.defaultFloat = d->get<float>();
            else if (def.type == AnimatorParameterType::Bool && d->is_boolean())
                def.defaultBool = d->get<bool>();
            else if (def.type == AnimatorParameterType::Trigger)
                r.Error(at + "/default", "a trigger has no default");
            else
                r.Error(at + "/default", def.type == AnimatorParameterType::Float
                                             ? "expected a number"
                                             : "expected a bool");
        }
        // Nameless entries are left out of the list, so a later search for an empty name finds
        // nothing. ReadStates relies on this for a "speedParameter" that is not a string.
        if (def.name.empty()) continue;
        def.hash = Animator::StringToHash(def.name);
        // Comparing with the earlier entries only meets each pair once. The name is tested first
        // because equal names have equal hashes too, and would otherwise be reported as a
        // collision. Distinct names with one hash must be refused since the running animator is
        // given only the hash.
        for (const AnimatorParameterDef& other : c.parameters) {
            if (other.name == def.name)
                r.Error(at + "/name", "parameter \"" + def.name + "\" is declared twice");
            else if (other.hash == def.hash)
                r.Error(at + "/name", "parameter \"" + def.name + "\" has the same hash as \"" +
                                          other.name + "\"; rename one");
        }
        // Added even when its type or default was wrong, so that conditions naming it don't also
        // complain of an unknown parameter.
        c.parameters.push_back(std::move(def));
    }
}

// Gives the first match, or -1. Names are compared rather than hashes, so the answer is exact even
// while a hash collision is still unreported.
int FindState(const AnimatorLayerDef& layer, const std::string& name) {
    for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name) return static_cast<int>(i);
    return -1;
}

int FindParameterByName(const AnimatorController& c, const std::string& name) {
    for (size_t i = 0; i < c.parameters.size(); ++i)
        if (c.parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// Needs `c.parameters` filled in beforehand, since a speed parameter is stored as an index into
// it. States are appended in file order, and that position is the index which the default state
// and the transitions use.
void ReadStates(Reader& r, const Json& layer, const std::string& at, const AnimatorController& c,
                AnimatorLayerDef& def) {
    auto it = layer.find("states");
    if (it == layer.end() || !it->is_array() || it->empty()) {
        // A missing key is reported at the layer, as there is no value to point to; a wrong or
        // empty one is reported at the key itself.
        r.Error(it == layer.end() ? at : at + "/states",
                "a layer needs a non-empty list of \"states\"");
        return;
    }
    const Json& states = *it;
    for (size_t i = 0; i < states.size(); ++i) {
        const std::string sat = at + "/states/" + std::to_string(i);
        const Json& s = states[i];
        AnimatorStateDef state;
        if (!r.Object(s, sat, {"name", "clip", "speed", "speedParameter", "behaviours"})) {
            def.states.push_back(std::move(state));  // keeps later indices right for messages
            continue;
        }
        state.name = r.Name(s, sat, "name");
        state.hash = Animator::StringToHash(state.name);
        if (!state.name.empty() && FindState(def, state.name) >= 0)
            r.Error(sat + "/name", "state \"" + state.name + "\" appears twice in this layer");
        // A state may leave out its clip. The lookup assigns within the condition, so an unknown
        // name leaves `state.clip` null and takes the error branch.
        if (auto clip = s.find("clip"); clip != s.end()) {
            if (!clip->is_string()) {
                r.Error(sat + "/clip", "expected a clip name");
            } else if (!(state.clip = FindClip(clip->get<std::string>()))) {
                std::string names;
                for (const AnimationClip& known : AllClips())
                    names += (names.empty() ? "" : ", ") + std::string(known.name);
                r.Error(sat + "/clip",
                        "unknown clip \"" + clip->get<std::string>() + "\" (known: " + names + ")");
            }
        }
        // Negative speeds are accepted, and zero too.
        state.speed = r.Number(s, sat, "speed", 1.0f, -100.0f, 100.0f);
        if (auto sp = s.find("speedParameter"); sp != s.end()) {
            const std::string name = sp->is_string() ? sp->get<std::string>() : std::string();
            state.speedParameter = FindParameterByName(c, name);
            // The index is tested before it is used, so a failed lookup (-1) never reaches the
            // parameter list. A bool or trigger parameter is refused like an unknown one, and the
            // field goes back to -1, the value IsConsistent accepts as "no speed parameter".
            if (state.speedParameter < 0 ||
                c.parameters[static_cast<size_t>(state.speedParameter)].type !=
                    AnimatorParameterType::Float) {
                r.Error(sat + "/speedParameter", "expected the name of a float parameter");
                state.speedParameter = -1;
            }
        }
        if (const Json* behaviours = r.Array(s, sat, "behaviours")) {
            for (size_t b = 0; b < behaviours->size(); ++b) {
                const Json& name = (*behaviours)[b];
                const std::string bat = sat + "/behaviours/" + std::to_string(b);
                if (!name.is_string()) {
                    r.Error(bat, "expected a state behaviour name");
                } else if (!StateBehaviourRegistry::Global().Has(name.get<std::string>())) {
                    // Only names are stored here, so a behaviour must be registered before a
                    // controller that uses it is loaded.
                    r.Error(bat, "unknown state behaviour \"" + name.get<std::string>() +
                                     "\" (not registered)");
                } else {
                    state.behaviours.push_back(name.get<std::string>());
                }
            }
        }
        def.states.push_back(std::move(state));
    }
}

// Appends to `t` only when the whole condition is right; each failure returns early with the
// transition unchanged.
void ReadCondition(Reader& r, const Json& json, const std::string& at, const AnimatorController& c,
                   AnimatorTransitionDef& t) {
    if (!r.Object(json, at, {"parameter", "op", "value"})) return;
    AnimatorConditionDef cond;
    const std::string parameter = r.Name(json, at, "parameter");
    const std::string op = r.Name(json, at, "op");
    if (parameter.empty() || op.empty()) return;
    cond.parameter = FindParameterByName(c, parameter);
    if (cond.parameter < 0)
        return r.Error(at + "/parameter", "unknown parameter \"" + parameter + "\"");
    const AnimatorParameterType type = c.parameters[static_cast<size_t>(cond.parameter)].type;
    struct OpName {
        const char* name;
        AnimatorConditionOp op;
        AnimatorParameterType type;
    };
    // Each op belongs to exactly one parameter type, so this table both translates the word and
    // decides whether it fits. A new op needs a row here and a mention in the two messages below.
    static constexpr OpName kOps[] = {
        {"greater", AnimatorConditionOp::Greater, AnimatorParameterType::Float},
        {"less", AnimatorConditionOp::Less, AnimatorParameterType::Float},
        {"true", AnimatorConditionOp::True, AnimatorParameterType::Bool},
        {"false", AnimatorConditionOp::False, AnimatorParameterType::Bool},
        {"trigger", AnimatorConditionOp::Trigger, AnimatorParameterType::Trigger},
    };
    const OpName* found = nullptr;
    for (const OpName& o : kOps)
        if (op == o.name) found = &o;
    if (!found)
        return r.Error(at + "/op", "unknown op \"" + op +
                                       "\" (expected greater, less, true, false or trigger)");
    if (found->type != type) {
        // Indexed by the parameter's type, so the order must follow the enumerators of
        // AnimatorParameterType. For example, "greater" on a bool parameter produces the advice
        // "use true or false".
        static constexpr const char* kFits[] = {"greater or less", "true or false", "trigger"};
        return r.Error(at + "/op", "\"" + op + "\" does not fit " + parameter + "; use " +
                                       kFits[static_cast<int>(type)]);
    }
    cond.op = found->op;
    auto value = json.find("value");
    if (type == AnimatorParameterType::Float) {
        if (value == json.end() || !value->is_number())
            return r.Error(value == json.end() ? at : at + "/value",
                           "a float condition needs a number \"value\"");
        // NumberOutOfRange gives null for a usable number and the reason otherwise, so the
        // conversion below runs only on a value that passed.
        if (const char* why = detail::NumberOutOfRange(*value)) return r.Error(at + "/value", why);
        cond.threshold = value->get<float>();
    } else if (value != json.end()) {
        return r.Error(at + "/value", "only float conditions take a value");
    }
    t.conditions.push_back(cond);
}

// Must run after ReadStates for the same layer, because both ends are looked up among
// `def.states`. Transitions keep their file order.
void ReadTransitions(Reader& r, const Json& layer, const std::string& at,
                     const AnimatorController& c, AnimatorLayerDef& def) {
    const Json* list = r.Array(layer, at, "transitions");
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i) {
        const std::string tat = at + "/transitions/" + std::to_string(i);
        const Json& json = (*list)[i];
        if (!r.Object(json, tat, {"from", "to", "conditions", "exitTime", "duration"})) continue;
        AnimatorTransitionDef t;
        const std::string from = r.Name(json, tat, "from");
        const std::string to = r.Name(json, tat, "to");
        // The word is tested before the state names, so as a source it wins over a state called
        // "any". It has no special meaning in "to".
        if (from == "any") {
            t.from = AnimatorTransitionDef::kAnyState;
        } else if (!from.empty() && (t.from = FindState(def, from)) < 0) {
            r.Error(tat + "/from", "no state \"" + from + "\" in this layer (or use \"any\")");
        }
        if (!to.empty() && (t.to = FindState(def, to)) < 0)
            r.Error(tat + "/to", "no state \"" + to + "\" in this layer");
        if (const Json* conditions = r.Array(json, tat, "conditions"))
            for (size_t k = 0; k < conditions->size(); ++k)
                ReadCondition(r, (*conditions)[k], tat + "/conditions/" + std::to_string(k), c, t);
        if (json.contains("exitTime")) {
            // Set as soon as the key is present, even if its number turns out wrong; otherwise a
            // bad exit time would also be reported below as a transition with nothing to wait for.
            t.hasExitTime = true;
            t.exitTime = r.Number(json, tat, "exitTime", 0.0f, 0.0f, 1e6f);
        }
        t.durationSeconds = r.Number(json, tat, "duration", 0.0f, 0.0f, 60.0f);
        // Looks at the JSON list rather than `t.conditions`, which stays empty when every
        // condition was faulty and would add a misleading second error. An empty list counts as
        // none. The contains() test must come first, since operator[] on a const object requires
        // the key to exist.
        const bool hasConditions = json.contains("conditions") && json["conditions"].is_array() &&
                                   !json["conditions"].empty();
        if (!hasConditions && !t.hasExitTime)
            r.Error(
                tat,
                "a transition needs \"conditions\" or an \"exitTime\" (it would fire every frame)");
        def.transitions.push_back(std::move(t));
    }
}

void ReadLayers(Reader& r, const Json& root, AnimatorController& c) {
    auto it = root.find("layers");
    if (it == root.end() || !it->is_array() || it->empty()) {
        r.Error(it == root.end() ? "" : "/layers",
                "a controller needs a non-empty list of \"layers\"");
        return;
    }
    const Json& layers = *it;
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string at = "/layers/" + std::to_string(i);
        const Json& json = layers[i];
        if (!r.Object(json, at,
                      {"name", "weight", "mask", "defaultState", "states", "transitions"}))
            continue;
        AnimatorLayerDef layer;
        layer.name = r.Name(json, at, "name");
        // Earlier layers only, so a repeated name is reported once for each earlier layer that has
        // it, at the later one. Unnamed layers are skipped, as Name has reported them.
        for (const AnimatorLayerDef& other : c.layers)
            if (!layer.name.empty() && other.name == layer.name)
                r.Error(at + "/name", "layer \"" + layer.name + "\" appears twice");
        layer.weight = r.Number(json, at, "weight", 1.0f, 0.0f, 1.0f);
        // A first-layer weight of 0.5 is an error rather than being quietly replaced. One outside
        // 0 to 1 has already fallen back to 1 in Number, so it isn't reported twice.
        if (i == 0 && layer.weight != 1.0f) {
            r.Error(at + "/weight", "the first layer always has weight 1");
            layer.weight = 1.0f;
        }
        if (const Json* mask = r.Array(json, at, "mask")) {
            // A given mask starts from nothing and gains one bit per named part: index 0 adds 1,
            // index 2 adds 4, together 5. Repeating a part changes nothing, and an empty list
            // leaves no part selected. Without the key the layer keeps its initial mask.
            layer.mask = 0;
            for (size_t b = 0; b < mask->size(); ++b) {
                const int bone =
                    (*mask)[b].is_string() ? BoneIndex((*mask)[b].get<std::string>()) : -1;
                if (bone < 0) {
                    r.Error(at + "/mask/" + std::to_string(b),
                            "expected a part name (" +
                                Join({"Body", "Head", "ArmL", "ArmR", "LegL", "LegR"}) + ")");
                    continue;
                }
                layer.mask |= static_cast<BoneMask>(1u << bone);
            }
        }
        // The states come first because the default state and the transitions below are resolved
        // against them.
        ReadStates(r, json, at, c, layer);
        if (auto d = json.find("defaultState"); d != json.end()) {
            // A value that is not a string becomes an empty name, so it runs into the same "no
            // state" error instead of throwing.
            const std::string name = d->is_string() ? d->get<std::string>() : std::string();
            layer.defaultState = FindState(layer, name);
            if (layer.defaultState < 0) {
                r.Error(at + "/defaultState", "no state \"" + name + "\" in this layer");
                layer.defaultState = 0;
            }
        }
        ReadTransitions(r, json, at, c, layer);
        c.layers.push_back(std::move(layer));
    }
    // Play() looks a state up by hash across layers: distinct names must not collide.
    for (size_t a = 0; a < c.layers.size(); ++a)
        for (size_t s = 0; s < c.layers[a].states.size(); ++s) {
            const AnimatorStateDef& state = c.layers[a].states[s];
            for (size_t b = 0; b <= a; ++b)
                for (const AnimatorStateDef& other : c.layers[b].states) {
                    // Stops at the state itself. As `b` ends at layer `a`, only states before this
                    // one are compared and each pair is met once: with A and B in layer 0 and C in
                    // layer 1, B is checked against A, and C against A and B. The same name in two
                    // layers is allowed.
                    if (&other == &state) break;
                    if (other.hash == state.hash && other.name != state.name)
                        r.Error("/layers/" + std::to_string(a) + "/states/" + std::to_string(s) +
                                    "/name",
                                "state \"" + state.name + "\" has the same hash as \"" +
                                    other.name + "\"; rename one");
                }
        }
}

}  // namespace

// [SECTION] Entry points

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& json,
                                                                 const std::string& file,
                                                                 Problems& problems) {
    Reader r(file, problems);
    auto controller = std::make_shared<AnimatorController>();
    controller->path = file;
    if (!r.Object(json, "", {"parameters", "layers"})) return nullptr;
    // Parameters must be read before layers, whatever their order in the file, because states and
    // conditions store indices into the finished parameter list.
    ReadParameters(r, json, *controller);
    ReadLayers(r, json, *controller);
    // A controller with errors holds placeholders and fallback values, so it is dropped whole
    // rather than returned half right.
    if (r.Failed()) return nullptr;
    return controller;
}

std::shared_ptr<AnimatorController> AnimatorController::FromText(std::string_view text,
                                                                 const std::string& file,
                                                                 Problems& problems) {
    Json json;
    // Comments are accepted in controller files, unlike in strict JSON. When parsing fails there
    // is no document to examine, so none of the checks in FromJson run.
    if (!ParseJson(text, file, json, problems, /*allowComments=*/true)) return nullptr;
    return FromJson(json, file, problems);
}

std::shared_ptr<AnimatorController> AnimatorController::LoadAsset(const std::filesystem::path& file,
                                                                  const std::string& contentPath,
                                                                  Assets&, Problems& problems) {
    // Only a regular file of a sane size: a FIFO named by mistake would hang the load.
    constexpr size_t kMaxControllerFileBytes = 4 * 1024 * 1024;
    std::string text, whyNot;
    // `file` is used only to open the file; problems and the controller's `path` carry
    // `contentPath`. A file that can't be read is reported with an empty pointer, as the trouble
    // is not at some place inside it.
    if (ReadRegularFile(file, kMaxControllerFileBytes, text, whyNot) != ReadFileStatus::Ok) {
        problems.push_back({contentPath, "", "cannot read the controller file: " + whyNot});
        return nullptr;
    }
    return FromText(text, contentPath, problems);
}

// Checks that the stored indices fall inside their lists; names, hashes, weights and masks are not
// looked at. It stops at the first bad index and leaves its description in `why`. A controller
// without layers passes.
bool AnimatorController::IsConsistent(std::string& why) const {
    const int parameterCount = static_cast<int>(parameters.size());
    // `first` is inclusive and `count` exclusive. A layer without states therefore fails on its
    // default state, since 0 is not below 0.
    auto inRange = [](int index, int first, int count) { return index >= first && index < count; };
    for (size_t l = 0; l < layers.size(); ++l) {
        const AnimatorLayerDef& layer = layers[l];
        const int stateCount = static_cast<int>(layer.states.size());
        // Written ahead of the checks so that each failure only appends its part, as in "layer 1:
        // default state"; the text is cleared again at the end on success.
        why = "layer " + std::to_string(l) + ": ";
        if (!inRange(layer.defaultState, 0, stateCount)) {
            why += "default state";
            return false;
        }
        for (const AnimatorStateDef& s : layer.states) {
            // The lower limit is -1 because a state may have no speed parameter, whereas a
            // condition further down must name one and starts at 0.
            if (!inRange(s.speedParameter, -1, parameterCount)) {
                why += "speed parameter of " + s.name;
                return false;
            }
        }
        for (const AnimatorTransitionDef& t : layer.transitions) {
            // Only the source may be kAnyState; a destination has to be a real state of the same
            // layer.
            if (!inRange(t.to, 0, stateCount) ||
                !inRange(t.from, AnimatorTransitionDef::kAnyState, stateCount)) {
                why += "transition state";
                return false;
            }
            for (const AnimatorConditionDef& c : t.conditions) {
                if (!inRange(c.parameter, 0, parameterCount)) {
                    why += "condition parameter";
                    return false;
                }
            }
        }
    }
    why.clear();
    return true;
}

// Returns the first match, or -1. In a controller that came through FromJson there can be only
// one, because ReadParameters refuses two parameters with the same hash.
int AnimatorController::FindParameter(int hash) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].hash == hash) return static_cast<int>(i);
    return -1;
}

}  // namespace engine
