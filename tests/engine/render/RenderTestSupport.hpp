#pragma once
// A small headless world for render tests: a 90x160 screen (8 pixels per world unit at orthographic size 10),
// a main camera at the origin, sprite builders, and a software renderer that needs no display.

#include "engine/app/HeadlessApp.hpp"
#include "engine/render/Render.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace test {

inline constexpr int kWidth = 90;
inline constexpr int kHeight = 160;
inline constexpr float kPixelsPerUnit = 8; // 160 pixels over 2 * 10 units

/// A solid square of side `side` centred on the sprite's origin, no outline.
inline std::shared_ptr<const eng::VectorSprite> Square(eng::Color color, float side = 2) {
    auto sprite = std::make_shared<eng::VectorSprite>();
    eng::Shape s;
    s.m_kind = eng::ShapeKind::Polygon;
    const float h = side / 2;
    s.m_points = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    s.m_fill = color;
    sprite->m_shapes = {s};
    sprite->m_bounds = eng::ComputeBounds(sprite->m_shapes);
    return sprite;
}

/// A polygon sprite covering the local rectangle.
inline std::shared_ptr<const eng::VectorSprite> RectSprite(eng::Rect r,
                                                           eng::Color color = eng::Color::White()) {
    auto sprite = std::make_shared<eng::VectorSprite>();
    eng::Shape s;
    s.m_kind = eng::ShapeKind::Polygon;
    s.m_points = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    s.m_fill = color;
    sprite->m_shapes = {s};
    sprite->m_bounds = eng::ComputeBounds(sprite->m_shapes);
    return sprite;
}

inline constexpr eng::Color kBackground = eng::Color::FromRgb(0x204060);
inline constexpr eng::Rgba8 kBackground8{0x20, 0x40, 0x60, 0xff};
inline constexpr eng::Rgba8 kRed8{255, 0, 0, 255};
inline constexpr eng::Rgba8 kGreen8{0, 255, 0, 255};
inline constexpr eng::Rgba8 kBlue8{0, 0, 255, 255};
inline constexpr eng::Rgba8 kWhite8{255, 255, 255, 255};

/// Channels within `tolerance` steps: SDL's software blending rounds down a step or two where edges overlap.
inline ::testing::AssertionResult Near(eng::Rgba8 actual, eng::Rgba8 expected, int tolerance = 6) {
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a)) {
        return ::testing::AssertionFailure()
               << "rgba(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", "
               << int(actual.a) << ") is not near rgba(" << int(expected.r) << ", " << int(expected.g) << ", "
               << int(expected.b) << ", " << int(expected.a) << ")";
    }
    return ::testing::AssertionSuccess();
}

class RenderWorld : public ::testing::Test {
protected:
    RenderWorld() : m_app(1.0f / 60.0f, kWidth, kHeight) {
        // software surfaces need no display; the dummy driver keeps any window test off the real screen
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        eng::GameObject* cam = World().CreateGameObject("Main Camera");
        cam->SetTag("MainCamera");
        m_camera = cam->AddComponent<eng::Camera>();
        m_camera->SetBackgroundColor(kBackground);
    }

    eng::World& World() { return m_app.GetWorld(); }
    eng::RenderSystem& System() { return World().GetSystem<eng::RenderSystem>(); }

    eng::SpriteRenderer* AddSprite(const char* name, std::shared_ptr<const eng::VectorSprite> sprite,
                                   eng::Vector2 at = {}, eng::Transform* parent = nullptr) {
        eng::GameObject* go = World().CreateGameObject(name, parent);
        go->GetTransform().SetPosition(at);
        auto* r = go->AddComponent<eng::SpriteRenderer>();
        r->SetSprite(std::move(sprite));
        return r;
    }

    /// Attaches a fresh software renderer of the test screen's size, runs one frame and returns its pixels.
    eng::Image RenderFrame() {
        if (!m_surface) {
            auto made = eng::SoftwareRenderer::Create({kWidth, kHeight});
            EXPECT_TRUE(made) << made.ErrorText();
            if (!made)
                return {};
            m_surface = made.TakeValue();
        }
        System().SetRenderer(m_surface.get());
        m_app.Frame();
        System().SetRenderer(nullptr);
        return m_surface->ReadPixels();
    }

    /// The pixel under a world point.
    static eng::Rgba8 PixelAt(const eng::Image& image, eng::Vector2 world) {
        const int x = static_cast<int>(world.x * kPixelsPerUnit + kWidth / 2.0f);
        const int y = static_cast<int>(world.y * kPixelsPerUnit + kHeight / 2.0f);
        return image.At(x, y);
    }

    eng::HeadlessApp m_app;
    eng::Camera* m_camera = nullptr;
    std::unique_ptr<eng::SoftwareRenderer> m_surface;
};

} // namespace test

namespace eng {
inline void PrintTo(const Rgba8& c, std::ostream* os) {
    *os << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "rect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
} // namespace eng
