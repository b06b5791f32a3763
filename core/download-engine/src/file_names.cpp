#include "kestova/download/file_names.hpp"

#include <array>
#include <cstdint>
#include <vector>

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
        return "naming error";
    }
};

bool is_ascii_alnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Unicode White_Space.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Decodes one character of UTF-8 at `i`; an invalid sequence yields U+FFFD for its first byte.
char32_t next_char(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = b0 < 0x80 ? 1 : b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    const char32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : len == 4 ? 0x10000 : 0;
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return c;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool is_forbidden(char32_t c) {
    switch (c) {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
            return true;
        default:
            return false;
    }
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

const std::error_category& naming_category() noexcept {
    static const NamingCategory category;
    return category;
}

std::error_code make_error_code(NamingError e) noexcept { return {static_cast<int>(e), naming_category()}; }

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    std::size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

bool is_reserved_device_name(std::string_view text) {
    const auto dot = text.find('.');
    std::string_view base = dot == std::string_view::npos ? text : text.substr(0, dot);
    while (!base.empty()) {
        std::size_t i = 0;
        // Trailing white space: check the last character by scanning from its lead byte.
        std::size_t lead = base.size() - 1;
        while (lead > 0 && (static_cast<unsigned char>(base[lead]) & 0xC0) == 0x80) --lead;
        i = lead;
        if (!is_white_space(next_char(base, i))) break;
        base = base.substr(0, lead);
    }
    if (base.size() != 3 && base.size() != 4) return false;
    std::string upper;
    for (char c : base) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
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
        char32_t c = next_char(title, i);
        if (is_forbidden(c)) {
            c = '_';
        } else if (is_control(c)) {
            c = ' ';
        }
        if (is_white_space(c)) {
            pending_space = !stem.empty();
            continue;
        }
        if (pending_space) {
            stem.push_back(' ');
            pending_space = false;
        }
        append_utf8(stem, c);
    }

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
