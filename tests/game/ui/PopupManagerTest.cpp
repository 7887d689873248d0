/*
 * Drives the popup manager through MainController's requests and checks which popups are on
 * screen, whether the mask is up and how often the finish event is raised. SetUp wakes a manager
 * whose templates are bare objects, each a root with a "panel" child. Tests then open and close
 * popups, move real time past the animations and read the manager's children. One popup shows at a
 * time and later requests wait in order, except Rescue, which opens above the current one. The
 * tests of the hidden tap sequence go to the manager's own handlers and buttons instead, and run
 * on game time.
 */
#include "support/GameFixture.hpp"

#include "game/core/MainController.hpp"
#include "game/ui/PopupManager.hpp"

#include "engine/app/HeadlessApp.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/ui/Ui.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using loo::MainController;
using loo::PopupType;

// a manager with a template of every type (a root with its "panel") and a developer panel
class PopupManagerTest : public test::GameState {
protected:
    void SetUp() override {
        GameState::SetUp();
        app = std::make_unique<eng::HeadlessApp>();
        world = &app->GetWorld();
        eng::GameObject* root = world->CreateGameObject("popups");
        root->AddComponent<eng::Canvas>();
        mask = world->CreateGameObject("mask", &root->GetTransform());
        mask->SetActive(false);
        cheat = world->CreateGameObject("cheat", &root->GetTransform());
        cheat->SetActive(false);
        // the manager's fields are set before it wakes, as a template would have them
        root->SetActive(false);
        manager = root->AddComponent<loo::PopupManager>();
        manager->m_mask = mask;
        manager->m_cheat = cheat;
        // Going through the enum's names gives a template to every listed type and names it after
        // the type. The copies carry that name too, which is what lets OnScreen be compared with
        // strings such as "Setting".
        for (auto& [name, type] : eng::EnumNames<PopupType>::List()) {
            auto t = std::make_unique<eng::GameObject>(name);
            t->AddChild(std::make_unique<eng::GameObject>("panel"));
            // The slot is a Ref, which does not keep its object alive, so the template is then
            // moved into `templates`. Moving the unique_ptr leaves the object at the same address,
            // and the slot stays valid.
            Slot(type) = t.get();
            templates.push_back(std::move(t));
        }
        root->SetActive(true);
        // Counts how often the manager reports that nothing is open or waiting any more.
        MainController::finishPopupEvent.Add([this] { ++finished; });
    }
    void TearDown() override {
        // The world belongs to the app, so it is emptied while the app still exists, and `world`
        // must not be used after the reset.
        world->Clear();
        app.reset();
        GameState::TearDown();
    }

    // Maps a type to the manager's template field. It returns a reference so that SetUp can assign
    // through it.
    eng::Ref<eng::GameObject>& Slot(PopupType type) {
        switch (type) {
        case PopupType::Skins:
            return manager->m_skins;
        case PopupType::Win:
            return manager->m_win;
        case PopupType::Lose:
            return manager->m_lose;
        case PopupType::Setting:
            return manager->m_setting;
        case PopupType::Update:
            return manager->m_update;
        case PopupType::Rescue:
            return manager->m_rescue;
        case PopupType::Boss:
            return manager->m_boss;
        case PopupType::Collection:
            return manager->m_collection;
        }
        // Needed so that every path returns a value. A new popup type must get its own case above,
        // or its template would overwrite the one for Skins.
        return manager->m_skins;
    }

    /// The names of the manager's children that are popup copies, in drawing order.
    std::vector<std::string> OnScreen() const {
        std::vector<std::string> out;
        // Copies are siblings of the mask and the developer panel, so those two are left out by
        // address. A closed copy can remain a child until its destruction is carried out, so
        // pending ones are skipped as well.
        for (auto& child : manager->GetGameObject().GetChildren())
            if (child.get() != mask && child.get() != cheat && !child->IsPendingDestroy())
                out.push_back(child->GetName());
        return out;
    }
    // Gives -1 when the type is not open. A check that the scale differs from 1 would accept that
    // too, so assert first that the popup is on screen.
    float PanelScale(PopupType type) const {
        eng::GameObject* copy = manager->GetPopup(type);
        return copy ? copy->GetTransform().Find("panel")->GetLocalScale().x : -1;
    }
    /// Long enough for any opening or closing animation to end, on real time.
    void AnimationEnds() { app->AdvanceRealTime(loo::PopupManager::kAnimSeconds + 0.05f); }

    std::unique_ptr<eng::HeadlessApp> app;
    eng::World* world = nullptr;
    loo::PopupManager* manager = nullptr;
    eng::GameObject* mask = nullptr;
    eng::GameObject* cheat = nullptr;
    std::vector<std::unique_ptr<eng::GameObject>> templates;
    int finished = 0;
};

TEST_F(PopupManagerTest, AWinDuringTheSettingsWaitsForThemToCloseAndTheMaskStaysThroughout) {
    MainController::OpenPopup(PopupType::Setting, true);
    AnimationEnds();
    MainController::OpenPopup(PopupType::Win, true);
    app->Frame();
    EXPECT_EQ(OnScreen(), std::vector<std::string>{"Setting"});

    MainController::ClosePopup(PopupType::Setting);
    app->AdvanceRealTime(0.1f);
    EXPECT_EQ(manager->GetPopup(PopupType::Win), nullptr) << "the win waits for the closing animation";
    EXPECT_TRUE(mask->IsActiveSelf());
    // Together with the 0.1 s above, this reaches 0.15 s beyond the closing animation. The win
    // opens when that animation ends, so here it is on screen but still growing.
    AnimationEnds();
    ASSERT_EQ(OnScreen(), std::vector<std::string>{"Win"});
    EXPECT_TRUE(mask->IsActiveSelf());
    EXPECT_EQ(finished, 0);
    // it waited, so it opens with its animation
    EXPECT_NE(PanelScale(PopupType::Win), 1.0f);
    AnimationEnds();
    EXPECT_FLOAT_EQ(PanelScale(PopupType::Win), 1.0f);

    MainController::ClosePopup(PopupType::Win);
    AnimationEnds();
    EXPECT_TRUE(OnScreen().empty());
    EXPECT_FALSE(mask->IsActiveSelf());
    EXPECT_EQ(finished, 1);
}

// Rescue does not join the queue: it is on screen before any frame has run. Closing the win
// underneath must leave the mask up and the finish event unraised, since both depend on the last
// popup and not on the one that was opened first.
TEST_F(PopupManagerTest, RescueOpensAtOnceAboveTheWinAndTheMaskGoesOnlyWithTheLastOne) {
    MainController::OpenPopup(PopupType::Win, true);
    AnimationEnds();
    MainController::OpenPopup(PopupType::Rescue, true);
    EXPECT_EQ(OnScreen(), (std::vector<std::string>{"Win", "Rescue"})) << "drawn above the win, at once";

    MainController::ClosePopup(PopupType::Win);
    AnimationEnds();
    EXPECT_EQ(OnScreen(), std::vector<std::string>{"Rescue"});
    EXPECT_TRUE(mask->IsActiveSelf());
    EXPECT_EQ(finished, 0);

    MainController::ClosePopup(PopupType::Rescue);
    AnimationEnds();
    EXPECT_TRUE(OnScreen().empty());
    EXPECT_FALSE(mask->IsActiveSelf());
    EXPECT_EQ(finished, 1);
}

// Lose and Setting are both requested while Collection is still opening, so they queue behind it.
// The finish event must not be raised at the handovers between them.
TEST_F(PopupManagerTest, RequestsWaitingBehindAnOpenPopupOpenInTheOrderTheyCame) {
    MainController::OpenPopup(PopupType::Collection, true);
    MainController::OpenPopup(PopupType::Lose, true);
    MainController::OpenPopup(PopupType::Setting, true);
    AnimationEnds();
    ASSERT_EQ(OnScreen(), std::vector<std::string>{"Collection"});
    MainController::ClosePopup(PopupType::Collection);
    AnimationEnds();
    ASSERT_EQ(OnScreen(), std::vector<std::string>{"Lose"});
    // Lose has been open for only about 0.05 s at this point, so this also closes a popup in the
    // middle of its opening animation.
    MainController::ClosePopup(PopupType::Lose);
    AnimationEnds();
    ASSERT_EQ(OnScreen(), std::vector<std::string>{"Setting"});
    MainController::ClosePopup(PopupType::Setting);
    AnimationEnds();
    EXPECT_TRUE(OnScreen().empty());
    EXPECT_EQ(finished, 1) << "raised once, when nothing is open or waiting";
}

// Switching the animation off does not set the size inside the call. Code that reads the panel
// right after OpenPopup still sees 0 and has to wait for a frame.
TEST_F(PopupManagerTest, OpeningWithoutAnimationShowsThePanelAtFullSizeInTheFirstFrame) {
    MainController::OpenPopup(PopupType::Setting, false);
    EXPECT_FLOAT_EQ(PanelScale(PopupType::Setting), 0.0f) << "until the first frame's tween step";
    app->Frame();
    EXPECT_FLOAT_EQ(PanelScale(PopupType::Setting), 1.0f);
}

TEST_F(PopupManagerTest, OpeningAndClosingAnimateOnRealTimeWhileTheGameIsPaused) {
    eng::Time::SetTimeScale(0);
    MainController::OpenPopup(PopupType::Lose, true);
    // A back-out curve passes its target before settling: in its usual form it is at about 1.09
    // halfway through. That is why the upper bound lies above 1.
    app->AdvanceRealTime(0.125f);
    const float halfway = PanelScale(PopupType::Lose);
    EXPECT_GT(halfway, 0.5f);
    EXPECT_LT(halfway, 1.2f) << "back-out overshoots a little, not more";
    AnimationEnds();
    EXPECT_FLOAT_EQ(PanelScale(PopupType::Lose), 1.0f);
    MainController::ClosePopup(PopupType::Lose);
    AnimationEnds();
    // The scale is global state, so it is put back before the test ends.
    eng::Time::SetTimeScale(1);
    EXPECT_TRUE(OnScreen().empty());
    EXPECT_EQ(finished, 1);
}

// A popup that is closing still counts as open for new requests. Lose therefore waits, and because
// it is waiting when the win is gone, the mask stays and the finish event is not raised.
TEST_F(PopupManagerTest, ARequestDuringTheClosingAnimationOpensRightAfterIt) {
    MainController::OpenPopup(PopupType::Win, true);
    AnimationEnds();
    MainController::ClosePopup(PopupType::Win);
    app->AdvanceRealTime(0.1f);
    MainController::OpenPopup(PopupType::Lose, true);
    app->Frame();
    EXPECT_EQ(manager->GetPopup(PopupType::Lose), nullptr);
    AnimationEnds();
    EXPECT_EQ(OnScreen(), std::vector<std::string>{"Lose"});
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(mask->IsActiveSelf());
}

// The repeated closes arrive once during the closing animation and once after the copy is gone.
// Neither may raise the finish event again.
TEST_F(PopupManagerTest, ASecondCloseOfTheSameTypeDoesNothing) {
    MainController::OpenPopup(PopupType::Setting, true);
    AnimationEnds();
    MainController::ClosePopup(PopupType::Setting);
    app->Frame();
    MainController::ClosePopup(PopupType::Setting);
    AnimationEnds();
    MainController::ClosePopup(PopupType::Setting);
    app->Frame();
    EXPECT_TRUE(OnScreen().empty());
    EXPECT_EQ(finished, 1);
}

// Since Rescue skips the queue, a repeat is not held back by waiting. It has to be refused, so
// that GetPopup keeps returning the first copy and a close can still reach it.
TEST_F(PopupManagerTest, ASecondRescueWhileOneIsOpenIsIgnored) {
    MainController::OpenPopup(PopupType::Rescue, true);
    eng::GameObject* first = manager->GetPopup(PopupType::Rescue);
    MainController::OpenPopup(PopupType::Rescue, true);
    app->Frame();
    EXPECT_EQ(OnScreen(), std::vector<std::string>{"Rescue"});
    EXPECT_EQ(manager->GetPopup(PopupType::Rescue), first);
    MainController::ClosePopup(PopupType::Rescue);
    AnimationEnds();
    EXPECT_TRUE(OnScreen().empty()) << "nothing is left behind that no close could reach";
    EXPECT_FALSE(mask->IsActiveSelf());
}

TEST_F(PopupManagerTest, ATypeWithoutATemplateOpensNothingAndNeverLeavesTheMaskUp) {
    // The slot is emptied after the manager has woken, which works because the template is looked
    // up when a popup is opened.
    manager->m_update = nullptr;
    MainController::OpenPopup(PopupType::Update, true);
    EXPECT_TRUE(OnScreen().empty());
    EXPECT_FALSE(mask->IsActiveSelf());

    // waiting behind another popup, it is skipped for the next request
    MainController::OpenPopup(PopupType::Setting, true);
    MainController::OpenPopup(PopupType::Update, true);
    MainController::OpenPopup(PopupType::Lose, true);
    // When Setting is gone, Update is next in the queue but can't open. The manager has to carry
    // on to Lose in the same go, or the queue would stall with the mask up.
    MainController::ClosePopup(PopupType::Setting);
    AnimationEnds();
    EXPECT_EQ(OnScreen(), std::vector<std::string>{"Lose"});
    MainController::ClosePopup(PopupType::Lose);
    AnimationEnds();
    EXPECT_FALSE(mask->IsActiveSelf());
    // One in total: the failed request on the empty screen at the start did not raise the event
    // either.
    EXPECT_EQ(finished, 1);
}

TEST_F(PopupManagerTest, EveryOpeningIsAFreshCopyDestroyedAfterItCloses) {
    MainController::OpenPopup(PopupType::Boss, true);
    // A Ref turns false once its object is destroyed, which a raw pointer could not show.
    eng::Ref<eng::GameObject> first = manager->GetPopup(PopupType::Boss);
    MainController::ClosePopup(PopupType::Boss);
    AnimationEnds();
    EXPECT_FALSE(first) << "destroyed after its closing animation";
    MainController::OpenPopup(PopupType::Boss, true);
    EXPECT_NE(manager->GetPopup(PopupType::Boss), nullptr);
    EXPECT_NE(eng::Ref<eng::GameObject>(manager->GetPopup(PopupType::Boss)), first);
}

// The hidden sequence: each step is a tap on one button after a pause of game time.
struct CheatCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits only.
    const char* name;
    std::vector<std::pair<int, float>> taps; // step (1..3), seconds of game time before the tap
    bool shown;
    // Expected m_cheatCounter: -1 when no sequence is running, whether it was completed or ran
    // out, and 1 when two steps have been taken.
    int counterAfter;
};

class HiddenSequenceTest : public PopupManagerTest, public ::testing::WithParamInterface<CheatCase> {};

TEST_P(HiddenSequenceTest, OpensTheDeveloperPanelOnlyForThreeStepsInOrderEachWithinOneSecond) {
    const CheatCase& c = GetParam();
    // The wait comes before its tap, so the number beside a step is the time since the previous
    // tap, counted or ignored.
    for (auto [step, wait] : c.taps) {
        app->AdvanceGameTime(wait);
        if (step == 1)
            manager->CheatFirstOnclick();
        else if (step == 2)
            manager->CheatSecondOnclick();
        else
            manager->CheatThirdOnclick();
    }
    EXPECT_EQ(cheat->IsActiveSelf(), c.shown);
    EXPECT_EQ(manager->m_cheatCounter, c.counterAfter);
    EXPECT_FALSE(mask->IsActiveSelf()) << "the panel is shown directly, without the mask";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HiddenSequenceTest,
    ::testing::Values(
        CheatCase{"InOrderQuickly", {{1, 0}, {2, 0.5f}, {3, 0.9f}}, true, -1},
        CheatCase{"SecondTooLate", {{1, 0}, {2, 1.1f}, {3, 0.1f}}, false, -1},
        CheatCase{
            "SecondTooLateThenStartedAgain", {{1, 0}, {2, 1.1f}, {1, 0}, {2, 0.2f}, {3, 0.2f}}, true, -1},
        CheatCase{"OutOfOrderTapsAreIgnoredAndTheWindowRunsOn",
                  {{1, 0}, {3, 0.3f}, {2, 0.3f}, {3, 0.3f}},
                  true,
                  -1},
        CheatCase{"AnIgnoredTapDoesNotRestartTheWindow", {{1, 0}, {1, 0.6f}, {2, 0.6f}}, false, -1},
        CheatCase{"TwoStepsWaitForTheThird", {{1, 0}, {2, 0.2f}}, false, 1}),
    [](const ::testing::TestParamInfo<CheatCase>& info) { return std::string(info.param.name); });

TEST_F(PopupManagerTest, TheInvisibleButtonsTakeTheStepsInTheOrderTheTemplateLists) {
    // set up as a template would: three buttons, listed third-corner first to show the list decides
    eng::GameObject* root = world->CreateGameObject("other-popups");
    root->AddComponent<eng::Canvas>();
    // The buttons must be listed before the manager wakes, so the root stays inactive until
    // m_cheatButtons is filled.
    root->SetActive(false);
    std::vector<eng::Button*> buttons;
    for (const char* corner : {"top-left", "top-right", "bottom-left"})
        buttons.push_back(
            world->CreateGameObject(corner, &root->GetTransform())->AddComponent<eng::Button>());
    eng::GameObject* panel = world->CreateGameObject("cheat", &root->GetTransform());
    panel->SetActive(false);
    // A second manager beside the fixture's, with a panel of its own, so that its result can't be
    // mixed up with the shared `cheat` object.
    auto* m = root->AddComponent<loo::PopupManager>();
    m->m_cheat = panel;
    // Step one is bottom-left, step two top-left and step three top-right, which differs from the
    // order in which the buttons were created.
    m->m_cheatButtons = {buttons[2], buttons[0], buttons[1]};
    root->SetActive(true);
    // These are steps two, three and one. The first two are ignored because no sequence has begun,
    // and the last one starts it.
    buttons[0]->Click();
    buttons[1]->Click();
    buttons[2]->Click();
    EXPECT_FALSE(panel->IsActiveSelf()) << "top-left, top-right, bottom-left is the wrong order here";
    // Lets the sequence begun by the last click run out, so that the next click on bottom-left
    // counts as a new first step.
    app->AdvanceGameTime(1.1f);
    buttons[2]->Click();
    buttons[0]->Click();
    buttons[1]->Click();
    EXPECT_TRUE(panel->IsActiveSelf());
}

} // namespace
