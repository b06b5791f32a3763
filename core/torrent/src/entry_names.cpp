/*
 * Judges a single path component as a Windows file name and turns raw name bytes into UTF-8.
 * check_entry_name expects decoded text and answers one reason for a refusal, or nothing for an
 * acceptable name, so a raw component goes through decode_name_component first. Neither keeps
 * state between calls.
 */
#include "kestova/torrent/entry_names.hpp"

#include <cstddef>

#include <kestova/common/text.hpp>

namespace kestova::torrent {

namespace {

bool is_separator_or_control(char32_t c) { return text::is_control(c) || c == U'/' || c == U'\\'; }

bool is_forbidden(char32_t c) {
    switch (c) {
        case U':': case U'<': case U'>': case U'"': case U'|': case U'?': case U'*':
            return true;
        default:
            return false;
    }
}

// Characters of a stem: its UTF-8 bytes that are not continuation bytes.
std::size_t count_characters(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char b : s) n += (b & 0xC0) != 0x80;
    return n;
}

// The stem ends at the first dot and ASCII letters are raised, so "con.tar.gz" is refused like
// "CON". "COM1" is refused too, while "COM10" has five characters and passes.
bool is_device_name(std::string_view component) {
    std::string stem(component.substr(0, component.find('.')));
    for (char& c : stem) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (stem.size() <= 2) return false;
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$") {
        return true;
    }
    const std::string_view head = std::string_view(stem).substr(0, 3);
    // Characters are counted, not bytes: a superscript digit takes two bytes in UTF-8, so "COM¹"
    // is five bytes long but still four characters.
    if ((head != "COM" && head != "LPT") || count_characters(stem) != 4) return false;
    std::size_t i = 3;
    const char32_t fourth = text::next_scalar(stem, i);
    return (fourth >= U'0' && fourth <= U'9') || fourth == U'\u00B9' || fourth == U'\u00B2' || fourth == U'\u00B3';
}

}  // namespace

std::optional<std::string_view> check_entry_name(std::string_view component) {
    if (component.empty() || component == "." || component == "..") return kReasonDotName;
    char32_t last = 0;
    bool forbidden = false;
    for (std::size_t i = 0; i < component.size();) {
        const char32_t c = text::next_scalar(component, i);
        // A separator or control character returns at once while a forbidden one is just
        // remembered, so "a?b/c" reports the separator.
        if (is_separator_or_control(c)) return kReasonSeparator;
        forbidden = forbidden || is_forbidden(c);
        last = c;
    }
    if (forbidden) return kReasonForbidden;
    if (last == U'.' || last == U' ') return kReasonTrailing;
    if (is_device_name(component)) return kReasonDevice;
    return std::nullopt;
}

std::optional<std::string> decode_name_component(std::string_view raw, const NameEncoding& encoding) {
    // A byte-order mark outranks the guessed encoding and is cut off before decoding.
    if (raw.size() >= 3 && raw.substr(0, 3) == "\xEF\xBB\xBF") return decode_strict(raw.substr(3), {"UTF-8"});
    if (raw.size() >= 2 && raw.substr(0, 2) == "\xFF\xFE") return decode_strict(raw.substr(2), {"UTF-16LE"});
    if (raw.size() >= 2 && raw.substr(0, 2) == "\xFE\xFF") return decode_strict(raw.substr(2), {"UTF-16BE"});
    return decode_strict(raw, encoding);
}

}  // namespace kestova::torrent
