// What one physics step costs in a level-sized scene: 50 colliders, some of them moved by their
// Transforms every frame (as tweens do), some triggers, a few contacts at any time. Also counts heap
// allocations per step: a steady scene must step without any.

#include "engine/core/Core.hpp"
#include "engine/physics/Physics.hpp"
#include "tests/support/AllocationCounter.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace eng;

class Sensor : public Component {
    LOO_COMPONENT(Sensor, Component)
public:
    int m_calls = 0;
    void OnTriggerEnter2D(Collider2D*) override { ++m_calls; }
    void OnTriggerStay2D(Collider2D*) override { ++m_calls; }
    void OnTriggerExit2D(Collider2D*) override { ++m_calls; }
    void OnCollisionStay2D(const Collision2D&) override { ++m_calls; }
};

void BuildScene(World& world, std::vector<Transform*>& movers, int moving) {
    for (int i = 0; i < 50; ++i) {
        GameObject* go = world.CreateGameObject("o" + std::to_string(i));
        const float x = static_cast<float>(i % 10) * 1.1f - 5, y = static_cast<float>(i / 10) * 2.0f - 5;
        go->GetTransform().SetPosition({x, y, 0});
        switch (i % 3) {
        case 0:
            go->AddComponent<BoxCollider2D>()->m_isTrigger = i % 2 == 0;
            break;
        case 1:
            go->AddComponent<CircleCollider2D>()->m_radius = 0.5f;
            break;
        default:
            go->AddComponent<PolygonCollider2D>()->m_points = {{0, 0}, {1, 0}, {1, 1}, {0.5f, 0.4f}, {0, 1}};
            break;
        }
        go->AddComponent<Sensor>();
        if (static_cast<int>(movers.size()) < moving && i % 2 == 1)
            movers.push_back(&go->GetTransform());
    }
}

void PhysicsStepFiftyColliders(benchmark::State& state) {
    World world;
    std::vector<Transform*> movers;
    BuildScene(world, movers, static_cast<int>(state.range(0)));
    PhysicsSystem& physics = world.GetSystem<PhysicsSystem>();
    const float dt = 1.0f / 60.0f;
    float t = 0;
    auto moveAll = [&] {
        t += dt;
        for (std::size_t i = 0; i < movers.size(); ++i) {
            Vector3 p = movers[i]->GetPosition();
            p.x += 0.6f * std::sin(t * 3 + static_cast<float>(i)) * dt * 4;
            movers[i]->SetPosition(p);
        }
    };
    // warm up until every buffer has reached its working size
    for (int i = 0; i < 240; ++i) {
        moveAll();
        physics.Simulate(dt);
    }
    const test::AllocationCounter allocations;
    long steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        moveAll();
        state.ResumeTiming();
        physics.Simulate(dt);
        ++steps;
    }
    state.counters["allocations/step"] =
        benchmark::Counter(static_cast<double>(allocations.Count()) / static_cast<double>(steps));
    state.counters["bodies"] = physics.BodyCount();
}
// the argument: how many of the 50 are moved every frame
BENCHMARK(PhysicsStepFiftyColliders)->Arg(25)->Arg(5)->Unit(benchmark::kMicrosecond);

void PhysicsRaycastAcrossTheScene(benchmark::State& state) {
    World world;
    std::vector<Transform*> movers;
    BuildScene(world, movers, 0);
    PhysicsSystem& physics = world.GetSystem<PhysicsSystem>();
    physics.Simulate(1.0f / 60.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(physics.Raycast({-8, -4.9f}, {1, 0.3f}, 30, Physics2D::kAllLayers));
}
BENCHMARK(PhysicsRaycastAcrossTheScene)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
