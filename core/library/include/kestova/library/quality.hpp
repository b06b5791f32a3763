// The short quality label shown beside a track: "FLAC 24/96", "MP3 320", "MKV".
// Pure and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestova::library {

struct ProbeResult;

// The stored facts the label is made of.
struct QualityFacts {
    bool audio{};  // the row's kind is audio
    std::optional<std::string> audio_codec;
    std::optional<std::string> container;
    std::optional<uint32_t> bit_depth;
    std::optional<uint32_t> sample_rate;  // Hz
    std::optional<uint32_t> bit_rate;     // kbit/s
};

// Audio rows name their codec (else their container), upper-cased, followed by
// "<depth>/<kHz>" when the bit depth and sample rate are known, by "<kbit/s>" when only the bit
// rate is, and nothing else otherwise; a bit depth without sample rate gives the name alone.
// Video rows name their container alone. Nothing when the chosen name is absent.
std::optional<std::string> quality_label(const QualityFacts& facts);

// The label of a freshly probed file: audio unless the probe found a video stream.
std::optional<std::string> quality_label(const ProbeResult& probe);

}  // namespace kestova::library
