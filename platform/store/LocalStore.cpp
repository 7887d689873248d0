/*
 * Supplies the update and review backends, whose steps answer through small request objects that
 * the caller polls for IsDone, Error and a result. One group is finished from the moment it is
 * made and serves as the fallback; the other waits on unscaled time, a progress bar or the
 * player's click in a dialog drawn through PlatformUi. Click handlers and requests share a
 * DialogState through a shared_ptr, so a click writes the outcome and the next poll reads it. An
 * update has a fixed order: the check yields the info, StartUpdate needs that info to open the
 * screen, and CompleteUpdate needs that screen.
 */
#include "platform/store/LocalStore.hpp"

#include "platform/appfacts/AppFacts.hpp"
#include "platform/ui/PlatformUi.hpp"

#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/ui/Ui.hpp"

#include <cmath>

namespace plat {

// ---- the "no store" update backend ----

namespace {

class FinishedInfoRequest final : public AppUpdateInfoRequest {
public:
    FinishedInfoRequest(std::string error, AppUpdateInfo info) : m_error(std::move(error)), m_info(info) {}
    bool IsDone() const override { return true; }
    std::string Error() const override { return m_error; }
    AppUpdateInfo Result() const override { return m_info; }

private:
    std::string m_error;
    AppUpdateInfo m_info;
};

class FinishedStep final : public StoreStep {
public:
    explicit FinishedStep(std::string error) : m_error(std::move(error)) {}
    bool IsDone() const override { return true; }
    std::string Error() const override { return m_error; }

private:
    std::string m_error;
};

// Done while its progress is still 0, so a caller must go by IsDone and not wait for the progress
// to reach 1. The interface has no error to carry, so a refused start shows only in the log or in
// what CompleteUpdate answers.
class NothingToDownload final : public AppUpdateRequest {
public:
    bool IsDone() const override { return true; }
    float DownloadProgress() const override { return 0; }
};

// A function-local static is built on the first call, so the slot is ready even for a caller that
// runs during static initialisation. It starts empty, which CreateManager takes as "no backend
// set".
StoreUpdate::Factory& FactorySlot() {
    static StoreUpdate::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<AppUpdateManager> StoreUpdate::CreateManager() {
    // The factory may be unset, or set and still return null; both fall through to NoStoreUpdate,
    // so the caller gets a manager either way.
    if (FactorySlot())
        if (std::unique_ptr<AppUpdateManager> manager = FactorySlot()())
            return manager;
    return std::make_unique<NoStoreUpdate>();
}

void StoreUpdate::SetFactory(Factory factory) {
    FactorySlot() = std::move(factory);
}

std::unique_ptr<AppUpdateInfoRequest> NoStoreUpdate::GetAppUpdateInfo() {
    return std::make_unique<FinishedInfoRequest>("ServiceUnavailable", AppUpdateInfo{});
}

std::unique_ptr<AppUpdateRequest> NoStoreUpdate::StartUpdate(const AppUpdateInfo&, const AppUpdateOptions&) {
    return std::make_unique<NothingToDownload>();
}

std::unique_ptr<StoreStep> NoStoreUpdate::CompleteUpdate() {
    return std::make_unique<FinishedStep>("ServiceUnavailable");
}

// ---- the local store ----

namespace {

/// Done once `seconds` of unscaled time have passed since it was made.
class TimedReviewRequest final : public ReviewRequest {
public:
    // The due time is fixed here: made at 10.0 with a latency of 0.5, the request is done from
    // 10.5 on, and with a latency of 0 at once.
    TimedReviewRequest(double seconds, std::string error)
        : m_due(eng::Time::UnscaledTime() + seconds), m_error(std::move(error)) {}
    bool IsDone() const override { return eng::Time::UnscaledTime() >= m_due; }
    std::string Error() const override { return m_error; }

private:
    double m_due;
    std::string m_error;
};

class TimedInfoRequest final : public AppUpdateInfoRequest {
public:
    TimedInfoRequest(double seconds, std::string error, AppUpdateInfo info)
        : m_due(eng::Time::UnscaledTime() + seconds), m_error(std::move(error)), m_info(info) {}
    // Error and Result hold their final values before this turns true, so only IsDone tells a
    // caller that the answer has arrived.
    bool IsDone() const override { return eng::Time::UnscaledTime() >= m_due; }
    std::string Error() const override { return m_error; }
    AppUpdateInfo Result() const override { return m_info; }

private:
    double m_due;
    std::string m_error;
    AppUpdateInfo m_info;
};

/// What the buttons of a drawn dialog leave for the request that polls it.
struct DialogState {
    bool m_done = false;
    std::string m_error;
    // 0 until a star is clicked, then 1 to 5; a later click replaces the earlier choice.
    int m_stars = 0;
};

/// The review dialog: done when the player has answered it (or at once, with the error, when it cannot
/// be drawn). Going before the answer takes the dialog with it.
class ReviewDialog final : public ReviewRequest {
public:
    ReviewDialog() : m_state(std::make_shared<DialogState>()) {
        // A failure to draw becomes a finished request with an error, so LaunchReviewFlow returns
        // a request to poll in that case too.
        eng::Result<eng::GameObject*> made = PlatformUi::Open(LocalStoreReview::kTemplate);
        if (!made) {
            Fail("NoWindow: " + made.ErrorText());
            return;
        }
        m_dialog = *made;
        eng::GameObject& root = **made;
        // The handlers capture this Ref and the shared state instead of `this`, so a click does
        // not depend on the request object still being there.
        eng::Ref<eng::GameObject> dialog = m_dialog;
        std::shared_ptr<DialogState> state = m_state;
        eng::Status wired = eng::Success();
        // The loop and the two steps after it stop at the first missing button, so `wired` keeps
        // the first error: without a button for star 3, stars 4 and 5, submit and later are not
        // tried.
        for (int star = 1; star <= 5 && wired; ++star)
            wired = PlatformUi::OnClick(root, "card/stars/" + std::to_string(star), [dialog, state, star] {
                state->m_stars = star;
                if (eng::GameObject* d = dialog.Get())
                    ShowStars(*d, star);
            });
        if (wired)
            wired = PlatformUi::OnClick(root, "card/submit", [dialog, state] {
                eng::Log::Info("store: the player rated the game ", state->m_stars,
                               " of 5 (test store: nothing is sent)");
                Answer(dialog, *state);
            });
        if (wired)
            wired = PlatformUi::OnClick(root, "card/later", [dialog, state] { Answer(dialog, *state); });
        // A dialog with a button missing might leave the player no way to answer, so it is taken
        // down and the request ends with the error.
        if (!wired) {
            PlatformUi::Close(m_dialog);
            Fail("NoWindow: " + wired.ErrorText());
            return;
        }
        // a rating needs a star first, as on the store itself
        if (eng::Button* submit = PlatformUi::ButtonAt(root, "card/submit"))
            submit->SetInteractable(false);
    }
    ~ReviewDialog() override { PlatformUi::Close(m_dialog); }
    bool IsDone() const override { return m_state->m_done; }
    std::string Error() const override { return m_state->m_error; }

private:
    void Fail(std::string error) {
        m_state->m_done = true;
        m_state->m_error = std::move(error);
    }
    static void ShowStars(eng::GameObject& dialog, int lit) {
        // With `lit` at 3, the "on" marks of stars 1 to 3 are shown and those of 4 and 5 hidden,
        // so choosing a lower star after a higher one also works.
        for (int star = 1; star <= 5; ++star)
            if (eng::Transform* on = dialog.GetTransform().Find("card/stars/" + std::to_string(star) + "/on"))
                on->GetGameObject().SetActive(star <= lit);
        if (eng::Button* submit = PlatformUi::ButtonAt(dialog, "card/submit"))
            submit->SetInteractable(lit > 0);
    }
    // Submit and later both end here with m_error left empty, so the caller sees success whether
    // the player rated or declined. The Ref is taken by value because Close empties the reference
    // it is given, and the copies captured in the handlers are const.
    static void Answer(eng::Ref<eng::GameObject> dialog, DialogState& state) {
        state.m_done = true;
        PlatformUi::Close(dialog);
    }

    std::shared_ptr<DialogState> m_state;
    eng::Ref<eng::GameObject> m_dialog;
};

/// The download, shown on the update screen's bar.
class Download final : public AppUpdateRequest {
public:
    explicit Download(eng::Ref<eng::GameObject> screen) : m_screen(screen) {
        eng::GameObject* root = screen.Get();
        eng::UiImage* fill = root ? PlatformUi::ImageAt(*root, "bar/fill") : nullptr;
        if (!fill) {
            m_progress = 1; // nothing to show it on: the screen's absence is reported by the caller
            return;
        }
        // The screen may be left from an earlier StartUpdate, so the bar is set back before the
        // tween starts.
        fill->SetFillAmount(0);
        eng::Text* percent = PlatformUi::TextAt(*root, "percent");
        eng::Ref<eng::Text> label(percent);
        // The tween moves the bar evenly from 0 to 1 over kDownloadSeconds: after 1.5 of the 3
        // seconds it stands at 0.5 and the label reads "50%". Rounding down keeps a bar at 0.999
        // on "99%", so "100%" appears only when it is full.
        m_tween =
            eng::Tweens::DOFloat(
                eng::Ref<eng::Object>(fill), [fill] { return fill->GetFillAmount(); },
                [fill](float v) { fill->SetFillAmount(v); }, 1.0f, LocalStoreUpdate::kDownloadSeconds)
                .SetEase(eng::Ease::Linear)
                .SetUpdate(true)
                .OnUpdate([label, fill] {
                    if (eng::Text* text = label.Get())
                        text->SetText(
                            std::to_string(static_cast<int>(std::floor(fill->GetFillAmount() * 100))) + "%");
                });
        m_fill = fill;
    }
    bool IsDone() const override { return DownloadProgress() >= 1.0f; }
    // The bar image itself holds the progress, so the caller polls what the player sees.
    // m_progress answers when there is no bar to read; the constructor sets it to 1 if it found
    // none.
    float DownloadProgress() const override {
        if (eng::UiImage* fill = m_fill.Get())
            return fill->GetFillAmount();
        return m_progress;
    }

private:
    eng::Ref<eng::GameObject> m_screen;
    eng::Ref<eng::UiImage> m_fill;
    eng::TweenHandle m_tween;
    float m_progress = 0;
};

/// The restart the installed update needs: done when the player has pressed "Restart".
class RestartStep final : public StoreStep {
public:
    // The click handler wired in CompleteUpdate holds the same state and sets m_done; nothing on
    // that path writes m_error, so a pressed restart reads as success.
    explicit RestartStep(std::shared_ptr<DialogState> state) : m_state(std::move(state)) {}
    bool IsDone() const override { return m_state->m_done; }
    std::string Error() const override { return m_state->m_error; }

private:
    std::shared_ptr<DialogState> m_state;
};

} // namespace

std::unique_ptr<ReviewRequest> LocalStoreReview::RequestReviewFlow() {
    // The failure set in the settings also arrives after the latency, so the caller goes through
    // the same waiting as on success.
    return std::make_unique<TimedReviewRequest>(m_settings.m_latencySeconds,
                                                m_settings.m_reviewFails ? "InternalError" : "");
}

std::unique_ptr<ReviewRequest> LocalStoreReview::LaunchReviewFlow(const ReviewRequest& request) {
    // A request still waiting out its latency, or one that failed, is refused at once and no
    // dialog opens.
    if (!request.IsDone() || !request.Error().empty())
        return std::make_unique<FinishedReviewRequest>("InvalidRequest");
    return std::make_unique<ReviewDialog>();
}

LocalStoreUpdate::~LocalStoreUpdate() {
    // The bar and the restart button live on this screen, so the manager must be kept until the
    // update is completed.
    PlatformUi::Close(m_screen);
}

std::unique_ptr<AppUpdateInfoRequest> LocalStoreUpdate::GetAppUpdateInfo() {
    AppUpdateInfo info;
    // The availability is filled in even when the check is set to fail, so Result counts only when
    // Error is empty.
    info.m_availability = m_settings.m_updateAvailable ? UpdateAvailability::UpdateAvailable
                                                       : UpdateAvailability::UpdateNotAvailable;
    return std::make_unique<TimedInfoRequest>(m_settings.m_latencySeconds,
                                              m_settings.m_checkFails ? "InternalError" : "", info);
}

std::unique_ptr<AppUpdateRequest> LocalStoreUpdate::StartUpdate(const AppUpdateInfo& info,
                                                                const AppUpdateOptions& options) {
    // A default AppUpdateInfo is Unknown and is refused here as well, so the info has to come from
    // a check that found an update.
    if (info.m_availability != UpdateAvailability::UpdateAvailable || !options.m_immediate) {
        eng::Log::Warning("store: no immediate update to start (check first)");
        return std::make_unique<NothingToDownload>();
    }
    if (!m_screen) {
        eng::Result<eng::GameObject*> made = PlatformUi::Open(kTemplate);
        if (!made) {
            eng::Log::Warning("store: the update screen cannot be shown: ", made.ErrorText());
            return std::make_unique<NothingToDownload>();
        }
        m_screen = *made;
        // Hidden until CompleteUpdate shows it, so the player cannot ask for a restart during the
        // download.
        if (eng::Transform* restart = (*made)->GetTransform().Find("restart"))
            restart->GetGameObject().SetActive(false);
    }
    return std::make_unique<Download>(m_screen);
}

std::unique_ptr<StoreStep> LocalStoreUpdate::CompleteUpdate() {
    eng::GameObject* screen = m_screen.Get();
    // An open screen stands for a started update. How full the bar is goes unchecked here, so the
    // caller polls the download request to its end first.
    if (!screen)
        return std::make_unique<FinishedStep>("UpdateNotDownloaded");
    auto state = std::make_shared<DialogState>();
    if (eng::Text* status = PlatformUi::TextAt(*screen, "status"))
        status->SetText("Update installed. Restart to play the new version.");
    if (eng::Transform* restart = screen->GetTransform().Find("restart"))
        restart->GetGameObject().SetActive(true);
    eng::Status wired = PlatformUi::OnClick(*screen, "restart", [state] {
        state->m_done = true;
        AppFacts::RequestRestart();
    });
    // Without a restart button nothing could ever end a RestartStep, so the step comes back
    // finished with the error.
    if (!wired)
        return std::make_unique<FinishedStep>("NoWindow: " + wired.ErrorText());
    return std::make_unique<RestartStep>(state);
}

} // namespace plat
