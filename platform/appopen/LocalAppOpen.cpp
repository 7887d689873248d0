/*
 * Simulates a consent form and an app-open ads service on this machine, and supplies the "no
 * service" backends that stand in until others are set. Callers update the consent information,
 * show the form if one is required, check CanRequestAds, then load an ad and show it. Answers go
 * through eng::MainThreadQueue, directly or by way of DelayedWork, so a callback runs in a later
 * drain and not inside the call that asked for it. Replies of the local services and ad
 * notifications hold weak references, so those whose owner has gone are dropped. The player's
 * answer to the form is stored in a file for later runs.
 */
#include "platform/appopen/LocalAppOpen.hpp"

#include "platform/ui/PlatformUi.hpp"

#include "engine/core/JsonReader.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/Time.hpp"
#include "engine/ui/Ui.hpp"

#include <fstream>
#include <sstream>

namespace plat {

// ---- DelayedWork ----

DelayedWork::DelayedWork() : m_alive(std::make_shared<bool>(true)) {}

// The workers only post and never sleep, so these joins are short even when a reply is not due for
// seconds. Joining is required: destroying a joinable std::thread ends the program.
DelayedWork::~DelayedWork() {
    for (Worker& w : m_workers)
        w.m_thread.join();
}

namespace {
// Holds the token weakly: m_alive goes with its DelayedWork, after which a reply still waiting in
// the queue does nothing. This is what lets replies capture the service's this pointer.
std::function<void()> WhileAlive(const std::shared_ptr<bool>& alive, std::function<void()> fn) {
    return [weak = std::weak_ptr<bool>(alive), fn = std::move(fn)] {
        if (weak.lock())
            fn();
    };
}

/// Runs `fn` at the first drain at or after `due` (unscaled time), re-posting itself frame by frame.
void RunWhenDue(double due, std::function<void()> fn) {
    // With due at 2.0, a drain at 1.98 posts the work again and one at 2.01 runs it. The reply can
    // therefore come up to a frame late, but never early.
    if (eng::Time::UnscaledTime() >= due) {
        fn();
        return;
    }
    eng::MainThreadQueue::Post([due, fn = std::move(fn)]() mutable { RunWhenDue(due, std::move(fn)); });
}
} // namespace

void DelayedWork::After(double seconds, std::function<void()> onFrameThread) {
    // Finished workers are reaped here, so the list does not grow with every call. The flag is
    // tested first because joining an unfinished thread would block the frame.
    std::erase_if(m_workers, [](Worker& w) {
        if (!w.m_finished->load())
            return false;
        w.m_thread.join();
        return true;
    });
    // The clock is read here, on the frame thread; the worker only carries the resulting moment
    // along.
    const double due = eng::Time::UnscaledTime() + seconds;
    std::function<void()> reply = WhileAlive(m_alive, std::move(onFrameThread));
    // Shared between the list entry and the thread, because entries move when the vector grows or
    // is pruned and the thread could not point into one.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // Raised before the thread exists and lowered only after its Post, so a count of zero means
    // that every reply has reached the queue, though not that it has run.
    ++s_inFlight;
    m_workers.push_back({std::thread([due, reply = std::move(reply), finished]() mutable {
                             // the reply is made off the frame thread, as a service's network answer is
                             eng::MainThreadQueue::Post([due, reply = std::move(reply)]() mutable {
                                 RunWhenDue(due, std::move(reply));
                             });
                             --s_inFlight;
                             // Stored as the last step, so whoever sees true can join with next to
                             // no wait.
                             finished->store(true);
                         }),
                         finished});
}

void DelayedWork::NextFrame(std::function<void()> onFrameThread) {
    eng::MainThreadQueue::Post(WhileAlive(m_alive, std::move(onFrameThread)));
}

// ---- the "no service" backends ----

void NoConsentService::RequestConsentInfoUpdate(bool, ConsentCallback done) {
    // Set at once, so CanRequestAds is already true before the posted callback runs.
    m_updated = true;
    eng::MainThreadQueue::Post([done = std::move(done)] { done(std::nullopt); });
}

void NoConsentService::LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) {
    eng::MainThreadQueue::Post([dismissed = std::move(dismissed)] { dismissed(std::nullopt); });
}

void NoAppOpenAdService::Initialize(std::function<void()> done) {
    eng::MainThreadQueue::Post(std::move(done));
}

void NoAppOpenAdService::Load(const std::string&, LoadCallback done) {
    eng::MainThreadQueue::Post([done = std::move(done)] {
        done(nullptr, AppOpenError{0, "no app-open ads service"});
    });
}

namespace {
// Built on first use, so the slot is never empty, whichever static initialiser or caller asks
// first.
std::unique_ptr<ConsentService>& ConsentSlot() {
    static std::unique_ptr<ConsentService> consent = std::make_unique<NoConsentService>();
    return consent;
}
std::unique_ptr<AppOpenAdService>& AdsSlot() {
    static std::unique_ptr<AppOpenAdService> ads = std::make_unique<NoAppOpenAdService>();
    return ads;
}
} // namespace

ConsentService& AppOpenServices::Consent() {
    return *ConsentSlot();
}
AppOpenAdService& AppOpenServices::Ads() {
    return *AdsSlot();
}
void AppOpenServices::SetConsent(std::unique_ptr<ConsentService> consent) {
    // The previous service is destroyed here, so a reference obtained from Consent() must not be
    // kept across this call.
    ConsentSlot() = consent ? std::move(consent) : std::make_unique<NoConsentService>();
}
void AppOpenServices::SetAds(std::unique_ptr<AppOpenAdService> ads) {
    AdsSlot() = ads ? std::move(ads) : std::make_unique<NoAppOpenAdService>();
}

// ---- LocalConsent ----

namespace {
// These words go into the answer file as well as the log, and ReadAnswer accepts exactly these
// two; change them in both places.
const char* AnswerName(ConsentAnswer answer) {
    return answer == ConsentAnswer::Accepted   ? "accepted"
           : answer == ConsentAnswer::Declined ? "declined"
                                               : "";
}

/// Writes through a temporary file and a rename, so a crash leaves the old answer or the new one.
eng::Status WriteWhole(const std::filesystem::path& file, const std::string& text) {
    // The temporary file sits beside the target, which keeps the rename within one directory.
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Buffered text may fail only when it reaches the disk, so it is flushed before the stream
        // is tested. The enclosing block then closes the file ahead of the rename.
        out.flush();
        if (!out)
            return eng::Fail(temp.string() + ": cannot be written");
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // This overwrites ec, which is no longer needed: the failure was noted by the branch, and
        // the old answer file is left as it was.
        std::filesystem::remove(temp, ec);
        return eng::Fail(file.string() + ": cannot be replaced");
    }
    return eng::Success();
}
} // namespace

LocalConsent::LocalConsent(std::filesystem::path dataDir, ConsentSettings settings)
    : m_dataDir(std::move(dataDir)), m_settings(settings), m_answer(ReadAnswer(m_dataDir)) {}

LocalConsent::~LocalConsent() {
    PlatformUi::Close(m_form);
}

// A missing file is the normal first run and gives None without a warning. A file that cannot be
// used gives None with one, so in both cases the player is asked again.
ConsentAnswer LocalConsent::ReadAnswer(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / kFileName;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return ConsentAnswer::None;
    // a FIFO in its place would block the start for ever
    if (!std::filesystem::is_regular_file(file, ec)) {
        eng::Log::Warning("consent: ", file.string(), ": not a regular file; the form asks again");
        return ConsentAnswer::None;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    eng::JsonReader reader(file.string());
    std::optional<nlohmann::json> doc = reader.Parse(text.str());
    std::string answer;
    if (doc && reader.IsObject(*doc)) {
        reader.CheckKeys(*doc, {"answer"});
        reader.Required(*doc, "answer", [&](const nlohmann::json& v) {
            if (!reader.String(v, answer))
                return false;
            if (answer != "accepted" && answer != "declined") {
                reader.Fail("expected \"accepted\" or \"declined\", not " + eng::JsonDescribe(v));
                return false;
            }
            return true;
        });
    }
    if (reader.HasErrors()) {
        eng::Log::Warning("consent: ", eng::JoinErrors(reader.TakeErrors()), "; the form asks again");
        return ConsentAnswer::None;
    }
    return answer == "accepted" ? ConsentAnswer::Accepted : ConsentAnswer::Declined;
}

void LocalConsent::RequestConsentInfoUpdate(bool tagForUnderAgeOfConsent, ConsentCallback done) {
    // Both values are fixed at the time of the call, so the delayed reply reports on the request
    // as it was made.
    const bool fails = m_settings.m_updateFails;
    // a child's device gets no form and no personalised ads: nothing to ask
    const bool required = m_settings.m_required && !tagForUnderAgeOfConsent;
    m_work.After(kUpdateSeconds, [this, fails, required, done = std::move(done)] {
        if (fails) {
            // A failed update leaves m_updated and m_required alone, so what an earlier successful
            // update established still holds.
            done(AppOpenError{2, "the consent information could not be fetched (settings.json: consent)"});
            return;
        }
        m_updated = true;
        m_required = required;
        done(std::nullopt);
    });
}

void LocalConsent::LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) {
    // No form opens before an update, when none is required, when the answer is known or while one
    // is up. Only the last case is reported as an error; the others count as dismissed, and the
    // caller must still ask CanRequestAds.
    if (!m_updated || !m_required || m_answer != ConsentAnswer::None || m_form) {
        const bool open = static_cast<bool>(m_form);
        m_work.NextFrame([open, dismissed = std::move(dismissed)] {
            // one form at a time: a second request while it is up is answered by the form already there
            if (open)
                dismissed(AppOpenError{5, "the consent form is already showing"});
            else
                dismissed(std::nullopt);
        });
        return;
    }
    if (m_settings.m_formFails) {
        m_work.NextFrame([dismissed = std::move(dismissed)] {
            dismissed(AppOpenError{3, "the consent form could not be loaded"});
        });
        return;
    }
    eng::Result<eng::GameObject*> form = PlatformUi::Open(kTemplate);
    if (!form) {
        m_work.NextFrame([error = form.ErrorText(), dismissed = std::move(dismissed)] {
            dismissed(AppOpenError{4, "the consent form cannot be shown: " + error});
        });
        return;
    }
    m_form = *form;
    // Makes one click handler per button, each with its own copy of the callback, since either
    // button may be the one pressed.
    auto answer = [this, dismissed](ConsentAnswer a) {
        return [this, dismissed, a] { Answered(a, dismissed); };
    };
    eng::Status wired = PlatformUi::OnClick(**form, "card/accept", answer(ConsentAnswer::Accepted));
    if (wired)
        wired = PlatformUi::OnClick(**form, "card/decline", answer(ConsentAnswer::Declined));
    // A form with only one working button must not stay up, so failing to wire either closes it
    // and reports the error.
    if (!wired) {
        PlatformUi::Close(m_form);
        m_work.NextFrame([error = wired.ErrorText(), dismissed] {
            dismissed(AppOpenError{4, "the consent form cannot be shown: " + error});
        });
    }
}

void LocalConsent::Answered(ConsentAnswer answer, ConsentCallback dismissed) {
    // A click arriving when the form is gone is ignored, so the answer is not stored again and the
    // callback does not run twice.
    if (!m_form)
        return;
    PlatformUi::Close(m_form);
    m_answer = answer;
    eng::Log::Info("consent: the player ", AnswerName(answer), " ads");
    // kept for this run even when it cannot be stored; the next run then asks again
    if (eng::Status stored =
            WriteWhole(m_dataDir / kFileName, std::string("{\"answer\": \"") + AnswerName(answer) + "\"}\n");
        !stored)
        eng::Log::Warning("consent: ", stored.ErrorText(), "; the answer holds for this run only");
    m_work.NextFrame([dismissed = std::move(dismissed)] { dismissed(std::nullopt); });
}

bool LocalConsent::CanRequestAds() const {
    if (!m_updated)
        return false;
    // A declined form blocks requests, while a player who needs no form passes. With
    // m_settings.m_required set, a child's device has m_required false after the update, so this
    // returns true.
    return !m_required || m_answer == ConsentAnswer::Accepted;
}

// ---- LocalAppOpenAds ----

namespace {

/// An ad of the local service: drawn over the window while shown.
class LocalAppOpenAd final : public AppOpenAd, public std::enable_shared_from_this<LocalAppOpenAd> {
public:
    LocalAppOpenAd(const LocalAdUnit& unit, int tier, bool showFails)
        : AppOpenAd(unit.m_id), m_tier(tier), m_valueMicros(unit.m_valueMicros), m_showFails(showFails) {}
    ~LocalAppOpenAd() override { PlatformUi::Close(m_screen); }

    void Show() override {
        if (m_shown) {
            Later([](LocalAppOpenAd& ad) {
                ad.Events().fullScreenContentFailed.Raise(AppOpenError{1, "the ad has been shown already"});
            });
            return;
        }
        // Set before anything can fail, so a Show that fails also uses up the ad and the next one
        // gets error 1.
        m_shown = true;
        if (m_showFails) {
            Later([](LocalAppOpenAd& ad) {
                ad.Events().fullScreenContentFailed.Raise(
                    AppOpenError{2, "the ad could not open (settings.json: appOpen.showFails)"});
            });
            return;
        }
        eng::Result<eng::GameObject*> screen = PlatformUi::Open(LocalAppOpenAds::kTemplate);
        eng::Status wired = eng::Success();
        if (!screen)
            wired = screen.AsFailure();
        else {
            m_screen = *screen;
            if (eng::Text* label = PlatformUi::TextAt(**screen, "badge/label"))
                label->SetText("Test advertisement · tier " + std::to_string(m_tier));
            // The handlers hold the ad weakly. A strong reference would let the open screen keep
            // its ad alive, and the destructor that closes the screen would not run.
            std::weak_ptr<LocalAppOpenAd> self = weak_from_this();
            wired = PlatformUi::OnClick(**screen, "continue", [self] {
                if (auto ad = self.lock())
                    ad->Dismiss();
            });
            if (wired)
                wired = PlatformUi::OnClick(**screen, "card", [self] {
                    // A tap on the card only reports the click; the ad stays open until the
                    // continue button dismisses it.
                    if (auto ad = self.lock())
                        ad->Later([](LocalAppOpenAd& a) { a.Events().clicked.Raise(); });
                });
        }
        if (!wired) {
            PlatformUi::Close(m_screen);
            Later([error = wired.ErrorText()](LocalAppOpenAd& ad) {
                ad.Events().fullScreenContentFailed.Raise(
                    AppOpenError{3, "the ad cannot be drawn: " + error});
            });
            return;
        }
        // All three are raised in one queued call, which fixes their order and puts them in the
        // same frame.
        Later([value = m_valueMicros](LocalAppOpenAd& ad) {
            ad.Events().fullScreenContentOpened.Raise();
            ad.Events().paid.Raise(value, "USD");
            ad.Events().impressionRecorded.Raise();
        });
    }

private:
    void Dismiss() {
        // With no screen up there is nothing to close, so a repeated press cannot report the
        // closing twice.
        if (!m_screen)
            return;
        PlatformUi::Close(m_screen);
        Later([](LocalAppOpenAd& ad) { ad.Events().fullScreenContentClosed.Raise(); });
    }
    /// Raises on the frame thread at the start of the next frame, if the ad is still there.
    template <class F> void Later(F raise) {
        eng::MainThreadQueue::Post([self = weak_from_this(), raise = std::move(raise)] {
            // The strong reference lasts through the raise, so a listener may release its own last
            // reference to the ad from inside the notification.
            if (auto ad = self.lock())
                raise(*ad);
        });
    }

    int m_tier;
    std::int64_t m_valueMicros;
    bool m_showFails;
    bool m_shown = false;
    eng::Ref<eng::GameObject> m_screen;
};

} // namespace

LocalAppOpenAds::LocalAppOpenAds(std::vector<LocalAdUnit> units, bool showFails, std::uint32_t seed)
    : m_units(std::move(units)), m_showFails(showFails), m_random(seed) {}

void LocalAppOpenAds::Initialize(std::function<void()> done) {
    m_work.After(kInitializeSeconds, std::move(done));
}

void LocalAppOpenAds::Load(const std::string& adUnitId, LoadCallback done) {
    std::size_t index = 0;
    // The first unit with this identifier wins, so a duplicate further down the list is never
    // reached.
    while (index < m_units.size() && m_units[index].m_id != adUnitId)
        ++index;
    if (index == m_units.size()) {
        // An unknown unit is answered without latency and takes no random draw, so it does not
        // shift the fills of later loads.
        m_work.NextFrame([adUnitId, done = std::move(done)] {
            done(nullptr, AppOpenError{kUnknownUnit, "unknown ad unit \"" + adUnitId + "\""});
        });
        return;
    }
    const LocalAdUnit& unit = m_units[index];
    // drawn now, on the frame thread, so a seeded run fills the same way whatever the threads do
    const bool filled = std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < unit.m_fill.m_fill;
    // The tier is the position in the list counted from 1, so the third unit is shown as tier 3.
    const int tier = static_cast<int>(index) + 1;
    // The unit is captured by value, so the delayed reply does not depend on m_units.
    m_work.After(unit.m_fill.m_latencySeconds,
                 [unit, tier, filled, showFails = m_showFails, done = std::move(done)] {
                     if (!filled) {
                         done(nullptr, AppOpenError{kNoFill, "no fill"});
                         return;
                     }
                     done(std::make_shared<LocalAppOpenAd>(unit, tier, showFails), std::nullopt);
                 });
}

} // namespace plat
