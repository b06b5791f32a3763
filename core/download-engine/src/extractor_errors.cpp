/*
 * Turns the last lines an extractor wrote to standard error into one DownloadError.
 * classify_extractor_error picks the most telling line, looks for an HTTP status in it and then
 * tries lists of phrases in a fixed order, the first match deciding the kind. Matching uses a
 * lower-case copy, while the text shown to the user is cut from the line as written.
 */
#include "kestova/download/extractor_errors.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "kestova/common/text.hpp"

namespace kestova::download {

namespace {

constexpr std::string_view kErrorMarker = "ERROR:";
constexpr std::string_view kHttpError = "http error ";
constexpr std::size_t kReasonScalars = 300;

bool contains_any(std::string_view text, std::span<const std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [text](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

// The status after the first "http error " when its digits fit in 16 bits.
std::optional<uint16_t> http_status(std::string_view lower) {
    const auto at = lower.find(kHttpError);
    if (at == std::string_view::npos) return std::nullopt;
    // "http error 404: not found" gives "404". Only the first occurrence of the marker is looked
    // at; if no digit follows it, there is no status.
    const auto digits = leading_digits(lower.substr(at + kHttpError.size()));
    if (digits.empty()) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<uint32_t>(c - '0');
        // Checked after each digit, so `value` is at most 65535 before the next multiplication and
        // cannot overflow 32 bits. 65535 passes, 65536 is refused.
        if (value > UINT16_MAX) return std::nullopt;
    }
    return static_cast<uint16_t>(value);
}

}  // namespace

std::string_view leading_digits(std::string_view text) {
    const auto end = std::find_if(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; });
    return text.substr(0, static_cast<std::size_t>(end - text.begin()));
}

DownloadError classify_extractor_error(std::span<const std::string> lines) {
    std::string_view chosen = "the extractor failed";
    if (!lines.empty()) {
        // The marker may stand anywhere in the line. Without a marked line the first one is used,
        // and without lines the fixed text above. `chosen` only views the caller's strings, which
        // must stay alive during the call.
        const auto marked = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find(kErrorMarker) != std::string::npos;
        });
        chosen = marked != lines.end() ? *marked : lines.front();
    }
    const std::string_view line = text::trim_white(chosen);

    const std::string lower = text::ascii_lower(line);

    std::string_view rest = line;
    while (rest.starts_with(kErrorMarker)) rest.remove_prefix(kErrorMarker.size());
    // The limit counts Unicode scalars rather than bytes, so a long message is not cut inside a
    // multi-byte character.
    const std::string reason(text::first_scalars(text::trim_white(rest), kReasonScalars));

    // A status outranks the phrases below: "HTTP Error 403: login required" becomes an HTTP 403
    // error, not an account error.
    if (const auto status = http_status(lower)) return DownloadError::http(*status);

    static constexpr std::array<std::string_view, 1> kDrm{"drm"};
    static constexpr std::array<std::string_view, 3> kAccount{"sign in", "login", "private"};
    static constexpr std::array<std::string_view, 1> kUnsupportedSite{"unsupported url"};
    static constexpr std::array<std::string_view, 4> kDiskFull{"no space left", "disk full",
                                                               "not enough space on the disk", "winerror 112"};
    // These phrases are compared with the lower-case line and must be lower case themselves. The
    // bracket in "winerror 5]" keeps longer numbers out, since "winerror 53]" does not contain it.
    static constexpr std::array<std::string_view, 3> kDenied{"permission denied", "access is denied", "winerror 5]"};
    // The resolver's and the socket layer's own wordings too: an offline machine answers "Name or
    // service not known" or "Failed to resolve", which are no fault of the source.
    static constexpr std::array<std::string_view, 11> kNetwork{
        "timed out", "connection", "temporary failure", "network", "getaddrinfo", "name or service not known",
        "failed to resolve", "no address associated with hostname", "nodename nor servname", "no route to host",
        "host is unreachable"};
    // Order matters when a line fits several lists: "private video, connection closed" is an
    // account error because that test comes before the network one. A line that fits none ends as
    // unsupported with its own text as the reason.
    if (contains_any(lower, kDrm))
        return DownloadError::unsupported("this media is protected (DRM) and cannot be downloaded");
    if (contains_any(lower, kAccount)) return DownloadError::unsupported("this media requires an account or is private");
    if (contains_any(lower, kUnsupportedSite)) return DownloadError::unsupported("this website is not supported");
    if (contains_any(lower, kDiskFull)) return DownloadError::disk_full();
    if (contains_any(lower, kDenied)) return DownloadError::access_denied();
    if (contains_any(lower, kNetwork)) return DownloadError::network(reason);
    return DownloadError::unsupported(reason);
}

}  // namespace kestova::download
