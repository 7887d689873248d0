// The runtime's showcase: content/demo/test-scene drawn headless to PNG (shot --test-scene) or played in a
// window (demo), with a click counter behind the scene's buttons so that a scripted click can be seen
// arriving in the log and on screen.

#include "app/Tool.hpp"
#include "app/ToolOptions.hpp"

#include "game/ui/GameExtension.hpp"
#include "tools/levelplay/PointerScript.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/app/WindowApp.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/skeleton/SkeletonAnimation.hpp"
#include "engine/ui/Text.hpp"

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace loo::tools {

namespace {

constexpr const char* kTestScene = "demo/test-scene";
constexpr const char* kCompositeName = "composite";
// the composite skin: a body colour and an accessory worn over it
constexpr const char* kCompositeBase = "red";
constexpr const char* kCompositeExtra = "hat";

/// Counts the presses of the scene's Play button into a label; the Reset button sets it back to zero.
class DemoCounter final : public eng::Component {
    LOO_COMPONENT(DemoCounter, eng::Component)
public:
    /// Where "Clicks: N" is written; the count starts at zero whatever the label said.
    eng::Ref<eng::Text> m_label;

    void Awake() override {
        if (!m_label)
            eng::Log::Error(GetGameObject().GetName(), ": DemoCounter has no label to show the count in");
        Show();
    }

    /// Play's onClick: counts one more and logs "demo: button clicked (N)".
    void Increment() {
        ++m_count;
        // scripted window checks wait for this exact line
        eng::Log::Info("demo: button clicked (", m_count, ")");
        Show();
    }

    /// Reset's onClick: back to zero.
    void ResetCount() {
        m_count = 0;
        eng::Log::Info("demo: counter reset");
        Show();
    }

    static void Reflect(eng::TypeBuilder<DemoCounter>& t) {
        t.Field("m_label", &DemoCounter::m_label)
            .Message("Increment", &DemoCounter::Increment)
            .Message("ResetCount", &DemoCounter::ResetCount);
    }

private:
    void Show() {
        if (eng::Text* label = m_label.Get())
            label->SetText("Clicks: " + std::to_string(m_count));
    }

    int m_count = 0;
};

/// Instantiates the test scene into the current World and dresses the composite skeleton; fails with the
/// reason when the content is wrong.
eng::Result<eng::GameObject*> BuildTestScene(eng::AssetStore& store) {
    RegisterDemoTypes();
    auto scene = store.Instantiate(kTestScene);
    if (!scene.Ok())
        return scene.AsFailure();
    eng::GameObject* composite = eng::World::Current().FindByName(kCompositeName);
    auto* skeleton = composite ? composite->GetComponent<eng::SkeletonAnimation>() : nullptr;
    if (!skeleton || !skeleton->HasSkeleton())
        return eng::Fail(std::string(kTestScene) + ": no object \"" + kCompositeName +
                         "\" with a built SkeletonAnimation");
    const eng::SkeletonData& data = skeleton->GetSkeleton().Data();
    for (const char* skin : {kCompositeBase, kCompositeExtra}) {
        if (!data.FindSkin(skin))
            return eng::Fail(std::string(kTestScene) + ": the skeleton of \"" + kCompositeName + "\" (" +
                             data.SourceName() + ") has no skin \"" + skin + "\"");
    }
    // without the counter and its label the buttons would have nothing to show a click with
    DemoCounter* counter = eng::World::Current().FindObjectOfType<DemoCounter>();
    if (!counter || !counter->m_label)
        return eng::Fail(std::string(kTestScene) + (counter ? ": DemoCounter's m_label is not set"
                                                            : ": no DemoCounter for the buttons to call"));
    GameExtension::SetMixSkin(*skeleton, kCompositeBase, kCompositeExtra);
    return scene.Value();
}

double PeakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace

void RegisterDemoTypes() {
    eng::RegisterType<DemoCounter>();
}

int RunTestSceneShot(ToolContext& context, const std::vector<std::string>& args) {
    const char* usage = "usage: looline-tool shot --test-scene FILE.png [--at SECONDS] [--size WxH]\n";
    std::string out;
    float at = 0.7f;
    int width = 1080, height = 1920;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size() && (a == "--test-scene" || a == "--at" || a == "--size")) {
            std::fprintf(stderr, "looline-tool shot: %s needs a value\n%s", a.c_str(), usage);
            return 2;
        }
        if (a == "--test-scene") {
            out = args[++i];
        } else if (a == "--at") {
            const auto parsed = ParseNumberOption("--at", args[++i], 0, kMaxPlaySeconds, "seconds");
            if (!parsed) {
                std::fprintf(stderr, "looline-tool shot: %s\n", parsed.ErrorText().c_str());
                return 2;
            }
            at = *parsed;
        } else if (a == "--size") {
            const auto size = ParseSizeOption("--size", args[++i]);
            if (!size) {
                std::fprintf(stderr, "looline-tool shot: %s\n", size.ErrorText().c_str());
                return 2;
            }
            width = size->m_width;
            height = size->m_height;
        } else {
            std::fprintf(stderr, "looline-tool shot: unexpected argument \"%s\"\n%s", a.c_str(), usage);
            return 2;
        }
    }
    if (out.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    // the canvas lays out for the Screen's size, so the headless screen is the picture's size
    eng::HeadlessApp app(1.0f / 60.0f, width, height);
    if (const auto built = BuildTestScene(*context.m_store); !built) {
        std::fprintf(stderr, "looline-tool shot: %s\n", built.ErrorText().c_str());
        app.GetWorld().Clear();
        return 1;
    }
    (void)app.AdvanceGameTime(at);
    const eng::Status written = eng::RenderSceneToPng(app.GetWorld(), out, width, height);
    app.GetWorld().Clear();
    if (!written) {
        std::fprintf(stderr, "looline-tool shot: %s\n", written.ErrorText().c_str());
        return 1;
    }
    std::printf("wrote %s (%dx%d, the test scene at %.2f s)\n", out.c_str(), width, height, at);
    return 0;
}

int RunDemo(ToolContext& context, const std::vector<std::string>& args) {
    eng::WindowAppOptions options;
    options.m_window.m_title = "Loo Line - demo";
    std::vector<std::string> rest;
    if (const eng::Status parsed = eng::ParseWindowAppArgs(args, options, rest); !parsed) {
        std::fprintf(stderr, "looline-tool demo: %s\n", parsed.ErrorText().c_str());
        return 2;
    }
    if (!rest.empty()) {
        std::fprintf(stderr, "looline-tool demo: unexpected argument \"%s\"\n", rest.front().c_str());
        return 2;
    }
    options.m_onFrame = [](eng::WindowApp& app) {
        if (eng::Input::KeyDown("Escape") || eng::Input::KeyDown("Q"))
            app.RequestQuit();
    };
    eng::WindowApp app(options);
    if (const eng::Status opened = app.Open(); !opened) {
        std::fprintf(stderr, "looline-tool demo: %s\n", opened.ErrorText().c_str());
        return 1;
    }
    if (const auto built = BuildTestScene(*context.m_store); !built) {
        std::fprintf(stderr, "looline-tool demo: %s\n", built.ErrorText().c_str());
        app.GetWorld().Clear();
        return 1;
    }
    eng::Log::Info("demo: showing ", kTestScene);
    const int code = app.Run();
    eng::Log::Info("demo: ", app.FrameCount(), " frames, peak memory ", PeakMemoryMb(), " MB");
    app.GetWorld().Clear();
    return code;
}

} // namespace loo::tools
