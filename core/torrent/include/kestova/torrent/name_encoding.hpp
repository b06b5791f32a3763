// The text encoding of the names inside one torrent: guessed once from all of its raw names, then
// used to decode each of them strictly.
//
// Old torrents often store names in the legacy code page of the machine that made them
// (windows-1251, Shift_JIS …) without saying so. When every name is valid UTF-8 the guess is
// UTF-8. Otherwise the candidates are the statistical detector's guesses followed by the common
// legacy code pages; those that decode every name strictly are scored on the text they give
// (letters of one script within a word, a plausible letter case, few symbols or accented Latin
// letters) and the best wins. Without any, the guess is UTF-8, whose strict decoding then refuses
// the invalid names. Torrent names are too short for the detector's statistics alone.
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::torrent {

// An encoding by its converter name ("UTF-8", "windows-1251", "UTF-16LE" …).
struct NameEncoding {
    std::string name = "UTF-8";

    bool operator==(const NameEncoding&) const = default;
};

// Collects raw names in order and guesses their common encoding.
class EncodingGuess {
public:
    void feed(std::string_view raw);
    NameEncoding guess() const;

private:
    std::vector<std::string> names_;
    bool all_utf8_ = true;
};

// `raw` decoded with `encoding` into UTF-8; nothing when a sequence is malformed or the encoding
// is unknown.
std::optional<std::string> decode_strict(std::string_view raw, const NameEncoding& encoding);

}  // namespace kestova::torrent
