// The pure half of tags: writable types, the temporary name and the error codes.
#include <kestova/api/utf8.hpp>
#include <kestova/library/tags.hpp>

#include <array>
#include <charconv>

#include "text.hpp"

namespace kestova::library {

namespace detail {

// Reads the year from the first four bytes and ignores the rest, so "2010-10-11" gives 2010. Text
// shorter than four bytes gives none.
std::optional<int32_t> tag_year(const std::optional<std::string>& text) {
    if (!text || text->size() < 4) return std::nullopt;
    // A fifth byte of the form 10xxxxxx continues a UTF-8 character, which means the cut at four
    // bytes would split it.
    if (text->size() > 4 && (static_cast<unsigned char>((*text)[4]) & 0xC0u) == 0x80u)
        return std::nullopt;
    std::string_view head(text->data(), 4);
    if (head.front() == '+') head.remove_prefix(1);
    int32_t value{};
    auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), value);
    // from_chars stops quietly at the first non-digit, so the end is checked too: "99/1" gives no
    // year instead of 99.
    if (ec != std::errc{} || end != head.data() + head.size()) return std::nullopt;
    return value;
}

std::optional<uint32_t> tag_number(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view v(*text);
    // Keeps the part before a slash: "3/12" gives 3, while "/12" leaves nothing and gives no
    // number. Without a slash the whole text stays.
    v = v.substr(0, v.find('/'));
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    // One leading plus is already gone, so a sign found here makes the text invalid, as in "++3".
    if (v.empty() || v.front() == '-' || v.front() == '+') return std::nullopt;
    uint32_t value{};
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // A value beyond 32 bits, such as 4294967296, sets ec and gives no number.
    if (ec != std::errc{} || end != v.data() + v.size()) return std::nullopt;
    return value;
}

}  // namespace detail

std::optional<TagFields> container_tag_fields(const ContainerTags& tags) {
    // The first non-empty value under any of `keys`, compared in ASCII lower case.
    auto first = [&](std::initializer_list<std::string_view> keys) -> std::optional<std::string> {
        // The order of the keys decides before the order of the tags, so "album_artist" wins over
        // an earlier "albumartist". Keys must be passed in lower case, since only the tag's name
        // is lowered.
        for (std::string_view key : keys)
            for (const auto& [name, value] : tags)
                if (!value.empty() && detail::ascii_lower(name) == key) return value;
        return std::nullopt;
    };
    TagFields f;
    f.title = first({"title"});
    f.artist = first({"artist"});
    f.album = first({"album"});
    f.album_artist = first({"album_artist", "albumartist"});
    f.genre = first({"genre"});
    f.comment = first({"comment"});
    f.lyrics = first({"lyrics"});
    f.year = detail::tag_year(first({"date"}));
    // Each fallback is a separate call because a non-empty but unreadable date would end a single
    // search: date "unknown" with year "1999" still gives 1999.
    if (!f.year) f.year = detail::tag_year(first({"year"}));
    if (!f.year) f.year = detail::tag_year(first({"date_released"}));
    f.track_number = detail::tag_number(first({"track", "tracknumber"}));
    f.disc_number = detail::tag_number(first({"disc", "discnumber"}));
    f = clamp_tag_fields(std::move(f));
    if (f.empty()) return std::nullopt;
    return f;
}

// Judges by the extension alone, without opening the file. The list is narrower than what
// open_media reads: "m4b" and "oga" can be read but are refused for writing.
bool is_taggable_audio(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    if (ext.size() < 2 || !api::is_valid_utf8(ext)) return false;
    static constexpr std::array<std::string_view, 8> kWritable{"mp3", "flac", "m4a", "ogg",
                                                               "opus", "wav", "aiff", "aif"};
    const std::string lower = detail::ascii_lower(std::string_view(ext).substr(1));
    for (auto w : kWritable)
        if (lower == w) return true;
    return false;
}

std::filesystem::path tag_temp_path(const std::filesystem::path& path) {
    // The copy sits beside the original, so the rename in write_tags stays within one folder.
    // "song.mp3" becomes ".song.mp3.kestova-tags.tmp", whose own extension is ".tmp", so the
    // writer takes the format from the original path.
    return path.parent_path() / ("." + path.filename().string() + ".kestova-tags.tmp");
}

std::string_view tag_error_code(TagFailure kind) noexcept {
    switch (kind) {
    case TagFailure::missing:
        return "file_missing";
    case TagFailure::unsupported:
        return "tags_unsupported";
    // A failed read during a write shares the code of a failed write.
    case TagFailure::read:
    case TagFailure::write:
        break;
    }
    return "tags_write";
}

}  // namespace kestova::library
