// The contacts workload: what a level does each frame, at a scale no level
// reaches. One hero walks a circle with collide-and-slide and gravity among 20
// obstacles, a trigger on the hero finds N item triggers lying on a grid, every
// item has a trivial per-frame step, and 16 objects run looping tweens. Built
// the same way for every engine it is compared with, so the scene is fixed to
// the metre; see docs/benchmarks.md ("Contacts").
//
// Prints, for N = 100, 1,000 and 10,000 (or the counts given as arguments):
//   contacts N=<N> frames=<F> ms_per_frame=<x> enters=<count>
// and apart from it the scene's build time, what the frames did (volumes moved,
// overlap tests, heap allocations, all per timed frame), and the time of a
// frame once the items' behaviours are switched off: the cost of everything
// beyond their N per-frame steps, which should not grow with N.
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "engine/core/behaviour.h"
#include "engine/core/scene.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"

namespace {

using engine::Vec3;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 10;
constexpr int kTimedFrames = 2000;
constexpr float kPlotHalfMetres = 30.0f;

// Layers: what touches what.
constexpr int kStaticLayer = 0;
constexpr int kItemLayer = 1;
constexpr int kHeroTriggerLayer = 2;
constexpr int kHeroCapsuleLayer = 3;

// [SECTION] Scene pieces

struct Hero {
    engine::Collider* trigger = nullptr;
    engine::Collider* capsule = nullptr;
};

// Counts the hero's visits and steps once per frame.
class Item : public engine::Behaviour {
public:
    const Hero* hero = nullptr;
    int triggerEnters = 0;
    int triggerLeaves = 0;
    int capsuleEnters = 0;
    int capsuleLeaves = 0;
    uint64_t frames = 0;

protected:
    void Update() override { ++frames; }
    void OnTriggerEnter(engine::Collider& other) override {
        if (&other == hero->trigger) ++triggerEnters;
        if (&other == hero->capsule) ++capsuleEnters;
    }
    void OnTriggerExit(engine::Collider& other) override {
        if (&other == hero->trigger) ++triggerLeaves;
        if (&other == hero->capsule) ++capsuleLeaves;
    }
};

// Chases a carrot going round a circle of 18 m at 6 m/s; falls at 9.8 m/s²
// until it stands on the ground.
class CarrotWalker : public engine::Behaviour {
public:
    engine::CharacterMover* mover = nullptr;

protected:
    void Update() override {
        const float dt = GetTime().DeltaTime();
        const float t = static_cast<float>(GetTime().FrameCount()) / 60.0f;
        const Vec3 carrot(18.0f * std::cos(t / 3.0f), 0.0f, 18.0f * std::sin(t / 3.0f));
        const Vec3 position = GetTransform().Position();
        Vec3 horizontal = Vec3(carrot.x - position.x, 0.0f, carrot.z - position.z) / dt;
        const float speed = glm::length(horizontal);
        if (speed > 7.5f) horizontal *= 7.5f / speed;
        _verticalSpeed -= 9.8f * dt;
        const engine::CollisionFlags flags =
            mover->Move((horizontal + Vec3(0.0f, _verticalSpeed, 0.0f)) * dt);
        if (mover->IsGrounded()) _verticalSpeed = 0.0f;
        if (engine::HasFlag(flags, engine::CollisionFlags::Sides)) ++wallFrames;
        const Vec3 moved = GetTransform().Position() - position;
        walkedMetres += std::sqrt(moved.x * moved.x + moved.z * moved.z);
    }

public:
    // What the walk did, to hold engines (and builds) to the same path.
    double walkedMetres = 0.0;
    int wallFrames = 0;

private:
    float _verticalSpeed = 0.0f;
};

void StaticBox(engine::Scene& scene, Vec3 centre, Vec3 halfExtents, float yawDegrees = 0.0f) {
    engine::SceneObject& o = scene.CreateObject("Obstacle");
    o.GetTransform().SetPosition(centre);
    o.GetTransform().SetEulerAngles(Vec3(0.0f, yawDegrees, 0.0f));
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.SetSize(2.0f * halfExtents);
    box.SetLayer(kStaticLayer);
}

Vec3 OnCircle(float radius, float degrees, float y) {
    const float a = degrees * engine::kDegToRad;
    return Vec3(radius * std::cos(a), y, radius * std::sin(a));
}

struct Scene {
    Hero hero;
    const CarrotWalker* walker = nullptr;
    std::vector<Item*> items;
};

Scene Build(engine::Runtime& runtime, int n) {
    engine::Scene& scene = runtime.ActiveScene();
    engine::PhysicsWorld& physics = runtime.Physics();
    Scene built;

    // Items pair with nothing but the hero's two volumes; the hero's capsule
    // collides with the ground and obstacles.
    for (int a = 0; a < engine::Collider::kLayerCount; ++a)
        for (int b = a; b < engine::Collider::kLayerCount; ++b) physics.SetLayersPair(a, b, false);
    physics.SetLayersPair(kHeroTriggerLayer, kItemLayer, true);
    physics.SetLayersPair(kHeroCapsuleLayer, kItemLayer, true);
    physics.SetLayersPair(kHeroCapsuleLayer, kStaticLayer, true);

    StaticBox(scene, Vec3(0.0f, -0.5f, 0.0f), Vec3(kPlotHalfMetres, 0.5f, kPlotHalfMetres));
    for (int k = 0; k < 8; ++k) {
        // Local x points radially outward; each cuts 0.3 m into the hero's circle.
        const float a = 22.5f + 45.0f * static_cast<float>(k);
        StaticBox(scene, OnCircle(k % 2 == 0 ? 18.6f : 17.4f, a, 1.0f), Vec3(0.5f, 1.0f, 1.0f), -a);
    }
    for (int k = 0; k < 6; ++k)
        StaticBox(scene, OnCircle(9.0f, 60.0f * static_cast<float>(k), 1.0f),
                  Vec3(1.5f, 1.0f, 0.75f));
    for (int k = 0; k < 6; ++k)
        StaticBox(scene, OnCircle(26.0f, 30.0f + 60.0f * static_cast<float>(k), 1.0f),
                  Vec3(0.75f, 1.0f, 1.5f));

    // The hero's object stands at its feet: the capsule's centre starts at (18, 1, 0).
    engine::SceneObject& hero = scene.CreateObject("Hero");
    hero.GetTransform().SetPosition(Vec3(18.0f, 0.1f, 0.0f));
    auto& mover = hero.AddComponent<engine::CharacterMover>();
    mover.SetCenter(Vec3(0.0f, 0.9f, 0.0f));
    mover.SetRadius(0.4f);
    mover.SetHeight(1.8f);
    mover.SetLayer(kHeroCapsuleLayer);
    CarrotWalker& walker = hero.AddComponent<CarrotWalker>();
    walker.mover = &mover;
    built.walker = &walker;
    engine::SceneObject& sense = scene.CreateObject("HeroTrigger", &hero);
    sense.GetTransform().SetLocalPosition(Vec3(0.0f, 0.25f, 0.0f));
    auto& trigger = sense.AddComponent<engine::SphereCollider>();
    trigger.SetRadius(1.0f);
    trigger.SetIsTrigger(true);
    trigger.SetLayer(kHeroTriggerLayer);
    built.hero = {&trigger, &mover};

    const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const float spacing = 2.0f * kPlotHalfMetres / static_cast<float>(cols);
    built.items.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        engine::SceneObject& o = scene.CreateObject("Item");
        o.GetTransform().SetPosition(
            Vec3(-kPlotHalfMetres + spacing * (static_cast<float>(i % cols) + 0.5f), 0.25f,
                 -kPlotHalfMetres + spacing * (static_cast<float>(i / cols) + 0.5f)));
        auto& sphere = o.AddComponent<engine::SphereCollider>();
        sphere.SetRadius(0.25f);
        sphere.SetIsTrigger(true);
        sphere.SetLayer(kItemLayer);
        Item& item = o.AddComponent<Item>();
        item.hero = &built.hero;
        built.items.push_back(&item);
    }

    for (int k = 0; k < 16; ++k) {
        engine::SceneObject& o = scene.CreateObject("Bobber");
        const Vec3 p(-kPlotHalfMetres + 4.0f * static_cast<float>(k), 3.0f, kPlotHalfMetres + 5.0f);
        o.GetTransform().SetPosition(p);
        const float seconds = 0.5f + 0.05f * static_cast<float>(k);
        runtime.GetTweens()
            .LocalMove(o.GetTransform(), p + Vec3(0.0f, 1.0f, 0.0f), seconds)
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(-1);
        runtime.GetTweens()
            .Scale(o.GetTransform(), Vec3(1.5f), seconds)
            .SetEase(engine::Ease::OutBack)
            .SetLoops(-1);
    }
    return built;
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

engine::RuntimeOptions Options(const fs::path& dataDir) {
    engine::RuntimeOptions options;
    options.dataDir = dataDir;
    options.seed = 1;
    options.logToStderr = false;
    options.logToFile = false;
    return options;
}

// Wall time of one frame, averaged over the timed frames; `begin` runs after
// the warm-up, `each` after every timed frame.
template <class Begin, class EachFrame>
double TimeFrames(engine::Runtime& runtime, Begin begin, EachFrame each) {
    for (int i = 0; i < kWarmUpFrames; ++i) runtime.Frame(kFrameSeconds);
    begin();
    const auto start = Clock::now();
    for (int i = 0; i < kTimedFrames; ++i) {
        runtime.Frame(kFrameSeconds);
        each();
    }
    return Milliseconds(Clock::now() - start) / kTimedFrames;
}

// [SECTION] Run

void Run(int n, const fs::path& dataDir) {
    engine::Runtime runtime(Options(dataDir / std::to_string(n)));
    const auto buildStart = Clock::now();
    const Scene scene = Build(runtime, n);
    const double buildMs = Milliseconds(Clock::now() - buildStart);

    long moved = 0;
    long pairTests = 0;
    uint64_t allocationsBefore = 0;
    const double frameMs = TimeFrames(
        runtime, [&] { allocationsBefore = bench::AllocationCount(); },
        [&] {
            moved += runtime.Physics().LastStepStats().movedVolumes;
            pairTests += runtime.Physics().LastStepStats().pairTests;
        });
    const uint64_t allocations = bench::AllocationCount() - allocationsBefore;

    int enters = 0, leaves = 0, capsuleEnters = 0;
    uint64_t steps = 0;
    for (const Item* item : scene.items) {
        enters += item->triggerEnters;
        leaves += item->triggerLeaves;
        capsuleEnters += item->capsuleEnters;
        steps += item->frames;
    }
    std::printf("contacts N=%d frames=%d ms_per_frame=%.6f enters=%d\n", n, kTimedFrames, frameMs,
                enters);
    std::printf(
        "  N=%d build_ms=%.1f leaves=%d capsule_enters=%d item_steps_per_frame=%.1f "
        "volumes_moved_per_frame=%.2f overlap_tests_per_frame=%.2f allocs_per_frame=%.3f\n",
        n, buildMs, leaves, capsuleEnters,
        static_cast<double>(steps) / (kWarmUpFrames + kTimedFrames),
        static_cast<double>(moved) / kTimedFrames, static_cast<double>(pairTests) / kTimedFrames,
        static_cast<double>(allocations) / kTimedFrames);
    const Vec3 end = scene.hero.capsule->WorldCenter();
    std::printf("  N=%d hero_walked_m=%.4f hero_wall_frames=%d hero_end=(%.4f,%.4f,%.4f)\n", n,
                scene.walker->walkedMetres, scene.walker->wallFrames, end.x, end.y, end.z);

    // The same scene going on, with the items' per-frame steps (and reports) switched off.
    for (Item* item : scene.items) item->SetEnabled(false);
    const double withoutStepsMs = TimeFrames(
        runtime, [] {}, [] {});
    std::printf("  N=%d without_item_steps_ms_per_frame=%.6f\n", n, withoutStepsMs);
    std::fflush(stdout);
}

}  // namespace

// The sizes to run are the arguments (100, 1000 and 10000 without any).
int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const long n = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || n < 1 || n > 1000000) {
            std::fprintf(stderr, "contacts_bench: '%s' is not a count of items (1 to 1000000)\n",
                         argv[i]);
            return 2;
        }
        sizes.push_back(static_cast<int>(n));
    }
    if (sizes.empty()) sizes = {100, 1000, 10000};
    std::string folder = "tidyrow-contacts-bench-";
    folder += std::to_string(::getpid());
    const fs::path dataDir = fs::temp_directory_path() / folder;
    for (int n : sizes) Run(n, dataDir);
    std::error_code ec;
    fs::remove_all(dataDir, ec);
    return 0;
}
