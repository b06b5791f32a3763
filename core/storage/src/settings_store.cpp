/*
 * Stores text values by key in two tables. Settings are JSON, parsed and written out afresh on
 * reading, while playback values pass through as plain text. Playback writes come in batches,
 * which are checked against a list of accepted keys and a size limit and then applied in one
 * transaction, so a batch takes effect as a whole or not at all.
 */
#include "kestova/storage/settings_store.hpp"

#include <array>

#include "kestova/json/json.hpp"
#include "kestova/storage/database.hpp"
#include "try.hpp"

namespace kestova::storage {

// Parsing and dumping again removes differences in layout, so texts that differ only in white
// space between tokens come out equal. Text that doesn't parse gives the parser's message as the
// error.
Result<std::string> canonical_json(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return fail(std::move(value.error().message));
    return value->dump();
}

// Stores the value as given, without parsing it, so the caller has to pass valid JSON:
// read_setting fails on anything else.
StorageStatus upsert_setting(Connection& c, const std::string& key, const std::string& value) {
    KV_TRY(c.execute("INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                     key, value));
    return {};
}

// A missing row and a NULL value both come back as an empty optional.
StorageResult<std::optional<std::string>> read_setting_raw(Connection& c, const std::string& key) {
    KV_TRY_ASSIGN(auto st, c.prepare("SELECT value FROM settings WHERE key = ?1"));
    KV_TRY(st.bind(1, key));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return std::optional<std::string>{};
    return st.opt_text(0);
}

// An unset key gives an empty optional, and malformed JSON gives a settings error.
StorageResult<std::optional<std::string>> read_setting(Connection& c, const std::string& key) {
    KV_TRY_ASSIGN(auto raw, read_setting_raw(c, key));
    if (!raw) return std::optional<std::string>{};
    auto value = json::parse(*raw);
    if (!value) {
        // Older builds stored values nested deeper than the reader now takes; such a value is
        // unreadable for good, and treating it as unset lets the owner write a fresh one.
        if (value.error().kind == json::ParseError::Kind::too_deep) return std::optional<std::string>{};
        return storage_fail(StorageError::settings(std::move(value.error().message)));
    }
    return std::optional<std::string>(value->dump());
}

// Accepts the fixed names, a position key with 1 to 19 digits, and a series key with anything
// after its prefix. So "kv:position:42" passes, while "kv:position:" and "kv:position:4a" don't.
bool playback_key_accepted(std::string_view key) {
    // The array size must match the number of names: a spare slot would hold an empty view and so
    // accept an empty key.
    static constexpr std::array<std::string_view, 16> kFixed = {
        "kv:player:v1",      "kv:mobile:session:v1", "kv:playHistory:v1",   "kv:lang",
        "kv:theme",          "kv:resume",            "kv:mobile:rate",      "kv:eq:v1",
        "kv:gestures",       "kv:headset",           "kv:focus:v1",         "meta:imported",
        "kv:listenJournal:v1", "kv:listenMonths:v1", "kv:taste:v1",         "kv:dailyMix:v1",
    };
    for (auto k : kFixed) {
        if (key == k) return true;
    }
    constexpr std::string_view kPosition = "kv:position:";
    if (key.substr(0, kPosition.size()) == kPosition) {
        auto digits = key.substr(kPosition.size());
        if (digits.empty() || digits.size() > 19) return false;
        for (char ch : digits) {
            if (ch < '0' || ch > '9') return false;
        }
        return true;
    }
    constexpr std::string_view kSeries = "kv:series-audio:";
    // Strictly longer, so the bare prefix is refused.
    return key.size() > kSeries.size() && key.substr(0, kSeries.size()) == kSeries;
}

// The key is not checked against the accepted list; an unknown one just finds no row.
StorageResult<std::optional<std::string>> get_playback_value(Connection& c, const std::string& key) {
    KV_TRY_ASSIGN(auto st, c.prepare("SELECT value FROM playback_state WHERE key = ?1"));
    KV_TRY(st.bind(1, key));
    KV_TRY_ASSIGN(bool row, st.step());
    if (!row) return std::optional<std::string>{};
    return st.opt_text(0);
}

StorageStatus apply_playback_batch(Connection& c, const PlaybackBatch& batch) {
    // The whole batch is checked before the transaction begins, so a bad entry costs no lock and
    // no rollback. A value of exactly kMaxPlaybackValue bytes still passes.
    for (const auto& [key, value] : batch) {
        if (!playback_key_accepted(key)) return storage_fail(StorageError::invalid("unknown playback key: " + key));
        if (value && value->size() > kMaxPlaybackValue) {
            return storage_fail(StorageError::invalid("playback value too large: " + key));
        }
    }
    KV_TRY_ASSIGN(auto tx, Transaction::begin(c));
    // Taken once, so all entries of a batch carry the same time.
    const int64_t t = now_millis();
    KV_TRY_ASSIGN(auto upsert, c.prepare("INSERT INTO playback_state (key, value, updated_at) VALUES (?1, ?2, ?3) "
                                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value, "
                                         "updated_at = excluded.updated_at"));
    KV_TRY_ASSIGN(auto remove, c.prepare("DELETE FROM playback_state WHERE key = ?1"));
    for (const auto& [key, value] : batch) {
        if (value) {
            upsert.reset();
            KV_TRY(upsert.bind_all(key, *value, t));
            KV_TRY(upsert.execute());
        } else {
            // An entry without a value deletes its key; deleting an absent key changes zero rows
            // and is no error.
            remove.reset();
            KV_TRY(remove.bind(1, key));
            KV_TRY(remove.execute());
        }
    }
    {
        // Counting after the writes lets a batch at the limit add a key if it also removes one.
        // The early return destroys tx, which rolls everything back. The block hands the count
        // statement back before the commit, so its read doesn't stay open past it.
        KV_TRY_ASSIGN(auto st, c.prepare("SELECT count(*) FROM playback_state"));
        KV_TRY_ASSIGN(bool row, st.step());
        KV_TRY_ASSIGN(int64_t n, row ? st.integer(0) : StorageResult<int64_t>(0));
        if (n > kMaxPlaybackRows) return storage_fail(StorageError::invalid("too many playback entries"));
    }
    return tx.commit();
}

}  // namespace kestova::storage
