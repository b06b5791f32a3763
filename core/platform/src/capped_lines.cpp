/*
 * Turns chunks of raw bytes into lines of valid UTF-8 with bounded length, and keeps the latest of
 * them. CappedLineSplitter::feed collects the current line across calls in line_, and finish
 * decodes it and hands it out. StderrTail runs its input through a splitter of its own and stores
 * the results with push. Call finish after the last chunk, or a final line without a line feed
 * stays behind.
 */
#include <algorithm>
#include <cstring>

#include "kestova/platform/process.hpp"

namespace kestova::platform {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is invalid.
std::size_t valid_sequence(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        // The narrower limits concern the second byte only: after E0 they exclude overlong forms,
        // after ED the surrogates.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        // Likewise, F0 followed by less than 90 would be overlong, and F4 followed by more than 8F
        // would pass U+10FFFF.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < len) {
        return 0;
    }
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return 0;
    }
    return len;
}

// Length of the maximal prefix of an invalid sequence that is replaced by one U+FFFD (a lead byte
// followed by the continuation bytes that could still belong to it).
std::size_t invalid_run(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t len = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xC2 && b0 <= 0xDF ? 2 : 1;
    std::size_t i = 1;
    // For E2 82 41 the loop accepts 82 and stops at 41, giving 2: one replacement, then "A" is
    // decoded by itself. The result is at least 1, so decode_utf8_lossy moves on.
    while (i < len && i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        unsigned char lo = 0x80, hi = 0xBF;
        if (i == 1) {
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        }
        if (b < lo || b > hi) break;
        ++i;
    }
    return i;
}

std::size_t count_chars_prefix(std::string_view utf8, std::size_t max_chars) {
    std::size_t chars = 0, i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if ((b & 0xC0) != 0x80) {
            // Stops at the lead byte of the first character too many, so the returned byte length
            // cuts between characters: two "é" with a limit of 1 give 2.
            if (chars == max_chars) return i;
            ++chars;
        }
        ++i;
    }
    return i;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        if (const std::size_t n = valid_sequence(bytes)) {
            out.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
        } else {
            out.append(kReplacement);
            bytes.remove_prefix(invalid_run(bytes));
        }
    }
    return out;
}

void CappedLineSplitter::feed(std::string_view bytes, std::vector<std::string>& out) {
    while (!bytes.empty()) {
        const auto lf = bytes.find('\n');
        const std::size_t n = lf == std::string_view::npos ? bytes.size() : lf + 1;
        // Bytes beyond the cap are dropped but still consumed up to the line feed, so the next
        // line starts cleanly. The line feed itself takes up room as well.
        const std::size_t room = line_.size() < kLineCapBytes ? kLineCapBytes - line_.size() : 0;
        line_.append(bytes.substr(0, std::min(n, room)));
        // Set even if nothing was stored, so that a lone line feed yields an empty line, while
        // finish after a completed line adds none.
        started_ = true;
        bytes.remove_prefix(n);
        if (lf != std::string_view::npos) {
            finish(out);
        }
    }
}

void CappedLineSplitter::finish(std::vector<std::string>& out) {
    if (!started_) return;
    while (!line_.empty() && (line_.back() == '\r' || line_.back() == '\n')) line_.pop_back();
    // Decoding waits for the whole line because a character may be split between chunks. One cut
    // by the cap ends as a replacement character.
    out.push_back(decode_utf8_lossy(line_));
    line_.clear();
    started_ = false;
}

void StderrTail::push(std::string line) {
    line.resize(count_chars_prefix(line, kTailLineChars));
    if (lines_.size() == kTailLines) lines_.pop_front();
    lines_.push_back(std::move(line));
}

void StderrTail::feed(std::string_view bytes) {
    std::vector<std::string> done;
    splitter_.feed(bytes, done);
    for (auto& line : done) push(std::move(line));
}

void StderrTail::finish() {
    std::vector<std::string> done;
    splitter_.finish(done);
    for (auto& line : done) push(std::move(line));
}

}  // namespace kestova::platform
