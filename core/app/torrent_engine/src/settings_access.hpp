// The torrent settings rows on the running indexer's connection (private to the module).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kestova/library/indexer.hpp"
#include "kestova/storage/settings_store.hpp"
#include "kestova/torrent_engine/torrent_engine.hpp"

namespace kestova::torrent_engine {

// Runs `f(Connection&)` (a storage status) under the indexer connection's lock; "indexer not
// started" without an indexer, the storage error's text when `f` fails.
template <class F>
Status with_settings(F&& f) {
    auto handle = library::indexer_handle();
    if (!handle) return tl::unexpected(std::move(handle.error()));
    storage::StorageStatus done = handle->connection->with(std::forward<F>(f));
    if (!done) return fail(done.error().to_error());
    return {};
}

// The stored text of `key`, or nothing (no row, or NULL).
inline Result<std::optional<std::string>> read_torrent_setting(std::string_view key) {
    std::optional<std::string> value;
    auto read = with_settings([&](storage::Connection& c) -> storage::StorageStatus {
        auto r = storage::read_setting_raw(c, std::string(key));
        if (!r) return storage::storage_fail(std::move(r.error()));
        value = std::move(*r);
        return {};
    });
    if (!read) return tl::unexpected(std::move(read.error()));
    return value;
}

// The stored records as read, before anything unreadable is set aside.
struct StoredRecords {
    std::string text;
    Result<RecordList> split;
};
// Nothing when no value is stored. Writes nothing, so it needs no operations lock; only
// load_torrent_records, under that lock, sets anything aside.
Result<std::optional<StoredRecords>> read_stored_records();
// The hash and the settings that a record set aside still tells (its sequential flag and finish
// time, when they read), for the torrent the store brings back without a record.
std::optional<Record> aside_record(std::string_view item);
// The tuning's hook after every read of the stored records (torrent_engine.cpp).
void records_read();

// [download, upload]; 0 and 0 without a row.
Result<std::array<std::uint64_t, 2>> load_limits();
Status store_limits(std::uint64_t download, std::uint64_t upload);
Status store_sharing(const Sharing& sharing);

}  // namespace kestova::torrent_engine
