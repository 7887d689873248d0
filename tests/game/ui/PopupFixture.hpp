#pragma once
// The popups as the game builds them: the real templates of content/popups instantiated into a headless
// World, over a configuration of three boss skins (robot at 10 points, dino at 30, ghost at 60) and the
// character skins 1 to 3. Hub requests are recorded, not served, unless a test adds the popup manager.

#include "support/GameFixture.hpp"

#include "game/Game.hpp"
#include "game/core/MainController.hpp"
#include "game/data/ConfigLoader.hpp"
#include "game/data/MainModel.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/skeleton/SkeletonGraphic.hpp"
#include "engine/ui/Ui.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test {

class PopupFixture : public GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        loo::RegisterEverything();
        store = std::make_unique<eng::AssetStore>(
            loo::OpenContent(loo::DefaultContentDir(), loo::DefaultGeneratedDir()));
        app = std::make_unique<eng::HeadlessApp>();
        world = &app->GetWorld();
        loo::MainController::LoadConfig();
        eng::GameObject* holder = world->CreateGameObject("config");
        holder->SetActive(false);
        config = holder->AddComponent<loo::ConfigLoader>();
        config->config.progressSkin = {{"robot", 10}, {"dino", 30}, {"ghost", 60}};
        config->config.skinsBoy = {"1", "3"};
        config->config.skinsGirl = {"2"};
        holder->SetActive(true);
        loo::MainController::openPopupEvent.Add(
            [this](loo::PopupType type, bool) { opened.push_back(type); });
        loo::MainController::closePopupEvent.Add([this](loo::PopupType type) { closed.push_back(type); });
        loo::MainController::noticeEvent.Add([this](std::string message) { notices.push_back(message); });
    }
    void TearDown() override {
        world->Clear();
        app.reset();
        store.reset();
        GameState::TearDown();
    }

    /// A copy of the popup template `popups/<name>`, as the manager makes it.
    eng::GameObject* Open(const std::string& name) {
        auto made = store->Instantiate("popups/" + name);
        EXPECT_TRUE(made.Ok()) << made.ErrorText();
        return made ? *made : nullptr;
    }
    template <class T> T* Popup(eng::GameObject* root) { return root ? root->GetComponent<T>() : nullptr; }
    static eng::GameObject* Child(eng::GameObject* root, const std::string& path) {
        eng::Transform* t = root ? root->GetTransform().Find(path) : nullptr;
        return t ? &t->GetGameObject() : nullptr;
    }
    static eng::Button* ButtonAt(eng::GameObject* root, const std::string& path) {
        eng::GameObject* o = Child(root, path);
        return o ? o->GetComponent<eng::Button>() : nullptr;
    }
    /// The items of a list, in order.
    static std::vector<eng::GameObject*> Items(eng::GameObject* root, const std::string& listPath) {
        std::vector<eng::GameObject*> out;
        eng::GameObject* content = Child(root, listPath + "/content");
        if (content)
            for (auto& c : content->GetChildren())
                if (!c->IsPendingDestroy())
                    out.push_back(c.get());
        return out;
    }
    int Count(loo::PopupType type) const {
        int n = 0;
        for (auto t : opened)
            n += t == type;
        return n;
    }

    std::unique_ptr<eng::AssetStore> store;
    std::unique_ptr<eng::HeadlessApp> app;
    eng::World* world = nullptr;
    loo::ConfigLoader* config = nullptr;
    std::vector<loo::PopupType> opened, closed;
    std::vector<std::string> notices;
};

/// Whether the skeleton wears the named skin (its head is that skin's).
inline bool Wears(eng::SkeletonGraphic& skeleton, const std::string& skin) {
    if (!skeleton.HasSkeleton())
        return false;
    const eng::SkeletonData& data = skeleton.GetSkeleton().Data();
    const eng::Skin* named = data.FindSkin(skin);
    const eng::Skin* worn = skeleton.GetSkeleton().GetSkin();
    const int head = data.FindSlotIndex("head");
    return named && worn && named->GetAttachment(head, "head") &&
           worn->GetAttachment(head, "head") == named->GetAttachment(head, "head");
}

/// The look of a boss item: what a player can tell from it.
struct BossLook {
    bool tappable;
    bool badgeOrGet;
    bool coloured;
    bool operator==(const BossLook&) const = default;
};

inline BossLook LookOf(eng::GameObject* item, const char* extra) {
    auto* icon = item->GetTransform().Find("icon")->GetGameObject().GetComponent<eng::SkeletonGraphic>();
    const bool coloured = icon->GetColor().r == 1 && icon->m_timeScale == 1;
    return {item->GetComponent<eng::Button>()->GetInteractable(),
            item->GetTransform().Find(extra)->GetGameObject().IsActiveSelf(), coloured};
}

inline std::ostream& operator<<(std::ostream& os, const BossLook& l) {
    return os << "{tappable " << l.tappable << ", badge/get " << l.badgeOrGet << ", coloured " << l.coloured
              << "}";
}

} // namespace test
