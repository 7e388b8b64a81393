// The autoplay: plays levels to their end as a player's finger would, headless
// or in the window (a demo). It walks the hero only by pushing the on-screen
// joystick (the path a touch and the input scripts take) and presses buttons
// as a tap does (a button that is off or not interactable ignores it); it
// looks at the level through AutoplayView, never changing it. It chooses as a
// good player does: the nearest usable trash while the stack has room and the
// mixing rule allows, the bin when the stack is full or no trash is left,
// props and decoration boxes to the placeholders that still take them, an
// affordable upgrade when it pays off, and the win screen's controls to go on.
// Headless it is deterministic: it reads game time only, never the clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/autoplay_view.h"
#include "app/joystick_steering.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class Button;
class Runtime;
class Scene;
class SceneObject;
}  // namespace engine

namespace app {

struct AutoplayOptions {
    int levels = 1;  // levels to play in a row (--levels), at least 1
    // Game seconds one level may take before it counts as not finished.
    double levelTimeLimitSeconds = 1800.0;
    // Never shop (--buy-nothing): plays as a player who spends nothing, to
    // show that every level can be finished without an upgrade.
    bool buyNothing = false;
};

// What became of one level the autoplay played.
struct LevelResult {
    int buildIndex = -1;
    std::string scene;  // the scene's name
    bool finished = false;
    double gameSeconds = 0.0;  // from the level's start to its end going on, or to the stop
    double wallSeconds = 0.0;
    int trashSold = 0;
    int propsPlaced = 0;
    int upgradesBought = 0;
    std::string blocked;  // why it was not finished, in words a designer acts on
};

// One line for a level: `plot1 (scene 1): finished, 212.4 s of game time, ...`.
std::string DescribeLevelResult(const LevelResult& result);

class Autoplay {
public:
    Autoplay(engine::Runtime& runtime, AutoplayOptions options = {});

    // One frame's play; call from the runtime's onFrameInput, once a frame.
    void Step();

    // Every level asked for is played, or the run cannot go on.
    bool Done() const { return _done; }
    // Done, and every level asked for finished.
    bool AllFinished() const;
    const std::vector<LevelResult>& Results() const { return _results; }
    // Why the run stopped between levels (a win screen that does not lead
    // on, a scene that never becomes a level); "" when it did not.
    const std::string& StopReason() const { return _stopReason; }
    // The run ends before the autoplay is done (its frames or seconds ran
    // out): the level in progress is not finished, for `why`.
    void Stop(const std::string& why);

private:
    enum class GoalKind { None, PickUp, Sell, Deliver, Shop, WaitForProps };
    enum class Phase { Approach, Hold, BackOff, Around };
    struct Goal {
        GoalKind kind = GoalKind::None;
        engine::ObjectHandle target;
        Phase phase = Phase::Approach;
        double since = 0.0;       // game time the goal began
        double phaseSince = 0.0;  // ... and its phase
        double lastEffectAt = 0.0;
        int carriedAtHold = 0;  // the stack when the hero last saw a hand-over
        int backOffs = 0;
        int arounds = 0;
    };

    // [SECTION] Levels
    void OpenLevel(double now);
    void UpdateCounts();
    void FinishLevel(double now);
    void LeaveLevel(double now);
    void Block(const std::string& why, double now);
    void EndOfLevel(double now);
    void WinScreen(double now, engine::SceneObject& screen);
    bool Press(engine::Button& button);

    // [SECTION] Choosing
    void Play(double now);
    void Decide(double now);
    engine::SceneObject* Nearest(std::vector<engine::SceneObject*>& candidates);
    engine::SceneObject* NearestSellPoint(bool forProps);
    bool UpgradePaysOff(UpgradeKind kind);
    Shop* ShopWorthAVisit();
    bool GivenUp(const engine::SceneObject& object) const;
    void GiveUp(const engine::SceneObject& object, const std::string& why);

    // [SECTION] Goals
    void Begin(GoalKind kind, engine::SceneObject& target, double now);
    void EndGoal();
    bool GoalStillWorth(engine::SceneObject& target);
    void StepGoal(double now);
    engine::Vec3 GoalPoint(engine::SceneObject& target);
    void Approach(engine::SceneObject& target, double now);
    void Around(engine::SceneObject& target, double now);
    void Hold(engine::SceneObject& target, double now);
    void HoldAtShop(Shop& shop, double now);
    void SetPhase(Phase phase, double now);
    engine::Vec2 Avoid(const engine::SceneObject& target);

    engine::Runtime& _runtime;
    AutoplayOptions _options;
    AutoplayView _view;
    JoystickSteering _steering;
    std::vector<LevelResult> _results;
    std::string _stopReason;
    bool _done = false;

    // The scene the last look was taken of, and since when.
    engine::Scene* _scene = nullptr;
    double _sceneSince = 0.0;
    bool _sceneIsNoLevel = false;
    std::string _whyNoLevel;

    // The level in progress.
    bool _inLevel = false;
    bool _levelFinished = false;
    double _levelStart = 0.0;
    std::chrono::steady_clock::time_point _levelWallStart;
    double _lastProgressAt = 0.0;
    int _progressMark = 0;  // uses, pick-ups, carried and money, summed, at the last change
    double _idleSince = -1.0;
    int _shopMoney = -1;  // money at the last visit of the shop that bought nothing more
    double _stage3At = -1.0;
    double _winShownAt = -1.0;
    double _nextPressAt = 0.0;
    double _goOnPressedAt = -1.0;
    Goal _goal;
    engine::Vec3 _stuckFrom{0.0f};
    double _stuckSince = 0.0;
    // Feeling the way around an obstacle: which way round (1 left, -1 right),
    // how far turned from the way, where the hero stood a frame ago, and
    // since when the way itself has been free.
    float _aroundSide = 1.0f;
    float _aroundAngle = 0.0f;
    engine::Vec3 _aroundFrom{0.0f};
    double _aroundFreeSince = -1.0;
    std::vector<AutoplayView::GaveUp> _gaveUp;

    std::vector<Item*> _items;
    std::vector<Item*> _lying;
    std::vector<engine::SceneObject*> _candidates;
    struct Ranked {
        float ground;    // metres on the ground from the hero
        uint32_t order;  // among the candidates, for ties
        engine::SceneObject* object;
    };
    std::vector<Ranked> _ranked;
    std::vector<engine::Button*> _buttons;
    std::vector<AutoplayView::Upgrade> _upgrades;
    std::vector<engine::Collider*> _scratch;
};

}  // namespace app
