/*
 * Checks characters drawn as UI: how they fit their rectangle, fade, keep time during a pause and
 * stack with other elements. The fixture owns an application with one canvas; a test adds graphics
 * beneath it, runs frames and then measures recorded vertices, samples rendered pixels or queries
 * the animation state. Measurements take in whatever the frame drew, so those tests keep a single
 * visible character on screen. The renderer is a local of the test and is detached in the
 * fixture's destructor.
 */
#include "SkeletonTestSupport.hpp"

#include "engine/core/Camera.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/SdlRenderer.hpp"
#include "engine/skeleton/SkeletonGraphic.hpp"
#include "engine/ui/Ui.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using eng::SkeletonGraphic;
using skeleton_test::Character;
using skeleton_test::Fields;
using test::LogCapture;

/// Extents of every vertex drawn in the frame, in viewport pixels, and the largest alpha.
struct Drawn {
    // The extents start inside out, so the first vertex replaces both corners. If nothing was
    // drawn they stay that way, so m_vertices has to be checked before they are used.
    eng::Vector2 m_lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    // lowest() and not min(), which for a float is the smallest positive value and would be wrong
    // for negative coordinates.
    eng::Vector2 m_hi{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    float m_maxAlpha = 0;
    // Lets a test see that a tint without green removed that channel from every vertex.
    float m_maxGreen = 0;
    std::size_t m_vertices = 0;
};

// Needs a renderer that was told to keep its meshes. It does not tell objects apart: two
// characters in a frame would give one combined extent.
Drawn Measure(const eng::NullRenderer& renderer) {
    Drawn d;
    for (const eng::Mesh& mesh : renderer.FrameMeshes()) {
        for (const eng::Vertex& v : mesh.m_vertices) {
            d.m_lo = {std::min(d.m_lo.x, v.m_pos.x), std::min(d.m_lo.y, v.m_pos.y)};
            d.m_hi = {std::max(d.m_hi.x, v.m_pos.x), std::max(d.m_hi.y, v.m_pos.y)};
            d.m_maxAlpha = std::max(d.m_maxAlpha, v.m_color.a);
            d.m_maxGreen = std::max(d.m_maxGreen, v.m_color.g);
            ++d.m_vertices;
        }
    }
    return d;
}

// The tolerance is 3 steps of 255 in each channel and alpha is ignored. As an example, 0x3cb371 is
// compared as 60, 179, 113.
void ExpectColor(eng::Rgba8 actual, std::uint32_t rgb, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.r, (rgb >> 16) & 0xff, 3);
    EXPECT_NEAR(actual.g, (rgb >> 8) & 0xff, 3);
    EXPECT_NEAR(actual.b, rgb & 0xff, 3);
}

class SkeletonGraphicTest : public ::testing::Test {
protected:
    // The member initialisers have already run here, so m_world can be used, and the canvas exists
    // before a test adds a graphic to it.
    SkeletonGraphicTest() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        m_canvas = m_world.CreateGameObject("canvas");
        m_canvas->AddComponent<eng::Canvas>();
    }
    // Runs after the test body, when its renderer is gone, but before m_app is destroyed, so the
    // system can still be told to let go of the pointer.
    ~SkeletonGraphicTest() override { m_world.GetSystem<eng::RenderSystem>().SetRenderer(nullptr); }

    /// A UI rectangle of `size` canvas units centred `center` units from its parent's centre.
    static eng::RectTransform* AddRect(eng::GameObject& object, eng::Vector2 center, eng::Vector2 size) {
        auto* rect = object.AddComponent<eng::RectTransform>();
        rect->SetAnchoredPosition(center);
        rect->SetSizeDelta(size);
        return rect;
    }

    /// A UI character filled in while detached, then adopted under `parent`, as a template does.
    SkeletonGraphic* AddGraphic(eng::GameObject& parent, const Fields& fields, eng::Vector2 center,
                                eng::Vector2 size, const char* name = "character") {
        auto object = std::make_unique<eng::GameObject>(name);
        AddRect(*object, center, size);
        // Every field is filled in before Adopt, because the skeleton is built at Awake from the
        // values found then.
        auto* graphic = object->AddComponent<SkeletonGraphic>();
        graphic->m_skeletonData = Character();
        graphic->m_initialSkin = fields.m_skin;
        graphic->m_startingAnimation = fields.m_animation;
        graphic->m_startingLoop = fields.m_loop;
        graphic->m_timeScale = fields.m_timeScale;
        graphic->m_unscaledTime = fields.m_unscaledTime;
        // Ownership moves to the world. The object itself stays where it is in memory, so the
        // component pointer returned below remains valid until the object is destroyed.
        m_world.Adopt(std::move(object), &parent.GetTransform());
        return graphic;
    }

    // A time scale of 0 holds "idle" at its first pose, so sizes and sample points do not depend
    // on how many frames have run.
    static Fields StandingStill() {
        Fields fields;
        fields.m_animation = "idle";
        fields.m_timeScale = 0;
        return fields;
    }

    eng::HeadlessApp m_app;
    // Bound to m_app, so it must stay declared after it.
    eng::World& m_world = m_app.GetWorld();
    eng::GameObject* m_canvas = nullptr;
};

TEST_F(SkeletonGraphicTest, FitsTheCharacterInsideItsRectAndCentresIt) {
    struct Case {
        const char* m_name;
        eng::Vector2 m_size;
        bool m_flipped;
    };
    const Case cases[] = {
        {"narrow box: the width limits", {300, 600}, false},
        {"wide box: the height limits", {600, 300}, false},
        {"facing left in a narrow box", {300, 600}, true},
    };
    eng::NullRenderer null;
    null.SetKeepMeshes(true);
    m_world.GetSystem<eng::RenderSystem>().SetRenderer(&null);
    // The recorded viewport has its centre at (540, 960), and one canvas unit is one pixel there.
    // The offset (100, -50) is added without a change of sign, giving (640, 910).
    const eng::Vector2 centre{540 + 100, 960 - 50};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        SkeletonGraphic* graphic = AddGraphic(*m_canvas, StandingStill(), {100, -50}, c.m_size);
        // Flipped after Awake has built the skeleton, so the fit must hold for a mirrored
        // character too.
        graphic->GetSkeleton().m_scaleX = c.m_flipped ? -1.0f : 1.0f;
        m_app.Frame();

        const Drawn d = Measure(null);
        ASSERT_GT(d.m_vertices, 100u);
        // the anti-aliasing fringe reaches half a pixel past the outline
        const float fringe = 1;
        // For the 300 by 600 box this allows x from 489 to 791, which is 640 plus or minus 150
        // with one pixel to spare; the other three edges work the same way.
        EXPECT_GE(d.m_lo.x, centre.x - c.m_size.x / 2 - fringe);
        EXPECT_LE(d.m_hi.x, centre.x + c.m_size.x / 2 + fringe);
        EXPECT_GE(d.m_lo.y, centre.y - c.m_size.y / 2 - fringe);
        EXPECT_LE(d.m_hi.y, centre.y + c.m_size.y / 2 + fringe);
        // The middle of the drawn extents must be the middle of the box, which catches a character
        // that fits but leans to one side.
        EXPECT_NEAR((d.m_lo.x + d.m_hi.x) / 2, centre.x, fringe);
        EXPECT_NEAR((d.m_lo.y + d.m_hi.y) / 2, centre.y, fringe);
        // touching the rect on the axis that limits the scale
        const float width = d.m_hi.x - d.m_lo.x, height = d.m_hi.y - d.m_lo.y;
        // Relies on the character's width being between half and twice its height: only then does
        // the width limit it in the 300 by 600 box and the height in the 600 by 300 one. The
        // tolerance is doubled because both edges carry a fringe.
        if (c.m_size.x < c.m_size.y)
            EXPECT_NEAR(width, c.m_size.x, 2 * fringe);
        else
            EXPECT_NEAR(height, c.m_size.y, 2 * fringe);
        // The extra frame lets the removal take effect, so the next case does not measure this
        // character along with its own.
        eng::Destroy(&graphic->GetGameObject());
        m_app.Frame();
    }
}

TEST_F(SkeletonGraphicTest, FadesWithItsColourAndTheCanvasGroupsAboveIt) {
    eng::NullRenderer null;
    null.SetKeepMeshes(true);
    m_world.GetSystem<eng::RenderSystem>().SetRenderer(&null);
    eng::GameObject* popup = m_world.CreateGameObject("popup", &m_canvas->GetTransform());
    AddRect(*popup, {}, {800, 800});
    // The group sits on the parent, not on the character, so its alpha has to be inherited.
    popup->AddComponent<eng::CanvasGroup>()->SetAlpha(0.5f);
    SkeletonGraphic* graphic = AddGraphic(*popup, StandingStill(), {}, {400, 600});
    graphic->SetColor({1, 0, 1, 0.5f});
    m_app.Frame();

    const Drawn d = Measure(null);
    ASSERT_GT(d.m_vertices, 100u);
    // The two factors multiply: 0.5 from the group times 0.5 from the colour. Green is multiplied
    // by 0 and so must vanish exactly.
    EXPECT_NEAR(d.m_maxAlpha, 0.25f, 1e-4f);
    EXPECT_EQ(d.m_maxGreen, 0);

    popup->GetComponent<eng::CanvasGroup>()->SetAlpha(0);
    m_app.Frame();
    // A fully faded character must add no vertices at all, not merely transparent ones.
    EXPECT_EQ(Measure(null).m_vertices, 0u);
}

TEST_F(SkeletonGraphicTest, AnimatesOnRealTimeWhileTheGameIsPaused) {
    // The time scale is global, so it would leak into later tests; the guard puts it back however
    // the body ends.
    skeleton_test::TimeScaleGuard restore;
    eng::Time::SetTimeScale(0);
    Fields popup;
    popup.m_animation = "win";
    popup.m_unscaledTime = true;
    // Both characters differ only in their clock, so a difference in progress can come from
    // nothing else.
    Fields board = popup;
    board.m_unscaledTime = false;
    SkeletonGraphic* inPopup = AddGraphic(*m_canvas, popup, {0, 300}, {300, 400}, "popup character");
    SkeletonGraphic* onBoard = AddGraphic(*m_canvas, board, {0, -300}, {300, 400}, "board character");
    int completions = 0;
    // Counts into a local by reference, which holds because frames run only inside this test body.
    inPopup->GetAnimationState().m_onComplete.Add([&](const eng::TrackEntry&) { ++completions; });

    m_app.Frames(10);
    // Ten frames of 1/60 s are about 0.167 s of real time. The board character's time is
    // multiplied by 0 and must not move at all.
    EXPECT_NEAR(inPopup->GetAnimationState().GetCurrent()->AnimationTime(), 10.0f / 60.0f, 1e-5f);
    EXPECT_EQ(onBoard->GetAnimationState().GetCurrent()->AnimationTime(), 0);
    // "win" loops every 0.8 s
    m_app.Frames(45);
    // 55 frames are about 0.917 s: past the first loop end at 0.8 s (48 frames) and short of the
    // second at 1.6 s (96 frames), hence exactly one.
    EXPECT_EQ(completions, 1);

    // Started just before the refused call, so the count covers that call alone.
    LogCapture log;
    EXPECT_FALSE(inPopup->SetAnimation("moonwalk", true));
    EXPECT_EQ(log.Count({"popup character", "moonwalk"}), 1);
    // A refused name must leave the component usable: the next valid one plays.
    EXPECT_TRUE(inPopup->SetAnimation("idle", true));
    EXPECT_EQ(inPopup->GetAnimationState().GetCurrent()->GetAnimation().m_name, "idle");
}

TEST_F(SkeletonGraphicTest, DrawsInTheCanvasOrderAboveTheWorld) {
    auto made = eng::SoftwareRenderer::Create({540, 960});
    ASSERT_TRUE(made) << made.ErrorText();
    std::unique_ptr<eng::SoftwareRenderer> surface = made.TakeValue();
    m_world.GetSystem<eng::RenderSystem>().SetRenderer(surface.get());
    // Matches the surface, so that positions in the canvas can be turned into pixels of the image.
    m_canvas->GetComponent<eng::Canvas>()->SetPixelSize(eng::Vector2{540, 960});

    // the world: a blue character low on the left, half of it where the panel will be
    auto* camera = m_world.CreateGameObject("camera")->AddComponent<eng::Camera>();
    camera->SetBackgroundColor(eng::Color::FromRgb(0x8fd3ff));
    // Half the view height: 6 world units cover 960 pixels, or 160 pixels per unit.
    camera->SetOrthographicSize(3);
    auto world = std::make_unique<eng::GameObject>("world character");
    auto* walker = world->AddComponent<eng::SkeletonAnimation>();
    walker->m_skeletonData = Character();
    walker->m_initialSkin = "blue";
    walker->m_startingAnimation = "idle";
    walker->m_timeScale = 0;
    // x = -0.9 lands at pixel 270 - 144 = 126. The panel is 600 units wide and starts at pixel
    // 120, so its edge crosses the character: shirt points 0.25 units to either side fall near 86,
    // in the open, and 166, behind the panel.
    world->GetTransform().SetPosition({-0.9f, -2.2f, 0});
    m_world.Adopt(std::move(world));

    // the UI: a panel, the red character inside it, then a badge over the character's shirt
    eng::GameObject* panel = m_world.CreateGameObject("panel", &m_canvas->GetTransform());
    AddRect(*panel, {0, 0}, {600, 1400});
    auto* panelImage = panel->AddComponent<eng::UiImage>();
    panelImage->SetColor(eng::Color::FromRgb(0xfff4d6));
    panelImage->SetCornerRadius(40);
    SkeletonGraphic* hero = AddGraphic(*panel, StandingStill(), {0, 0}, {500, 800}, "hero");
    eng::Skeleton& skeleton = hero->GetSkeleton();
    eng::Skin outfit("red with hat");
    outfit.AddSkin(*skeleton.Data().FindSkin("red"));
    outfit.AddSkin(*skeleton.Data().FindSkin("hat"));
    // The skin goes in before the slots are reset, so their attachments are taken from it, and the
    // animation is applied on top of the reset slots.
    skeleton.SetOwnedSkin(std::move(outfit));
    skeleton.SetSlotsToSetupPose();
    hero->GetAnimationState().Apply(skeleton);
    // Comes last, once the hat belongs to the skin, and before SkeletonToLocal is asked where the
    // shirt lies.
    hero->RefitToSkin();

    // points of the shirt, beside the belly, in the hero's local space: canvas units from the canvas centre
    auto bodyPoint = [](eng::Skeleton& s, eng::Vector2 local) {
        for (const eng::DrawnAttachment& d : s.VisibleAttachments())
            if (d.m_slot->Data().m_name == "body")
                return d.m_world.TransformPoint(local);
        // ASSERT cannot be used in a lambda returning a value, so the failure is recorded and the
        // origin returned.
        ADD_FAILURE() << "no body";
        return eng::Vector2{};
    };
    // Panel and hero are both centred on the canvas, so the hero's local points also serve as
    // positions relative to the canvas centre. That is what allows shirtRight to place the badge,
    // whose parent is the canvas.
    const eng::Affine2 heroToLocal =
        *hero->SkeletonToLocal(hero->GetComponent<eng::RectTransform>()->GetRect());
    const eng::Vector2 shirtLeft = heroToLocal.TransformPoint(bodyPoint(skeleton, {-0.25f, 0.17f}));
    const eng::Vector2 shirtRight = heroToLocal.TransformPoint(bodyPoint(skeleton, {0.25f, 0.17f}));
    // Created after the panel under the same parent, which makes it the later sibling and so the
    // one drawn on top of the panel and its contents.
    eng::GameObject* badge = m_world.CreateGameObject("badge", &m_canvas->GetTransform());
    AddRect(*badge, shirtRight, {80, 80});
    auto* badgeImage = badge->AddComponent<eng::UiImage>();
    badgeImage->SetColor(eng::Color::FromRgb(0x3cb371));
    // Half the side length, so the square becomes a disc with the sampled point at its centre.
    badgeImage->SetCornerRadius(40);
    m_app.Frame();

    const std::string path = std::string(LOO_TEST_OUTPUT_DIR) + "/skeleton_graphic_in_panel.png";
    const eng::Status saved = surface->SavePng(path);
    ASSERT_TRUE(saved) << saved.ErrorText();
    const eng::Image image = surface->ReadPixels();
    ASSERT_FALSE(image.Empty());

    // canvas units are half a pixel here (a 1080-wide reference on a 540-wide viewport)
    auto ui = [&](eng::Vector2 canvasUnits) {
        // The viewport centre is (270, 480). The point (-260, 600) becomes pixel (140, 780),
        // inside the panel but outside the hero's rectangle, which spans x 145 to 395 and y 280 to
        // 680.
        return image.At(static_cast<int>(270 + canvasUnits.x / 2), static_cast<int>(480 + canvasUnits.y / 2));
    };
    float ppu = 1;
    const eng::Affine2 worldToScreen =
        eng::RenderSystem::CameraToScreen(*camera, surface->GetViewportSize(), ppu);
    auto scene = [&](eng::Vector2 local) {
        // Unlike ui, this goes through the camera, since the walker lives in the world and not in
        // the canvas.
        const eng::Vector2 p = (worldToScreen * walker->LocalToWorld2D())
                                   .TransformPoint(bodyPoint(walker->GetSkeleton(), local));
        return image.At(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    ExpectColor(ui(shirtLeft), 0xe8474a, "the UI character's shirt, over its panel");
    ExpectColor(ui(shirtRight), 0x3cb371, "the badge, a later sibling, over the character");
    ExpectColor(ui({-260, 600}), 0xfff4d6, "the panel above the character");
    // Two points of the same shirt on either side of the panel's edge: one shows the character,
    // the other the panel covering it.
    ExpectColor(scene({-0.25f, 0.17f}), 0x3f7de0, "the world character's shirt left of the panel");
    ExpectColor(scene({0.25f, 0.17f}), 0xfff4d6, "the panel over the world character");
    ExpectColor(image.At(3, 3), 0x8fd3ff, "the world's background");
}

} // namespace
