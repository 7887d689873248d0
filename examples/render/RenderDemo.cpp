// A small scene of sprites and lines, for looking at the renderer.
//
//   render_demo --png out.png [--size WxH] [--zoom Z --look X,Y]
//                                            draws one frame headless (software surface) into a PNG; zoom
//                                            and look move the camera in for a close look at the edges
//   render_demo --png out.png --crop X,Y,W,H --magnify N
//                                            a part of the frame (pixels, lower-left origin) with every
//                                            pixel blown up N times, to judge the edges' anti-aliasing
//   render_demo [window options]             opens a window (see ParseWindowAppArgs); a click drops a dot
//                                            where it lands and logs its world position

#include "engine/app/WindowApp.hpp"
#include "engine/render/Render.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace eng;

// the demo's outlines are a soft ink rather than black
constexpr Color kInk = Color::FromRgb(0x2b2b3a);

// The outline is off unless a width is given, and then it is ink unless a colour is passed. The
// eyes rely on the first default and the body on the second.
Shape Circle(Vector2 c, float r, Color fill, float outline = 0, Color outlineColor = kInk) {
    return CircleShape(c, r, fill, outline, outlineColor);
}

// Unlike Circle, this leaves no choice of outline colour: a width above 0 gives an ink outline,
// and the default 0 gives none.
Shape RoundRect(Vector2 c, Vector2 size, float corner, Color fill, float outline = 0) {
    return RoundRectShape(c, size, corner, fill, outline, kInk);
}

/// A round character with eyes looking right and a smile: tells at a glance whether flips and y-up hold.
std::shared_ptr<const VectorSprite> Buddy(Color body) {
    // The ends of the line lie at y -0.15 and -0.2 and its middle dips to -0.35, which is a smile
    // only while y points up. Drawn upside down it would turn into a frown.
    const Shape smile =
        PolylineShape({{-0.35f, -0.15f}, {-0.15f, -0.32f}, {0.12f, -0.35f}, {0.35f, -0.2f}}, 0.09f, kInk);
    // The shapes are listed back to front: body, eye whites, pupils, smile, hat. Both pupils sit
    // 0.07 right of the centre of their white (-0.15 to -0.08, 0.35 to 0.42), and that makes the
    // look directional. The hat spans y 0.775 to 1.125, so it overlaps the top of the body at 0.8
    // and leaves no gap. Moving the body later in the list would cover the face.
    return MakeVectorSprite(
        "buddy", {Circle({0, 0}, 0.8f, body, 0.08f), Circle({-0.15f, 0.25f}, 0.18f, Color::White()),
                  Circle({0.35f, 0.25f}, 0.18f, Color::White()), Circle({-0.08f, 0.25f}, 0.08f, kInk),
                  Circle({0.42f, 0.25f}, 0.08f, kInk), smile,
                  // a hat on top, so that upside-down shows
                  RoundRect({0.1f, 0.95f}, {0.9f, 0.35f}, 0.12f, Color::FromRgb(0xff6f91), 0.06f)});
}

std::shared_ptr<const VectorSprite> Star() {
    return MakeVectorSprite("star", {PolygonShape(StarPoints(1.0f, 0.45f, 5), Color::FromRgb(0xffd23f), 0.08f,
                                                  Color::FromRgb(0xe08e0b))});
}

// Puts one sprite into the world as an object of its own. The sprite pointer is taken by value and
// moved into the renderer, so a caller can pass a temporary. The returned object lets the caller
// rotate, scale or flip it afterwards, as BuildScene does for the star and two of the buddies.
GameObject* Place(World& world, const char* name, std::shared_ptr<const VectorSprite> sprite, Vector2 at,
                  int order = 0) {
    GameObject* go = world.CreateGameObject(name);
    go->GetTransform().SetPosition(at);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->SetSprite(std::move(sprite));
    r->SetSortingOrder(order);
    return go;
}

// Builds the same scene for the PNG and for the window. The camera comes first and carries the
// MainCamera tag; main and ClickDots fetch it back through Camera::Main(). Sorting orders run from
// -10 for the ground over -1 for the path to the default 0 for the other sprites. The ground is
// centred at y -9.5 and 5 high, so its top edge lies at -7.
void BuildScene(World& world) {
    GameObject* cam = world.CreateGameObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->SetBackgroundColor(Color::FromRgb(0x8fd3ff));

    // ground and a door frame
    Place(world, "ground",
          MakeVectorSprite("ground", {RoundRect({0, 0}, {12, 5}, 0.6f, Color::FromRgb(0x7ed957)),
                                      RoundRect({0, 2.2f}, {12, 0.6f}, 0.3f, Color::FromRgb(0x5cc93b))}),
          {0, -9.5f}, -10);
    // The second shape is the knob, placed in the door's own coordinates: 0.75 right of the door's
    // centre at x 3, which puts it at x 3.75 in the world.
    Place(world, "door",
          MakeVectorSprite("door", {RoundRect({0, 0}, {2.4f, 3.6f}, 0.35f, Color::FromRgb(0xa06cd5), 0.12f),
                                    Circle({0.75f, 0}, 0.16f, Color::FromRgb(0xffd23f), 0.05f)}),
          {3, -4.5f});
    // a concave arrow
    Place(world, "arrow",
          MakeVectorSprite("arrow", {PolygonShape({{-1.5f, -0.4f},
                                                   {0.3f, -0.4f},
                                                   {0.3f, -1},
                                                   {1.5f, 0},
                                                   {0.3f, 1},
                                                   {0.3f, 0.4f},
                                                   {-1.5f, 0.4f}},
                                                  Color::FromRgb(0xff8c42), 0.08f, kInk)}),
          {-2.5f, 6.5f});

    // The star's outer radius of 1 becomes 1.3 through the scale, which is equal in x and y so
    // that the points keep their proportions.
    GameObject* star = Place(world, "star", Star(), {2.8f, 6.5f});
    star->GetTransform().SetLocalEulerAngles({0, 0, 15});
    star->GetTransform().SetLocalScale({1.3f, 1.3f, 1});

    // the same character three ways: plain, flipped, and mirrored by a negative scale while rotated
    Place(world, "buddy", Buddy(Color::FromRgb(0x4fc3f7)), {-3, -4.5f});
    GameObject* flipped = Place(world, "buddy flipped", Buddy(Color::FromRgb(0xff6b6b)), {0, -1});
    flipped->GetComponent<SpriteRenderer>()->SetFlipX(true);
    GameObject* small = Place(world, "buddy small", Buddy(Color::FromRgb(0x9ccc65)), {-3.2f, 1.5f});
    // The negative x scale mirrors the sprite before the rotation turns it. The right pupil at
    // (0.42, 0.25) first becomes (-0.25, 0.15), then about (-0.19, 0.23) after the turn by -20
    // degrees, and lands near (-3.39, 1.73) in the world.
    small->GetTransform().SetLocalScale({-0.6f, 0.6f, 1});
    small->GetTransform().SetLocalEulerAngles({0, 0, -20});

    // a drawn path: thick, round joins, colour running from start to end
    GameObject* path = world.CreateGameObject("path");
    auto* line = path->AddComponent<LineRenderer>();
    line->SetPositions(std::vector<Vector3>{{-4.5f, -7},
                                            {-3, -5.8f},
                                            {-1.5f, -6.6f},
                                            {0, -5},
                                            {1.2f, -5.5f},
                                            {2.2f, -3.2f},
                                            {1.5f, -1.5f},
                                            {3.5f, 0.5f},
                                            {4.2f, 3}});
    line->SetWidth(0.35f);
    line->SetStartColor(Color::FromRgb(0xff4081));
    line->SetEndColor(Color::FromRgb(0x536dfe));
    // Between the ground at -10 and the characters at 0, so the path runs over the grass but
    // behind the door and the buddies.
    line->SetSortingOrder(-1);

    // a tapering line in local space, hanging off a rotated object
    GameObject* taper = world.CreateGameObject("taper");
    taper->GetTransform().SetPosition({-1, 3.5f});
    taper->GetTransform().SetLocalEulerAngles({0, 0, 10});
    auto* tl = taper->AddComponent<LineRenderer>();
    // With this off, the points follow the object's transform. The right end (3, 0) is turned by
    // 10 degrees to about (2.95, 0.52) and then moved by (-1, 3.5) to about (1.95, 4.02). In world
    // space the rotation and position set above would have no effect on the line.
    tl->SetUseWorldSpace(false);
    tl->SetPositions(std::vector<Vector3>{{-3, 0}, {-1.5f, 0.8f}, {0, 0}, {1.5f, -0.8f}, {3, 0}});
    tl->SetStartWidth(0.5f);
    tl->SetEndWidth(0.08f);
    tl->SetColor(Color::FromRgb(0x26a69a));

    // a flashing one: the property block drives the fill towards white
    GameObject* hurt = Place(world, "hurt", Buddy(Color::FromRgb(0xffa726)), {3.5f, -8.2f});
    auto* hr = hurt->GetComponent<SpriteRenderer>();
    MaterialPropertyBlock block;
    // Reads the renderer's present block first, so that the two values set below are added to what
    // it holds. The changes are made on the local block and take effect through SetPropertyBlock
    // at the end.
    hr->GetPropertyBlock(block);
    block.SetColor(MaterialPropertyBlock::kFillColor, Color::White());
    block.SetFloat(MaterialPropertyBlock::kFillPhase, 0.6f);
    hr->SetPropertyBlock(block);
}

/// Drops a dot wherever the pointer goes down.
class ClickDots final : public Component {
    LOO_COMPONENT(ClickDots, Component)
public:
    void Update() override {
        if (!Input::PointerDown())
            return;
        Camera* cam = Camera::Main();
        const Vector3 world = cam->ScreenToWorldPoint(Input::PointerPosition());
        // Logs both the pixel and the world position, so the camera's conversion can be checked
        // against the spot where the dot appears.
        std::printf("click at screen (%.0f, %.0f) world (%.2f, %.2f)\n", Input::PointerPosition().x,
                    Input::PointerPosition().y, world.x, world.y);
        // Stdout is usually block buffered when it goes to a pipe or a file; the flush makes the
        // line show up at the click and not at exit.
        std::fflush(stdout);
        GameObject* dot = GetGameObject().GetWorld()->CreateGameObject("dot");
        dot->GetTransform().SetPosition(world.xy());
        auto* r = dot->AddComponent<SpriteRenderer>();
        r->SetSprite(MakeVectorSprite(
            "dot", {Circle({0, 0}, 0.35f, Color::FromRgb(0xff1744), 0.07f, Color::White())}));
        // Far above the orders used in BuildScene, the highest of which is 0, so a dot stays
        // visible wherever it lands.
        r->SetSortingOrder(100);
    }
};

// Prints the reason with the usage line and returns 2, so main can report a failure and end in one
// statement. It serves bad arguments as well as errors from rendering, saving and opening the
// window.
int Usage(const char* error) {
    std::fprintf(stderr, "render_demo: %s\nusage: render_demo --png PATH [--size WxH] | [window options]\n",
                 error);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string png;
    int width = 1080, height = 1920;
    float zoom = 1, lookX = 0, lookY = 0;
    int cropX = 0, cropY = 0, cropW = 0, cropH = 0, magnify = 1;
    std::vector<std::string> windowArgs;
    // An option that takes a value is matched only when another argument follows it. A trailing
    // "--png" therefore falls through to windowArgs, like an argument this loop does not know. The
    // ++i inside the branches consumes the value, so it is not looked at again as an option.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--png" && i + 1 < args.size()) {
            png = args[++i];
        } else if (args[i] == "--size" && i + 1 < args.size()) {
            if (std::sscanf(args[++i].c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
                return Usage("--size expects WIDTHxHEIGHT");
        } else if (args[i] == "--crop" && i + 1 < args.size()) {
            if (std::sscanf(args[++i].c_str(), "%d,%d,%d,%d", &cropX, &cropY, &cropW, &cropH) != 4 ||
                cropW <= 0 || cropH <= 0)
                return Usage("--crop expects X,Y,W,H");
        } else if (args[i] == "--magnify" && i + 1 < args.size()) {
            if (std::sscanf(args[++i].c_str(), "%d", &magnify) != 1 || magnify <= 0 || magnify > 64)
                return Usage("--magnify expects 1 to 64");
        } else if (args[i] == "--zoom" && i + 1 < args.size()) {
            if (std::sscanf(args[++i].c_str(), "%f", &zoom) != 1 || zoom <= 0)
                return Usage("--zoom expects a positive number");
        } else if (args[i] == "--look" && i + 1 < args.size()) {
            if (std::sscanf(args[++i].c_str(), "%f,%f", &lookX, &lookY) != 2)
                return Usage("--look expects X,Y in world units");
        } else {
            windowArgs.push_back(args[i]);
        }
    }

    if (!png.empty()) {
        World world;
        Screen::SetSize(width, height);
        BuildScene(world);
        Camera* cam = Camera::Main();
        // Dividing the camera's size shows less of the world in the same number of pixels: a zoom
        // of 2 halves the visible extent. The parser has refused zooms of 0 and below, so the
        // division is defined.
        cam->SetOrthographicSize(cam->GetOrthographicSize() / zoom);
        cam->GetTransform().SetPosition({lookX, lookY, 0});
        // One frame of a fixed 1/60 second, not of measured time, so the picture does not depend
        // on how fast the machine is.
        world.Step(1.0f / 60.0f);
        // Zero means that no --crop was given, since the parser refuses a width of 0 or less. The
        // frame then goes straight to the file, and --magnify plays no part.
        if (cropW == 0) {
            if (const Status written = RenderSceneToPng(world, png, width, height); !written)
                return Usage(written.ErrorText().c_str());
            return 0;
        }
        Result<std::unique_ptr<SoftwareRenderer>> made = SoftwareRenderer::Create({width, height});
        if (!made)
            return Usage(made.ErrorText().c_str());
        std::unique_ptr<SoftwareRenderer> surface = made.TakeValue();
        RenderSystem& system = world.GetSystem<RenderSystem>();
        // The system gets a plain pointer while `surface` keeps ownership. `surface` is declared
        // after `world` and so is destroyed before it; setting the renderer back to nullptr keeps
        // the system from holding a pointer to a dead surface.
        system.SetRenderer(surface.get());
        system.Render();
        system.SetRenderer(nullptr);
        const Image frame = surface->ReadPixels();
        // Checked against the finished frame before a pixel is read, because the copy loop below
        // does no bounds check of its own.
        if (cropX < 0 || cropY < 0 || cropX + cropW > frame.m_width || cropY + cropH > frame.m_height)
            return Usage("--crop lies outside the frame");
        Image big;
        big.m_width = cropW * magnify;
        big.m_height = cropH * magnify;
        big.m_rgba.resize(static_cast<std::size_t>(big.m_width) * static_cast<std::size_t>(big.m_height) * 4);
        for (int y = 0; y < big.m_height; ++y) {
            for (int x = 0; x < big.m_width; ++x) {
                // Integer division repeats a source pixel `magnify` times in both directions. The
                // y term also flips the rows, as the crop counts from the bottom while the output
                // starts at the top. With a crop 10 high and magnify 4, `big` has 40 rows: y 0
                // reads 39 / 4 = 9, the crop's top row, and y 39 reads row 0.
                const Rgba8 p = frame.At(cropX + x / magnify, cropY + (big.m_height - 1 - y) / magnify);
                // Four bytes per pixel, rows stored one after another. The cast comes before the
                // multiplication so that the index is computed in size_t and not in int.
                std::uint8_t* out = &big.m_rgba[(static_cast<std::size_t>(y) * big.m_width + x) * 4];
                out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = p.a;
            }
        }
        if (const Status written = SavePng(big, png); !written)
            return Usage(written.ErrorText().c_str());
        return 0;
    }

    WindowAppOptions options;
    options.m_window.m_title = "render demo";
    std::vector<std::string> rest;
    if (const Status parsed = ParseWindowAppArgs(windowArgs, options, rest); !parsed)
        return Usage(parsed.ErrorText().c_str());
    // Whatever neither this loop nor the window parser understood ends up in `rest`; the first
    // such argument is named and the run stops before a window opens.
    if (!rest.empty())
        return Usage(("unknown argument " + rest.front()).c_str());
    WindowApp app(std::move(options));
    if (const Status opened = app.Open(); !opened)
        return Usage(opened.ErrorText().c_str());
    BuildScene(app.GetWorld());
    app.GetWorld().CreateGameObject("clicks")->AddComponent<ClickDots>();
    return app.Run();
}
