// What one frame of the runtime costs with no drawing backend: a level-sized scene of 300 objects in a
// shallow hierarchy, 50 trigger colliders (half of them swept across their neighbours by tweens, so
// that contacts begin, stay and end all the time), 100 endless path and move tweens, 100 routines that
// wait on NextFrame or Seconds in loops, and 30 components with an Update. Every benchmark iteration is
// one World::Step of 1/60 s. The figures to read are us_per_frame and budget_share_pct (the share of the
// 16.7 ms a frame has at 60 Hz); the game's own code needs the rest of the budget, so the runtime should
// stay at or below 1 %.
//
// The "part" benchmarks build the same scene with only one subsystem switched on, so that a regression
// shows which subsystem it came from. "visibility" adds sprite renderers and a camera but still no
// backend: the visibility check runs every frame whether anything is drawn or not.

#include "engine/app/HeadlessApp.hpp"
#include "engine/core/Core.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/Render.hpp"
#include "engine/tween/Tween.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Counting every heap allocation: a steady frame should make none, and when it does the count says how
// far it is from that.
namespace {
std::atomic<long> s_allocations{0};
} // namespace

// Kept out of line: inlined into a caller, GCC pairs the new expression with free() and warns.
[[gnu::noinline]] void* operator new(std::size_t size) {
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace eng;

constexpr float kStep = 1.0f / 60.0f;
constexpr double kBudgetMicroseconds = 1.0e6 / 60.0;
constexpr int kRoots = 30;
constexpr int kChildrenPerRoot = 3;
constexpr int kGrandchildrenPerChild = 2;
// roots that carry the colliders (two each), the tweens (four each) and half of the routines (two each)
constexpr int kBusyRoots = 25;

struct FrameCounts {
    long m_contacts = 0;
    long m_resumes = 0;
    long m_updates = 0;
};
FrameCounts s_counts;

class ContactCounter final : public Component {
    LOO_COMPONENT(ContactCounter, Component)
public:
    void OnTriggerEnter2D(Collider2D*) override { ++s_counts.m_contacts; }
    void OnTriggerStay2D(Collider2D*) override { ++s_counts.m_contacts; }
    void OnTriggerExit2D(Collider2D*) override { ++s_counts.m_contacts; }
};

/// Waits in a loop, as blinking hints, timers and staged effects do.
class Ticker final : public Component {
    LOO_COMPONENT(Ticker, Component)
public:
    Routine EveryFrame() {
        for (;;) {
            ++s_counts.m_resumes;
            co_await NextFrame{};
        }
    }
    Routine Every(float seconds) {
        for (;;) {
            ++s_counts.m_resumes;
            co_await Seconds{seconds};
        }
    }
};

/// Stands in for game logic that runs every frame.
class Sway final : public Component {
    LOO_COMPONENT(Sway, Component)
public:
    float m_phase = 0;
    void Update() override {
        m_phase += Time::DeltaTime();
        ++s_counts.m_updates;
    }
};

/// A circle of radius 0.5 in world units: enough to sit where a sprite's bounds would be.
std::shared_ptr<const VectorSprite> Disc() {
    auto sprite = std::make_shared<VectorSprite>();
    Shape s;
    s.m_kind = ShapeKind::Circle;
    s.m_radius = 0.5f;
    sprite->m_shapes = {s};
    sprite->m_bounds = ComputeBounds(sprite->m_shapes);
    return sprite;
}

struct SceneConfig {
    bool m_physics = true;
    bool m_tweens = true;
    bool m_routines = true;
    bool m_updates = true;
    bool m_renderers = false;
};

struct SceneStats {
    int m_objects = 0;
    int m_colliders = 0;
    int m_routines = 0;
    /// The swept colliders, for the physics part that has no tweens to move them.
    std::vector<Transform*> m_movers;
};

/// "name<i>". Appended rather than made with operator+, which GCC 12 at -O3 mistakes for an overlapping
/// copy (-Wrestrict).
std::string Numbered(const char* name, int i) {
    std::string out(name);
    out += std::to_string(i);
    return out;
}

GameObject* Make(World& world, std::string name, Transform* parent, Vector3 local, SceneStats& stats) {
    GameObject* go = world.CreateGameObject(std::move(name), parent);
    go->GetTransform().SetLocalPosition(local);
    ++stats.m_objects;
    return go;
}

/// A closed loop of `points` corners around `centre` with the given radius (world units).
std::vector<Vector3> Loop(Vector3 centre, float radius, int points) {
    std::vector<Vector3> out;
    for (int i = 1; i <= points; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(points);
        out.push_back(centre + Vector3{radius * std::cos(a), radius * std::sin(a), 0});
    }
    return out;
}

/// Half the routines wait for the next frame, half for a few tenths of a second.
void AddTicker(GameObject& go, SceneStats& stats) {
    auto* ticker = go.AddComponent<Ticker>();
    const int n = stats.m_routines++;
    if (n % 2 == 0)
        ticker->StartRoutine(ticker->EveryFrame());
    else
        ticker->StartRoutine(ticker->Every(0.05f + 0.01f * static_cast<float>(n % 40)));
}

/// Builds the scene described at the top of the file; the parts not in `config` are left out (the
/// objects and the hierarchy are always there).
SceneStats BuildScene(World& world, const SceneConfig& config) {
    SceneStats stats;
    std::shared_ptr<const VectorSprite> disc = config.m_renderers ? Disc() : nullptr;
    if (config.m_renderers) {
        GameObject* cam = world.CreateGameObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<Camera>();
    }
    TweenSystem* tweens = config.m_tweens ? &world.GetSystem<TweenSystem>() : nullptr;
    for (int r = 0; r < kRoots; ++r) {
        // the level is about 11 x 20 units: six columns of five rows of groups
        const Vector3 at{-4.5f + 1.8f * static_cast<float>(r % 6), -8 + 4 * static_cast<float>(r / 6), 0};
        GameObject* root = Make(world, Numbered("group", r), nullptr, at, stats);
        const bool busy = r < kBusyRoots;
        if (config.m_updates)
            root->AddComponent<Sway>();
        if (config.m_routines && !busy)
            AddTicker(*root, stats);
        for (int c = 0; c < kChildrenPerRoot; ++c) {
            const Vector3 childAt{-0.6f + 0.6f * static_cast<float>(c), 0.5f, 0};
            GameObject* child = Make(world, Numbered("part", c), &root->GetTransform(), childAt, stats);
            if (config.m_routines && !busy)
                AddTicker(*child, stats);
            for (int g = 0; g < kGrandchildrenPerChild; ++g) {
                GameObject* leaf = Make(world, Numbered("piece", g), &child->GetTransform(),
                                        {0.0f, -0.5f + 1.0f * static_cast<float>(g), 0}, stats);
                if (config.m_renderers)
                    leaf->AddComponent<SpriteRenderer>()->SetSprite(disc);
                // the first child's two pieces are the group's colliders: a still one and one swept across it
                if (busy && c == 0 && config.m_physics) {
                    if (g % 2 == 0)
                        leaf->AddComponent<BoxCollider2D>()->m_size = {0.8f, 0.8f};
                    else
                        leaf->AddComponent<CircleCollider2D>()->m_radius = 0.4f;
                    Collider2D* collider = leaf->GetComponent<Collider2D>();
                    collider->m_isTrigger = true;
                    leaf->AddComponent<ContactCounter>();
                    ++stats.m_colliders;
                    if (g == 1)
                        stats.m_movers.push_back(&leaf->GetTransform());
                }
                if (config.m_routines && (c == 2 || !busy))
                    AddTicker(*leaf, stats);
                if (!tweens || !busy)
                    continue;
                Transform& t = leaf->GetTransform();
                const float period = 1.5f + 0.1f * static_cast<float>(r % 7);
                if (c == 0 && g == 1) {
                    // the mover: across the still sibling and back, or round it, so contacts come and go
                    const Vector3 here = t.GetPosition();
                    if (r % 2 == 0)
                        Tweens::DOMove(t, here + Vector3{0, -1.4f, 0}, period)
                            .SetEase(Ease::InOutSine)
                            .SetLoops(-1, LoopType::Yoyo);
                    else
                        Tweens::DOPath(t, Loop(here + Vector3{0, -0.8f, 0}, 0.8f, 8), period)
                            .SetEase(Ease::Linear)
                            .SetLoops(-1);
                } else if (c == 1 && g == 0) {
                    Tweens::DOLocalPath(t, Loop(t.GetLocalPosition(), 0.3f, 6), period).SetLoops(-1);
                } else if (c == 2 && g == 0) {
                    Tweens::DOLocalMove(t, t.GetLocalPosition() + Vector3{0.4f, 0, 0}, period)
                        .SetLoops(-1, LoopType::Yoyo);
                }
            }
            if (tweens && busy && c == 1)
                Tweens::DOLocalMove(child->GetTransform(), childAt + Vector3{0, 0.3f, 0}, 2.0f).SetLoops(-1);
        }
    }
    return stats;
}

void Frame(benchmark::State& state, SceneConfig config) {
    HeadlessApp app(kStep);
    World& world = app.GetWorld();
    Physics2D::ResetLayerCollisions();
    const SceneStats stats = BuildScene(world, config);
    // without tweens the movers are moved here, the way a tween would write them (a few transform
    // writes: negligible next to the step)
    const bool moveByHand = config.m_physics && !config.m_tweens;
    std::int64_t frame = 0;
    auto frameOnce = [&] {
        if (moveByHand) {
            const float y = -0.7f - 0.7f * std::cos(static_cast<float>(frame) * kStep * 4);
            for (Transform* t : stats.m_movers)
                t->SetLocalPosition({0, y, 0});
        }
        ++frame;
        app.Frame();
    };
    // warm up: every buffer reaches its working size and every contact pair has come and gone once
    for (int i = 0; i < 300; ++i)
        frameOnce();

    s_counts = {};
    const long allocationsBefore = s_allocations.load();
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        frameOnce();
    const auto end = std::chrono::steady_clock::now();

    const double frames = static_cast<double>(state.iterations());
    const double us = std::chrono::duration<double, std::micro>(end - begin).count() / frames;
    state.counters["us_per_frame"] = us;
    state.counters["budget_share_pct"] = 100.0 * us / kBudgetMicroseconds;
    state.counters["allocs_per_frame"] =
        static_cast<double>(s_allocations.load() - allocationsBefore) / frames;
    state.counters["contacts_per_frame"] = static_cast<double>(s_counts.m_contacts) / frames;
    state.counters["resumes_per_frame"] = static_cast<double>(s_counts.m_resumes) / frames;
    state.counters["objects"] = stats.m_objects;
    state.counters["colliders"] = stats.m_colliders;
    state.counters["routines"] = static_cast<double>(world.RoutineCount());
    if (auto* tweens = world.FindSystem<TweenSystem>())
        state.counters["tweens"] = static_cast<double>(tweens->ActiveCount());
    if (config.m_physics && s_counts.m_contacts == 0)
        state.SkipWithError("no contacts happened: the scene does not exercise the physics callbacks");
}

BENCHMARK_CAPTURE(Frame, full, SceneConfig{})->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK_CAPTURE(Frame, full_with_visibility, SceneConfig{true, true, true, true, true})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);
BENCHMARK_CAPTURE(Frame, part_objects_only, SceneConfig{false, false, false, false, false})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, part_updates, SceneConfig{false, false, false, true, false})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, part_physics, SceneConfig{true, false, false, false, false})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, part_tweens, SceneConfig{false, true, false, false, false})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frame, part_routines, SceneConfig{false, false, true, false, false})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
