// The cinema catalogue: the library's videos as films, series episodes and personal videos.
//
// Nothing is stored: every call classifies the present video rows afresh (at most the 10000
// newest) from the rows' tags, the names of files and folders (media_naming.hpp) and files found
// beside the videos (posters, tvshow.nfo, subtitles). The calls run on a connection their caller
// owns and has locked (the database slot's), file-system reads included. A failing query answers
// the storage error; file-system failures never fail a call, they leave values absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kestova/api/records.hpp>
#include <kestova/storage/records.hpp>

namespace kestova::library {

// Videos of at least this duration without a series sign are films; shorter ones are personal.
inline constexpr double kFilmMinSeconds = 2400;

// One row as a cinema video (poster and subtitle languages left empty). An album tag makes it an
// episode of that series; else an episode marker in its file stem or title does (series from the
// marker, else from its series folder, else the row's title); else its duration decides between
// film and personal video. Disc and track tags override the marker's season and episode.
api::CinemaItem build_cinema_item(storage::MediaRecord row);

// Every present video, newest first.
storage::StorageResult<std::vector<api::CinemaItem>> list_cinema_items(storage::Connection& c);

// True when `a` comes before `b`: season (absent first), episode (absent first), lower-cased title.
bool episode_order(const api::CinemaItem& a, const api::CinemaItem& b);

// The lower-cased path of the file's parent folder; empty when it has none.
std::string folder_key(std::string_view path);

// The summary of one series' episodes (in any order).
api::SeriesSummary summarize_series(std::vector<api::CinemaItem> episodes);

// Films by title (with their posters), series by name, personal videos newest first.
storage::StorageResult<api::CinemaLibrary> cinema_library(storage::Connection& c);
// The series whose trimmed, lower-cased name equals `name` trimmed and lower-cased, with its
// tvshow.nfo description, artwork, episodes in order and subtitle languages; none without episodes.
storage::StorageResult<std::optional<api::SeriesDetail>> cinema_series(storage::Connection& c, std::string_view name);
// One video, missing ones included; none for an unknown id or an audio row.
storage::StorageResult<std::optional<api::CinemaItem>> cinema_item(storage::Connection& c, int64_t id);

}  // namespace kestova::library
