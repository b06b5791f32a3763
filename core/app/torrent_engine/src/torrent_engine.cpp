// The session slot, the pending previews, the torrent calls and the sharing watcher.
#include "kestova/torrent_engine/torrent_engine.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <mutex>

#include "kestova/library/indexer.hpp"
#include "kestova/torrent/metadata.hpp"
#include "kestova/torrent/session.hpp"
#include "kestova/torrent/session_store.hpp"
#include "kestova/torrent/tracker_filter.hpp"
#include "settings_access.hpp"

namespace kestova::torrent_engine {

// Keeps at most one torrent session in a process-wide slot and runs the calls that use it.
// Enabling loads the stored records, starts the session, gives a record to each torrent that lacks
// one and arms a watcher that pauses torrents once their sharing rule is met. A preview lists a
// torrent and holds the result in memory under its hash; starting it turns that entry into a
// folder, a session torrent and a stored record. Calls that change the session or the records hold
// the operations mutex throughout, so their read, change and save steps do not interleave.
SessionState::~SessionState() = default;

namespace {

namespace fs = std::filesystem;
using torrent::TorrentSession;

// A previewed torrent, until it is started or forgotten.
struct PendingTorrent {
    std::string name;
    std::string hash;
    std::vector<torrent::ListedFile> files;  // padding files included, flagged
    std::string metadata;
    std::vector<std::string> peers;
};

// Lock order: operations first, then slot_mutex or pending_mutex, with config_mutex innermost. The
// slot and pending mutexes are not held together, and operations is not taken while one of the
// others is held; a new call has to keep to this or two threads can wait on each other.
struct Engine {
    std::atomic<bool> closed{false};  // shut down: no session starts again
    std::mutex operations;
    std::mutex slot_mutex;
    // Null while no session runs. Callers copy it through running(), so the state object outlives
    // a stop that empties the slot while they still use it.
    std::shared_ptr<SessionState> slot;
    std::mutex pending_mutex;
    // Keyed by hash, so previewing the same torrent again replaces its entry. An entry goes when
    // its torrent has started, when the session stops, or when the map is full.
    std::map<std::string, PendingTorrent> pending;
    std::mutex config_mutex;
    TorrentTuning tuning;
    DownloadFolderSource folder_source;
};

// Never destroyed: the watcher and the engine's drains may still run while the process exits.
Engine& engine() {
    static Engine* e = new Engine;
    return *e;
}

// Answers a copy, so that a caller works with one consistent set of values and holds config_mutex
// only while copying.
TorrentTuning tuning() {
    std::lock_guard hold(engine().config_mutex);
    return engine().tuning;
}

std::shared_ptr<SessionState> running() {
    std::lock_guard hold(engine().slot_mutex);
    return engine().slot;
}

tl::unexpected<Error> code(const char* text) { return fail(std::string(text)); }

// Runs one of the session's asynchronous operations and waits for its end.
torrent::TorrentResult<void> wait_for(const std::function<void(torrent::Completion)>& start) {
    // Shared with the callback, so that the promise lives until set_value has returned, even if
    // the waiter has already gone on and left this function. The wait below has no time limit.
    auto promise = std::make_shared<std::promise<torrent::TorrentResult<void>>>();
    auto answer = promise->get_future();
    start([promise](torrent::TorrentResult<void> r) { promise->set_value(std::move(r)); });
    return answer.get();
}

void stop_and_wait(const TorrentSession& session) {
    auto promise = std::make_shared<std::promise<void>>();
    auto stopped = promise->get_future();
    torrent::stop_all(session, [promise] { promise->set_value(); });
    stopped.wait();
}

torrent::TorrentResult<void> pause(const TorrentSession& s, const std::string& hash) {
    return wait_for([&](torrent::Completion done) { torrent::pause_torrent(s, hash, std::move(done)); });
}
torrent::TorrentResult<void> resume(const TorrentSession& s, const std::string& hash) {
    return wait_for([&](torrent::Completion done) { torrent::resume_torrent(s, hash, std::move(done)); });
}
torrent::TorrentResult<void> remove_keeping_files(const TorrentSession& s, const std::string& hash) {
    return wait_for([&](torrent::Completion done) { torrent::delete_torrent(s, hash, false, std::move(done)); });
}

// The tuning's clock wins when one is set, and its value is passed on as it is. The system clock
// is cut to whole seconds and held at zero or above.
std::int64_t now_seconds(const TorrentTuning& t) {
    if (t.now_seconds) return t.now_seconds();
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

// Either half of the rule ends the sharing, and a zero switches its half off; with both zero it
// goes on without end. With ratio 2 and 1000 total bytes, 1999 uploaded bytes go on and 2000 end
// it. A total of 0 bytes leaves the ratio out, because 0 >= ratio * 0 would hold at once.
bool sharing_ends(const Sharing& rule, const torrent::TorrentStatus& st, std::int64_t now, std::int64_t finished) {
    std::int64_t elapsed = 0;
    // The finish time comes from a stored record, so the difference may not fit in 64 bits. With
    // now 5 and finished INT64_MIN it overflows and becomes INT64_MAX, which meets any hour limit;
    // an overflow the other way becomes INT64_MIN, which meets none.
    if (__builtin_sub_overflow(now, finished, &elapsed)) elapsed = now > finished ? INT64_MAX : INT64_MIN;
    // Widened before multiplying, since 2,000,000 hours are 7,200,000,000 seconds, more than 32
    // bits hold.
    const bool time_met = rule.hours > 0 && elapsed >= static_cast<std::int64_t>(rule.hours) * 3600;
    if (rule.ratio > 0 && st.total_bytes != 0) {
        return static_cast<double>(st.bytes_uploaded) >= rule.ratio * static_cast<double>(st.total_bytes) || time_met;
    }
    return time_met;
}

// One watcher pass over `state`'s session, under the operations lock.
void pass_over(const SessionState& state) {
    // Held for the whole pass, the waits for each pause included, so that a start or a remove
    // cannot save records between this pass's load and its save.
    std::lock_guard ops(engine().operations);
    const Sharing rule = load_sharing();
    const std::int64_t now = now_seconds(tuning());
    auto records = load_torrent_records();
    if (!records) return;
    bool changed = false;
    bool paused = false;
    for (Record& r : *records) {
        auto st = torrent::torrent_status(*state.session, r.hash);
        // A torrent the session cannot report on, or one in another state, keeps the finish time
        // it has and is not paused here.
        if (!st || st->state != torrent::TorrentState::Finished) continue;
        // The finish time is that of the first pass that sees the torrent finished, so it can lag
        // the real end by about one interval. On that pass the elapsed time is 0 and only the
        // ratio can end the sharing. Later passes keep the stored time.
        if (!r.finishedAt) {
            r.finishedAt = now;
            changed = true;
        }
        if (!sharing_ends(rule, *st, now, *r.finishedAt)) continue;
        if (!pause(*state.session, r.hash)) return;
        paused = true;
    }
    // A failed save is not reported: the stored record then still has no finish time, and the next
    // pass that finds the torrent finished sets one.
    if (changed) (void)save_torrent_records(*records);
    if (paused) torrent::save_session_store(*state.session);
}

// Every sharing interval while the slot holds `state`: a pass on a blocking thread of the
// indexer's runtime. A stop, or a stop and a new enable, retires it at its next wake-up.
void schedule_watcher(std::shared_ptr<SessionState> state) {
    // Copied out first, because the same call moves `state` into the lambda; reading
    // state->runtime there could meet a pointer already emptied. The inner lambda does the same
    // for the same reason.
    auto runtime = state->runtime;
    library::post_after(*runtime, tuning().sharing_interval, [state = std::move(state)]() mutable {
        auto runtime = state->runtime;
        library::post_blocking(*runtime, [state = std::move(state)]() mutable {
            // Compares the pointers, not just whether a session runs: after a stop and a new
            // enable the slot holds another state with its own watcher, and the old chain would
            // otherwise go on beside it.
            if (running() != state) return;
            pass_over(*state);
            // Armed again only after the pass has ended, so one chain never has two passes at
            // once. The interval is read from the tuning each time, so a change counts from the
            // next arming.
            schedule_watcher(std::move(state));
        });
    });
}

// The words that torrents_list puts in a row. It uses a further one, "inactive", for a record
// without a status.
const char* state_word(torrent::TorrentState s) {
    switch (s) {
        case torrent::TorrentState::Checking: return "checking";
        case torrent::TorrentState::Downloading: return "downloading";
        case torrent::TorrentState::Finished: return "finished";
        case torrent::TorrentState::Paused: return "paused";
        case torrent::TorrentState::Error: return "error";
    }
    return "error";
}

// The first folder "<hash>-<n>" that can be made inside `parent`.
std::optional<fs::path> fresh_folder(const fs::path& parent, const std::string& hash) {
    for (int n = 0; n < kFolderAttempts; ++n) {
        fs::path candidate = parent / (hash + "-" + std::to_string(n));
        std::error_code ec;
        // Making the folder is itself the test: create_directory answers false for one that
        // exists, so an earlier download's folder is never reused. If "<hash>-0" is there,
        // "<hash>-1" is tried. An error also moves on to the next number, and `parent` must exist,
        // since only one level is made.
        if (fs::create_directory(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

// Stops the running session, if any, and keeps any other from starting.
void close_engine() {
    Engine& e = engine();
    // Set before slot_mutex is taken. torrents_enable reads it while holding that mutex, so it
    // either sees the flag and refuses, or fills the slot first and has its session taken out and
    // stopped below.
    e.closed = true;
    std::shared_ptr<SessionState> state;
    {
        std::lock_guard slot(e.slot_mutex);
        state = std::move(e.slot);
        e.slot.reset();
    }
    // Waits after slot_mutex is released, so that running() answers null at once instead of
    // blocking until the session has ended.
    if (state) stop_and_wait(*state->session);
}

// At exit the engine's threads must end before the handlers of the libraries below it (the
// TLS library frees its locks in one) run: exit handlers run in the reverse order of their
// registration, and this one is registered after the first session made those libraries
// register theirs. It takes no operations lock, which a call cut off by the exit may hold.
void close_at_exit() {
    static std::once_flag once;
    // Each successful enable comes through here, and a process may enable many times; the flag
    // keeps it to one registration.
    std::call_once(once, [] { std::atexit(close_engine); });
}

// Only the exact stored text "false" counts as off. A failed read, a missing value or other text
// leaves discovery to the tuning.
bool discovery_stored_off() {
    auto stored = read_torrent_setting(kDiscoveryKey);
    return stored && *stored && **stored == "false";
}

// The records last set aside, as far as each still tells its hash.
std::vector<Record> records_set_aside() {
    std::vector<Record> out;
    auto text = read_torrent_setting(kRecordsAsideKey);
    if (!text || !*text) return out;
    auto split = split_records(**text);
    if (!split) return out;
    for (const std::string& item : split->unreadable) {
        if (auto r = aside_record(item)) out.push_back(std::move(*r));
    }
    // The readable records go last on purpose: adopt_unrecorded goes through the whole list
    // without stopping at a match, so for a hash found twice the later entry gives both fields.
    for (Record& r : split->records) out.push_back(std::move(r));
    return out;
}

// Torrents the store brought back without a record (restored paused, so that nothing runs
// unseen): given one, so that the list shows them and the remove action reaches them. A record
// set aside for the same torrent still gives its sequential setting and finish time.
Status adopt_unrecorded(const TorrentSession& session, std::vector<Record>& records) {
    bool added = false;
    std::optional<std::vector<Record>> aside;
    for (const torrent::SessionTorrent& t : torrent::session_torrents(session)) {
        // `records` grows inside the loop, so a hash listed twice by the session is still adopted
        // once.
        if (std::any_of(records.begin(), records.end(), [&](const Record& r) { return r.hash == t.hash; })) continue;
        Record adopted{t.hash, t.name.empty() ? t.hash : t.name, t.save_path, false, std::nullopt};
        // Read at most once, and only when some torrent has no record; the usual enable skips it.
        if (!aside) aside = records_set_aside();
        for (const Record& r : *aside) {
            if (r.hash != t.hash) continue;
            adopted.sequential = r.sequential;
            adopted.finishedAt = r.finishedAt;
        }
        records.push_back(std::move(adopted));
        added = true;
    }
    if (!added) return {};
    return save_torrent_records(records);
}

}  // namespace

void records_read() {
    std::function<void()> hook;
    {
        std::lock_guard hold(engine().config_mutex);
        // Copied and then called without the lock: a hook that set the tuning would otherwise lock
        // config_mutex twice on one thread.
        hook = engine().tuning.records_read;
    }
    if (hook) hook();
}

namespace {

}  // namespace

// A running session keeps the listen and discovery options it was started with; those count from
// the next enable. The clock, the list limit and the watcher's interval are read at each use.
void set_torrent_tuning(TorrentTuning t) {
    std::lock_guard hold(engine().config_mutex);
    engine().tuning = std::move(t);
}

void set_download_folder_source(DownloadFolderSource source) {
    std::lock_guard hold(engine().config_mutex);
    engine().folder_source = std::move(source);
}

// The answer can be out of date as soon as it is given. A caller that must not lose the session to
// a stop takes the operations lock first, as torrents_action does.
Result<std::shared_ptr<SessionState>> require_session() {
    auto state = running();
    if (!state) return code("torrent_disabled");
    return state;
}

Status torrents_enable(const std::string& data_folder) {
    const fs::path torrents = fs::path(data_folder) / "torrents";
    auto handle = library::indexer_handle();
    if (!handle) return tl::unexpected(std::move(handle.error()));
    Engine& e = engine();
    std::lock_guard ops(e.operations);
    // Held until the slot is filled or the enable has failed, so running() waits for the outcome
    // instead of answering null halfway.
    std::lock_guard slot(e.slot_mutex);
    if (e.closed) return code("torrent_disabled");
    // Enabling twice succeeds without doing anything, even with another data folder.
    if (e.slot) return {};
    // Records and limits are read before the session starts, so a failure here leaves nothing to
    // stop.
    auto records = load_torrent_records();
    if (!records) return tl::unexpected(std::move(records.error()));
    auto limits = load_limits();
    if (!limits) return tl::unexpected(std::move(limits.error()));

    const TorrentTuning t = tuning();
    torrent::SessionOptions options;
    options.torrents_folder = torrents;
    // Captures its own copy of the runtime pointer, because `handle` ends with this call while the
    // session goes on posting.
    options.post = [runtime = handle->runtime](std::function<void()> f) { library::post_to_runtime(*runtime, std::move(f)); };
    options.reach_out = t.reach_out && !discovery_stored_off();
    // Engaged even without records, so that the session gets an empty set and not a missing one.
    // It names the torrents that have a record, which sets them apart from those adopt_unrecorded
    // takes in.
    options.known.emplace();
    for (const Record& r : *records) options.known->insert(r.hash);
    options.listen_interfaces = t.listen_interfaces;
    options.micro_transport = t.micro_transport;
    auto started = torrent::start_session(options);
    if (!started) return code("torrent");
    close_at_exit();

    auto state = std::make_shared<SessionState>();
    state->session = std::move(*started);
    state->session_folder = torrents / "session";
    state->runtime = handle->runtime;
    // The session is not in the slot yet, so no other call could stop it; each failure from here
    // on has to do so itself.
    if (auto adopted = adopt_unrecorded(*state->session, *records); !adopted) {
        stop_and_wait(*state->session);
        return adopted;
    }
    for (const Record& r : *records) {
        // A record may outlive its torrent in the session. Such a record is passed over, so that
        // it does not make the whole enable fail.
        if (!r.sequential || !torrent::torrent_exists(*state->session, r.hash)) continue;
        if (!torrent::set_in_order(*state->session, r.hash)) {
            stop_and_wait(*state->session);
            return code("torrent");
        }
    }
    torrent::set_download_limit(*state->session, (*limits)[0]);
    torrent::set_upload_limit(*state->session, (*limits)[1]);
    // Filled only when every step has succeeded, so a failed enable leaves the slot empty and can
    // be tried again. Copied, since the watcher needs the state too.
    e.slot = state;
    schedule_watcher(std::move(state));
    return {};
}

Status stop_torrent_session() {
    auto handle = library::indexer_handle();
    if (!handle) return tl::unexpected(std::move(handle.error()));
    Engine& e = engine();
    std::lock_guard ops(e.operations);
    {
        // Kept during the wait, unlike in close_engine: a concurrent running() returns only once
        // the session has stopped.
        std::lock_guard slot(e.slot_mutex);
        std::shared_ptr<SessionState> state = std::move(e.slot);
        e.slot.reset();
        if (state) stop_and_wait(*state->session);
    }
    // Previews end with the session that listed them. One still being listed cannot slip in
    // afterwards, because torrents_preview compares the sessions before it stores its entry.
    std::lock_guard pending(e.pending_mutex);
    e.pending.clear();
    return {};
}

Status shutdown_torrent_engine() {
    auto handle = library::indexer_handle();
    Engine& e = engine();
    {
        std::lock_guard ops(e.operations);
        close_engine();
    }
    {
        std::lock_guard pending(e.pending_mutex);
        e.pending.clear();
    }
    // The missing indexer is reported only now, after the session has been stopped and the engine
    // closed; the shutdown itself does not depend on it.
    if (!handle) return tl::unexpected(std::move(handle.error()));
    return {};
}

Result<api::TorrentPreview> torrents_preview(const std::optional<std::string>& magnet, const std::optional<std::string>& file) {
    auto handle = library::indexer_handle();
    if (!handle) return tl::unexpected(std::move(handle.error()));
    auto state = running();
    if (!state) return code("torrent_disabled");

    std::string source;
    const bool is_magnet = magnet.has_value();
    // The magnet wins when both are given, and with neither the answer is the same as for a bad
    // link.
    if (magnet) {
        auto accepted = torrent::accept_magnet(*magnet);
        if (!accepted) return code("torrent_link");
        source = torrent::filter_magnet_trackers(*accepted, state->refuse_udp);
    } else if (file) {
        auto bytes = torrent::read_torrent_file(fs::path(*file));
        if (!bytes) return code("torrent");
        source = torrent::filter_announce(*bytes, state->refuse_udp).value_or(*bytes);
    } else {
        return code("torrent_link");
    }
    // Listing can take as long as the tuning's list limit, so it runs without the operations lock;
    // other calls go on meanwhile, a stop among them.
    auto listed = torrent::list_torrent(*state->session, source, is_magnet, tuning().list_limit);
    if (!listed) return code("torrent");

    api::TorrentPreview preview;
    preview.hash = torrent::to_hex(listed->hash);
    preview.name = listed->name.value_or(preview.hash);
    for (std::size_t i = 0; i < listed->files.size(); ++i) {
        const auto& f = listed->files[i];
        // The index is the position in the full list, padding included, because torrents_start
        // takes its selection in those numbers. For a file, a padding file and another file, the
        // preview shows 0 and 2.
        if (!f.padding) preview.files.push_back({static_cast<std::uint32_t>(i), f.path, f.size});
    }
    PendingTorrent entry{preview.name, preview.hash, std::move(listed->files), std::move(listed->metadata),
                         std::move(listed->peers)};

    Engine& e = engine();
    std::lock_guard ops(e.operations);
    // The session may have been stopped or replaced during the listing. Checked under the
    // operations lock, so that it cannot change between here and the insert.
    if (running() != state) return code("torrent_session_changed");
    std::lock_guard pending(e.pending_mutex);
    // A full map is emptied as a whole, even if this hash is already in it. Starting one of the
    // dropped previews then answers "torrent_expired".
    if (e.pending.size() >= kPendingCapacity) e.pending.clear();
    e.pending.insert_or_assign(preview.hash, std::move(entry));
    return preview;
}

Status torrents_start(const std::string& hash, const std::vector<std::uint32_t>& selected, bool sequential) {
    const std::vector<std::uint64_t> wide(selected.begin(), selected.end());
    DownloadFolderSource source;
    {
        std::lock_guard hold(engine().config_mutex);
        // Copied out and called after the lock is released, and before the operations lock is
        // taken, so a slow source holds up no other call.
        source = engine().folder_source;
    }
    if (!source) return fail("downloads not started");
    auto download_folder = source();
    if (!download_folder) return tl::unexpected(std::move(download_folder.error()));
    auto handle = library::indexer_handle();
    if (!handle) return tl::unexpected(std::move(handle.error()));

    Engine& e = engine();
    std::lock_guard ops(e.operations);
    auto state = running();
    if (!state) return code("torrent_disabled");
    PendingTorrent entry;
    {
        std::lock_guard pending(e.pending_mutex);
        auto it = e.pending.find(hash);
        if (it == e.pending.end()) return code("torrent_expired");
        // Copied, not moved, so that a start that fails later leaves the preview in place for
        // another try.
        entry = it->second;
    }
    std::vector<bool> padding;
    for (const auto& f : entry.files) padding.push_back(f.padding);
    if (auto chosen = check_file_selection(padding, wide); !chosen) return chosen;
    auto records = load_torrent_records();
    if (!records) return tl::unexpected(std::move(records.error()));
    for (const Record& r : *records) {
        if (r.hash == hash) return code("torrent_duplicate");
    }

    const fs::path torrents = *download_folder / "Torrents";
    std::error_code ec;
    fs::create_directories(torrents, ec);
    if (ec) return code("torrent");
    auto folder = fresh_folder(torrents, hash);
    if (!folder) return code("torrent");

    if (!torrent::check_torrent_bytes(entry.metadata)) return code("torrent");
    auto expected = torrent::info_hash_hex(entry.metadata);
    if (!expected) return code("torrent");
    std::string bytes = torrent::filter_announce(entry.metadata, state->refuse_udp).value_or(entry.metadata);
    auto added = torrent::add_torrent(*state->session, {std::move(bytes), wide, *folder, entry.peers});
    // The expected hash comes from the metadata as it was listed, before the trackers were
    // filtered, so this also checks that the filtering left the torrent's identity alone.
    if (!added || *added != *expected) return code("torrent");

    records->push_back(Record{hash, entry.name, folder->string(), sequential, std::nullopt});
    // The record is saved before the torrent is resumed. If that fails, the torrent leaves the
    // session again and the session store is rewritten; otherwise the next enable would find it
    // there without a record and adopt it.
    if (auto saved = save_torrent_records(*records); !saved) {
        (void)remove_keeping_files(*state->session, hash);
        torrent::save_session_store(*state->session);
        return saved;
    }
    if (sequential && !torrent::set_in_order(*state->session, hash)) return code("torrent");
    if (!resume(*state->session, hash)) return code("torrent");
    std::lock_guard pending(e.pending_mutex);
    // Dropped only after the resume, the last step that can fail.
    e.pending.erase(hash);
    return {};
}

Result<api::TorrentSnapshot> torrents_list() {
    auto handle = library::indexer_handle();
    if (!handle) return tl::unexpected(std::move(handle.error()));
    auto state = running();
    // Read without the operations lock; a value that needs setting aside is read again under
    // it, so that the rewrite cannot drop a record that a concurrent call has just saved.
    Result<std::vector<Record>> records = std::vector<Record>{};
    auto stored = read_stored_records();
    if (!stored) return tl::unexpected(std::move(stored.error()));
    // The usual case needs no lock: the value could be split and each record read. With nothing
    // stored, neither branch runs and the list stays empty.
    if (*stored && (*stored)->split && (*stored)->split->unreadable.empty()) {
        records = std::move((*stored)->split->records);
    } else if (*stored) {
        std::lock_guard ops(engine().operations);
        records = load_torrent_records();
    }
    if (!records) return tl::unexpected(std::move(records.error()));
    api::TorrentSnapshot snapshot;
    snapshot.running = state != nullptr;
    std::vector<std::string> hashes;
    for (const Record& r : *records) hashes.push_back(r.hash);
    std::vector<torrent::TorrentResult<torrent::TorrentStatus>> statuses;
    // Asked for in the order of the records, so that index i means the same torrent in both lists.
    // Without a session the list stays empty and every row keeps "inactive" with its default
    // numbers.
    if (state) statuses = torrent::torrent_statuses(*state->session, hashes);
    snapshot.torrents.reserve(records->size());
    for (std::size_t i = 0; i < records->size(); ++i) {
        Record& r = (*records)[i];
        api::TorrentRow row;
        row.hash = std::move(r.hash);
        row.name = std::move(r.name);
        row.folder = std::move(r.folder);
        row.state = "inactive";
        if (i < statuses.size() && statuses[i]) {
            const torrent::TorrentStatus& st = *statuses[i];
            row.state = state_word(st.state);
            row.doneBytes = st.bytes_done;
            row.totalBytes = st.total_bytes;
            row.uploadedBytes = st.bytes_uploaded;
            row.downloadRate = st.download_rate;
            row.uploadRate = st.upload_rate;
            row.peers = st.connected_peers;
        }
        snapshot.torrents.push_back(std::move(row));
    }
    const Sharing rule = load_sharing();
    snapshot.ratio = rule.ratio;
    snapshot.hours = rule.hours;
    // The limits are the session's own, not the stored ones; without a session the snapshot keeps
    // its defaults.
    if (state) {
        snapshot.downloadLimit = state->session->download_limit();
        snapshot.uploadLimit = state->session->upload_limit();
    }
    return snapshot;
}

Status torrents_action(const std::string& hash, const std::string& action) {
    auto handle = library::indexer_handle();
    if (!handle) return tl::unexpected(std::move(handle.error()));
    std::lock_guard ops(engine().operations);
    auto records = load_torrent_records();
    if (!records) return tl::unexpected(std::move(records.error()));
    // Checked before the session, so an unknown hash answers "torrent" even while torrents are
    // disabled.
    if (std::none_of(records->begin(), records->end(), [&](const Record& r) { return r.hash == hash; })) {
        return code("torrent");
    }
    auto state = require_session();
    if (!state) return tl::unexpected(std::move(state.error()));
    const TorrentSession& session = *(*state)->session;
    if (action == "pause" || action == "resume") {
        if (!(action == "pause" ? pause(session, hash) : resume(session, hash))) return code("torrent");
        torrent::save_session_store(session);
        return {};
    }
    if (action != "remove") return code("torrent");
    // A record whose torrent the session no longer has can still be removed; only the record is
    // left to drop.
    if (torrent::torrent_exists(session, hash)) {
        if (!remove_keeping_files(session, hash)) return code("torrent");
        torrent::save_session_store(session);
    }
    // The record goes last. If its save fails, the row stays in the list and a second remove can
    // finish the work; in the other order, a torrent left behind would be adopted again at the
    // next enable.
    std::erase_if(*records, [&](const Record& r) { return r.hash == hash; });
    return save_torrent_records(*records);
}

Status torrents_limits(std::uint64_t download, std::uint64_t upload) {
    if (download > kMaxLimit || upload > kMaxLimit) return code("torrent");
    auto handle = library::indexer_handle();
    if (!handle) return tl::unexpected(std::move(handle.error()));
    std::lock_guard ops(engine().operations);
    auto state = require_session();
    if (!state) return tl::unexpected(std::move(state.error()));
    // Stored as the engine holds them, so that the stored, the listed and the applied limits agree.
    download = torrent::engine_rate_limit(download);
    upload = torrent::engine_rate_limit(upload);
    // Stored before they are applied, so a failed save leaves the session's limits as they were.
    if (auto stored = store_limits(download, upload); !stored) return stored;
    torrent::set_download_limit(*(*state)->session, download);
    torrent::set_upload_limit(*(*state)->session, upload);
    return {};
}

Status torrents_sharing(double ratio, std::uint32_t hours) {
    // The finite test is needed for NaN, which compares false both with 0 and with the maximum and
    // would pass the range checks.
    if (!std::isfinite(ratio) || ratio < 0 || ratio > kMaxRatio || hours > kMaxHours) return code("torrent");
    // Needs no session: the watcher loads the rule at the start of each pass, so a change counts
    // from the next one.
    return store_sharing(Sharing{ratio, hours});
}

// Runs one pass on the calling thread without waiting for the interval, and does nothing when no
// session runs.
void sharing_pass() {
    if (auto state = running()) pass_over(*state);
}

}  // namespace kestova::torrent_engine
