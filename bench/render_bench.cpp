// What one frame of drawing costs in the software backend at the 1080x1920 reference size, for a scene
// busier than any level: a full-screen background sprite, 40 sprites of mixed vector shapes with
// outlines, 10 thick lines of 30 points, four animated skeletons, and a HUD on a UI canvas (panels with
// shadows, a progress bar, buttons and text). The figures to read are
// ms_per_frame and budget_share_pct (the share of the 16.7 ms a frame has at 60 Hz); drawing should take
// at most half of it.
//
// Where the time goes, measured apart on the same scene:
//   frame_with_step     a whole World::Step with the software backend attached (animation, visibility,
//                       tessellation, SDL drawing)
//   render              RenderSystem::Render alone: clear, collect and sort, tessellate, SDL drawing
//   render_without_hud  the same without the UI canvas: the difference is the HUD's (text textures)
//   tessellate_only     RenderSystem::Render into the null backend: everything but SDL
//   sdl_geometry_only   the meshes of one frame replayed into the software backend: clear, vertex
//                       conversion, SDL_RenderGeometry and SDL's rasterisation at the flush
//   sdl_geometry_raw    the same with the SDL vertices made beforehand: SDL's own share
//   sdl_clear_only      BeginFrame and EndFrame with nothing drawn: the fixed cost of the surface
//   text_rebuild        a HUD counter whose text changes every frame (64 px, bold), so its texture is
//                       laid out and drawn again each time: the cost of rasterising text; _outlined with
//                       a 3 px outline; into the null backend, so the texture upload is not in it
//   text_wrap           a paragraph of five lines wrapped in its rect again (its text changes), measured
//                       and not drawn: the cost of the layout's many width measurements
//
// And what two changes to the drawing would save, on the same scene:
//   whatif_opaque_unblended   the replay with every run of fully opaque triangles drawn with blending off
//                             (SDL then fills straight into the target instead of through a scratch
//                             surface per triangle); the picture is the same
//   whatif_no_antialias       the whole Render with the tessellator's one-pixel fringe switched off
//   whatif_both               both
//
// Run with SDL_VIDEODRIVER=dummy (the software surface needs no display; the variable keeps SDL off any
// real one). LOO_BENCH_SHOT=picture.png saves the frame that is measured.

#include "engine/app/HeadlessApp.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/core/Core.hpp"
#include "engine/render/Render.hpp"
#include "engine/skeleton/SkeletonAnimation.hpp"
#include "engine/skeleton/SkeletonAssets.hpp"
#include "engine/ui/Ui.hpp"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace eng;

constexpr PixelSize kViewport{1080, 1920};
constexpr double kBudgetMilliseconds = 1000.0 / 60.0;
constexpr Color kSky = Color::FromRgb(0x8fd3ff);
constexpr std::uint32_t kWall = 0xf4efe4;
constexpr std::uint32_t kStripe = 0xe6dccb;
constexpr int kSprites = 40;
constexpr int kLines = 10;
constexpr int kLinePoints = 30;
constexpr int kSkeletons = 4;
// props, lines, characters and the HUD cover about a third of the screen; far less means they did not draw
constexpr double kMinimumForeground = 0.2;

/// "name<i>". Appended rather than made with operator+, which GCC 12 at -O3 mistakes for an overlapping
/// copy (-Wrestrict).
std::string Numbered(const char* name, int i) {
    std::string out(name);
    out += std::to_string(i);
    return out;
}

/// Five kinds of artwork in the manner of the game's props, about 1 to 2.5 units across.
std::vector<std::shared_ptr<const VectorSprite>> PropSprites() {
    const float line = 0.05f;
    return {
        // a figure: head, body, eyes
        MakeVectorSprite("figure",
                         {RoundRectShape({0, -0.4f}, {0.9f, 1.1f}, 0.3f, Color::FromRgb(0x3f7fd8), line),
                          CircleShape({0, 0.55f}, 0.45f, Color::FromRgb(0xffd2a6), line),
                          EllipseShape({-0.15f, 0.6f}, {0.08f, 0.12f}, Color::White(), 0.02f),
                          EllipseShape({0.15f, 0.6f}, {0.08f, 0.12f}, Color::White(), 0.02f)}),
        // a concave star with an outline
        MakeVectorSprite("star", {PolygonShape(StarPoints(0.9f, 0.4f, 5), Color::FromRgb(0xffd400), line)}),
        // a fixture: tank, bowl, lid
        MakeVectorSprite("fixture",
                         {RoundRectShape({0, 0.5f}, {1.0f, 0.7f}, 0.1f, Color::White(), line),
                          EllipseShape({0, -0.2f}, {0.7f, 0.45f}, Color::White(), line),
                          PolygonShape({{-0.5f, -0.6f}, {0.5f, -0.6f}, {0.3f, -1.0f}, {-0.3f, -1.0f}},
                                       Color::FromRgb(0xdddddd), line)}),
        // a squiggle stroked as a polyline
        MakeVectorSprite("squiggle",
                         {PolylineShape({{-1, 0}, {-0.5f, 0.5f}, {0, -0.3f}, {0.5f, 0.4f}, {1, -0.2f}}, 0.15f,
                                        Color::FromRgb(0xe04040))}),
        // a ring: a disc with a thick outline, and a hole-coloured centre
        MakeVectorSprite("ring", {CircleShape({0, 0}, 1.0f, Color::FromRgb(0x40c060), 0.2f),
                                  CircleShape({0, 0}, 0.5f, Color::FromRgb(0x8fd3ff, 0.6f))}),
    };
}

std::shared_ptr<const VectorSprite> BackgroundSprite() {
    // the whole visible area (11.25 x 20 units at orthographic size 10), a floor and a few stripes
    std::vector<Shape> shapes{RoundRectShape({0, 0}, {11.25f, 20}, 0, Color::FromRgb(kWall))};
    for (int i = 0; i < 6; ++i)
        shapes.push_back(RoundRectShape({0, -9 + 3.2f * static_cast<float>(i)}, {11.25f, 0.6f}, 0,
                                        Color::FromRgb(kStripe)));
    shapes.push_back(RoundRectShape({0, -8.5f}, {11.25f, 3}, 0.4f, Color::FromRgb(0x9a7b5b), 0.08f));
    return MakeVectorSprite("background", std::move(shapes));
}

Result<std::shared_ptr<const SkeletonData>> Character() {
    DirectoryFileSource files(std::string(LOO_SOURCE_DIR) + "/content");
    return LoadSkeletonAsset(files, "skeletons/test_character");
}

/// The font the game ships (copied from fonts-dejavu-core at build time).
Result<std::shared_ptr<const Font>> HudFont() {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail("cannot read the font " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return Font::FromBytes(bytes.str(), path);
}

RectTransform* UiRect(World& world, const char* name, Transform& parent, Vector2 anchor, Vector2 position,
                      Vector2 size) {
    GameObject* go = world.CreateGameObject(name, &parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(anchor, anchor);
    rt->SetPivot({0.5f, 0.5f});
    rt->SetAnchoredPosition(position);
    rt->SetSizeDelta(size);
    return rt;
}

UiImage* Panel(RectTransform& rt, Color colour, float corner) {
    auto* image = rt.GetGameObject().AddComponent<UiImage>();
    image->SetColor(colour);
    image->SetCornerRadius(corner);
    image->SetOutlineColor(Color::FromRgb(0x203040));
    image->SetOutlineWidth(4);
    image->SetShadowColor(Color(0, 0, 0, 0.3f));
    image->SetShadowOffset({0, -8});
    return image;
}

Text* Label(World& world, RectTransform& parent, const std::shared_ptr<const Font>& font, std::string text,
            float size) {
    GameObject* go = world.CreateGameObject("label", &parent.GetTransform());
    auto* label = go->AddComponent<Text>();
    label->SetFont(font);
    label->SetText(std::move(text));
    label->SetFontSize(size);
    label->SetColor(Color::White());
    label->SetOutlineColor(Color::FromRgb(0x203040));
    label->SetOutlineWidth(3);
    return label;
}

/// A HUD in the manner of a level screen: a top bar with the level name and a progress bar, a coin
/// counter, and three round buttons along the bottom.
Status BuildHud(World& world) {
    Result<std::shared_ptr<const Font>> loaded = HudFont();
    if (!loaded)
        return loaded.AsFailure();
    const std::shared_ptr<const Font> font = loaded.TakeValue();
    GameObject* canvasObject = world.CreateGameObject("HUD");
    canvasObject->AddComponent<Canvas>();
    Transform& root = canvasObject->GetTransform();

    RectTransform* bar = UiRect(world, "top bar", root, {0.5f, 1}, {0, -110}, {1000, 160});
    Panel(*bar, Color::FromRgb(0x3a7bd5), 36);
    Label(world, *bar, font, "Level 127", 64);

    RectTransform* progress =
        UiRect(world, "progress", *&bar->GetTransform(), {0.5f, 0}, {0, -40}, {700, 36});
    Panel(*progress, Color::FromRgb(0xffffff, 0.4f), 18);
    RectTransform* fill = UiRect(world, "fill", progress->GetTransform(), {0.5f, 0.5f}, {0, 0}, {700, 36});
    UiImage* fillImage = Panel(*fill, Color::FromRgb(0x50d050), 18);
    fillImage->SetImageType(ImageType::Filled);
    fillImage->SetFillMethod(FillMethod::Horizontal);
    fillImage->SetFillAmount(0.6f);

    RectTransform* coins = UiRect(world, "coins", root, {1, 1}, {-160, -290}, {260, 90});
    Panel(*coins, Color::FromRgb(0xffc83c), 45);
    Label(world, *coins, font, "12 345", 48);

    const char* buttons[] = {"Hint", "Skip", "Retry"};
    for (int i = 0; i < 3; ++i) {
        RectTransform* button =
            UiRect(world, buttons[i], root, {0.5f, 0}, {-330 + 330 * static_cast<float>(i), 150}, {220, 220});
        Panel(*button, Color::FromRgb(i == 1 ? 0xff8c3c : 0x56b85a), 110);
        Label(world, *button, font, buttons[i], 52);
    }
    return Success();
}

/// Switches the tessellator's fringe off for the rest of the frame, being the first renderer drawn.
class NoAntiAlias final : public RendererComponent {
    LOO_COMPONENT(NoAntiAlias, RendererComponent)
public:
    void Draw(RenderContext& context) override { context.Shapes().SetAntiAlias(false); }
    std::optional<Rect> ComputeWorldBounds() const override { return Rect{0, 0, 0, 0}; }
};

struct SceneOptions {
    bool m_antiAlias = true;
    bool m_hud = true;
};

/// The scene of the top of the file, with a main camera at the origin showing 20 units of height.
Status BuildScene(World& world, const SceneOptions& options) {
    GameObject* cam = world.CreateGameObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->SetBackgroundColor(kSky);
    if (!options.m_antiAlias)
        cam->AddComponent<NoAntiAlias>()->SetSortingOrder(-1000);

    GameObject* background = world.CreateGameObject("background");
    auto* backgroundRenderer = background->AddComponent<SpriteRenderer>();
    backgroundRenderer->SetSprite(BackgroundSprite());
    backgroundRenderer->SetSortingOrder(-100);

    const auto props = PropSprites();
    for (int i = 0; i < kSprites; ++i) {
        GameObject* go = world.CreateGameObject(Numbered("prop", i));
        // five columns of eight rows, jittered so that neighbours overlap a little
        const float x = -4.4f + 2.2f * static_cast<float>(i % 5) + 0.3f * std::sin(static_cast<float>(i));
        const float y = -8.5f + 2.4f * static_cast<float>(i / 5) + 0.3f * std::cos(static_cast<float>(i));
        go->GetTransform().SetPosition({x, y, 0});
        go->GetTransform().SetLocalEulerAngles({0, 0, 17.0f * static_cast<float>(i % 7)});
        const float scale = 0.8f + 0.1f * static_cast<float>(i % 5);
        go->GetTransform().SetLocalScale({scale, scale, 1});
        auto* r = go->AddComponent<SpriteRenderer>();
        r->SetSprite(props[static_cast<std::size_t>(i) % props.size()]);
        r->SetSortingOrder(i % 3);
    }

    for (int l = 0; l < kLines; ++l) {
        GameObject* go = world.CreateGameObject(Numbered("line", l));
        auto* line = go->AddComponent<LineRenderer>();
        std::vector<Vector3> points;
        const float baseY = -9 + 1.9f * static_cast<float>(l);
        for (int p = 0; p < kLinePoints; ++p) {
            // a path drawn by a finger: a point every few tenths of a unit, wandering across the screen
            const float t = static_cast<float>(p) / (kLinePoints - 1);
            points.push_back({-5 + 10 * t, baseY + 0.8f * std::sin(t * 9 + static_cast<float>(l)), 0});
        }
        line->SetPositions(points);
        line->SetWidth(0.25f);
        line->SetStartColor(Color::FromRgb(0xff5050));
        line->SetEndColor(Color::FromRgb(0x5050ff, 0.8f));
        line->SetSortingOrder(10);
    }

    Result<std::shared_ptr<const SkeletonData>> loaded = Character();
    if (!loaded)
        return loaded.AsFailure();
    const std::shared_ptr<const SkeletonData> character = loaded.TakeValue();
    for (int s = 0; s < kSkeletons; ++s) {
        // filled in while detached, then adopted: the way templates make them, so Awake sees the fields
        auto object = std::make_unique<GameObject>(Numbered("character", s));
        object->GetTransform().SetLocalPosition({-3.6f + 2.4f * static_cast<float>(s), -7.5f, 0});
        object->GetTransform().SetLocalScale({1.5f, 1.5f, 1});
        auto* skeleton = object->AddComponent<SkeletonAnimation>();
        skeleton->m_skeletonData = character;
        skeleton->m_initialSkin = s % 2 == 0 ? "red" : "blue";
        skeleton->m_startingAnimation = s % 2 == 0 ? "run" : "idle";
        skeleton->SetSortingOrder(20);
        world.Adopt(std::move(object));
    }
    return options.m_hud ? BuildHud(world) : Success();
}

/// Share of the pixels that show something in front of the background (neither the sky nor the wall and
/// its stripes): a scene that draws nothing but the background must not pass for a fast one.
double ForegroundShare(const Image& image) {
    const Rgba8 empty[] = {ToRgba8(kSky), ToRgba8(Color::FromRgb(kWall)), ToRgba8(Color::FromRgb(kStripe))};
    std::size_t shown = 0;
    for (std::size_t i = 0; i + 3 < image.m_rgba.size(); i += 4) {
        const Rgba8 p{image.m_rgba[i], image.m_rgba[i + 1], image.m_rgba[i + 2], 255};
        bool background = false;
        for (const Rgba8& e : empty)
            background = background || (p.r == e.r && p.g == e.g && p.b == e.b);
        shown += background ? 0 : 1;
    }
    return image.Empty() ? 0 : static_cast<double>(shown) / (static_cast<double>(image.m_rgba.size()) / 4);
}

/// A headless app with the busy scene, warmed up so that every skeleton has started and every scratch
/// buffer has reached its working size.
struct Scene {
    HeadlessApp m_app{1.0f / 60.0f, kViewport.m_width, kViewport.m_height};
    std::string m_error;

    explicit Scene(const SceneOptions& options = {}) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        m_error = BuildScene(m_app.GetWorld(), options).ErrorText();
        if (m_error.empty())
            m_app.Frames(30);
    }
    RenderSystem& System() { return m_app.GetWorld().GetSystem<RenderSystem>(); }
};

std::unique_ptr<SoftwareRenderer> MakeSurface(benchmark::State& state) {
    Result<std::unique_ptr<SoftwareRenderer>> surface = SoftwareRenderer::Create(kViewport);
    if (!surface) {
        state.SkipWithError(("no software renderer: " + surface.ErrorText()).c_str());
        return nullptr;
    }
    return surface.TakeValue();
}

/// Runs `frame` once per iteration and reports the time per frame in milliseconds and as a share of the
/// 60 Hz budget.
template <class F> void TimeFrames(benchmark::State& state, F&& frame) {
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        frame();
    const auto end = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(end - begin).count() /
                      static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = ms;
    state.counters["budget_share_pct"] = 100.0 * ms / kBudgetMilliseconds;
}

void ReportStats(benchmark::State& state, const Renderer& renderer) {
    const RenderStats& stats = renderer.FrameStats();
    state.counters["triangles"] = static_cast<double>(stats.m_triangles);
    state.counters["draw_calls"] = stats.m_meshes + stats.m_textureDraws;
}

/// Attaches a software surface to the scene, draws one frame and checks that it covers the screen, so that
/// a scene that draws nothing cannot pass for a fast one.
std::unique_ptr<SoftwareRenderer> AttachSurface(benchmark::State& state, Scene& scene) {
    if (!scene.m_error.empty()) {
        state.SkipWithError(scene.m_error.c_str());
        return nullptr;
    }
    std::unique_ptr<SoftwareRenderer> surface = MakeSurface(state);
    if (!surface)
        return nullptr;
    scene.System().SetRenderer(surface.get());
    scene.System().Render();
    // LOO_BENCH_SHOT=file.png saves what is measured, for looking at
    if (const char* shot = std::getenv("LOO_BENCH_SHOT")) {
        if (const Status saved = surface->SavePng(shot); !saved)
            state.SkipWithError(saved.ErrorText().c_str());
    }
    const double shown = ForegroundShare(surface->ReadPixels());
    state.counters["foreground_pct"] = 100 * shown;
    if (shown < kMinimumForeground) {
        state.SkipWithError("the scene shows less in front of the background than it should: not measured");
        scene.System().SetRenderer(nullptr);
        return nullptr;
    }
    return surface;
}

void FrameWithStep(benchmark::State& state) {
    Scene scene;
    std::unique_ptr<SoftwareRenderer> surface = AttachSurface(state, scene);
    if (!surface)
        return;
    TimeFrames(state, [&] { scene.m_app.Frame(); });
    ReportStats(state, *surface);
    scene.System().SetRenderer(nullptr);
}
BENCHMARK(FrameWithStep)->Name("frame_with_step")->Unit(benchmark::kMillisecond);

void RenderInto(benchmark::State& state, SceneOptions options) {
    Scene scene(options);
    std::unique_ptr<SoftwareRenderer> surface = AttachSurface(state, scene);
    if (!surface)
        return;
    TimeFrames(state, [&] { scene.System().Render(); });
    ReportStats(state, *surface);
    scene.System().SetRenderer(nullptr);
}
BENCHMARK_CAPTURE(RenderInto, render, SceneOptions{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderInto, render_without_hud, SceneOptions{true, false})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderInto, whatif_no_antialias, SceneOptions{false, true})->Unit(benchmark::kMillisecond);

void TessellateOnly(benchmark::State& state) {
    Scene scene;
    if (!scene.m_error.empty())
        return state.SkipWithError(scene.m_error.c_str());
    NullRenderer null(kViewport);
    scene.System().SetRenderer(&null);
    TimeFrames(state, [&] { scene.System().Render(); });
    ReportStats(state, null);
    scene.System().SetRenderer(nullptr);
}
BENCHMARK(TessellateOnly)->Name("tessellate_only")->Unit(benchmark::kMillisecond);

/// The meshes of one frame of the scene, as the RenderSystem hands them to a backend. Texture draws (the
/// text) are left out: this is about SDL_RenderGeometry on coloured triangles.
std::vector<Mesh> CaptureMeshes(Scene& scene) {
    NullRenderer null(kViewport);
    null.SetKeepMeshes(true);
    scene.System().SetRenderer(&null);
    scene.System().Render();
    scene.System().SetRenderer(nullptr);
    return null.FrameMeshes();
}

/// What SDL's software triangle filler pays for. It walks every pixel of a triangle's bounding box (not
/// just the triangle); a blended triangle first gets a zeroed scratch surface of that box and is then
/// blended over the target box by box; a triangle whose corners differ in colour (every fringe triangle,
/// whose outer edge has alpha 0, and every gradient) interpolates with four 64-bit divisions per pixel.
/// So cost follows the boxes' area by kind, and a long thin fringe triangle across the screen costs as
/// much as a full-screen fill.
void ReportTriangleBoxes(benchmark::State& state, const std::vector<Mesh>& meshes) {
    // kinds: one colour and opaque, one colour and translucent, colours that vary
    double box[3] = {0, 0, 0};
    double count[3] = {0, 0, 0};
    double area = 0;
    const float w = static_cast<float>(kViewport.m_width), h = static_cast<float>(kViewport.m_height);
    for (const Mesh& m : meshes) {
        for (std::size_t i = 0; i + 2 < m.m_indices.size(); i += 3) {
            const Vertex& a = m.m_vertices[static_cast<std::size_t>(m.m_indices[i])];
            const Vertex& b = m.m_vertices[static_cast<std::size_t>(m.m_indices[i + 1])];
            const Vertex& c = m.m_vertices[static_cast<std::size_t>(m.m_indices[i + 2])];
            const float x0 = std::clamp(std::min({a.m_pos.x, b.m_pos.x, c.m_pos.x}), 0.0f, w);
            const float x1 = std::clamp(std::max({a.m_pos.x, b.m_pos.x, c.m_pos.x}), 0.0f, w);
            const float y0 = std::clamp(std::min({a.m_pos.y, b.m_pos.y, c.m_pos.y}), 0.0f, h);
            const float y1 = std::clamp(std::max({a.m_pos.y, b.m_pos.y, c.m_pos.y}), 0.0f, h);
            const Rgba8 ca = ToRgba8(a.m_color), cb = ToRgba8(b.m_color), cc = ToRgba8(c.m_color);
            const int kind = !(ca == cb && cb == cc) ? 2 : ca.a == 255 ? 0 : 1;
            box[kind] += static_cast<double>((x1 - x0) * (y1 - y0));
            count[kind] += 1;
            area += std::fabs(static_cast<double>(Vector2::Cross(b.m_pos - a.m_pos, c.m_pos - a.m_pos))) / 2;
        }
    }
    const double screen = static_cast<double>(w) * static_cast<double>(h);
    state.counters["box_overdraw"] = (box[0] + box[1] + box[2]) / screen;
    // what a rasteriser that touches only covered pixels would walk
    state.counters["area_mpix"] = area / 1.0e6;
    state.counters["box_mpix_opaque"] = box[0] / 1.0e6;
    state.counters["box_mpix_translucent"] = box[1] / 1.0e6;
    state.counters["box_mpix_varying"] = box[2] / 1.0e6;
    state.counters["tri_opaque"] = count[0];
    state.counters["tri_translucent"] = count[1];
    state.counters["tri_varying"] = count[2];
}

void SdlGeometryOnly(benchmark::State& state) {
    Scene scene;
    if (!scene.m_error.empty())
        return state.SkipWithError(scene.m_error.c_str());
    const std::vector<Mesh> meshes = CaptureMeshes(scene);
    std::unique_ptr<SoftwareRenderer> surface = MakeSurface(state);
    if (!surface)
        return;
    TimeFrames(state, [&] {
        surface->BeginFrame(kSky);
        for (const Mesh& m : meshes)
            surface->DrawMesh(m);
        surface->EndFrame();
    });
    ReportStats(state, *surface);
    ReportTriangleBoxes(state, meshes);
}
BENCHMARK(SdlGeometryOnly)->Name("sdl_geometry_only")->Unit(benchmark::kMillisecond);

/// One SDL_RenderGeometry call's worth of a mesh: SDL vertices made the way the backend makes them (y
/// flipped, 8-bit colours), its indices cut into runs of triangles drawn with one blend mode.
struct SdlMesh {
    struct Run {
        std::size_t m_first = 0, m_count = 0;
        SDL_BlendMode m_blend = SDL_BLENDMODE_BLEND;
    };
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    std::vector<Run> m_runs;
};

/// With `unblendOpaque`, every run of triangles whose three corners are fully opaque is drawn with blending
/// off: the same pixels, since blending an opaque colour replaces what is below.
std::vector<SdlMesh> ToSdl(const std::vector<Mesh>& meshes, bool unblendOpaque) {
    std::vector<SdlMesh> out;
    for (const Mesh& m : meshes) {
        SdlMesh& sdl = out.emplace_back();
        for (const Vertex& v : m.m_vertices) {
            const Rgba8 c = ToRgba8(v.m_color);
            sdl.m_vertices.push_back({{v.m_pos.x, static_cast<float>(kViewport.m_height) - v.m_pos.y},
                                      {c.r, c.g, c.b, c.a},
                                      {0, 0}});
        }
        sdl.m_indices = m.m_indices;
        for (std::size_t i = 0; i + 2 < m.m_indices.size(); i += 3) {
            bool opaque = unblendOpaque;
            for (std::size_t k = 0; k < 3 && opaque; ++k)
                opaque = sdl.m_vertices[static_cast<std::size_t>(m.m_indices[i + k])].color.a == 255;
            const SDL_BlendMode blend = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
            if (sdl.m_runs.empty() || sdl.m_runs.back().m_blend != blend)
                sdl.m_runs.push_back({i, 0, blend});
            sdl.m_runs.back().m_count += 3;
        }
    }
    return out;
}

void ReplaySdl(benchmark::State& state, SceneOptions options, bool unblendOpaque) {
    Scene scene(options);
    if (!scene.m_error.empty())
        return state.SkipWithError(scene.m_error.c_str());
    const std::vector<SdlMesh> meshes = ToSdl(CaptureMeshes(scene), unblendOpaque);
    std::unique_ptr<SoftwareRenderer> surface = MakeSurface(state);
    if (!surface)
        return;
    SDL_Renderer* sdl = surface->GetSdlRenderer();
    std::size_t calls = 0;
    TimeFrames(state, [&] {
        surface->BeginFrame(kSky);
        calls = 0;
        for (const SdlMesh& m : meshes) {
            for (const SdlMesh::Run& run : m.m_runs) {
                Sdl().SetRenderDrawBlendMode(sdl, run.m_blend);
                Sdl().RenderGeometry(sdl, nullptr, m.m_vertices.data(), static_cast<int>(m.m_vertices.size()),
                                     m.m_indices.data() + run.m_first, static_cast<int>(run.m_count));
                ++calls;
            }
        }
        Sdl().SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        surface->EndFrame();
    });
    state.counters["draw_calls"] = static_cast<double>(calls);
}
BENCHMARK_CAPTURE(ReplaySdl, sdl_geometry_raw, SceneOptions{}, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReplaySdl, whatif_opaque_unblended, SceneOptions{}, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReplaySdl, whatif_both, SceneOptions{false, true}, true)->Unit(benchmark::kMillisecond);

void SdlClearOnly(benchmark::State& state) {
    std::unique_ptr<SoftwareRenderer> surface = MakeSurface(state);
    if (!surface)
        return;
    TimeFrames(state, [&] {
        surface->BeginFrame(kSky);
        surface->EndFrame();
    });
}
BENCHMARK(SdlClearOnly)->Name("sdl_clear_only")->Unit(benchmark::kMillisecond);

/// What the text benchmarks draw in: a world holding one canvas and nothing else, and the HUD font. Without
/// the font the benchmark is skipped with the reason (Ok() is false).
struct TextScene {
    explicit TextScene(benchmark::State& state) {
        if (!font) {
            state.SkipWithError(font.ErrorText().c_str());
            return;
        }
        canvas = world.CreateGameObject("HUD");
        canvas->AddComponent<Canvas>();
    }
    bool Ok() const { return canvas != nullptr; }

    HeadlessApp app{1.0f / 60.0f, kViewport.m_width, kViewport.m_height};
    World& world = app.GetWorld();
    Result<std::shared_ptr<const Font>> font = HudFont();
    GameObject* canvas = nullptr;
};

/// A counter label rebuilt every frame, the way a score that counts up is: measuring, laying out and
/// drawing one line into its textures, in a world holding nothing else.
void TextRebuild(benchmark::State& state, int outline) {
    TextScene scene(state);
    if (!scene.Ok())
        return;
    HeadlessApp& app = scene.app;
    World& world = scene.world;
    RectTransform* rect =
        UiRect(world, "counter", scene.canvas->GetTransform(), {0.5f, 0.5f}, {}, {600, 120});
    Text* label = Label(world, *rect, scene.font.Value(), "0", 64);
    label->SetOutlineWidth(static_cast<float>(outline));
    NullRenderer renderer(kViewport);
    RenderSystem& system = world.GetSystem<RenderSystem>();
    system.SetRenderer(&renderer);
    app.Frame();
    if (label->TextureCount() != (outline > 0 ? 2u : 1u)) {
        state.SkipWithError("the label drew no texture: not measured");
        system.SetRenderer(nullptr);
        return;
    }
    int n = 0;
    TimeFrames(state, [&] {
        label->SetText("Score " + std::to_string(10000 + n++ % 90000));
        app.Frame();
    });
    system.SetRenderer(nullptr);
}
BENCHMARK_CAPTURE(TextRebuild, text_rebuild, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TextRebuild, text_rebuild_outlined, 3)->Unit(benchmark::kMicrosecond);

/// A popup's paragraph laid out again each time its text changes: every candidate line is measured.
void TextWrap(benchmark::State& state) {
    TextScene scene(state);
    if (!scene.Ok())
        return;
    HeadlessApp& app = scene.app;
    World& world = scene.world;
    RectTransform* rect = UiRect(world, "body", scene.canvas->GetTransform(), {0.5f, 0.5f}, {}, {760, 400});
    const std::string body =
        "Loo Line is free because it shows ads. With your consent, we and our ad partners may "
        "use this device's advertising identifier to show ads that suit you. You can play "
        "either way. ";
    Text* label = Label(world, *rect, scene.font.Value(), body, 40);
    app.Frame();
    if (label->GetLines().size() < 4) {
        state.SkipWithError("the paragraph did not wrap: not measured");
        return;
    }
    int n = 0;
    TimeFrames(state, [&] {
        label->SetText(body + std::to_string(n++));
        benchmark::DoNotOptimize(label->GetPreferredSize());
    });
}
BENCHMARK(TextWrap)->Name("text_wrap")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
