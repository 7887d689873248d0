// Layout: RectTransform rectangles from anchors, pivots and sizes, the canvas scale, and the Transform's
// scale and rotation about the pivot.

#include "UiTestSupport.hpp"

#include <cmath>

using namespace eng;

namespace {

// Checks RectTransform layout against rectangles worked out by hand, with y growing upwards. One
// table of cases runs through three fixtures that differ in screen size: at the reference size
// canvas units and pixels match, on the taller phone the anchors receive the extra height, and at
// half size the canvas rectangles stay while the pixels halve. The other layout tests cover
// nesting, the Transform's scale, rotation and position, and a rectangle without a canvas. The
// CanvasScale tests try the unit-to-pixel factor by itself.
void ExpectRect(Rect actual, Rect expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

// The spec is written as lower anchor, upper anchor, pivot, position and size. The size is added
// to the span between the anchors, so it is the full size where the anchors coincide and a
// negative margin where they stretch.
struct LayoutCase {
    const char* m_name;
    test::RectSpec m_spec;
    /// Canvas rect on the 1080 x 1920 reference screen and on a taller 1080 x 2340 phone.
    Rect m_onReference;
    Rect m_onTallPhone;
};

// For the first case the anchor point is (540, 960); the offset moves the pivot to (640, 910), and
// half of 200 x 100 taken off gives the corner (540, 860). For the stretched case 1080 - 40 leaves
// a width of 1040, with 20 on either side.
const LayoutCase kCases[] = {
    {"centred, offset",
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, -50}, {200, 100}},
     {540, 860, 200, 100},
     {540, 1070, 200, 100}},
    {"stretched with a margin",
     {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-40, -40}},
     {20, 20, 1040, 1880},
     {20, 20, 1040, 2300}},
    {"top-left corner",
     {{0, 1}, {0, 1}, {0, 1}, {30, -30}, {300, 120}},
     {30, 1770, 300, 120},
     {30, 2190, 300, 120}},
    {"bottom bar", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 50}, {-100, 200}}, {50, 50, 980, 200}, {50, 50, 980, 200}},
    {"right edge, pivot right",
     {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-10, 0}, {50, 80}},
     {1020, 920, 50, 80},
     {1020, 1130, 50, 80}},
};

class LayoutOnReference : public test::UiWorld {};

class LayoutOnTallPhone : public test::UiWorld {
protected:
    LayoutOnTallPhone() : UiWorld(1080, 2340) {}
};

class LayoutOnHalfSize : public test::UiWorld {
protected:
    LayoutOnHalfSize() : UiWorld(540, 960) {}
};

} // namespace

TEST_F(LayoutOnReference, PlacesRectanglesByAnchorsPivotAndSize) {
    Canvas* canvas = MakeCanvas("UI");
    for (const LayoutCase& c : kCases) {
        RectTransform* rt = MakeRect(c.m_name, *canvas, c.m_spec);
        ExpectRect(rt->GetCanvasRect(), c.m_onReference, c.m_name);
        // One canvas unit is one pixel at the reference size, so both rectangles must agree with
        // the same expected values.
        ExpectRect(rt->GetScreenRect(), c.m_onReference, c.m_name);
    }
}

TEST_F(LayoutOnTallPhone, KeepsTheReferenceWidthAndGivesTheExtraHeightToTheAnchors) {
    Canvas* canvas = MakeCanvas("UI");
    // The width ratio is 1080 / 1080 = 1 and the height ratio 2340 / 1920 is about 1.22. The
    // smaller one wins, which leaves the canvas 1080 wide and 2340 units high.
    EXPECT_FLOAT_EQ(canvas->ScaleFactorFor(canvas->GetPixelSize()), 1.0f);
    for (const LayoutCase& c : kCases) {
        RectTransform* rt = MakeRect(c.m_name, *canvas, c.m_spec);
        ExpectRect(rt->GetCanvasRect(), c.m_onTallPhone, c.m_name);
    }
}

TEST_F(LayoutOnHalfSize, ScalesCanvasUnitsToPixels) {
    Canvas* canvas = MakeCanvas("UI");
    for (const LayoutCase& c : kCases) {
        RectTransform* rt = MakeRect(c.m_name, *canvas, c.m_spec);
        // Layout in canvas units must not notice the smaller screen; only the conversion to pixels
        // below does.
        ExpectRect(rt->GetCanvasRect(), c.m_onReference, c.m_name);
        const Rect r = c.m_onReference;
        ExpectRect(rt->GetScreenRect(), {r.x / 2, r.y / 2, r.width / 2, r.height / 2}, c.m_name);
    }
}

TEST_F(LayoutOnReference, LaysChildrenOutInTheirParentsRectangle) {
    Canvas* canvas = MakeCanvas("UI");
    RectTransform* panel = MakeRect("panel", *canvas, {{0, 1}, {0, 1}, {0, 1}, {30, -30}, {300, 120}});
    // The panel covers (30, 1770) to (330, 1890). The icon's anchor is the middle of its right
    // edge, (330, 1830); 10 to the left is the pivot at x = 320, and a width of 50 ending there
    // starts at 270.
    RectTransform* icon = MakeRect("icon", *panel, {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-10, 0}, {50, 50}});
    // Zero size with spread anchors takes exactly the anchored part: the left half of the panel,
    // 150 of its 300.
    RectTransform* fill = MakeRect("fill", *panel, {{0, 0}, {0.5f, 1}, {0, 0}, {}, {}});
    ExpectRect(icon->GetCanvasRect(), {270, 1805, 50, 50}, "icon");
    ExpectRect(fill->GetCanvasRect(), {30, 1770, 150, 120}, "fill");
    // the local rect has its origin at the pivot
    ExpectRect(icon->GetRect(), {-50, -25, 50, 50}, "icon local");
}

TEST_F(LayoutOnReference, ScalesAndRotatesAboutThePivotWithTheTransform) {
    Canvas* canvas = MakeCanvas("UI");
    RectTransform* popup =
        MakeRect("popup", *canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0, 0}, {400, 200}});
    // Unscaled, the badge is centred on the popup's top-right corner, (200, 200) away from the
    // popup's pivot at (540, 960). Half scale brings that to (100, 100), so the centre lands on
    // (640, 1060) and the 20 x 20 rectangle starts at (630, 1050).
    RectTransform* badge = MakeRect("badge", *popup, {{1, 1}, {1, 1}, {0.5f, 0.5f}, {}, {40, 40}});
    popup->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    // the pivot (bottom centre) stays put; the child shrinks with its parent
    ExpectRect(popup->GetCanvasRect(), {440, 960, 200, 100}, "scaled popup");
    ExpectRect(badge->GetCanvasRect(), {630, 1050, 20, 20}, "badge of the scaled popup");

    // Scale goes back to 1 first, so that the rotation is checked on the full 400 x 200 popup.
    popup->GetTransform().SetLocalScale({1, 1, 1});
    EXPECT_TRUE(popup->ContainsScreenPoint({600, 1000}));
    popup->GetTransform().SetLocalEulerAngles({0, 0, 90});
    // a quarter turn counter-clockwise about the bottom centre: the popup now lies left of its pivot
    ExpectRect(popup->GetCanvasRect(), {340, 760, 200, 400}, "rotated popup");
    EXPECT_FALSE(popup->ContainsScreenPoint({600, 1000}));
    // Relative to the pivot this point is (-50, -150). Turned back by 90 degrees it is (-150, 50),
    // inside the popup's local 400 x 200. The unrotated popup would miss it, since it starts at y
    // = 960.
    EXPECT_TRUE(popup->ContainsScreenPoint({490, 810}));
}

TEST_F(LayoutOnReference, AddsTheTransformsLocalPositionSoPositionTweensMoveUi) {
    Canvas* canvas = MakeCanvas("UI");
    RectTransform* rt =
        MakeRect("panel", *canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}});
    // Without the local position the panel would start at y = 910; the -300 comes on top of the
    // anchored position and does not replace it.
    rt->GetTransform().SetLocalPosition({0, -300, 0});
    ExpectRect(rt->GetCanvasRect(), {490, 610, 100, 100}, "moved panel");
}

TEST_F(LayoutOnReference, HasNoLayoutOutsideACanvas) {
    GameObject* loose = World().CreateGameObject("loose");
    // No ancestor carries a Canvas, so there is nothing to lay out against: the layout is an empty
    // optional, and a hit test answers false.
    auto* rt = loose->AddComponent<RectTransform>();
    EXPECT_FALSE(rt->GetLayout().has_value());
    EXPECT_EQ(rt->GetCanvas(), nullptr);
    EXPECT_FALSE(rt->ContainsScreenPoint({0, 0}));
}

TEST(CanvasScale, FollowsTheScaleMode) {
    struct Case {
        CanvasScaleMode m_mode;
        Vector2 m_pixels;
        float m_scale;
    };
    // Expand takes the smaller of the two ratios to 1080 x 1920, so the whole reference area fits:
    // 1440 x 1920 gives min(1.33, 1) = 1. The match modes follow one axis and ignore the other.
    const Case cases[] = {
        {CanvasScaleMode::Expand, {1080, 1920}, 1.0f},
        {CanvasScaleMode::Expand, {540, 960}, 0.5f},
        {CanvasScaleMode::Expand, {1080, 2340}, 1.0f},
        {CanvasScaleMode::Expand, {1440, 1920}, 1.0f},
        {CanvasScaleMode::MatchWidth, {1440, 1920}, 4.0f / 3.0f},
        {CanvasScaleMode::MatchHeight, {1080, 2340}, 2340.0f / 1920.0f},
    };
    HeadlessApp app;
    GameObject* go = app.GetWorld().CreateGameObject("UI");
    auto* canvas = go->AddComponent<Canvas>();
    for (const Case& c : cases) {
        canvas->SetScaleMode(c.m_mode);
        // The pixel size is passed in, so the cases need no resizing of the app's screen.
        EXPECT_FLOAT_EQ(canvas->ScaleFactorFor(c.m_pixels), c.m_scale) << c.m_pixels.x << "x" << c.m_pixels.y;
    }
}

TEST(CanvasScale, WarnsAboutAnUnusableReferenceAndLaysOutForTheDefault) {
    // The capture starts before the canvas exists, so a warning from any of the later steps is
    // caught.
    test::LogCapture log;
    HeadlessApp app;
    auto tree = std::make_unique<GameObject>("UI");
    auto* canvas = tree->AddComponent<Canvas>();
    // The bad size is set while the tree is still outside the world, so the canvas already carries
    // it when the world adopts the tree.
    canvas->SetReferenceResolution({0, 1920});
    app.GetWorld().Adopt(std::move(tree));
    EXPECT_TRUE(log.Contains("UI: Canvas reference resolution (0, 1920) is not a positive size"));
    // Half of 1080 x 1920 gives 0.5, which shows that the default reference is used in place of
    // the zero width.
    EXPECT_FLOAT_EQ(canvas->ScaleFactorFor({540, 960}), 0.5f);
}
