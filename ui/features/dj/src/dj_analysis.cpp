/*
 * Turns band levels, at 100 frames a second, into a track's analysis and its drawable wave, and
 * gives both a stored form. analyseBands runs the chain: audible bounds first, then onset
 * strength, a coarse tempo lag, a refined period and phase, and last the beats that fit that
 * period. The order matters, since each step takes the previous one's result, and weak confidence
 * at the end discards the tempo and beats together. Positions stay in frames until they are stored
 * as seconds or milliseconds. The readers refuse a whole record or wave when one check fails. No
 * state is kept between calls.
 */
#include "kestova/dj/dj_analysis.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace kestova::dj {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// The floating-point remainder that is never negative.
double positiveModulo(double a, double m) {
    const double r = std::fmod(a, m);
    // std::fmod keeps the sign of its dividend: -3 modulo 50 gives -3 there, and 47 here.
    return r < 0 ? r + m : r;
}

// Prefix sums for window means: sum of v[a..b) = s[b] - s[a].
std::vector<double> prefixSums(const std::vector<double>& v, std::size_t from = 0, std::size_t count = SIZE_MAX) {
    // A start beyond the end leaves a count of 0, so the result is the single sum 0 rather than a
    // read out of range.
    count = std::min(count, v.size() - std::min(from, v.size()));
    std::vector<double> s(count + 1, 0.0);
    for (std::size_t i = 0; i < count; ++i) s[i + 1] = s[i] + v[from + i];
    return s;
}

// The first element seeds the maximum, so a range of negative values still gives its own maximum;
// an empty range gives 0.
double maxOf(const std::vector<double>& v, std::size_t from, std::size_t to) {
    double m = 0;
    bool any = false;
    for (std::size_t i = from; i < to; ++i) {
        if (!any || v[i] > m) m = v[i];
        any = true;
    }
    return m;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The record

double DjAnalysis::loudnessGain() const {
    if (!lufs || !std::isfinite(*lufs) || *lufs < -60) return 1.0;
    // Loud tracks are turned down towards -14 LUFS by at most 12 dB, and quiet ones are never
    // raised. At -8 LUFS the change is -6 dB, a factor of about 0.5; at -20 LUFS it is clamped to
    // 0 dB, a factor of 1.
    return std::pow(10.0, std::clamp(-14.0 - *lufs, -12.0, 0.0) / 20.0);
}

// The keys must stay the ones fromJson looks up; a renamed required key would make it refuse the
// whole record.
JsonOut DjAnalysis::toJson() const {
    JsonOut::List wave;
    wave.reserve(waveform.size());
    for (double v : waveform) wave.emplace_back(v);
    return JsonOut::object({
        {"bpm", bpm},
        {"confidence", confidence},
        {"energy", energy},
        {"waveform", std::move(wave)},
        {"seconds", seconds},
        {"beatOffset", beatOffset},
        {"stability", stability},
        {"lufs", lufs},
        {"truePeak", truePeak},
        {"startAt", startAt},
        {"endAt", endAt},
        {"outroAt", outroAt},
    });
}

std::optional<DjAnalysis> DjAnalysis::fromJson(const json::Value& value) {
    if (!value.is_object()) return std::nullopt;
    DjAnalysis a;
    const auto required = [&](const char* key, double& out) {
        const auto n = jsonNumber(value.find(key));
        if (!n) return false;
        out = *n;
        return true;
    };
    if (!required("confidence", a.confidence) || !required("energy", a.energy) || !required("seconds", a.seconds))
        return std::nullopt;
    const json::Value* wave = value.find("waveform");
    const auto* list = wave ? wave->get_if<json::Array>() : nullptr;
    // 512 is also the most stretches analyseBands produces, so raising the count there means
    // raising this limit too.
    if (!list || list->size() > 512) return std::nullopt;
    a.waveform.reserve(list->size());
    for (const json::Value& v : *list) {
        const auto n = jsonNumber(&v);
        if (!n) return std::nullopt;
        a.waveform.push_back(*n);
    }
    // Absent or null: none; a number: the number; anything else refuses the record.
    bool ok = true;
    const auto optional = [&](const char* key, std::optional<double>& out) {
        const json::Value* v = value.find(key);
        if (!v || v->is_null()) return;
        out = jsonNumber(v);
        // A present value that is not a number leaves the field empty, like an absent one, so the
        // flag is needed to tell the two apart.
        if (!out) ok = false;
    };
    optional("bpm", a.bpm);
    optional("beatOffset", a.beatOffset);
    optional("stability", a.stability);
    optional("lufs", a.lufs);
    optional("truePeak", a.truePeak);
    optional("startAt", a.startAt);
    optional("endAt", a.endAt);
    optional("outroAt", a.outroAt);
    if (!ok) return std::nullopt;
    // A value outside its range shows a foreign or damaged record: it reads as no analysis.
    // Times have no upper bound here: a long file's record stays valid. Tempos keep to the mixer's
    // range of 30 to 300 BPM, which holds every estimate of the analysis.
    constexpr double kNoBound = std::numeric_limits<double>::max();
    // The finite test also refuses infinity where the upper bound is the largest double.
    const auto within = [](double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; };
    const auto withinOr = [&](const std::optional<double>& v, double lo, double hi) {
        return !v || within(*v, lo, hi);
    };
    if (!within(a.confidence, 0, 1) || !within(a.energy, 0, 1) || !within(a.seconds, 0, kNoBound) ||
        !std::all_of(a.waveform.begin(), a.waveform.end(), [&](double v) { return within(v, 0, 1); }) ||
        !withinOr(a.bpm, 30, 300) || !withinOr(a.stability, 0, 1) ||
        !withinOr(a.beatOffset, 0, kNoBound) || !withinOr(a.startAt, 0, kNoBound) ||
        !withinOr(a.endAt, 0, kNoBound) || !withinOr(a.outroAt, 0, kNoBound) ||
        (a.lufs && !std::isfinite(*a.lufs)) || (a.truePeak && !std::isfinite(*a.truePeak)))
        return std::nullopt;
    return a;
}

// A change of path, size, modification time or kAnalysisVersion gives a different text, so a
// result stored under the old one no longer matches.
std::string analysisFingerprint(const std::string& path, std::uint64_t size, std::int64_t modifiedMs,
                                std::int64_t epoch) {
    std::string f = path + "|" + std::to_string(size) + "|" + std::to_string(modifiedMs) + "|" +
                    std::to_string(kAnalysisVersion);
    // Epoch 0 adds nothing, so its fingerprints equal those made without an epoch; epoch 3 appends
    // ".3" to the version.
    if (epoch != 0) f += "." + std::to_string(epoch);
    return f;
}

// ---------------------------------------------------------------------------------------------
// Bounds

DjBounds findBounds(const std::vector<double>& full) {
    const std::size_t n = full.size();
    // The threshold is 1 % of the peak but at least 0.001, so a nearly silent file does not have
    // its own noise counted as sound.
    const double threshold = std::max(0.01 * maxOf(full, 0, n), 0.001);
    // Frames at or above the threshold, counted: loud[i+1] - loud[j] frames in [j, i].
    std::vector<std::uint32_t> loud(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) loud[i + 1] = loud[i] + (full[i] >= threshold ? 1 : 0);
    // Sound begins at a loud frame with at least 3 loud frames among the 10 from it on, so a lone
    // click before the music does not set the start. The prefix counts make each test
    // constant-time.
    const auto sound = [&](std::size_t i) {
        if (i >= n || full[i] < threshold) return false;
        const std::size_t to = std::min(n, i + 10);
        return loud[to] - loud[i] >= 3;
    };
    std::size_t start = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (sound(i)) {
            start = i;
            break;
        }
    }
    // Without any sound the bounds cover the whole file. This also returns for an empty input,
    // before n - 1 below could wrap around.
    if (start == n) return {0, n, n};
    // The end needs just one loud frame, unlike the start. Frame `start` is itself loud, so the
    // walk back stops there at the latest and end is above start.
    std::size_t c = n - 1;
    while (c > start && full[c] < threshold) --c;
    const std::size_t end = std::min(n, c + 1);

    const std::size_t m = end - start;
    const std::vector<double> sums = prefixSums(full, start, m);
    std::vector<double> smooth(m);
    for (std::size_t k = 0; k < m; ++k) {
        // The level is averaged over up to 100 frames on each side, about two seconds, and over
        // fewer at the edges, where the divisor shrinks with the window.
        const std::size_t a = k >= 100 ? k - 100 : 0;
        const std::size_t b = std::min(m - 1, k + 100);
        smooth[k] = (sums[b + 1] - sums[a]) / static_cast<double>(b - a + 1);
    }
    std::vector<double> sorted = smooth;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(m / 2), sorted.end());
    const double median = sorted[m / 2];
    // The outro point is the last frame whose smoothed level still reaches half the median, so a
    // long fade-out lies after it. The median is taken from a copy because nth_element reorders
    // its input.
    std::size_t outro = end;
    for (std::size_t k = m; k-- > 0;) {
        if (smooth[k] >= 0.5 * median) {
            outro = start + k;
            break;
        }
    }
    return {start, end, outro};
}

// ---------------------------------------------------------------------------------------------
// Onsets

std::vector<double> onsetStrength(const DjBands& bands) {
    const std::size_t n = bands.length();
    std::vector<double> o(n, 0.0);
    const std::array<std::pair<const std::vector<double>*, double>, 3> weighted{
        {{&bands.low, 1.0}, {&bands.mid, 0.7}, {&bands.high, 0.5}}};
    for (const auto& [band, weight] : weighted) {
        // A band with fewer frames than the reference length is left out rather than read past its
        // end; the others still count.
        if (n == 0 || band->size() < n) continue;
        double previous = std::log(100 * (*band)[0] + 1);
        for (std::size_t j = 1; j < n; ++j) {
            // The logarithm makes a rise count by its ratio more than by its size: 0.01 to 0.03
            // goes from ln 2 to ln 4, a rise of 0.69. Falls add nothing, and frame 0 stays 0
            // because it has no predecessor.
            const double current = std::log(100 * (*band)[j] + 1);
            if (current - previous > 0) o[j] += weight * (current - previous);
            previous = current;
        }
    }
    return o;
}

std::vector<double> prepareOnset(const std::vector<double>& o) {
    const std::size_t n = o.size();
    std::vector<double> t(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double before = i > 0 ? o[i - 1] : o[i];
        const double after = i + 1 < n ? o[i + 1] : o[i];
        // Edge frames use their own value for the missing neighbour, so the weights still add up
        // to 1.
        t[i] = 0.25 * before + 0.5 * o[i] + 0.25 * after;
    }
    const std::vector<double> sums = prefixSums(t);
    std::vector<double> p(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a = i >= 50 ? i - 50 : 0;
        const std::size_t b = std::min(n - 1, i + 50);
        const double mean = (sums[b + 1] - sums[a]) / static_cast<double>(b - a + 1);
        // Subtracting the mean of about one second around the frame and cutting at 0 keeps the
        // peaks that stand out locally, so a busy passage does not outweigh a sparse one by its
        // level alone.
        p[i] = std::max(0.0, t[i] - mean);
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// Tempo

std::optional<int> estimateTempo(const std::vector<double>& w) {
    const std::size_t n = w.size();
    // Under 300 frames, three seconds, no tempo is estimated.
    if (n < 300) return std::nullopt;
    double mean = 0;
    for (double v : w) mean += v;
    mean /= static_cast<double>(n);
    std::vector<double> x(n);
    double energy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = w[i] - mean;
        energy += x[i] * x[i];
    }
    // A flat signal has no energy around its mean; leaving here avoids dividing by almost zero
    // below.
    if (energy <= 1e-12) return std::nullopt;
    std::array<double, 241> r{};
    // Lags up to 240 are needed because the choice below looks at twice its longest candidate,
    // 120. Lags of half the length or more are not computed and stay 0.
    for (std::size_t k = 27; k <= 240 && k < n / 2; ++k) {
        double sum = 0;
        for (std::size_t l = k; l < n; ++l) sum += x[l] * x[l - k];
        r[k] = sum / energy;
    }
    std::optional<int> best;
    double bestValue = 0;
    for (int k = 27; k <= 120; ++k) {
        // A true beat also repeats after two beats, so half the correlation at the double lag
        // supports the candidate; a negative one is ignored rather than held against it.
        const double v = r[static_cast<std::size_t>(k)] + 0.5 * std::max(0.0, r[static_cast<std::size_t>(2 * k)]);
        if (v <= 0) continue;
        // Candidates are weighted by their distance in octaves from 120 BPM, which settles many
        // half-or-double ambiguities. Lag 50 is 120 BPM with weight 1; lag 100 is 60 BPM, one
        // octave off, with weight 0.61.
        const double d = std::log2((6000.0 / k) / 120.0);
        const double weighted = v * std::exp(-0.5 * d * d);
        if (!best || weighted > bestValue) {
            best = k;
            bestValue = weighted;
        }
    }
    return best;
}

DjBeatFit refineBeat(const std::vector<double>& w, int lag) {
    // The score of -1 lets the first measurable candidate win; with no positive frame it stays,
    // and analyseBands turns it into confidence 0.
    DjBeatFit fit{static_cast<double>(lag), 0, -1};
    // Only positive frames land in a bin.
    std::vector<std::pair<double, double>> positive;  // frame, value
    for (std::size_t j = 0; j < w.size(); ++j)
        if (w[j] > 0) positive.emplace_back(static_cast<double>(j), w[j]);
    for (int i = -50; i <= 50; ++i) {
        // 101 periods within one frame of the lag are tried, since whole lags are too coarse: 47
        // frames is 127.7 BPM, while 46.88 is 128.0.
        const double c = lag + 0.02 * i;
        std::array<double, 64> h{};
        double total = 0;
        const double scale = 64.0 / c;
        for (const auto& [j, v] : positive) {
            // Each frame is folded onto its position within the period and put in one of 64 bins.
            // The right period piles the onsets into a few bins; a wrong one smears them. The
            // modulo catches a position rounded up to bin 64.
            const double within = j - c * std::floor(j / c);
            int bin = static_cast<int>(std::floor(within * scale)) % 64;
            if (bin < 0) bin += 64;
            h[static_cast<std::size_t>(bin)] += v;
            total += v;
        }
        if (!(total > 0)) break;
        int best = 0;
        double bestSum = 0;
        for (int b = 0; b < 64; ++b) {
            // Three neighbouring bins are summed, wrapping round the ends, so a beat lying on a
            // bin edge is not split. An even spread would give a share of 3/64, about 0.047.
            const double sum = h[static_cast<std::size_t>((b + 63) % 64)] + h[static_cast<std::size_t>(b)] +
                               h[static_cast<std::size_t>((b + 1) % 64)];
            if (b == 0 || sum > bestSum) {
                best = b;
                bestSum = sum;
            }
        }
        const double g = bestSum / total;
        // The margin keeps rounding noise from deciding between equal scores; the earlier, shorter
        // period then stays.
        if (g > fit.score + 1e-9) {
            double sx = 0, cx = 0;
            for (int d = -1; d <= 1; ++d) {
                const int bin = best + d;  // -1 and 64 stand for 63 and 0, with the same angle
                const double theta = (bin + 0.5) * kTwoPi / 64;
                const double weight = h[static_cast<std::size_t>((bin + 64) % 64)];
                sx += weight * std::sin(theta);
                cx += weight * std::cos(theta);
            }
            fit.score = g;
            fit.period = c;
            // The weighted mean is taken on the circle, because averaging bins 63 and 0 as plain
            // numbers would land half a period away. The angle is brought into one turn and scaled
            // to frames from the start of w.
            fit.phase = std::fmod(std::atan2(sx, cx) + kTwoPi, kTwoPi) / kTwoPi * c;
        }
    }
    return fit;
}

std::vector<std::size_t> trackBeats(const std::vector<double>& p, double period) {
    const std::size_t n = p.size();
    // Fewer than four periods of signal give no beats.
    if (period < 2 || static_cast<double>(n) < 4 * period) return {};
    double mean = 0, squares = 0;
    for (double v : p) {
        mean += v;
        squares += v * v;
    }
    mean /= static_cast<double>(n);
    squares /= static_cast<double>(n);
    // Onsets are divided by their deviation so that the fixed spacing penalty weighs the same for
    // loud and quiet tracks; the floor avoids a division by zero.
    const double sigma = std::sqrt(std::max(squares - mean * mean, 1e-12));
    const long lo = std::max(1L, std::lround(period / 2));
    const long hi = std::max(lo + 1, std::lround(2 * period));
    std::vector<double> penalty(static_cast<std::size_t>(hi + 1), 0.0);
    for (long k = lo; k <= hi; ++k) {
        // The penalty depends on the ratio to the period, so half and double spacing cost the
        // same, about 48, and exact spacing costs nothing.
        const double l = std::log(static_cast<double>(k) / period);
        penalty[static_cast<std::size_t>(k)] = 100 * l * l;
    }
    std::vector<double> score(n);
    std::vector<long> previous(n, -1);
    for (std::size_t j = 0; j < n; ++j) {
        const long jj = static_cast<long>(j);
        double best = 0;
        long bestK = -1;
        // Each frame looks for its best previous beat between half a period and two periods back.
        // The scores of those frames are final already, since frames are handled in order.
        for (long k = lo; k <= hi && jj - k >= 0; ++k) {
            const double v = score[static_cast<std::size_t>(jj - k)] - penalty[static_cast<std::size_t>(k)];
            if (bestK < 0 || v > best) {
                best = v;
                bestK = k;
            }
        }
        score[j] = p[j] / sigma;
        // A link is made only when it adds to the score; otherwise the frame starts a new chain,
        // and its -1 ends the walk back below.
        if (bestK >= 0 && best > 0) {
            score[j] += best;
            previous[j] = jj - bestK;
        }
    }
    std::size_t last = n - 1;
    // The chain may end in any of the last `hi` frames, about two periods, because the last beat
    // need not fall on the last frame.
    const std::size_t from = n > static_cast<std::size_t>(hi) ? n - static_cast<std::size_t>(hi) : 0;
    for (std::size_t j = from; j < n; ++j)
        if (score[j] > score[last]) last = j;
    std::vector<std::size_t> beats;
    for (long f = static_cast<long>(last); f >= 0; f = previous[static_cast<std::size_t>(f)])
        beats.push_back(static_cast<std::size_t>(f));
    std::reverse(beats.begin(), beats.end());
    return beats;
}

// ---------------------------------------------------------------------------------------------
// The wave

DjWave buildWave(const std::vector<double>& full, const std::vector<double>& high,
                 const std::vector<std::int64_t>& beatsMs) {
    DjWave wave;
    wave.columnsPerSecond = 50;
    // Two frames make one column, hence 50 columns a second; an odd last frame is dropped, and the
    // peaks below cover only the frames that are drawn.
    const std::size_t columns = std::min(std::min(full.size(), high.size()) / 2, DjWave::kMaxColumns);
    const double p = maxOf(full, 0, 2 * columns);
    const double q = maxOf(high, 0, 2 * columns);
    wave.amplitude.resize(columns);
    wave.treble.resize(columns);
    const auto toByte = [](double v) {
        return static_cast<std::uint8_t>(std::clamp(std::round(255 * v), 0.0, 255.0));
    };
    for (std::size_t i = 0; i < columns; ++i) {
        const double a = std::max(full[2 * i], full[2 * i + 1]);
        const double t = std::max(high[2 * i], high[2 * i + 1]);
        // An exponent below 1 lifts quiet parts: half the peak gives 0.62, stored as 157 instead
        // of 128.
        const double m = p > 0 ? std::pow(a / p, 0.7) : 0.0;
        const double u = q > 0 ? std::pow(t / q, 0.8) : 0.0;
        wave.amplitude[i] = toByte(m);
        // Treble is scaled by the column's amplitude and never exceeds it; it reaches it once u is
        // 0.625 or more.
        wave.treble[i] = toByte(std::min(m, 1.6 * u * m));
    }
    const std::int64_t lastMs = static_cast<std::int64_t>(columns * 1000 / 50);
    for (std::int64_t b : beatsMs) {
        if (wave.beats.size() >= DjWave::kMaxBeats) break;
        // Beats before 0 or after the last column's end are dropped, which also makes the
        // narrowing to unsigned valid.
        if (b >= 0 && b <= lastMs) wave.beats.push_back(static_cast<std::uint32_t>(b));
    }
    return wave;
}

// ---------------------------------------------------------------------------------------------
// The whole analysis

DjAnalysisResult analyseBands(const DjBands& bands, std::optional<double> lufs, std::optional<double> truePeak) {
    const std::size_t n = bands.length();
    if (n == 0) throw DjFormatError("Audio vide");
    const std::vector<double>& full = bands.full;
    const DjBounds bounds = findBounds(full);
    const std::size_t start = bounds.start, end = bounds.end;

    const std::vector<double> o = onsetStrength(bands);
    const std::vector<double> p = prepareOnset(o);
    // The tempo is estimated from at most the first 36000 audible frames, six minutes, which
    // bounds the work on long files; the beats are still tracked over the whole track.
    const std::size_t windowEnd = std::min(end, start + 36000);
    const std::vector<double> w(p.begin() + static_cast<std::ptrdiff_t>(start),
                                p.begin() + static_cast<std::ptrdiff_t>(std::max(start, windowEnd)));

    DjAnalysis a;
    std::vector<std::size_t> beats;
    std::optional<DjBeatFit> fit;
    if (const auto lag = estimateTempo(w)) fit = refineBeat(w, *lag);
    if (fit) {
        // Tracking runs over the silence too, so beats outside the bounds are removed, with 5
        // frames (50 ms) of grace before the start. Adding 5 to b avoids an unsigned subtraction
        // below zero.
        for (std::size_t b : trackBeats(p, fit->period))
            if (b + 5 >= start && b <= end) beats.push_back(b);
        if (beats.size() >= 5) {
            std::size_t steady = 0;
            for (std::size_t i = 1; i < beats.size(); ++i) {
                const double interval = static_cast<double>(beats[i] - beats[i - 1]);
                // Stability is the share of intervals within 5 % of the period; it needs at least
                // 5 beats, and confidence assumes 0.5 without it.
                if (std::abs(interval / fit->period - 1) <= 0.05) ++steady;
            }
            a.stability = static_cast<double>(steady) / static_cast<double>(beats.size() - 1);
        }
        const double s = a.stability.value_or(0.5);
        // The fit score counts from 0.07 and is full at 0.25; stability then scales it between one
        // half (0.5 or less) and one (0.9 or more). Score 0.16 with stability 0.7 gives 0.5 × 0.75
        // = 0.375.
        a.confidence = clamp01((fit->score - 0.07) / 0.18) * (0.5 + 0.5 * clamp01((s - 0.5) / 0.4));
        // Below this, the tempo fields stay empty and the beats are cleared, so the wave gets no
        // grid that the record does not support.
        if (a.confidence < 0.02) {
            a.stability.reset();
            beats.clear();
        } else {
            a.bpm = 6000.0 / fit->period;
            // The phase counts from the window's start, so the start is added before reducing to
            // the first grid position of the file: start 230, phase 10 and period 50 give 240
            // modulo 50 = 40 frames, 0.4 s.
            a.beatOffset = positiveModulo(static_cast<double>(start) + fit->phase, fit->period) / 100;
        }
    }

    // Overview: the peak of each of up to 512 stretches over the track's peak.
    const double peak = maxOf(full, 0, n);
    // Rounding the step up keeps the count at 512 or below: 30000 frames give a step of 59 and 509
    // values.
    const std::size_t step = std::max<std::size_t>(1, (n + 511) / 512);
    for (std::size_t k = 0; k < n; k += step) {
        const double m = maxOf(full, k, std::min(k + step, n));
        a.waveform.push_back(peak > 0 ? m / peak : 0.0);
    }

    // Onset peaks per second between the audible bounds.
    const std::size_t span = std::max<std::size_t>(end - start, 1);
    double mean = 0, squares = 0;
    for (std::size_t i = start; i < end; ++i) {
        mean += o[i];
        squares += o[i] * o[i];
    }
    if (end > start) {
        mean /= static_cast<double>(end - start);
        squares /= static_cast<double>(end - start);
    }
    // A peak must exceed the mean by two deviations, measured on the raw onset strength rather
    // than the prepared one.
    const double threshold = mean + 2 * std::sqrt(std::max(0.0, squares - mean * mean));
    std::size_t peaks = 0;
    // The uneven comparisons count a flat top once, at its last frame.
    for (std::size_t l = std::max<std::size_t>(start, 1); l + 1 < end; ++l)
        if (o[l] > threshold && o[l] >= o[l - 1] && o[l] > o[l + 1]) ++peaks;
    const double rate = static_cast<double>(peaks) / (static_cast<double>(span) / 100);

    double loudness = 0;
    if (lufs && std::isfinite(*lufs)) {
        // Loudness runs from 0 at -30 LUFS to 1 at -6 LUFS.
        loudness = clamp01((*lufs + 30) / 24);
    } else {
        double r = 0;
        for (double v : full) r += v;
        r /= static_cast<double>(n);
        // Without a usable LUFS value the mean level stands in, from 0 at -40 dB to 1 at -6 dB;
        // silence gives 0 and avoids the logarithm of zero.
        loudness = r > 0 ? clamp01((20 * std::log10(r) + 40) / 34) : 0.0;
    }
    double sumLow = 0, sumFull = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sumFull += full[i];
        if (i < bands.low.size()) sumLow += bands.low[i];
    }
    const double bass = sumFull > 0 ? clamp01(sumLow / sumFull) : 0.0;
    // Six onset peaks a second count as full. With loudness 0.75, a rate of 3 and bass 0.4, the
    // energy is 0.375 + 0.15 + 0.08 = 0.605.
    a.energy = clamp01(0.5 * loudness + 0.3 * clamp01(rate / 6) + 0.2 * bass);

    a.seconds = static_cast<double>(n) / 100;
    a.lufs = lufs;
    a.truePeak = truePeak;
    a.startAt = static_cast<double>(start) / 100;
    a.endAt = static_cast<double>(end) / 100;
    a.outroAt = static_cast<double>(bounds.outro) / 100;

    std::vector<std::int64_t> beatsMs;
    beatsMs.reserve(beats.size());
    // One frame lasts 10 ms.
    for (std::size_t b : beats) beatsMs.push_back(static_cast<std::int64_t>(b) * 10);
    DjWave wave = buildWave(full, bands.high, beatsMs);
    return {std::move(a), std::move(wave)};
}

// ---------------------------------------------------------------------------------------------
// The wave's file form

namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v & 0xff);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Bytes are written lowest first whatever the machine's own order, and get32 reads them back the
// same way.
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::vector<std::uint8_t> DjWave::encode() const {
    const std::size_t n = amplitude.size(), b = beats.size();
    // A longer treble is accepted and its surplus is not written, because the format stores one
    // count for both rows.
    if (treble.size() < n) throw std::invalid_argument("DJ wave: treble is shorter than amplitude");
    // After the header come n amplitude bytes, n treble bytes and 4 bytes per beat. Column and
    // beat counts must keep to kMaxColumns and kMaxBeats, as buildWave's do, or fileBytes refuses
    // the result.
    std::vector<std::uint8_t> out(kHeaderBytes + 2 * n + 4 * b);
    out[0] = 'K';
    out[1] = 'V';
    out[2] = 'D';
    out[3] = 'W';
    out[4] = 2;
    put16(out, 5, columnsPerSecond);
    put32(out, 7, static_cast<std::uint32_t>(n));
    put32(out, 11, static_cast<std::uint32_t>(b));
    std::copy(amplitude.begin(), amplitude.end(), out.begin() + kHeaderBytes);
    std::copy(treble.begin(), treble.begin() + static_cast<std::ptrdiff_t>(n),
              out.begin() + static_cast<std::ptrdiff_t>(kHeaderBytes + n));
    for (std::size_t i = 0; i < b; ++i) put32(out, kHeaderBytes + 2 * n + 4 * i, beats[i]);
    return out;
}

// Needs only the header, so a file's expected length can be known before its body is read. `size`
// is the number of bytes available at `header`.
std::optional<std::size_t> DjWave::fileBytes(const std::uint8_t* header, std::size_t size) {
    if (size < kHeaderBytes) return std::nullopt;
    const std::uint8_t* data = header;
    if (data[0] != 'K' || data[1] != 'V' || data[2] != 'D' || data[3] != 'W' || data[4] != 2) return std::nullopt;
    const std::uint16_t rate = static_cast<std::uint16_t>(data[5] | data[6] << 8);
    const std::uint32_t n = get32(data + 7), b = get32(data + 11);
    // The counts are checked before the length is computed, so a damaged header cannot announce a
    // huge one.
    if (rate == 0 || n > kMaxColumns || b > kMaxBeats) return std::nullopt;
    return kHeaderBytes + 2 * std::size_t(n) + 4 * std::size_t(b);
}

std::optional<DjWave> DjWave::decode(const std::uint8_t* data, std::size_t size) {
    // The length must match exactly; a refused header gives an empty optional, which never equals
    // a size. The reads below rely on this for staying inside the data.
    if (fileBytes(data, size) != size) return std::nullopt;
    const std::uint16_t rate = static_cast<std::uint16_t>(data[5] | data[6] << 8);
    const std::uint32_t n = get32(data + 7), b = get32(data + 11);
    DjWave w;
    w.columnsPerSecond = rate;
    const std::uint8_t* p = data + kHeaderBytes;
    w.amplitude.assign(p, p + n);
    w.treble.assign(p + n, p + 2 * std::size_t(n));
    w.beats.resize(b);
    for (std::uint32_t i = 0; i < b; ++i) w.beats[i] = get32(p + 2 * std::size_t(n) + 4 * std::size_t(i));
    return w;
}

}  // namespace kestova::dj
