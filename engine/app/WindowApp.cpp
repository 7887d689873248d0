/*
 * Runs a World in a desktop window: reads the command line, picks a GPU or software renderer,
 * turns SDL events into one pointer, keys and text, and paces frames on the clock. Open must
 * succeed before Run, as it creates the one window object that is both drawn to and asked for
 * coordinates. Each turn of Run pumps events, steps the world, takes any screenshots due, presents
 * and then sleeps until the frame's time is up. Focus and minimising feed a single pause state,
 * and a minimised window stops stepping altogether.
 */
#include "engine/app/WindowApp.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <thread>

namespace eng {

// ---- arguments -------------------------------------------------------------------------------------------

namespace {
// The whole text must be the number: "60" passes, while "60x", " 60" and an empty text fail. With
// trailing characters `out` has already been written, so callers parse into a local and copy it
// only once it is accepted.
template <class T> bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}
} // namespace

// Unknown arguments go to `rest` in their order, for the caller to read. The first bad value ends
// the parse, and options read before it stay set.
Status ParseWindowAppArgs(std::span<const std::string> args, WindowAppOptions& options,
                          std::vector<std::string>& rest) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Null when the argument list ends too early. It reads the current `i`, so each branch
        // must look up its values before moving `i` past them.
        auto value = [&](std::size_t offset) -> const std::string* {
            return i + offset < args.size() ? &args[i + offset] : nullptr;
        };
        if (a == "--fullscreen") {
            options.m_window.m_fullscreen = true;
        } else if (a == "--window") {
            const std::string* v = value(1);
            const std::size_t x = v ? v->find('x') : std::string::npos;
            int w = 0, h = 0;
            // The test for a missing 'x' comes first because it also covers a missing value, where
            // `v` is null. "540x960" splits at its first 'x' into 540 and 960; "540x960x2" fails,
            // as "960x2" is not a number.
            if (x == std::string::npos || !ParseNumber(v->substr(0, x), w) ||
                !ParseNumber(v->substr(x + 1), h) || w <= 0 || h <= 0)
                return Fail("--window expects WIDTHxHEIGHT with positive whole numbers, e.g. 540x960");
            options.m_window.m_width = w;
            options.m_window.m_height = h;
            ++i;
        } else if (a == "--frame-cap") {
            const std::string* v = value(1);
            int cap = -1;
            // A minus sign parses, so the range has to be checked as well. 0 is accepted and
            // leaves the choice to the game or the display (see FrameCap).
            if (!v || !ParseNumber(*v, cap) || cap < 0)
                return Fail("--frame-cap expects frames per second, 0 or more");
            options.m_frameCap = cap;
            ++i;
        } else if (a == "--max-frames") {
            const std::string* v = value(1);
            std::int64_t n = 0;
            if (!v || !ParseNumber(*v, n) || n <= 0)
                return Fail("--max-frames expects a positive number of frames");
            options.m_maxFrames = n;
            ++i;
        } else if (a == "--renderer") {
            const std::string* v = value(1);
            if (v && *v == "auto")
                options.m_renderer = RendererOption::Auto;
            else if (v && *v == "gpu")
                options.m_renderer = RendererOption::Gpu;
            else if (v && *v == "software")
                options.m_renderer = RendererOption::Software;
            else
                return Fail("--renderer expects auto, gpu or software");
            ++i;
        } else if (a == "--fill-threads") {
            const std::string* v = value(1);
            int threads = -1;
            if (!v || !ParseNumber(*v, threads) || threads < 0 || threads > 64)
                return Fail("--fill-threads expects a number of threads from 0 (a few, by the cores) to 64");
            options.m_fillThreads = threads;
            ++i;
        } else if (a == "--frame-stats") {
            options.m_frameStats = true;
        } else if (a == "--screenshot-after") {
            const std::string* frame = value(1);
            const std::string* path = value(2);
            std::int64_t n = 0;
            if (!frame || !path || !ParseNumber(*frame, n) || n <= 0 || path->empty())
                return Fail("--screenshot-after expects a frame number from 1 and a PNG path");
            // The option may be repeated; each use adds one more picture.
            options.m_screenshots.push_back({n, *path});
            i += 2;
        } else {
            rest.push_back(a);
        }
    }
    return Success();
}

// ---- application -----------------------------------------------------------------------------------------

WindowApp::WindowApp(WindowAppOptions options) : m_options(std::move(options)) {
    MainThreadQueue::Clear();
}

WindowApp::~WindowApp() {
    // The render system holds a plain pointer to the renderer this object owns. It is taken back
    // before the members are destroyed, so that their order of destruction does not matter.
    if (RenderSystem* system = m_world.FindSystem<RenderSystem>())
        system->SetRenderer(nullptr);
    MainThreadQueue::Clear();
}

// ---- choosing the renderer -------------------------------------------------------------------------------

GpuDevices ProbeGpuDevices(const std::filesystem::path& dev) {
    GpuDevices found;
#if !defined(__linux__)
    found.m_unknownPlatform = true;
    (void)dev;
#else
    std::error_code ec;
    // a render node is what a GPU driver shows for drawing without a display's master rights; a display
    // controller alone (card*, e.g. a virtual machine's framebuffer) draws nothing itself
    std::vector<std::string> nodes;
    // With the error code passed in, a missing or unreadable directory ends the loop instead of
    // throwing, and simply counts as no render node.
    for (std::filesystem::directory_iterator it(dev / "dri", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("renderD", 0) == 0)
            nodes.push_back(it->path().string());
    // Directory order is unspecified; sorting makes the reported node the same each time, e.g.
    // renderD128 before renderD129.
    std::sort(nodes.begin(), nodes.end());
    if (!nodes.empty())
        found.m_renderNode = nodes.front();
    if (std::filesystem::exists(dev / "nvidiactl", ec))
        found.m_nvidiaControl = (dev / "nvidiactl").string();
#endif
    return found;
}

// Depends on its arguments alone. An explicit option wins without a look at the devices; only Auto
// weighs them, and a render node is named in preference to the NVIDIA control device.
RendererChoice ChooseWindowRenderer(RendererOption option, const GpuDevices& devices) {
    switch (option) {
    case RendererOption::Gpu:
        return {WindowRendererKind::Gpu, "drawing on the GPU, as asked (--renderer gpu)"};
    case RendererOption::Software:
        return {WindowRendererKind::Software, "drawing in software, as asked (--renderer software)"};
    case RendererOption::Auto:
        break;
    }
    if (devices.m_unknownPlatform)
        return {WindowRendererKind::Gpu, "drawing on the GPU (this platform shows no GPU devices to check)"};
    if (!devices.m_renderNode.empty())
        return {WindowRendererKind::Gpu, "drawing on the GPU (" + devices.m_renderNode + ")"};
    if (!devices.m_nvidiaControl.empty())
        return {WindowRendererKind::Gpu, "drawing on the GPU (" + devices.m_nvidiaControl + ")"};
    return {WindowRendererKind::Software,
            "drawing in software: no GPU device (no /dev/dri/renderD*, no /dev/nvidiactl), where GL would "
            "draw in software too, far heavier"};
}

// ---- frame times -----------------------------------------------------------------------------------------

void FrameTimes::Add(double seconds) {
    const double ms = std::max(0.0, seconds * 1000.0);
    // Buckets are a tenth of a millisecond wide: 16.74 ms lands in bucket 167. Times beyond the
    // table share the last bucket, which is why the worst time is kept separately and exactly.
    const auto bucket = static_cast<std::size_t>(std::min(ms * 10.0, double(kBuckets - 1)));
    ++m_buckets[bucket];
    ++m_count;
    m_worstMs = std::max(m_worstMs, ms);
}

double FrameTimes::PercentileMs(double fraction) const {
    if (m_count == 0)
        return 0;
    // Rounds up to a whole number of frames: 0.95 of 10 frames is 9.5, so the tenth shortest
    // decides.
    const auto wanted =
        static_cast<std::int64_t>(std::ceil(std::clamp(fraction, 0.0, 1.0) * double(m_count)));
    std::int64_t seen = 0;
    for (int i = 0; i < kBuckets; ++i) {
        seen += m_buckets[static_cast<std::size_t>(i)];
        // At least one frame is required, so a fraction of 0 gives the first bucket in use and not
        // an empty one before it. The answer is the bucket's upper edge: bucket 167 reads as 16.8
        // ms.
        if (seen >= std::max<std::int64_t>(wanted, 1))
            return (i + 1) / 10.0;
    }
    return kBuckets / 10.0;
}

// ---- application -----------------------------------------------------------------------------------------

template <class W> class WindowApp::SurfaceOf final : public WindowApp::Surface {
public:
    explicit SurfaceOf(W& window) : m_window(window) {}
    void RefreshViewport() override { m_window.RefreshViewport(); }
    Vector2 WindowToViewport(Vector2 p) const override { return m_window.WindowToViewport(p); }
    Vector2 NormalizedToViewport(Vector2 p) const override { return m_window.NormalizedToViewport(p); }
    int DisplayRefreshRate() const override { return m_window.DisplayRefreshRate(); }

private:
    // Not owned: the same object is held by m_renderer, so the surface is usable only as long as
    // that renderer lives.
    W& m_window;
};

// Splits one window into two views, m_surface for coordinates and m_renderer for drawing and
// ownership. A failure returns before any member changes, which lets Open try the other kind
// afterwards.
template <class W> Status WindowApp::Adopt(Result<std::unique_ptr<W>> made, WindowRendererKind kind) {
    if (!made)
        return made.AsFailure();
    std::unique_ptr<W> window = made.TakeValue();
    // Made while `window` still points at the object; moving the unique_ptr on the next line does
    // not move the window itself, so the reference stays good.
    m_surface = std::make_unique<SurfaceOf<W>>(*window);
    m_renderer = std::move(window);
    m_kind = kind;
    return Success();
}

Status WindowApp::OpenGpu() {
    return Adopt(SdlWindowRenderer::Create(m_options.m_window), WindowRendererKind::Gpu);
}

Status WindowApp::OpenSoftware() {
    return Adopt(SoftwareWindow::Create(m_options.m_window, m_options.m_fillThreads),
                 WindowRendererKind::Software);
}

Status WindowApp::Open() {
    ENGINE_ASSERT(!m_renderer, "the window is open already");
    if (const Result<SdlApi>& sdl = LoadSdl(); !sdl)
        return Fail("cannot open a window: " + sdl.ErrorText());
    // a tap must not also arrive as a mouse click; the pointer takes touches directly
    Sdl().SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    Sdl().SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const RendererChoice choice = ChooseWindowRenderer(m_options.m_renderer, ProbeGpuDevices());
    Log::Info("window: ", choice.m_reason);
    const bool gpuFirst = choice.m_kind == WindowRendererKind::Gpu;
    Status opened = gpuFirst ? OpenGpu() : OpenSoftware();
    // The GPU falls back to software even when it was asked for by name, but software asked for by
    // name does not fall back to the GPU.
    if (!opened && (gpuFirst || m_options.m_renderer == RendererOption::Auto)) {
        // a black window or a crash is no answer: the other way may still draw
        Log::Warning("window: ", gpuFirst ? "the GPU renderer" : "the software window", " cannot be made (",
                     opened.ErrorText(), "); ", gpuFirst ? "drawing in software instead" : "trying the GPU");
        const Status second = gpuFirst ? OpenSoftware() : OpenGpu();
        if (!second) {
            // Both attempts failed, so the caller gets the errors of both, the first choice's
            // first.
            std::vector<std::string> errors = opened.TakeErrors();
            for (const std::string& e : second.Errors())
                errors.push_back(e);
            return Fail(std::move(errors));
        }
        opened = second;
    }
    if (!opened)
        return opened;
    // A rate of 0 or less means the display gave none, and Screen keeps the one it has.
    if (int hz = m_surface->DisplayRefreshRate(); hz > 0)
        Screen::SetRefreshRate(hz);
    // Sets the real size before the first step, so the game never lays itself out for another one.
    UpdateScreen();
    m_world.GetSystem<RenderSystem>().SetRenderer(m_renderer.get());
    return Success();
}

// With --frame-cap 30 and a game asking for 60 the answer is 30; without the option it is 60; with
// neither it is the display's rate. Run does not sleep at all when the result is 0.
int WindowApp::FrameCap() const {
    // a tester's --frame-cap wins over what the game asks for, which wins over the display's rate
    if (m_options.m_frameCap > 0)
        return m_options.m_frameCap;
    return Application::TargetFrameRate() > 0 ? Application::TargetFrameRate() : Screen::RefreshRate();
}

// Called after each step, but SDL is told only when the game's wish has changed. m_screenSaverOff
// must therefore match SDL's real state, which Run sets up before its loop.
void WindowApp::UpdateSleep() {
    const bool neverSleep = Application::GetSleepTimeout() == SleepTimeout::NeverSleep;
    if (neverSleep == m_screenSaverOff)
        return;
    m_screenSaverOff = neverSleep;
    if (neverSleep)
        Sdl().DisableScreenSaver();
    else
        Sdl().EnableScreenSaver();
}

void WindowApp::UpdateScreen() {
    // The viewport has to be refreshed before its size is read, or Screen would get the size from
    // before a resize.
    m_surface->RefreshViewport();
    const PixelSize size = m_renderer->GetViewportSize();
    Screen::SetSize(size.m_width, size.m_height);
}

// The far edges are outside: at a width of 1080, x = 1079.5 is in and 1080 is not. Only presses
// are tested; moves and releases pass from anywhere, so a drag may leave the area and still end
// properly.
bool WindowApp::InGameArea(Vector2 p) const {
    const PixelSize size = m_renderer->GetViewportSize();
    return p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(size.m_width) &&
           p.y < static_cast<float>(size.m_height);
}

// Ends a press at its last known point, because the real release may go to another window. If it
// does arrive later, it is ignored, as nothing is held any more.
void WindowApp::ReleasePointer() {
    if (m_mouseHeld || m_finger)
        Input::FeedPointerUp(m_lastPointer);
    m_mouseHeld = false;
    m_finger.reset();
}

void WindowApp::UpdatePause() {
    // Minimising often brings a loss of focus too; joining both flags sends the game one pause,
    // and one resume once neither holds.
    const bool paused = m_minimised || !m_focused;
    if (paused == m_paused)
        return;
    m_paused = paused;
    // The release is fed before the pause is announced, so the game does not stay paused with a
    // pointer down.
    if (paused)
        ReleasePointer();
    m_world.SendApplicationPause(paused);
}

void WindowApp::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        m_quitRequested = true;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            // A move to another display may change the pixel size as well as the refresh rate, so
            // both events update both.
            UpdateScreen();
            if (int hz = m_surface->DisplayRefreshRate(); hz > 0)
                Screen::SetRefreshRate(hz);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            m_minimised = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            m_minimised = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            m_focused = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m_focused = true;
            break;
        default:
            break;
        }
        UpdatePause();
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Mouse events that SDL makes from touches are dropped, since the finger events already
        // bring them. A press is also ignored while a finger or the mouse holds the pointer: there
        // is just one pointer, and its first holder keeps it.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || m_finger ||
            m_mouseHeld)
            break;
        if (Vector2 p = m_surface->WindowToViewport({float(e.button.x), float(e.button.y)}); InGameArea(p)) {
            m_mouseHeld = true;
            m_lastPointer = p;
            Input::FeedPointerDown(p);
        }
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || m_finger)
            break;
        // Moves are fed without a button held too, so the game can follow a hovering mouse.
        m_lastPointer = m_surface->WindowToViewport({float(e.motion.x), float(e.motion.y)});
        Input::FeedPointerMove(m_lastPointer);
        break;
    case SDL_MOUSEBUTTONUP:
        // A release counts only if its press did: one that began outside the game area, or was
        // ended by a pause, has no release to feed.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !m_mouseHeld)
            break;
        m_mouseHeld = false;
        m_lastPointer = m_surface->WindowToViewport({float(e.button.x), float(e.button.y)});
        Input::FeedPointerUp(m_lastPointer);
        break;
    case SDL_FINGERDOWN:
        if (m_finger || m_mouseHeld)
            break;
        if (Vector2 p = m_surface->NormalizedToViewport({e.tfinger.x, e.tfinger.y}); InGameArea(p)) {
            m_finger = e.tfinger.fingerId;
            m_lastPointer = p;
            Input::FeedPointerDown(p);
        }
        break;
    case SDL_FINGERMOTION:
        // Other fingers are ignored until the one that started the press lifts.
        if (m_finger && *m_finger == e.tfinger.fingerId) {
            m_lastPointer = m_surface->NormalizedToViewport({e.tfinger.x, e.tfinger.y});
            Input::FeedPointerMove(m_lastPointer);
        }
        break;
    case SDL_FINGERUP:
        if (m_finger && *m_finger == e.tfinger.fingerId) {
            m_finger.reset();
            m_lastPointer = m_surface->NormalizedToViewport({e.tfinger.x, e.tfinger.y});
            Input::FeedPointerUp(m_lastPointer);
        }
        break;
    case SDL_KEYDOWN:
        // Holding a key down makes repeats, which are dropped so that one press feeds one key. SDL
        // gives an empty name for keys it has no name for.
        if (!e.key.repeat) {
            const char* name = Sdl().GetKeyName(e.key.keysym.sym);
            if (name && *name)
                Input::FeedKey(name);
        }
        break;
    case SDL_TEXTINPUT:
        // Typed characters come separately from key names, because layout and input methods decide
        // the text.
        Input::FeedText(e.text.text);
        break;
    default:
        break;
    }
}

void WindowApp::PumpEvents() {
    SDL_Event e;
    while (Sdl().PollEvent(&e))
        HandleEvent(e);
}

Status WindowApp::SaveScreenshot(const std::string& path) {
    if (!m_renderer)
        return Fail("no window to take a screenshot of");
    return SavePng(m_renderer->ReadPixels(), path);
}

void WindowApp::LogFrameStats(double seconds) const {
    // The rate is taken over the whole run, sleeps included, while the times per frame below cover
    // only the work before the sleep.
    const double fps = seconds > 0 ? double(m_frameTimes.Count()) / seconds : 0;
    char line[256];
    std::snprintf(line, sizeof line,
                  "%lld frames in %.2f s (%.1f a second, cap %d); work a frame: median %.1f ms, 95%% within "
                  "%.1f ms, worst %.1f ms",
                  static_cast<long long>(m_frameTimes.Count()), seconds, fps, FrameCap(),
                  m_frameTimes.PercentileMs(0.5), m_frameTimes.PercentileMs(0.95), m_frameTimes.WorstMs());
    Log::Info("window: ", m_kind == WindowRendererKind::Gpu ? "gpu" : "software", " renderer: ", line);
}

int WindowApp::Run() {
    ENGINE_ASSERT(m_renderer, "WindowApp::Run before a successful Open");
    using Clock = std::chrono::steady_clock;
    // SDL turns the screen saver off by default; the game decides (Application::SetSleepTimeout)
    Sdl().EnableScreenSaver();
    m_screenSaverOff = false;
    Clock::time_point last = Clock::now();
    const Clock::time_point runStart = last;
    while (true) {
        const Clock::time_point frameStart = Clock::now();
        PumpEvents();
        if (m_quitRequested)
            break;
        if (m_minimised) {
            // nothing to show and the game is paused: sleep until the window comes back
            Sdl().WaitEventTimeout(nullptr, 100);
            // Restarts the frame clock, so the time spent minimised does not reach the world as
            // one huge step.
            last = Clock::now();
            continue;
        }
        // Measured from one frame's start to the next, so it includes the previous frame's sleep;
        // the first step is close to 0.
        const float dt = std::chrono::duration<float>(frameStart - last).count();
        last = frameStart;
        m_world.Step(dt);
        UpdateSleep();
        ++m_frames;
        if (m_options.m_onFrame)
            m_options.m_onFrame(*this);
        // Runs before Present, since a back buffer's contents are not guaranteed after a swap.
        // Frames count from 1, and a failed save lets the run go on but turns its exit code into
        // 1.
        for (const WindowAppOptions::Screenshot& shot : m_options.m_screenshots) {
            if (shot.m_frame != m_frames)
                continue;
            if (const Status saved = SaveScreenshot(shot.m_path); saved) {
                Log::Info("window: frame ", m_frames, " saved as ", shot.m_path);
            } else {
                Log::Error("window: ", saved.ErrorText());
                m_failed = true;
            }
        }
        m_renderer->Present();
        // Taken after Present and before the pacing sleep, so the figures show work and not
        // waiting.
        m_frameTimes.Add(std::chrono::duration<double>(Clock::now() - frameStart).count());
        if (m_options.m_maxFrames > 0 && m_frames >= m_options.m_maxFrames)
            break;
        // At a cap of 60 a frame is due 16.7 ms after its start: 5 ms of work leaves 11.7 ms of
        // sleep, and 20 ms leaves none. Each deadline counts from its own frame, so lost time is
        // not made up by a burst of short frames.
        if (const int cap = FrameCap(); cap > 0)
            std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                           std::chrono::duration<double>(1.0 / cap)));
    }
    // Logged before the quit message, so the game's shutdown work does not count in the run's
    // length.
    if (m_options.m_frameStats)
        LogFrameStats(std::chrono::duration<double>(Clock::now() - runStart).count());
    m_world.SendApplicationQuit();
    Sdl().EnableScreenSaver();
    return m_failed ? 1 : 0;
}

} // namespace eng
