/*
 * Turns a title and an extension into a file name, and supplies the error codes used when naming
 * fails. sanitize_file_name checks the extension first, then maps the title character by
 * character, cuts it to the byte limit, trims it, and last tests for a reserved device name. The
 * order matters: cutting can expose a dot or space at the end, and only the trimmed stem shows
 * whether it is reserved. Lengths are counted in bytes, and cuts fall on UTF-8 character starts.
 */
#include "kestova/download/file_names.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include <kestova/common/text.hpp>

namespace kestova::download {

namespace {

class NamingCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "naming"; }
    std::string message(int value) const override {
        switch (static_cast<NamingError>(value)) {
            case NamingError::InvalidExtension: return "invalid file extension";
            case NamingError::TooManyDuplicates: return "too many files with the same name";
        }
        // An error code can hold an int that matches no enumerator, so the switch may fall through
        // to here.
        return "naming error";
    }
};

bool is_ascii_alnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_forbidden(char32_t c) {
    switch (c) {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
            return true;
        default:
            return false;
    }
}

}  // namespace

const std::error_category& naming_category() noexcept {
    // Never destroyed: workers may still build error codes while exit() runs.
    static const NamingCategory* const category = new NamingCategory();
    // Error categories are compared by address, so every code must refer to this one object.
    return *category;
}

std::error_code make_error_code(NamingError e) noexcept { return {static_cast<int>(e), naming_category()}; }

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    // text[cut] is the first byte left out. While it is a continuation byte (10xxxxxx), the cut
    // would split a character, so it moves back: "aé" is 61 C3 A9, and a limit of 2 gives "a".
    std::size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

bool is_reserved_device_name(std::string_view text) {
    // Only the part before the first dot counts, so "con.tar.gz" is tested as "con".
    const auto dot = text.find('.');
    std::string_view base = dot == std::string_view::npos ? text : text.substr(0, dot);
    while (!base.empty()) {
        std::size_t i = 0;
        // Trailing white space: check the last character by scanning from its lead byte.
        std::size_t lead = base.size() - 1;
        while (lead > 0 && (static_cast<unsigned char>(base[lead]) & 0xC0) == 0x80) --lead;
        i = lead;
        if (!text::is_white_space(text::next_scalar(base, i))) break;
        base = base.substr(0, lead);
    }
    if (base.size() != 3 && base.size() != 4) return false;
    std::string upper;
    for (char c : base) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    // The digit must be 1 to 9: "com1" is reserved, "com0" and plain "com" are not.
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

tl::expected<std::string, NamingError> sanitize_file_name(std::string_view title, std::string_view extension) {
    while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    if (extension.empty() || extension.size() > 8) return tl::unexpected(NamingError::InvalidExtension);
    std::string ext;
    for (char c : extension) {
        if (!is_ascii_alnum(static_cast<unsigned char>(c))) return tl::unexpected(NamingError::InvalidExtension);
        ext.push_back(ascii_lower(c));
    }

    // Map the characters and fold every run of white space into one space, trimming both ends.
    std::string stem;
    bool pending_space = false;
    for (std::size_t i = 0; i < title.size();) {
        char32_t c = text::next_scalar(title, i);
        if (is_forbidden(c)) {
            c = '_';
        } else if (text::is_control(c)) {
            c = ' ';
        }
        if (text::is_white_space(c)) {
            // White space is only remembered here and written once a visible character follows.
            // Leading runs are dropped because the stem is still empty, and a trailing run is
            // never written.
            pending_space = !stem.empty();
            continue;
        }
        if (pending_space) {
            stem.push_back(' ');
            pending_space = false;
        }
        text::append_utf8(stem, c);
    }

    // One byte is kept for the dot. The extension is at most 8 bytes, so the stem keeps the larger
    // share.
    stem = std::string(utf8_prefix(stem, kMaxNameBytes - 1 - ext.size()));
    std::size_t begin = 0, end = stem.size();
    while (begin < end && (stem[begin] == '.' || stem[begin] == ' ')) ++begin;
    while (end > begin && (stem[end - 1] == '.' || stem[end - 1] == ' ')) --end;
    stem = stem.substr(begin, end - begin);
    if (stem.find_first_not_of('_') == std::string::npos) stem = "download";
    if (is_reserved_device_name(stem)) {
        // The "_" must not push a full-length name past the limit ("con.…" of 176 bytes).
        stem.insert(stem.begin(), '_');
        stem = std::string(utf8_prefix(stem, kMaxNameBytes - 1 - ext.size()));
        while (stem.back() == '.' || stem.back() == ' ') stem.pop_back();
    }
    return stem + "." + ext;
}

}  // namespace kestova::download
