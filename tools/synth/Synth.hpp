#pragma once
// The build's sound synthesiser: small JSON recipes in, 16-bit mono WAVE clips out, so the game ships sounds
// made from its own source files.
//
// A recipe (every name is case-sensitive; unknown keys and repeated keys are errors):
// clang-format off
//
//   {
//     "comment": "...",             // optional, in the recipe and in any layer; ignored
//     "tempo": 120,                 // beats per minute for every "notes" list; default 60 (a beat is 1 s)
//     "gain": 0.8,                  // master gain, default 1; or instead
//     "normalize": 0.7,             // scale the mix so its highest peak is this (0 < x <= 1)
//     "loop": true,                 // default false: render a seamless loop (see below)
//     "duration": 8,                // seconds; default: until the last layer has finished
//     "layers": [ <layer>, ... ]    // at least one; mixed together
//   }
//
//   <layer>:
//   {
//     "wave": "sine" | "square" | "triangle" | "saw" | "noise" | "pink" | "brown",
//     "duty": 0.25,                 // square only: the high part of each cycle, 0 < duty < 1, default 0.5
//     "gain": 0.5,                  // linear, default 1
//     "start": 0.1,                 // seconds after the clip starts, default 0
//     "envelope": { "attack": 0.005, "decay": 0, "sustain": 1, "release": 0.02 },  // per note; the defaults
//     "slide": "exponential",       // or "linear": how a pitch slide ("to") moves; default exponential
//     "vibrato": { "rate": 5, "depth": 0.3, "delay": 0.1 },  // Hz, semitones, seconds into each note
//     "lowpass": 2000,              // one-pole filters in Hz, or { "from": 400, "to": 4000 } to sweep
//     "highpass": 150,              //   the cutoff (exponentially) over the layer's span
//     "seed": 7,                    // noise waves: which noise; default the layer's index + 1
//     and exactly one of
//     "tone": { "frequency": 440, "to": 220, "duration": 0.3 },  // seconds; frequencies in Hz or as "A4"
//     "notes": [ "C5 0.5", "rest 0.25", ["E5", 0.5], { "note": "G5", "beats": 1, "to": "C6", "gain": 0.8 } ],
//     with, for notes only,
//     "tempo": 140,                 // overrides the recipe's tempo for this layer
//     "repeat": 4                   // plays the list this many times, default 1
//   }
//
// clang-format on
//
// Notes: a name is a letter A-G, an optional '#' or 'b' and an octave -1 to 9 (A4 = 440 Hz, equal
// temperament), or "rest" for silence. Durations are in beats. The noise waves have no pitch: their notes
// are "hit" (and their tones have no "frequency"), and they take no "to" or "vibrato".
//
// Sound: each note is its own voice. The envelope rises linearly over "attack", falls to "sustain" over
// "decay" and, when the note's time is up, fades out over "release" along a quadratic curve (fast at first,
// like a plucked string), so a note sounds for its duration plus its release, overlapping what follows. A
// pitch slide runs from the note's frequency to "to" over the note's duration, then holds. Every voice
// starts at the zero of its wave (square excepted) and the square is centred so its duty adds no offset.
// The noise of a layer is one stream that the voices gate. The filters run over the whole layer, and the
// layer's gain is applied after them.
//
// Mixing: the layers are summed, scaled by "gain" (or "normalize"), and passed through a soft clipper that
// leaves everything under 0.8 of full scale untouched and rounds the rest off below 0.99 of it, so nothing
// can hard-clip; recipes should stay under full scale before the clipper (RenderedClip::m_peak says).
//
// Length: a clip lasts until every layer has played its notes (rests included) and their releases, or
// exactly "duration" seconds, which may not cut anything short. A loop lasts until the longest layer has
// played its notes, without releases, or exactly "duration", which no layer's notes may overrun. A loop is
// rendered as the steady state of endless repetition: releases that run past the end come back in at the
// start, the noise repeats with the loop and the filters carry their state round the seam, so the loop
// point cannot click as long as a note sounding across it is itself continuous there (a tone held through
// the whole loop needs a whole number of cycles). No fade is applied to a loop.

#include "engine/audio/Wav.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace synth {

inline constexpr int kDefaultSampleRate = 44100;
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 192000;
static_assert(kMaxSampleRate <= eng::kMaximumWavSampleRate,
              "the game must be able to load every rate rendered");
/// The longest clip a recipe may describe, in seconds.
inline constexpr double kMaxClipSeconds = 60.0;
/// The most sound a recipe may ask to be computed, in seconds of voice: every note's time and release,
/// summed over the notes and over the passes a loop is rendered in. Rendering costs this many seconds of
/// samples, so the limit keeps a recipe to seconds of work instead of minutes (594 s of voice: 1.7 s at
/// 44.1 kHz and 5.6 s at 192 kHz in a debug build).
inline constexpr double kMaxVoiceSeconds = 600.0;

enum class Wave { Sine, Square, Triangle, Saw, Noise, Pink, Brown };
enum class SlideCurve { Exponential, Linear };

/// True for the waves without pitch.
bool IsNoise(Wave wave);

/// Seconds, except the sustain level (0..1).
struct Envelope {
    double m_attack = 0.005;
    double m_decay = 0;
    double m_sustain = 1;
    double m_release = 0.02;
};

struct Vibrato {
    /// Hz; 0 means no vibrato.
    double m_rate = 0;
    /// Semitones either side.
    double m_depth = 0;
    /// Seconds into each note before the wobble begins (it then eases in over 0.1 s).
    double m_delay = 0;
};

/// A one-pole filter's cutoff in Hz, swept exponentially from m_from to m_to over the layer; 0 is no filter.
struct Cutoff {
    double m_from = 0;
    double m_to = 0;

    bool IsOn() const { return m_from > 0; }
};

/// One voice of a layer, with the recipe's beats already turned into seconds.
struct Note {
    /// Seconds after the layer's start.
    double m_start = 0;
    /// Seconds the note is held, before its release.
    double m_gate = 0;
    /// Hz; 0 for a hit of a noise layer.
    double m_frequency = 0;
    /// Hz reached at the end of the gate; 0 for no slide.
    double m_slideTo = 0;
    double m_gain = 1;
};

struct Layer {
    Wave m_wave = Wave::Sine;
    double m_duty = 0.5;
    double m_gain = 1;
    /// Seconds after the clip's start.
    double m_start = 0;
    Envelope m_envelope;
    SlideCurve m_slide = SlideCurve::Exponential;
    Vibrato m_vibrato;
    Cutoff m_lowpass;
    Cutoff m_highpass;
    std::uint32_t m_seed = 1;
    /// In time order; rests are gaps between them.
    std::vector<Note> m_notes;
    /// Seconds from the layer's start to the end of its last note or rest, releases not included.
    double m_span = 0;
};

/// A parsed, checked recipe: anything inside is renderable.
struct Recipe {
    std::string m_sourceName;
    std::vector<Layer> m_layers;
    bool m_loop = false;
    double m_gain = 1;
    /// When set, the mix is scaled so its peak is this, and m_gain is not used.
    std::optional<double> m_normalize;
    /// Seconds of the rendered clip.
    double m_length = 0;
};

/// Parses and checks a recipe: the recipe, or every fault found ("source: /json/pointer: message").
/// `sourceName` (usually the file's path) prefixes every error. Never throws.
eng::Result<Recipe> ParseRecipe(std::string_view jsonText, std::string_view sourceName);
/// Reads and parses a recipe file; an unreadable file fails like a malformed one.
eng::Result<Recipe> LoadRecipe(const std::filesystem::path& file);

struct RenderOptions {
    /// kMinSampleRate to kMaxSampleRate; anything else is a programmer error.
    int m_sampleRate = kDefaultSampleRate;
};

struct RenderedClip {
    /// Mono, 16 bits, at the rendering rate: what eng::WriteWav stores as it is.
    eng::WavData m_pcm;
    /// Highest absolute value of the mix after the master gain, before the soft clipper (1 = full scale).
    double m_peak = 0;
};

/// Frames a recipe renders to at `sampleRate`.
std::size_t FrameCount(const Recipe& recipe, int sampleRate);
/// Renders a checked recipe. Deterministic: the same recipe and rate always give the same samples.
RenderedClip Render(const Recipe& recipe, const RenderOptions& options = {});

/// Renders one recipe file to a WAVE file; an error names the file and the cause. The output is written
/// beside its final name and renamed into place, so a failed run never leaves a partial file under that
/// name.
eng::Status RenderFile(const std::filesystem::path& recipe, const std::filesystem::path& wav,
                       const RenderOptions& options = {});

/// The recipes of a folder: its regular "*.json" files, not recursing, sorted by name.
eng::Result<std::vector<std::filesystem::path>> ListRecipes(const std::filesystem::path& dir);
/// Renders every recipe of `recipeDir` to `outDir/<name>.wav`, creating `outDir` if needed, and gives the
/// files written. Goes on past a bad recipe so one run reports them all: then it fails with one error per
/// failed recipe (each may hold several lines), and the good recipes' clips stay written.
eng::Result<std::vector<std::filesystem::path>> RenderDirectory(const std::filesystem::path& recipeDir,
                                                                const std::filesystem::path& outDir,
                                                                const RenderOptions& options = {});

} // namespace synth
