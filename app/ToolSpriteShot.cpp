// shot --sprite: one vector sprite of the content drawn alone, centred and fitted, into a square PNG.
// The application icons are made this way at build time, from content/sprites/app-icon.json.

#include "app/Tool.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/core/Camera.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <cstdio>
#include <string>

namespace loo::tools {

int RunSpriteShot(ToolContext& context, const std::vector<std::string>& args) {
    const char* usage = "usage: looline-tool shot --sprite NAME --out FILE.png [--size N]\n";
    std::string name, out;
    int size = 256;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a != "--sprite" && a != "--out" && a != "--size") {
            std::fprintf(stderr, "looline-tool shot: unexpected argument \"%s\"\n%s", a.c_str(), usage);
            return 2;
        }
        if (i + 1 >= args.size()) {
            std::fprintf(stderr, "looline-tool shot: %s needs a value\n%s", a.c_str(), usage);
            return 2;
        }
        const std::string& value = args[++i];
        if (a == "--sprite") {
            name = value;
        } else if (a == "--out") {
            out = value;
        } else {
            char rest = 0;
            // an icon is at most a few hundred pixels; the limit keeps the surface's byte count in range
            if (std::sscanf(value.c_str(), "%d%c", &size, &rest) != 1 || size < 1 || size > 4096) {
                std::fprintf(stderr,
                             "looline-tool shot: --size takes a side of 1 to 4096 pixels, got \"%s\"\n",
                             value.c_str());
                return 2;
            }
        }
    }
    if (name.empty() || out.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    auto sprite = context.m_store->LoadAsset<eng::VectorSprite>(name);
    if (!sprite) {
        std::fprintf(stderr, "looline-tool shot: %s\n", sprite.ErrorText().c_str());
        return 1;
    }
    const eng::Rect bounds = sprite.Value()->m_bounds;
    if (!(bounds.width > 0) || !(bounds.height > 0)) {
        std::fprintf(stderr, "looline-tool shot: sprite \"%s\" has nothing to draw (bounds %g x %g)\n",
                     name.c_str(), bounds.width, bounds.height);
        return 1;
    }

    eng::HeadlessApp app(1.0f / 60.0f, size, size);
    eng::World& world = app.GetWorld();
    eng::GameObject* cameraObject = world.CreateGameObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    const eng::Vector2 centre = bounds.Center();
    cameraObject->GetTransform().SetPosition({centre.x, centre.y, -10});
    auto* camera = cameraObject->AddComponent<eng::Camera>();
    // the longer side fills the square exactly; what lies outside the sprite stays transparent
    camera->SetOrthographicSize(std::max(bounds.width, bounds.height) / 2);
    camera->SetBackgroundColor(eng::Color(0, 0, 0, 0));
    world.CreateGameObject("sprite")->AddComponent<eng::SpriteRenderer>()->SetSprite(sprite.Value());

    const eng::Status written = eng::RenderSceneToPng(world, out, size, size);
    world.Clear();
    if (!written) {
        std::fprintf(stderr, "looline-tool shot: %s\n", written.ErrorText().c_str());
        return 1;
    }
    std::printf("wrote %s (%dx%d, sprite %s)\n", out.c_str(), size, size, name.c_str());
    return 0;
}

} // namespace loo::tools
