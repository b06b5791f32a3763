// The text work of the lyrics lookup: turning a track's title and artist into the plain query
// the lyrics services know, and turning a WebVTT subtitle file into LRC lines. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestova::app::downloads {

struct CleanedQuery {
    std::string title;                  // possibly empty
    std::optional<std::string> artist;  // never empty when present

    bool operator==(const CleanedQuery&) const = default;
};

// Drops bracketed notes made of decoration or credit words and years ("(Official Video)",
// "[Prod. by X]"), what follows "|", "@" or "#", quotation marks and credits ("feat. …"); takes
// the artist from an "Artist - Title" form, else from `artist` without its channel suffixes
// ("VEVO", " - Topic" …). An unknown-artist text counts as no artist.
CleanedQuery clean_lyrics_query(std::string_view title, const std::optional<std::string>& artist);

// One "[mm:ss.cc]text\n" line per cue with words, repeated captions that follow each other
// within 50 ms folded into the first; none when no cue is left.
std::optional<std::string> subtitles_to_lrc(std::string_view vtt);

}  // namespace kestova::app::downloads
