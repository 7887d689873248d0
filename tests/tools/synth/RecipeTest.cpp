/*
 * Checks how recipe JSON becomes layers of timed notes, and how faults in it are reported. Beats
 * and tempo turn into seconds and note names into hertz, which the tests for good recipes check
 * through MustParse. Bad text goes straight to ParseRecipe, whose errors name the file, the JSON
 * path and the reason. LoadRecipe is tried only with a path that cannot be read, and no sound is
 * rendered here.
 */
#include "tests/tools/synth/SynthTestSupport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using synth::ParseRecipe;
using synth::test::MustParse;
using testing::HasSubstr;

// One faulty recipe and the error it must give; m_name serves only to label a failure.
struct BadRecipe {
    const char* m_name;
    const char* m_json;
    /// The whole first message, or its start when it ends in "...".
    const char* m_message;
};

// Without a tempo a beat lasts 1 s, so "C5 30" three times is 90 s. In the short loop a voice
// lasts 0.001 + 10 = 10.001 s, and over 10002 passes that makes about 100030 s. The 10000 repeated
// notes fill only 10 s, within the clip limit, but their voices add up to 10000 * 10.001 = 100010
// s. The broken JSON is 12 characters long, so its fault is at column 13, just past the end.
const BadRecipe kBad[] = {
    {"unknown wave", R"({"layers": [{"wave": "sine", "tone": {"frequency": 440, "duration": 1}},
                                    {"wave": "sqare", "notes": ["C5 1"]}]})",
     "content/sounds/run.json: /layers/1/wave: unknown wave \"sqare\" (expected sine, square, triangle, saw, "
     "noise, pink or brown)"},
    {"negative note duration", R"({"layers": [{"wave": "sine", "notes": ["C5 0.5", "E5 -0.25"]}]})",
     "content/sounds/run.json: /layers/0/notes/1: duration must be more than 0 beats, not -0.25"},
    {"zero beats in a list", R"({"layers": [{"wave": "sine", "notes": [["C5", 0]]}]})",
     "content/sounds/run.json: /layers/0/notes/0/1: must be more than 0, not 0"},
    {"negative tone duration",
     R"({"layers": [{"wave": "sine", "tone": {"frequency": 440, "duration": -1}}]})",
     "content/sounds/run.json: /layers/0/tone/duration: must be more than 0, not -1"},
    {"negative release",
     R"({"layers": [{"wave": "sine", "envelope": {"release": -0.1}, "notes": ["C5 1"]}]})",
     "content/sounds/run.json: /layers/0/envelope/release: must be at least 0, not -0.1"},
    {"bad note name", R"({"layers": [{"wave": "saw", "notes": ["C5 1", "H4 1"]}]})",
     "content/sounds/run.json: /layers/0/notes/1: unknown note \"H4\" (expected a name like C5, F#4 or Bb3, "
     "or "
     "rest)"},
    {"octave out of range", R"({"layers": [{"wave": "saw", "notes": [{"note": "C10", "beats": 1}]}]})",
     "content/sounds/run.json: /layers/0/notes/0/note: unknown note \"C10\"..."},
    {"bad slide target",
     R"({"layers": [{"wave": "sine", "tone": {"frequency": 440, "to": "Q2", "duration": 1}}]})",
     "content/sounds/run.json: /layers/0/tone/to: unknown note \"Q2\"..."},
    {"wrong type for gain", R"({"layers": [{"wave": "sine", "gain": "loud", "notes": ["C5 1"]}]})",
     "content/sounds/run.json: /layers/0/gain: expected a number"},
    {"wrong type for notes", R"({"layers": [{"wave": "sine", "notes": "C5 1"}]})",
     "content/sounds/run.json: /layers/0/notes: expected a list of at least one note"},
    {"wrong type for a note", R"({"layers": [{"wave": "sine", "notes": [42]}]})",
     "content/sounds/run.json: /layers/0/notes/0: expected a note..."},
    {"wrong type for loop", R"({"loop": "yes", "layers": [{"wave": "sine", "notes": ["C5 1"]}]})",
     "content/sounds/run.json: /loop: expected true or false"},
    {"note text with three words", R"({"layers": [{"wave": "sine", "notes": ["C5 1 2"]}]})",
     "content/sounds/run.json: /layers/0/notes/0: expected \"NOTE BEATS\"..."},
    {"beats that are not a number", R"({"layers": [{"wave": "sine", "notes": ["C5 half"]}]})",
     "content/sounds/run.json: /layers/0/notes/0: duration \"half\" is not a number of beats"},
    {"unknown key", R"({"layers": [{"wave": "sine", "volume": 1, "notes": ["C5 1"]}]})",
     "content/sounds/run.json: /layers/0/volume: unknown key"},
    {"repeated key", R"({"layers": [{"wave": "sine", "wave": "saw", "notes": ["C5 1"]}]})",
     "content/sounds/run.json: /layers/0/wave: key repeated in the same object"},
    {"duty on a sine", R"({"layers": [{"wave": "sine", "duty": 0.25, "notes": ["C5 1"]}]})",
     "content/sounds/run.json: /layers/0/duty: only a square wave has a duty"},
    {"duty of one", R"({"layers": [{"wave": "square", "duty": 1, "notes": ["C5 1"]}]})",
     "content/sounds/run.json: /layers/0/duty: must be less than 1"},
    {"a pitch on noise", R"({"layers": [{"wave": "noise", "notes": ["C5 1"]}]})",
     "content/sounds/run.json: /layers/0/notes/0: a noise wave has no pitch: write \"hit\" instead of "
     "\"C5\""},
    {"a hit on a pitched wave", R"({"layers": [{"wave": "triangle", "notes": ["hit 1"]}]})",
     "content/sounds/run.json: /layers/0/notes/0: a hit has no pitch: this wave needs a note name like C5"},
    {"tone and notes",
     R"({"layers": [{"wave": "sine", "tone": {"frequency": 1, "duration": 1}, "notes": ["C5 1"]}]})",
     "content/sounds/run.json: /layers/0: give either \"tone\" or \"notes\", not both"},
    {"only rests", R"({"layers": [{"wave": "sine", "notes": ["rest 1"]}]})",
     "content/sounds/run.json: /layers/0/notes: only rests: nothing would sound"},
    {"gain and normalize",
     R"({"gain": 1, "normalize": 0.5, "layers": [{"wave": "sine", "notes": ["C5 1"]}]})",
     "content/sounds/run.json: /normalize: give either \"gain\" or \"normalize\", not both"},
    {"no layers", R"({"layers": []})",
     "content/sounds/run.json: /layers: expected a list of at least one layer"},
    {"duration cuts the sound short",
     R"({"duration": 1, "layers": [{"wave": "sine", "envelope": {"release": 0.5}, "notes": ["C5 1"]}]})",
     "content/sounds/run.json: /duration: 1 s would cut the clip short: its layers sound until 1.5 s"},
    {"loop notes overrun the loop",
     R"({"loop": true, "duration": 1, "layers": [{"wave": "sine", "notes": ["C5 1"]},
                                                 {"wave": "sine", "start": 0.5, "notes": ["E5 1"]}]})",
     "content/sounds/run.json: /layers/1: its notes run until 1.5 s, past the loop's duration of 1 s"},
    {"too long", R"({"layers": [{"wave": "sine", "notes": ["C5 30"], "repeat": 3}]})",
     "content/sounds/run.json: /layers/0/notes: the notes last 90 s; the longest clip allowed is 60 s"},
    {"a short loop with a long release",
     R"({"loop": true, "layers": [{"wave": "sine", "envelope": {"release": 10},
                                   "tone": {"frequency": 1000, "duration": 0.001}}]})",
     "content/sounds/run.json: /: its voices would sound for 100030 s in all (every note's time and release, "
     "over up to 10002 passes of the loop); at most 600 s of voice are rendered"},
    {"many notes with long releases",
     R"({"layers": [{"wave": "sine", "envelope": {"release": 10}, "notes": ["C5 0.001"], "repeat": 10000}]})",
     "content/sounds/run.json: /: its voices would sound for 100010 s in all (every note's time and "
     "release); at most 600 s of voice are rendered"},
    {"not an object", R"([1, 2])", "content/sounds/run.json: /: expected an object"},
    {"not JSON", R"({"layers": [)", "content/sounds/run.json: line 1, column 13: not valid JSON (..."},
};

TEST(SynthRecipe, ReportsTheFileAndTheJsonPathOfABadValue) {
    for (const BadRecipe& bad : kBad) {
        const eng::Result<synth::Recipe> r = ParseRecipe(bad.m_json, "content/sounds/run.json");
        // Stops the whole test at the first recipe that is wrongly accepted, since there would be
        // no first error to compare.
        ASSERT_FALSE(r) << bad.m_name;
        std::string expected = bad.m_message;
        // The dots are a marker in the table and not part of the message. They are cut off and the
        // rest is compared as a prefix, so the row for C10 accepts whatever follows the quoted
        // note name.
        if (expected.ends_with("...")) {
            expected.resize(expected.size() - 3);
            EXPECT_TRUE(r.Errors().front().starts_with(expected)) << bad.m_name << ": " << r.ErrorText();
        } else {
            // Only the first error is compared, but it must match in full, so any change to a
            // message's wording has to be made in the table too.
            EXPECT_EQ(r.Errors().front(), expected) << bad.m_name << ": " << r.ErrorText();
        }
    }
}

// The faults lie in two layers, and the second layer has two of its own. All three must be
// reported, so parsing has to carry on after a bad value instead of returning at the first.
TEST(SynthRecipe, ReportsEveryFaultOfADocumentInOnePass) {
    const eng::Result<synth::Recipe> r = ParseRecipe(
        R"({"layers": [{"wave": "sqare", "notes": ["C5 1"]}, {"wave": "sine", "gain": -1, "notes": ["X 1"]}]})",
        "a.json");
    ASSERT_FALSE(r);
    EXPECT_THAT(r.ErrorText(), HasSubstr("a.json: /layers/0/wave: unknown wave"));
    EXPECT_THAT(r.ErrorText(), HasSubstr("a.json: /layers/1/gain: must be at least 0, not -1"));
    EXPECT_THAT(r.ErrorText(), HasSubstr("a.json: /layers/1/notes/0: unknown note \"X\""));
}

TEST(SynthRecipe, NeverThrowsOrCrashesOnMalformedInput) {
    // 20000 nested lists would exhaust the stack of a reader that recurses without a depth limit.
    const std::string deep = std::string(20000, '[') + std::string(20000, ']');
    // These cover empty text, bytes that are not UTF-8, numbers too large for a double (1e999),
    // nan as a beat count, the largest unsigned 64-bit seed, a negative seed, a repeat count
    // beyond 32 bits, and notes with parts left out. Each must come back as an error, not as a
    // value that has wrapped or been cut down.
    const std::string inputs[] = {
        "",
        "null",
        "\xff\xfe{",
        "{\"layers\": 1e999}",
        R"({"layers": [{"wave": "sine", "notes": ["C5 1e999"]}]})",
        R"({"layers": [{"wave": "sine", "notes": ["C5 nan"]}]})",
        R"({"layers": [{"wave": null}]})",
        R"({"layers": [{"wave": "noise", "seed": 18446744073709551615, "tone": {"duration": 1}}]})",
        R"({"layers": [{"wave": "noise", "seed": -1, "tone": {"duration": 1}}]})",
        R"({"layers": [{"wave": "sine", "repeat": 99999999999, "notes": ["C5 1"]}]})",
        R"({"layers": [{"wave": "sine", "notes": [{"note": "", "beats": 1}, ["C5"], [], {}]}]})",
        deep};
    for (const std::string& text : inputs) {
        // Parsing runs inside the macro, so an exception is reported together with its input and
        // the loop goes on to the next one. The input is cut to 60 characters because the nested
        // one is 40000 long.
        EXPECT_NO_THROW({
            const eng::Result<synth::Recipe> r = ParseRecipe(text, "bad.json");
            EXPECT_FALSE(r) << text.substr(0, 60);
            EXPECT_THAT(r.ErrorText(), HasSubstr("bad.json: ")) << text.substr(0, 60);
        }) << text.substr(0, 60);
    }
}

TEST(SynthRecipe, ReadsTheThreeNoteFormsAlike) {
    // The list mixes the text form, the [note, beats] pair and the object form; only the object
    // here also sets a slide target and a gain.
    const synth::Recipe r = MustParse(R"({"tempo": 120, "layers": [
        {"wave": "sine", "notes": ["A4 0.5", "rest 0.5", ["C5", 1], {"note": "Bb3", "beats": 2, "to": "A5", "gain": 0.5}]}]})");
    ASSERT_EQ(r.m_layers.size(), 1u);
    const std::vector<synth::Note>& notes = r.m_layers[0].m_notes;
    // Four entries give three notes, because a rest only moves the time forward and is not stored.
    ASSERT_EQ(notes.size(), 3u);
    // At 120 beats a minute a beat is half a second; the rest leaves a gap.
    EXPECT_DOUBLE_EQ(notes[0].m_start, 0.0);
    // Half a beat at half a second a beat is 0.25 s.
    EXPECT_DOUBLE_EQ(notes[0].m_gate, 0.25);
    EXPECT_DOUBLE_EQ(notes[0].m_frequency, 440.0);
    // The first note's 0.25 s and the rest's 0.25 s come before it.
    EXPECT_DOUBLE_EQ(notes[1].m_start, 0.5);
    // C5 is three semitones above A4: 440 * 2^(3/12) = 523.2511. The expected value is rounded to
    // four decimals, hence the tolerance.
    EXPECT_NEAR(notes[1].m_frequency, 523.2511, 1e-3);
    EXPECT_DOUBLE_EQ(notes[2].m_start, 1.0);
    EXPECT_DOUBLE_EQ(notes[2].m_gate, 1.0);
    // Bb3 is eleven semitones below A4: 440 * 2^(-11/12) = 233.0819.
    EXPECT_NEAR(notes[2].m_frequency, 233.0819, 1e-3);
    EXPECT_DOUBLE_EQ(notes[2].m_slideTo, 880.0);
    EXPECT_DOUBLE_EQ(notes[2].m_gain, 0.5);
    // The span counts the rest as well: 0.5 + 0.5 + 1 + 2 = 4 beats, or 2 s.
    EXPECT_DOUBLE_EQ(r.m_layers[0].m_span, 2.0);
}

TEST(SynthRecipe, RepeatsNotesOnTheBeatAndALayerTempoOverridesTheRecipes) {
    // The layer's 600 beats a minute make a beat 0.1 s, so one pass of hit and rest is 0.3 s. With
    // the recipe's tempo of 60 it would be 3 s, which the start times below would show.
    const synth::Recipe r = MustParse(R"({"tempo": 60, "layers": [
        {"wave": "noise", "tempo": 600, "notes": ["hit 1", "rest 2"], "repeat": 3}]})");
    const std::vector<synth::Note>& notes = r.m_layers[0].m_notes;
    // One hit in each of three passes; the rests add none.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_NEAR(notes[1].m_start, 0.3, 1e-12);
    EXPECT_NEAR(notes[2].m_start, 0.6, 1e-12);
    // The last hit is over at 0.7 s, but the rest after it still belongs to the layer: 3 * 0.3 =
    // 0.9 s.
    EXPECT_NEAR(r.m_layers[0].m_span, 0.9, 1e-12);
    // Noise has no pitch, and its notes carry a frequency of 0.
    EXPECT_DOUBLE_EQ(notes[0].m_frequency, 0.0);
}

TEST(SynthRecipe, AClipLastsUntilItsLastReleaseAndALoopUntilItsLastNote) {
    // This fragment leaves out the outer braces, so each check below can put its own loop or
    // duration keys in front of the same layer.
    const std::string tail =
        R"("layers": [{"wave": "sine", "envelope": {"release": 0.4}, "notes": ["C5 1"]}])";
    // One beat of 1 s plus the 0.4 s release.
    EXPECT_DOUBLE_EQ(MustParse("{" + tail + "}").m_length, 1.4);
    // A loop's releases come round to its start instead of lengthening it.
    EXPECT_DOUBLE_EQ(MustParse(R"({"loop": true, )" + tail + "}").m_length, 1.0);
    // An explicit duration may be longer than the notes, for a loop and for a plain clip alike,
    // and then it sets the length.
    EXPECT_DOUBLE_EQ(MustParse(R"({"loop": true, "duration": 2, )" + tail + "}").m_length, 2.0);
    EXPECT_DOUBLE_EQ(MustParse(R"({"duration": 3, )" + tail + "}").m_length, 3.0);

    // The longest layer decides, counting its start, its trailing rest and its release.
    const std::string layers =
        R"("layers": [{"wave": "sine", "envelope": {"release": 0.25}, "notes": ["C5 1", "rest 0.5"]},
                                            {"wave": "sine", "start": 0.5, "envelope": {"release": 0.5}, "notes": ["E5 0.75"]}])";
    // The second layer starts at 0.5 s, plays for 0.75 s and releases for 0.5 s: 1.75 s.
    EXPECT_DOUBLE_EQ(MustParse("{" + layers + "}").m_length, 1.75);
    // In a loop releases do not count. The second layer's notes end at 1.25 s, so the first layer
    // decides with its note and trailing rest: 1 + 0.5 = 1.5 s.
    EXPECT_DOUBLE_EQ(MustParse(R"({"loop": true, )" + layers + "}").m_length, 1.5);
}

TEST(SynthRecipe, LoadNamesAFileThatCannotBeRead) {
    // The path must not exist on the machine that runs the test. The error has to repeat it in
    // full, as it was passed in.
    const eng::Result<synth::Recipe> r = synth::LoadRecipe("/nonexistent/folder/missing.json");
    ASSERT_FALSE(r);
    EXPECT_THAT(r.ErrorText(), HasSubstr("/nonexistent/folder/missing.json: cannot read the file"));
}

} // namespace
