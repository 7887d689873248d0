// A small screen drawn with the software renderer: a popup over a screen, with a panel, a title, stars, a
// progress bar, a round timer, a toggle, an input field, a scrolled list and buttons. The pixels checked
// here are the ones a player would notice first; the PNG is kept for looking at.

#include "UiTestSupport.hpp"

#include "engine/render/RenderSystem.hpp"
#include "engine/render/SdlRenderer.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

using namespace eng;

namespace {

// Builds a home screen and a popup from the UI components, holds one button down and draws the
// result without a window, once to a PNG and once to a surface whose pixels are checked. The
// fixture's helpers create the widgets, and Build assembles them in drawing order, since later
// siblings cover earlier ones. The screen is half the 1080 x 1920 reference, so canvas units are
// twice the pixels, and both count y from the bottom. The checked pixel positions follow from the
// numbers in Build, so moving a widget there can mean moving its check.
constexpr int kWidth = 540;
constexpr int kHeight = 960;

// These colours are shared by the drawing and the pixel checks, so changing one here keeps both in
// step.
constexpr Color kSky = Color::FromRgb(0x6ec8ff);
constexpr Color kPanel = Color::FromRgb(0xfff6e4);
constexpr Color kGreen = Color::FromRgb(0x4cc94f);
constexpr Color kRed = Color::FromRgb(0xff6b5a);

// Ten corners, 36 degrees apart, alternate between radius 1 and 0.45, which gives five points. The
// first lies at 90 degrees, (0, 1), so the star stands upright; the second, at 126 degrees, is
// about (-0.26, 0.36).
std::shared_ptr<const VectorSprite> StarSprite() {
    auto sprite = std::make_shared<VectorSprite>();
    Shape s;
    s.m_kind = ShapeKind::Polygon;
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 == 0 ? 1.0f : 0.45f;
        const float a = (90.0f + 36.0f * static_cast<float>(i)) * kDeg2Rad;
        s.m_points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    s.m_fill = Color::FromRgb(0xffd23c);
    s.m_outline = Color::FromRgb(0xe08a1c);
    s.m_outlineWidth = 0.1f;
    sprite->m_shapes = {s};
    // The bounds are derived from the shapes, so they have to be computed after the shapes are in
    // place.
    sprite->m_bounds = ComputeBounds(sprite->m_shapes);
    return sprite;
}

std::shared_ptr<const VectorSprite> CheckSprite() {
    auto sprite = std::make_shared<VectorSprite>();
    Shape s;
    s.m_kind = ShapeKind::Polyline;
    // An open line of three points in sprite units: down to the low corner, then up to the longer
    // arm on the right.
    s.m_points = {{-0.6f, 0.0f}, {-0.15f, -0.45f}, {0.65f, 0.5f}};
    s.m_strokeWidth = 0.28f;
    s.m_fill = Color::FromRgb(0x2f9e44);
    sprite->m_shapes = {s};
    sprite->m_bounds = ComputeBounds(sprite->m_shapes);
    return sprite;
}

class ScreenShot : public test::UiWorld {
protected:
    // The dummy driver lets SDL run on a machine without a display; the last argument replaces a
    // value that is already set. This has to happen before a test creates a renderer. The font is
    // loaded once and shared by the labels.
    ScreenShot() : UiWorld(kWidth, kHeight) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        m_font = LoadFont();
    }

    // The radius is in canvas units, like the spec. Half the height gives round ends, as on the
    // 130 high buttons with radius 65, and on a square it gives a circle.
    UiImage* Panel(const char* name, GameObject& parent, const test::RectSpec& spec, Color color,
                   float radius) {
        RectTransform* rt = MakeRect(name, parent, spec);
        auto* image = rt->GetGameObject().AddComponent<UiImage>();
        image->SetColor(color);
        image->SetCornerRadius(radius);
        return image;
    }
    Text* Label(const char* name, GameObject& parent, const test::RectSpec& spec, const std::string& text,
                float size, Color color) {
        RectTransform* rt = MakeRect(name, parent, spec);
        auto* t = rt->GetGameObject().AddComponent<Text>();
        t->SetFont(m_font);
        t->SetText(text);
        t->SetFontSize(size);
        t->SetColor(color);
        // Labels lie over the faces of buttons and fields. With raycasts off they let the pointer
        // through to the image below.
        t->SetRaycastTarget(false);
        return t;
    }
    // The button component goes on the same object as the face, with the label as a child, so
    // pressing shrinks both together. The shade colours the drop shadow and the label's outline
    // alike.
    Button* GameButton(const char* name, GameObject& parent, Vector2 position, Color color, Color shade,
                       const std::string& label) {
        UiImage* image =
            Panel(name, parent, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, {360, 130}}, color, 65);
        image->SetShadowColor(shade);
        image->SetShadowOffset({0, -12});
        image->SetOutlineColor(Color(1, 1, 1, 0.9f));
        image->SetOutlineWidth(6);
        // The label stretches over the whole face and sits 4 units higher.
        Text* text = Label("label", image->GetGameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 4}, {}}, label,
                           56, Color::White());
        text->SetOutlineColor(shade);
        text->SetOutlineWidth(4);
        return image->GetGameObject().AddComponent<Button>();
    }

    /// The screen below and the popup above it.
    void Build() {
        // ---- the home screen, drawn first
        Canvas* screen = MakeCanvas("Screen", 0);
        GameObject& s = screen->GetGameObject();
        // Anchors at opposite corners with zero size fill the canvas, so the sky covers the screen
        // at any size.
        Panel("sky", s, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}}, kSky, 0);
        UiImage* pill = Panel("level pill", s, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -60}, {420, 110}},
                              Color::FromRgb(0x2b6fd6), 55);
        pill->SetShadowColor(Color::FromRgb(0x1d4c99));
        Label("level", pill->GetGameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}}, "Level 12", 60,
              Color::White());

        // ---- the popup, above everything
        Canvas* popup = MakeCanvas("Popup", 10);
        GameObject& p = popup->GetGameObject();
        // Created first in the popup canvas, so it dims the home screen but not the panel that
        // follows.
        MakeBlocker("dim", p)->SetColor(Color(0, 0, 0, 0.45f));
        // The panel's centre is (540, 940) in canvas units, so it covers x 90 to 990 and y 240 to
        // 1640, which is 45 to 495 and 120 to 820 in pixels. The children placed below are
        // anchored to this rectangle.
        UiImage* panel =
            Panel("panel", p, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -20}, {900, 1400}}, kPanel, 70);
        panel->SetOutlineColor(Color::FromRgb(0xf0b44c));
        panel->SetOutlineWidth(10);
        panel->SetShadowColor(Color(0, 0, 0, 0.25f));
        panel->SetShadowOffset({0, -18});
        GameObject& pn = panel->GetGameObject();

        // A centred pivot on the panel's top edge makes the ribbon straddle it: y 1565 to 1715, or
        // about 783 to 857 in pixels. The search for title pixels relies on this place.
        UiImage* ribbon = Panel("ribbon", pn, {{0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {760, 150}},
                                Color::FromRgb(0xff8a3d), 40);
        ribbon->SetShadowColor(Color::FromRgb(0xc75a1c));
        Text* title = Label("title", ribbon->GetGameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 6}, {}},
                            "Level Complete!", 72, Color::White());
        title->SetOutlineColor(Color::FromRgb(0x9c3d0a));
        title->SetOutlineWidth(5);
        title->SetShadowColor(Color(0, 0, 0, 0.3f));
        title->SetShadowOffset({0, -6});

        const auto star = StarSprite();
        const float starX[3] = {-220, 0, 220};
        const float starY[3] = {-230, -200, -230};
        // The middle star is larger and 30 units higher. The outer ones lean outwards: a positive
        // angle turns counter-clockwise, so the left one gets +12 degrees and the right one -12.
        for (int i = 0; i < 3; ++i) {
            RectTransform* rt = MakeRect("star", pn,
                                         {{0.5f, 1},
                                          {0.5f, 1},
                                          {0.5f, 0.5f},
                                          {starX[i], starY[i]},
                                          {i == 1 ? 200.0f : 160.0f, i == 1 ? 200.0f : 160.0f}});
            auto* image = rt->GetGameObject().AddComponent<UiImage>();
            image->SetSprite(star);
            image->SetPreserveAspect(true);
            rt->GetTransform().SetLocalEulerAngles({0, 0, i == 0 ? 12.0f : i == 2 ? -12.0f : 0.0f});
        }

        // progress towards the next chest
        UiImage* track = Panel("track", pn, {{0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -360}, {700, 56}},
                               Color::FromRgb(0xe6d6bb), 28);
        // The size of -12 leaves 6 units of the track visible on every side. The height becomes
        // 44, so radius 22 keeps the ends round.
        UiImage* bar = Panel("bar", track->GetGameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-12, -12}},
                             Color::FromRgb(0x35c3ff), 22);
        bar->SetImageType(ImageType::Filled);
        // 13 of 20 is 0.65. The fill method stays at its horizontal default, so the bar shows 0.65
        // * 688, about 447 units from the left.
        bar->SetFillAmount(0.65f);
        Label("progress", track->GetGameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}}, "13 / 20", 36,
              Color::FromRgb(0x33405a));

        // a round timer and a sound toggle on one row
        UiImage* dial =
            Panel("timer back", pn, {{0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {-250, -500}, {130, 130}},
                  Color::FromRgb(0xe6d6bb), 65);
        UiImage* timer = Panel("timer", dial->GetGameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-16, -16}},
                               Color::FromRgb(0xff6b5a), 57);
        timer->SetImageType(ImageType::Filled);
        timer->SetFillMethod(FillMethod::Radial360);
        // The sweep starts straight up and runs clockwise, so 0.7 covers 252 degrees and leaves
        // the upper left open.
        timer->SetFillAmount(0.7f);

        UiImage* box = Panel("sound", pn, {{0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {-40, -500}, {110, 110}},
                             Color::White(), 24);
        box->SetOutlineColor(Color::FromRgb(0xb9a27c));
        box->SetOutlineWidth(6);
        RectTransform* checkRect = MakeRect("check", *box, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-20, -20}});
        auto* check = checkRect->GetGameObject().AddComponent<UiImage>();
        check->SetSprite(CheckSprite());
        check->SetPreserveAspect(true);
        auto* toggle = box->GetGameObject().AddComponent<Toggle>();
        toggle->SetGraphic(check);
        toggle->SetIsOn(true);
        Text* soundLabel = Label("sound label", pn, {{0.5f, 1}, {0.5f, 1}, {0, 0.5f}, {30, -500}, {300, 110}},
                                 "Sound", 48, Color::FromRgb(0x33405a));
        soundLabel->SetAlignment(TextAnchor::MiddleLeft);

        // a name field, empty so that its placeholder shows
        UiImage* field = Panel("name field", pn, {{0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -650}, {700, 110}},
                               Color::White(), 30);
        field->SetOutlineColor(Color::FromRgb(0xb9a27c));
        field->SetOutlineWidth(5);
        Text* typed = Label("text", field->GetGameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-60, 0}}, "",
                            44, Color::FromRgb(0x33405a));
        typed->SetAlignment(TextAnchor::MiddleLeft);
        // The placeholder has the same rectangle, size and alignment as the typed text, so the
        // hint stands where the typing will appear.
        Text* hint =
            Label("placeholder", field->GetGameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-60, 0}},
                  "Your name", 44, Color::FromRgb(0xa79e90));
        hint->SetAlignment(TextAnchor::MiddleLeft);
        auto* input = field->GetGameObject().AddComponent<InputField>();
        input->SetTextComponent(typed);
        input->SetPlaceholder(hint);

        // a short scrolled list of rewards, its third row cut by the viewport
        UiImage* list = Panel("rewards", pn, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -730}, {700, 300}},
                              Color::FromRgb(0xf1e4cc), 24);
        // Kept so that the test can find the viewport's edge after Build.
        m_list = &list->GetGameObject();
        // Four rows at a pitch of 110 plus a last gap of 10 make 450 units, more than the 300 of
        // the viewport. The top pivot and anchors make the list begin at its first row.
        RectTransform* content =
            MakeRect("content", *list, {{0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 4 * 110 + 10}});
        auto* scroll = list->GetGameObject().AddComponent<ScrollRect>();
        scroll->SetContent(content);
        const char* rows[4] = {"+50 coins", "Hint x1", "New toilet skin", "Mystery box"};
        // Row i starts 10 + 110 * i below the top and is 100 high. The third spans 230 to 330, so
        // the viewport's edge at 300 cuts it, and the fourth starts at 340, wholly outside.
        for (int i = 0; i < 4; ++i) {
            UiImage* row =
                Panel("row", content->GetGameObject(),
                      {{0, 1}, {1, 1}, {0.5f, 1}, {0, -10.0f - 110.0f * static_cast<float>(i)}, {-20, 100}},
                      i % 2 == 0 ? Color::White() : Color::FromRgb(0xfffbf2), 18);
            Text* t = Label("row label", row->GetGameObject(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-40, 0}},
                            rows[i], 40, Color::FromRgb(0x33405a));
            t->SetAlignment(TextAnchor::MiddleLeft);
        }

        // the buttons: the left one is held down to show its pressed look
        GameButton("home", pn, {-200, -500}, kRed, Color::FromRgb(0xc23c30), "Home");
        GameButton("next", pn, {200, -500}, kGreen, Color::FromRgb(0x2f8f33), "Next");
    }

    std::shared_ptr<const Font> m_font;
    // Points to an object in the world and does not own it; null until Build has run.
    GameObject* m_list = nullptr;
};

// Sums the differences of red, green and blue and leaves alpha out. The small limits in the checks
// allow for rounding in the blending.
int Distance(Rgba8 a, Rgba8 b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The colour expected where a translucent layer lies on an opaque one. The top's alpha is the
// blend weight and is then set to 1, so the result stays opaque. Black at 0.45 over the sky keeps
// 0.55 of each channel, about (61, 110, 140).
Rgba8 Over(Color top, Color bottom) {
    return ToRgba8(Color::Lerp(bottom, top.WithAlpha(1), top.a));
}

} // namespace

TEST_F(ScreenShot, DrawsAPopupOverAScreenThatAPlayerCanRead) {
    Build();
    // hold the Home button down so that the shot shows the pressed look
    m_app.PointerDownScreen({170, 220});
    // Twenty frames give the press time to reach its full tint and scale before the picture is
    // taken.
    m_app.Frames(20);

    // The variable chooses where the PNG goes; without it the picture lands in the temporary
    // directory. The check comes first because a path must not be built from a null pointer.
    const std::filesystem::path path = std::getenv("LOO_UI_SHOT")
                                           ? std::filesystem::path(std::getenv("LOO_UI_SHOT"))
                                           : std::filesystem::temp_directory_path() / "looline-ui-shot.png";
    const Status written = RenderSceneToPng(World(), path.string(), kWidth, kHeight);
    // A failed write ends the test here, with the reason in its message.
    ASSERT_TRUE(written) << written.ErrorText();
    std::cout << "UI shot: " << path << "\n";

    // read the same frame back to check it
    Result<std::unique_ptr<SoftwareRenderer>> made = SoftwareRenderer::Create({kWidth, kHeight});
    ASSERT_TRUE(made) << made.ErrorText();
    // The surface is owned by this function, while the render system gets a bare pointer to it.
    std::unique_ptr<SoftwareRenderer> surface = made.TakeValue();
    RenderSystem& render = World().GetSystem<RenderSystem>();
    render.SetRenderer(surface.get());
    render.Render();
    const Image shot = surface->ReadPixels();
    // The world outlives the surface, so the pointer is taken back before the surface goes. Doing
    // it ahead of the next assertion covers an early return as well.
    render.SetRenderer(nullptr);
    ASSERT_EQ(shot.m_width, kWidth);

    // the screen shows dimmed around the popup
    EXPECT_LE(Distance(shot.At(5, 500), Over(Color(0, 0, 0, 0.45f), kSky)), 6);
    // the panel
    EXPECT_LE(Distance(shot.At(60, 480), ToRgba8(kPanel)), 6);
    // the Next button's face beside its label, and the held Home button darker than its colour
    EXPECT_LE(Distance(shot.At(295, 220), ToRgba8(kGreen)), 8);
    // Pixel x = 95 is 15 pixels inside the button's unpressed left edge at 80, clear of the label.
    // The full colour has red at 255, so the held button must be below 235.
    const Rgba8 home = shot.At(95, 220);
    EXPECT_LT(home.r, ToRgba8(kRed).r - 20);

    // the title has white letters and dark outline pixels inside the ribbon
    int white = 0, outline = 0;
    // The area lies within the ribbon, clear of its rounded ends. The limits on dark pixels accept
    // the title's outline (156, 61, 10) but not the ribbon's own colour, whose red is 255.
    for (int y = 800; y < 845; ++y) {
        for (int x = 100; x < 440; ++x) {
            const Rgba8 p = shot.At(x, y);
            white += p.r > 240 && p.g > 240 && p.b > 240;
            outline += p.r < 170 && p.g < 90 && p.b < 40;
        }
    }
    // Both counts are lower limits out of 340 * 45 = 15300 pixels, so small differences in the
    // glyphs' edges do not matter.
    EXPECT_GT(white, 400);
    EXPECT_GT(outline, 400);

    // the list clips its third row: just below the viewport lies the panel again, not a row
    const Rect view = m_list->GetComponent<RectTransform>()->GetScreenRect();
    // The viewport's lower edge is at pixel y = 305, so this reads (125, 302). Unclipped, the
    // third row would reach down to 290 and cover that point with its white face.
    const Rgba8 below = shot.At(static_cast<int>(view.x + 30), static_cast<int>(view.y) - 3);
    EXPECT_LE(Distance(below, ToRgba8(kPanel)), 6);
    // Releasing in the corner ends the press away from Home, and the extra frame lets the UI take
    // in the release before the fixture is torn down.
    m_app.PointerUpScreen({0, 0});
    m_app.Frame();
}
