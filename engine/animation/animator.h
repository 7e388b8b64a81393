// The animator: runs an AnimatorController on its object and poses the
// object's named parts ("Body", "Head", "ArmL", "ArmR", "LegL", "LegR", found
// anywhere below it) with the clips of its current states. Parameters and
// states are named by 32-bit ids from StringToHash. The state machine advances
// and reports state enters and leaves in AnimationSystem::Update (step 7 of a
// frame), never inside the calls below.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_clips.h"
#include "engine/animation/animator_controller.h"
#include "engine/animation/state_behaviour.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace engine {

class Transform;

class Animator : public Component {
public:
    Animator();
    ~Animator() override;

    // Scene-file field "controller": the content path of a controller file.
    static void Describe(Fields<Animator>& f);

    // The one hash of parameter and state names (32-bit FNV-1a of the bytes).
    static int StringToHash(std::string_view name);

    // Starts the controller afresh: parameters at their defaults, each layer in
    // its default state (entered at the next update), the parts' current local
    // poses taken as their rest at the next update. Null stops animating and puts
    // the parts back at rest. Safe to call from a state behaviour.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& Controller() const { return _controller; }

    // Parameters. An id that names no parameter of that type is ignored (and
    // logged once per id in a debug build); reads of one give 0 / false.
    void SetFloat(int id, float value);
    // Eases toward `value` as a critically damped spring taking about `dampSeconds`
    // (call once per frame with that frame's `dt`); dampSeconds <= 0 sets at once.
    void SetFloat(int id, float value, float dampSeconds, float dt);
    float GetFloat(int id) const;
    void SetBool(int id, bool value);
    // Also reads a trigger: true while it is set.
    bool GetBool(int id) const;
    // A trigger stays set until a transition that tests it fires, or ResetTrigger.
    void SetTrigger(int id);
    void ResetTrigger(int id);
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    void SetFloat(std::string_view name, float value, float dampSeconds, float dt) {
        SetFloat(StringToHash(name), value, dampSeconds, dt);
    }
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }

    // Jumps at once, without blending, to the state on the first layer that has
    // it (from its start, even if already there); the leave and enter reports
    // follow at the next update. Unknown ids are ignored like parameters.
    void Play(int stateHash);
    void Play(std::string_view stateName) { Play(StringToHash(stateName)); }
    // The state the layer is in, or the one it is blending to; 0 without a
    // controller or for a layer out of range.
    int CurrentStateHash(int layer = 0) const;
    // True while the layer cross-fades between two states.
    bool IsInTransition(int layer = 0) const;
    // Normalised time of CurrentStateHash (1 = one clip length played).
    float NormalizedTime(int layer = 0) const;
    int LayerCount() const { return static_cast<int>(_layers.size()); }

    // The first state behaviour of type T on any state; null when none.
    template <class T>
    T* GetBehaviour() const {
        for (const StateRun& s : _states)
            for (const auto& b : s.behaviours)
                if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }

    // Looks the named parts up again at the next update (after the model under
    // the animator was rebuilt); their current poses become the rest.
    void Rebind();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimationSystem;

    struct ParameterRun {
        float value = 0.0f;     // floats; bools and triggers as 0 / 1
        float velocity = 0.0f;  // of the damped SetFloat
    };
    struct StateRun {
        std::vector<std::unique_ptr<StateBehaviour>> behaviours;
    };
    struct LayerRun {
        int state = 0;  // current, or destination while blending
        float stateSeconds = 0.0f;
        int from = -1;  // source state while blending, else -1
        float fromSeconds = 0.0f;
        float blendSeconds = 0.0f;  // into the transition
        float blendDuration = 0.0f;
        int reported = -1;          // the state whose enter was last reported, -1 none
        bool reportPending = true;  // enter (and leave) reports owed at the next update
        int stateBase = 0;          // index of the layer's first state in _states
    };
    struct BoneBinding {
        Transform* transform = nullptr;
        Vec3 restPosition{0.0f};
        Quat restRotation{1, 0, 0, 0};
        Vec3 restScale{1.0f};
    };

    // One animation update (from AnimationSystem).
    void Tick(float dt);
    void Bind();
    void RestoreRest();
    void ApplyController(std::shared_ptr<const AnimatorController> controller);
    // Index of a parameter with `id` and `type`, or -1 (logged once per id).
    int Parameter(int id, AnimatorParameterType type) const;
    void WarnUnknown(int id, const char* what) const;
    bool ConditionsHold(const AnimatorTransitionDef& t) const;
    void StartTransition(int layer, const AnimatorTransitionDef& t);
    // Enter or leave calls on the state's behaviours.
    void Report(int layer, int state, bool enter);
    void EvaluatePose();

    std::shared_ptr<const AnimatorController> _controller;
    std::shared_ptr<const AnimatorController> _pendingController;
    bool _hasPendingController = false;
    std::vector<ParameterRun> _parameters;
    std::vector<LayerRun> _layers;
    std::vector<StateRun> _states;  // every layer's states, layer by layer
    std::array<BoneBinding, kBoneCount> _bones{};
    bool _bound = false;
    bool _ticking = false;
    int _slot = -1;  // index in the animation system's list
    mutable std::vector<int> _warnedIds;
};

}  // namespace engine
