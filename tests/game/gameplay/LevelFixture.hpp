/*
 * Builds a small playable level and drives it frame by frame. SetUp makes the fixed objects, a
 * test adds its characters, toilets and walls, and Begin then adds the board and runs the first
 * frame. From there the pointer helpers each feed one input and advance one frame, while Listen
 * fills the log with hub events to be checked by count, order or frame. The app owns the world,
 * and the other object pointers refer into it.
 */
#pragma once
// A level built in code for gameplay tests: a camera, the pointer input, an effect holder, a board with
// its line template and warning line, and whatever characters, toilets and walls a test adds. Pointer
// helpers trace paths in world units, one move per frame.

#include "support/GameFixture.hpp"

#include "game/audio/SoundManager.hpp"
#include "game/gameplay/BoardManager.hpp"
#include "game/gameplay/InputHandler.hpp"
#include "game/gameplay/ObjectPlayer.hpp"
#include "game/gameplay/ObjectToilet.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/LineRenderer.hpp"

#include <string>
#include <vector>

namespace test {

// A layer index, not a mask: AddWall uses it as it is, and Begin shifts it into a bit for the
// board.
constexpr int kWallLayer = 8;

class LevelFixture : public GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        // InputHandler keeps state outside its instances, so it is cleared before the app is made
        // and again after it is gone. Otherwise one test's state could reach the next.
        loo::InputHandler::ClearAll();
        app = std::make_unique<eng::HeadlessApp>();
        world = &app->GetWorld();
        auto* cam = world->CreateGameObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform().SetPosition({0, 0, -10});
        cam->AddComponent<eng::Camera>();
        world->CreateGameObject("input")->AddComponent<loo::InputHandler>();
        world->CreateGameObject("effect")->SetTag("effect");
        level = world->CreateGameObject("level");
        // a sound manager with a player template, so the board's sounds are real objects
        eng::GameObject* playerTemplate = world->CreateGameObject("audio-player-template");
        // Switched off before its components are added, so the template is never active with a
        // component on it.
        playerTemplate->SetActive(false);
        auto* source = playerTemplate->AddComponent<eng::AudioSource>();
        playerTemplate->AddComponent<loo::AudioHelper>()->m_source = source;
        sound = world->CreateGameObject("sound")->AddComponent<loo::SoundManager>();
        sound->m_audioTemplate = playerTemplate;
        // Each name gets a real clip of 4000 zero samples, which is silent. A sound asked for
        // under another name has no clip in this fixture.
        for (const char* name : {"ui_click", "beat_up", "run", "music_win", "accident"})
            sound->m_clips.push_back(
                eng::AudioClip::FromSamples(name, 8000, 1, std::vector<std::int16_t>(4000, 0)));
    }
    // Goes from the inside out: the world is cleared while its app still exists, then the app is
    // destroyed, and the shared state goes last. After the reset, world and the other raw pointers
    // no longer point to anything valid.
    void TearDown() override {
        world->Clear();
        app.reset();
        loo::InputHandler::ClearAll();
        GameState::TearDown();
    }

    /// The board, added last by Begin() so that every other object of the level exists first.
    loo::BoardManager* Begin() {
        eng::GameObject* boardObject = world->CreateGameObject("board", &level->GetTransform());
        eng::GameObject* lines = world->CreateGameObject("lines", &boardObject->GetTransform());
        eng::GameObject* lineTemplate = world->CreateGameObject("template", &lines->GetTransform());
        lineTemplate->AddComponent<eng::LineRenderer>();
        // The template stays inactive, so it is not itself a line on the board.
        lineTemplate->SetActive(false);
        auto* warning = world->CreateGameObject("warning", &boardObject->GetTransform())
                            ->AddComponent<eng::LineRenderer>();
        fightEffect = world->CreateGameObject("fight-template");
        fightEffect->SetActive(false);
        // The objects the board refers to are made first, and its fields are filled before the
        // frame below, so Start finds them set.
        board = boardObject->AddComponent<loo::BoardManager>();
        board->m_lineTemp = lineTemplate;
        board->m_lineWarning = warning;
        board->m_effectFight = fightEffect;
        // Turns the layer index into a mask: 1u << 8 is 256, the bit for the layer that AddWall
        // puts its walls on.
        board->m_layerWall = 1u << kWallLayer;
        app->Frame(); // the level's first frame: Start of every component
        return board;
    }

    // One trigger circle serves both as contact shape and as m_collider, the touch shape. A test
    // that needs a separate touch shape replaces m_collider afterwards. Any type other than Boy
    // gets the name "girl" and the second colour.
    loo::ObjectPlayer* AddPlayer(loo::PlayerType type, eng::Vector2 at, float radius = 0.5f) {
        eng::GameObject* go =
            world->CreateGameObject(type == loo::PlayerType::Boy ? "boy" : "girl", &level->GetTransform());
        go->SetTag("Player");
        go->GetTransform().SetPosition(at);
        auto* collider = go->AddComponent<eng::CircleCollider2D>();
        collider->m_isTrigger = true;
        collider->m_radius = radius;
        auto* p = go->AddComponent<loo::ObjectPlayer>();
        p->m_type = type;
        p->m_collider = collider;
        p->m_lineColor = type == loo::PlayerType::Boy ? eng::Color(0, 0, 1) : eng::Color(1, 0, 1);
        return p;
    }

    // The trigger box is 1.6 by 2 around the given point: a toilet at (-3, 5) covers x -3.8 to
    // -2.2 and y 4 to 6. The win effect is an inactive child, so a test can tell whether it was
    // switched on.
    loo::ObjectToilet* AddToilet(std::vector<loo::PlayerType> types, eng::Vector2 at) {
        eng::GameObject* go = world->CreateGameObject("toilet", &level->GetTransform());
        go->GetTransform().SetPosition(at);
        auto* box = go->AddComponent<eng::BoxCollider2D>();
        box->m_isTrigger = true;
        box->m_size = {1.6f, 2.0f};
        auto* t = go->AddComponent<loo::ObjectToilet>();
        t->m_types = std::move(types);
        t->m_collider = box;
        eng::GameObject* effect = world->CreateGameObject("sparkle", &go->GetTransform());
        effect->SetActive(false);
        t->m_effectWin = effect;
        return t;
    }

    eng::GameObject* AddWall(eng::Vector2 at, eng::Vector2 size) {
        eng::GameObject* go = world->CreateGameObject("wall", &level->GetTransform());
        go->SetLayer(kWallLayer);
        go->GetTransform().SetPosition(at);
        auto* box = go->AddComponent<eng::BoxCollider2D>();
        // The wall is a trigger too; what marks it as a wall for the board is its layer, which
        // m_layerWall selects.
        box->m_isTrigger = true;
        box->m_size = size;
        return go;
    }

    // Each pointer helper runs a frame right after its input, so two inputs never fall into the
    // same frame.
    void Down(eng::Vector2 p) {
        app->PointerDownWorld(p);
        app->Frame();
    }
    void Move(eng::Vector2 p) {
        app->PointerMoveWorld(p);
        app->Frame();
    }
    void Up(eng::Vector2 p) {
        app->PointerUpWorld(p);
        app->Frame();
    }
    /// Down at the first point, moves in steps of at most `stride` units, up at the last point.
    void Draw(const std::vector<eng::Vector2>& points, float stride = 0.2f) {
        // The list must not be empty, as front() has no element to return then. A single point
        // gives a press and a release in the same place.
        Down(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) {
            eng::Vector2 a = points[i - 1], b = points[i];
            // Rounding up keeps each step within the stride: 0.5 units at 0.2 gives 2.5, so 3
            // steps of about 0.17. The minimum of 1 still sends a move, and so a frame, when two
            // points coincide.
            int steps = std::max(1, static_cast<int>(std::ceil(eng::Vector2::Distance(a, b) / stride)));
            // Starts at 1 because point a has already been sent, and ends at a fraction of 1,
            // which is b.
            for (int s = 1; s <= steps; ++s)
                Move(eng::Vector2::Lerp(a, b, static_cast<float>(s) / steps));
        }
        Up(points.back());
    }

    /// Records the gameplay hub's events by name, with the frame they came in.
    struct Log {
        std::vector<std::pair<std::string, std::int64_t>> events;
        int Count(const std::string& name) const {
            int n = 0;
            for (auto& e : events)
                n += e.first == name;
            return n;
        }
        // Gives the frame of the first event with that name, or -1 if none was recorded.
        std::int64_t FrameOf(const std::string& name) const {
            for (auto& e : events)
                if (e.first == name)
                    return e.second;
            return -1;
        }
        std::vector<std::string> Names() const {
            std::vector<std::string> out;
            for (auto& e : events)
                out.push_back(e.first);
            return out;
        }
    };
    // Records only what is raised after this call, so events from Begin's first frame are missed
    // if it is called later. A second call would log each event twice.
    void Listen() {
        using GC = loo::GameController;
        // Makes a handler for the events without arguments; those that carry values need their own
        // lambdas below. The name is kept as a pointer, which holds because string literals live
        // as long as the program.
        auto rec = [this](const char* n) {
            return [this, n] { log.events.emplace_back(n, eng::Time::FrameCount()); };
        };
        GC::startRunEvt.Add(rec("StartRun"));
        GC::playerPeeEvt.Add(rec("PlayerPee"));
        GC::finishEvent.Add(rec("Finish"));
        GC::winEvt.Add(rec("Win"));
        GC::loseEvt.Add(rec("Lose"));
        GC::stopEvt.Add(rec("Stop"));
        GC::resetEvt.Add(rec("Reset"));
        GC::playerAccidentEvt.Add(rec("PlayerAccident"));
        GC::endDrawEvt.Add(
            [this](eng::Vector2) { log.events.emplace_back("EndDraw", eng::Time::FrameCount()); });
        GC::activeToiletEvt.Add([this](loo::PlayerType, eng::Vector2) {
            log.events.emplace_back("ActiveToilet", eng::Time::FrameCount());
        });
        // Also keeps the path itself. Each new event overwrites lastPath, so it holds the latest
        // path whichever character it belongs to.
        GC::updatePathEvt.Add([this](loo::PlayerType, std::vector<eng::Vector3> p) {
            log.events.emplace_back("UpdatePath", eng::Time::FrameCount());
            lastPath = p;
        });
        GC::playerFightEvt.Add(
            [this](eng::Vector2) { log.events.emplace_back("PlayerFight", eng::Time::FrameCount()); });
    }

    std::unique_ptr<eng::HeadlessApp> app;
    eng::World* world = nullptr;
    eng::GameObject* level = nullptr;
    // Like board, null until Begin has run.
    eng::GameObject* fightEffect = nullptr;
    loo::SoundManager* sound = nullptr;
    loo::BoardManager* board = nullptr;
    Log log;
    std::vector<eng::Vector3> lastPath;
};

} // namespace test
