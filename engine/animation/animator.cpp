/*
 * Runs an animation controller's state machine on a scene object and poses the object's named
 * parts. ApplyController builds the run-time parameters, layers and states to match the
 * controller's own arrays, so indices from the controller fit them directly. Callers then write
 * parameters by id, and Tick advances each layer, takes at most one transition in it and reports
 * to the state behaviours. Tick ends in EvaluatePose, which blends the layers and lays the offsets
 * over the rest pose that Bind recorded.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "engine/animation/animation_system.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/services.h"
#include "engine/core/transform.h"

namespace engine {

TIDYROW_COMPONENT(Animator);

// [SECTION] Set-up

Animator::Animator() = default;

Animator::~Animator() = default;

void Animator::Describe(Fields<Animator>& f) {
    f.AddCustom("controller", "controller path",
                [](Animator& a, const Json& v, LoadContext& ctx) {
                    // Null clears the controller, while a path that doesn't load reports its
                    // problems and leaves the current controller in place.
                    if (v.is_null()) return a.SetController(nullptr);
                    if (!v.is_string())
                        return ctx.Error("expected the content path of a controller file");
                    Problems problems;
                    auto controller =
                        ctx.GetAssets().Get<AnimatorController>(v.get<std::string>(), problems);
                    for (const Problem& p : problems) ctx.Error("controller " + p.ToString());
                    if (controller) a.SetController(std::move(controller));
                })
        .Writes([](const Animator& a) -> Json {
            // A controller with no path can't be named in a file, so it is written as null.
            if (!a.Controller() || a.Controller()->path.empty()) return nullptr;
            return a.Controller()->path;
        })
        .About(
            "the animation controller file inside content/ (states and their clips); empty "
            "plays nothing");
}

// 32-bit FNV-1a: each byte is mixed in by xor before the multiplication. The arithmetic is
// unsigned, so overflow wraps in a defined way.
int Animator::StringToHash(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (char c : name) {
        // Without the cast, bytes above 127 would sign-extend where char is signed, and the same
        // name would hash differently from platform to platform.
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return static_cast<int>(hash);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    // A state behaviour may swap the controller while its own state reports:
    // the swap waits until the update is over, so nothing it runs in goes away.
    if (_ticking) {
        // A second swap during the same Tick replaces the first; the last one wins.
        _pendingController = std::move(controller);
        // A separate flag is needed because null is a valid request, meaning "no controller", and
        // the pointer alone couldn't tell it from no request.
        _hasPendingController = true;
        return;
    }
    ApplyController(std::move(controller));
}

// Drops all that was derived from the old controller and starts over: parameters return to their
// defaults and each layer to its default state. The parts are bound again on the next Tick.
void Animator::ApplyController(std::shared_ptr<const AnimatorController> controller) {
    std::string why;
    // Later code uses the controller's indices without bounds checks, so an inconsistent
    // controller is refused here and treated as none.
    if (controller && !controller->IsConsistent(why)) {
        assert(!"Animator::SetController: the controller's indices are out of range");
        GetServices().GetLog().Error(
            "Animator on '{}': controller {} is inconsistent ({}); not used", Object().Name(),
            controller->path, why);
        controller.reset();
    }
    // Must come before _bound is cleared, as RestoreRest does nothing once it is false. Without it
    // the next Bind would record an animated pose as the rest pose, and offsets would pile up.
    RestoreRest();
    _bound = false;
    _controller = std::move(controller);
    _parameters.clear();
    _layers.clear();
    _states.clear();
    if (!_controller) return;
    // Each kind is kept as a float: a bool as 1 or 0, a trigger as 0 until set. The second number
    // is the velocity used by damped SetFloat.
    for (const AnimatorParameterDef& p : _controller->parameters)
        _parameters.push_back({p.type == AnimatorParameterType::Float ? p.defaultFloat
                               : p.type == AnimatorParameterType::Bool
                                   ? (p.defaultBool ? 1.0f : 0.0f)
                                   : 0.0f,
                               0.0f});
    const StateBehaviourRegistry& registry = StateBehaviourRegistry::Global();
    for (const AnimatorLayerDef& layer : _controller->layers) {
        LayerRun run;
        run.state = layer.defaultState;
        // The states of all layers share one flat list. With layers of 3 and 2 states, the second
        // layer's base is 3, so its state 1 is entry 4.
        run.stateBase = static_cast<int>(_states.size());
        _layers.push_back(run);
        for (const AnimatorStateDef& state : layer.states) {
            StateRun& s = _states.emplace_back();
            // A name for which the registry creates nothing is skipped, and the state runs without
            // that behaviour.
            for (const std::string& name : state.behaviours)
                if (auto b = registry.Create(name)) s.behaviours.push_back(std::move(b));
        }
    }
}

// Makes the next Tick search for the parts again. They go back to rest first, so that the new
// search records rest and not a pose.
void Animator::Rebind() {
    RestoreRest();
    _bound = false;
}

void Animator::OnEnable() {
    GetServices().Get<AnimationSystem>().AddAnimator(*this);
}

// Only the updates stop: the controller, parameters and state times stay, so an animator enabled
// again goes on from where it was.
void Animator::OnDisable() {
    GetServices().Get<AnimationSystem>().RemoveAnimator(*this);
}

// Takes the parts' present local transforms as their rest pose, so it must run while they aren't
// animated.
void Animator::Bind() {
    _bound = true;
    _bones = {};
    // The part nearest the animator wins over a namesake deeper down, and of
    // two at the same depth the first in child order, as a breadth-first walk
    // would have it. A depth-first walk that keeps the shallowest finds the
    // same parts without a queue, so binding (a first update, a part that
    // joins the hierarchy later) allocates nothing.
    std::array<size_t, kBoneCount> depthOf{};
    // A lambda can't name itself, so it receives itself as `self` in order to recurse.
    auto visit = [&](auto& self, Transform& parent, size_t depth) -> void {
        for (Transform* t : parent.Children()) {
            const int bone = BoneIndex(t->Object().Name());
            if (bone >= 0) {
                BoneBinding& b = _bones[static_cast<size_t>(bone)];
                // A "Head" at depth 3 gives way to one met later at depth 2, but a second one at
                // depth 2 fails the strict comparison.
                if (!b.transform || depth < depthOf[static_cast<size_t>(bone)]) {
                    b.transform = t;
                    b.restPosition = t->LocalPosition();
                    b.restRotation = t->LocalRotation();
                    b.restScale = t->LocalScale();
                    depthOf[static_cast<size_t>(bone)] = depth;
                }
            }
            self(self, *t, depth + 1);
        }
    };
    // Children count as depth 1; the animator's own object isn't matched against the part names.
    visit(visit, Object().GetTransform(), 1);
}

void Animator::RestoreRest() {
    // Before Bind has run there is no recorded rest pose to put back.
    if (!_bound) return;
    for (const BoneBinding& b : _bones)
        if (b.transform) b.transform->SetLocalPose(b.restPosition, b.restRotation, b.restScale);
}

// [SECTION] Parameters

void Animator::WarnUnknown(int id, const char* what) const {
#ifndef NDEBUG
    // Warns once per id, so a setter called each frame doesn't flood the log.
    if (std::find(_warnedIds.begin(), _warnedIds.end(), id) != _warnedIds.end()) return;
    _warnedIds.push_back(id);
    GetServices().GetLog().Warn(
        "Animator on '{}': no {} with id {} in {}; ignored", Object().Name(), what, id,
        _controller ? (_controller->path.empty() ? "its controller" : _controller->path)
                    : "(no controller)");
#else
    (void)id;
    (void)what;
#endif
}

// Returns the index of the parameter with that id. One of another type counts as unknown: it warns
// and gives -1, which the setters ignore and the getters read as 0 or false.
int Animator::Parameter(int id, AnimatorParameterType type) const {
    if (_controller) {
        const int i = _controller->FindParameter(id);
        if (i >= 0 && _controller->parameters[static_cast<size_t>(i)].type == type) return i;
    }
    // Indexed by the type's numeric value, so the order must follow the enum.
    static constexpr const char* kWhat[] = {"float parameter", "bool parameter", "trigger"};
    WarnUnknown(id, kWhat[static_cast<int>(type)]);
    return -1;
}

void Animator::SetFloat(int id, float value) {
    const int i = Parameter(id, AnimatorParameterType::Float);
    if (i < 0) return;
    // Zeroing the velocity keeps a later damped call from carrying on an earlier movement.
    _parameters[static_cast<size_t>(i)] = {value, 0.0f};
}

// Moves the value towards the target over several calls, keeping its speed in the parameter
// between them. With 0.2 s of damping, omega is 10; a 0.02 s step from rest at 0 towards 1 gives x
// = 0.2, decay of about 0.819 and a new value of about 0.017, a slow start that then speeds up.
void Animator::SetFloat(int id, float value, float dampSeconds, float dt) {
    const int i = Parameter(id, AnimatorParameterType::Float);
    if (i < 0) return;
    ParameterRun& p = _parameters[static_cast<size_t>(i)];
    if (dampSeconds <= 0) {
        p = {value, 0.0f};
        return;
    }
    if (dt <= 0) return;
    // A critically damped spring, integrated exactly enough for any frame time.
    const float omega = 2.0f / dampSeconds;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // Kept for the last check, which needs the direction of travel: rising from 0 to 1, a result
    // of 1.02 is set to 1 and its velocity dropped.
    const float start = p.value;
    const float change = start - value;
    const float temp = (p.velocity + omega * change) * dt;
    p.velocity = (p.velocity - omega * temp) * decay;
    p.value = value + (change + temp) * decay;
    // Never past the target.
    if ((value - start > 0.0f) == (p.value > value)) p = {value, 0.0f};
}

float Animator::GetFloat(int id) const {
    const int i = Parameter(id, AnimatorParameterType::Float);
    return i < 0 ? 0.0f : _parameters[static_cast<size_t>(i)].value;
}

void Animator::SetBool(int id, bool value) {
    const int i = Parameter(id, AnimatorParameterType::Bool);
    if (i >= 0) _parameters[static_cast<size_t>(i)].value = value ? 1.0f : 0.0f;
}

bool Animator::GetBool(int id) const {
    // Triggers read as bools too: set until consumed.
    const int t = _controller ? _controller->FindParameter(id) : -1;
    // Triggers are handled before the call to Parameter, which would warn about them as unknown
    // bools.
    if (t >= 0 &&
        _controller->parameters[static_cast<size_t>(t)].type == AnimatorParameterType::Trigger)
        return _parameters[static_cast<size_t>(t)].value != 0.0f;
    const int i = Parameter(id, AnimatorParameterType::Bool);
    return i >= 0 && _parameters[static_cast<size_t>(i)].value != 0.0f;
}

// The trigger stays set until a transition that lists it starts or ResetTrigger clears it. Setting
// it twice before then still counts once.
void Animator::SetTrigger(int id) {
    const int i = Parameter(id, AnimatorParameterType::Trigger);
    if (i >= 0) _parameters[static_cast<size_t>(i)].value = 1.0f;
}

void Animator::ResetTrigger(int id) {
    const int i = Parameter(id, AnimatorParameterType::Trigger);
    if (i >= 0) _parameters[static_cast<size_t>(i)].value = 0.0f;
}

// [SECTION] States

void Animator::Play(int stateHash) {
    // The first layer with a matching state takes it, and later layers are left alone. Playing the
    // current state restarts it.
    if (_controller) {
        for (size_t l = 0; l < _controller->layers.size(); ++l) {
            const auto& states = _controller->layers[l].states;
            for (size_t s = 0; s < states.size(); ++s) {
                if (states[s].hash != stateHash) continue;
                LayerRun& run = _layers[l];
                run.state = static_cast<int>(s);
                run.stateSeconds = 0.0f;
                // Drops a running cross-fade, so the switch is a hard cut.
                run.from = -1;
                // The behaviours hear of it on the next Tick. Several Play calls before then lead
                // to one exit and one enter, for the last state asked for.
                run.reportPending = true;
                return;
            }
        }
    }
    WarnUnknown(stateHash, "state");
}

int Animator::CurrentStateHash(int layer) const {
    if (!_controller || layer < 0 || layer >= LayerCount()) return 0;
    const LayerRun& run = _layers[static_cast<size_t>(layer)];
    return _controller->layers[static_cast<size_t>(layer)]
        .states[static_cast<size_t>(run.state)]
        .hash;
}

bool Animator::IsInTransition(int layer) const {
    return _controller && layer >= 0 && layer < LayerCount() &&
           _layers[static_cast<size_t>(layer)].from >= 0;
}

float Animator::NormalizedTime(int layer) const {
    if (!_controller || layer < 0 || layer >= LayerCount()) return 0.0f;
    const LayerRun& run = _layers[static_cast<size_t>(layer)];
    const auto& state =
        _controller->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(run.state)];
    // Not wrapped: 5 s into a 2 s state gives 2.5. During a cross-fade this is the state being
    // entered.
    return run.stateSeconds / state.LengthSeconds();
}

// Conditions are joined by "and"; a transition that has none holds at once.
bool Animator::ConditionsHold(const AnimatorTransitionDef& t) const {
    for (const AnimatorConditionDef& c : t.conditions) {
        const float v = _parameters[static_cast<size_t>(c.parameter)].value;
        switch (c.op) {
            case AnimatorConditionOp::Greater:
                // Written as a negated comparison so that a NaN value fails it, here and in Less.
                if (!(v > c.threshold)) return false;
                break;
            case AnimatorConditionOp::Less:
                if (!(v < c.threshold)) return false;
                break;
            case AnimatorConditionOp::True:
            case AnimatorConditionOp::Trigger:
                // Only reads the trigger. StartTransition consumes it, so a transition that is
                // tested but not taken leaves it set.
                if (v == 0.0f) return false;
                break;
            case AnimatorConditionOp::False:
                if (v != 0.0f) return false;
                break;
        }
    }
    return true;
}

void Animator::Report(int layer, int state, bool enter) {
    const LayerRun& run = _layers[static_cast<size_t>(layer)];
    const int hash =
        _controller->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(state)].hash;
    // The walk over this list relies on SetController waiting during a Tick; an immediate swap
    // from a behaviour would destroy the list under the loop.
    for (const auto& b : _states[static_cast<size_t>(run.stateBase + state)].behaviours) {
        if (enter)
            b->OnStateEnter(*this, hash, layer);
        else
            b->OnStateExit(*this, hash, layer);
    }
}

void Animator::StartTransition(int layer, const AnimatorTransitionDef& t) {
    // Triggers are consumed before the reports, so one that a behaviour sets while being told of
    // the change survives for a later check.
    for (const AnimatorConditionDef& c : t.conditions)
        if (c.op == AnimatorConditionOp::Trigger)
            _parameters[static_cast<size_t>(c.parameter)].value = 0.0f;
    LayerRun& run = _layers[static_cast<size_t>(layer)];
    // A transition without duration has nothing to fade from, and -1 marks that.
    run.from = t.durationSeconds > 0 ? run.state : -1;
    // The state being left keeps its clock so that its clip plays on during the fade. Copied
    // before stateSeconds is reset below.
    run.fromSeconds = run.stateSeconds;
    run.blendSeconds = 0.0f;
    run.blendDuration = t.durationSeconds;
    run.state = t.to;
    run.stateSeconds = 0.0f;
    const int left = run.reported;
    // Updated before the callbacks, so if one of them calls Play, the next Tick still reports the
    // exit of the right state.
    run.reported = t.to;
    if (left >= 0) Report(layer, left, false);
    Report(layer, t.to, true);
}

// [SECTION] Update

void Animator::Tick(float dt) {
    if (!_controller) return;
    // From here until the flag is cleared SetController only queues, which keeps the `controller`
    // reference below valid.
    _ticking = true;
    if (!_bound) Bind();
    const AnimatorController& controller = *_controller;
    // The state's own speed times its speed parameter, if it has one: 1.5 with a parameter at 0.4
    // gives 0.6. Zero freezes the state and a negative result plays it backwards.
    auto speedOf = [&](const AnimatorStateDef& s) {
        return s.speed * (s.speedParameter >= 0
                              ? _parameters[static_cast<size_t>(s.speedParameter)].value
                              : 1.0f);
    };
    for (int l = 0; l < LayerCount(); ++l) {
        const AnimatorLayerDef& def = controller.layers[static_cast<size_t>(l)];
        LayerRun& run = _layers[static_cast<size_t>(l)];
        // The default state on the first update, or a Play since the last one.
        if (run.reportPending) {
            run.reportPending = false;
            const int left = run.reported;
            run.reported = run.state;
            // A negative value means that no state has been entered yet, so there is none to
            // leave.
            if (left >= 0) Report(l, left, false);
            Report(l, run.state, true);
        }
        run.stateSeconds += dt * speedOf(def.states[static_cast<size_t>(run.state)]);
        if (run.from >= 0) {
            run.fromSeconds += dt * speedOf(def.states[static_cast<size_t>(run.from)]);
            // The fade runs on plain time, so the speeds of the two states don't change its
            // length.
            run.blendSeconds += dt;
            if (run.blendSeconds >= run.blendDuration) run.from = -1;
        }
        // A fade that ended just above has already cleared `from`, so the layer can take its next
        // transition in the same Tick.
        if (run.from >= 0) continue;  // a cross-fade runs to its end
        const AnimatorStateDef& current = def.states[static_cast<size_t>(run.state)];
        // Exit times are in state lengths: for a 0.8 s state, 0.9 is reached at 0.72 s. As loops
        // aren't wrapped here, an exit time once passed stays passed while the state plays
        // forwards.
        const float normalized = run.stateSeconds / current.LengthSeconds();
        const AnimatorTransitionDef* chosen = nullptr;
        // Transitions from any state are tried first and so win over those of the current state.
        // Within a pass the controller's order decides.
        for (int pass = 0; pass < 2 && !chosen; ++pass) {
            for (const AnimatorTransitionDef& t : def.transitions) {
                // An any-state transition into the current state is left out, or a condition that
                // stays true would restart that state over and over.
                const bool candidate =
                    pass == 0 ? t.from == AnimatorTransitionDef::kAnyState && t.to != run.state
                              : t.from == run.state;
                if (!candidate) continue;
                if (t.hasExitTime && normalized < t.exitTime) continue;
                if (!ConditionsHold(t)) continue;
                chosen = &t;
                break;
            }
        }
        // One transition per layer and Tick, so a chain of states takes several frames. Layers
        // share the parameters: a trigger consumed here is gone for the layers after it.
        if (chosen) StartTransition(l, *chosen);
    }
    // Comes after all layers have moved on, so a state entered in this Tick already shows in this
    // frame.
    EvaluatePose();
    _ticking = false;
    // Applying the swap puts the parts back to rest, so the new controller's first pose comes with
    // the next Tick.
    if (_hasPendingController) {
        _hasPendingController = false;
        ApplyController(std::move(_pendingController));
        _pendingController.reset();
    }
}

// Starts from rest and lays the layers over it in order, so a later layer covers earlier ones on
// the bones they share.
void Animator::EvaluatePose() {
    Pose result{};
    Pose from{};
    Pose to{};
    for (int l = 0; l < LayerCount(); ++l) {
        const AnimatorLayerDef& def = _controller->layers[static_cast<size_t>(l)];
        const LayerRun& run = _layers[static_cast<size_t>(l)];
        const AnimatorStateDef& current = def.states[static_cast<size_t>(run.state)];
        to = Pose{};
        if (current.clip) current.clip->Sample(run.stateSeconds, to);
        // A state without a clip gives its layer no weight, and the layers before it show through.
        float weight = current.clip ? 1.0f : 0.0f;
        const Pose* layerPose = &to;
        if (run.from >= 0) {
            // Cross-fade: a state without a clip fades the layer in or out instead.
            const AnimatorStateDef& previous = def.states[static_cast<size_t>(run.from)];
            const float t = run.blendDuration > 0
                                ? std::clamp(run.blendSeconds / run.blendDuration, 0.0f, 1.0f)
                                : 1.0f;
            from = Pose{};
            if (previous.clip) previous.clip->Sample(run.fromSeconds, from);
            if (previous.clip && current.clip) {
                // The mix is written back into `from`, which saves a third pose.
                for (int b = 0; b < kBoneCount; ++b)
                    from[static_cast<size_t>(b)] =
                        Blend(from[static_cast<size_t>(b)], to[static_cast<size_t>(b)], t);
                layerPose = &from;
            } else if (previous.clip) {
                layerPose = &from;
                // 0.05 s into a 0.2 s fade t is 0.25, so the outgoing clip still counts for 0.75.
                weight = 1.0f - t;
            } else if (current.clip) {
                weight = t;
            }
        }
        weight *= def.weight;
        if (weight <= 0.0f) continue;
        for (int b = 0; b < kBoneCount; ++b) {
            // Bones outside the mask keep what earlier layers gave them. A mask for the two arms
            // has bits 2 and 3 set, which is 12.
            if (!(def.mask & (1u << b))) continue;
            BonePose& out = result[static_cast<size_t>(b)];
            out = weight >= 1.0f ? (*layerPose)[static_cast<size_t>(b)]
                                 : Blend(out, (*layerPose)[static_cast<size_t>(b)], weight);
        }
    }
    for (int b = 0; b < kBoneCount; ++b) {
        const BoneBinding& bone = _bones[static_cast<size_t>(b)];
        // A model may lack some of the parts; their offsets are dropped.
        if (!bone.transform) continue;
        const BonePose& offset = result[static_cast<size_t>(b)];
        // Built from the recorded rest pose and not from the current one, so offsets don't add up
        // over frames. Bound parts are written even when no clip moves them, which returns them to
        // rest and overrides local poses set elsewhere.
        bone.transform->SetLocalPose(bone.restPosition + offset.position,
                                     bone.restRotation * offset.rotation,
                                     bone.restScale * offset.scale);
    }
}

}  // namespace engine
