// The attribution component against the local file-backed service: what the catalogue reports before
// the start-up sequence reaches attribution must reach attribution.jsonl once it does.

#include "support/GameFixture.hpp"

#include "game/appservices/AttributionManager.hpp"
#include "game/core/MainController.hpp"
#include "game/services/TrackingManager.hpp"
#include "game/types/BuildSettings.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/World.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace test {
namespace {

// Puts the attribution component into a headless world and drives it by raising
// SystemController::InitAttribution, as the start-up sequence does. One test switches to the local
// services and reads the events back from attribution.jsonl in m_dir. The others look at
// m_attribution from the base fixture, which exposes the settings, the listener and the log the
// component gave it.
class Attribution : public GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        eng::MainThreadQueue::Clear();
        app = std::make_unique<eng::HeadlessApp>();
        manager = app->GetWorld().CreateGameObject("attribution")->AddComponent<loo::AttributionManager>();
    }
    void TearDown() override {
        app->GetWorld().Clear();
        app.reset();
        eng::MainThreadQueue::Clear();
        GameState::TearDown();
    }
    std::string FileText() const {
        std::ifstream in(m_dir / "attribution.jsonl");
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    std::vector<std::string> FileEvents() const {
        std::vector<std::string> out;
        std::ifstream in(m_dir / "attribution.jsonl");
        // Each line is a JSON object of its own. A missing file gives an empty list, while a line
        // that does not parse throws and fails the test.
        for (std::string line; std::getline(in, line);)
            out.push_back(nlohmann::json::parse(line)["event"]);
        return out;
    }

    std::unique_ptr<eng::HeadlessApp> app;
    loo::AttributionManager* manager = nullptr;
};

TEST_F(Attribution, TheStartUpStepStartsTheServiceAndSendsWhatWasReportedBeforeIt) {
    // The local service is installed but not started, so LoadingStart below reports to a service
    // that cannot send yet.
    plat::Services::UseLocalServices(m_dir);
    loo::TrackingManager::LoadingStart();
    EXPECT_FALSE(plat::Services::Attribution().IsStarted());
    EXPECT_TRUE(FileEvents().empty());

    loo::SystemController::InitAttribution();
    ASSERT_TRUE(plat::Services::Attribution().IsStarted());
    loo::TrackingManager::LoadingEnd();
    // The event held back comes first, so the file keeps the order in which things were reported.
    EXPECT_EQ(FileEvents(), (std::vector<std::string>{"LOADING_START", "LOADING_FINISH"}));
    // the developer key is the publisher's secret: never written
    EXPECT_EQ(FileText().find(loo::build::kAttributionKey), std::string::npos);

    // the start-up sequence runs once per run; a second raise sends nothing twice
    loo::SystemController::InitAttribution();
    EXPECT_EQ(FileEvents().size(), 2u);
}

TEST_F(Attribution, InitPassesTheSettingsAndTheEditorValuesWinOverThem) {
    loo::SystemController::InitAttribution();
    EXPECT_EQ(m_attribution->m_devKey, loo::build::kAttributionKey);
    EXPECT_EQ(m_attribution->m_appId, loo::build::kApplicationId);
    EXPECT_EQ(m_attribution->m_host, loo::build::kAttributionHost);
    EXPECT_TRUE(m_attribution->m_started);

    // The fields are set on the living component and InitAttribution is raised again; the new
    // values arrive because the component reads its fields at each raise.
    manager->devKey = "editor-key";
    manager->appID = "com.example.other";
    manager->isDebug = true;
    loo::SystemController::InitAttribution();
    EXPECT_EQ(m_attribution->m_devKey, "editor-key");
    EXPECT_EQ(m_attribution->m_appId, "com.example.other");
    EXPECT_TRUE(m_attribution->m_debug);
}

TEST_F(Attribution, EachNotificationWritesItsLabelledLineAndOnlyWithAListener) {
    // With getConversionData off, the service is started without a listener, and nothing is
    // logged.
    manager->getConversionData = false;
    loo::SystemController::InitAttribution();
    EXPECT_FALSE(m_attribution->m_listener);
    EXPECT_TRUE(m_attribution->m_log.empty());

    manager->getConversionData = true;
    loo::SystemController::InitAttribution();
    ASSERT_TRUE(m_attribution->m_listener);
    using N = plat::AttributionNotice;
    const std::pair<N, const char*> cases[] = {
        {N::ConversionData, "didReceiveConversionData"},
        {N::ConversionDataFailed, "didReceiveConversionDataWithError"},
        {N::AppOpenAttribution, "onAppOpenAttribution"},
        {N::AppOpenAttributionFailed, "onAppOpenAttributionFailure"},
    };
    for (const auto& [notice, label] : cases) {
        // Emptied before each notice, so the size of 1 below counts that notice's line alone.
        m_attribution->m_log.clear();
        m_attribution->m_listener(notice, "text");
        ASSERT_EQ(m_attribution->m_log.size(), 1u) << label;
        EXPECT_EQ(m_attribution->m_log[0], std::make_pair(std::string(label), std::string("text")));
    }

    // a notice that arrives after the component has gone does nothing
    auto listener = m_attribution->m_listener;
    app->GetWorld().Clear();
    m_attribution->m_log.clear();
    listener(N::ConversionData, "late");
    EXPECT_TRUE(m_attribution->m_log.empty());
}

} // namespace
} // namespace test
