/*
 * Checks that pointer scripts and traced paths are refused when they would run too long or never
 * finish. Script text goes through ParsePointerScript, which yields a list of commands or errors
 * that start with the file name and line. TracePoints is called directly with points, a speed and
 * a frame time, and yields one position per frame or an error. Both refusal tests are tables of
 * bad input, and values exactly on a limit must still pass.
 */
#include "tools/levelplay/PointerScript.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using loo::tools::ParsePointerScript;
using loo::tools::TracePoints;
using testing::HasSubstr;

TEST(PointerScript, RefusesAsksThatWouldRunForHoursOrOverflowWithTheLineAndTheLimit) {
    struct Case {
        const char* line;
        const char* message;
    };
    // A number is held to the general range before the command's own: 1e50 gets the -1e30 to 1e30
    // message, while 3e9 lies inside that range and gets the frame limit instead. The last two
    // rows have an allowed speed and fail on length: 1000 units at 0.1 units a second take 10000
    // s.
    const Case cases[] = {
        {"wait 2000000000", "bug.txt:1: \"wait\" takes one whole number of frames from 0 to 36000"},
        {"wait 3e9", "bug.txt:1: \"wait\" takes one whole number of frames from 0 to 36000"},
        {"at 36001", "bug.txt:1: \"at\" takes one whole number of frames from 0 to 36000"},
        {"run 1e9", "bug.txt:1: \"run\" takes one number of seconds from 0 to 600"},
        {"seconds 601", "bug.txt:1: \"seconds\" takes one number of seconds from 0 to 600"},
        {"wait 1e50", "bug.txt:1: \"wait\" takes numbers only, each from -1e30 to 1e30"},
        {"down inf 0", "bug.txt:1: \"down\" takes numbers only, each from -1e30 to 1e30"},
        {"trace 0 0 0 1 1", "bug.txt:1: \"trace\" takes a speed from 0.1 to 1000 and at least two points"},
        {"trace -1 0 0 1 1", "bug.txt:1: \"trace\" takes a speed from 0.1 to 1000 and at least two points"},
        {"trace 1e-30 0 -5 0 5",
         "bug.txt:1: \"trace\" takes a speed from 0.1 to 1000 and at least two points"},
        {"trace 12 -1e30 0 1e30 0",
         "bug.txt:1: \"trace\": a trace of 2e+30 units at 12 units a second takes"},
        {"trace 0.1 0 -500 0 500", "bug.txt:1: \"trace\": a trace of 1000 units at 0.1 units a second takes"},
    };
    for (const Case& c : cases) {
        const auto script = ParsePointerScript(c.line, "bug.txt");
        // Exactly one error is required, so a refused number must not set off a second message.
        // Stopping here also keeps front() off an empty list.
        ASSERT_EQ(script.Errors().size(), 1u) << c.line;
        EXPECT_THAT(script.Errors().front(), HasSubstr(c.message)) << c.line;
    }
    // the limits themselves are allowed
    const auto edge = ParsePointerScript("wait 36000\nat 36000\nrun 600\ntrace 1000 0 -5 0 5\n", "ok.txt");
    ASSERT_TRUE(edge.Ok()) << edge.ErrorText();
    // A trace counts as one entry here, however many frames it covers.
    EXPECT_EQ(edge->size(), 4u);
}

TEST(PointerScript, ATraceThatCannotAdvanceOrWouldNeverEndFailsBeforeMakingAPoint) {
    const std::vector<eng::Vector2> line = {{0, -5}, {0, 5}};
    struct Case {
        const char* name;
        std::vector<eng::Vector2> points;
        float speed, step;
        const char* message;
    };
    // These values bypass the parser, so TracePoints must catch them itself. The advance per frame
    // is speed times step: -12 / 60 = -0.2. A speed of 1e-30 does advance, but 10 units would need
    // far more than 36000 steps. The 6e+38 length is beyond the largest float, about 3.4e38, so it
    // has to be worked out in a wider type to be reported.
    const Case cases[] = {
        {"no speed", line, 0, 1.0f / 60, "moves 0 units a frame, so it never gets anywhere"},
        {"backwards", line, -12, 1.0f / 60, "moves -0.2 units a frame, so it never gets anywhere"},
        {"no time", line, 12, 0, "moves 0 units a frame, so it never gets anywhere"},
        {"a step too small to add up", line, 1e-30f, 1.0f / 60, "more than the 36000 traced at most"},
        {"a segment as long as floats go",
         {{-3e38f, 0}, {3e38f, 0}},
         12,
         1.0f / 60,
         "a trace of 6e+38 units at 12 units a second"},
        {"a hint route across the level coordinate range",
         {{-1e30f, 0}, {1e30f, 0}},
         12,
         1.0f / 60,
         "a trace of 2e+30 units"},
    };
    for (const Case& c : cases) {
        const auto traced = TracePoints(c.points, c.speed, c.step);
        ASSERT_FALSE(traced) << c.name;
        EXPECT_THAT(traced.ErrorText(), HasSubstr(c.message)) << c.name;
    }
}

TEST(PointerScript, ATraceMovesAtItsSpeedAndEndsExactlyOnItsLastPoint) {
    // 12 units a second at 60 frames: 0.2 a frame, so 10 units are 50 steps and the end
    const auto traced = TracePoints({{0, -5}, {0, 5}}, 12, 1.0f / 60);
    ASSERT_TRUE(traced) << traced.ErrorText();
    ASSERT_EQ(traced->size(), 51u);
    // One step from the start is -5 + 0.2 = -4.8, so index 0 holds the start itself.
    EXPECT_FLOAT_EQ((*traced)[1].y, -4.8f);
    EXPECT_EQ(traced->back(), eng::Vector2(0, 5));
    // a point repeated (a zero-length segment) adds nothing and loops nowhere
    const auto still = TracePoints({{1, 1}, {1, 1}}, 12, 1.0f / 60);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->size(), 1u);
}

} // namespace
