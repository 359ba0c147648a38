/*
 * Renders a JSON description of a sound into mono float samples. Synthesize parses each layer,
 * RenderLayer produces it sample by sample under its envelope, and every repeat is added into one
 * mix. The whole mix then passes through filters, echo, reverb and drive, loses its offset, is
 * folded into a loop or faded at the ends, and is scaled to the wanted peak. One random generator
 * runs through all layers in order, so adding, removing or moving a single draw changes every
 * random value after it. Bad descriptions end in an exception whose text names the clip and
 * usually the place within it.
 */
#include "platform/openal/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace tb::audio_detail {
namespace {

using nlohmann::json;
constexpr double kTwoPi = 6.283185307179586;

// Local to this file, so callers can catch it only as std::runtime_error or a base of that.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Descriptions are checked strictly: a misspelt key would otherwise silently change a sound.
void CheckKeys(const json& j, std::string_view where, std::initializer_list<std::string_view> allowed) {
    if (!j.is_object()) throw Error(std::string(where) + " must be an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (auto a : allowed) ok = ok || it.key() == a;
        if (!ok) throw Error(std::string(where) + ": unknown key \"" + it.key() + "\"");
    }
}

// Bounds are inclusive. A missing key returns def without the range check.
double Num(const json& j, const char* key, double def, std::string_view where, double lo = -1e9, double hi = 1e9) {
    auto it = j.find(key);
    if (it == j.end()) return def;
    if (!it->is_number()) throw Error(std::string(where) + ": \"" + key + "\" must be a number");
    double v = it->get<double>();
    if (v < lo || v > hi)
        throw Error(std::string(where) + ": \"" + key + "\" = " + std::to_string(v) + " is outside [" +
                    std::to_string(lo) + ", " + std::to_string(hi) + "]");
    return v;
}

std::string Str(const json& j, const char* key, const char* def, std::string_view where) {
    auto it = j.find(key);
    if (it == j.end()) return def;
    if (!it->is_string()) throw Error(std::string(where) + ": \"" + key + "\" must be a string");
    return it->get<std::string>();
}

// Small deterministic generator: every clip renders the same on every run.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t Next() {
        // A SplitMix64 step: the state advances by a constant and the output is a scrambled copy
        // of it. The unsigned arithmetic is meant to wrap around.
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
    // never reaches 1.
    double Uniform() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    double Signed() { return Uniform() * 2.0 - 1.0; }
};

// Turns the clip name into its random seed, so a change here changes every clip that uses random
// values. The unsigned char keeps bytes above 127 from being sign-extended.
uint64_t Hash(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// ------------------------------------------------------------------------------------------------ filters

enum class FilterType { Lowpass, Highpass, Bandpass, Peak };

// A freqEnd of zero or less means no glide. Only the peak type uses gainDb.
struct FilterDesc {
    FilterType type = FilterType::Lowpass;
    double freq = 1000, freqEnd = -1, q = 0.707, gainDb = 0;
    int stages = 1;
};

FilterDesc ParseFilter(const json& j, const std::string& where) {
    CheckKeys(j, where, {"type", "freq", "freqEnd", "q", "gain", "stages"});
    FilterDesc f;
    std::string t = Str(j, "type", "lowpass", where);
    if (t == "lowpass") f.type = FilterType::Lowpass;
    else if (t == "highpass") f.type = FilterType::Highpass;
    else if (t == "bandpass") f.type = FilterType::Bandpass;
    else if (t == "peak") f.type = FilterType::Peak;
    else throw Error(where + ": unknown filter type \"" + t + "\"");
    f.freq = Num(j, "freq", 1000, where, 10, 20000);
    f.freqEnd = Num(j, "freqEnd", -1, where, -1, 20000);
    f.q = Num(j, "q", 0.707, where, 0.1, 40);
    f.gainDb = Num(j, "gain", 0, where, -40, 40);
    // Fractions are cut off, so 2.9 gives 2 stages. Each stage runs the same filter once more,
    // which steepens its slope.
    f.stages = static_cast<int>(Num(j, "stages", 1, where, 1, 4));
    return f;
}

// One biquad (the usual cookbook forms), recomputed every few samples while its frequency glides.
struct Biquad {
    // The starting coefficients pass the input through unchanged. z1 and z2 carry the signal's
    // history; Set leaves them alone, so a gliding filter does not restart at each update.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    void Set(FilterType type, double freq, double q, double gainDb, int rate) {
        // Stays below half the sample rate, where the formulas stop working: at 44100 the highest
        // frequency is 19845.
        freq = std::clamp(freq, 10.0, rate * 0.45);
        double w = kTwoPi * freq / rate, cw = std::cos(w), sw = std::sin(w), alpha = sw / (2 * q);
        double a0 = 1;
        switch (type) {
            case FilterType::Lowpass:
                b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
                break;
            case FilterType::Highpass:
                b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
                break;
            case FilterType::Bandpass:
                b0 = alpha, b1 = 0, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
                break;
            case FilterType::Peak: {
                // Divides by 40, not 20, because A acts in both numerator and denominator and the
                // gain at the centre is A squared. For 12 dB, A is about 2 and the gain about 4.
                double A = std::pow(10.0, gainDb / 40);
                b0 = 1 + alpha * A, b1 = -2 * cw, b2 = 1 - alpha * A, a0 = 1 + alpha / A, a1 = -2 * cw,
                a2 = 1 - alpha / A;
                break;
            }
        }
        // Dividing by a0 once here saves Run a division per sample.
        b0 /= a0, b1 /= a0, b2 /= a0, a1 /= a0, a2 /= a0;
    }
    double Run(double x) {
        double y = b0 * x + z1;
        // z1 needs the old z2, so it must be updated first.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

void ApplyFilter(std::vector<double>& buf, const FilterDesc& f, int rate) {
    std::vector<Biquad> bq(f.stages);
    const size_t n = buf.size();
    // At least two samples are needed, since the glide position divides by n - 1.
    const bool glide = f.freqEnd > 0 && n > 1;
    for (size_t i = 0; i < n; ++i) {
        // A gliding filter gets new coefficients every 16 samples, a fixed one only at the first.
        if (i % 16 == 0 && (glide || i == 0)) {
            double u = glide ? double(i) / double(n - 1) : 0.0;
            // Glides by equal ratios, as pitch is heard: from 400 to 1600 Hz, the halfway point is
            // 800, not 1000.
            double fr = glide ? f.freq * std::pow(f.freqEnd / f.freq, u) : f.freq;
            for (auto& b : bq) b.Set(f.type, fr, f.q, f.gainDb, rate);
        }
        double x = buf[i];
        for (auto& b : bq) x = b.Run(x);
        buf[i] = x;
    }
}

// A missing key gives an empty list. The index goes into the error text, so a bad entry can be
// found.
std::vector<FilterDesc> ParseFilters(const json& j, const char* key, const std::string& where) {
    std::vector<FilterDesc> out;
    auto it = j.find(key);
    if (it == j.end()) return out;
    if (!it->is_array()) throw Error(where + ": \"" + key + "\" must be a list");
    for (size_t i = 0; i < it->size(); ++i)
        out.push_back(ParseFilter((*it)[i], where + " filter " + std::to_string(i)));
    return out;
}

// ------------------------------------------------------------------------------------------------ envelope

struct Envelope {
    double attack = 0.005, hold = 0, decay = 0, sustain = 1, release = 0.01;
    bool expo = false;
    std::vector<std::pair<double, double>> points;  // breakpoints instead of the stages

    // Level at t seconds into a sound of dur seconds. Breakpoints, when present, replace
    // everything else, the release included.
    double At(double t, double dur) const {
        if (!points.empty()) {
            // Before the first point its level holds, and after the last point that one's does.
            // Two points at the same time make a step: the earlier level applies at that moment,
            // the later one right after.
            if (t <= points.front().first) return points.front().second;
            for (size_t i = 1; i < points.size(); ++i)
                if (t <= points[i].first) {
                    auto [t0, l0] = points[i - 1];
                    auto [t1, l1] = points[i];
                    return t1 > t0 ? l0 + (l1 - l0) * (t - t0) / (t1 - t0) : l1;
                }
            return points.back().second;
        }
        double level;
        if (t < attack) {
            // No division by zero: with an attack of 0, t is never below it.
            level = t / attack;
        } else if (t < attack + hold) {
            level = 1;
        } else if (decay > 0 && t < attack + hold + decay) {
            double u = (t - attack - hold) / decay;
            // The exponential curve drops 60 dB over the decay. With a sustain of 0, halfway
            // through it is at about 0.03, where the linear one is at 0.5.
            level = expo ? sustain + (1 - sustain) * std::pow(10.0, -3 * u) : 1 + (sustain - 1) * u;
        } else {
            // With attack, hold and decay all at 0 the level is 1, whatever sustain says.
            level = decay > 0 || hold > 0 || attack > 0 ? sustain : 1;
        }
        // The release is counted back from the end and multiplies whatever stage is running. If it
        // is longer than the sound, the sound starts partly faded: with dur 0.1 and release 0.2, u
        // is already 0.5 at t = 0.
        double relStart = dur - release;
        if (release > 0 && t > relStart) {
            double u = std::min(1.0, (t - relStart) / release);
            // The exponential alone would stop at 0.001; the factor (1 - u) brings it to exactly
            // zero.
            level *= expo ? std::pow(10.0, -3 * u) * (1 - u) + 0 : 1 - u;
        }
        return level;
    }
};

Envelope ParseEnvelope(const json& j, const std::string& where) {
    Envelope e;
    // Without an envelope the defaults hold, with a linear curve. An envelope object that names no
    // curve gets the exponential one.
    if (j.is_null()) return e;
    CheckKeys(j, where, {"attack", "hold", "decay", "sustain", "release", "curve", "points"});
    e.attack = Num(j, "attack", 0.005, where, 0, 30);
    e.hold = Num(j, "hold", 0, where, 0, 30);
    e.decay = Num(j, "decay", 0, where, 0, 30);
    // The default depends on decay: a sound with a decay dies away to 0, one without stays at full
    // level.
    e.sustain = Num(j, "sustain", e.decay > 0 ? 0 : 1, where, 0, 1);
    e.release = Num(j, "release", 0.01, where, 0, 30);
    std::string c = Str(j, "curve", "exp", where);
    if (c != "exp" && c != "lin") throw Error(where + ": curve must be \"exp\" or \"lin\"");
    e.expo = c == "exp";
    if (auto it = j.find("points"); it != j.end()) {
        if (!it->is_array() || it->empty()) throw Error(where + ": \"points\" must be a list of [time, level]");
        double last = -1;
        for (auto& p : *it) {
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                throw Error(where + ": each point is [time, level]");
            double t = p[0].get<double>(), l = p[1].get<double>();
            if (t < last) throw Error(where + ": points must be in time order");
            last = t;
            e.points.emplace_back(t, l);
        }
    }
    return e;
}

// ------------------------------------------------------------------------------------------------ layers

enum class Wave { Sine, Triangle, Square, Saw, Noise, Pink, Brown, Crackle, Partials };

// The ratio multiplies the layer's frequency; decay is the time in seconds to fall by 60 dB.
struct Partial {
    double ratio, gain, decay;
};

// Times are in seconds. Where -1 is the default it means "not given": duration runs to the end of
// the clip, freqEnd does not glide, glideTime spans the layer, and fmIndexEnd keeps the index
// constant.
struct LayerDesc {
    std::string where;
    Wave wave = Wave::Sine;
    double start = 0, duration = -1, gain = 1;
    double freq = 440, freqEnd = -1, glideTime = -1;
    double vibRate = 0, vibDepth = 0;       // Hz, semitones
    double fmRatio = 0, fmIndex = 0, fmIndexEnd = -1;
    double width = 0.5;                      // square duty
    double density = 40, grain = 0.004;      // crackle: impulses per second, burst length
    double tremRate = 0, tremDepth = 0;
    std::vector<Partial> partials;
    Envelope env;
    std::vector<FilterDesc> filters;
    int repeatCount = 1;
    // jitter is in seconds either way, pitchJitter in semitones either way, gainJitter the largest
    // share of gain taken off, and repeatDecay the gain factor from one repeat to the next.
    double interval = 0.1, jitter = 0, gainJitter = 0, pitchJitter = 0, repeatDecay = 1;
};

LayerDesc ParseLayer(const json& j, const std::string& where) {
    CheckKeys(j, where,
              {"wave", "start", "duration", "gain", "freq", "freqEnd", "glideTime", "vibrato", "fm", "width",
               "density", "grain", "tremolo", "partials", "envelope", "filters", "repeat", "comment"});
    LayerDesc l;
    l.where = where;
    std::string w = Str(j, "wave", "sine", where);
    static const std::pair<const char*, Wave> kWaves[] = {
        {"sine", Wave::Sine},   {"triangle", Wave::Triangle}, {"square", Wave::Square},
        {"saw", Wave::Saw},     {"noise", Wave::Noise},       {"pink", Wave::Pink},
        {"brown", Wave::Brown}, {"crackle", Wave::Crackle},   {"partials", Wave::Partials}};
    bool found = false;
    for (auto& [n, v] : kWaves)
        if (w == n) l.wave = v, found = true;
    if (!found) throw Error(where + ": unknown wave \"" + w + "\"");
    l.start = Num(j, "start", 0, where, 0, 60);
    l.duration = Num(j, "duration", -1, where, -1, 60);
    l.gain = Num(j, "gain", 1, where, 0, 10);
    l.freq = Num(j, "freq", 440, where, 1, 20000);
    l.freqEnd = Num(j, "freqEnd", -1, where, -1, 20000);
    l.glideTime = Num(j, "glideTime", -1, where, -1, 60);
    l.width = Num(j, "width", 0.5, where, 0.01, 0.99);
    l.density = Num(j, "density", 40, where, 0, 20000);
    l.grain = Num(j, "grain", 0.004, where, 0.0001, 1);
    // Leaving out the object keeps the depth at 0, which RenderLayer takes as off. An empty object
    // turns the effect on with the defaults below; fm and tremolo work the same way.
    if (auto it = j.find("vibrato"); it != j.end()) {
        CheckKeys(*it, where + " vibrato", {"rate", "depth"});
        l.vibRate = Num(*it, "rate", 5, where, 0, 100);
        l.vibDepth = Num(*it, "depth", 0.2, where, 0, 24);
    }
    if (auto it = j.find("fm"); it != j.end()) {
        CheckKeys(*it, where + " fm", {"ratio", "index", "indexEnd"});
        l.fmRatio = Num(*it, "ratio", 1, where, 0, 40);
        l.fmIndex = Num(*it, "index", 1, where, 0, 100);
        l.fmIndexEnd = Num(*it, "indexEnd", -1, where, -1, 100);
    }
    if (auto it = j.find("tremolo"); it != j.end()) {
        CheckKeys(*it, where + " tremolo", {"rate", "depth"});
        l.tremRate = Num(*it, "rate", 8, where, 0, 1000);
        l.tremDepth = Num(*it, "depth", 0.5, where, 0, 1);
    }
    if (auto it = j.find("partials"); it != j.end()) {
        if (!it->is_array() || it->empty()) throw Error(where + ": \"partials\" must be a list of [ratio, gain, decay]");
        for (auto& p : *it) {
            if (!p.is_array() || p.size() != 3) throw Error(where + ": each partial is [ratio, gain, decay]");
            // The floor on decay avoids a division by zero in RenderLayer. A value that is not a
            // number throws a JSON exception, which Synthesize turns into an Error.
            l.partials.push_back({p[0].get<double>(), p[1].get<double>(), std::max(1e-3, p[2].get<double>())});
        }
    }
    if (l.wave == Wave::Partials && l.partials.empty()) throw Error(where + ": wave \"partials\" needs \"partials\"");
    l.env = ParseEnvelope(j.value("envelope", json()), where + " envelope");
    l.filters = ParseFilters(j, "filters", where);
    if (auto it = j.find("repeat"); it != j.end()) {
        CheckKeys(*it, where + " repeat", {"count", "interval", "jitter", "gainJitter", "pitchJitter", "decay"});
        // Counts the first play too, so 1 means no repetition.
        l.repeatCount = static_cast<int>(Num(*it, "count", 1, where, 1, 2000));
        l.interval = Num(*it, "interval", 0.1, where, 0, 60);
        l.jitter = Num(*it, "jitter", 0, where, 0, 60);
        l.gainJitter = Num(*it, "gainJitter", 0, where, 0, 1);
        l.pitchJitter = Num(*it, "pitchJitter", 0, where, 0, 24);
        l.repeatDecay = Num(*it, "decay", 1, where, 0, 2);
    }
    return l;
}

// Band-limited corrections for the saw and square edges (keeps them from sounding like a broken speaker).
double PolyBlep(double t, double dt) {
    // t is the phase from 0 to 1 and dt its step per sample; only samples within one step of the
    // jump are corrected. At t = 0 this returns -1, so the saw gives -1 + 1 = 0, the middle of its
    // jump from 1 to -1.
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

// Returns dur * rate samples, without the layer's gain, which Synthesize applies while mixing. A
// dur of zero or less gives an empty result.
std::vector<double> RenderLayer(const LayerDesc& l, double dur, double pitch, Rng& rng, int rate) {
    const size_t n = static_cast<size_t>(std::max(0.0, dur) * rate);
    std::vector<double> out(n, 0.0);
    // Phases are counted in cycles, not radians. This draw is made for every wave, noise included,
    // so it cannot be skipped without shifting the random values that follow.
    double phase = rng.Uniform(), modPhase = 0.0;
    double pink[7] = {0, 0, 0, 0, 0, 0, 0}, brown = 0.0;
    double burstLeft = 0.0, burstAmp = 0.0;
    std::vector<double> partialPhase;
    for (size_t k = 0; k < l.partials.size(); ++k) partialPhase.push_back(rng.Uniform());
    const double glide = l.glideTime > 0 ? l.glideTime : dur;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        double f = l.freq;
        // Reaches freqEnd after the glide time and stays there. From 440 to 880 Hz, the halfway
        // point is about 622.
        if (l.freqEnd > 0) f = l.freq * std::pow(l.freqEnd / l.freq, std::min(1.0, t / glide));
        f *= pitch;
        // The depth is in semitones to each side, so 12 swings a full octave up and down.
        if (l.vibDepth > 0) f *= std::pow(2.0, l.vibDepth / 12.0 * std::sin(kTwoPi * l.vibRate * t));
        double dp = f / rate;
        double x = 0.0;
        switch (l.wave) {
            case Wave::Sine:
            case Wave::Triangle:
            case Wave::Square:
            case Wave::Saw: {
                double p = phase;
                if (l.fmIndex > 0) {
                    double idx = l.fmIndexEnd >= 0 ? l.fmIndex + (l.fmIndexEnd - l.fmIndex) * t / dur : l.fmIndex;
                    // The index is in radians, hence the division. The modulator runs at the
                    // layer's frequency times fmRatio.
                    p += idx * std::sin(kTwoPi * modPhase) / kTwoPi;
                    modPhase += dp * l.fmRatio;
                    modPhase -= std::floor(modPhase);
                    // Modulation can push the phase below 0 or past 1, and the shapes below expect
                    // it in between.
                    p -= std::floor(p);
                }
                if (l.wave == Wave::Sine) x = std::sin(kTwoPi * p);
                else if (l.wave == Wave::Triangle) x = 1.0 - 4.0 * std::abs(p - 0.5);
                else if (l.wave == Wave::Saw) x = 2.0 * p - 1.0 - PolyBlep(p, dp);
                else {
                    x = p < l.width ? 1.0 : -1.0;
                    x += PolyBlep(p, dp);
                    // The square has two edges, one at phase 0 and one at width. q is the phase
                    // counted from the second edge, so the same correction fits there with the
                    // opposite sign.
                    double q = p - l.width;
                    q -= std::floor(q);
                    x -= PolyBlep(q, dp);
                }
                phase += dp;
                phase -= std::floor(phase);
                break;
            }
            case Wave::Noise: x = rng.Signed(); break;
            case Wave::Pink: {  // Kellet's refined filter
                double w = rng.Signed();
                pink[0] = 0.99886 * pink[0] + w * 0.0555179;
                pink[1] = 0.99332 * pink[1] + w * 0.0750759;
                pink[2] = 0.96900 * pink[2] + w * 0.1538520;
                pink[3] = 0.86650 * pink[3] + w * 0.3104856;
                pink[4] = 0.55000 * pink[4] + w * 0.5329522;
                pink[5] = -0.7616 * pink[5] - w * 0.0168980;
                // Uses pink[6] from the previous sample, so that entry is updated only afterwards.
                x = (pink[0] + pink[1] + pink[2] + pink[3] + pink[4] + pink[5] + pink[6] + w * 0.5362) * 0.11;
                pink[6] = w * 0.115926;
                break;
            }
            case Wave::Brown:
                // Adds up random steps; the factor 0.998 keeps pulling the sum back so that it
                // cannot wander off.
                brown = (brown + 0.02 * rng.Signed()) * 0.998;
                x = brown * 3.5;
                break;
            case Wave::Crackle:
                // The chance per sample: a density of 40 at 44100 gives about 0.0009. No new burst
                // starts while one is running, and then no number is drawn either. Pitch changes
                // how often bursts come, not how they sound.
                if (burstLeft <= 0 && rng.Uniform() < l.density * pitch / rate) {
                    burstLeft = l.grain * (0.5 + rng.Uniform());
                    burstAmp = 0.3 + 0.7 * rng.Uniform();
                }
                if (burstLeft > 0) {
                    // Full strength until half a grain is left, then a straight fade: with a grain
                    // of 0.004, over the last 2 ms.
                    x = rng.Signed() * burstAmp * std::min(1.0, burstLeft / l.grain * 2.0);
                    burstLeft -= 1.0 / rate;
                }
                break;
            case Wave::Partials:
                for (size_t k = 0; k < l.partials.size(); ++k) {
                    const auto& pt = l.partials[k];
                    double a = pt.gain * std::pow(10.0, -3.0 * t / pt.decay);
                    // The amplitude only fades with time, so a partial dropped here stays silent
                    // and its phase need not advance.
                    if (a < 1e-5) continue;
                    x += a * std::sin(kTwoPi * partialPhase[k]);
                    partialPhase[k] += f * pt.ratio / rate;
                    partialPhase[k] -= std::floor(partialPhase[k]);
                }
                break;
        }
        double g = l.env.At(t, dur);
        // Tremolo only lowers the level: a depth of 0.5 swings between 0.5 and 1.
        if (l.tremDepth > 0) g *= 1.0 - l.tremDepth * (0.5 + 0.5 * std::sin(kTwoPi * l.tremRate * t));
        out[i] = x * g;
    }
    // Filters run after the envelope and keep the length, so any ringing past the layer's end is
    // cut off.
    for (const auto& f : l.filters) ApplyFilter(out, f, rate);
    return out;
}

// ------------------------------------------------------------------------------------------------ effects

void Echo(std::vector<double>& buf, const json& j, const std::string& where, int rate) {
    CheckKeys(j, where, {"delay", "feedback", "mix"});
    size_t d = static_cast<size_t>(Num(j, "delay", 0.2, where, 0.001, 5) * rate);
    double fb = Num(j, "feedback", 0.3, where, 0, 0.95), mix = Num(j, "mix", 0.3, where, 0, 1);
    std::vector<double> wet(buf.size(), 0.0);
    // Reading back from wet repeats the echoes themselves. With feedback and mix at 0.3, one click
    // returns at 0.3, 0.09 and 0.027. The buffer does not grow, so echoes past its end are lost.
    for (size_t i = d; i < buf.size(); ++i) wet[i] = buf[i - d] + fb * wet[i - d];
    for (size_t i = 0; i < buf.size(); ++i) buf[i] += mix * wet[i];
}

// A small room: four damped combs and two all-passes.
void Reverb(std::vector<double>& buf, const json& j, const std::string& where, int rate) {
    CheckKeys(j, where, {"decay", "mix", "damp"});
    double decay = Num(j, "decay", 1.0, where, 0.05, 10), mix = Num(j, "mix", 0.2, where, 0, 1);
    double damp = Num(j, "damp", 0.3, where, 0, 0.95);
    // The delay lengths below are samples at 44100 and are scaled to the real rate: 1116 becomes
    // 1214 at 48000.
    const double scale = rate / 44100.0;
    const int combLen[4] = {1116, 1188, 1277, 1356};
    const int apLen[2] = {556, 441};
    std::vector<double> wet(buf.size(), 0.0);
    for (int c = 0; c < 4; ++c) {
        size_t len = static_cast<size_t>(combLen[c] * scale);
        // Gain per trip round the line, chosen so that the sound falls 60 dB in decay seconds
        // whatever the line's length. For 1116 samples, 1 second and 44100 it is about 0.84.
        double g = std::pow(10.0, -3.0 * len / (decay * rate));
        std::vector<double> line(len, 0.0);
        double lp = 0.0;
        size_t pos = 0;
        for (size_t i = 0; i < buf.size(); ++i) {
            double y = line[pos];
            // A lowpass inside the loop: each trip loses more treble, and a higher damp loses it
            // faster.
            lp = y * (1 - damp) + lp * damp;
            line[pos] = buf[i] + lp * g;
            pos = (pos + 1) % len;
            wet[i] += y * 0.25;
        }
    }
    for (int a = 0; a < 2; ++a) {
        size_t len = static_cast<size_t>(apLen[a] * scale);
        std::vector<double> line(len, 0.0);
        size_t pos = 0;
        for (size_t i = 0; i < buf.size(); ++i) {
            double b = line[pos];
            double y = -wet[i] + b;
            line[pos] = wet[i] + b * 0.5;
            pos = (pos + 1) % len;
            wet[i] = y;
        }
    }
    // The dry sound is never turned down below half, even at a mix of 1.
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = buf[i] * (1 - mix * 0.5) + wet[i] * mix;
}

}  // namespace

SynthResult Synthesize(const std::string& name, const nlohmann::json& desc, int rate) {
    try {
        const std::string where = "clip \"" + name + "\"";
        // "comment" is accepted but never read, here and in layers, so descriptions can carry
        // notes.
        CheckKeys(desc, where,
                  {"length", "loop", "crossfade", "crossfadeCurve", "peak", "seed", "layers", "filters", "drive",
                   "echo", "reverb", "comment"});
        auto lenIt = desc.find("length");
        if (lenIt == desc.end()) throw Error(where + ": \"length\" is required");
        double length = Num(desc, "length", 1, where, 0.01, 60);
        bool loop = desc.value("loop", false);
        double cross = loop ? Num(desc, "crossfade", 0.1, where, 0.001, length / 2) : 0.0;
        double peak = Num(desc, "peak", 0.8, where, 0.01, 0.98);
        std::string curve = Str(desc, "crossfadeCurve", "power", where);
        if (curve != "power" && curve != "linear")
            throw Error(where + ": \"crossfadeCurve\" must be \"power\" or \"linear\"");
        // The name is part of the seed, so two clips with the same description still differ in
        // their random parts. Another seed gives a new variation of the same clip.
        Rng rng(Hash(name) ^ static_cast<uint64_t>(Num(desc, "seed", 0, where, 0, 1e9)));

        auto layersIt = desc.find("layers");
        if (layersIt == desc.end() || !layersIt->is_array() || layersIt->empty())
            throw Error(where + ": \"layers\" must be a non-empty list");

        const double total = length + cross;  // a loop renders one crossfade more and folds it back in
        const size_t n = static_cast<size_t>(total * rate);
        std::vector<double> mix(n, 0.0);
        for (size_t li = 0; li < layersIt->size(); ++li) {
            LayerDesc l = ParseLayer((*layersIt)[li], where + " layer " + std::to_string(li));
            for (int r = 0; r < l.repeatCount; ++r) {
                // The draws for jitter and pitch happen only when those are in use, so switching
                // one on also changes the random values after it.
                double start = l.start + r * l.interval + (l.jitter > 0 ? rng.Signed() * l.jitter : 0.0);
                start = std::max(0.0, start);
                if (start >= total) continue;
                // In a loop, total includes the crossfade, so open-ended layers also fill the tail
                // that is folded back.
                double dur = l.duration > 0 ? l.duration : total - start;
                dur = std::min(dur, total - start);
                double pitch = l.pitchJitter > 0 ? std::pow(2.0, rng.Signed() * l.pitchJitter / 12.0) : 1.0;
                // A repeatDecay of 0.5 gives 1, 0.5, 0.25 and so on; 0 leaves only the first play,
                // since pow(0, 0) is 1.
                double gain = l.gain * std::pow(l.repeatDecay, r) * (1.0 - l.gainJitter * rng.Uniform());
                std::vector<double> part = RenderLayer(l, dur, pitch, rng, rate);
                size_t off = static_cast<size_t>(start * rate);
                for (size_t i = 0; i < part.size() && off + i < n; ++i) mix[off + i] += part[i] * gain;
            }
        }
        for (const auto& f : ParseFilters(desc, "filters", where)) ApplyFilter(mix, f, rate);
        if (auto it = desc.find("echo"); it != desc.end()) Echo(mix, *it, where + " echo", rate);
        if (auto it = desc.find("reverb"); it != desc.end()) Reverb(mix, *it, where + " reverb", rate);
        // The mix is first brought to a peak of 1, so the effect does not depend on how loud the
        // layers are. The division by tanh(drive) keeps that peak: at a drive of 2, half the peak
        // comes out at about 0.79. A silent mix is skipped, as it would divide by zero.
        if (double drive = Num(desc, "drive", 0, where, 0, 50); drive > 0) {
            double norm = 0;
            for (double v : mix) norm = std::max(norm, std::abs(v));
            if (norm > 0)
                for (double& v : mix) v = std::tanh(drive * v / norm) / std::tanh(drive);
        }

        // Remove any offset so the clip starts and ends at rest.
        double mean = 0;
        for (double v : mix) mean += v;
        mean /= std::max<size_t>(1, n);
        // Must come before the fades: a shift afterwards would lift their silent ends off zero.
        for (double& v : mix) v -= mean;

        SynthResult res;
        res.loop = loop;
        size_t outN = n;
        if (loop) {
            // Fold the extra tail over the head so that the end runs into the start: an equal-power fade for
            // noise (uncorrelated), a linear one for steady tones (in phase when the loop holds whole periods).
            size_t c = static_cast<size_t>(cross * rate);
            // With a length of 1, a crossfade of 0.1 and a rate of 44100, 48510 samples were
            // rendered, 4410 are folded and 44100 remain.
            outN = n - c;
            for (size_t i = 0; i < c; ++i) {
                double u = double(i) / double(c);
                double in = curve == "power" ? std::sin(u * kTwoPi / 4) : u;
                double out = curve == "power" ? std::cos(u * kTwoPi / 4) : 1 - u;
                // At i = 0 this is just mix[outN], the sample that followed the last one kept, so
                // the jump back to the start continues the wave.
                mix[i] = mix[i] * in + mix[outN + i] * out;
            }
        } else {
            // Short fades at both ends so that no clip starts or stops with a click.
            size_t fin = std::min<size_t>(n, rate / 1000), fout = std::min<size_t>(n, rate * 6 / 1000);
            // At 44100 the fade-in takes 44 samples and the fade-out 264. The first and last
            // samples become exactly zero.
            for (size_t i = 0; i < fin; ++i) mix[i] *= double(i) / fin;
            for (size_t i = 0; i < fout; ++i) mix[n - 1 - i] *= double(i) / fout;
        }
        double maxAbs = 0;
        // Looks only at the part that is kept, so the folded tail does not affect the loudness.
        for (size_t i = 0; i < outN; ++i) maxAbs = std::max(maxAbs, std::abs(mix[i]));
        // A clip without sound counts as a mistake in its description, and the scale below could
        // not be computed for it.
        if (maxAbs < 1e-9) throw Error(where + ": renders as silence");
        double scale = peak / maxAbs;
        res.samples.resize(outN);
        for (size_t i = 0; i < outN; ++i) res.samples[i] = static_cast<float>(mix[i] * scale);
        return res;
    } catch (const nlohmann::json::exception& e) {
        // Catches wrong types that the JSON library itself reports, such as a "loop" that is not a
        // boolean, and adds the clip name. An Error thrown above passes by untouched.
        throw Error("clip \"" + name + "\": " + e.what());
    }
}

}  // namespace tb::audio_detail
