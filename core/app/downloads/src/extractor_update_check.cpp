/*
 * Updates the yt-dlp extractor, on request or from an endless background loop. Each round of the
 * loop looks up the running service, reads the stored time of the last check and runs the update
 * only when that time is old enough. The update takes the service's tool permit first, so it waits
 * for other work holding it. A round that cannot or need not run ends silently, a failed update is
 * printed to stderr, and the loop goes on after both.
 */
#include "kestova/downloads/extractor_update_check.hpp"

#include <cstdio>

#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "kestova/download/extractor.hpp"
#include "kestova/downloads/downloads_service.hpp"
#include "kestova/json/json.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/settings_store.hpp"

namespace kestova::downloads {

namespace dl = kestova::download;

asio::awaitable<tl::expected<dl::ExtractorUpdate, dl::DownloadError>> update_service_extractor(
    std::shared_ptr<DownloadsService> service) {
    // A build without updates says so at once, without waiting for a running installation.
    if (auto available = dl::extractor_updates_available(); !available) co_return tl::unexpected(available.error());
    // The named variable keeps the permit until the coroutine ends, after the awaited update; a
    // temporary would give it back at the end of this statement.
    auto permit = co_await ToolWorkLock::acquire(service->tool_work());
    dl::ExtractorUpdateOptions options;
    options.client = service->http();
    options.main_root = service->components().roots().main;
    options.blocking = service->blocking_executor();
    // Weak, so that the callback does not keep the database open; once the connection is gone, the
    // setting is simply not written.
    std::weak_ptr<storage::LockedConnection> connection = service->connection();
    options.store_setting = [connection](std::string_view key, const std::string& value) {
        // A failed write only means that the next daily round checks again.
        if (auto c = connection.lock()) {
            (void)c->with([&](storage::Connection& db) { return storage::upsert_setting(db, std::string(key), value); });
        }
    };
    dl::ExtractorUpdater updater(std::move(options));
    co_return co_await updater.update();
}

// A missing, unparsable or non-integer value counts as 0, so a check is due. A stored time ahead
// of the clock is not due: the first comparison fails before the subtraction is made.
bool extractor_check_due(const std::optional<std::string>& stored, int64_t now_millis) {
    int64_t checked = 0;
    if (stored) {
        if (auto value = json::parse(*stored)) {
            if (const auto* u = value->get_if<std::uint64_t>()) {
                // A value beyond the signed range, such as 2^63, is capped, since a plain cast
                // would turn it negative and make it look long past.
                checked = *u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(*u);
            } else if (const auto* i = value->get_if<std::int64_t>()) {
                checked = *i;
            }
        }
    }
    return now_millis >= checked && now_millis - checked >= kExtractorCheckInterval;
}

asio::awaitable<void> check_extractor_update_round() {
    // A build without updates has nothing to check: no request, no failure to report.
    if (!dl::extractor_updates_available()) co_return;
    // Looked up anew in each round, so the sleeping loop does not keep a service alive and picks
    // up one that was started later.
    auto service = lookup_downloads_service();
    if (!service) co_return;
    if (!dl::is_extractor_installed((*service)->components().roots())) co_return;
    const auto stored = (*service)->connection()->with([](storage::Connection& c) {
        auto value = storage::read_setting_raw(c, std::string(dl::kExtractorCheckedAtKey));
        // A failed read is treated like a missing setting, which makes the check due.
        return value ? *value : std::nullopt;
    });
    if (!extractor_check_due(stored, storage::now_millis())) co_return;
    auto updated = co_await update_service_extractor(std::move(*service));
    if (!updated) std::fprintf(stderr, "yt-dlp update check failed: %s\n", updated.error().text().c_str());
}

namespace {

asio::awaitable<void> sleep_for(std::chrono::milliseconds wait) {
    asio::steady_timer timer(co_await asio::this_coro::executor, wait);
    co_await timer.async_wait(asio::use_awaitable);
}

// The pause starts after a round has ended, so rounds never overlap, and the distance between two
// starts is round_wait plus the length of the round.
asio::awaitable<void> daily_check(DailyCheckTimes times) {
    co_await sleep_for(times.first_wait);
    for (;;) {
        co_await check_extractor_update_round();
        co_await sleep_for(times.round_wait);
    }
}

}  // namespace

void spawn_daily_extractor_check(const asio::any_io_executor& executor, DailyCheckTimes times) {
    // The times are passed by value into the coroutine's frame, as this function returns long
    // before the first wait is over.
    asio::co_spawn(asio::make_strand(executor), daily_check(times), asio::detached);
}

}  // namespace kestova::downloads
