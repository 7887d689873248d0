#pragma once
// The whole game headless: the real start-up from the first frame (loading scene, bundle, main scene,
// home screen) on the fixed step of 1/60 s, a 1080 x 1920 screen, pointer scripts in screen pixels, and
// every hub event, screen change and the outcome as JSON lines. For tests and for the designers.
//
// Scripts are the level player's pointer scripts (tools/levelplay/PointerScript.hpp) with two changes:
// points are screen pixels (origin at the lower-left corner) and frames count from the game's first
// frame; and one more command:
//
//   tap NAME        press the active button, toggle or text field of that object name where it is drawn,
//                   through the real hit testing: a widget covered by something else (the fade's input
//                   blocker, a popup) is not pressed, and the line {"event": "TapRefused", ...} says what
//                   covers it. Where several widgets share the name (the game screen's skip and the win
//                   popup's next are both "next"), the one the pointer reaches is pressed.
//
// Besides the hub events, the runner writes {"event": "Screen", "screen": ...} when the screen changes and
// {"event": "Popup", "popups": [...]} when the popups on screen change (opening or open, in opening order;
// "Cheat" for the developer panel); both carry the level being played and the player's points.
//
// After the script the game runs until the time given (--until, default 8 s of game time after the
// start); `run S` at the end of a script stretches that to S seconds after the script.

#include "tools/levelplay/LevelPlayer.hpp"
#include "tools/levelplay/PointerScript.hpp"

#include "game/GameStart.hpp"

#include "engine/app/HeadlessApp.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Selectable;
}

namespace loo::tools {

struct GameCommand {
    PointerCommand m_pointer;
    /// Set for a "tap NAME" line.
    std::string m_tap;
};

/// Parses a game script: its commands, or every error found, each naming the source and the line.
eng::Result<std::vector<GameCommand>> ParseGameScript(const std::string& text, const std::string& sourceName);

/// Which screen the game shows.
enum class GameScreen { None, Loading, Damaged, Home, Game };
const char* GameScreenName(GameScreen screen);

struct GameShot {
    float m_seconds = 0;
    std::string m_path;
};

struct GameRunOptions {
    GameStartOptions m_start;
    std::vector<GameCommand> m_commands;
    std::vector<GameShot> m_shots;
    /// Game time to run in all; the script may run longer.
    float m_untilSeconds = 8;
    /// End as soon as the home screen is interactive (benchmark of the start).
    bool m_untilHome = false;
    /// Step on real time, frames paced at 60 a second, as the window does (benchmark of the start).
    bool m_realTime = false;
};

class GameRunner {
public:
    /// `sink` gets every JSON line.
    explicit GameRunner(std::function<void(const std::string&)> sink);
    ~GameRunner();
    GameRunner(const GameRunner&) = delete;
    GameRunner& operator=(const GameRunner&) = delete;

    /// Starts the game and runs it; false when it could not start or a shot could not be written (the
    /// reason went to the sink as {"error": ...}).
    bool Run(GameRunOptions options);

    /// The parts of Run, for tests that step the game themselves: Start builds the loading scene (no frame
    /// runs), Frame runs one, Tap presses a button as the script's "tap" does and says whether it did.
    bool Start(GameStartOptions options);
    void Frame();
    bool Tap(const std::string& name);
    /// Runs frames until the condition holds or `maxFrames` ran; returns whether it held.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 6000);

    /// A widget the pointer can press now, and the point (screen pixels) where a press reaches it.
    struct Pressable {
        eng::Selectable* m_widget = nullptr;
        eng::Vector2 m_at{};
    };
    /// Every active, interactable button, toggle and text field that a press at the centre of its rect
    /// reaches now, in hierarchy order. Transient: the widgets may go at the next frame.
    std::vector<Pressable> Pressables() const;
    /// The popups on screen (see the "Popup" line).
    std::vector<std::string> Popups() const;

    GameScreen Screen() const;
    /// The home screen is up, revealed, and a tap on its play button would press it.
    bool HomeInteractive() const;
    eng::HeadlessApp& App() { return *m_app; }
    EventRecorder& Recorder() { return *m_recorder; }
    /// The started game (null before Start).
    GameStart* Game() { return m_start.get(); }

    /// The frame of the last uncovering fade that began, 0 before any.
    std::int64_t RevealFrame() const { return m_revealFrame; }

private:
    void Emit(const std::string& name, nlohmann::ordered_json args = nlohmann::ordered_json::object());
    void Execute(const GameCommand& command);
    void TakeDueShots();
    /// `line` with the level and the points, as the "Screen" and "Popup" lines carry them.
    nlohmann::ordered_json WithProgress(nlohmann::ordered_json line) const;

    std::function<void(const std::string&)> m_sink;
    std::unique_ptr<eng::HeadlessApp> m_app;
    std::unique_ptr<EventRecorder> m_recorder;
    std::unique_ptr<GameStart> m_start;
    std::vector<std::function<void()>> m_unsubscribe;
    std::vector<GameShot> m_shots;
    GameScreen m_screen = GameScreen::None;
    std::vector<std::string> m_popups;
    bool m_failed = false;
    bool m_homeReady = false;
    std::int64_t m_revealFrame = 0;
    long long m_pipelineStartRss = 0;
    long long m_pipelinePeakRss = 0;
};

} // namespace loo::tools
