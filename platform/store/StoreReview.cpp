/*
 * Keeps the process-wide review backend in a slot that falls back to NoStoreReview, whose requests
 * come back already finished with an error.
 */
#include "platform/store/StoreReview.hpp"

namespace plat {

namespace {
std::unique_ptr<StoreReview>& Slot() {
    static std::unique_ptr<StoreReview> backend = std::make_unique<NoStoreReview>();
    return backend;
}
} // namespace

StoreReview& StoreReview::Current() {
    return *Slot();
}

void StoreReview::SetCurrent(std::unique_ptr<StoreReview> backend) {
    // The assignment destroys the previous backend, so a reference from Current() must not be kept
    // across it.
    Slot() = backend ? std::move(backend) : std::make_unique<NoStoreReview>();
}

std::unique_ptr<ReviewRequest> NoStoreReview::RequestReviewFlow() {
    return std::make_unique<FinishedReviewRequest>("ServiceUnavailable");
}

std::unique_ptr<ReviewRequest> NoStoreReview::LaunchReviewFlow(const ReviewRequest& /*request*/) {
    return std::make_unique<FinishedReviewRequest>("ServiceUnavailable");
}

} // namespace plat
