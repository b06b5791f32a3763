// The online listening calls: availability, search, stream resolution, the library copies of
// online videos, their download choices, watch addresses and preview pictures.
#include <kestova/storage/records.hpp>

#include "kestova/app/api/bodies.hpp"
#include "kestova/app/downloads/online.hpp"
#include "kestova/download/online_streams.hpp"
#include "kestova/library/media_item.hpp"
#include "on_slot.hpp"

namespace kestova::app::api {
namespace {

namespace dl = kestova::download;
namespace online = kestova::app::downloads;

// Bounds the ids looked at for one call, and with them the placeholders in the query of
// local_copies.
constexpr std::size_t kMaxLocalIds = 100;

template <class T>
Result<T> online_answer(tl::expected<T, std::string> r) {
    // The error here is a plain string, unlike the storage errors that on_slot converts.
    if (!r) return fail(std::move(r.error()));
    return std::move(*r);
}

// (id, watch address) of the first 100 ids that are video ids.
std::vector<std::pair<std::string, std::string>> watched(const Texts& ids) {
    std::vector<std::pair<std::string, std::string>> out;
    // The limit counts positions in the input, not accepted ids: of 150 ids with 3 invalid ones
    // among the first 100, 97 pairs come out and the last 50 are never looked at.
    for (std::size_t i = 0; i < ids.size() && i < kMaxLocalIds; ++i) {
        if (auto address = dl::watch_url_for_id(ids[i])) out.emplace_back(ids[i], std::move(*address));
    }
    return out;
}

// Reads every matching row with one query, then pairs rows with ids in memory. The answer follows
// the order of `wanted`, and an id without a copy is left out. `wanted` must not be empty, which
// the caller checks.
storage::StorageResult<std::vector<OnlineLocal>> local_copies(
    storage::Connection& c, const std::vector<std::pair<std::string, std::string>>& wanted) {
    // read_media_row reads the columns by the list in kMediaColumns, so the SELECT has to use that
    // same list.
    std::string sql = "SELECT " + std::string(storage::kMediaColumns) +
                      " FROM media WHERE missing = 0 AND source_url IN (";
    // Three addresses give "?, ?, ?"; the addresses themselves are bound below and never become
    // part of the SQL text.
    for (std::size_t i = 0; i < wanted.size(); ++i) sql += i == 0 ? "?" : ", ?";
    // The highest id comes first, and the pairing below takes the first match: with rows 12 and 7
    // for one address, row 12 is answered.
    sql += ") ORDER BY id DESC";
    auto st = c.prepare(sql);
    if (!st) return tl::unexpected(std::move(st.error()));
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // Parameters are numbered from 1, so wanted[0] is bound to parameter 1.
        if (auto bound = st->bind(static_cast<int>(i + 1), wanted[i].second); !bound)
            return tl::unexpected(std::move(bound.error()));
    }
    std::vector<storage::MediaRecord> rows;
    for (;;) {
        auto row = st->step();
        if (!row) return tl::unexpected(std::move(row.error()));
        if (!*row) break;
        auto record = storage::read_media_row(*st);
        if (!record) return tl::unexpected(std::move(record.error()));
        rows.push_back(std::move(*record));
    }
    std::vector<OnlineLocal> out;
    for (const auto& [id, address] : wanted) {
        for (const auto& row : rows) {
            if (row.source_url == address) {
                // The row is cloned, not moved: an id listed twice in the request matches the same
                // row again and needs it whole.
                out.push_back({id, library::media_record_to_item(library::clone_media_record(row))});
                break;
            }
        }
    }
    return out;
}

}  // namespace

bool body(fn::onlineAvailable) { return online::online_available(); }

std::vector<OnlineOffer> body(fn::onlineObtainOffers) { return online::online_offers(); }

OptText body(fn::onlineWatchUrl, Text video_id) { return dl::watch_url_for_id(video_id); }

Result<OnlineResults> body(fn::onlineSearch, Text query, uint32_t limit, bool background) {
    return online_answer(online::online_search(query, limit, background));
}

Result<OnlineStreamInfo> body(fn::onlineResolve, Text video_id, bool fresh, bool ahead) {
    return online_answer(online::online_resolve(video_id, fresh, ahead));
}

OptText body(fn::onlineThumbnail, Text address) { return online::online_thumbnail(address); }

Result<std::vector<OnlineLocal>> body(fn::onlineLocal, Text db, Texts video_ids) {
    // The addresses are worked out before the slot is acquired, so the lock covers just the query
    // and the pairing. With none left, the database is not touched.
    const auto wanted = watched(video_ids);
    if (wanted.empty()) return std::vector<OnlineLocal>{};
    return on_slot<std::vector<OnlineLocal>>(db, [&](storage::Connection& c) { return local_copies(c, wanted); });
}

}  // namespace kestova::app::api
