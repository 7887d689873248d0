#pragma once
// How the whole game starts, in a window or headless: the player's store in the data folder, the local
// platform stand-ins (analytics, attribution, the testers' settings, the application's identifier), the
// game's one asset store over the plain content with the bundle mounted on top once it is read, and the
// loading scene, whose loading screen takes it from there (LoadingScene.hpp). Once the loading scene is
// built the plain content serves only the files it read: everything else comes from the bundle. The
// platform stand-ins' screens (consent form, ads, store dialogs) are the device's: they keep a store of
// their own over the whole plain content.

#include "engine/assets/Assets.hpp"
#include "engine/bundle/Bundle.hpp"
#include "engine/core/Result.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace eng {
class RecordingFileSource;
}

namespace loo {

struct GameStartOptions {
    /// The player's data: the preference store, the analytics lines, the testers' settings file.
    std::filesystem::path m_dataDir;
    /// The identifier the platform would report; "" takes the build setting.
    std::string m_applicationId;
    /// The encrypted resource "game"; "" takes the file beside the executable.
    std::filesystem::path m_bundlePath;
    /// The plain content (the loading scene and what it shows); "" takes the build's folders.
    std::filesystem::path m_contentDir;
    std::filesystem::path m_generatedDir;
};

class GameStart {
public:
    static constexpr const char* kLoadingScene = "scenes/loading";

    /// The data folder of a player on this machine: $XDG_DATA_HOME/looline, else ~/.local/share/looline;
    /// an error when neither variable is set.
    [[nodiscard]] static eng::Result<std::filesystem::path> DefaultDataDir();

    /// Opens everything and builds the loading scene into the current World (its components wake now, the
    /// player's data is loaded by the loading screen). Errors say what could not be opened.
    [[nodiscard]] static eng::Result<std::unique_ptr<GameStart>> Begin(GameStartOptions options);
    ~GameStart();
    GameStart(const GameStart&) = delete;
    GameStart& operator=(const GameStart&) = delete;

    /// What the device's back key (Esc here) does: on the game screen what its back button does, on the
    /// home screen it leaves the game; nothing while a fade blocks the pointer or on the loading screen.
    enum class BackAction { None, Back, Quit };
    static BackAction OnBackKey();

    eng::AssetStore& Store() { return *m_store; }
    const GameStartOptions& Options() const { return m_options; }

private:
    GameStart() = default;
    GameStartOptions m_options;
    std::shared_ptr<eng::RecordingFileSource> m_plain;
    std::shared_ptr<eng::MountFileSource> m_files;
    std::unique_ptr<eng::AssetStore> m_store;
    /// What the platform's stand-ins draw from (PlatformUi).
    std::unique_ptr<eng::AssetStore> m_platformStore;
};

} // namespace loo
