// looline-tool given what a hostile tester would give it: bad option values, a folder or a FIFO for a
// file, scripts and content with values out of every sensible range. Each must end at once with a clear
// message, never in a crash, an assertion or a run of hours.

#include "tests/app/ToolRun.hpp"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>

#include <sys/stat.h>

namespace {

using testing::HasSubstr;

// The tests run the tool through test::RunTool and judge it by exit code and printed text. Content
// is damaged only in a copy under m_dir, so the shipped files stay as they are for other tests.
class ToolHardening : public test::ToolDir {
protected:
    /// A copy of the shipped content to damage, with `edit` applied to the JSON file `file` inside it.
    std::filesystem::path ContentWith(const std::string& file,
                                      const std::function<void(nlohmann::ordered_json&)>& edit) {
        const std::filesystem::path content = m_dir / "content";
        // Without an overwrite option this copy throws when the files already exist, so a test
        // that calls ContentWith repeatedly must remove the folder in between.
        std::filesystem::copy(LOO_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
        // An ordered_json keeps the keys in file order, so the rewritten file differs from the
        // shipped one only in layout and in what `edit` changed.
        nlohmann::ordered_json doc = nlohmann::ordered_json::parse(std::ifstream(content / file));
        edit(doc);
        // The temporary stream closes at the end of this statement, so the whole file is on hand
        // before the tool is started on it.
        std::ofstream(content / file, std::ios::trunc) << doc.dump(2);
        return content;
    }
    /// The first object of `doc`'s children whose "prototype" or "name" is `name`.
    static nlohmann::ordered_json& Child(nlohmann::ordered_json& doc, const std::string& name) {
        // `value` gives "" for an absent key, so children that have only one of the two keys can
        // be searched. The result refers into `doc`, so writing to it changes the document itself.
        for (auto& child : doc["children"])
            if (child.value("prototype", "") == name || child.value("name", "") == name)
                return child;
        // Throwing makes a renamed child fail the test here, instead of letting the tool run on
        // content that was never damaged.
        throw std::runtime_error("no child " + name);
    }
};

TEST_F(ToolHardening, BadOptionValuesAndInputsEndWithTheirLimitAndExitCode) {
    const std::string png = (m_dir / "shot.png").string();
    const std::string fifo = (m_dir / "fifo").string();
    // Opening a FIFO for reading normally blocks until a writer opens it, and nobody writes to
    // this one: a tool that opened it without looking at the file type first would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // sparse, so it costs no disk: a wrong path to something big must not be read whole
    const std::string huge = Write("huge.txt", "wait 1\n").string();
    // 16 << 20 is 16777216, so this is the smallest size over the limit. The file begins with a
    // valid "wait 1", so only its size gives a reason to refuse it.
    std::filesystem::resize_file(huge, (16u << 20) + 1);
    struct Case {
        std::vector<std::string> args;
        // 2 for a bad option value and 1 for a script that `play` or `shot` cannot use; `game`
        // answers 2 for its script as well.
        int exitCode;
        // Matched as a part of the error output, so some rows leave out the end with the value
        // that was given.
        const char* message;
    };
    // The rows cover text, zero, negative, huge, infinite and fractional values. "nan" needs its
    // own rows because every ordered comparison with it is false, so a check for "below the least
    // or above the most" would let it through. "--jobs" with nothing after it is reported as an
    // empty value, and "+5" is refused for its sign although 5 is in range.
    const Case cases[] = {
        {{"check-levels", "--speed", "abc"},
         2,
         "--speed takes world units a second from 0.1 to 1000, got \"abc\""},
        {{"check-levels", "--speed", "1e50"}, 2, "--speed takes world units a second from 0.1 to 1000"},
        {{"check-levels", "--speed", "0"},
         2,
         "--speed takes world units a second from 0.1 to 1000, got \"0\""},
        {{"check-levels", "--speed", "-1"}, 2, "--speed takes world units a second from 0.1 to 1000"},
        {{"check-levels", "--step", "0"}, 2, "--step takes seconds from 0.0166667 to 600, got \"0\""},
        {{"check-levels", "--until", "nan"}, 2, "--until takes seconds from 0 to 600, got \"nan\""},
        {{"check-levels", "--jitter", "1e9"}, 2, "--jitter takes world units from 0 to 20, got \"1e9\""},
        {{"check-levels", "--jitter-runs", "2.5"},
         2,
         "--jitter-runs takes a number of runs from 0 to 10000, got \"2.5\""},
        {{"check-levels", "--slack-every", "0"}, 2, "--slack-every takes seconds from 0.0166667 to 600"},
        {{"check-levels", "--jobs", "0"},
         2,
         "--jobs takes a number of worker processes from 1 to 256, got \"0\""},
        {{"check-levels", "--jobs"}, 2, "--jobs takes a number of worker processes from 1 to 256, got \"\""},
        {{"shot", "0", "--out", png, "--at", "abc"}, 2, "--at takes seconds from 0 to 600, got \"abc\""},
        {{"shot", "0", "--out", png, "--at", "1e30"}, 2, "--at takes seconds from 0 to 600, got \"1e30\""},
        {{"shot", "0", "--out", png, "--at", "inf"}, 2, "--at takes seconds from 0 to 600, got \"inf\""},
        {{"shot", "0", "--out", png, "--at", "nan"}, 2, "--at takes seconds from 0 to 600, got \"nan\""},
        {{"shot", "0", "--out", png, "--size", "1x2147483647"},
         2,
         "--size takes WxH, each side from 1 to 8192 pixels, got \"1x2147483647\""},
        {{"shot", "--test-scene", png, "--size", "99999x2"}, 2, "--size takes WxH, each side from 1 to 8192"},
        {{"play", "0", "--script", m_dir.string()}, 1, "is not a regular file"},
        {{"play", "0", "--script", fifo}, 1, "is not a regular file"},
        {{"shot", "0", "--out", png, "--script", m_dir.string()}, 1, "is not a regular file"},
        {{"play", "0", "--script", huge}, 1, "is larger than 16777216 bytes"},
        {{"game", "--script", m_dir.string()}, 2, "is not a regular file"},
        {{"game", "--script", fifo}, 2, "is not a regular file"},
        {{"game", "--script", huge}, 2, "is larger than 16777216 bytes"},
        {{"preview", "abc"}, 2, "LEVEL takes a level number from 0 to"},
        {{"soak", "--runs", "0"}, 2, "--runs takes a whole number from 1 to 100000000, got \"0\""},
        {{"soak", "--runs", "+5"}, 2, "--runs takes a whole number from 1 to 100000000, got \"+5\""},
        // 2^53 + 1: the run seeds count up from the seed and must stay exact in a double
        {{"soak", "--seed", "9007199254740993"},
         2,
         "--seed takes a whole number from 0 to 9007199254740992, got \"9007199254740993\""},
        {{"soak", "--seed", "99999999999999999999"},
         2,
         "--seed takes a whole number from 0 to 9007199254740992"},
        {{"soak", "--seed", "-1"}, 2, "--seed takes a whole number from 0 to 9007199254740992, got \"-1\""},
        {{"play", "0", "--script", Write("long.txt", "wait 3e9\n").string()},
         1,
         "long.txt:1: \"wait\" takes one whole number of frames from 0 to 36000"},
    };
    for (const Case& c : cases) {
        const test::ToolRun run = test::RunTool(c.args);
        // The arguments go into each failure text, since the loop carries on after a failed row
        // and they alone tell which one it was.
        const std::string shown = testing::PrintToString(c.args);
        EXPECT_EQ(run.m_exitCode, c.exitCode) << shown << "\n" << run.m_err;
        EXPECT_THAT(run.m_err, HasSubstr(c.message)) << shown;
    }
}

TEST_F(ToolHardening, AWaitAfterTheLevelHasEndedEndsWithIt) {
    // 36000 is the most frames a single "wait" accepts, so the script itself is valid and the run
    // can end early only because the level does.
    const auto script = Write("win.txt", "wait 2\ntrace 12 0 -5 0 5\nwait 36000\nat 36000\n");
    const test::ToolRun run = test::RunTool({"play", "0", "--script", script.string()});
    ASSERT_EQ(run.m_exitCode, 0) << run.m_err;
    // Takes the text from the last opening brace to the end as the final JSON object, which works
    // while that object has no object nested in it. With no brace in the output, substr throws and
    // the test fails.
    const std::string last = run.m_out.substr(run.m_out.rfind('{'));
    const auto end = nlohmann::json::parse(last);
    EXPECT_EQ(end["outcome"], "win");
    // won within a few seconds of game time, not 36,000 frames later
    EXPECT_LT(end["frame"].get<int>(), 600) << last;
}

TEST_F(ToolHardening, ContentWithUnusableValuesIsRefusedWhereItIsRead) {
    const auto script = Write("win.txt", "wait 2\ntrace 12 0 -5 0 5\nrun 10\n");
    struct Case {
        const char* name;
        const char* file;
        // Each row carries its own damage as a function, applied to a fresh copy of the one file
        // named in `file`.
        std::function<void(nlohmann::ordered_json&)> edit;
        std::vector<std::string> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a negative run time",
         "levels/level-01.json",
         [](nlohmann::ordered_json& level) {
             // The expected message names the place by a JSON pointer that counts from zero:
             // /children/1 is the level's second child. Moving this child in the level file
             // changes the message.
             Child(level, "prototypes/boy")["overrides"] = {
                 {{"path", ""}, {"component", "ObjectPlayer"}, {"fields", {{"m_timeMove", -1}}}}};
         },
         {"play", "0", "--script", script.string()},
         "levels/level-01.json: /children/1/overrides/0/fields/m_timeMove: is -1, below the least allowed 0"},
        {"a stage without its camera",
         "stage.json",
         [](nlohmann::ordered_json& stage) {
             auto& children = stage["children"];
             // Relies on the camera being the first child of the stage; with another order this
             // would remove something else and the expected message would not come.
             children.erase(children.begin());
         },
         {"play", "0", "--script", script.string()},
         "stage: the template has no enabled camera"},
        {"a hint route across the whole coordinate range",
         "levels/level-01.json",
         [](nlohmann::ordered_json& level) {
             // Two points, from -1e30 to 1e30 on the first axis, are 2e30 apart, which is the
             // "2e+30 units" in the expected message. The same points go into the hint's path and
             // its drawn line, so the two agree.
             const nlohmann::ordered_json wide = {{-1e30, 0}, {1e30, 0}};
             Child(level, "hint-1")["overrides"] = {
                 {{"path", ""}, {"component", "ObjectHint"}, {"fields", {{"m_path", wide}}}},
                 {{"path", "line"}, {"component", "LineRenderer"}, {"fields", {{"positions", wide}}}}};
         },
         {"check-levels", "levels/level-01"},
         "hint 1: a trace of 2e+30 units at 12 units a second takes"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path content = ContentWith(c.file, c.edit);
        // --content goes before the subcommand, and the row's own arguments follow it.
        std::vector<std::string> args = {"--content", content.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::ToolRun run = test::RunTool(args);
        EXPECT_EQ(run.m_exitCode, 1) << c.name << "\n" << run.m_out << run.m_err;
        // Both output streams are searched, so a row need not say which of them carries its
        // message.
        EXPECT_THAT(run.m_out + run.m_err, HasSubstr(c.message)) << c.name;
        // Makes room for the next row, whose copy goes to the same path.
        std::filesystem::remove_all(content);
    }
}

} // namespace
