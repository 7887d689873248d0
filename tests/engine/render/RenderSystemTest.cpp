/*
 * Exercises the render system through the RenderWorld fixture: draw order, placement, colour,
 * batching, overlays, visibility callbacks, the main camera and screenshots. Tests about
 * appearance change the scene, call RenderFrame and read pixels back. Tests about how work is
 * submitted attach a NullRenderer, advance the app a frame and inspect its counts. The visibility
 * tests attach no renderer of their own and read callbacks or IsVisible instead. For the pixel
 * numbers, one world unit is 8 pixels, the world origin sits at (45, 80) in the frame, and
 * Image::At counts rows from the bottom.
 */
#include "tests/engine/render/RenderTestSupport.hpp"

#include <SDL_image.h>

#include <filesystem>

namespace {

using namespace eng;
using test::kBackground8;
using test::kBlue8;
using test::kGreen8;
using test::kRed8;
using test::kWhite8;
using test::RenderWorld;

// ---- draw order ------------------------------------------------------------------------------------------

struct OrderCase {
    // The first sprite comes earlier in the hierarchy, so it loses every tie and can only be on
    // top through a higher layer or order.
    const char* m_name;
    int m_firstLayer, m_firstOrder, m_secondLayer, m_secondOrder;
    bool m_firstOnTop;
};

TEST_F(RenderWorld, OverlappingSpritesDrawByLayerThenOrderThenHierarchy) {
    const OrderCase cases[] = {
        {"equal: the later object in the hierarchy is on top", 0, 0, 0, 0, false},
        {"a higher order is on top", 0, 1, 0, 0, true},
        {"a higher layer beats any order", 1, -50, 0, 50, true},
        {"a lower layer is below", -1, 0, 0, 0, false},
    };
    SpriteRenderer* first = AddSprite("first", test::Square(Color::FromRgb(0xff0000)));
    SpriteRenderer* second = AddSprite("second", test::Square(Color::FromRgb(0x00ff00)));
    // The two sprites are reused, so each case sets all four values and nothing carries over from
    // the case before.
    for (const OrderCase& c : cases) {
        first->SetSortingLayer(c.m_firstLayer);
        first->SetSortingOrder(c.m_firstOrder);
        second->SetSortingLayer(c.m_secondLayer);
        second->SetSortingOrder(c.m_secondOrder);
        Image image = RenderFrame();
        ASSERT_FALSE(image.Empty());
        EXPECT_EQ(PixelAt(image, {0, 0}), c.m_firstOnTop ? kRed8 : kGreen8) << c.m_name;
    }
}

TEST_F(RenderWorld, AChildSortsAfterItsParentWhenLayerAndOrderAreEqual) {
    SpriteRenderer* parent = AddSprite("parent", test::Square(Color::FromRgb(0xff0000)));
    AddSprite("child", test::Square(Color::FromRgb(0x0000ff)), {}, &parent->GetTransform());
    AddSprite("before", test::Square(Color::FromRgb(0x00ff00)));
    // hierarchy order is parent, child, then the next root: the green root is drawn last
    EXPECT_EQ(PixelAt(RenderFrame(), {0, 0}), kGreen8);
    // Moving the parent last takes its child along: the order becomes green, red, blue, and the
    // child ends up on top.
    parent->GetGameObject().GetTransform().SetAsLastSibling();
    EXPECT_EQ(PixelAt(RenderFrame(), {0, 0}), kBlue8);
}

TEST_F(RenderWorld, DisabledRenderersAndInactiveObjectsDrawNothing) {
    SpriteRenderer* r = AddSprite("square", test::Square(Color::FromRgb(0xff0000)));
    EXPECT_EQ(PixelAt(RenderFrame(), {0, 0}), kRed8);
    r->SetEnabled(false);
    EXPECT_EQ(PixelAt(RenderFrame(), {0, 0}), kBackground8);
    // The renderer is switched back on first, so the last check can only pass because the object
    // is inactive.
    r->SetEnabled(true);
    r->GetGameObject().SetActive(false);
    EXPECT_EQ(PixelAt(RenderFrame(), {0, 0}), kBackground8);
}

// ---- placement on screen ---------------------------------------------------------------------------------

TEST_F(RenderWorld, ASpriteLandsWhereTheCameraSaysAndYPointsUp) {
    // a unit square above and right of the centre: pixels x 53..61, y 96..104 from the bottom
    AddSprite("square", test::RectSprite({1, 2, 1, 1}, Color::FromRgb(0xff0000)));
    Image image = RenderFrame();
    EXPECT_EQ(image.At(57, 100), kRed8);
    EXPECT_EQ(image.At(57, 60), kBackground8) << "mirrored below the centre: y would be flipped";
    EXPECT_EQ(image.At(50, 100), kBackground8);
    EXPECT_EQ(image.At(64, 100), kBackground8);
    // the camera moving right moves the picture left
    m_camera->GetTransform().SetPosition({1, 0, 0});
    image = RenderFrame();
    // One unit is 8 pixels, so the square now spans x 45..53. Column 49 is its middle, and 57, the
    // old middle, is empty.
    EXPECT_EQ(image.At(49, 100), kRed8);
    EXPECT_EQ(image.At(57, 100), kBackground8);
}

TEST_F(RenderWorld, ALineDrawsItsColourAlongItsPointsAndNowhereElse) {
    auto* line = World().CreateGameObject("line")->AddComponent<LineRenderer>();
    // y = 2 is pixel row 96; half the width (0.5) is 4 pixels
    line->SetPositions(std::vector<Vector3>{{-3, 2}, {3, 2}});
    // The line covers rows 92..100. Its ends are at x 21 and 69, and a round cap of radius 4
    // reaches 73, so the sample at 75 below is just outside.
    line->SetWidth(1);
    line->SetColor(Color::FromRgb(0xff0000));
    Image image = RenderFrame();
    for (int x : {25, 45, 65})
        EXPECT_EQ(image.At(x, 96), kRed8) << "on the line at x " << x;
    EXPECT_EQ(image.At(45, 98), kRed8) << "inside the width";
    EXPECT_EQ(image.At(45, 102), kBackground8) << "beyond the width";
    EXPECT_EQ(image.At(45, 90), kBackground8) << "beyond the width below";
    EXPECT_EQ(image.At(45, 64), kBackground8) << "where a y-down flip would put it";
    EXPECT_EQ(image.At(75, 96), kBackground8) << "past the round cap";
}

TEST_F(RenderWorld, ALineRunsFromItsStartColourToItsEndColour) {
    auto* line = World().CreateGameObject("line")->AddComponent<LineRenderer>();
    line->SetPositions(std::vector<Vector3>{{-4, 0}, {4, 0}});
    line->SetWidth(1);
    line->SetStartColor(Color::FromRgb(0xff0000));
    line->SetEndColor(Color::FromRgb(0x0000ff));
    Image image = RenderFrame();
    // The line runs from x 13 to 77, 64 pixels. Column 16 is about 5% along and 73 about 95%, so
    // the expected channel is near 241 and the other near 14, inside the limits of 220 and 35.
    Rgba8 nearStart = image.At(16, 80), middle = image.At(45, 80), nearEnd = image.At(73, 80);
    EXPECT_GT(nearStart.r, 220);
    EXPECT_LT(nearStart.b, 35);
    EXPECT_GT(nearEnd.b, 220);
    EXPECT_LT(nearEnd.r, 35);
    EXPECT_NEAR(middle.r, 128, 12);
    EXPECT_NEAR(middle.b, 128, 12);
}

TEST_F(RenderWorld, ALineOfOnePointIsADotAndOneOfNoPointsIsNothing) {
    auto* line = World().CreateGameObject("line")->AddComponent<LineRenderer>();
    line->SetColor(Color::FromRgb(0xff0000));
    line->SetWidth(2);
    line->SetPositionCount(0);
    Image image = RenderFrame();
    EXPECT_EQ(PixelAt(image, {1, 1}), kBackground8);
    // The background pixel alone would also fit a dot drawn somewhere else; a mesh count of zero
    // rules that out.
    EXPECT_EQ(m_surface->FrameStats().m_meshes, 0) << "nothing at all was drawn";

    line->SetPositionCount(1);
    line->SetPosition(0, {1, 1, 0});
    image = RenderFrame();
    EXPECT_EQ(PixelAt(image, {1, 1}), kRed8);
    // Width 2 gives the dot a radius of 1, and this sample is 1.5 units above its centre.
    EXPECT_EQ(PixelAt(image, {1, 2.5f}), kBackground8) << "a dot as wide as the line, no more";
}

TEST_F(RenderWorld, ATaperingLineIsWideAtTheStartAndThinAtTheEnd) {
    auto* line = World().CreateGameObject("line")->AddComponent<LineRenderer>();
    line->SetPositions(std::vector<Vector3>{{-4, 0}, {0, 0}, {4, 0}});
    // With a linear taper the half width is about 0.89 at x = -3 and 0.23 at x = 3. The samples at
    // 0.7 and 0.8 units off the axis therefore fall inside the first and outside the second.
    line->SetStartWidth(2);
    line->SetEndWidth(0.25f);
    line->SetColor(Color::FromRgb(0xff0000));
    Image image = RenderFrame();
    // where the short pieces overlap, software blending loses a step of red
    EXPECT_TRUE(test::Near(PixelAt(image, {-3, 0.7f}), kRed8, 3)) << "wide near the start";
    EXPECT_EQ(PixelAt(image, {3, 0.8f}), kBackground8) << "thin near the end";
    EXPECT_TRUE(test::Near(PixelAt(image, {3, 0}), kRed8, 3));
}

// ---- colour effects --------------------------------------------------------------------------------------

TEST_F(RenderWorld, FillPhaseOneDrawsTheFillColourAndZeroTheSpritesOwn) {
    SpriteRenderer* r = AddSprite("hurt", test::Square(Color::FromRgb(0xff0000)));
    MaterialPropertyBlock block;
    r->GetPropertyBlock(block);
    block.SetColor("_FillColor", Color::White());
    block.SetFloat("_FillPhase", 1);
    r->SetPropertyBlock(block);
    EXPECT_EQ(PixelAt(RenderFrame(), {0, 0}), kWhite8);

    block.SetFloat("_FillPhase", 0);
    // The changed block is handed over again, so the result does not rest on the renderer sharing
    // this local object.
    r->SetPropertyBlock(block);
    EXPECT_EQ(PixelAt(RenderFrame(), {0, 0}), kRed8);

    // the tint multiplies the sprite's colour
    r->SetColor(Color(1, 1, 1, 0.5f));
    Rgba8 half = PixelAt(RenderFrame(), {0, 0});
    // Half alpha averages sprite and background. Red is (255 + 32) / 2, about 143, and blue is (0
    // + 96) / 2 = 48; the tolerance absorbs blending and rounding.
    EXPECT_NEAR(half.r, (255 + 0x20) / 2, 3);
    EXPECT_NEAR(half.b, 0x60 / 2, 3);
}

// ---- batching and overlays -------------------------------------------------------------------------------

TEST_F(RenderWorld, TheWorldGoesDownInOneDrawAndOffScreenRenderersAreSkipped) {
    NullRenderer null({test::kWidth, test::kHeight});
    null.SetKeepMeshes(true);
    System().SetRenderer(&null);
    // A grid of 5 columns and 4 rows, x from -2 to 2 and y from 0 to 3, entirely inside the view
    // so that no square is culled.
    for (int i = 0; i < 20; ++i)
        AddSprite("square", test::Square(Color::White(), 0.5f),
                  {static_cast<float>(i % 5) - 2, static_cast<float>(i / 5)});
    m_app.Frame();
    EXPECT_EQ(null.FrameStats().m_meshes, 1);
    const std::size_t triangles = null.FrameStats().m_triangles;
    EXPECT_GT(triangles, 20u);

    AddSprite("far away", test::Square(Color::White(), 0.5f), {100, 0});
    m_app.Frame();
    // Equality also shows that the statistics are per frame, since a running total would have
    // grown.
    EXPECT_EQ(null.FrameStats().m_triangles, triangles) << "the far sprite was not tessellated";
    // The renderer is a local that dies with this test body while the fixture's system lives on,
    // so the pointer is cleared first.
    System().SetRenderer(nullptr);
}

TEST_F(RenderWorld, OverlaysDrawAfterTheWorldInScreenPixelsAndTexturesSplitTheBatch) {
    NullRenderer null({test::kWidth, test::kHeight});
    null.SetKeepMeshes(true);
    System().SetRenderer(&null);
    AddSprite("square", test::Square(Color::FromRgb(0xff0000)));
    const std::vector<std::uint8_t> pixel = {255, 255, 255, 255};
    TextureId texture = null.CreateTexture(1, 1, pixel);
    std::vector<int> calls;
    // Registered first but with the higher order, so the expected sequence {1, 2} cannot come from
    // registration order.
    System().AddOverlay(
        [&](RenderContext& ctx) {
            calls.push_back(2);
            ctx.Shapes().FillConvexPolygon(std::vector<Vector2>{{0, 0}, {10, 0}, {10, 10}},
                                           Color::FromRgb(0x0000ff));
        },
        5);
    System().AddOverlay(
        [&](RenderContext& ctx) {
            calls.push_back(1);
            ctx.DrawTexture(texture, TextureQuad::FromRect({0, 0, 4, 4}));
        },
        -5);
    m_app.Frame();
    EXPECT_EQ(calls, (std::vector<int>{1, 2})) << "lower order first";
    // world, then the texture flushed it, then the overlay's own mesh
    EXPECT_EQ(null.FrameStats().m_meshes, 2);
    EXPECT_EQ(null.FrameStats().m_textureDraws, 1);
    ASSERT_EQ(null.FrameMeshes().size(), 2u);
    // Mesh 0 is the red world square. Each vertex here must have full blue, which shows that the
    // two batches were not merged.
    const Mesh& overlay = null.FrameMeshes()[1];
    for (const Vertex& v : overlay.m_vertices) {
        // screen pixels, not world units: the triangle spans 0..10 pixels, plus a fringe that sticks out a
        // little further at its sharp corners
        EXPECT_GE(v.m_pos.x, -2);
        EXPECT_LE(v.m_pos.x, 12);
        EXPECT_EQ(v.m_color.b, 1);
    }
    System().SetRenderer(nullptr);
}

TEST_F(RenderWorld, AnOverlayWithAnOwnerDrawsOnlyWhileTheOwnerIsOnAndGoesWithIt) {
    NullRenderer null({test::kWidth, test::kHeight});
    System().SetRenderer(&null);
    GameObject* canvas = World().CreateGameObject("canvas");
    // The transform serves as the owner because every object has one, so no extra component is
    // needed.
    Component* owner = &canvas->GetTransform();
    int draws = 0;
    System().AddOverlay([&](RenderContext&) { ++draws; }, 0, owner);
    m_app.Frame();
    EXPECT_EQ(draws, 1);
    canvas->SetActive(false);
    m_app.Frame();
    EXPECT_EQ(draws, 1);
    // Switched on again before being destroyed, so the overlay staying silent in the next frame is
    // due to the destruction and not to the inactive state.
    canvas->SetActive(true);
    Destroy(canvas);
    m_app.Frame(); // destroyed at the end of this frame, before the render phase
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(System().OverlayCount(), 0u);
    System().SetRenderer(nullptr);
}

TEST_F(RenderWorld, AnOverlayMayRemoveItselfWhileItDraws) {
    NullRenderer null({test::kWidth, test::kHeight});
    System().SetRenderer(&null);
    int draws = 0;
    RenderSystem::OverlayId id = 0;
    // The lambda captures `id` by reference because the value exists only once AddOverlay returns.
    // It first runs in a later frame, when `id` is already set.
    id = System().AddOverlay([&](RenderContext&) {
        ++draws;
        System().RemoveOverlay(id);
    });
    // The second frame is the real check, as it would raise the count to 2 if the removal had not
    // taken effect.
    m_app.Frames(2);
    EXPECT_EQ(draws, 1);
    System().SetRenderer(nullptr);
}

// ---- visibility ------------------------------------------------------------------------------------------

class VisibilityLog : public Component {
    LOO_COMPONENT(VisibilityLog, Component)
public:
    // Keeps the calls in order, so a test can detect repeated or missing callbacks as well as the
    // final state.
    std::vector<std::string> m_calls;
    void OnBecameVisible() override { m_calls.push_back("visible"); }
    void OnBecameInvisible() override { m_calls.push_back("invisible"); }
};

TEST_F(RenderWorld, MovingIntoAndOutOfTheCameraRaisesVisibilityOnEveryComponentWithNoBackend) {
    // With no renderer attached, the callbacks below have to come from a visibility pass that does
    // not depend on drawing.
    ASSERT_EQ(System().GetRenderer(), nullptr);
    // the view is 11.25 x 20 units around the origin; the square is 1 unit wide
    SpriteRenderer* r = AddSprite("car", test::Square(Color::White(), 1), {20, 0});
    auto* a = r->GetGameObject().AddComponent<VisibilityLog>();
    // A second listener on the same object shows that the callback reaches each component, not
    // just the first one found.
    auto* b = r->GetGameObject().AddComponent<VisibilityLog>();
    m_app.Frame();
    EXPECT_TRUE(a->m_calls.empty()) << "never seen, so it never left either";
    EXPECT_FALSE(r->IsVisible());

    r->GetTransform().SetPosition({6, 0, 0}); // its left edge at 5.5 overlaps the view's edge at 5.625
    m_app.Frame();
    EXPECT_EQ(a->m_calls, (std::vector<std::string>{"visible"}));
    EXPECT_EQ(b->m_calls, (std::vector<std::string>{"visible"}));
    EXPECT_TRUE(r->IsVisible());
    m_app.Frame();
    EXPECT_EQ(a->m_calls.size(), 1u) << "raised on a change only";

    // The view's bottom edge is at y = -10 and the square's top is now at -10.5, so it has left
    // vertically while x is centred.
    r->GetTransform().SetPosition({0, -11, 0});
    m_app.Frame();
    EXPECT_EQ(a->m_calls, (std::vector<std::string>{"visible", "invisible"}));
    EXPECT_EQ(b->m_calls, (std::vector<std::string>{"visible", "invisible"}));
}

TEST_F(RenderWorld, TheCameraMovingAwayOrTheRendererSwitchingOffMakesItInvisible) {
    SpriteRenderer* r = AddSprite("car", test::Square(Color::White(), 1), {0, 0});
    auto* log = r->GetGameObject().AddComponent<VisibilityLog>();
    m_app.Frame();
    // At y = 30 the view covers 20..40, far from the square at the origin. Each step here is
    // followed by a frame, because a change undone before the next pass would go unnoticed.
    m_camera->GetTransform().SetPosition({0, 30, 0});
    m_app.Frame();
    m_camera->GetTransform().SetPosition({0, 0, 0});
    m_app.Frame();
    r->SetEnabled(false);
    m_app.Frame();
    r->SetEnabled(true);
    m_app.Frame();
    r->GetGameObject().SetActive(false);
    m_app.Frame();
    // Three ways of disappearing, in order: the camera moves off, the renderer is disabled, the
    // object is deactivated. Each counts as a change and is undone before the next.
    EXPECT_EQ(log->m_calls, (std::vector<std::string>{"visible", "invisible", "visible", "invisible",
                                                      "visible", "invisible"}));
}

TEST_F(RenderWorld, ACallbackThatDestroysItsObjectIsSafe) {
    SpriteRenderer* r = AddSprite("car", test::Square(Color::White(), 1), {0, 0});
    class SelfDestruct : public Component {
        LOO_COMPONENT(SelfDestruct, Component)
    public:
        // Called from within the visibility pass, while the object has another listener.
        // Destruction waits until the end of the frame, so the pass does not lose the object
        // midway.
        void OnBecameVisible() override { Destroy(&GetGameObject()); }
    };
    r->GetGameObject().AddComponent<SelfDestruct>();
    auto* log = r->GetGameObject().AddComponent<VisibilityLog>();
    // The raw pointer dangles after the frame; the Ref turns false when its target is destroyed,
    // so it can still be tested.
    Ref<VisibilityLog> ref(log);
    m_app.Frame();
    EXPECT_FALSE(ref) << "destroyed at the end of the frame";
    m_app.Frames(2);
}

TEST_F(RenderWorld, WithNoCameraNothingIsVisible) {
    SpriteRenderer* r = AddSprite("car", test::Square(Color::White(), 1), {0, 0});
    m_app.Frame();
    EXPECT_TRUE(r->IsVisible());
    Destroy(&m_camera->GetGameObject());
    // The destruction takes effect during the first frame, so the second runs entirely without a
    // camera.
    m_app.Frames(2);
    EXPECT_FALSE(r->IsVisible());
}

TEST_F(RenderWorld, AListenerAddedToAnObjectInViewHearsItVisibleAtTheNextPass) {
    // the pass skips renderers that nobody listens to, so a renderer starts unseen once it has a listener
    SpriteRenderer* r = AddSprite("car", test::Square(Color::White(), 1), {0, 0});
    m_app.Frames(2);
    EXPECT_TRUE(r->IsVisible()) << "asked, it is found in view";
    auto* log = r->GetGameObject().AddComponent<VisibilityLog>();
    // The object has not moved since it was found in view, yet the new listener still gets its
    // first callback.
    m_app.Frame();
    EXPECT_EQ(log->m_calls, (std::vector<std::string>{"visible"}));
    Destroy(log);
    m_app.Frame();
    // No frame runs between the move and the question, so a state remembered from the last pass
    // would still answer true.
    r->GetTransform().SetPosition({0, 30, 0});
    EXPECT_FALSE(r->IsVisible()) << "with no listener left, it is asked where it is now";
}

TEST_F(RenderWorld, TheMainCameraFollowsTagsAndCamerasSwitchedOnOrOff) {
    // kept between tree changes, so every change that can pick another camera must be seen at once
    GameObject* second = World().CreateGameObject("second");
    Camera* other = second->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), m_camera);
    // No frame runs anywhere in this test, so each answer must already reflect the change made on
    // the line before it.
    m_camera->GetGameObject().SetTag("Untagged");
    EXPECT_EQ(Camera::Main(), m_camera) << "untagged, the first enabled camera";
    second->SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(), other);
    other->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), m_camera);
    // The tagged camera is still disabled and the other one is now inactive, so no candidate is
    // left and the result is null.
    m_camera->GetGameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

// ---- shots -----------------------------------------------------------------------------------------------

TEST_F(RenderWorld, RenderSceneToPngWritesTheSceneAtTheAskedSize) {
    AddSprite("square", test::Square(Color::FromRgb(0xff0000), 4));
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "loo-render-shot-test.png";
    // Removing a leftover first means that the image loaded below was written by this run.
    std::filesystem::remove(path);
    const Status written = RenderSceneToPng(World(), path.string(), 180, 320);
    ASSERT_TRUE(written) << written.ErrorText();

    sdl::SurfacePtr loaded(IMG_Load(path.string().c_str()));
    ASSERT_TRUE(loaded) << IMG_GetError();
    EXPECT_EQ(loaded->w, 180);
    EXPECT_EQ(loaded->h, 320);
    sdl::SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    ASSERT_TRUE(rgba);
    // SDL rows run from the top, unlike Image::At. Stepping by pitch allows for any padding SDL
    // adds to a row.
    auto pixel = [&](int x, int yFromTop) {
        const auto* p = static_cast<const std::uint8_t*>(rgba->pixels) + yFromTop * rgba->pitch + x * 4;
        return Rgba8{p[0], p[1], p[2], p[3]};
    };
    // Twice the usual frame size makes a unit 16 pixels, so the 4-unit square covers x 58..122 and
    // y 128..192. (90, 160) is its centre, and (5, 5) lies well outside.
    EXPECT_EQ(pixel(90, 160), kRed8);
    EXPECT_EQ(pixel(5, 5), kBackground8);
    std::filesystem::remove(path);

    EXPECT_EQ(System().GetRenderer(), nullptr) << "the shot leaves the world as it found it";
    const Status failed = RenderSceneToPng(World(), "/nonexistent-dir/shot.png", 90, 160);
    ASSERT_FALSE(failed);
    // The failure must name the path, so a caller can report it without adding context.
    EXPECT_NE(failed.ErrorText().find("/nonexistent-dir/shot.png"), std::string::npos) << failed.ErrorText();
}

} // namespace
