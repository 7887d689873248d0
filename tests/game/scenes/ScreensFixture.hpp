#pragma once
// The real main scene from the content (its own fade overlay included), with the run-long services the
// loading scene would make and a recorder of the fade requests that says whether the screen is covered.

#include "support/GameFixture.hpp"

#include "tools/screens/ScreenRig.hpp"

#include "game/Game.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/core/MainController.hpp"
#include "game/gameplay/InputHandler.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/GameSceneManager.hpp"
#include "game/scenes/HomeScene.hpp"
#include "game/scenes/LevelLoader.hpp"
#include "game/ui/overlays/Overlays.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/World.hpp"

#include <memory>
#include <string>
#include <vector>

namespace test {

/// Records the fade requests; the main scene's own transition overlay does the fading.
class FadeStandIn : public eng::Component {
    LOO_COMPONENT(FadeStandIn, eng::Component)
public:
    /// Every request: isOpen, in order.
    std::vector<bool> m_requests;

    void Awake() override {
        m_subs.Add(loo::MainController::sceneTransitionEvent,
                   [this](bool isOpen, loo::GameCallback) { m_requests.push_back(isOpen); });
    }
    void OnDestroy() override { m_subs.Clear(); }
    /// The main scene's fade image is not clear (covering, covered, or being uncovered).
    bool Covered() const {
        auto* overlay = GetGameObject().GetWorld()->FindObjectOfType<loo::SceneTransition>();
        return overlay && overlay->m_fade && overlay->m_fade->GetAlpha() > 0;
    }
    static void Reflect(eng::TypeBuilder<FadeStandIn>&) {}

private:
    eng::Subscriptions m_subs;
};

class ScreensFixture : public GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        loo::RegisterEverything();
        loo::InputHandler::ClearAll();
        app = std::make_unique<eng::HeadlessApp>();
        world = &app->GetWorld();
        store = std::make_unique<eng::AssetStore>(
            loo::OpenContent(loo::DefaultContentDir(), loo::DefaultGeneratedDir()));
        auto made = loo::tools::CreateRunServices(*store);
        ASSERT_TRUE(made.Ok()) << made.ErrorText();
        eng::GameObject* overlay = world->CreateGameObject("fade");
        eng::DontDestroyOnLoad(overlay);
        fade = overlay->AddComponent<FadeStandIn>();
    }
    void TearDown() override {
        world->Clear();
        app.reset();
        loo::InputHandler::ClearAll();
        GameState::TearDown();
    }

    /// Loads the main scene; its scene manager opens the home screen on the next frames.
    void LoadMain() {
        auto loaded = loo::tools::LoadMainScene(*store);
        ASSERT_TRUE(loaded.Ok()) << loaded.ErrorText();
        manager = world->FindObjectOfType<loo::GameSceneManager>();
        loader = world->FindObjectOfType<loo::LevelLoader>();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(loader, nullptr);
    }
    /// Runs until the screen of that type is shown and revealed (its music playing), or fails.
    void RunUntilShown(loo::SceneType type) {
        ASSERT_TRUE(app->RunUntil([&] { return Revealed(type); }, 600)) << "the screen was never revealed";
    }
    bool Revealed(loo::SceneType type) const {
        const std::string music = type == loo::SceneType::Game ? "sounds/music_game" : "sounds/music_home";
        return Current(type) && MusicName() == music && !fade->Covered();
    }
    bool Current(loo::SceneType type) const {
        eng::GameObject* screen = manager->m_currentScene.Get();
        if (!screen)
            return false;
        return type == loo::SceneType::Game ? screen->GetComponent<loo::GameScene>() != nullptr
                                            : screen->GetComponent<loo::HomeScene>() != nullptr;
    }
    /// The clip of the music now playing, "" for none.
    std::string MusicName() const {
        loo::SoundManager* sound = loo::SoundManager::s_api.Get();
        eng::AudioSource* music = sound ? sound->CurrentMusic() : nullptr;
        return music && music->GetClip() ? music->GetClip()->Name() : "";
    }
    /// Screens alive now (being destroyed counts as gone).
    int ScreensAlive() const {
        int n = 0;
        for (auto* c : world->FindObjectsOfType<loo::HomeScene>())
            n += c->GetGameObject().IsPendingDestroy() ? 0 : 1;
        for (auto* c : world->FindObjectsOfType<loo::GameScene>())
            n += c->GetGameObject().IsPendingDestroy() ? 0 : 1;
        return n;
    }
    std::string LabelOf(eng::Ref<eng::Text> label) const { return label ? label->GetText() : "<no label>"; }
    std::string LevelName() const {
        eng::GameObject* level = loader->m_levelObj.Get();
        return level ? level->GetName() : "";
    }

    std::unique_ptr<eng::HeadlessApp> app;
    eng::World* world = nullptr;
    std::unique_ptr<eng::AssetStore> store;
    FadeStandIn* fade = nullptr;
    loo::GameSceneManager* manager = nullptr;
    loo::LevelLoader* loader = nullptr;
};

} // namespace test
