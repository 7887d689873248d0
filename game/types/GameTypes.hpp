#pragma once
// The vocabulary every part of the game shares: enumerations, constants, preference keys, tags.

#include "engine/core/Reflect.hpp"

#include <array>
#include <cstdint>
#include <functional>

namespace loo {

enum class PlayerType : std::int32_t { Boy = 0, Girl = 1 };
enum class SceneType : std::int32_t { Home = 0, Game = 1 };
enum class PopupType : std::int32_t {
    Skins = 0,
    Win = 1,
    Lose = 2,
    Setting = 3,
    Update = 4,
    Rescue = 5,
    Boss = 6,
    Collection = 7,
};

class GameConstant {
public:
    /// The step that follows an advertisement, handed to the ads manager by screens and popups.
    using GameCallback = std::function<void()>;

    static constexpr const char* MESSAGE_NO_ADS = "No Video ads are available at the moment";
    static constexpr const char* AUDIO_CLICK = "ui_click";
    static constexpr const char* AUDIO_FIGHT = "beat_up";
    static constexpr const char* AUDIO_RUN = "run";
    static constexpr const char* AUDIO_WIN = "music_win";

    /// The 16-byte key of the level bundle. Comes from the build setting LOO_ENCRYPT_KEY; never log it.
    static const std::array<std::uint8_t, 16>& ENCRYPT_KEY();

    GameConstant() = delete;
};

using GameCallback = GameConstant::GameCallback;

class DataKey {
public:
    static constexpr const char* MAP_LEVEL = "map-level";
    static constexpr const char* CURRENT_SKIN_BOY = "current-skin-boy";
    static constexpr const char* CURRENT_SKIN_GIRL = "current-skin-girl";
    static constexpr const char* UNLOCK_SKINS = "unlock-skins";
    static constexpr const char* REMOVE_ADS = "remove-ads";
    static constexpr const char* MUSIC = "music-setting";
    static constexpr const char* SOUND = "sound-setting";
    static constexpr const char* POINT = "player-point";
    static constexpr const char* COLLECTION = "player-collection";
    DataKey() = delete;
};

/// What each key of DataKey reads as when the store does not hold it, under the same name: the one place
/// these defaults are written. The player model's values before the first load come from here too.
class DataDefault {
public:
    static constexpr std::int32_t MAP_LEVEL = -1; // no level completed yet
    static constexpr const char* CURRENT_SKIN_BOY = "1";
    static constexpr const char* CURRENT_SKIN_GIRL = "2";
    static constexpr const char* UNLOCK_SKINS = "1,2";
    static constexpr std::int32_t REMOVE_ADS = 0;
    static constexpr std::int32_t MUSIC = 1;
    static constexpr std::int32_t SOUND = 1;
    static constexpr std::int32_t POINT = 0;
    static constexpr const char* COLLECTION = ""; // the empty collection
    DataDefault() = delete;
};

class GameTag {
public:
    static constexpr const char* PLAYER = "Player";
    static constexpr const char* LAYER_EFFECT = "effect";
    GameTag() = delete;
};

class PlayerAction {
public:
    static constexpr const char* PLAYER_ACCIDENT = "OnAccident";
    PlayerAction() = delete;
};

} // namespace loo

LOO_ENUM_NAMES(loo::PlayerType, {"Boy", loo::PlayerType::Boy}, {"Girl", loo::PlayerType::Girl});
LOO_ENUM_NAMES(loo::SceneType, {"Home", loo::SceneType::Home}, {"Game", loo::SceneType::Game});
LOO_ENUM_NAMES(loo::PopupType, {"Skins", loo::PopupType::Skins}, {"Win", loo::PopupType::Win},
               {"Lose", loo::PopupType::Lose}, {"Setting", loo::PopupType::Setting},
               {"Update", loo::PopupType::Update}, {"Rescue", loo::PopupType::Rescue},
               {"Boss", loo::PopupType::Boss}, {"Collection", loo::PopupType::Collection});
