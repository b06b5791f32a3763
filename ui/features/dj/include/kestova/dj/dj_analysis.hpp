// One track's analysis for the DJ mixer: from four band envelopes of 100 frames per second to the
// tempo, beat grid, confidence, energy, audible bounds, mix-out point, a 512-point overview and
// the detailed wave (two bytes per 20 ms and the beat times).
//
// Time inside the analysis is counted in envelope frames of 10 ms (80 samples of the 8000 Hz mono
// signal the decoder produces); the record converts to seconds, the wave to milliseconds. Every
// rounding rounds halves away from zero.
//
// Everything here is a pure computation on values: any thread, no I/O. analyseBands fails with
// DjFormatError("Audio vide") on bands without a frame; DjAnalysis::fromJson answers none on a
// malformed object; DjWave::encode throws std::invalid_argument when treble is shorter than
// amplitude. The failure texts are markers for the library run, never shown as such.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kestova/dj/dj_json.hpp"
#include "kestova/json/json.hpp"

namespace kestova::dj {

// A failure of the analysis job whose message is one of its fixed texts ("Audio vide",
// "Fichier non décodable", "Analyse annulée", ...).
class DjFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The decoded track: RMS per 10 ms frame of the whole mono signal and of three bands (150 Hz
// low-pass, 800 Hz two-octave band-pass, 2500 Hz high-pass), samples scaled to -1..1.
struct DjBands {
    std::vector<double> full, low, mid, high;
    std::size_t length() const noexcept { return full.size(); }
};

struct DjAnalysis {
    std::optional<double> bpm;
    double confidence = 0;
    double energy = 0;
    std::vector<double> waveform;  // at most 512 values in 0..1
    double seconds = 0;
    std::optional<double> beatOffset;
    std::optional<double> stability;
    std::optional<double> lufs;
    std::optional<double> truePeak;
    std::optional<double> startAt;
    std::optional<double> endAt;
    std::optional<double> outroAt;

    // The factor that brings tracks louder than -14 LUFS toward it (at most -12 dB); quieter
    // tracks and unknown loudness give 1.
    double loudnessGain() const;

    // The twelve keys in their fixed order, each present, none as null.
    JsonOut toJson() const;
    // Requires confidence, energy and seconds as numbers and waveform as an array of at most 512
    // numbers; the other keys absent, null or numbers. Anything else gives none.
    static std::optional<DjAnalysis> fromJson(const json::Value& value);

    bool operator==(const DjAnalysis&) const = default;
};

inline constexpr int kAnalysisVersion = 4;

// "<path>|<size>|<mtime ms>|4", with ".<epoch>" appended when the epoch is not 0.
std::string analysisFingerprint(const std::string& path, std::uint64_t size, std::int64_t modifiedMs,
                                std::int64_t epoch);

// The detailed wave: per 20 ms column a full-band and a treble byte, and the beat times in ms.
struct DjWave {
    std::uint16_t columnsPerSecond = 50;
    std::vector<std::uint8_t> amplitude;
    std::vector<std::uint8_t> treble;
    std::vector<std::uint32_t> beats;

    static constexpr std::size_t kMaxColumns = 90000;
    static constexpr std::size_t kMaxBeats = 9000;
    static constexpr std::size_t kHeaderBytes = 15;
    static constexpr std::size_t kMaxFileBytes = kHeaderBytes + 2 * kMaxColumns + 4 * kMaxBeats;

    // The cache file's bytes: "KVDW", version 2, columns per second, n, b (little-endian), the
    // amplitude, the first n treble bytes, the beats.
    std::vector<std::uint8_t> encode() const;
    // The length of the whole file whose first `size` bytes are given, from its header; none when
    // fewer than kHeaderBytes are given or the header fails a check (magic, version, zero rate,
    // bounds).
    static std::optional<std::size_t> fileBytes(const std::uint8_t* header, std::size_t size);
    // None when any check of the format fails (size, magic, version, zero rate, bounds, length).
    static std::optional<DjWave> decode(const std::uint8_t* data, std::size_t size);
    static std::optional<DjWave> decode(const std::vector<std::uint8_t>& bytes) {
        return decode(bytes.data(), bytes.size());
    }

    bool operator==(const DjWave&) const = default;
};

struct DjAnalysisResult {
    DjAnalysis analysis;
    DjWave wave;
};

DjAnalysisResult analyseBands(const DjBands& bands, std::optional<double> lufs, std::optional<double> truePeak);

// The steps of analyseBands, exposed for tests. Positions are frames.
struct DjBounds {
    std::size_t start = 0, end = 0, outro = 0;
    bool operator==(const DjBounds&) const = default;
};
DjBounds findBounds(const std::vector<double>& full);
std::vector<double> onsetStrength(const DjBands& bands);
std::vector<double> prepareOnset(const std::vector<double>& onset);
std::optional<int> estimateTempo(const std::vector<double>& w);
struct DjBeatFit {
    double period = 0, phase = 0, score = -1;
};
DjBeatFit refineBeat(const std::vector<double>& w, int lag);
std::vector<std::size_t> trackBeats(const std::vector<double>& p, double period);
DjWave buildWave(const std::vector<double>& full, const std::vector<double>& high,
                 const std::vector<std::int64_t>& beatsMs);

}  // namespace kestova::dj
