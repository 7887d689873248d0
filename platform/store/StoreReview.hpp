#pragma once
// The app store's in-app review service: request a review flow, then launch it. Both steps are
// asynchronous; the caller polls the returned request once per frame on the frame thread.
//
// The backend in use is process-wide (StoreReview::Current()). Until one is set it is the "no store"
// backend of builds that are not installed from a store: every request finishes at once with the error
// "ServiceUnavailable", so nothing is shown and the caller logs the failure.

#include <memory>
#include <string>

namespace plat {

/// One asynchronous step of the review service.
class ReviewRequest {
public:
    virtual ~ReviewRequest() = default;
    virtual bool IsDone() const = 0;
    /// The error code's name once done; "" means success.
    virtual std::string Error() const = 0;
};

class StoreReview {
public:
    virtual ~StoreReview() = default;
    /// Asks the store for a review flow.
    virtual std::unique_ptr<ReviewRequest> RequestReviewFlow() = 0;
    /// Launches the flow that `request` (done, without error) returned.
    virtual std::unique_ptr<ReviewRequest> LaunchReviewFlow(const ReviewRequest& request) = 0;

    static StoreReview& Current();
    /// Replaces the backend (tests, or a build with a store); null restores the "no store" one.
    static void SetCurrent(std::unique_ptr<StoreReview> backend);
};

/// A request that is done at once with a fixed outcome.
class FinishedReviewRequest final : public ReviewRequest {
public:
    explicit FinishedReviewRequest(std::string error) : m_error(std::move(error)) {}
    bool IsDone() const override { return true; }
    std::string Error() const override { return m_error; }

private:
    std::string m_error;
};

class NoStoreReview final : public StoreReview {
public:
    std::unique_ptr<ReviewRequest> RequestReviewFlow() override;
    std::unique_ptr<ReviewRequest> LaunchReviewFlow(const ReviewRequest& request) override;
};

} // namespace plat
