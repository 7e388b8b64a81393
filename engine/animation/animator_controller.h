// Animator controllers: the state machine an Animator runs, loaded from a JSON
// file in content/ (shared, read-only once loaded). A bad file loads nothing and
// reports one problem per mistake with its JSON pointer.
//
// File format (docs/animation-controllers.md has the long form):
//
//   {
//     "parameters": [
//       {"name": "Walking", "type": "float", "default": 0},      // float: default 0
//       {"name": "IsNotEmpty", "type": "bool", "default": false}, // bool: default false
//       {"name": "Excited", "type": "trigger"}                   // set until a transition uses it
//     ],
//     "layers": [                       // evaluated in order; later layers override earlier ones
//       {
//         "name": "Base",
//         "weight": 1,                  // optional, 0..1 (the first layer is always 1)
//         "mask": ["ArmL", "ArmR"],     // optional: the parts this layer drives (default all)
//         "defaultState": "Idle",       // entered on the animator's first update
//         "states": [
//           {"name": "Idle", "clip": "idle",           // clip optional: none leaves the parts
//            "speed": 1,                               //   to the layers below (or at rest)
//            "speedParameter": "Walking",              // optional float multiplying speed
//            "behaviours": ["AnimatorStateReporter"]}  // optional StateBehaviour names
//         ],
//         "transitions": [
//           {"from": "Idle",             // a state of this layer, or "any"
//            "to": "Walk",
//            "conditions": [             // all must hold
//              {"parameter": "Walking", "op": "greater", "value": 0.1}
//              // ops: "greater" / "less" (float, "value" needed), "true" / "false"
//              // (bool), "trigger" (trigger; consumed when the transition fires)
//            ],
//            "exitTime": 1.0,            // optional: not before the state's normalised time
//                                        //   (1 = one clip length) reaches this
//            "duration": 0.15}           // seconds of cross-fade, default 0
//         ]
//       }
//     ]
//   }
//
// Transitions from "any" are tried before the current state's own, each list in
// file order; an "any" transition never re-enters the state the layer is in.
// A transition needs at least one condition or an exit time.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation/animation_clips.h"
#include "engine/core/problem.h"

namespace engine {

class Assets;

enum class AnimatorParameterType { Float, Bool, Trigger };
enum class AnimatorConditionOp { Greater, Less, True, False, Trigger };

struct AnimatorParameterDef {
    std::string name;
    int hash = 0;  // Animator::StringToHash(name)
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f;
    bool defaultBool = false;
};

struct AnimatorConditionDef {
    int parameter = 0;  // index into AnimatorController::parameters
    AnimatorConditionOp op = AnimatorConditionOp::Greater;
    float threshold = 0.0f;
};

struct AnimatorTransitionDef {
    static constexpr int kAnyState = -1;
    int from = kAnyState;  // state index in the layer, or kAnyState
    int to = 0;
    std::vector<AnimatorConditionDef> conditions;
    bool hasExitTime = false;
    float exitTime = 0.0f;         // normalised time of the `from` state
    float durationSeconds = 0.0f;  // cross-fade
};

struct AnimatorStateDef {
    std::string name;
    int hash = 0;
    const AnimationClip* clip = nullptr;  // null: no pose of its own
    float speed = 1.0f;
    int speedParameter = -1;  // float parameter index multiplying speed, or -1
    std::vector<std::string> behaviours;

    // Seconds of one normalised time unit (the clip's length; 1 without a clip).
    float LengthSeconds() const { return clip ? clip->lengthSeconds : 1.0f; }
};

struct AnimatorLayerDef {
    std::string name;
    float weight = 1.0f;
    BoneMask mask = kAllBones;
    int defaultState = 0;
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorTransitionDef> transitions;
};

class AnimatorController {
public:
    std::string path;  // content path it was loaded from ("" when made in code)
    std::vector<AnimatorParameterDef> parameters;
    std::vector<AnimatorLayerDef> layers;  // at least one

    // The asset loader's entry (see engine/core/assets.h).
    static std::shared_ptr<AnimatorController> LoadAsset(const std::filesystem::path& file,
                                                         const std::string& contentPath,
                                                         Assets& assets, Problems& problems);
    // Reads a controller from JSON text; null with problems (naming `file`) when bad.
    static std::shared_ptr<AnimatorController> FromText(std::string_view text,
                                                        const std::string& file,
                                                        Problems& problems);
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& json,
                                                        const std::string& file,
                                                        Problems& problems);

    // Index of the parameter with that hash, or -1.
    int FindParameter(int hash) const;
    // True when every index (default states, transitions, conditions, speed
    // parameters) is in range: always so for a loaded file; checks ones made in code.
    bool IsConsistent(std::string& why) const;
};

}  // namespace engine
