#pragma once
// The local app-open ads service and consent form, drawn in the game window (PlatformUi) and set up by
// the testers' settings (settings.json, "appOpen" and "consent"): each ad unit loads after its latency
// and brings an ad with its fill chance, a shown ad covers the window, marked as a test advertisement,
// until the player taps "Continue"; the consent form asks once, and the answer is remembered in the data
// folder ("consent.json"), so a later run asks no more. Loads and consent updates are answered from a
// worker thread, as a real service's network replies would be, through eng::MainThreadQueue.

#include "platform/appopen/AppOpenAds.hpp"
#include "platform/settings/TesterSettings.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Result.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

namespace plat {

/// Answers requests the way a service behind a network does: the reply comes from a worker thread
/// through the hand-over queue, and is held back on the frame thread until the request's latency has
/// passed in unscaled game time, so a run on the fixed step (tests, the headless game) answers on the
/// same frame every time while a windowed run waits as long as a player would. Destruction joins the
/// workers; what they posted and has not run yet is dropped.
class DelayedWork {
public:
    DelayedWork();
    ~DelayedWork();
    DelayedWork(const DelayedWork&) = delete;
    DelayedWork& operator=(const DelayedWork&) = delete;

    /// Runs `onFrameThread` on the frame thread once a worker has replied and `seconds` of unscaled
    /// time have passed since this call (the next frame at the earliest), while this object lives.
    void After(double seconds, std::function<void()> onFrameThread);
    /// Posts `onFrameThread` for the next frame from this thread, with the same lifetime rule.
    void NextFrame(std::function<void()> onFrameThread);
    /// A worker of any DelayedWork has not posted its reply yet. A headless run on the fixed step waits
    /// for them before each frame, so that a reply is never late on a loaded machine.
    static bool AnyInFlight() { return s_inFlight.load() > 0; }

private:
    static inline std::atomic<int> s_inFlight{0};
    std::shared_ptr<bool> m_alive;
    struct Worker {
        std::thread m_thread;
        std::shared_ptr<std::atomic<bool>> m_finished;
    };
    /// Finished workers are joined on the next After, so a long run keeps only the ones still running.
    std::vector<Worker> m_workers;
};

/// What the player answered on the consent form.
enum class ConsentAnswer { None, Accepted, Declined };

class LocalConsent final : public ConsentService {
public:
    static constexpr const char* kFileName = "consent.json";
    static constexpr const char* kTemplate = "platform/consent";
    static constexpr double kUpdateSeconds = 0.2;

    /// The answer is read from and written to `dataDir`.
    LocalConsent(std::filesystem::path dataDir, ConsentSettings settings);
    /// Takes down a form still up: its buttons answer to this service.
    ~LocalConsent() override;

    void RequestConsentInfoUpdate(bool tagForUnderAgeOfConsent, ConsentCallback done) override;
    void LoadAndShowConsentFormIfRequired(ConsentCallback dismissed) override;
    bool CanRequestAds() const override;

    ConsentAnswer Answer() const { return m_answer; }
    /// The stored answer of `dataDir`: None when there is none or it cannot be read (logged).
    static ConsentAnswer ReadAnswer(const std::filesystem::path& dataDir);

private:
    void Answered(ConsentAnswer answer, ConsentCallback dismissed);

    std::filesystem::path m_dataDir;
    ConsentSettings m_settings;
    ConsentAnswer m_answer = ConsentAnswer::None;
    bool m_updated = false;
    bool m_required = false;
    eng::Ref<eng::GameObject> m_form;
    DelayedWork m_work;
};

/// One ad unit of the local service.
struct LocalAdUnit {
    std::string m_id;
    AppOpenTierSettings m_fill;
    /// What a shown ad earns, in micro-units of US dollars.
    std::int64_t m_valueMicros = 0;
};

class LocalAppOpenAds final : public AppOpenAdService {
public:
    static constexpr const char* kTemplate = "platform/app-open-ad";
    static constexpr double kInitializeSeconds = 0.1;
    /// Error codes of a load, as the service reports them.
    static constexpr int kNoFill = 3;
    static constexpr int kUnknownUnit = 1;

    /// `units` are the ad units the service knows (a load for any other fails); `seed` drives the fill.
    LocalAppOpenAds(std::vector<LocalAdUnit> units, bool showFails, std::uint32_t seed);

    void Initialize(std::function<void()> done) override;
    void SetIOSAppPauseOnBackground(bool pause) override { m_pauseOnBackground = pause; }
    void Load(const std::string& adUnitId, LoadCallback done) override;

    bool PausesOnBackground() const { return m_pauseOnBackground; }

private:
    std::vector<LocalAdUnit> m_units;
    bool m_showFails = false;
    bool m_pauseOnBackground = false;
    std::mt19937 m_random;
    DelayedWork m_work;
};

} // namespace plat
