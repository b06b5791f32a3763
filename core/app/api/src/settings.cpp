// The settings and playback-state calls, on the shared database slot.
#include "kestova/app/api/bodies.hpp"
#include "kestova/storage/database_slot.hpp"
#include "kestova/storage/settings_store.hpp"

namespace kestova::app::api {
namespace {

template <class T>
Result<T> on_slot(const Text& db, auto&& f) {
    // The slot's lock is held only for the statements; the reply is built after it is released.
    storage::StorageResult<T> r = storage::database_slot().with(db, f);
    if (!r) return fail(r.error().to_error());
    return std::move(*r);
}

}  // namespace

Result<OptText> body(fn::settingsGet, Text db, Text key) {
    return on_slot<OptText>(db, [&](storage::Connection& c) { return storage::read_setting(c, key); });
}

Result<Unit> body(fn::settingsSet, Text db, Text key, Text value) {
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
    return on_slot<Unit>(db, [&](storage::Connection& c) -> storage::StorageResult<Unit> {
        if (auto r = storage::apply_playback_batch(c, entries); !r) return storage::storage_fail(std::move(r.error()));
        return Unit{};
    });
}

}  // namespace kestova::app::api
