// The focus catalogue: the spoken-word material among the library's audio rows (audiobooks,
// podcasts, courses), grouped into programs (a book, a show, a course) with their parts in
// listening order.
//
// Nothing is stored: every call classifies the present audio rows afresh (at most the 10000 newest)
// from their genre tag, their path, their extension and the focus folders (status.hpp). The
// catalogue calls run on a connection their caller owns and has locked (the database slot's);
// a failing query answers the storage error, and rows that classify as nothing are left out.
// The word rules are pure and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <kestova/api/records.hpp>
#include <kestova/storage/records.hpp>

namespace kestova::library {

inline constexpr std::string_view kPodcastWords[] = {"podcast", "podcasts"};
inline constexpr std::string_view kAudiobookWords[] = {
    "audiobook", "audiobooks", "audio book", "livre audio", "livres audio", "livre-audio",
    "livres-audio", "hörbuch", "hörbücher", "audiolibro", "audiolibros"};
inline constexpr std::string_view kCourseWords[] = {
    "cours", "course", "courses", "lecture", "lectures", "lesson", "lessons", "leçon", "leçons",
    "formation", "formations", "tutorial", "tutorials", "tutoriel", "tutoriels", "conférence",
    "conférences", "conference", "conferences"};

// Trimmed, lower-cased (full Unicode), every "_" a space.
std::string normalize_focus_word(std::string_view word);
// The kind a whole name stands for ("Podcasts", "Livres audio", "Tutorials"), if any.
std::optional<api::FocusKind> focus_word_kind(std::string_view name);

// The first rule that gives a kind decides: the genre (audiobook words anywhere, then "podcast"
// anywhere, then a course word as the whole genre or one of its words); the names along the path
// from the file's own name up to the root; the extension "m4b" (audiobook); a path inside a focus
// folder (course). None: not focus material.
std::optional<api::FocusKind> classify_focus_kind(const std::optional<std::string>& genre, std::string_view path);

// The program a classified row belongs to: its album tag; else its folder's name unless that
// name is itself a focus word; else, for a podcast, its artist tag; else its title. Trimmed.
std::string focus_program_name(api::FocusKind kind, const std::optional<std::string>& album,
                               const std::optional<std::string>& artist, std::string_view path,
                               std::string_view title);

// One program: the display name of its first (newest) row met, and its rows in part order.
struct FocusGroup {
    std::string name;
    api::FocusKind kind{};
    std::vector<storage::MediaRecord> rows;
};

// True when `a` comes before `b`: disc number (absent counts 0), then track number (absent after
// present), then the lower-cased file names in natural order (2 before 10, 007 equals 7).
bool focus_part_order(const storage::MediaRecord& a, const storage::MediaRecord& b);
// Natural order of two texts: runs of ASCII digits compare by value, all else by code point.
// Negative, zero or positive.
int natural_compare(std::string_view a, std::string_view b);

// Every program, sorted by lower-cased display name; each program's rows in part order.
storage::StorageResult<std::vector<FocusGroup>> collect_focus_programs(storage::Connection& c);

// Part `index` (from 0) of the group as a focus part.
api::FocusItem build_focus_item(const FocusGroup& group, std::size_t index);

// The three catalogue answers.
storage::StorageResult<api::FocusLibrary> focus_library(storage::Connection& c);
// The parts of the first program whose lower-cased name equals `name` lower-cased (not trimmed);
// empty when there is none.
storage::StorageResult<std::vector<api::FocusItem>> focus_program(storage::Connection& c, std::string_view name);
// One row as a focus part; none for a missing id, a video, an audio row without focus sign, or a
// row outside the catalogue (missing on disk or older than the 10000 newest audio rows).
storage::StorageResult<std::optional<api::FocusItem>> focus_entry(storage::Connection& c, int64_t id);

}  // namespace kestova::library
