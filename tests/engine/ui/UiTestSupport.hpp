#pragma once
// A headless world for UI tests: a portrait screen (1080 x 1920 unless a test says otherwise), builders for
// canvases and rectangles, taps and drags fed through Input, and the system font.

#include "engine/app/HeadlessApp.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/ui/Ui.hpp"
#include "tests/support/LogCapture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test {

inline constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu";
inline constexpr const char* kFontFile = "DejaVuSans.ttf";

struct RectSpec {
    eng::Vector2 m_anchorMin{0.5f, 0.5f};
    eng::Vector2 m_anchorMax{0.5f, 0.5f};
    eng::Vector2 m_pivot{0.5f, 0.5f};
    eng::Vector2 m_position{};
    eng::Vector2 m_size{100, 100};
};

class UiWorld : public ::testing::Test {
protected:
    explicit UiWorld(int width = 1080, int height = 1920) : m_app(1.0f / 60.0f, width, height) {
        eng::RegisterUiTypes();
        eng::RegisterUiAssets();
    }

    eng::World& World() { return m_app.GetWorld(); }
    eng::UiInputSystem& UiSystem() { return World().GetSystem<eng::UiInputSystem>(); }

    eng::Canvas* MakeCanvas(const char* name, int sortingOrder = 0) {
        eng::GameObject* go = World().CreateGameObject(name);
        auto* canvas = go->AddComponent<eng::Canvas>();
        canvas->SetSortingOrder(sortingOrder);
        return canvas;
    }

    static eng::RectTransform* MakeRect(const char* name, eng::GameObject& parent,
                                        const RectSpec& spec = {}) {
        eng::GameObject* go = parent.GetWorld()->CreateGameObject(name, &parent.GetTransform());
        auto* rt = go->AddComponent<eng::RectTransform>();
        rt->SetAnchors(spec.m_anchorMin, spec.m_anchorMax);
        rt->SetPivot(spec.m_pivot);
        rt->SetAnchoredPosition(spec.m_position);
        rt->SetSizeDelta(spec.m_size);
        return rt;
    }
    static eng::RectTransform* MakeRect(const char* name, eng::Component& parent, const RectSpec& spec = {}) {
        return MakeRect(name, parent.GetGameObject(), spec);
    }

    /// A button with an image, centred at `center` (canvas units of a 1080-wide canvas).
    eng::Button* MakeButton(const char* name, eng::GameObject& parent, eng::Vector2 position,
                            eng::Vector2 size = {300, 120}) {
        eng::RectTransform* rt =
            MakeRect(name, parent, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size});
        rt->GetGameObject().AddComponent<eng::UiImage>();
        return rt->GetGameObject().AddComponent<eng::Button>();
    }

    /// A full-screen image with raycastTarget on and alpha 0.
    eng::UiImage* MakeBlocker(const char* name, eng::GameObject& parent) {
        eng::RectTransform* rt = MakeRect(name, parent, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}});
        auto* image = rt->GetGameObject().AddComponent<eng::UiImage>();
        image->SetColor(eng::Color(0, 0, 0, 0));
        return image;
    }

    /// Down, a frame, up, a frame: a click in two frames.
    void Tap(eng::Vector2 screen) {
        m_app.PointerDownScreen(screen);
        m_app.Frame();
        m_app.PointerUpScreen(screen);
        m_app.Frame();
    }
    /// Down at `from`, moves in `steps` frames to `to`, up at `to`.
    void Drag(eng::Vector2 from, eng::Vector2 to, int steps = 8) {
        m_app.PointerDownScreen(from);
        m_app.Frame();
        for (int i = 1; i <= steps; ++i) {
            m_app.PointerMoveScreen(
                eng::Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
            m_app.Frame();
        }
        m_app.PointerUpScreen(to);
        m_app.Frame();
    }

    /// The system font through the asset store, as content would load it.
    std::shared_ptr<const eng::Font> LoadFont() {
        if (!m_fonts)
            m_fonts = std::make_unique<eng::AssetStore>(std::filesystem::path(kFontFolder));
        auto font = m_fonts->LoadAsset<eng::Font>(kFontFile);
        EXPECT_TRUE(font.Ok()) << font.ErrorText();
        return font ? font.Value() : nullptr;
    }

    eng::HeadlessApp m_app;
    std::unique_ptr<eng::AssetStore> m_fonts;
};

} // namespace test
