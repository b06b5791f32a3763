// Media rows to LibraryItem records.
#include <kestova/library/focus_catalogue.hpp>
#include <kestova/library/media_item.hpp>
#include <kestova/library/quality.hpp>

#include <utility>

namespace kestova::library {

// Converts stored media rows into the items handed out by the API, consuming each record as it
// goes. Strings are moved field by field, so the order of the statements matters: a field must be
// read before it is moved away, or read from the item afterwards. The list version keeps the order
// of its input.
api::LibraryItem media_record_to_item(storage::MediaRecord record) {
    const bool audio = record.kind == storage::MediaKind::Audio;
    api::LibraryItem item;
    // Takes the codec and container out of the record; nothing below reads them again.
    item.quality = quality_label(QualityFacts{audio, std::move(record.audio_codec), std::move(record.container),
                                              record.bit_depth, record.sample_rate, record.bit_rate});
    item.id = record.id;
    item.title = std::move(record.title);
    item.path = std::move(record.path);
    item.video = !audio;
    item.duration = record.duration_secs;
    item.artist = std::move(record.artist);
    item.album = std::move(record.album);
    item.missing = record.missing;
    item.favorite = record.favorite;
    item.thumbnail = std::move(record.thumbnail);
    item.trackNumber = record.track_no;
    item.playCount = record.play_count;
    // Spoken word by the focus catalogue's rules (genre, names along the path, focus folders).
    if (audio) item.focusKind = classify_focus_kind(record.genre, item.path);
    // Moved only now, since the classification above still reads the genre. It takes the path from
    // the item because record.path was already moved there.
    item.genre = std::move(record.genre);
    return item;
}

std::vector<api::LibraryItem> media_records_to_items(std::vector<storage::MediaRecord> records) {
    std::vector<api::LibraryItem> items;
    items.reserve(records.size());
    for (auto& record : records) items.push_back(media_record_to_item(std::move(record)));
    return items;
}

storage::MediaRecord clone_media_record(const storage::MediaRecord& record) { return record; }

}  // namespace kestova::library
