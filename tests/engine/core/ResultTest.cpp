/*
 * Checks that a Result holds a value or errors, that a failure without text still counts as one,
 * and that errors pass between result types.
 */
#include "engine/core/Result.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

eng::Result<int> Half(int n) {
    if (n % 2 != 0)
        return eng::Fail("odd: " + std::to_string(n));
    return n / 2;
}

} // namespace

TEST(Result, HoldsEitherAValueOrItsErrors) {
    auto good = Half(8);
    ASSERT_TRUE(good.Ok());
    EXPECT_EQ(*good, 4);
    EXPECT_TRUE(good.Errors().empty());

    auto bad = Half(3);
    EXPECT_FALSE(bad.Ok());
    EXPECT_FALSE(static_cast<bool>(bad));
    EXPECT_EQ(bad.ErrorText(), "odd: 3");
}

TEST(Result, AFailureWithoutAReasonStillFails) {
    eng::Result<int> r = eng::Fail(std::vector<std::string>{});
    EXPECT_FALSE(r.Ok());
    // An empty error list must still yield some text, so callers always have something to show.
    EXPECT_FALSE(r.ErrorText().empty());
    eng::Status s = eng::Fail(std::vector<std::string>{});
    EXPECT_FALSE(s.Ok());
}

TEST(Result, JoinsSeveralErrorsOneALineAndPassesThemUp) {
    eng::Status inner =
        eng::Fail(std::vector<std::string>{"a.json: /x: expected a number", "a.json: /y: unknown member"});
    // A failed Status becomes the failure of a Result with a different value type, keeping both
    // messages.
    auto outer = [&]() -> eng::Result<std::unique_ptr<int>> {
        if (!inner)
            return inner.AsFailure();
        return std::make_unique<int>(1);
    }();
    EXPECT_EQ(outer.ErrorText(), "a.json: /x: expected a number\na.json: /y: unknown member");
}

TEST(Result, MovesAMoveOnlyValueOut) {
    eng::Result<std::unique_ptr<int>> r = std::make_unique<int>(7);
    // The unique_ptr cannot be copied, so TakeValue has to move it out.
    std::unique_ptr<int> p = r.TakeValue();
    EXPECT_EQ(*p, 7);
    EXPECT_TRUE(eng::Success().Ok());
}
