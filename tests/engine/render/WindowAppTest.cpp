// The window application under SDL's dummy video driver: a real window and renderer with no screen.

#include "engine/app/WindowApp.hpp"
#include "tests/engine/render/RenderTestSupport.hpp"

#include <SDL_image.h>

#include <filesystem>
#include <fstream>

namespace eng {
// readable test names: the parameter is printed into them
inline void PrintTo(WindowRendererKind kind, std::ostream* os) {
    *os << (kind == WindowRendererKind::Gpu ? "gpu" : "software");
}
} // namespace eng

namespace {

using namespace eng;

struct ArgsCase {
    std::vector<std::string> m_args;
    bool m_ok;
};

// An unknown option goes to the rest together with its value and in its old order, so another
// parser can read it later. A repeated --screenshot-after adds an entry instead of replacing the
// first, and it takes two values, a frame and a path.
TEST(WindowAppArgs, TakesItsOwnOptionsAndLeavesTheRest) {
    WindowAppOptions options;
    std::vector<std::string> rest;
    std::vector<std::string> args = {"--data-dir",   "d",  "--window",           "300x500", "--fullscreen",
                                     "--frame-cap",  "30", "--screenshot-after", "5",       "a.png",
                                     "--max-frames", "9",  "--screenshot-after", "7",       "b.png"};
    args.insert(args.end(), {"--renderer", "software", "--frame-stats", "--fill-threads", "3"});
    const Status parsed = ParseWindowAppArgs(args, options, rest);
    ASSERT_TRUE(parsed) << parsed.ErrorText();
    EXPECT_EQ(rest, (std::vector<std::string>{"--data-dir", "d"}));
    EXPECT_EQ(options.m_window.m_width, 300);
    EXPECT_EQ(options.m_window.m_height, 500);
    EXPECT_TRUE(options.m_window.m_fullscreen);
    EXPECT_EQ(options.m_frameCap, 30);
    EXPECT_EQ(options.m_maxFrames, 9);
    ASSERT_EQ(options.m_screenshots.size(), 2u);
    EXPECT_EQ(options.m_screenshots[0].m_frame, 5);
    EXPECT_EQ(options.m_screenshots[1].m_path, "b.png");
    EXPECT_EQ(options.m_renderer, RendererOption::Software);
    EXPECT_TRUE(options.m_frameStats);
    EXPECT_EQ(options.m_fillThreads, 3);
}

TEST(WindowAppArgs, RefusesMalformedValuesNamingTheOption) {
    // Covers missing values, trailing text, numbers out of range and unknown words. A zero width
    // and a zero frame limit are refused, and renderer names are case-sensitive. Each row starts
    // with its option because the loop looks for args[0] in the error text.
    const std::vector<std::vector<std::string>> bad = {
        {"--window"},
        {"--window", "300"},
        {"--window", "0x500"},
        {"--window", "300x500x"},
        {"--frame-cap", "-1"},
        {"--frame-cap", "fast"},
        {"--max-frames", "0"},
        {"--max-frames"},
        {"--screenshot-after"},
        {"--screenshot-after", "3"},
        {"--screenshot-after", "x", "a.png"},
        {"--renderer"},
        {"--renderer", "vulkan"},
        {"--renderer", "Software"},
        {"--fill-threads", "-1"},
        {"--fill-threads", "65"},
    };
    for (const auto& args : bad) {
        // Fresh options for each row keep a partly parsed earlier row from affecting this one.
        WindowAppOptions options;
        std::vector<std::string> rest;
        const Status parsed = ParseWindowAppArgs(args, options, rest);
        ASSERT_FALSE(parsed) << args[0];
        EXPECT_NE(parsed.ErrorText().find(args[0]), std::string::npos) << parsed.ErrorText();
    }
}

TEST(WindowRenderer, AutoTakesTheGpuOnlyWhenTheMachineShowsOneAndAnAskedRendererWins) {
    struct Case {
        RendererOption m_option;
        GpuDevices m_devices;
        WindowRendererKind m_kind;
        const char* m_reasonNames; // what the log line must name
    };
    // One value for each way a machine can show a GPU: nothing, a render node path, the NVIDIA
    // control device, or only the flag. With Auto, any one of the last three is enough to pick the
    // GPU. The explicit rows pair the option with devices that would make Auto choose the
    // opposite, which proves that the option wins.
    const GpuDevices none;
    const GpuDevices node{"/dev/dri/renderD128", "", false};
    const GpuDevices nvidia{"", "/dev/nvidiactl", false};
    const GpuDevices elsewhere{"", "", true};
    const Case cases[] = {
        {RendererOption::Auto, none, WindowRendererKind::Software, "no GPU device"},
        {RendererOption::Auto, node, WindowRendererKind::Gpu, "/dev/dri/renderD128"},
        {RendererOption::Auto, nvidia, WindowRendererKind::Gpu, "/dev/nvidiactl"},
        {RendererOption::Auto, elsewhere, WindowRendererKind::Gpu, "GPU"},
        {RendererOption::Gpu, none, WindowRendererKind::Gpu, "--renderer gpu"},
        {RendererOption::Software, node, WindowRendererKind::Software, "--renderer software"},
        {RendererOption::Software, nvidia, WindowRendererKind::Software, "--renderer software"},
    };
    for (const Case& c : cases) {
        const RendererChoice choice = ChooseWindowRenderer(c.m_option, c.m_devices);
        EXPECT_EQ(choice.m_kind, c.m_kind) << c.m_reasonNames;
        EXPECT_NE(choice.m_reason.find(c.m_reasonNames), std::string::npos) << choice.m_reason;
    }
}

TEST(WindowRenderer, ProbeFindsARenderNodeOrNvidiasControlDeviceButNotADisplayController) {
    const std::filesystem::path dev = std::filesystem::temp_directory_path() / "loo-window-probe-dev";
    // Clears what an interrupted earlier run may have left. The checks below use EXPECT, so a
    // failed one still reaches the removal at the end.
    std::filesystem::remove_all(dev);
    std::filesystem::create_directories(dev / "dri");
    // The temporary stream closes at the end of the statement, so the file exists before the next
    // probe.
    auto touch = [&](const char* name) { std::ofstream(dev / name).put('\0'); };

    touch("dri/card0"); // a virtual machine's framebuffer: a display, no GPU to draw with
    GpuDevices found = ProbeGpuDevices(dev);
    EXPECT_TRUE(found.m_renderNode.empty()) << found.m_renderNode;
    EXPECT_TRUE(found.m_nvidiaControl.empty());

    // Node 129 is created before 128 on purpose: directory iteration has no guaranteed order, so
    // the probe must compare names to find the first one.
    touch("dri/renderD129");
    touch("dri/renderD128");
    touch("nvidiactl");
    found = ProbeGpuDevices(dev);
    EXPECT_EQ(found.m_renderNode, (dev / "dri/renderD128").string()) << "the first node, in name order";
    EXPECT_EQ(found.m_nvidiaControl, (dev / "nvidiactl").string());

    EXPECT_TRUE(ProbeGpuDevices(dev / "missing").m_renderNode.empty()) << "no /dev/dri at all is no GPU";
    std::filesystem::remove_all(dev);
}

TEST(FrameTimes, PercentilesComeFromTheHistogramAndTheWorstIsExact) {
    FrameTimes times;
    // With no frames recorded there is no percentile to find, and the answer must be 0.
    EXPECT_EQ(times.PercentileMs(0.5), 0);
    for (int i = 0; i < 90; ++i)
        times.Add(0.004); // 4 ms
    for (int i = 0; i < 10; ++i)
        times.Add(0.020);
    times.Add(5.0); // a stall longer than the histogram
    // Of the 101 frames, the middle one falls among the ninety at 4 ms. The 95% point is about
    // frame 96, past those ninety and so among the ten at 20 ms. The expected percentiles lie 0.1
    // ms above the samples because they are read from histogram steps, and the 5 second stall is
    // reported as the histogram's end, 1000 ms. WorstMs is kept apart from the histogram and still
    // gives 5000.
    EXPECT_EQ(times.Count(), 101);
    EXPECT_NEAR(times.PercentileMs(0.5), 4.1, 1e-9);
    EXPECT_NEAR(times.PercentileMs(0.95), 20.1, 1e-9);
    EXPECT_NEAR(times.PercentileMs(1.0), 1000.0, 1e-9);
    EXPECT_NEAR(times.WorstMs(), 5000.0, 1e-9);
}

class DummyVideo : public ::testing::Test {
protected:
    // SDL reads the variable when its video part starts, so it has to be set before a test creates
    // a window. The last argument overwrites a value inherited from the environment.
    void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

TEST_F(DummyVideo, AWindowLetterboxesTheGameAreaAndMapsPointsIntoIt) {
    WindowDesc desc;
    desc.m_width = 1000;
    desc.m_height = 1000;
    auto made = SdlWindowRenderer::Create(desc);
    ASSERT_TRUE(made) << made.ErrorText();
    std::unique_ptr<SdlWindowRenderer> window = made.TakeValue();
    // 9:16 in a square: full height, 562.5 pixels wide rounded, centred
    const SDL_Rect area = window->GameArea();
    // The width is 1000 * 9 / 16 = 562.5, rounded up to 563. The 437 pixels left over cannot be
    // split evenly, so the area starts at 218 and the right bar is one pixel wider.
    EXPECT_EQ(area.h, 1000);
    EXPECT_EQ(area.w, 563);
    EXPECT_EQ(area.x, 218);
    EXPECT_EQ(area.y, 0);
    EXPECT_EQ(window->GetViewportSize(), (PixelSize{563, 1000}));
    // window coordinates run down from the top; the game's run up from the bottom of its area
    EXPECT_EQ(window->WindowToViewport({218, 1000}), (Vector2{0, 0}));
    // Worked through: x is 500 - 218 = 282 and y is 1000 - 250 = 750. The normalized point below
    // is a fraction of the whole window, bars included, so 0.5 means window pixel 500 and also
    // lands on x 282.
    EXPECT_EQ(window->WindowToViewport({500, 250}), (Vector2{282, 750}));
    EXPECT_EQ(window->NormalizedToViewport({0.5f, 0.5f}), (Vector2{282, 500}));
    EXPECT_LT(window->WindowToViewport({100, 500}).x, 0) << "the left bar is outside the game";

    // the letterbox bars are black, the game area the clear colour
    window->BeginFrame(test::kBackground);
    window->EndFrame();
    EXPECT_EQ(window->ReadPixels().At(10, 10), test::kBackground8);
}

/// Writes what the frame's input looked like.
class InputLog : public Component {
    LOO_COMPONENT(InputLog, Component)
public:
    std::vector<std::string> m_log;
    // The checks run in a fixed order, so events that arrive in the same frame are logged as down,
    // up, key, text whatever their order in the queue. Positions are cut to whole numbers to give
    // log lines that can be compared exactly.
    void Update() override {
        const Vector3 p = Input::PointerPosition();
        const std::string at = " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
        if (Input::PointerDown())
            m_log.push_back("down" + at);
        if (Input::PointerUp())
            m_log.push_back("up" + at);
        if (Input::KeyDown("Escape"))
            m_log.push_back("key Escape");
        if (!Input::TextTyped().empty())
            m_log.push_back("text " + Input::TextTyped());
    }
    void OnApplicationPause(bool paused) override { m_log.push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { m_log.push_back("quit"); }
};

// Builds a left-button event in window coordinates, with y running down. The state is derived from
// the type so that the two cannot disagree. The default device 0 stands for a real mouse, while
// SDL_TOUCH_MOUSEID marks a press that SDL made up from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

/// The loop with each renderer: what the player does maps to the same input whichever draws the window.
class WindowLoop : public DummyVideo, public ::testing::WithParamInterface<WindowRendererKind> {};

INSTANTIATE_TEST_SUITE_P(EachRenderer, WindowLoop,
                         ::testing::Values(WindowRendererKind::Gpu, WindowRendererKind::Software),
                         [](const auto& info) {
                             return std::string(info.param == WindowRendererKind::Gpu ? "Gpu" : "Software");
                         });

TEST_P(WindowLoop, TurnsSdlEventsIntoInputAndApplicationNotifications) {
    const std::filesystem::path shot = std::filesystem::temp_directory_path() /
                                       (std::string("loo-window-app-test-") +
                                        (GetParam() == WindowRendererKind::Gpu ? "gpu" : "sw") + ".png");
    // A picture left by an earlier run would otherwise pass the image checks at the end. The
    // renderer is part of the file name, so the two variants do not share a file.
    std::filesystem::remove(shot);
    WindowAppOptions options;
    options.m_frameCap = 1000;
    // Only a backstop: the quit event pushed at frame 8 should end the loop long before, and the
    // limit keeps a lost quit from hanging the test.
    options.m_maxFrames = 40;
    options.m_renderer =
        GetParam() == WindowRendererKind::Gpu ? RendererOption::Gpu : RendererOption::Software;
    options.m_screenshots.push_back({2, shot.string()});
    InputLog* log = nullptr;
    // Drives the scenario from inside the loop: events are queued at chosen frame counts, and the
    // log component sees them as input in a later update. SDL_PushEvent copies the event, so the
    // same variable can be refilled and pushed again within one case.
    options.m_onFrame = [&](WindowApp& app) {
        SDL_Event e{};
        switch (app.FrameCount()) {
        case 1:
            // a touch's made-up mouse press must not count; the real one, in window points, does
            e = MouseButton(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_TOUCH_MOUSEID);
            SDL_PushEvent(&e);
            e = MouseButton(SDL_MOUSEBUTTONDOWN, 270, 240);
            SDL_PushEvent(&e);
            break;
        case 3:
            e = MouseButton(SDL_MOUSEBUTTONUP, 300, 900);
            SDL_PushEvent(&e);
            e.type = SDL_KEYDOWN;
            e.key = {};
            // SDL_Event is a union whose members share the type field, so clearing the key part
            // has also wiped the type set above. It must be set again before the push.
            e.key.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_ESCAPE;
            SDL_PushEvent(&e);
            e = {};
            e.type = SDL_TEXTINPUT;
            SDL_strlcpy(e.text.text, "hi", sizeof(e.text.text));
            SDL_PushEvent(&e);
            break;
        case 5:
            e = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
            SDL_PushEvent(&e);
            break;
        case 6:
            e = WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
            SDL_PushEvent(&e);
            break;
        case 8:
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
            break;
        default:
            break;
        }
    };
    WindowApp app(std::move(options));
    const Status opened = app.Open();
    ASSERT_TRUE(opened) << opened.ErrorText();
    // No size was set in the options, so this is the default window. At 540 x 960 it is exactly
    // 9:16, which leaves no bars: window and viewport points differ only in the direction of y.
    EXPECT_EQ(Screen::Width(), 540);
    EXPECT_EQ(Screen::Height(), 960);
    EXPECT_EQ(app.GetRendererKind(), GetParam());
    EXPECT_EQ(app.GetWorld().GetSystem<RenderSystem>().GetRenderer(), app.GetRenderer());
    // The world owns the component. The pointer is read after Run has returned, which works
    // because app is still in scope.
    log = app.GetWorld().CreateGameObject("log")->AddComponent<InputLog>();
    GameObject* cam = app.GetWorld().CreateGameObject("Main Camera");
    cam->AddComponent<Camera>()->SetBackgroundColor(test::kBackground);

    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.FrameCount(), 8) << "the quit ended the loop before the frame limit";
    // drop window events SDL itself may send on a dummy display, keep ours in order
    std::vector<std::string> seen;
    for (const std::string& s : log->m_log)
        seen.push_back(s);
    const std::vector<std::string> expected = {"down 270,720", "up 300,60", "key Escape", "text hi",
                                               "pause",        "resume",    "quit"};
    // Matches the expected lines as a subsequence: next moves on only when the line it waits for
    // turns up, and other lines are passed over. The window point 270,240 must appear as 270,720,
    // since 960 - 240 = 720, and the release at y 900 as 60.
    std::size_t next = 0;
    for (const std::string& s : seen)
        if (next < expected.size() && s == expected[next])
            ++next;
    EXPECT_EQ(next, expected.size()) << ::testing::PrintToString(seen);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "down 270,720"), 1)
        << "the touch's mouse press was ignored";
    // Counts presses at any position. The subsequence match would pass over a press from the touch
    // event, which would be logged as "down 100,860", so only this count catches it.
    EXPECT_EQ(
        std::count_if(seen.begin(), seen.end(), [](const std::string& s) { return s.rfind("down", 0) == 0; }),
        1);

    sdl::SurfacePtr image(IMG_Load(shot.string().c_str()));
    ASSERT_TRUE(image) << IMG_GetError();
    EXPECT_EQ(image->w, 540);
    EXPECT_EQ(image->h, 960);
    std::filesystem::remove(shot);
}

} // namespace
