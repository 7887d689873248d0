#include "platform/ads/AdsMediation.hpp"

#include "engine/core/Log.hpp"

namespace plat {

namespace {
std::unique_ptr<AdsMediation>& Slot() {
    static std::unique_ptr<AdsMediation> backend = std::make_unique<NoAdsMediation>();
    return backend;
}
} // namespace

AdsMediation& AdsMediation::Current() {
    return *Slot();
}

void AdsMediation::SetCurrent(std::unique_ptr<AdsMediation> backend) {
    Slot() = backend ? std::move(backend) : std::make_unique<NoAdsMediation>();
}

void NoAdsMediation::Init(const std::string& /*appKey*/, const std::vector<AdFormat>& /*formats*/) {
    // said once per start, so a tester knows why no advertisement ever shows
    eng::Log::Info("ads: this build has no ads service; no advertisement will be shown");
}

} // namespace plat
