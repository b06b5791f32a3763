// Media items: how a library row reaches the screens.
//
// Every API function that hands media rows to the UI sends them as `api::LibraryItem`, built here
// and nowhere else: this is the one place that decides what the screens see of a row, the short
// quality label beside a track included. Of the row only id, title, path, kind (as the video flag),
// duration, artist, album, the quality facts, missing, favourite, thumbnail, track number, play
// count and genre reach the item, and for an audio row its spoken-word kind (focusKind, by
// classify_focus_kind of focus_catalogue.hpp: none for music), so that every screen tells music
// from an audiobook, a podcast or a course alike.
//
// Pure functions apart from reading the focus folders; any thread; nothing fails.
#pragma once

#include <vector>

#include <kestova/api/records.hpp>
#include <kestova/storage/records.hpp>

namespace kestova::library {

// One row as the screens show it. The row is consumed (its texts move into the item).
// video is true unless the row is audio. quality: see quality_label (quality.hpp): audio rows name
// their codec (else container) with "<depth>/<kHz>" or "<kbit/s>", video rows their container.
api::LibraryItem media_record_to_item(storage::MediaRecord record);

// Element by element, same length and order.
std::vector<api::LibraryItem> media_records_to_items(std::vector<storage::MediaRecord> records);

// An independent copy, for callers that still need a row after converting a copy of it.
storage::MediaRecord clone_media_record(const storage::MediaRecord& record);

}  // namespace kestova::library
