/*
 * Draws a world-space character through the render system and compares the outcome with what the
 * skeleton reports about itself. The fixture sets up a camera; a test then installs a renderer,
 * adds a character, runs frames and inspects the result. A recording renderer gives vertices to
 * hold against the bounds and tint, a software renderer gives pixels to hold against known
 * colours. Pixel checks find an attachment by its slot and carry a point of it through the camera,
 * so they follow the current pose.
 */
#include "SkeletonTestSupport.hpp"

#include "engine/core/Camera.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/SdlRenderer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using eng::SkeletonAnimation;
using skeleton_test::AddCharacter;
using skeleton_test::Fields;

// Copies the match into out, so the result does not point into the list being walked. The returned
// pointer is just the address of out; null means that the slot shows nothing, and out is then left
// as it was.
const eng::DrawnAttachment* FindDrawn(const eng::Skeleton& skeleton, std::string_view slot,
                                      eng::DrawnAttachment& out) {
    for (const eng::DrawnAttachment& drawn : skeleton.VisibleAttachments()) {
        if (drawn.m_slot->Data().m_name == slot) {
            out = drawn;
            return &out;
        }
    }
    return nullptr;
}

class SkeletonDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // the software renderer needs no display; keep SDL from looking for one
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        auto* camera = m_world.CreateGameObject("camera")->AddComponent<eng::Camera>();
        // The orthographic size is half the view height, so the camera at y = 0.9 sees from y =
        // -0.2 to y = 2.0.
        camera->GetTransform().SetPosition({0, 0.9f, 0});
        camera->SetOrthographicSize(1.1f);
        camera->SetBackgroundColor(eng::Color::FromRgb(0xd8ecf5));
        m_camera = camera;
    }
    // The renderers are locals of the test bodies and already destroyed when this runs, so the
    // system must drop its pointer before m_app shuts down.
    void TearDown() override { m_world.GetSystem<eng::RenderSystem>().SetRenderer(nullptr); }

    /// Where a point of an attachment lands on a viewport of `viewport` pixels.
    eng::Vector2 PixelOf(const SkeletonAnimation& skeleton, const eng::DrawnAttachment& drawn,
                         eng::Vector2 local, eng::PixelSize viewport) const {
        float ppu = 1;
        const eng::Affine2 toScreen = eng::RenderSystem::CameraToScreen(*m_camera, viewport, ppu);
        // Read from right to left: attachment to skeleton space, skeleton to world, world to
        // pixels. The viewport must be the size of the surface being sampled, or the point lands
        // elsewhere.
        return (toScreen * skeleton.LocalToWorld2D() * drawn.m_world).TransformPoint(local);
    }

    eng::HeadlessApp m_app;
    // Refers into m_app, so it has to be declared after it.
    eng::World& m_world = m_app.GetWorld();
    eng::Camera* m_camera = nullptr;
};

// Splits 0xRRGGBB into channels, so 0xe8474a means 232, 71, 74, and lets each differ by up to 3.
// Alpha is not compared.
void ExpectColor(eng::Rgba8 actual, std::uint32_t rgb, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.r, (rgb >> 16) & 0xff, 3);
    EXPECT_NEAR(actual.g, (rgb >> 8) & 0xff, 3);
    EXPECT_NEAR(actual.b, rgb & 0xff, 3);
}

TEST_F(SkeletonDrawTest, DrawsInsideItsBoundsWithItsTint) {
    eng::NullRenderer null;
    // Has to be on before the frames run, since the checks read the recorded meshes afterwards.
    null.SetKeepMeshes(true);
    m_world.GetSystem<eng::RenderSystem>().SetRenderer(&null);
    SkeletonAnimation* hero = AddCharacter(m_world, {});
    hero->GetTransform().SetPosition({0.2f, 0.1f, 0});
    // Mirrored as well as moved, so bounds that ignored the flip or the position would not enclose
    // the vertices.
    hero->GetSkeleton().m_scaleX = -1;
    hero->m_color = {1, 1, 1, 0.5f};
    m_app.Frames(7);

    ASSERT_FALSE(null.FrameMeshes().empty());
    float ppu = 1;
    const eng::Affine2 toScreen = eng::RenderSystem::CameraToScreen(*m_camera, null.GetViewportSize(), ppu);
    const eng::Rect bounds = hero->GetBounds();
    // the anti-aliasing fringe reaches half a pixel past the outline
    const float fringe = 1.0f / ppu;
    float maxAlpha = 0;
    std::size_t vertices = 0;
    for (const eng::Mesh& mesh : null.FrameMeshes()) {
        for (const eng::Vertex& v : mesh.m_vertices) {
            // Vertices are recorded in pixels; the inverse takes them back to world units, where
            // the bounds are given.
            const eng::Vector2 world = toScreen.Inverse()->TransformPoint(v.m_pos);
            EXPECT_GE(world.x, bounds.x - fringe);
            EXPECT_LE(world.x, bounds.x + bounds.width + fringe);
            EXPECT_GE(world.y, bounds.y - fringe);
            EXPECT_LE(world.y, bounds.y + bounds.height + fringe);
            maxAlpha = std::max(maxAlpha, v.m_color.a);
            ++vertices;
        }
    }
    // Without a minimum, a nearly empty frame would pass the loop above with little or nothing
    // checked.
    EXPECT_GT(vertices, 100u);
    EXPECT_NEAR(maxAlpha, 0.5f, 1e-4f);
}

TEST_F(SkeletonDrawTest, RendersTheRunningCharacterInAComposedSkinToPng) {
    auto made = eng::SoftwareRenderer::Create({720, 960});
    ASSERT_TRUE(made) << made.ErrorText();
    std::unique_ptr<eng::SoftwareRenderer> surface = made.TakeValue();
    m_world.GetSystem<eng::RenderSystem>().SetRenderer(surface.get());

    Fields fields;
    fields.m_skin = "";
    SkeletonAnimation* hero = AddCharacter(m_world, fields);
    eng::Skeleton& skeleton = hero->GetSkeleton();
    eng::Skin outfit("red with hat");
    outfit.AddSkin(*skeleton.Data().FindSkin("red"));
    outfit.AddSkin(*skeleton.Data().FindSkin("hat"));
    // The order matters. The skin is moved into the skeleton first, the slots are then reset so
    // that their setup attachments come from it, and the animation is applied last because the
    // reset would otherwise wipe what it had set on the slots.
    skeleton.SetOwnedSkin(std::move(outfit));
    skeleton.SetSlotsToSetupPose();
    hero->GetAnimationState().Apply(skeleton);
    // early in the stride, where it reads best as running: arms swung out, legs scissoring past each other
    m_app.Frames(5);

    // The picture is for looking at; the colour checks below read the surface directly. A failed
    // save still fails the test.
    const std::string path = std::string(LOO_TEST_OUTPUT_DIR) + "/skeleton_run_red_hat.png";
    const eng::Status saved = surface->SavePng(path);
    ASSERT_TRUE(saved) << saved.ErrorText();
    const eng::Image image = surface->ReadPixels();
    ASSERT_FALSE(image.Empty());

    auto pixel = [&](std::string_view slot, eng::Vector2 local) {
        eng::DrawnAttachment drawn;
        EXPECT_NE(FindDrawn(skeleton, slot, drawn), nullptr) << slot;
        const eng::Vector2 p = PixelOf(*hero, drawn, local, surface->GetViewportSize());
        // The cast drops the fraction, which picks the pixel containing the point.
        return image.At(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    ExpectColor(pixel("body", {0.25f, 0.17f}), 0xe8474a, "red shirt beside the belly");
    ExpectColor(pixel("body", {0, 0.1f}), 0xffd3c9, "belly");
    ExpectColor(pixel("hat", {0, 0.84f}), 0x333a5c, "hat crown");
    ExpectColor(pixel("hat", {0.1f, 0.75f}), 0xffcc33, "hat band");
    ExpectColor(pixel("legL", {0, -0.15f}), 0xb8323a, "trousers");
    ExpectColor(pixel("eyes", {-0.13f, 0.40f}), 0xffffff, "white of the eye");
    ExpectColor(image.At(5, 5), 0xd8ecf5, "background");
}

TEST_F(SkeletonDrawTest, TheHurtFlashFillsTheWholeCharacter) {
    auto made = eng::SoftwareRenderer::Create({360, 480});
    ASSERT_TRUE(made) << made.ErrorText();
    std::unique_ptr<eng::SoftwareRenderer> surface = made.TakeValue();
    m_world.GetSystem<eng::RenderSystem>().SetRenderer(surface.get());
    SkeletonAnimation* hero = AddCharacter(m_world, {});

    eng::MaterialPropertyBlock block;
    // The block is read, changed and written back, so what the component already held goes along
    // with the new values.
    hero->GetPropertyBlock(block);
    block.SetColor(eng::MaterialPropertyBlock::kFillColor, eng::Color::White());
    // Phase 1 is the full fill: the parts sampled below must come out plain white, with nothing of
    // their own colours left.
    block.SetFloat(eng::MaterialPropertyBlock::kFillPhase, 1);
    hero->SetPropertyBlock(block);
    m_app.Frame();

    const eng::Image image = surface->ReadPixels();
    eng::DrawnAttachment drawn;
    for (const char* slot : {"body", "head", "legR"}) {
        ASSERT_NE(FindDrawn(hero->GetSkeleton(), slot, drawn), nullptr);
        // The slot is a char pointer, so it is compared through string_view; a plain == would
        // compare addresses. The head is sampled above its origin, the other two parts below
        // theirs.
        const eng::Vector2 p = PixelOf(*hero, drawn, {0, slot == std::string_view("head") ? 0.2f : -0.1f},
                                       surface->GetViewportSize());
        ExpectColor(image.At(static_cast<int>(p.x), static_cast<int>(p.y)), 0xffffff, slot);
    }
}

} // namespace
