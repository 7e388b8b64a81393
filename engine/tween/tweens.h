// Tweens and delayed calls. A tween moves one value from where it stands when
// the tween is made to a target over a duration with an easing curve, writes
// exactly the target on its last frame, then may call back. Every tween and
// delayed call belongs to a scene object and is dropped untouched once that
// object is gone, so unloading a scene cancels all of its objects' tweens (an
// object merely switched off keeps them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/tween/ease.h"

namespace engine {

class Component;
class Services;
class SceneObject;
class Transform;
class Tweens;

// Names one tween or delayed call; stale once it ends, so a kept handle is safe.
struct TweenHandle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a tween
    bool operator==(const TweenHandle&) const = default;
    explicit operator bool() const { return generation != 0; }
};

// How a looping tween starts its next round.
enum class LoopType {
    Restart,  // jumps back to the start value
    Yoyo,     // plays back towards the start value, then forwards again
};
template <>
struct EnumNames<LoopType> {
    static constexpr std::pair<LoopType, const char*> kNames[] = {{LoopType::Restart, "Restart"},
                                                                  {LoopType::Yoyo, "Yoyo"}};
};

// A small proxy to set up a tween right after making it:
//   tweens.Move(t, target, 0.3f).SetEase(Ease::OutBack).OnComplete([&] { ... });
// Every setter is a safe no-op once the tween has ended.
class TweenRef {
public:
    TweenRef() = default;
    TweenRef(Tweens* tweens, TweenHandle handle) : _tweens(tweens), _handle(handle) {}

    // The curve from start to target (default kDefaultEase); delayed calls ignore it.
    TweenRef SetEase(Ease ease) const;
    // Called once, after the last write (or the delayed call's own call). Endless
    // loops never complete unless killed with complete = true.
    TweenRef OnComplete(std::function<void()> call) const;
    // Plays `loops` rounds, -1 for endless (0 and other negatives are a mistake).
    // A looping delayed call makes its call at the end of every round.
    TweenRef SetLoops(int loops, LoopType type = LoopType::Restart) const;
    // Seconds on the tween's own clock before it starts moving; >= 0. The start
    // value stays the one taken when the tween was made.
    TweenRef SetDelay(float seconds) const;
    // True: runs on unscaled time, ignoring the time scale.
    TweenRef SetUnscaled(bool unscaled) const;

    TweenHandle Handle() const { return _handle; }
    operator TweenHandle() const { return _handle; }
    bool IsActive() const;

private:
    Tweens* _tweens = nullptr;
    TweenHandle _handle;
};

class Tweens {
public:
    explicit Tweens(Services& runtime);
    ~Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // Every maker below: `seconds` >= 0 of scaled time (0 lands at the next
    // advance). The tween starts moving in the frame after it is made and is
    // owned by the transform's object, the bar's object or `owner`.

    // World position to `worldTarget` (metres).
    TweenRef Move(Transform& transform, Vec3 worldTarget, float seconds);
    // Local position (in the parent's space) to `localTarget`.
    TweenRef LocalMove(Transform& transform, Vec3 localTarget, float seconds);
    // World rotation to Euler angles in degrees, the short way round.
    TweenRef Rotate(Transform& transform, Vec3 eulerDegreesWorld, float seconds);
    // Local rotation to Euler angles in degrees, the short way round.
    TweenRef LocalRotate(Transform& transform, Vec3 eulerDegreesLocal, float seconds);
    // Local scale to `localScale`.
    TweenRef Scale(Transform& transform, Vec3 localScale, float seconds);
    // Calls `setter` with values from `from` to `to` each frame; `setter` must not be empty.
    TweenRef Float(SceneObject& owner, float from, float to, float seconds,
                   std::function<void(float)> setter);
    // The bar's value from where it stands to `target` (the bar clamps it). A bar
    // is any component with Value() and SetValue(float), as the progress bar (ui).
    template <class Bar>
    TweenRef ProgressValue(Bar& bar, float target, float seconds) {
        return ComponentValue(bar, bar.Value(), target, seconds,
                              [](Component& c, float v) { static_cast<Bar&>(c).SetValue(v); });
    }
    // Calls `set` on `component` with values from `from` to `to` each frame; owned
    // by the component's object. Allocates nothing (ProgressValue's shape).
    TweenRef ComponentValue(Component& component, float from, float to, float seconds,
                            void (*set)(Component&, float));
    // Shakes the local rotation side to side by up to `strengthDegrees` per axis,
    // `vibrato` swings per second (>= 1). `randomness` (0..180 degrees) varies
    // each swing: 0 swings fully, 90 shortens swings at random, 180 may keep one
    // on the same side. fadeOut shrinks them to nothing. Ends on the start rotation.
    TweenRef ShakeRotation(Transform& transform, float seconds, Vec3 strengthDegrees,
                           int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);
    // Makes `call` after `seconds` of scaled time, or of real time when `unscaled`.
    TweenRef DelayedCall(SceneObject& owner, float seconds, std::function<void()> call,
                         bool unscaled = false);

    // Ends a tween. complete = true first writes its final value and makes its
    // calls (the delayed call's call, then OnComplete). Safe on stale handles
    // and from inside any callback.
    void Kill(TweenHandle handle, bool complete = false);
    // Ends every tween and delayed call owned by `owner`, without callbacks.
    void KillAll(SceneObject& owner);
    // Not finished, not killed, and its owner still exists.
    bool IsActive(TweenHandle handle) const;
    // Tweens and delayed calls that are active (a count over the live ones; not per frame).
    size_t ActiveCount() const;

    // Called by the runtime once per frame (after the timed routines): moves
    // every tween by its clock's frame time in the order they were made, so of
    // two tweens of one value the newer writes last and wins.
    void Advance();

private:
    friend class TweenRef;

    enum class Kind : uint8_t {
        Move,
        LocalMove,
        Rotate,
        LocalRotate,
        Scale,
        Float,
        Progress,
        Shake,
        Call
    };

    struct Slot {
        uint32_t generation = 1;
        bool live = false;
        Kind kind = Kind::Call;
        ObjectHandle owner;
        Ease ease = kDefaultEase;
        LoopType loopType = LoopType::Restart;
        bool unscaled = false;
        int loops = 1;           // -1: endless
        int64_t roundsDone = 0;  // rounds finished so far (looping tweens)
        uint64_t madeInFrame = 0;
        float duration = 0.0f;   // seconds of one round
        double perSecond = 0.0;  // rounds per second: 1 / duration, 0 for no duration
        float delay = 0.0f;
        double clock = 0.0;  // seconds run on the tween's clock, delay included

        // Start and target; which ones are used depends on the kind.
        Vec3 fromVector{0.0f};
        Vec3 toVector{0.0f};  // the shake's strength in degrees
        Quat fromRotation{1, 0, 0, 0};
        Quat toRotation{1, 0, 0, 0};
        float fromValue = 0.0f;
        float toValue = 0.0f;
        Component* valueOf = nullptr;  // lives as long as its object, the owner
        void (*setValue)(Component&, float) = nullptr;

        // Shake: a seed for the shake's keys (computed on the fly, nothing stored).
        uint32_t shakeSeed = 0;
        int shakeKeys = 1;
        float shakeRandomness = 0.0f;
        bool shakeFadeOut = true;

        std::function<void(float)> setter;
        std::function<void()> call;
        std::function<void()> onComplete;
    };

    TweenRef Make(Kind kind, ObjectHandle owner, float seconds);
    Slot* Find(TweenHandle handle);
    const Slot* Find(TweenHandle handle) const;
    SceneObject* Owner(const Slot& slot) const;
    // Whether a handle taken from the order still names its live tween.
    bool Live(TweenHandle handle) const {
        const Slot& s = _slots[handle.index];
        return s.live && s.generation == handle.generation;
    }
    // Moves one live tween on by its clock's frame time: writes, completes or
    // drops it.
    void Step(uint32_t index, double scaledStep, double realStep);
    // Writes the value at `progress` (0 start .. 1 target, eased) through the
    // owner; may run the float setter, which may change the pool (`s` may
    // dangle afterwards).
    void Write(Slot& s, SceneObject& owner, float progress);
    [[gnu::noinline]] void WriteOther(Slot& s, SceneObject& owner, float progress);
    // The shake's rotation offset (Euler degrees) at a time fraction 0..1.
    Vec3 ShakeOffset(const Slot& slot, float fraction) const;
    // Final write, then the calls; the slot is freed before they run.
    void Complete(uint32_t index);
    // Makes a looping delayed call's call without ending it.
    void MakeRoundCall(uint32_t index);
    void Release(uint32_t index);

    Services& _runtime;
    static constexpr size_t kReservedTweens = 512;
    std::vector<Slot> _slots;
    std::vector<uint32_t> _free;
    // Live tweens in the order they were made (entries of ended ones are
    // skipped and squeezed out during Advance).
    std::vector<TweenHandle> _order;
};

}  // namespace engine
