// The quality label. ICU stays inside this file (full Unicode upper-casing, "ß" → "SS").
#include <kestova/library/probe.hpp>
#include <kestova/library/quality.hpp>

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <vector>

namespace kestova::library {
namespace {

// Upper-cases ASCII letters in one pass that also looks for other bytes, and calls ICU only when
// it met one. The ASCII result is kept as the fallback for each ICU failure.
std::string upper(const std::string& text) {
    bool ascii = true;
    std::string out = text;
    for (char& c : out) {
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (ascii) return out;

    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    // UTF-16 never needs more units than the UTF-8 text has bytes (a four-byte character takes two
    // units); the extra one is for the terminator.
    std::vector<UChar> utf16(text.size() + 1);
    u_strFromUTF8Lenient(utf16.data(), static_cast<int32_t>(utf16.size()), &len, text.data(),
                         static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return out;
    // Upper-casing can turn one unit into as many as three, so the buffer is sized for that.
    std::vector<UChar> upper16(static_cast<std::size_t>(len) * 3 + 1);
    int32_t upper_len = u_strToUpper(upper16.data(), static_cast<int32_t>(upper16.size()),
                                     utf16.data(), len, "", &status);
    if (U_FAILURE(status)) return out;
    // One UTF-16 unit needs at most three UTF-8 bytes. The string is cut to the written length
    // afterwards.
    std::string result(static_cast<std::size_t>(upper_len) * 3 + 1, '\0');
    int32_t out_len = 0;
    u_strToUTF8(result.data(), static_cast<int32_t>(result.size()), &out_len, upper16.data(),
                upper_len, &status);
    if (U_FAILURE(status)) return out;
    result.resize(static_cast<std::size_t>(out_len));
    return result;
}

}  // namespace

// Audio with depth 24 and rate 96000 reads like "FLAC 24/96". A known depth without a rate gives
// the bare name, even when a bit rate is known.
std::optional<std::string> quality_label(const QualityFacts& facts) {
    // Audio without a codec falls back to its container, and anything else uses the container
    // directly. With neither there is no label.
    const std::optional<std::string>& source =
        facts.audio && facts.audio_codec ? facts.audio_codec : facts.container;
    if (!source) return std::nullopt;
    std::string name = upper(*source);
    if (!facts.audio) return name;
    if (facts.bit_depth) {
        if (!facts.sample_rate) return name;
        return name + " " + std::to_string(*facts.bit_depth) + "/" +
               std::to_string(*facts.sample_rate / 1000);
    }
    if (facts.bit_rate) return name + " " + std::to_string(*facts.bit_rate);
    return name;
}

std::optional<std::string> quality_label(const ProbeResult& probe) {
    return quality_label(QualityFacts{!probe.has_video, probe.audio_codec, probe.container,
                                      probe.bit_depth, probe.sample_rate, probe.bit_rate});
}

}  // namespace kestova::library
