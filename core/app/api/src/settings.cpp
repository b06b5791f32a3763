// The settings and playback-state calls, on the shared database slot.
#include "kestova/app/api/bodies.hpp"
#include "kestova/storage/database_slot.hpp"
#include "kestova/storage/settings_store.hpp"
#include "on_slot.hpp"

namespace kestova::app::api {

Result<OptText> body(fn::settingsGet, Text db, Text key) {
    return on_slot<OptText>(db, [&](storage::Connection& c) { return storage::read_setting(c, key); });
}

Result<Unit> body(fn::settingsSet, Text db, Text key, Text value) {
    // Runs before the slot is used, so a value that canonical_json refuses fails with that error's
    // message and never reaches the database. What is stored is the canonical text, not the
    // caller's own bytes.
    auto canonical = storage::canonical_json(value);
    if (!canonical) return fail(canonical.error().message());
    return on_slot<Unit>(db, [&](storage::Connection& c) -> storage::StorageResult<Unit> {
        if (auto r = storage::upsert_setting(c, key, *canonical); !r) return storage::storage_fail(std::move(r.error()));
        return Unit{};
    });
}

Result<OptText> body(fn::playbackGet, Text db, Text key) {
    return on_slot<OptText>(db, [&](storage::Connection& c) { return storage::get_playback_value(c, key); });
}

Result<Unit> body(fn::playbackSet, Text db, PlaybackEntries entries) {
    // The entries go to the store as one batch within one use of the slot. Unlike settingsSet,
    // nothing is converted first: they are passed on as they came.
    return on_slot<Unit>(db, [&](storage::Connection& c) -> storage::StorageResult<Unit> {
        if (auto r = storage::apply_playback_batch(c, entries); !r) return storage::storage_fail(std::move(r.error()));
        return Unit{};
    });
}

}  // namespace kestova::app::api
