// looline-tool preview: a window in which a level designer plays levels with the mouse.

#include "app/Tool.hpp"
#include "app/ToolOptions.hpp"

#include "game/core/GameController.hpp"
#include "game/scenes/LevelStage.hpp"

#include "engine/app/WindowApp.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/core/Log.hpp"
#include "engine/ui/Text.hpp"

#include <climits>
#include <cstdio>

namespace loo::tools {

namespace {

/// Keys, the level label and the win / loss banner.
class PreviewState {
public:
    // The event handlers below capture this, so the object must stay at one address while the
    // events can fire; RunPreview keeps it behind a unique_ptr for that.
    PreviewState(eng::AssetStore& store, LevelStage& stage, int level)
        : m_store(store), m_stage(stage), m_level(level) {
        GameController::winEvt.Add([this] { Show("Level won!"); });
        // The text depends on m_fight, so the fight event has to arrive before the lose event of
        // the same attempt; otherwise the loss reads as an ordinary one.
        GameController::loseEvt.Add([this] { Show(m_fight ? "They fought!" : "Ouch! Try again"); });
        GameController::playerFightEvt.Add([this](eng::Vector2) { m_fight = true; });
    }

    bool Load(int level) {
        const int count = m_stage.LevelCount();
        // An empty stage is refused first, because the remainder by zero below would be undefined.
        if (count == 0)
            return false;
        // The index wraps at both ends. With 10 levels, -1 gives -1 % 10 = -1, then 9, the last
        // level; 10 gives 0. The second remainder brings a non-negative index back below count.
        m_level = ((level % count) + count) % count;
        // m_level has already moved when a load fails, so R tries the failed level again and N or
        // P goes on from it. The banner and label keep their old state.
        if (const eng::Status loaded = m_stage.LoadLevel(m_level); !loaded) {
            eng::Log::Error(loaded.ErrorText());
            return false;
        }
        m_fight = false;
        Hide();
        if (auto* label = Find("label"))
            label->SetText("Level " + std::to_string(m_level + 1) + " (" + m_stage.LevelName(m_level) + ")");
        return true;
    }

    // The chain handles at most one key a frame, R first. A failed Load is only logged here and
    // the window stays open, whereas in RunPreview it ends the tool.
    void OnFrame(eng::WindowApp& app) {
        if (eng::Input::KeyDown("R"))
            Load(m_level);
        else if (eng::Input::KeyDown("N") || eng::Input::KeyDown("Right"))
            Load(m_level + 1);
        else if (eng::Input::KeyDown("P") || eng::Input::KeyDown("Left"))
            Load(m_level - 1);
        else if (eng::Input::KeyDown("Escape") || eng::Input::KeyDown("Q"))
            app.RequestQuit();
    }

    // Call this before the first Load: until m_banner is set, Find gives null and Load skips the
    // label without an error.
    bool BuildBanner() {
        auto banner = m_store.Instantiate("preview/banner");
        if (!banner.Ok()) {
            eng::Log::Error(banner.ErrorText());
            return false;
        }
        m_banner = banner.Value();
        return true;
    }

private:
    // Gives null when the banner, the child at that path or its Text is absent, so callers test
    // the result before use.
    eng::Text* Find(const char* path) {
        eng::GameObject* banner = m_banner.Get();
        eng::Transform* t = banner ? banner->GetTransform().Find(path) : nullptr;
        return t ? t->GetGameObject().GetComponent<eng::Text>() : nullptr;
    }
    void Show(const std::string& title) {
        eng::GameObject* banner = m_banner.Get();
        if (eng::Transform* panel = banner ? banner->GetTransform().Find("panel") : nullptr)
            panel->GetGameObject().SetActive(true);
        if (auto* t = Find("panel/title"))
            t->SetText(title);
    }
    void Hide() {
        eng::GameObject* banner = m_banner.Get();
        if (eng::Transform* panel = banner ? banner->GetTransform().Find("panel") : nullptr)
            panel->GetGameObject().SetActive(false);
    }

    eng::AssetStore& m_store;
    LevelStage& m_stage;
    eng::Ref<eng::GameObject> m_banner;
    int m_level = 0;
    bool m_fight = false;
};

} // namespace

int RunPreview(ToolContext& context, const std::vector<std::string>& args) {
    eng::WindowAppOptions options;
    options.m_window.m_title = "Loo Line - level preview";
    std::vector<std::string> rest;
    if (const eng::Status parsed = eng::ParseWindowAppArgs(args, options, rest); !parsed) {
        std::fprintf(stderr, "looline-tool preview: %s\n", parsed.ErrorText().c_str());
        return 2;
    }
    int level = 0;
    if (!rest.empty()) {
        // The argument counts from 0 but the label from 1: with 10 levels, 12 wraps to index 2 and
        // shows as "Level 3".
        const auto parsed = ParseWholeOption("LEVEL", rest.front(), 0, INT_MAX, "a level number");
        if (!parsed) {
            std::fprintf(stderr, "looline-tool preview: %s\n", parsed.ErrorText().c_str());
            return 2;
        }
        level = static_cast<int>(*parsed); // at most INT_MAX
    }
    std::unique_ptr<PreviewState> state;
    // The callback must be in the options before the app is built, yet the state needs a stage
    // made after the window opens. It therefore captures the empty pointer by reference and does
    // nothing until that is filled.
    options.m_onFrame = [&state](eng::WindowApp& app) {
        if (state)
            state->OnFrame(app);
    };
    eng::WindowApp app(options);
    if (const eng::Status opened = app.Open(); !opened) {
        std::fprintf(stderr, "looline-tool preview: %s\n", opened.ErrorText().c_str());
        return 1;
    }
    app.GetWorld().GetSystem<eng::AudioSystem>().UseMixer();
    eng::Result<std::unique_ptr<LevelStage>> made = LevelStage::Create(*context.m_store);
    if (!made) {
        std::fprintf(stderr, "%s\n", made.ErrorText().c_str());
        return 1;
    }
    std::unique_ptr<LevelStage> stage = made.TakeValue();
    state = std::make_unique<PreviewState>(*context.m_store, *stage, level);
    if (!state->BuildBanner() || !state->Load(level))
        return 1;
    const int code = app.Run();
    // The state goes first because it holds a reference to the stage; the world is cleared once
    // both are gone.
    state.reset();
    stage.reset();
    app.GetWorld().Clear();
    return code;
}

} // namespace loo::tools
