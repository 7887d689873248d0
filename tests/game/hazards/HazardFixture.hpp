#pragma once
// Hazards built in code for gameplay tests, laid out the way the prototypes lay them out: a car whose
// object carries the route line and whose body child relays its trigger enter; a monster whose body
// collider sits on its own object and whose follow range is a child relaying enter and exit; walls that
// hit. The builders take any World (a test may run its own app at another frame rate); HazardFixture adds
// them to the gameplay level of LevelFixture.

#include "game/gameplay/LevelFixture.hpp"

#include "game/gameplay/ObjectCar.hpp"
#include "game/gameplay/ObjectMonster.hpp"
#include "game/gameplay/ObjectWall.hpp"
#include "game/gameplay/Trigger2DHelper.hpp"

#include "engine/core/World.hpp"
#include "engine/skeleton/SkeletonAnimation.hpp"

#include <memory>
#include <string>
#include <vector>

namespace test {

/// A skeleton with nothing to draw and the two animations a monster plays.
inline std::shared_ptr<const eng::SkeletonData> MonsterLook() {
    static std::shared_ptr<const eng::SkeletonData> data = [] {
        auto result = eng::SkeletonData::Parse(R"({
          "bones": [{"name": "root"}],
          "slots": [], "skins": [{"name": "default", "attachments": []}],
          "animations": [
            {"name": "idle", "timelines": [{"bone": "root", "type": "translate",
              "keys": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 0, "y": 0.1}]}]},
            {"name": "run", "timelines": [{"bone": "root", "type": "translate",
              "keys": [{"time": 0, "x": 0, "y": 0}, {"time": 0.5, "x": 0, "y": 0.2}]}]}
          ]})",
                                               "monster-look.json");
        EXPECT_TRUE(result.Ok()) << result.ErrorText();
        return result ? result.Value() : nullptr;
    }();
    return data;
}

/// The animation on track 0 of the monster's look, "" when none plays.
inline std::string Playing(const loo::ObjectMonster& monster) {
    eng::SkeletonAnimation* look = monster.m_skeleton.Get();
    if (!look || !look->HasSkeleton())
        return "";
    const eng::TrackEntry* entry = look->GetAnimationState().GetCurrent();
    return entry ? entry->GetAnimation().m_name : "";
}

inline loo::TriggerHandler Relay(eng::GameObject* receiver, const char* method) {
    loo::TriggerHandler h;
    h.receiver = receiver;
    h.method = method;
    return h;
}

/// A car on `path` (world points), its route line drawn from the route and a body of 1.6 x 0.8 that
/// starts where the car's object is. Switched on once complete, as a template copy is.
inline loo::ObjectCar* BuildCar(eng::World& world, eng::Transform* parent, std::vector<eng::Vector3> path,
                                float speed, loo::ClipRef audio) {
    eng::GameObject* go = world.CreateGameObject("car", parent);
    go->SetActive(false);
    auto* line = go->AddComponent<eng::LineRenderer>();
    line->SetWidth(1.0f);
    auto* car = go->AddComponent<loo::ObjectCar>();
    eng::GameObject* body = world.CreateGameObject("body", &go->GetTransform());
    auto* box = body->AddComponent<eng::BoxCollider2D>();
    box->m_isTrigger = true;
    box->m_size = {1.6f, 0.8f};
    body->AddComponent<loo::Trigger2DHelper>()->m_onTriggerEnter2D.push_back(Relay(go, "OnCarTriggerEnter"));
    car->m_speed = speed;
    car->m_path = std::move(path);
    car->m_car = &body->GetTransform();
    car->m_line = line;
    car->m_audio = std::move(audio);
    car->UpdateLine();
    go->SetActive(true);
    return car;
}

/// A monster at `at` with a body circle of 0.5 and a follow range of `range` units.
inline loo::ObjectMonster* BuildMonster(eng::World& world, eng::Transform* parent, eng::Vector2 at, int range,
                                        float speed) {
    eng::GameObject* go = world.CreateGameObject("monster", parent);
    go->GetTransform().SetPosition(at);
    auto* bodyCollider = go->AddComponent<eng::CircleCollider2D>();
    bodyCollider->m_isTrigger = true;
    bodyCollider->m_radius = 0.5f;
    auto* monster = go->AddComponent<loo::ObjectMonster>();
    eng::GameObject* look = world.CreateGameObject("look", &go->GetTransform());
    auto* skeleton = look->AddComponent<eng::SkeletonAnimation>();
    skeleton->m_startingAnimation = "idle";
    skeleton->SetSkeletonData(MonsterLook());
    eng::GameObject* follow = world.CreateGameObject("range", &go->GetTransform());
    auto* rangeCollider = follow->AddComponent<eng::CircleCollider2D>();
    rangeCollider->m_isTrigger = true;
    auto* relay = follow->AddComponent<loo::Trigger2DHelper>();
    relay->m_onTriggerEnter2D.push_back(Relay(go, "OnFollowTriggerEnter"));
    relay->m_onTriggerExit2D.push_back(Relay(go, "OnFollowTriggerExit"));
    monster->m_speed = speed;
    monster->m_followRange = range;
    monster->m_skeleton = skeleton;
    monster->m_followCollider = rangeCollider;
    monster->UpdateFollowRange();
    return monster;
}

/// Something a hazard takes for a character: tagged "Player", with a trigger circle.
inline eng::GameObject* BuildTarget(eng::World& world, eng::Transform* parent, eng::Vector2 at) {
    eng::GameObject* go = world.CreateGameObject("target", parent);
    go->SetTag("Player");
    go->GetTransform().SetPosition(at);
    auto* circle = go->AddComponent<eng::CircleCollider2D>();
    circle->m_isTrigger = true;
    circle->m_radius = 0.5f;
    return go;
}

class HazardFixture : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        smoke = world->CreateGameObject("smoke-template");
        smoke->SetActive(false);
        // longer than any test waits, so a car's sound is still playing when it hits
        carSound = eng::AudioClip::FromSamples("car", 8000, 1, std::vector<std::int16_t>(8000 * 10, 0));
    }

    loo::ObjectCar* AddCar(std::vector<eng::Vector3> path, float speed = 5) {
        return BuildCar(*world, &level->GetTransform(), std::move(path), speed, carSound);
    }
    loo::ObjectMonster* AddMonster(eng::Vector2 at, int range = 4, float speed = 10) {
        return BuildMonster(*world, &level->GetTransform(), at, range, speed);
    }
    eng::GameObject* AddHazardWall(eng::Vector2 at, eng::Vector2 size) {
        eng::GameObject* wall = AddWall(at, size);
        wall->AddComponent<loo::ObjectWall>();
        return wall;
    }
    /// A character that smokes when hit and runs `path` (from where it stands) when the run starts.
    loo::ObjectPlayer* AddRunner(loo::PlayerType type, eng::Vector2 at, std::vector<eng::Vector3> path = {}) {
        loo::ObjectPlayer* p = AddPlayer(type, at);
        p->m_smoke = smoke;
        p->m_path = std::move(path);
        p->m_finish = !p->m_path.empty();
        return p;
    }
    /// Smoke puffs the characters' accidents left in the effect holder.
    int Smokes() const { return world->FindWithTag("effect")->GetTransform().GetChildCount(); }

    eng::GameObject* smoke = nullptr;
    loo::ClipRef carSound;
};

} // namespace test
