// The four overlays and the safe-area helper, built in code on a headless 1080 x 1920 screen.

#include "support/GameFixture.hpp"

#include "game/core/MainController.hpp"
#include "game/data/MainModel.hpp"
#include "game/services/RemoteConfig.hpp"
#include "game/ui/SafeArea.hpp"
#include "game/ui/overlays/Overlays.hpp"

#include "engine/core/Time.hpp"
#include "platform/appfacts/AppFacts.hpp"
#include "platform/reachability/Reachability.hpp"
#include "tests/engine/ui/UiTestSupport.hpp"

#include <filesystem>

#include <unistd.h>

namespace {

// Fixture for the overlay tests: one canvas made with 100, above the screens that tests make with
// 0, and a fake network that a test can switch while it runs. The hub's handlers, the model, the
// time scale and the simulated inset are static state that outlives a test, so they are reset
// around the test body.
class Overlays : public test::UiWorld {
protected:
    void SetUp() override {
        loo::MainController::ClearAll();
        loo::MainModel::ResetForTests();
        eng::Time::SetTimeScale(1);
        auto network = std::make_unique<plat::FixedReachability>(true);
        // The raw pointer has to be taken before the move, because the unique_ptr is empty
        // afterwards. Tests use it to change the answer of the installed network.
        m_network = network.get();
        plat::Reachability::Set(std::move(network));
        m_canvas = MakeCanvas("Overlay", 100);
    }
    void TearDown() override {
        loo::MainController::ClearAll();
        plat::Reachability::Set(nullptr);
        plat::AppFacts::SetSimulatedLeftInset(0);
        eng::Time::SetTimeScale(1);
    }

    // Builds the transition from two full blockers. The fade takes no taps, so whether a tap
    // reaches the screen below depends on the block object alone, which starts inactive.
    loo::SceneTransition* MakeTransition() {
        eng::GameObject& root = m_canvas->GetGameObject();
        eng::UiImage* fade = MakeBlocker("fade", root);
        fade->SetRaycastTarget(false);
        eng::UiImage* block = MakeBlocker("block", root);
        block->GetGameObject().SetActive(false);
        auto* transition = root.AddComponent<loo::SceneTransition>();
        transition->m_fade = fade;
        transition->m_blockInput = &block->GetGameObject();
        return transition;
    }

    // Builds a notice whose panel rests at `start`. The tests pass y 150 and expect -150 while the
    // notice is shown, so the slide covers 300 units down and the same way back.
    loo::MessageUI* MakeNotice(eng::Vector2 start) {
        eng::GameObject& root = m_canvas->GetGameObject();
        eng::RectTransform* panel =
            MakeRect("notice", root, {{0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {}, {900, 160}});
        panel->GetTransform().SetLocalPosition({start.x, start.y, 0});
        eng::RectTransform* label = MakeRect("text", *panel);
        label->GetGameObject().AddComponent<eng::Text>();
        panel->GetGameObject().SetActive(false);
        // The component sits on a holder of its own, inactive until m_content is set, so that it
        // wakes with its panel known. It can't sit on the panel, which is switched off between
        // notices.
        eng::GameObject* holder = World().CreateGameObject("notices", &root.GetTransform());
        holder->SetActive(false);
        auto* notice = holder->AddComponent<loo::MessageUI>();
        notice->m_content = &panel->GetGameObject();
        holder->SetActive(true);
        return notice;
    }

    // Reads the label through the child name "text" given in MakeNotice; renaming it there would
    // make Find fail here, and nothing checks the result.
    std::string NoticeText(loo::MessageUI& notice) {
        return notice.m_content->GetTransform()
            .Find("text")
            ->GetGameObject()
            .GetComponent<eng::Text>()
            ->GetText();
    }

    eng::Canvas* m_canvas = nullptr;
    // Not owned here; use it only until TearDown replaces the installed network.
    plat::FixedReachability* m_network = nullptr;
};

// Follows one covering fade on game time: blocked at once, still blocked after 0.4 s plus the
// frames of the tap, and finished after another 0.15 s, which is past the half second. The
// connection check is off for the same span, so that the offline panel can't interrupt a fade.
TEST_F(Overlays, ACoverBlocksInputForHalfASecondThenRunsItsActionAndLetsInputThrough) {
    // a button of the screen below the overlay
    eng::Canvas* screen = MakeCanvas("Screen", 0);
    eng::Button* button = MakeButton("play", screen->GetGameObject(), {0, 0});
    int clicks = 0;
    button->Clicked().Add([&] { ++clicks; });
    loo::SceneTransition* transition = MakeTransition();

    int actions = 0;
    bool blockedWhenActionRan = false;
    // The action reads the blocker's state from inside the callback, since after the call returns
    // there is no way to tell whether the release came before or after it.
    loo::MainController::DoSceneTrasition(false, [&] {
        ++actions;
        blockedWhenActionRan = transition->m_blockInput->IsActiveSelf();
    });
    EXPECT_TRUE(transition->m_blockInput->IsActiveSelf());
    EXPECT_FALSE(loo::MainModel::readyToCheckInternet);

    Tap({540, 960}); // two frames into the fade: the blocker takes the tap
    EXPECT_EQ(clicks, 0);
    m_app.AdvanceGameTime(0.4f);
    EXPECT_EQ(actions, 0);
    EXPECT_FALSE(loo::MainModel::readyToCheckInternet);
    m_app.AdvanceGameTime(0.15f);
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(blockedWhenActionRan) << "input is released after the action, not before";
    EXPECT_FALSE(transition->m_blockInput->IsActiveSelf());
    EXPECT_TRUE(loo::MainModel::readyToCheckInternet);
    EXPECT_FLOAT_EQ(transition->m_fade->GetAlpha(), 1.0f);

    Tap({540, 960});
    EXPECT_EQ(clicks, 1);

    // The first argument picks the direction: false ends with the fade opaque at alpha 1, true
    // ends with it clear at alpha 0.
    loo::MainController::DoSceneTrasition(true, {}); // an empty action is fine
    m_app.AdvanceGameTime(0.55f);
    EXPECT_FLOAT_EQ(transition->m_fade->GetAlpha(), 0.0f);
}

// The hub only passes the request on. With no transition component listening, the action is
// dropped rather than run at once, so a caller must not put essential work in it unless an overlay
// exists.
TEST_F(Overlays, WithoutATransitionOverlayNoActionRuns) {
    int actions = 0;
    loo::MainController::DoSceneTrasition(false, [&] { ++actions; });
    m_app.AdvanceGameTime(1);
    EXPECT_EQ(actions, 0);
}

// The shows come at 0 s and 3 s. At 7.9 s the first show's limit has long passed but the second's
// has not; at 8.1 s, which is 5.1 s after the second show, the spinner must be gone.
TEST_F(Overlays, TheSpinnerHidesFiveSecondsAfterTheLastShowAndAtOnceOnAHide) {
    eng::GameObject* fader = World().CreateGameObject("fader", &m_canvas->GetTransform());
    fader->SetActive(false);
    auto* spinner = m_canvas->GetGameObject().AddComponent<loo::CircleLoading>();
    spinner->m_fader = fader;

    loo::MainController::ActiveLoading(true);
    EXPECT_TRUE(fader->IsActiveSelf());
    m_app.AdvanceGameTime(3);
    loo::MainController::ActiveLoading(true);
    m_app.AdvanceGameTime(4.9f);
    EXPECT_TRUE(fader->IsActiveSelf()) << "the second show restarted the limit";
    m_app.AdvanceGameTime(0.2f);
    EXPECT_FALSE(fader->IsActiveSelf());

    loo::MainController::ActiveLoading(true);
    m_app.AdvanceGameTime(1);
    loo::MainController::ActiveLoading(false);
    EXPECT_FALSE(fader->IsActiveSelf());
    fader->SetActive(true); // only the cancelled limit could hide it again now
    // The show before the hide had about 4 s of its limit left, so 6 s is enough for a limit that
    // was not cancelled to fire and switch the object off.
    m_app.AdvanceGameTime(6);
    EXPECT_TRUE(fader->IsActiveSelf());
}

// The timeline is half a second in, two seconds down and half a second out. The checks fall at
// 0.55 s (arrived), 2.45 s (still down), 2.8 s (on its way up but still active) and 3.05 s (back
// at 150 and inactive).
TEST_F(Overlays, ANoticeSlidesInStaysAndSlidesOutOnRealTime) {
    loo::MessageUI* notice = MakeNotice({0, 150});
    eng::Time::SetTimeScale(0); // the notice must work while game time stands still
    loo::MainController::ShowNotice("No Video ads are available at the moment");
    eng::GameObject& panel = *notice->m_content;
    EXPECT_TRUE(panel.IsActiveSelf());
    EXPECT_EQ(NoticeText(*notice), "No Video ads are available at the moment");

    m_app.AdvanceRealTime(0.55f);
    EXPECT_FLOAT_EQ(panel.GetTransform().GetLocalPosition().y, -150);
    m_app.AdvanceRealTime(1.9f);
    EXPECT_FLOAT_EQ(panel.GetTransform().GetLocalPosition().y, -150) << "it stays two seconds";
    m_app.AdvanceRealTime(0.35f);
    EXPECT_GT(panel.GetTransform().GetLocalPosition().y, -150);
    EXPECT_TRUE(panel.IsActiveSelf());
    m_app.AdvanceRealTime(0.25f);
    EXPECT_FLOAT_EQ(panel.GetTransform().GetLocalPosition().y, 150);
    EXPECT_FALSE(panel.IsActiveSelf());
}

TEST_F(Overlays, ASecondNoticeCutsOffTheFirstAndStartsAgainFromTheStart) {
    loo::MessageUI* notice = MakeNotice({0, 150});
    eng::GameObject& panel = *notice->m_content;
    loo::MainController::ShowNotice("first");
    m_app.AdvanceRealTime(1);
    loo::MainController::ShowNotice("second");
    // No frame has run since the second request, so the jump from -150 back to 150 and the new
    // text must both happen inside the call.
    EXPECT_FLOAT_EQ(panel.GetTransform().GetLocalPosition().y, 150);
    EXPECT_EQ(NoticeText(*notice), "second");
    // the first notice would have slid out from 2.5 s; the second stays down until 2.5 s after it began
    m_app.AdvanceRealTime(2.4f);
    EXPECT_FLOAT_EQ(panel.GetTransform().GetLocalPosition().y, -150);
    // This makes 3.1 s since the second notice began, just past its full three seconds.
    m_app.AdvanceRealTime(0.7f);
    EXPECT_FALSE(panel.IsActiveSelf());
}

TEST_F(Overlays, TheNoInternetPanelStopsGameTimeWhileOffline) {
    eng::GameObject* panel = World().CreateGameObject("no-internet", &m_canvas->GetTransform());
    panel->SetActive(false);
    // The component goes on the canvas object, not on the panel, because it has to keep running
    // while the panel is inactive.
    auto* internet = m_canvas->GetGameObject().AddComponent<loo::InternetUI>();
    internet->m_panel = panel;
    m_network->Set(false);

    m_app.Frames(3);
    EXPECT_FALSE(panel->IsActiveSelf()) << "no check before the first fade has ended";
    EXPECT_EQ(eng::Time::TimeScale(), 1);

    loo::MainModel::readyToCheckInternet = true;
    m_app.Frame();
    EXPECT_TRUE(panel->IsActiveSelf());
    EXPECT_EQ(eng::Time::TimeScale(), 0);

    m_network->Set(true);
    m_app.Frame();
    EXPECT_FALSE(panel->IsActiveSelf());
    EXPECT_EQ(eng::Time::TimeScale(), 1);

    // a paused game stays paused when the network comes back
    m_network->Set(false);
    m_app.Frame();
    // The pause is set while the panel already holds the time at 0. Closing the panel must
    // therefore look at the flag at that moment and not simply put the scale back to 1.
    loo::MainModel::paused = true;
    m_network->Set(true);
    m_app.Frame();
    EXPECT_FALSE(panel->IsActiveSelf());
    EXPECT_EQ(eng::Time::TimeScale(), 0);
}

TEST_F(Overlays, AFadeThatBeginsWhileThePanelHasStoppedTimeFinishesOnceTheConnectionIsBack) {
    // the screen switch: the covering fade has ended, the network is gone, and the next screen's
    // uncovering fade begins one frame after the panel stopped the time
    loo::SceneTransition* transition = MakeTransition();
    eng::GameObject* panel = World().CreateGameObject("no-internet", &m_canvas->GetTransform());
    panel->SetActive(false);
    auto* internet = m_canvas->GetGameObject().AddComponent<loo::InternetUI>();
    internet->m_panel = panel;
    loo::MainModel::readyToCheckInternet = true;
    m_network->Set(false);
    m_app.Frame();
    ASSERT_EQ(eng::Time::TimeScale(), 0);
    int actions = 0;
    // Starting a fade turns readyToCheckInternet off, yet the open panel must go on watching the
    // network. Otherwise the fade would wait for game time, game time for the panel, and the panel
    // for the flag that only the end of the fade sets.
    loo::MainController::DoSceneTrasition(true, [&] { ++actions; });

    m_app.AdvanceRealTime(2);
    EXPECT_EQ(actions, 0) << "offline, the game waits on the panel";
    EXPECT_TRUE(panel->IsActiveSelf());
    EXPECT_EQ(eng::Time::TimeScale(), 0);

    m_network->Set(true);
    m_app.Frame();
    EXPECT_FALSE(panel->IsActiveSelf());
    EXPECT_EQ(eng::Time::TimeScale(), 1);
    m_app.AdvanceGameTime(0.55f);
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(loo::MainModel::readyToCheckInternet) << "the check is on again after the fade";
    EXPECT_FALSE(transition->m_blockInput->IsActiveSelf());

    // and during a fade that began online, going offline changes nothing until it ends
    loo::MainController::DoSceneTrasition(false, [&] { ++actions; });
    // The fade has already turned the check off, so the loss goes unnoticed for these frames. When
    // the fade ends the check is on again, and the frame after that brings the panel up.
    m_network->Set(false);
    m_app.Frames(3);
    EXPECT_FALSE(panel->IsActiveSelf());
    EXPECT_EQ(eng::Time::TimeScale(), 1);
    m_app.AdvanceGameTime(0.55f);
    EXPECT_EQ(actions, 2);
    m_app.Frame();
    EXPECT_TRUE(panel->IsActiveSelf());
}

TEST_F(Overlays, TheNoInternetPanelDoesNothingWhenTheRemoteSettingIsOff) {
    eng::GameObject* panel = World().CreateGameObject("no-internet", &m_canvas->GetTransform());
    panel->SetActive(false);
    auto* internet = m_canvas->GetGameObject().AddComponent<loo::InternetUI>();
    internet->m_panel = panel;
    // the switch as a fetch left it, on the run's component, which reads the player's store on creation
    const std::filesystem::path store =
        std::filesystem::temp_directory_path() / ("looline-overlay-" + std::to_string(::getpid()));
    loo::MainModel::OpenStore(store);
    test::RemoteValues().showNoInternet = false;
    loo::MainModel::readyToCheckInternet = true;
    m_network->Set(false);
    // A scale of 0.5 is neither of the values the panel sets, so a write of 0 or of 1 would both
    // show up.
    eng::Time::SetTimeScale(0.5f);
    m_app.Frames(3);
    EXPECT_FALSE(panel->IsActiveSelf());
    EXPECT_EQ(eng::Time::TimeScale(), 0.5f);
    // The store is closed before its directory is deleted, so that nothing is still using the
    // files.
    loo::MainModel::CloseStore();
    std::filesystem::remove_all(store);
}

// ---- safe area ----------------------------------------------------------------------------------------

class SafeArea : public test::UiWorld {
protected:
    // The defaults let the test framework construct the fixture without arguments, while a derived
    // fixture can pass another screen size.
    explicit SafeArea(int width = 1080, int height = 1920) : UiWorld(width, height) {}
    void TearDown() override { plat::AppFacts::SetSimulatedLeftInset(0); }
    // The offsets are uneven on purpose of the checks: x position 7 and x size 5 must be
    // overwritten by the helper, while y position 33 and y size -40 must survive it.
    eng::RectTransform* MakeStretched() {
        eng::Canvas* canvas = MakeCanvas("Canvas");
        eng::RectTransform* rect =
            MakeRect("safe", *canvas, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {7, 33}, {5, -40}});
        rect->GetGameObject().AddComponent<loo::SafeAreaHelper>();
        return rect;
    }
};

// With an inset of 88 on a 1080 wide canvas the width becomes 1080 - 88 = 992. The pivot is
// central, so the centre moves by half the inset, to 540 + 44 = 584. The left edge is then 584 -
// 496 = 88 and the right edge 584 + 496 = 1080, unmoved.
TEST_F(SafeArea, TheLeftMarginMovesTheLeftEdgeOnlyAndKeepsTheVerticalPlacement) {
    struct Case {
        int m_inset;
        float m_anchoredX, m_sizeX;
    };
    for (Case c : {Case{0, 0, 0}, Case{88, 44, -88}}) {
        // The inset must be set before the rect is made, because the helper does not pick up later
        // changes.
        plat::AppFacts::SetSimulatedLeftInset(c.m_inset);
        eng::RectTransform* rect = MakeStretched();
        m_app.Frame();
        EXPECT_EQ(rect->GetAnchoredPosition(), (eng::Vector2{c.m_anchoredX, 33})) << c.m_inset;
        EXPECT_EQ(rect->GetSizeDelta(), (eng::Vector2{c.m_sizeX, -40})) << c.m_inset;
        EXPECT_FLOAT_EQ(rect->GetScreenRect().x, static_cast<float>(c.m_inset)) << c.m_inset;
    }
}

TEST_F(SafeArea, ALaterChangeOfTheSafeAreaIsNotFollowed) {
    eng::RectTransform* rect = MakeStretched();
    m_app.Frame();
    // Following this change would give a width offset of -120; the 0 from the first frame has to
    // remain.
    plat::AppFacts::SetSimulatedLeftInset(120);
    m_app.Frames(3);
    EXPECT_EQ(rect->GetSizeDelta().x, 0);
}

// Half of 1080 x 1920 in both directions, so the canvas scale is 0.5 whether it is taken from the
// width or the height.
class SafeAreaOnAHalfSizeScreen : public SafeArea {
protected:
    SafeAreaOnAHalfSizeScreen() : SafeArea(540, 960) {}
};

TEST_F(SafeAreaOnAHalfSizeScreen, TheMarginInPixelsIsConvertedToCanvasUnits) {
    plat::AppFacts::SetSimulatedLeftInset(88);
    eng::RectTransform* rect = MakeStretched();
    m_app.Frame();
    // half a pixel per canvas unit: 88 pixels are 176 units, and the left edge sits 88 pixels in
    EXPECT_EQ(rect->GetSizeDelta().x, -176);
    EXPECT_FLOAT_EQ(rect->GetScreenRect().x, 88);
}

} // namespace
