#include "engine/tween/tweens.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

// [SECTION] Helpers
// [SECTION] TweenRef
// [SECTION] Making tweens
// [SECTION] Ending tweens
// [SECTION] Advancing
// [SECTION] Writing values

namespace engine {

// [SECTION] Helpers

namespace {

// Sums of frame times drift; a round that ends within this has ended (the same
// slack the timed routines allow, so a delayed call and a routine waiting the
// same time land in the same frame).
constexpr double kDueSlackSeconds = 1e-6;

// The ends are returned as given, so a tween lands exactly on its target.
Vec3 Lerp(Vec3 from, Vec3 to, float progress) {
    if (progress == 1.0f) return to;
    if (progress == 0.0f) return from;
    return from + (to - from) * progress;
}

float Lerp(float from, float to, float progress) {
    if (progress == 1.0f) return to;
    if (progress == 0.0f) return from;
    return from + (to - from) * progress;
}

// Spherical interpolation the short way round; progress outside 0..1 (back and
// elastic curves) carries on along the same arc.
Quat Slerp(Quat from, Quat to, float progress) {
    if (progress == 1.0f) return to;
    if (progress == 0.0f) return from;
    float cosAngle = glm::dot(from, to);
    if (cosAngle < 0.0f) {
        to = -to;
        cosAngle = -cosAngle;
    }
    if (cosAngle > 0.9995f) {
        // Nearly the same rotation: the arc is a straight line to float precision.
        return glm::normalize(
            Quat(from.w + (to.w - from.w) * progress, from.x + (to.x - from.x) * progress,
                 from.y + (to.y - from.y) * progress, from.z + (to.z - from.z) * progress));
    }
    const float angle = std::acos(cosAngle);
    const float sinAngle = std::sin(angle);
    const float a = std::sin((1.0f - progress) * angle) / sinAngle;
    const float b = std::sin(progress * angle) / sinAngle;
    return glm::normalize(from * a + to * b);
}

// A number in [-1, 1] fixed by (seed, key, lane): the shake draws its keys from
// this, so it needs no stored table and the same seed shakes the same way.
float HashUnit(uint32_t seed, int key, int lane) {
    uint64_t x = (static_cast<uint64_t>(seed) << 32) ^ (static_cast<uint64_t>(key) << 3) ^
                 static_cast<uint64_t>(lane);
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<float>(x >> 40) / static_cast<float>(1ull << 23) - 1.0f;
}

}  // namespace

// [SECTION] TweenRef

TweenRef TweenRef::SetEase(Ease ease) const {
    if (_tweens)
        if (Tweens::Slot* s = _tweens->Find(_handle)) s->ease = ease;
    return *this;
}

TweenRef TweenRef::OnComplete(std::function<void()> call) const {
    if (_tweens)
        if (Tweens::Slot* s = _tweens->Find(_handle)) s->onComplete = std::move(call);
    return *this;
}

TweenRef TweenRef::SetLoops(int loops, LoopType type) const {
    if (!_tweens) return *this;
    Tweens::Slot* s = _tweens->Find(_handle);
    if (!s) return *this;
    if (loops == 0 || loops < -1) {
        assert(!"SetLoops: loops must be 1 or more, or -1 for endless");
        _tweens->_runtime.GetLog().Error(
            "SetLoops({}): loops must be 1 or more, or -1 for endless; using 1", loops);
        loops = 1;
    }
    s->loops = loops;
    s->loopType = type;
    return *this;
}

TweenRef TweenRef::SetDelay(float seconds) const {
    if (!_tweens) return *this;
    Tweens::Slot* s = _tweens->Find(_handle);
    if (!s) return *this;
    if (!(seconds >= 0.0f)) {
        assert(!"SetDelay: a delay must be zero or more seconds");
        _tweens->_runtime.GetLog().Error(
            "SetDelay({}): a delay must be zero or more seconds; using 0", seconds);
        seconds = 0.0f;
    }
    s->delay = seconds;
    return *this;
}

TweenRef TweenRef::SetUnscaled(bool unscaled) const {
    if (_tweens)
        if (Tweens::Slot* s = _tweens->Find(_handle)) s->unscaled = unscaled;
    return *this;
}

bool TweenRef::IsActive() const {
    return _tweens && _tweens->IsActive(_handle);
}

// [SECTION] Making tweens

Tweens::Tweens(Services& runtime) : _runtime(runtime) {
    // A level's usual tweens fit without growing the lists during play.
    _slots.reserve(kReservedTweens);
    _free.reserve(kReservedTweens);
    _order.reserve(kReservedTweens);
}

Tweens::~Tweens() = default;

TweenRef Tweens::Make(Kind kind, ObjectHandle owner, float seconds) {
    if (!(seconds >= 0.0f)) {
        assert(!"Tweens: a duration must be zero or more seconds");
        _runtime.GetLog().Error("Tweens: a duration of {} seconds; using 0", seconds);
        seconds = 0.0f;
    }
    uint32_t index;
    if (!_free.empty()) {
        index = _free.back();
        _free.pop_back();
    } else {
        index = static_cast<uint32_t>(_slots.size());
        _slots.emplace_back();
        // Room for every slot to be free at once, so ending tweens never allocates.
        _free.reserve(_slots.capacity());
    }
    Slot& s = _slots[index];
    const uint32_t generation = s.generation;
    s = Slot{};
    s.generation = generation;
    s.live = true;
    s.kind = kind;
    s.owner = owner;
    s.duration = seconds;
    // A round's fraction is a product, not a quotient, in every frame after: a
    // division is the slowest step on the way to the tween's write.
    s.perSecond = seconds > 0.0f ? 1.0 / static_cast<double>(seconds) : 0.0;
    s.madeInFrame = _runtime.GetTime().FrameCount();
    const TweenHandle handle{index, generation};
    _order.push_back(handle);
    return TweenRef(this, handle);
}

TweenRef Tweens::Move(Transform& transform, Vec3 worldTarget, float seconds) {
    TweenRef ref = Make(Kind::Move, transform.Object().Handle(), seconds);
    Slot& s = _slots[ref.Handle().index];
    s.fromVector = transform.Position();
    s.toVector = worldTarget;
    return ref;
}

TweenRef Tweens::LocalMove(Transform& transform, Vec3 localTarget, float seconds) {
    TweenRef ref = Make(Kind::LocalMove, transform.Object().Handle(), seconds);
    Slot& s = _slots[ref.Handle().index];
    s.fromVector = transform.LocalPosition();
    s.toVector = localTarget;
    return ref;
}

TweenRef Tweens::Rotate(Transform& transform, Vec3 eulerDegreesWorld, float seconds) {
    TweenRef ref = Make(Kind::Rotate, transform.Object().Handle(), seconds);
    Slot& s = _slots[ref.Handle().index];
    s.fromRotation = transform.Rotation();
    s.toRotation = EulerDegrees(eulerDegreesWorld);
    return ref;
}

TweenRef Tweens::LocalRotate(Transform& transform, Vec3 eulerDegreesLocal, float seconds) {
    TweenRef ref = Make(Kind::LocalRotate, transform.Object().Handle(), seconds);
    Slot& s = _slots[ref.Handle().index];
    s.fromRotation = transform.LocalRotation();
    s.toRotation = EulerDegrees(eulerDegreesLocal);
    return ref;
}

TweenRef Tweens::Scale(Transform& transform, Vec3 localScale, float seconds) {
    TweenRef ref = Make(Kind::Scale, transform.Object().Handle(), seconds);
    Slot& s = _slots[ref.Handle().index];
    s.fromVector = transform.LocalScale();
    s.toVector = localScale;
    return ref;
}

TweenRef Tweens::Float(SceneObject& owner, float from, float to, float seconds,
                       std::function<void(float)> setter) {
    if (!setter) {
        assert(!"Tweens::Float: the setter is empty");
        _runtime.GetLog().Error("Tweens::Float on '{}': the setter is empty; no tween made",
                                owner.Name());
        return {};
    }
    TweenRef ref = Make(Kind::Float, owner.Handle(), seconds);
    Slot& s = _slots[ref.Handle().index];
    s.fromValue = from;
    s.toValue = to;
    s.setter = std::move(setter);
    return ref;
}

TweenRef Tweens::ComponentValue(Component& component, float from, float to, float seconds,
                                void (*set)(Component&, float)) {
    TweenRef ref = Make(Kind::Progress, component.Object().Handle(), seconds);
    Slot& s = _slots[ref.Handle().index];
    s.fromValue = from;
    s.toValue = to;
    // Components are never removed from a living object, so the owner check
    // before each write also proves the component is still there.
    s.valueOf = &component;
    s.setValue = set;
    return ref;
}

TweenRef Tweens::ShakeRotation(Transform& transform, float seconds, Vec3 strengthDegrees,
                               int vibrato, float randomness, bool fadeOut) {
    TweenRef ref = Make(Kind::Shake, transform.Object().Handle(), seconds);
    Slot& s = _slots[ref.Handle().index];
    s.fromRotation = transform.LocalRotation();
    s.toVector = strengthDegrees;
    s.shakeSeed = _runtime.GetRandom().NextU32();
    // At least two keys, so that even the shortest shake moves once and comes back.
    const float shakes = std::min(static_cast<float>(std::max(1, vibrato)) * s.duration, 100000.0f);
    s.shakeKeys = std::max(2, static_cast<int>(std::lround(shakes)));
    s.shakeRandomness = std::clamp(randomness, 0.0f, 180.0f);
    s.shakeFadeOut = fadeOut;
    return ref;
}

TweenRef Tweens::DelayedCall(SceneObject& owner, float seconds, std::function<void()> call,
                             bool unscaled) {
    TweenRef ref = Make(Kind::Call, owner.Handle(), seconds);
    Slot& s = _slots[ref.Handle().index];
    s.call = std::move(call);
    s.unscaled = unscaled;
    return ref;
}

// [SECTION] Ending tweens

Tweens::Slot* Tweens::Find(TweenHandle handle) {
    if (!handle || handle.index >= _slots.size()) return nullptr;
    Slot& s = _slots[handle.index];
    return s.live && s.generation == handle.generation ? &s : nullptr;
}

const Tweens::Slot* Tweens::Find(TweenHandle handle) const {
    return const_cast<Tweens*>(this)->Find(handle);
}

SceneObject* Tweens::Owner(const Slot& slot) const {
    return _runtime.Objects().Resolve(slot.owner);
}

void Tweens::Kill(TweenHandle handle, bool complete) {
    if (!Find(handle)) return;
    if (complete) {
        Complete(handle.index);
    } else {
        Release(handle.index);
    }
}

void Tweens::KillAll(SceneObject& owner) {
    const ObjectHandle ownerHandle = owner.Handle();
    for (const TweenHandle& h : _order)
        if (const Slot* s = Find(h); s && s->owner == ownerHandle) Release(h.index);
}

bool Tweens::IsActive(TweenHandle handle) const {
    const Slot* s = Find(handle);
    return s && Owner(*s);
}

size_t Tweens::ActiveCount() const {
    size_t count = 0;
    for (const TweenHandle& h : _order)
        if (const Slot* s = Find(h); s && Owner(*s)) ++count;
    return count;
}

void Tweens::Complete(uint32_t index) {
    const TweenHandle handle{index, _slots[index].generation};
    SceneObject* owner = Owner(_slots[index]);
    if (!owner) {
        Release(index);
        return;
    }
    if (_slots[index].kind != Kind::Call) {
        const Slot& s = _slots[index];
        // A yoyo with an even number of rounds ends where it began.
        const bool endsAtStart = s.loopType == LoopType::Yoyo && s.loops > 0 && s.loops % 2 == 0;
        Write(_slots[index], *owner, endsAtStart ? 0.0f : 1.0f);
        if (!Find(handle)) return;  // the setter ended it
    }
    // Free the slot before calling back: a callback may start a tween on the
    // same value, or look at this one and see it ended.
    Slot& s = _slots[index];
    const ObjectHandle ownerHandle = s.owner;
    std::function<void()> call = std::move(s.call);
    std::function<void()> onComplete = std::move(s.onComplete);
    Release(index);
    if (call && _runtime.Objects().Resolve(ownerHandle)) call();
    if (onComplete && _runtime.Objects().Resolve(ownerHandle)) onComplete();
}

void Tweens::MakeRoundCall(uint32_t index) {
    Slot& s = _slots[index];
    if (!s.call) return;
    const TweenHandle handle{index, s.generation};
    // Held outside the pool while it runs: the call may grow the pool or kill itself.
    std::function<void()> call = std::move(s.call);
    call();
    if (Slot* again = Find(handle)) again->call = std::move(call);
}

void Tweens::Release(uint32_t index) {
    Slot& s = _slots[index];
    s.live = false;
    s.setter = nullptr;
    s.call = nullptr;
    s.onComplete = nullptr;
    s.valueOf = nullptr;
    if (++s.generation == 0) s.generation = 1;
    _free.push_back(index);
}

// [SECTION] Advancing

void Tweens::Advance() {
    const Time& time = _runtime.GetTime();
    const uint64_t frame = time.FrameCount();
    const double scaledStep = time.DeltaTime();
    const double realStep = time.UnscaledDeltaTime();

    // Tweens made by callbacks during this pass are appended and wait for the next frame.
    const size_t count = _order.size();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const TweenHandle handle = _order[i];
        // Every handle in the order names a slot (slots are never taken away);
        // a cleared entry names slot 0 with generation 0, which no slot has.
        if (!Live(handle)) continue;
        if (_slots[handle.index].madeInFrame != frame) Step(handle.index, scaledStep, realStep);
        // Squeeze ended entries out, leaving no duplicate behind for a callback
        // that looks over the list in the middle of this pass.
        if (Live(handle)) {
            if (kept != i) _order[i] = TweenHandle{};
            _order[kept++] = handle;
        }
    }
    for (size_t i = count; i < _order.size(); ++i) _order[kept++] = _order[i];
    _order.resize(kept);
}

void Tweens::Step(uint32_t index, double scaledStep, double realStep) {
    Slot& s = _slots[index];
    SceneObject* owner = Owner(s);
    if (!owner) {
        // Its object is gone (a scene unloaded): drop it without a write or a call.
        Release(index);
        return;
    }
    s.clock += s.unscaled ? realStep : scaledStep;
    const double running = s.clock - s.delay;
    if (running < 0.0) return;
    const double round = s.duration;
    if (round <= 0.0) {
        if (s.loops != -1) return Complete(index);
        // Endless rounds of no length: one round per frame.
        ++s.roundsDone;
        if (s.kind == Kind::Call) return MakeRoundCall(index);
        return Write(s, *owner, 1.0f);
    }
    const double rounds = (running + kDueSlackSeconds) * s.perSecond;
    if (s.loops != -1 && rounds >= s.loops) return Complete(index);
    // Never negative here, so the cast is the floor.
    const auto done = static_cast<int64_t>(rounds);
    const bool newRound = done > s.roundsDone;
    s.roundsDone = done;
    if (s.kind == Kind::Call) {
        if (newRound) MakeRoundCall(index);
        return;
    }
    const float fraction =
        std::clamp(static_cast<float>((running - done * round) * s.perSecond), 0.0f, 1.0f);
    const float eased = Evaluate(s.ease, fraction);
    const bool backwards = s.loopType == LoopType::Yoyo && (done & 1) == 1;
    Write(s, *owner, backwards ? 1.0f - eased : eased);
}

// [SECTION] Writing values

void Tweens::Write(Slot& s, SceneObject& owner, float progress) {
    // Positions and scales are nearly every tween a level runs: written here,
    // the rest out of line, so this stays small enough to run inline.
    Transform& transform = owner.GetTransform();
    switch (s.kind) {
        case Kind::LocalMove:
            transform.SetLocalPosition(Lerp(s.fromVector, s.toVector, progress));
            return;
        case Kind::Scale:
            transform.SetLocalScale(Lerp(s.fromVector, s.toVector, progress));
            return;
        case Kind::Move:
            transform.SetPosition(Lerp(s.fromVector, s.toVector, progress));
            return;
        default:
            WriteOther(s, owner, progress);
    }
}

void Tweens::WriteOther(Slot& s, SceneObject& owner, float progress) {
    Transform& transform = owner.GetTransform();
    switch (s.kind) {
        case Kind::Rotate:
            transform.SetRotation(Slerp(s.fromRotation, s.toRotation, progress));
            break;
        case Kind::LocalRotate:
            transform.SetLocalRotation(Slerp(s.fromRotation, s.toRotation, progress));
            break;
        case Kind::Progress:
            s.setValue(*s.valueOf, Lerp(s.fromValue, s.toValue, progress));
            break;
        case Kind::Shake:
            if (progress <= 0.0f || progress >= 1.0f) {
                transform.SetLocalRotation(s.fromRotation);
            } else {
                transform.SetLocalRotation(s.fromRotation * EulerDegrees(ShakeOffset(s, progress)));
            }
            break;
        case Kind::Float: {
            const TweenHandle handle{static_cast<uint32_t>(&s - _slots.data()), s.generation};
            const float value = Lerp(s.fromValue, s.toValue, progress);
            // Held outside the pool while it runs: the setter may grow the pool or kill itself.
            std::function<void(float)> setter = std::move(s.setter);
            if (setter) setter(value);
            if (Slot* again = Find(handle)) again->setter = std::move(setter);
            break;
        }
        case Kind::Move:
        case Kind::LocalMove:
        case Kind::Scale:
        case Kind::Call:
            break;
    }
}

Vec3 Tweens::ShakeOffset(const Slot& s, float fraction) const {
    // The shake runs through keys 0..n; the first and last are no offset. Each
    // axis swings to the other side at every key, by up to its strength: the
    // randomness turns the swing by up to that many degrees, which shortens it
    // (past 90 it may even stay on the same side).
    const int n = s.shakeKeys;
    auto key = [&](int k) -> Vec3 {
        if (k <= 0 || k >= n) return Vec3(0.0f);
        const float fade =
            s.shakeFadeOut ? 1.0f - static_cast<float>(k) / static_cast<float>(n) : 1.0f;
        const float side = k % 2 == 1 ? 1.0f : -1.0f;
        Vec3 offset;
        for (int axis = 0; axis < 3; ++axis) {
            const float firstSide = HashUnit(s.shakeSeed, 0, axis) < 0.0f ? -1.0f : 1.0f;
            const float turn = s.shakeRandomness * HashUnit(s.shakeSeed, k, axis) * kDegToRad;
            offset[axis] = s.toVector[axis] * fade * side * firstSide * std::cos(turn);
        }
        return offset;
    };
    const float position = std::clamp(fraction, 0.0f, 1.0f) * static_cast<float>(n);
    const int k = std::min(static_cast<int>(position), n);
    if (k >= n) return Vec3(0.0f);
    const float between = position - static_cast<float>(k);
    return glm::mix(key(k), key(k + 1), between);
}

}  // namespace engine
