// The lyrics calls, on the downloads service's HTTP context. They have no error channel: without
// the context, or when nothing is found within the call's time limit, they answer their empty
// result.
#include "kestova/app/api/bodies.hpp"
#include "kestova/app/downloads/lyrics.hpp"
#include "kestova/app/downloads/online.hpp"

namespace kestova::app::api {

namespace dl = kestova::app::downloads;

std::optional<FoundLyrics> body(fn::lyricsFind, LyricsQuery query) {
    auto context = dl::downloads_http_context();
    if (!context) return std::nullopt;
    const dl::SubtitleLookup cached = [](std::string_view video_id) -> std::optional<std::vector<dl::SubtitlePair>> {
        auto entry = dl::resolve_cache_lookup(video_id);
        if (!entry) return std::nullopt;
        return std::move(entry->subtitles);
    };
    return dl::run_lyrics_find(*context, std::move(query), cached);
}

std::vector<LyricsChoice> body(fn::lyricsSearch, Text title, OptText artist, std::optional<double> duration) {
    auto context = dl::downloads_http_context();
    if (!context) return {};
    return dl::run_lyrics_search(*context, std::move(title), std::move(artist), duration);
}

OptText body(fn::lyricsFetch, Text url) {
    auto context = dl::downloads_http_context();
    if (!context) return std::nullopt;
    return dl::run_lyrics_fetch(*context, std::move(url));
}

}  // namespace kestova::app::api
