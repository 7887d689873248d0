#pragma once
// A clean game state per test: a fresh preference store in a temporary directory with the player data
// loaded from it (all defaults), empty hubs, in-memory analytics, and the desktop platform again
// afterwards. The remote values need no reset: they go with the World's RemoteConfig component.

#include "game/core/GameController.hpp"
#include "game/core/MainController.hpp"
#include "game/data/ConfigLoader.hpp"
#include "game/data/MainModel.hpp"
#include "game/services/RemoteConfig.hpp"

#include "engine/core/World.hpp"
#include "engine/prefs/Prefs.hpp"
#include "platform/analytics/Analytics.hpp"
#include "platform/appfacts/AppFacts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace test {

/// The remote configuration's values for a test to tune: those of the run's component, made in the
/// current World when there is none. The component reads the player's store on creation, so the store
/// must be open.
inline loo::RemoteConfigValues& RemoteValues() {
    if (!loo::RemoteConfig::instance)
        eng::World::Current().CreateGameObject("remote config")->AddComponent<loo::RemoteConfig>();
    return loo::RemoteConfig::instance->m_values;
}

class GameState : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() /
                ("looline-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
        loo::GameController::ClearAll();
        loo::MainController::ClearAll();
        loo::SystemController::ClearAll();
        loo::MainModel::ResetForTests();
        loo::MainModel::OpenStore(m_dir);
        // as every program does before its first level, so that what a test wins is saved
        if (m_loadPlayerData)
            loo::MainModel::Load();
        loo::ConfigLoader::instance.Reset();
        auto analytics = std::make_unique<plat::RecordingAnalytics>();
        auto attribution = std::make_unique<plat::RecordingAttribution>();
        m_analytics = analytics.get();
        m_attribution = attribution.get();
        plat::Services::SetAnalytics(std::move(analytics));
        plat::Services::SetAttribution(std::move(attribution));
    }
    void TearDown() override {
        loo::GameController::ClearAll();
        loo::MainController::ClearAll();
        loo::SystemController::ClearAll();
        loo::MainModel::CloseStore();
        // a test that simulated a phone must not leave the next one on it
        plat::AppFacts::SetSimulatedPlatform(plat::Platform::Desktop);
        plat::AppFacts::SetUrlOpener(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::vector<std::string> AnalyticsNames() const {
        std::vector<std::string> out;
        for (auto& e : m_analytics->m_events)
            out.push_back(e.m_name);
        return out;
    }
    std::vector<std::string> AttributionNames() const {
        std::vector<std::string> out;
        for (auto& e : m_attribution->m_events)
            out.push_back(e.m_name);
        return out;
    }

    /// Whether SetUp loads the player data from the fresh store; a test of the first load itself, or of
    /// what happens before it, clears this in its constructor.
    bool m_loadPlayerData = true;
    std::filesystem::path m_dir;
    plat::RecordingAnalytics* m_analytics = nullptr;
    plat::RecordingAttribution* m_attribution = nullptr;
};

} // namespace test
