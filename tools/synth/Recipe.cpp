// Reads the recipe format documented in Synth.hpp. Every fault is reported with the source name and the
// JSON pointer of the offending value; reading goes on after a fault so one pass shows as many as it can,
// but any fault refuses the whole recipe.

#include "tools/synth/Synth.hpp"

#include "engine/core/JsonReader.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace synth {

namespace {

using Json = nlohmann::json;
using eng::JsonQuote;
using eng::JsonRange;
using eng::ShortNumber;

/// Recipes are a few kilobytes; anything this big is not one.
constexpr std::uintmax_t kMaxRecipeBytes = 1 << 20;
/// Keeps a huge "repeat" from turning into millions of voices.
constexpr std::size_t kMaxNotesPerLayer = 100000;
/// Slack for sums of beats that should meet exactly but went through floating point.
constexpr double kTimeSlack = 1e-6;

// Pairs a wave's spelling in a recipe with its enum value.
struct WaveName {
    const char* m_name;
    Wave m_wave;
};

// ReadLayer searches this table, but its error message lists the names by hand, so a new wave has
// to be added in both places, and in IsNoise if it has no pitch.
constexpr WaveName kWaves[] = {
    {"sine", Wave::Sine},   {"square", Wave::Square}, {"triangle", Wave::Triangle}, {"saw", Wave::Saw},
    {"noise", Wave::Noise}, {"pink", Wave::Pink},     {"brown", Wave::Brown},
};

/// A note name's pitch in Hz, or nothing when the text is not a note name. "rest" and "hit" are not names.
std::optional<double> NoteFrequency(std::string_view name) {
    // The shortest name is a letter and a digit (C5), the longest has an accidental and a negative
    // octave (C#-1). The lower bound also makes name[1] valid below.
    if (name.size() < 2 || name.size() > 4)
        return std::nullopt;
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    const char letter = name[0];
    if (letter < 'A' || letter > 'G')
        return std::nullopt;
    int semitone = kSemitone[letter - 'A'];
    std::size_t at = 1;
    // An accidental may leave the range 0 to 11, and the sum below carries it into the next
    // octave: Cb4 gives 12 * 5 - 1 = 59, the same as B3, and B#3 gives 60, the same as C4.
    if (name[at] == '#') {
        ++semitone;
        ++at;
    } else if (name[at] == 'b') {
        --semitone;
        ++at;
    }
    int octave = 0;
    const char* first = name.data() + at;
    const char* last = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(first, last, octave);
    // The octave must use up the rest of the text, so C# without a number and C5x are both
    // refused.
    if (ec != std::errc() || ptr != last || first == last || *first == '+' || octave < -1 || octave > 9)
        return std::nullopt;
    // Semitones are counted so that C4 is 60 and A4 is 69, the 440 Hz reference. C5 is 12 * 6 + 0
    // = 72, three semitones above A4, which gives 440 * 2^(3/12), about 523.25 Hz.
    const int midi = 12 * (octave + 1) + semitone;
    return 440.0 * std::exp2((midi - 69) / 12.0);
}

} // namespace

// ReadLayer uses this to refuse pitch settings on these waves and to refuse a seed on the others.
bool IsNoise(Wave wave) {
    return wave == Wave::Noise || wave == Wave::Pink || wave == Wave::Brown;
}

// Reads one recipe. Run parses the text, ReadRoot fills m_recipe layer by layer, and SettleLength
// and CheckWork then judge the whole. Faults pile up in the base class while reading goes on, and
// Finish looks at them once at the end. An At object adds a step to the reported path for as long
// as it is in scope, so the blocks around them matter. Use a reader for a single Run, since its
// result is moved out and its flags are not reset.
class RecipeReader : eng::JsonReader {
public:
    explicit RecipeReader(std::string_view source) : JsonReader(std::string(source)) {}

    eng::Result<Recipe> Run(std::string_view text) {
        std::optional<Json> doc = Parse(text);
        if (!doc)
            return Finish();
        m_recipe.m_sourceName = Source();
        ReadRoot(*doc);
        return Finish();
    }

private:
    // The one place where errors decide the outcome: a single one discards the recipe, however
    // much of it was read.
    eng::Result<Recipe> Finish() {
        if (HasErrors())
            return TakeFailure();
        return std::move(m_recipe);
    }

    // ---- small readers: each reports at the value's own path and says whether the value was usable ----

    void OptionalComment(const Json& obj) {
        // The text is checked to be a string and then dropped.
        std::string ignored;
        Optional(obj, "comment", [&](const Json& j) { return String(j, ignored); });
    }
    /// Hz from a number or a note name.
    bool Frequency(const Json& j, double& out) {
        // Names skip the range check that numbers get, and need none: the highest, B#9, is about
        // 16744 Hz, still under the limit of 20000.
        if (j.is_string()) {
            const std::string& name = j.get_ref<const std::string&>();
            if (auto f = NoteFrequency(name)) {
                out = *f;
                return true;
            }
            Fail("unknown note " + JsonQuote(name) + " (expected a name like C5, F#4 or Bb3)");
            return false;
        }
        if (!j.is_number()) {
            Fail("expected a frequency in Hz or a note name");
            return false;
        }
        return Number(j, JsonRange::Above(0, 20000), out);
    }
    bool CutoffValue(const Json& j, Cutoff& out) {
        if (j.is_object()) {
            CheckKeys(j, {"from", "to"});
            // Both ends are read, so a bad "from" does not hide a bad "to".
            const bool from = RequiredNumber(j, "from", JsonRange::From(1, 20000), out.m_from);
            const bool to = RequiredNumber(j, "to", JsonRange::From(1, 20000), out.m_to);
            return from && to;
        }
        if (!j.is_number()) {
            Fail("expected a cutoff in Hz or { \"from\": Hz, \"to\": Hz }");
            return false;
        }
        if (!Number(j, JsonRange::From(1, 20000), out.m_from))
            return false;
        // A plain number is stored as a sweep with equal ends, so a fixed cutoff needs no case of
        // its own.
        out.m_to = out.m_from;
        return true;
    }

    // ---- the document ----

    void ReadRoot(const Json& doc) {
        if (!IsObject(doc))
            return;
        CheckKeys(doc, {"comment", "tempo", "gain", "normalize", "loop", "duration", "layers"});
        OptionalComment(doc);
        // Must be read before the layers, because ReadNotes takes it as the tempo of a layer that
        // gives none.
        OptionalNumber(doc, "tempo", JsonRange::Above(0, 1000), m_tempo);
        OptionalNumber(doc, "gain", JsonRange::From(0, 16), m_recipe.m_gain);
        if (doc.contains("normalize")) {
            // Read into a local first, so that m_normalize is set only by a usable value.
            double target = 0;
            if (OptionalNumber(doc, "normalize", JsonRange::Above(0, 1), target))
                m_recipe.m_normalize = target;
            if (doc.contains("gain"))
                FailAt("normalize", "give either \"gain\" or \"normalize\", not both");
        }
        Optional(doc, "loop", [&](const Json& j) { return Bool(j, m_recipe.m_loop); });
        // Held back until the layers are read, since it can be judged only against their lengths.
        std::optional<double> duration;
        if (doc.contains("duration")) {
            double d = 0;
            if (OptionalNumber(doc, "duration", JsonRange::Above(0, kMaxClipSeconds), d))
                duration = d;
        }

        auto layers = doc.find("layers");
        if (layers == doc.end()) {
            Fail("missing \"layers\"");
            return;
        }
        {
            At at(*this, "layers");
            if (!layers->is_array() || layers->empty()) {
                Fail("expected a list of at least one layer");
                return;
            }
            for (std::size_t i = 0; i < layers->size(); ++i) {
                At atLayer(*this, i);
                Layer layer;
                // The default seed is the layer's position counted from 1, so two noise layers
                // without a seed do not share one. ReadLayer overwrites it when the recipe gives
                // its own.
                layer.m_seed = static_cast<std::uint32_t>(i + 1);
                if (ReadLayer((*layers)[i], layer))
                    m_recipe.m_layers.push_back(std::move(layer));
                else
                    m_layerFailed = true;
            }
        }
        // Lengths worked out from an incomplete set of layers would lead to false complaints about
        // the duration. By now the path is back at the root, which is where SettleLength reports
        // from.
        if (m_layerFailed)
            return;
        SettleLength(duration);
    }

    /// Works out the clip's length from its layers, and checks an explicit duration against them.
    void SettleLength(std::optional<double> duration) {
        // The two ends differ by the release. A layer starting at 0.5 s with one note of 2 s and a
        // release of 0.3 s has notesEnd 2.5 and soundEnd 2.8: as a loop it lasts 2.5 s, otherwise
        // 2.8 s.
        double notesEnd = 0; // where the last layer's notes (and rests) end
        double soundEnd = 0; // where the last release has faded
        std::size_t latest = 0;
        for (std::size_t i = 0; i < m_recipe.m_layers.size(); ++i) {
            const Layer& layer = m_recipe.m_layers[i];
            const double end = layer.m_start + layer.m_span;
            // The strict comparison keeps the first of several layers that end together, and the
            // loop's error names that one.
            if (end > notesEnd) {
                notesEnd = end;
                latest = i;
            }
            soundEnd = std::max(soundEnd, end);
            // All notes are looked at, but the layer's own end counts too, because a closing rest
            // can outlast the last release.
            for (const Note& n : layer.m_notes)
                soundEnd =
                    std::max(soundEnd, layer.m_start + n.m_start + n.m_gate + layer.m_envelope.m_release);
        }
        if (m_recipe.m_loop) {
            // Only the notes must fit into a loop. A release may run past its end, and CheckWork
            // counts the extra passes that costs.
            if (duration && notesEnd > *duration + kTimeSlack) {
                At at(*this, "layers");
                At atLayer(*this, latest);
                Fail("its notes run until " + ShortNumber(notesEnd) + " s, past the loop's duration of " +
                     ShortNumber(*duration) + " s");
                return;
            }
            m_recipe.m_length = duration ? *duration : notesEnd;
        } else {
            if (duration && soundEnd > *duration + kTimeSlack) {
                FailAt("duration", ShortNumber(*duration) +
                                       " s would cut the clip short: its layers sound until " +
                                       ShortNumber(soundEnd) + " s");
                return;
            }
            m_recipe.m_length = duration ? *duration : soundEnd;
        }
        // Still needed although starts, spans and durations are limited one by one: a late start
        // plus a long span can exceed the limit together.
        if (m_recipe.m_length > kMaxClipSeconds) {
            Fail("the clip would last " + ShortNumber(m_recipe.m_length) + " s; the longest allowed is " +
                 ShortNumber(kMaxClipSeconds) + " s");
            return;
        }
        CheckWork();
    }

    /// Refuses a recipe whose voices would take minutes to compute, though each value is within its limit:
    /// a short loop with a long release is rendered once per pass its release needs to settle, and many
    /// notes with long releases each compute their whole release.
    void CheckWork() {
        const double length = m_recipe.m_length;
        // Guards the division by the length below; written this way round it also stops on NaN.
        if (!(length > 0))
            return;
        double work = 0;
        double passes = 1;
        for (const Layer& layer : m_recipe.m_layers) {
            // the same count of passes as the renderer, for this layer's release
            const double layerPasses =
                m_recipe.m_loop ? 2 + std::ceil(layer.m_envelope.m_release / length) : 1;
            // The largest count serves only the error message; the work is summed with each
            // layer's own count.
            passes = std::max(passes, layerPasses);
            // For a loop of 0.5 s with one note of 0.5 s and a release of 2 s, voices is 2.5 and
            // the passes are 2 + ceil(2 / 0.5) = 6, so the layer adds 15 s of work.
            double voices = 0;
            for (const Note& n : layer.m_notes)
                voices += n.m_gate + layer.m_envelope.m_release;
            work += layerPasses * voices;
        }
        if (work > kMaxVoiceSeconds)
            Fail("its voices would sound for " + ShortNumber(work) +
                 " s in all (every note's time and release" +
                 (m_recipe.m_loop ? ", over up to " + ShortNumber(passes) + " passes of the loop"
                                  : std::string()) +
                 "); at most " + ShortNumber(kMaxVoiceSeconds) + " s of voice are rendered");
    }

    bool ReadLayer(const Json& j, Layer& layer) {
        if (!IsObject(j))
            return false;
        // Success is judged by whether the error count grew, so the readers below may ignore
        // return values and carry on to find more faults. A new check in this method only has to
        // report its error to have the layer refused.
        const std::size_t errorsBefore = ErrorCount();
        CheckKeys(j, {"comment", "wave", "duty", "gain", "start", "envelope", "slide", "vibrato", "lowpass",
                      "highpass", "seed", "tone", "notes", "tempo", "repeat"});
        OptionalComment(j);

        bool waveKnown = false;
        if (auto it = j.find("wave"); it == j.end()) {
            Fail("missing \"wave\"");
        } else {
            At at(*this, "wave");
            if (!it->is_string()) {
                Fail("expected the name of a wave");
            } else {
                const std::string& name = it->get_ref<const std::string&>();
                for (const WaveName& w : kWaves)
                    if (name == w.m_name) {
                        layer.m_wave = w.m_wave;
                        waveKnown = true;
                    }
                if (!waveKnown)
                    Fail("unknown wave " + JsonQuote(name) +
                         " (expected sine, square, triangle, saw, noise, pink or brown)");
            }
        }
        // The rest depends on whether the wave has a pitch; without a known wave, only the shape is checked.
        const bool noise = waveKnown && IsNoise(layer.m_wave);

        if (j.contains("duty")) {
            // With an unknown wave the duty is not blamed on it; only its range is checked.
            if (waveKnown && layer.m_wave != Wave::Square) {
                FailAt("duty", "only a square wave has a duty");
            } else {
                At at(*this, "duty");
                const Json& d = j.at("duty");
                // The range lets 1 through because its upper end is inclusive, so that value is
                // refused by hand.
                if (Number(d, JsonRange::Above(0, 1), layer.m_duty) && layer.m_duty >= 1)
                    Fail("must be less than 1");
            }
        }
        OptionalNumber(j, "gain", JsonRange::From(0, 16), layer.m_gain);
        OptionalNumber(j, "start", JsonRange::From(0, kMaxClipSeconds), layer.m_start);
        if (auto it = j.find("envelope"); it != j.end()) {
            At at(*this, "envelope");
            if (IsObject(*it)) {
                CheckKeys(*it, {"attack", "decay", "sustain", "release"});
                OptionalNumber(*it, "attack", JsonRange::From(0, 10), layer.m_envelope.m_attack);
                OptionalNumber(*it, "decay", JsonRange::From(0, 10), layer.m_envelope.m_decay);
                OptionalNumber(*it, "sustain", JsonRange::From(0, 1), layer.m_envelope.m_sustain);
                OptionalNumber(*it, "release", JsonRange::From(0, 10), layer.m_envelope.m_release);
            }
        }
        if (auto it = j.find("slide"); it != j.end()) {
            At at(*this, "slide");
            // A value that is not a string compares unequal to both words and ends in the same
            // error.
            if (*it == "exponential")
                layer.m_slide = SlideCurve::Exponential;
            else if (*it == "linear")
                layer.m_slide = SlideCurve::Linear;
            else
                Fail("expected \"exponential\" or \"linear\"");
        }
        if (auto it = j.find("vibrato"); it != j.end()) {
            At at(*this, "vibrato");
            if (noise) {
                Fail("a noise wave has no pitch to wobble");
            } else if (IsObject(*it)) {
                CheckKeys(*it, {"rate", "depth", "delay"});
                // Once a vibrato is given, its rate and depth are required; the delay alone may be
                // left out.
                RequiredNumber(*it, "rate", JsonRange::Above(0, 50), layer.m_vibrato.m_rate);
                RequiredNumber(*it, "depth", JsonRange::From(0, 12), layer.m_vibrato.m_depth);
                OptionalNumber(*it, "delay", JsonRange::From(0, 10), layer.m_vibrato.m_delay);
            }
        }
        for (const char* key : {"lowpass", "highpass"}) {
            if (auto it = j.find(key); it != j.end()) {
                At at(*this, key);
                // The first letter is enough to tell the two keys apart; a third filter key would
                // need a real comparison.
                CutoffValue(*it, key[0] == 'l' ? layer.m_lowpass : layer.m_highpass);
            }
        }
        if (auto it = j.find("seed"); it != j.end()) {
            At at(*this, "seed");
            // Read as 64 bits so that the whole unsigned 32-bit range fits before it is narrowed.
            std::int64_t seed = 0;
            if (waveKnown && !noise)
                Fail("only the noise waves take a seed");
            else if (WholeNumber(*it, 0, 0xffffffff, seed))
                layer.m_seed = static_cast<std::uint32_t>(seed);
        }

        const bool hasTone = j.contains("tone");
        const bool hasNotes = j.contains("notes");
        // Equal flags mean both keys or neither, so one test catches both faults and hasTone picks
        // the message.
        if (hasTone == hasNotes) {
            Fail(hasTone ? "give either \"tone\" or \"notes\", not both" : "missing \"tone\" or \"notes\"");
        } else if (hasTone) {
            for (const char* key : {"tempo", "repeat"})
                if (j.contains(key))
                    FailAt(key, "only a \"notes\" layer takes this");
            At at(*this, "tone");
            ReadTone(j.at("tone"), noise, layer);
        } else {
            ReadNotes(j, noise, layer);
        }
        return ErrorCount() == errorsBefore;
    }

    // A tone becomes a layer with a single note whose length is also the layer's span. The note is
    // added even when a value was bad, because the error already makes ReadLayer refuse the layer.
    void ReadTone(const Json& j, bool noise, Layer& layer) {
        if (!IsObject(j))
            return;
        CheckKeys(j, {"frequency", "to", "duration"});
        Note note;
        if (noise) {
            for (const char* key : {"frequency", "to"})
                if (j.contains(key))
                    FailAt(key, "a noise wave has no pitch");
        } else {
            Required(j, "frequency", [&](const Json& f) { return Frequency(f, note.m_frequency); });
            Optional(j, "to", [&](const Json& f) { return Frequency(f, note.m_slideTo); });
        }
        RequiredNumber(j, "duration", JsonRange::Above(0, kMaxClipSeconds), note.m_gate);
        layer.m_notes.push_back(note);
        layer.m_span = note.m_gate;
    }

    // Lays the notes end to end once, in seconds, then copies that pass for every repeat. At tempo
    // 120 a beat is 0.5 s, so "C5 1" and "rest 1" give a note at 0 lasting 0.5 s and a span of 1
    // s; with a repeat of 3 the notes start at 0, 1 and 2 s and the layer spans 3 s.
    void ReadNotes(const Json& layerJson, bool noise, Layer& layer) {
        double tempo = m_tempo;
        OptionalNumber(layerJson, "tempo", JsonRange::Above(0, 1000), tempo);
        std::int64_t repeat = 1;
        if (auto it = layerJson.find("repeat"); it != layerJson.end()) {
            At at(*this, "repeat");
            WholeNumber(*it, 1, 10000, repeat);
        }
        At at(*this, "notes");
        const Json& list = layerJson.at("notes");
        if (!list.is_array() || list.empty()) {
            Fail("expected a list of at least one note");
            return;
        }
        const double secondsPerBeat = 60.0 / tempo;
        std::vector<Note> once;
        double beats = 0;
        bool sounds = false;
        bool faulty = false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            At atNote(*this, i);
            Note note;
            double noteBeats = 0;
            bool rest = false;
            // A faulty note is skipped so that the rest of the list is still checked, but the beat
            // count is then wrong, so no times are used after the loop.
            if (!ReadNote(list[i], noise, note, noteBeats, rest)) {
                faulty = true;
                continue;
            }
            if (!rest) {
                note.m_start = beats * secondsPerBeat;
                note.m_gate = noteBeats * secondsPerBeat;
                once.push_back(note);
                sounds = true;
            }
            // Rests add no note but do advance the count, so a closing rest lengthens the span and
            // keeps its gap between repeats.
            beats += noteBeats;
        }
        if (faulty)
            return;
        if (!sounds) {
            Fail("only rests: nothing would sound");
            return;
        }
        const double span = beats * secondsPerBeat;
        // This and the count below are checked before any copying: 20 notes repeated 10000 times
        // would be 200000 voices.
        if (span * static_cast<double>(repeat) > kMaxClipSeconds) {
            Fail("the notes last " + ShortNumber(span * static_cast<double>(repeat)) +
                 " s; the longest clip allowed is " + ShortNumber(kMaxClipSeconds) + " s");
            return;
        }
        if (once.size() * static_cast<std::size_t>(repeat) > kMaxNotesPerLayer) {
            Fail("more than " + std::to_string(kMaxNotesPerLayer) + " notes once repeated");
            return;
        }
        for (std::int64_t r = 0; r < repeat; ++r)
            for (Note n : once) {
                // Starts are taken from whole beats counted from the layer's start, so repeats do not drift.
                n.m_start += static_cast<double>(r) * span;
                layer.m_notes.push_back(n);
            }
        layer.m_span = span * static_cast<double>(repeat);
    }

    /// Reads the pitch part of a note ("C5", "rest", "hit") at the current path.
    bool NoteName(const Json& j, bool noise, Note& note, bool& rest) {
        // Sets the frequency for a pitch and the flag for a rest. A hit succeeds without changing
        // either, so the caller's values must start at their defaults.
        if (!j.is_string()) {
            Fail("expected a note name");
            return false;
        }
        const std::string& name = j.get_ref<const std::string&>();
        if (name == "rest") {
            rest = true;
            return true;
        }
        if (name == "hit") {
            if (!noise) {
                Fail("a hit has no pitch: this wave needs a note name like C5");
                return false;
            }
            return true;
        }
        // Looked up before the noise check, so a misspelt name is called unknown on any wave, and
        // the advice to write "hit" is given only for a real note.
        auto f = NoteFrequency(name);
        if (!f) {
            Fail("unknown note " + JsonQuote(name) + " (expected a name like C5, F#4 or Bb3, or rest" +
                 (noise ? std::string(", or hit)") : std::string(")")));
            return false;
        }
        if (noise) {
            Fail("a noise wave has no pitch: write \"hit\" instead of " + JsonQuote(name));
            return false;
        }
        note.m_frequency = *f;
        return true;
    }

    // The type is tested first for the sake of a message that speaks of beats.
    bool Beats(const Json& j, double& out) {
        if (!j.is_number()) {
            Fail("expected a duration in beats");
            return false;
        }
        return Number(j, JsonRange::Above(0, 100000), out);
    }

    // Takes a note in one of three forms: a string, a pair or an object. Only the object can carry
    // a slide target or a gain. After a false return the outputs may be half filled and must not
    // be used.
    bool ReadNote(const Json& j, bool noise, Note& note, double& beats, bool& rest) {
        if (j.is_string()) {
            // "C5 0.25": exactly two words, the name and the beats.
            std::istringstream words(j.get<std::string>());
            std::string name, beatText, extra;
            // Reading a third word has to fail: "C5 0.25 x" is refused, while extra spaces do no
            // harm.
            if (!(words >> name >> beatText) || (words >> extra)) {
                Fail("expected \"NOTE BEATS\", like \"C5 0.25\" or \"rest 0.5\", not " +
                     JsonQuote(j.get<std::string>()));
                return false;
            }
            // The word is wrapped as JSON again so that all three forms share the same rules for
            // names.
            if (!NoteName(Json(name), noise, note, rest))
                return false;
            const char* first = beatText.data();
            const char* last = first + beatText.size();
            double v = 0;
            auto [ptr, ec] = std::from_chars(first, last, v);
            // The number must take up the whole word, so "0.25s" is refused. The finite test is
            // needed because from_chars also accepts "inf" and "nan".
            if (ec != std::errc() || ptr != last || !std::isfinite(v)) {
                Fail("duration " + JsonQuote(beatText) + " is not a number of beats");
                return false;
            }
            if (!(v > 0)) {
                Fail("duration must be more than 0 beats, not " + ShortNumber(v));
                return false;
            }
            beats = v;
            return true;
        }
        if (j.is_array()) {
            if (j.size() != 2) {
                Fail("expected [NOTE, BEATS], like [\"C5\", 0.25]");
                return false;
            }
            bool ok;
            {
                At at(*this, 0);
                ok = NoteName(j[0], noise, note, rest);
            }
            At at(*this, 1);
            // Beats stands before ok so that it runs even after a bad name and both faults are
            // reported; the object form below orders its checks the same way. The block above ends
            // the path step for item 0 before this one begins.
            return Beats(j[1], beats) && ok;
        }
        if (j.is_object()) {
            CheckKeys(j, {"note", "beats", "to", "gain"});
            bool ok = Required(j, "note", [&](const Json& n) { return NoteName(n, noise, note, rest); });
            ok = Required(j, "beats", [&](const Json& b) { return Beats(b, beats); }) && ok;
            if (auto it = j.find("to"); it != j.end()) {
                At at(*this, "to");
                // The rest flag is known only because "note" was read first, so this check has to
                // stay after it.
                if (noise || rest) {
                    Fail(rest ? "a rest has no pitch to slide" : "a noise wave has no pitch to slide");
                    ok = false;
                } else {
                    ok = Frequency(*it, note.m_slideTo) && ok;
                }
            }
            ok = OptionalNumber(j, "gain", JsonRange::From(0, 16), note.m_gain) && ok;
            return ok;
        }
        Fail("expected a note: \"C5 0.25\", [\"C5\", 0.25] or { \"note\": \"C5\", \"beats\": 0.25 }");
        return false;
    }

    // Filled in place while reading and moved out by Finish.
    Recipe m_recipe;
    // Beats a minute for layers without a tempo of their own; at 60 a beat lasts one second.
    double m_tempo = 60;
    // Set when any layer was refused, which keeps SettleLength from running.
    bool m_layerFailed = false;
};

// Makes a new reader for each call, so no errors or tempo carry over from one recipe to the next.
eng::Result<Recipe> ParseRecipe(std::string_view jsonText, std::string_view sourceName) {
    return RecipeReader(sourceName).Run(jsonText);
}

eng::Result<Recipe> LoadRecipe(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec)
        return eng::Fail(name + ": cannot read the file: " + ec.message());
    // Checked before the buffer is allocated, so a huge file costs no memory.
    if (size > kMaxRecipeBytes)
        return eng::Fail(name + ": " + std::to_string(size) + " bytes is too big for a recipe");
    std::string text(static_cast<std::size_t>(size), '\0');
    std::ifstream in(file, std::ios::binary);
    // The read must deliver the full size measured above, so a file that shrank in between is an
    // error. An empty file passes here and is left to the parser.
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size())))
        return eng::Fail(name + ": reading the file failed");
    return ParseRecipe(text, name);
}

} // namespace synth
