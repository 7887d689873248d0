// Turns a checked recipe into samples. Everything is computed in double precision and only the final mix
// is rounded to 16 bits.

#include "tools/synth/Synth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace synth {

namespace {

constexpr double kTwoPi = 6.283185307179586476925;
/// Below this the soft clipper leaves the mix untouched; above it, it bends smoothly towards the ceiling,
/// which it never reaches, so however hard a mix is driven no sample sits at full scale.
constexpr double kSoftKnee = 0.8;
constexpr double kSoftCeiling = 0.99;
constexpr double kVibratoEaseIn = 0.1;
// Noise colour: the pink stream is the sum of three leaky integrators with poles spread so its level
// falls about 3 dB per octave over the audible range, the brown one a single one with its corner near 20 Hz.
// The white stream is uniform in [-1, 1) (RMS 0.58); the coloured ones are scaled to an RMS of about 0.4,
// which keeps their rarer, higher peaks mostly under 1.5.
constexpr double kPinkScale = 0.236;
constexpr double kBrownPole = 0.997;
constexpr double kBrownScale = 0.0557;

std::size_t ToFrames(double seconds, int rate) {
    return static_cast<std::size_t>(std::llround(seconds * static_cast<double>(rate)));
}

double Wrap(double phase) {
    return phase - std::floor(phase);
}

/// The correction that takes the corner off a jump in a naive wave, so square and saw do not alias badly.
/// `t` is the phase since the jump, `dt` the phase advance per sample.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

/// One sample of a pitched wave at `phase` (cycles, [0, 1)). Every wave except the square is 0 at phase 0,
/// so a note starts without a jump.
double Oscillator(Wave wave, double phase, double dt, double duty) {
    switch (wave) {
    case Wave::Sine:
        return std::sin(kTwoPi * phase);
    case Wave::Triangle:
        return 1.0 - 4.0 * std::fabs(Wrap(phase + 0.25) - 0.5);
    case Wave::Saw: {
        const double q = Wrap(phase + 0.5);
        return 2.0 * q - 1.0 - PolyBlep(q, dt);
    }
    case Wave::Square: {
        double v = phase < duty ? 1.0 : -1.0;
        v += PolyBlep(phase, dt);
        v -= PolyBlep(Wrap(phase - duty), dt);
        // Without this a narrow pulse carries an offset that thumps in and out with each note.
        return v - (2.0 * duty - 1.0);
    }
    case Wave::Noise:
    case Wave::Pink:
    case Wave::Brown:
        break;
    }
    return 0.0;
}

/// White noise as a pure function of its position, so a loop's noise can repeat exactly with the loop.
double White(std::uint32_t seed, std::uint64_t index) {
    std::uint64_t x = (static_cast<std::uint64_t>(seed) << 32) ^ index;
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    x ^= x >> 31;
    return static_cast<double>(x >> 40) / 8388608.0 - 1.0;
}

class NoiseColour {
public:
    explicit NoiseColour(Wave wave) : m_wave(wave) {}

    double Next(double white) {
        switch (m_wave) {
        case Wave::Pink:
            m_b0 = 0.99765 * m_b0 + white * 0.0990460;
            m_b1 = 0.96300 * m_b1 + white * 0.2965164;
            m_b2 = 0.57000 * m_b2 + white * 1.0526913;
            return (m_b0 + m_b1 + m_b2 + white * 0.1848) * kPinkScale;
        case Wave::Brown:
            m_b0 = kBrownPole * m_b0 + white;
            return m_b0 * kBrownScale;
        default:
            return white;
        }
    }

private:
    Wave m_wave;
    double m_b0 = 0, m_b1 = 0, m_b2 = 0;
};

/// Envelope level `t` seconds into a note held for `gate` seconds.
double EnvelopeLevel(const Envelope& e, double t, double gate) {
    auto held = [&e](double u) {
        if (u < e.m_attack)
            return u / e.m_attack;
        u -= e.m_attack;
        if (u < e.m_decay) {
            const double k = 1.0 - u / e.m_decay;
            return e.m_sustain + (1.0 - e.m_sustain) * k * k;
        }
        return e.m_sustain;
    };
    if (t < gate)
        return held(t);
    if (e.m_release <= 0)
        return 0.0;
    const double u = (t - gate) / e.m_release;
    if (u >= 1.0)
        return 0.0;
    const double k = 1.0 - u;
    return held(gate) * k * k;
}

double Pitch(const Layer& layer, const Note& note, double t, double gate) {
    double f = note.m_frequency;
    if (note.m_slideTo > 0) {
        const double u = gate > 0 ? std::min(t / gate, 1.0) : 1.0;
        f = layer.m_slide == SlideCurve::Exponential ? f * std::pow(note.m_slideTo / f, u)
                                                     : f + (note.m_slideTo - f) * u;
    }
    const Vibrato& v = layer.m_vibrato;
    if (v.m_rate > 0 && v.m_depth > 0 && t > v.m_delay) {
        const double since = t - v.m_delay;
        const double ease = std::min(since / kVibratoEaseIn, 1.0);
        f *= std::exp2(v.m_depth * ease * std::sin(kTwoPi * v.m_rate * since) / 12.0);
    }
    return f;
}

/// Adds one voice into `buf` from frame `start`. `noise` is the layer's noise stream for the noise waves.
void AddVoice(const Layer& layer, const Note& note, int rate, std::size_t start, std::size_t gateFrames,
              std::size_t releaseFrames, const std::vector<double>& noise, std::vector<double>& buf) {
    const double gate = static_cast<double>(gateFrames) / rate;
    const bool pitched = !IsNoise(layer.m_wave);
    double phase = 0;
    for (std::size_t k = 0; k < gateFrames + releaseFrames; ++k) {
        const std::size_t n = start + k;
        if (n >= buf.size())
            break;
        const double t = static_cast<double>(k) / rate;
        const double level = EnvelopeLevel(layer.m_envelope, t, gate) * note.m_gain;
        if (pitched) {
            const double dt = Pitch(layer, note, t, gate) / rate;
            buf[n] += level * Oscillator(layer.m_wave, phase, dt, layer.m_duty);
            phase = Wrap(phase + dt);
        } else {
            buf[n] += level * noise[n];
        }
    }
}

double CutoffAt(const Cutoff& c, double u) {
    return c.m_from * std::pow(c.m_to / c.m_from, u);
}

/// One layer's samples for a clip of `frames` frames. A loop is played several times over and the last
/// time kept, which is what endless repetition sounds like once the releases and filters have settled.
std::vector<double> RenderLayer(const Layer& layer, int rate, std::size_t frames, bool loop) {
    const std::size_t releaseFrames = ToFrames(layer.m_envelope.m_release, rate);
    const std::size_t reps = loop ? 2 + (releaseFrames + frames - 1) / frames : 1;
    const std::size_t timeline = frames * reps;

    std::vector<double> noise;
    if (IsNoise(layer.m_wave)) {
        noise.resize(timeline);
        NoiseColour colour(layer.m_wave);
        for (std::size_t n = 0; n < timeline; ++n)
            noise[n] = colour.Next(White(layer.m_seed, n % frames));
    }

    std::vector<double> buf(timeline, 0.0);
    for (std::size_t r = 0; r < reps; ++r) {
        const std::size_t base = r * frames;
        for (const Note& note : layer.m_notes) {
            // Both ends are rounded from the recipe's times, so note lengths do not accumulate rounding.
            const double begin = layer.m_start + note.m_start;
            const std::size_t s = ToFrames(begin, rate);
            const std::size_t e = ToFrames(begin + note.m_gate, rate);
            AddVoice(layer, note, rate, base + s, e - s, releaseFrames, noise, buf);
        }
    }

    double span = layer.m_span;
    if (!loop)
        for (const Note& n : layer.m_notes)
            span = std::max(span, n.m_start + n.m_gate + layer.m_envelope.m_release);
    const bool lowpass = layer.m_lowpass.IsOn();
    const bool highpass = layer.m_highpass.IsOn();
    double low = 0, high = 0;
    for (std::size_t n = 0; n < timeline; ++n) {
        double x = buf[n];
        const double t = static_cast<double>(n % frames) / rate - layer.m_start;
        const double u = span > 0 ? std::clamp(t / span, 0.0, 1.0) : 0.0;
        if (lowpass) {
            const double a = 1.0 - std::exp(-kTwoPi * CutoffAt(layer.m_lowpass, u) / rate);
            low += a * (x - low);
            x = low;
        }
        if (highpass) {
            const double a = 1.0 - std::exp(-kTwoPi * CutoffAt(layer.m_highpass, u) / rate);
            high += a * (x - high);
            x -= high;
        }
        buf[n] = x * layer.m_gain;
    }
    buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(timeline - frames));
    return buf;
}

double SoftClip(double x) {
    const double a = std::fabs(x);
    if (a <= kSoftKnee)
        return x;
    const double room = kSoftCeiling - kSoftKnee;
    const double y = kSoftKnee + room * std::tanh((a - kSoftKnee) / room);
    return std::copysign(y, x);
}

} // namespace

std::size_t FrameCount(const Recipe& recipe, int sampleRate) {
    return std::max<std::size_t>(1, ToFrames(recipe.m_length, sampleRate));
}

RenderedClip Render(const Recipe& recipe, const RenderOptions& options) {
    const int rate = options.m_sampleRate;
    if (rate < kMinSampleRate || rate > kMaxSampleRate) {
        std::fprintf(stderr, "synth: Render: sample rate %d out of range\n", rate);
        std::abort();
    }
    const std::size_t frames = FrameCount(recipe, rate);
    std::vector<double> mix(frames, 0.0);
    for (const Layer& layer : recipe.m_layers) {
        const std::vector<double> samples = RenderLayer(layer, rate, frames, recipe.m_loop);
        for (std::size_t n = 0; n < frames; ++n)
            mix[n] += samples[n];
    }

    double peak = 0;
    for (double v : mix)
        peak = std::max(peak, std::fabs(v));
    double gain = recipe.m_gain;
    if (recipe.m_normalize)
        gain = peak > 0 ? *recipe.m_normalize / peak : 1.0;

    RenderedClip clip;
    clip.m_peak = peak * gain;
    clip.m_pcm.m_sampleRate = rate;
    clip.m_pcm.m_channels = 1;
    clip.m_pcm.m_bitsPerSample = 16;
    clip.m_pcm.m_samples.resize(frames);
    for (std::size_t n = 0; n < frames; ++n)
        clip.m_pcm.m_samples[n] = static_cast<std::int16_t>(std::lround(SoftClip(mix[n] * gain) * 32767.0));
    return clip;
}

} // namespace synth
