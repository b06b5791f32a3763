/*
 * Answers requests about torrents by waiting on libtorrent's asynchronous alerts. An operation
 * resolves its reference to a live handle, registers a waiter through wait_for and then asks the
 * engine. The engine's notify callback posts a drain, which pops the alerts, offers each to the
 * open waiters of its hash and runs the completions of those that finished. Whoever erases a
 * waiter's key with claim completes it, so drain, an immediate answer and fail_waiters can meet on
 * one waiter. stop_all moves the engine pointer out of Impl, and later lookups find no torrent.
 */
#include <algorithm>
#include <thread>
#include <utility>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_flags.hpp>
#include <libtorrent/torrent_status.hpp>

#include "session_impl.hpp"

namespace kestova::torrent {

namespace {

lt::sha1_hash to_sha1(const InfoHash& hash) { return lt::sha1_hash(reinterpret_cast<const char*>(hash.data())); }

TorrentError engine_error(const std::exception& e) { return TorrentError::other(e.what()); }

// The torrent an engine notification is about, if any.
std::optional<lt::sha1_hash> alert_hash(const lt::alert& a) {
    // Removal notifications carry the hash: their handle no longer leads to the torrent.
    if (const auto* r = lt::alert_cast<lt::torrent_removed_alert>(&a)) return r->info_hashes.v1;
    if (const auto* d = lt::alert_cast<lt::torrent_deleted_alert>(&a)) return d->info_hashes.v1;
    if (const auto* f = lt::alert_cast<lt::torrent_delete_failed_alert>(&a)) return f->info_hashes.v1;
    // alert_cast compares the exact alert type and so cannot match the torrent_alert base;
    // dynamic_cast catches every alert that carries a handle.
    if (const auto* t = dynamic_cast<const lt::torrent_alert*>(&a)) {
        try {
            return t->handle.info_hashes().v1;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The first match wins: an error hides a pause, and a pause hides the start-up states. A torrent
// that is paused while its files are being checked reports Paused, so resume_torrent asks for its
// resume without waiting for the check.
TorrentState state_of(const lt::torrent_status& st) {
    if (st.errc) return TorrentState::Error;
    if (st.flags & lt::torrent_flags::paused) return TorrentState::Paused;
    switch (st.state) {
        case lt::torrent_status::checking_files:
        case lt::torrent_status::checking_resume_data:
        case lt::torrent_status::downloading_metadata:
            return TorrentState::Checking;
        default:
            return st.is_finished ? TorrentState::Finished : TorrentState::Downloading;
    }
}

std::optional<TorrentResult<void>> ended_by_removal(const lt::alert& a) {
    if (lt::alert_cast<lt::torrent_removed_alert>(&a) != nullptr) return tl::unexpected(TorrentError::not_found());
    return std::nullopt;
}

TorrentResult<lt::torrent_handle> lookup(const TorrentSession::Impl& impl, std::string_view ref) {
    auto parsed = parse_torrent_ref(ref);
    if (!parsed) return tl::unexpected(parsed.error());
    auto handle = impl.find(*parsed);
    if (!handle) return tl::unexpected(TorrentError::not_found());
    return *handle;
}

// Registers a wait on `hash`, then runs `start`, which answers a result when the wait is over
// at once (the awaited state already holds, or the request failed). Notifications older than
// the wait are not shown to it.
void wait_for(TorrentSession::Impl& impl, const lt::sha1_hash& hash,
              std::function<std::optional<TorrentResult<void>>(const lt::alert&)> on_alert, Completion done,
              const std::function<std::optional<TorrentResult<void>>()>& start) {
    // Taken before the waiter is registered and the request is made, so alerts caused by the
    // request are not older than it. A paused alert still queued from an earlier pause would
    // otherwise end a new wait at once.
    const auto since = lt::clock_type::now();
    auto filtered = [since, on_alert = std::move(on_alert)](const lt::alert& a) -> std::optional<TorrentResult<void>> {
        if (a.timestamp() < since) return std::nullopt;
        return on_alert(a);
    };
    auto waiter = std::make_shared<TorrentSession::Impl::Waiter>(
        TorrentSession::Impl::Waiter{hash, std::move(filtered), std::move(done)});
    // Registered before start() runs: another thread may drain the answer before start() returns,
    // and a waiter added afterwards would miss it.
    const std::uint64_t key = impl.add_waiter(waiter);
    // An immediate answer completes the wait here only if the claim succeeds; otherwise a drain or
    // fail_waiters took the key first and calls done itself. Without an answer the waiter stays in
    // the table.
    if (auto now = start(); now && impl.claim(key)) waiter->done(std::move(*now));
}

// Completes when the engine reports `Alert` for the torrent (or its removal).
template <class Alert>
std::function<std::optional<TorrentResult<void>>(const lt::alert&)> until_alert() {
    return [](const lt::alert& a) -> std::optional<TorrentResult<void>> {
        if (lt::alert_cast<Alert>(&a) != nullptr) return TorrentResult<void>{};
        return ended_by_removal(a);
    };
}

void set_limit(const TorrentSession& session, std::uint64_t bytes_per_second, std::uint32_t TorrentSession::Impl::*stored,
               int setting) {
    auto& impl = session.impl();
    const std::uint32_t limit = engine_rate_limit(bytes_per_second);
    std::shared_ptr<lt::session> engine;
    {
        std::lock_guard hold(impl.mutex);
        // The comparison is made on the clamped value: two different requests below kMinRateLimit
        // become the same limit, and the second returns here. After a stop nothing is stored.
        if (impl.*stored == limit || !impl.session) return;
        impl.*stored = limit;
        engine = impl.session;
    }
    lt::settings_pack pack;
    pack.set_int(setting, static_cast<int>(limit));
    engine->apply_settings(std::move(pack));
}

}  // namespace

// ---- Impl --------------------------------------------------------------------------------------

TorrentSession::Impl::Impl(lt::session_params params, Post post_fn) : post(std::move(post_fn)) {
    auto& settings = params.settings;
    // Added to the caller's mask, not put in its place. The removed, paused and resumed alerts
    // belong to status, the file deletion and resume data alerts to storage; with a category
    // masked out, waits on its alerts would not end.
    settings.set_int(lt::settings_pack::alert_mask, settings.get_int(lt::settings_pack::alert_mask) |
                                                        static_cast<int>(lt::alert_category::status) |
                                                        static_cast<int>(lt::alert_category::storage) |
                                                        static_cast<int>(lt::alert_category::error));
    // A negative rate is stored as 0, which stands for no limit. Both limits are read before
    // params is moved into the engine below.
    download_limit = static_cast<std::uint32_t>(std::max(0, settings.get_int(lt::settings_pack::download_rate_limit)));
    upload_limit = static_cast<std::uint32_t>(std::max(0, settings.get_int(lt::settings_pack::upload_rate_limit)));
    session = std::make_shared<lt::session>(std::move(params));
}

TorrentSession::Impl::~Impl() {
    // The pointer is still set when stop_all never ran. The callback is detached first, then the
    // open completions are called with an error.
    if (session) session->set_alert_notify({});
    fail_waiters(TorrentError::other("the torrent session stopped"));
}

// The copied pointer keeps the engine alive for the caller's unlocked work, even if stop_all
// empties the member meanwhile.
std::shared_ptr<lt::session> TorrentSession::Impl::engine() const {
    std::lock_guard hold(mutex);
    return session;
}

// Both tables change together, as each must stay the inverse of the other. Ids are not reused:
// after torrents 0 and 1, forgetting 1 and adding it again gives it 2, so an old id cannot reach
// another torrent.
std::uint64_t TorrentSession::Impl::remember(const lt::torrent_handle& handle) {
    const lt::sha1_hash hash = handle.info_hashes().v1;
    std::lock_guard hold(mutex);
    if (auto it = id_of_hash.find(hash); it != id_of_hash.end()) return it->second;
    const std::uint64_t id = next_id++;
    ids.emplace(id, hash);
    id_of_hash.emplace(hash, id);
    return id;
}

std::optional<lt::sha1_hash> TorrentSession::Impl::hash_of_id(std::uint64_t id) const {
    std::lock_guard hold(mutex);
    auto it = ids.find(id);
    if (it == ids.end()) return std::nullopt;
    return it->second;
}

void TorrentSession::Impl::forget(const lt::sha1_hash& hash) {
    std::lock_guard hold(mutex);
    if (auto it = id_of_hash.find(hash); it != id_of_hash.end()) {
        ids.erase(it->second);
        id_of_hash.erase(it);
    }
}

// An id goes through the table, while a hash is put to the engine directly and also finds a
// torrent that was never remembered. The helpers lock the mutex themselves, so it must not be held
// here.
std::optional<lt::torrent_handle> TorrentSession::Impl::find(const TorrentRef& ref) const {
    std::optional<lt::sha1_hash> hash;
    if (const auto* id = std::get_if<std::uint64_t>(&ref)) {
        hash = hash_of_id(*id);
    } else {
        hash = to_sha1(std::get<InfoHash>(ref));
    }
    auto s = engine();
    if (!hash || !s) return std::nullopt;
    lt::torrent_handle handle = s->find_torrent(*hash);
    if (!handle.is_valid()) return std::nullopt;
    return handle;
}

std::uint64_t TorrentSession::Impl::add_waiter(std::shared_ptr<Waiter> waiter) {
    std::lock_guard hold(mutex);
    // Keys only grow, so a late claim with an old key cannot take a newer waiter. The map's order
    // also shows alerts to the waiters in the order they registered.
    const std::uint64_t key = next_waiter++;
    waiters.emplace(key, std::move(waiter));
    return key;
}

bool TorrentSession::Impl::claim(std::uint64_t key) {
    std::lock_guard hold(mutex);
    return waiters.erase(key) == 1;
}

// The table is emptied under the lock and the completions run after it, since they may call back
// into Impl and the mutex is not recursive. A drain working on an older snapshot then fails its
// claims.
void TorrentSession::Impl::fail_waiters(const TorrentError& error) {
    std::map<std::uint64_t, std::shared_ptr<Waiter>> open;
    {
        std::lock_guard hold(mutex);
        open.swap(waiters);
    }
    for (auto& [key, waiter] : open) waiter->done(tl::unexpected(error));
}

// The alerts are matched while drain_mutex is held, but the completions run after both locks are
// released. A completion may register the next wait, as resume_torrent does, and so needs the
// mutex free.
void TorrentSession::Impl::drain() {
    std::vector<std::pair<Completion, TorrentResult<void>>> finished;
    {
        std::lock_guard one_drain(drain_mutex);
        auto s = engine();
        if (!s) return;
        std::vector<lt::alert*> alerts;
        s->pop_alerts(&alerts);
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Waiter>>> open;
        {
            std::lock_guard hold(mutex);
            // The snapshot comes after the pop. Taken before it, a wait registered in between
            // would be absent although its alert is already in this batch, and that alert would be
            // lost to it.
            open.assign(waiters.begin(), waiters.end());
        }
        for (const lt::alert* a : alerts) {
            if (open.empty()) break;
            const auto hash = alert_hash(*a);
            if (!hash) continue;
            for (auto& [key, waiter] : open) {
                if (!waiter || waiter->hash != *hash) continue;
                // on_alert runs under drain_mutex but not under mutex: it may ask the engine for
                // the torrent's status, but it must not start a drain itself.
                if (auto result = waiter->on_alert(*a)) {
                    if (claim(key)) finished.emplace_back(waiter->done, std::move(*result));
                    // Marks the entry as over whether or not the claim succeeded. The erasing
                    // waits until the loop has ended, because it would invalidate the loop's
                    // iterators.
                    waiter.reset();
                }
            }
            std::erase_if(open, [](const auto& entry) { return !entry.second; });
        }
    }
    for (auto& [done, result] : finished) done(std::move(result));
}

std::unique_ptr<TorrentSession> make_torrent_session(lt::session_params params, Post post) {
    auto impl = std::make_shared<TorrentSession::Impl>(std::move(params), post);
    // The engine's thread only schedules a drain; the drain holds the session while it runs.
    std::weak_ptr<TorrentSession::Impl> weak = impl;
    // The callback lives in the engine that Impl owns, so a strong pointer in it would be a cycle
    // that keeps both alive. libtorrent may not call it again until the alerts are popped, which
    // is why each drain takes the whole queue.
    impl->session->set_alert_notify([weak, post] {
        post([weak] {
            if (auto alive = weak.lock()) alive->drain();
        });
    });
    return std::make_unique<TorrentSession>(std::move(impl));
}

// ---- TorrentSession ----------------------------------------------------------------------------

TorrentSession::TorrentSession(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
TorrentSession::~TorrentSession() = default;

std::uint32_t TorrentSession::download_limit() const {
    std::lock_guard hold(impl_->mutex);
    return impl_->download_limit;
}

std::uint32_t TorrentSession::upload_limit() const {
    std::lock_guard hold(impl_->mutex);
    return impl_->upload_limit;
}

// ---- operations --------------------------------------------------------------------------------

bool torrent_exists(const TorrentSession& session, std::string_view ref) { return lookup(session.impl(), ref).has_value(); }

namespace {

// The wrapper's status of the engine's, without the file progress.
TorrentStatus status_of(const lt::torrent_status& st) {
    TorrentStatus out;
    out.state = state_of(st);
    if (st.errc) out.error = st.errc.message();
    // The engine's counters are signed. Without the floor, -1 would turn into 18446744073709551615
    // bytes.
    out.bytes_done = static_cast<std::uint64_t>(std::max<std::int64_t>(0, st.total_wanted_done));
    out.total_bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, st.total_wanted));
    out.bytes_uploaded = static_cast<std::uint64_t>(std::max<std::int64_t>(0, st.all_time_upload));
    // In the other states the rates, the fetched bytes and the peer counts keep the defaults of
    // TorrentStatus.
    if (out.state == TorrentState::Downloading || out.state == TorrentState::Finished) {
        // The engine's rates are bytes per second already.
        out.download_rate = st.download_payload_rate;
        out.upload_rate = st.upload_payload_rate;
        out.fetched_bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, st.total_payload_download));
        out.connected_peers = static_cast<std::uint32_t>(std::max(0, st.num_peers));
        out.known_peers = static_cast<std::uint32_t>(std::max(0, st.list_peers));
    }
    return out;
}

}  // namespace

TorrentResult<TorrentStatus> torrent_status(const TorrentSession& session, std::string_view ref, bool file_progress) {
    auto handle = lookup(session.impl(), ref);
    if (!handle) return tl::unexpected(handle.error());
    try {
        const lt::torrent_status st = handle->status();
        TorrentStatus out = status_of(st);
        if (file_progress && st.has_metadata) {
            for (std::int64_t bytes : handle->file_progress()) out.file_progress.push_back(static_cast<std::uint64_t>(bytes));
        }
        return out;
    } catch (const std::exception&) {
        // The torrent left the session meanwhile.
        return tl::unexpected(TorrentError::not_found());
    }
}

// Gives one result for each reference, in the same order. Each slot starts as not_found and only a
// match replaces it, so a malformed reference reads as not_found here, whereas torrent_status
// passes on the parse error.
std::vector<TorrentResult<TorrentStatus>> torrent_statuses(const TorrentSession& session, const std::vector<std::string>& refs) {
    auto& impl = session.impl();
    std::vector<TorrentResult<TorrentStatus>> out(refs.size(), tl::unexpected(TorrentError::not_found()));
    auto engine = impl.engine();
    if (!engine) return out;
    std::map<lt::sha1_hash, TorrentStatus> by_hash;
    try {
        // One question to the engine for every torrent.
        for (const lt::torrent_status& st : engine->get_torrent_status([](const lt::torrent_status&) { return true; }, {})) {
            by_hash.emplace(st.info_hashes.v1, status_of(st));
        }
    } catch (const std::exception&) {
        return out;
    }
    for (std::size_t i = 0; i < refs.size(); ++i) {
        auto parsed = parse_torrent_ref(refs[i]);
        if (!parsed) continue;
        std::optional<lt::sha1_hash> hash;
        if (const auto* id = std::get_if<std::uint64_t>(&*parsed)) {
            hash = impl.hash_of_id(*id);
        } else {
            hash = to_sha1(std::get<InfoHash>(*parsed));
        }
        if (!hash) continue;
        if (auto it = by_hash.find(*hash); it != by_hash.end()) out[i] = it->second;
    }
    return out;
}

void pause_torrent(const TorrentSession& session, std::string_view ref, Completion done) {
    auto& impl = session.impl();
    auto handle = lookup(impl, ref);
    if (!handle) return done(tl::unexpected(handle.error()));
    try {
        // The flag, not the state: a torrent with an error may be paused or not.
        if (handle->status().flags & lt::torrent_flags::paused) return done({});
    } catch (const std::exception& e) {
        return done(tl::unexpected(engine_error(e)));
    }
    wait_for(impl, handle->info_hashes().v1, until_alert<lt::torrent_paused_alert>(), std::move(done),
             [h = *handle]() mutable -> std::optional<TorrentResult<void>> {
                 try {
                     // A torrent managed by the engine's queue could be started again by it.
                     h.unset_flags(lt::torrent_flags::auto_managed);
                     h.pause();
                     // The engine answers in order: once it shows the flag, the pause is done.
                     // A torrent still starting up (checking its resume data) is paused without
                     // any notification, which this wait would miss.
                     if (h.status().flags & lt::torrent_flags::paused) return TorrentResult<void>{};
                     return std::nullopt;
                 } catch (const std::exception& e) {
                     return tl::unexpected(engine_error(e));
                 }
             });
}

// Chains two waits: the first ends when the torrent has left its start-up states, the second sends
// the resume and ends with the resumed alert. A torrent that is then not paused completes without
// a request, as no resumed alert can be expected for it.
void resume_torrent(const TorrentSession& session, std::string_view ref, Completion done) {
    auto& impl = session.impl();
    auto handle = lookup(impl, ref);
    if (!handle) return done(tl::unexpected(handle.error()));
    const lt::torrent_handle h = *handle;
    const lt::sha1_hash hash = h.info_hashes().v1;
    const auto started_up = [h]() -> std::optional<TorrentResult<void>> {
        try {
            if (state_of(h.status()) == TorrentState::Checking) return std::nullopt;
            return TorrentResult<void>{};
        } catch (const std::exception&) {
            return tl::unexpected(TorrentError::not_found());
        }
    };
    // impl is captured by reference: this completion runs from Impl's own drain or fail_waiters,
    // or directly within this call. A strong pointer would make the waiter table own the Impl that
    // holds it.
    auto start_if_paused = [&impl, h, hash, done = std::move(done)](TorrentResult<void> ready) mutable {
        if (!ready) return done(std::move(ready));
        try {
            if (state_of(h.status()) != TorrentState::Paused) return done({});
        } catch (const std::exception&) {
            return done(tl::unexpected(TorrentError::not_found()));
        }
        wait_for(impl, hash, until_alert<lt::torrent_resumed_alert>(), std::move(done),
                 [h]() mutable -> std::optional<TorrentResult<void>> {
                     try {
                         h.resume();
                         return std::nullopt;
                     } catch (const std::exception& e) {
                         return tl::unexpected(engine_error(e));
                     }
                 });
    };
    // Every notification about the torrent is a moment to look at its state again.
    wait_for(
        impl, hash,
        [started_up](const lt::alert& a) -> std::optional<TorrentResult<void>> {
            if (auto removed = ended_by_removal(a)) return removed;
            return started_up();
        },
        std::move(start_if_paused), started_up);
}

void delete_torrent(const TorrentSession& session, std::string_view ref, bool delete_files, Completion done) {
    auto& impl = session.impl();
    auto parsed = parse_torrent_ref(ref);
    if (!parsed) return done(tl::unexpected(parsed.error()));
    std::optional<lt::torrent_handle> handle = impl.find(*parsed);
    if (!handle) {
        if (const auto* id = std::get_if<std::uint64_t>(&*parsed)) {
            return done(tl::unexpected(TorrentError::other("torrent with id " + std::to_string(*id) + " did not exist")));
        }
        return done(tl::unexpected(TorrentError::other("no such torrent in db")));
    }
    const lt::sha1_hash hash = handle->info_hashes().v1;
    // Without file deletion the removed alert ends the wait. With it that alert is passed over,
    // since it says nothing about the files, and only the deleted or delete-failed alert counts.
    auto on_alert = [delete_files](const lt::alert& a) -> std::optional<TorrentResult<void>> {
        if (!delete_files) {
            if (lt::alert_cast<lt::torrent_removed_alert>(&a) != nullptr) return TorrentResult<void>{};
            return std::nullopt;
        }
        if (lt::alert_cast<lt::torrent_deleted_alert>(&a) != nullptr) return TorrentResult<void>{};
        if (const auto* failed = lt::alert_cast<lt::torrent_delete_failed_alert>(&a)) {
            return tl::unexpected(
                TorrentError::other("torrent deleted, but could not delete files: " + failed->error.message()));
        }
        return std::nullopt;
    };
    auto engine = impl.engine();
    if (!engine) return done(tl::unexpected(TorrentError::not_found()));
    // From here the id no longer resolves, though the engine may hold the torrent until its alert
    // comes; its hash still finds it.
    impl.forget(hash);
    // Once the torrent left the session (whatever became of its files), its store files go too.
    auto removed = [weak = impl.weak_from_this(), hash, done = std::move(done)](TorrentResult<void> result) {
        // The prefix is that of the delete-failed text above, where the torrent did leave and only
        // its files stayed; the two texts must change together. After other errors, such as a
        // stopped session, the store files are kept.
        const bool left = result || result.error().text.starts_with("torrent deleted");
        if (auto alive = weak.lock(); alive && left) {
            forget_stored_torrent(*alive, hash);
        }
        done(std::move(result));
    };
    wait_for(impl, hash, std::move(on_alert), std::move(removed),
             [engine, h = *handle, delete_files]() -> std::optional<TorrentResult<void>> {
                 try {
                     engine->remove_torrent(h, delete_files ? lt::session::delete_files : lt::remove_flags_t{});
                     return std::nullopt;
                 } catch (const std::exception& e) {
                     return tl::unexpected(engine_error(e));
                 }
             });
}

TorrentResult<void> set_in_order(const TorrentSession& session, std::string_view ref) {
    auto handle = lookup(session.impl(), ref);
    if (!handle) return tl::unexpected(handle.error());
    try {
        handle->set_flags(lt::torrent_flags::sequential_download);
        return {};
    } catch (const std::exception&) {
        return tl::unexpected(TorrentError::not_found());
    }
}

void stop_all(const TorrentSession& session, std::function<void()> done) {
    auto& impl = session.impl();
    std::shared_ptr<lt::session> engine;
    {
        std::lock_guard hold(impl.mutex);
        // Taking the pointer out under the lock lets one caller do the shutdown. A second call
        // finds null and just runs its own done.
        engine = std::move(impl.session);
    }
    if (!engine) return done();
    // A drain posted earlier finds no engine and returns without popping, so the alerts are left
    // for save_store_at_stop, which reads them itself.
    engine->set_alert_notify({});
    // The store keeps each torrent as the user left it, paused or running.
    write_store_entries(impl, *engine);
    // get_torrents copies the list under the engine's own lock and returns.
    for (lt::torrent_handle& h : engine->get_torrents()) {
        try {
            h.unset_flags(lt::torrent_flags::auto_managed);
            h.pause();
        } catch (const std::exception&) {
        }
    }
    save_store_at_stop(impl, *engine);
    // After abort() the session's own destructor no longer waits; the wait for the engine's
    // shutdown moves to the proxy's destructor.
    auto proxy = std::make_shared<lt::session_proxy>(engine->abort());
    impl.fail_waiters(TorrentError::other("the torrent session stopped"));
    // Destroying the proxy waits for the engine's threads: not on the caller's thread.
    std::thread([engine = std::move(engine), proxy = std::move(proxy), done = std::move(done)]() mutable {
        // The session goes first, then the proxy, whose destructor blocks until the engine has
        // ended; done must come after both.
        engine.reset();
        proxy.reset();
        done();
    }).detach();
}

// 0 means no limit and passes through; any other value is brought between kMinRateLimit and
// kMaxRateLimit, so a request of 1 gives kMinRateLimit. The upper bound is applied in 64 bits
// before the cast: 4294967296 cast first would become 0 and lift the limit.
std::uint32_t engine_rate_limit(std::uint64_t bytes_per_second) {
    if (bytes_per_second == 0) return 0;
    if (bytes_per_second < kMinRateLimit) return kMinRateLimit;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes_per_second, kMaxRateLimit));
}

void set_download_limit(const TorrentSession& session, std::uint64_t bytes_per_second) {
    set_limit(session, bytes_per_second, &TorrentSession::Impl::download_limit, lt::settings_pack::download_rate_limit);
}

void set_upload_limit(const TorrentSession& session, std::uint64_t bytes_per_second) {
    set_limit(session, bytes_per_second, &TorrentSession::Impl::upload_limit, lt::settings_pack::upload_rate_limit);
}

}  // namespace kestova::torrent
