#pragma once
// Shared set-up of the looline-tool subcommands.

#include "engine/assets/Assets.hpp"
#include "engine/core/Result.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace loo::tools {

struct ToolContext {
    std::filesystem::path m_contentDir;
    std::filesystem::path m_generatedDir;
    std::filesystem::path m_dataDir;
    std::unique_ptr<eng::AssetStore> m_store;
};

/// Registers everything, opens the content and a preference store (in `dataDir`, or a fresh temporary
/// folder that is removed at exit) and loads the player's data from it. Fails with a message when it
/// cannot.
eng::Status OpenToolContext(ToolContext& context);

int RunPlay(ToolContext& context, const std::vector<std::string>& args);
int RunCheckLevels(ToolContext& context, const std::vector<std::string>& args);
int RunShot(ToolContext& context, const std::vector<std::string>& args);
/// shot --popup NAME --out FILE.png [--size WxH]: a popup in one of its states over a level.
int RunPopupShot(ToolContext& context, const std::vector<std::string>& args);
int RunPreview(ToolContext& context, const std::vector<std::string>& args);
/// pack [--app-id ID] [--out FILE] [--scene NAME] [--quiet]: writes the encrypted bundle.
int RunPack(ToolContext& context, const std::vector<std::string>& args);
/// game [--script FILE] [--shot SECONDS FILE]... [--until SECONDS] ...: the whole game headless.
int RunGame(ToolContext& context, const std::vector<std::string>& args);
/// soak [--runs N] [--seed S] [--seconds S] [--stuck S]: the monkey soak of the whole game.
int RunSoak(ToolContext& context, const std::vector<std::string>& args);
/// shot --test-scene FILE.png [--at SECONDS] [--size WxH]: the showcase scene drawn headless.
int RunTestSceneShot(ToolContext& context, const std::vector<std::string>& args);
/// shot --screen home|game --out FILE.png [--level N] [--map-level N] [--at SECONDS] [--size WxH]: a screen
/// of the main scene drawn headless.
int RunScreenShot(ToolContext& context, const std::vector<std::string>& args);
/// shot --sprite NAME --out FILE.png [--size N]: one sprite, fitted into a square with a transparent
/// background (the application icons).
int RunSpriteShot(ToolContext& context, const std::vector<std::string>& args);
/// demo [window options]: the showcase scene in a window.
int RunDemo(ToolContext& context, const std::vector<std::string>& args);
/// Registers the showcase's own components (content/demo names them); anything that loads content/demo
/// must call it first. Harmless to call again.
void RegisterDemoTypes();

} // namespace loo::tools
