// Duplicates: titles the library holds in several versions, ranked best first.
//
// A set is made of present rows with a duration, of one kind, whose titles give the same
// title_key, whose artists agree (equal keys, or no artist on one side) and whose durations lie
// within 2.0 s of the first row of their cluster (rows taken by ascending duration). Versions rank
// lossless first, then taller picture, then higher estimated bit rate, then larger file; equal
// versions keep shorter-duration-then-lower-id order. Sets come sorted by their lower-cased
// title (byte order), then by the id of their first version.
//
// Threads: any thread. The Library's lock is held only while rows are read: first the few columns
// clustering needs of every present row with a duration, then the full rows of those that end in
// a set (a row changed in between leaves its set). Prefilter, grouping and ranking run without
// it. Nothing is written. Failures: a failing query or an unreadable row fails the whole search
// with the storage error (no partial list).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/library/health.hpp"
#include "kestova/storage/records.hpp"

namespace kestova::library {

class Library;

// Unicode white-space runs collapsed to one space, ends trimmed, full Unicode lower-casing.
std::string title_key(std::string_view text);

// What tells one version from another.
struct VersionFacts {
    // Audio rows: the audio codec; video rows: the video codec; else the file name's extension
    // (when it is UTF-8); lower-cased. Absent when none of these exists.
    std::optional<std::string> format;
    // Audio only: format flac, alac, wav, ape, wavpack, tta, truehd or "pcm_…".
    bool lossless = false;
    // size × 8 ÷ duration ÷ 1000, rounded half away from zero; absent without size or duration.
    std::optional<uint32_t> kbps;
};

VersionFacts version_facts(const storage::MediaRecord& row);

struct DuplicateVersionRow {
    storage::MediaRecord row;
    VersionFacts facts;
};

struct DuplicateGroup {
    storage::MediaKind kind{};
    std::string title;                  // the first version's title as stored
    std::optional<std::string> artist;  // of the first version in ranked order that has one
    std::optional<std::string> album;   // likewise
    std::vector<DuplicateVersionRow> versions;  // two or more, best first
};

// Groups, clusters and ranks candidate rows (any order; rows without a duration are ignored)
// and answers the sorted sets. Pure.
std::vector<DuplicateGroup> group_duplicates(std::vector<storage::MediaRecord> candidates);

// The search on the Library. Only rows whose kind and title, trimmed of spaces and with ASCII
// letters lower-cased, repeat among present rows with a duration are candidates (so "Été" and
// "été" never meet, while "Song" and "song " do); the candidates are then grouped as
// group_duplicates does.
LibraryResult<std::vector<DuplicateGroup>> find_duplicate_sets(Library& library);

// The bridge record of one set: isVideo unless the kind is audio, each version's item built by
// media_record_to_item.
api::DuplicateSet duplicate_set_to_record(DuplicateGroup group);

}  // namespace kestova::library
