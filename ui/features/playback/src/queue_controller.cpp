/*
 * Runs the play queue and keeps the media engine in step with it. A command publishes a changed
 * copy of the state and, when another entry is to play, calls load(), which finds a present file,
 * a start position and a source and opens it. After that the queue may be lengthened, and
 * prepareNext() tells the engine what follows. Engine snapshots come back through onSnapshot(),
 * which moves the queue on at an end, follows a move the engine made itself, or reopens a broken
 * stream. Other commands can run during a wait, so the coroutines check for staleness before they
 * go on.
 */
#include "kestova/playback/queue_controller.hpp"

#include <QtCore/QDebug>
#include <QtCore/QUrl>

#include <algorithm>
#include <numeric>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"

namespace kestova::playback {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------------
// The state and its pure rules

const QueueEntry* QueueState::current() const {
    const EntryRef e = at(position);
    return e.get();
}

EntryRef QueueState::currentRef() const { return at(position); }

// Goes from a place to an index to an entry: in order {2, 0} place 1 gives entries[0]. A place or
// an index out of range gives null, so callers may pass position -1 unchecked.
EntryRef QueueState::at(int place) const {
    if (place < 0 || place >= static_cast<int>(order.size())) return nullptr;
    const int index = order[static_cast<std::size_t>(place)];
    if (index < 0 || index >= static_cast<int>(entries.size())) return nullptr;
    return entries[static_cast<std::size_t>(index)];
}

// Differs from next_place(): repeat one is ignored, and under repeat all a single entry counts as
// its own successor.
bool QueueState::hasNext() const {
    if (position + 1 < static_cast<int>(order.size())) return true;
    return repeat == RepeatSetting::all && !order.empty();
}

bool QueueState::hasPrevious() const { return position > 0 || (repeat == RepeatSetting::all && !order.empty()); }

std::vector<EntryRef> QueueState::upcoming() const {
    std::vector<EntryRef> out;
    for (int p = position + 1; p < static_cast<int>(order.size()); ++p)
        if (EntryRef e = at(p)) out.push_back(std::move(e));
    return out;
}

// The place the engine may move to by itself. Repeat one has none, as the engine is set to repeat
// the item then. In an order of three, place 1 gives 2; place 2 gives 0 under repeat all and none
// under off. A single entry does not follow itself.
std::optional<int> next_place(const QueueState& s) {
    const int size = static_cast<int>(s.order.size());
    if (s.repeat == RepeatSetting::one) return std::nullopt;
    if (s.position + 1 < size) return s.position + 1;
    if (s.repeat == RepeatSetting::all && size > 1) return 0;
    return std::nullopt;
}

// Entries up to the position keep their places, so position stays right for the result. For order
// {0, 1, 2}, position 0 and indexes {3, 4}, next gives {0, 3, 4, 1, 2}, and otherwise {0, 1, 2, 3,
// 4}.
std::vector<int> order_with(const QueueState& s, const std::vector<int>& indexes, bool next) {
    std::vector<int> order = s.order;
    const auto at = next ? order.begin() + std::clamp(s.position + 1, 0, static_cast<int>(order.size())) : order.end();
    order.insert(at, indexes.begin(), indexes.end());
    return order;
}

namespace {
bool same_uri(const std::optional<MediaSource>& a, const MediaSource& b) { return a && a->uri == b.uri; }

// Shared constant entries let a state be copied without copying them, and let the coroutines below
// compare pointers to tell whether the very same entry is still current, even when another has
// equal contents.
std::vector<EntryRef> shared_entries(std::vector<QueueEntry> entries) {
    std::vector<EntryRef> out;
    out.reserve(entries.size());
    for (QueueEntry& e : entries) out.push_back(std::make_shared<const QueueEntry>(std::move(e)));
    return out;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Small providers

const state::NotifierProvider<SkippedMissingNotifier> skippedMissingProvider =
    state::NotifierProvider<SkippedMissingNotifier>().named("skippedMissing");

const state::Provider<PresenceCheck> presenceCheckProvider =
    state::Provider<PresenceCheck>([](state::Ref) -> PresenceCheck {
        return [](int64_t id) -> QCoro::Task<bool> {
            try {
                co_return co_await ui::CorvaLib::instance().api().healthCheck(id);
            } catch (...) {
                // A check that cannot run must not stop playback: the file counts as present.
                co_return true;
            }
        };
    }).named("presenceCheck");

const state::Provider<BpmLoader> bpmLoaderProvider =
    state::Provider<BpmLoader>([](state::Ref) -> BpmLoader {
        return [](QString path) -> QCoro::Task<std::optional<double>> {
            const std::string file = path.toStdString();
            co_return co_await ui::CorvaLib::instance().api().libraryBpm(file);
        };
    }).named("bpmLoader");

const state::FutureFamily<std::optional<double>, QString> trackBpmProvider =
    state::FutureFamily<std::optional<double>, QString>(
        [](state::Ref ref, const QString& uri) -> QCoro::Task<std::optional<double>> {
            const QUrl url(uri);
            // Only a file address has a local path to measure. Anything else, and a failed lookup,
            // gives no value rather than an error.
            if (url.scheme() != QLatin1String("file")) co_return std::nullopt;
            const BpmLoader load = ref.read(bpmLoaderProvider);
            try {
                co_return co_await load(url.toLocalFile());
            } catch (...) {
                co_return std::nullopt;
            }
        })
        .named("trackBpm");

// Empty until the preferences have loaded, and the callers differ in what that means: orderFor()
// then uses the smart shuffle, while prepareNext() and continueIfEnding() act as if gapless,
// crossfade and autoplay were off.
std::optional<app::PlaybackPrefs> loaded_playback_prefs(state::Container& container) {
    const auto& prefs = container.read(app::playbackPrefsProvider);
    if (!prefs || !prefs->loaded()) return std::nullopt;
    return prefs->value();
}

// ---------------------------------------------------------------------------------------------
// The controller
//
// Its coroutines are often started and dropped (snapshots, taps, preference changes), so the
// controller may be rebuilt or destroyed while one waits. After every await each checks `alive`
// (a copy of alive_ taken before the first) before it touches a member.

namespace {

// True after the flag was cleared and also after the object that held it went away; a waiting
// coroutine holds only the weak pointer and so does not keep the flag alive.
bool gone(const std::weak_ptr<bool>& alive) {
    const std::shared_ptr<bool> a = alive.lock();
    return !a || !*a;
}

}  // namespace

QueueController::QueueController() : random_(SeededRandom::fromDevice()) {}

QueueController::~QueueController() {
    if (alive_) *alive_ = false;
    snapshots_.cancel();
}

// May run again on the same object. The old flag is cleared before a new one is made, so
// coroutines and callbacks of the earlier build stop at their next check although this still
// points to a living controller.
QueueState QueueController::build(state::Ref ref) {
    if (alive_) *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = alive_;
    if (std::shared_ptr<MediaEngine> e = ref.read(mediaEngineProvider)) {
        snapshots_ = e->snapshots();
        snapshots_.listen([this, alive](const PlaybackSnapshot& s) {
            if (auto a = alive.lock(); a && *a) onSnapshot(s);
        });
    }
    // Every change of the preferences prepares again (crossfade length, gapless).
    if (const auto& prefs = ref.read(app::playbackPrefsProvider)) {
        // The handler found here is wrapped, not replaced, and is called first. Once this build is
        // over, the check of alive leaves only that forwarding.
        auto earlier = prefs->onChanged;
        prefs->onChanged = [this, alive, earlier](const app::PlaybackPrefs& p) {
            if (earlier) earlier(p);
            if (auto a = alive.lock(); a && *a) run_logged(prepareNext(), QStringLiteral("queue: preparing the next entry"));
        };
    }
    ref.onDispose([this, alive] {
        if (auto a = alive.lock()) *a = false;
        snapshots_.cancel();
    });
    return QueueState{};
}

std::shared_ptr<MediaEngine> QueueController::engine() const { return ref().read(mediaEngineProvider); }

std::optional<app::PlaybackPrefs> QueueController::prefs() const { return loaded_playback_prefs(ref().container()); }

bool QueueController::djOwns() const { return ref().read(djAudioOwnerProvider) != nullptr; }

// Gives the order for a new list or a shuffle change. first is an index into entries, not a place,
// and must be valid, since the plain shuffle inserts it at the front unchecked.
std::vector<int> QueueController::orderFor(const std::vector<EntryRef>& entries, int first, bool shuffle) {
    const int count = static_cast<int>(entries.size());
    if (!shuffle) {
        std::vector<int> order(static_cast<std::size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        return order;
    }
    const std::optional<app::PlaybackPrefs> p = prefs();
    if (!p || p->smartShuffle)
        return smartShuffleOrder(entries, first, ref().read(clockProvider)->now(), random_, ref().read(tasteProvider));
    std::vector<int> rest;
    for (int i = 0; i < count; ++i)
        if (i != first) rest.push_back(i);
    fisher_yates(rest, random_);
    rest.insert(rest.begin(), first);
    return rest;
}

// Opens the current entry; callers publish the position first. The DJ session gives up the audio
// before anything else, because prepareNext() and endOfEntry() do nothing while it owns it. Any
// wait may let another command in, so the work ends when a newer load, another current entry or a
// rebuild has made it stale.
QCoro::Task<void> QueueController::load(LoadArgs args) {
    const std::weak_ptr<bool> alive = alive_;
    // A newer load ends this one after any of its waits, also when both load the same entry.
    const uint64_t mine = ++loads_;
    // A new chain of loads: earlier skips of missing files do not count against this one.
    missingSkips_ = 0;
    co_await ref().notifier(djAudioOwnerProvider).release();
    if (gone(alive) || loads_ != mine) co_return;
    EntryRef entry;
    std::shared_ptr<MediaEngine> e;
    for (;;) {
        entry = state().currentRef();
        e = engine();
        if (!entry || !e) co_return;
        if (!entry->libraryId) break;
        const PresenceCheck present = ref().read(presenceCheckProvider);
        const bool here = co_await present(*entry->libraryId);
        if (gone(alive) || loads_ != mine || state().currentRef() != entry) co_return;
        if (here) break;
        const QueueState& s = state();
        const int size = static_cast<int>(s.order.size());
        // Skipping goes forward only and does not wrap, also under repeat all. If all three
        // entries of an order are missing, places 0 and 1 are skipped and place 2 is left to the
        // engine.
        const bool canSkip = missingSkips_ < size && s.position + 1 < size;
        ref().notifier(skippedMissingProvider).publish(SkippedMissing{entry, canSkip});
        if (!canSkip) break;  // the engine reports its failure to open it
        ++missingSkips_;
        QueueState next = s;
        ++next.position;
        setState(std::move(next));
        // A source and a start position passed in belong to the entry just skipped, not to the one
        // after it.
        args.resolved.reset();
        args.startAt.reset();
    }
    missingSkips_ = 0;
    std::shared_ptr<PlaybackMemory> memory = ref().read(playbackMemoryProvider);
    std::optional<microseconds> start = args.startAt;
    if (!start && !args.fromStart) {
        start = co_await memory->startFor(entry);
        if (gone(alive) || loads_ != mine || state().currentRef() != entry) co_return;
    }
    co_await memory->started(entry, args.skipped);
    if (gone(alive) || loads_ != mine || state().currentRef() != entry) co_return;
    // watchOnline() reopens one video id once; a new load allows that again and must not inherit
    // the position of an earlier entry.
    reopenedVideoId_.reset();
    lastOnlinePosition_ = 0us;
    std::optional<MediaSource> source;
    if (args.resolved) {
        ref().notifier(onlinePlaybackProvider).clear();
        source = std::move(args.resolved);
    } else if (!entry->isOnline()) {
        ref().notifier(onlinePlaybackProvider).clear();
        source = entry->source;
    } else {
        // Finding the source can take a while, so what the engine still holds is stopped first and
        // does not sound on meanwhile.
        if (e->current().source) {
            co_await e->stop();
            if (gone(alive) || loads_ != mine || state().currentRef() != entry) co_return;
        }
        source = co_await resolveOnline(entry, false, true);
        if (gone(alive) || loads_ != mine || state().currentRef() != entry || !source) co_return;
    }
    // pause() stores the number of the newest load. Pausing during load 7 sets pausedThrough_ to
    // 7, so 7 > 7 fails and the entry opens paused; load 8 plays again.
    co_await e->open(std::move(*source), mine > pausedThrough_, start);
    if (gone(alive) || loads_ != mine || state().currentRef() != entry) co_return;
    // Lengthens the queue before preparing, so that a last entry already has a follower to
    // prepare.
    co_await continueIfEnding();
    if (gone(alive)) co_return;
    co_await prepareNext();
}

QCoro::Task<void> QueueController::advance(bool skipped) {
    QueueState s = state();
    const int size = static_cast<int>(s.order.size());
    if (size == 0) co_return;
    if (s.position + 1 < size) {
        ++s.position;
    } else if (s.repeat == RepeatSetting::all) {
        s.position = 0;
    } else {
        co_return;
    }
    setState(std::move(s));
    LoadArgs args;
    args.skipped = skipped;
    co_await load(std::move(args));
}

// Tells the engine what to join to the current entry, or that nothing is to be joined. It runs
// again after changes to the order, the repeat mode or the preferences, as these can change the
// answer. A candidate is dropped as soon as one test fails; the queue then moves on through
// endOfEntry() and load().
QCoro::Task<void> QueueController::prepareNext() {
    const std::weak_ptr<bool> alive = alive_;
    if (djOwns()) co_return;
    std::shared_ptr<MediaEngine> e = engine();
    const EntryRef current = state().currentRef();
    if (!e || !current) co_return;
    const std::optional<app::PlaybackPrefs> p = prefs();
    const int crossSecs = e->capabilities().has(EngineCapabilities::crossfade) && p ? p->crossfadeSecs : 0;
    const bool gapless = p && p->gapless;
    const bool wanted = gapless || crossSecs > 0;
    const std::optional<int> place = next_place(state());
    EntryRef candidate = place ? state().at(*place) : nullptr;
    if (!wanted && candidate && candidate->isOnline())
        run_logged(
            [](QueueController* self, EntryRef c, std::weak_ptr<bool> alive) -> QCoro::Task<void> {
                // Everything comes in as a parameter, which lives in the coroutine's frame.
                // Captures would live in the lambda object, which is gone at the end of the
                // statement while the coroutine may still wait.
                if (auto a = alive.lock(); a && *a) co_await self->resolveOnline(c, false, false);
            }(this, candidate, alive_),
            QStringLiteral("queue: resolving ahead"));
    // A sleep timer set to the end of the entry needs the engine to stop there, so that
    // endOfEntry() gets to run.
    if (!wanted || !place || ref().read(sleepTimerProvider).atEndOfTrack) candidate.reset();
    // follow() knows a move of the engine by its new address; the same address twice in a row
    // would go unseen.
    if (candidate && candidate->source.uri == current->source.uri) candidate.reset();
    std::optional<MediaSource> source;
    if (candidate) {
        // A prepared source carries no start position, so an entry with a remembered one is left
        // to load(), which opens it there.
        const std::shared_ptr<PlaybackMemory> memory = ref().read(playbackMemoryProvider);
        const std::optional<microseconds> resume = co_await memory->startFor(candidate);
        if (gone(alive)) co_return;
        if (resume) candidate.reset();
    }
    if (candidate && candidate->libraryId) {
        const PresenceCheck present = ref().read(presenceCheckProvider);
        const bool here = co_await present(*candidate->libraryId);
        if (gone(alive)) co_return;
        if (!here) candidate.reset();
    }
    if (candidate) {
        if (candidate->isOnline()) {
            source = co_await resolveOnline(candidate, false, false);
            if (gone(alive)) co_return;
            if (!source) candidate.reset();
        } else {
            source = candidate->source;
        }
    }
    // The waits above may have outlasted the entry this was computed for; its follower must not be
    // joined to another one.
    if (state().currentRef() != current) co_return;
    const microseconds crossfade =
        candidate && !current->isVideo && !candidate->isVideo ? microseconds(std::chrono::seconds(crossSecs)) : 0us;
    if (!candidate) source.reset();
    // Zero fade without gapless covers a video in the pair as well: even a source found above is
    // withheld, and endOfEntry() moves the queue.
    if (crossfade == 0us && !gapless) {
        co_await e->prepareNext(std::nullopt);
    } else {
        co_await e->prepareNext(std::move(source), crossfade);
    }
}

// A task started here runs up to its first wait before the next line, so endOfEntry() may already
// have moved the queue when follow() and watchOnline() compare addresses with the current entry.
// The catch keeps a failure from reaching the stream that calls this.
void QueueController::onSnapshot(const PlaybackSnapshot& s) {
    try {
        if (s.status == PlaybackStatus::ended) run_logged(endOfEntry(), QStringLiteral("queue: end of an entry"));
        run_logged(follow(s), QStringLiteral("queue: following the engine"));
        watchOnline(s);
    } catch (...) {
        qWarning("queue: a snapshot failed: %s", qPrintable(state::error_text(std::current_exception())));
    }
}

QCoro::Task<void> QueueController::endOfEntry() {
    if (djOwns()) co_return;
    if (ref().read(sleepTimerProvider).atEndOfTrack) {
        ref().notifier(sleepTimerProvider).cancel();
        co_return;
    }
    // Under repeat one the engine repeats the item itself, see cycleRepeat(), so the queue must
    // not move.
    if (state().repeat != RepeatSetting::one && state().hasNext()) co_await advance(false);
}

QCoro::Task<void> QueueController::follow(PlaybackSnapshot s) {
    // Only the engine's move to another item counts: snapshots of the item it plays still (while a
    // load waits before opening) never move the queue.
    const std::optional<QUrl> before = std::exchange(engineItem_, s.source ? std::optional<QUrl>(s.source->uri) : std::nullopt);
    // engineItem_ was updated by the exchange above, also when this returns, so repeated snapshots
    // of one item get past here only the first time.
    if (!s.source || before == s.source->uri) co_return;
    const EntryRef current = state().currentRef();
    if (!current || current->source.uri == s.source->uri) co_return;
    // The engine went on by itself to the entry that follows: whatever prepared it (the note of the
    // prepared entry may have been replaced meanwhile), the queue follows what plays.
    const std::optional<int> place = next_place(state());
    EntryRef entry = place ? state().at(*place) : nullptr;
    if (!entry || entry->source.uri != s.source->uri) co_return;
    QueueState next = state();
    next.position = *place;
    setState(std::move(next));
    const std::weak_ptr<bool> alive = alive_;
    // The rest is the end of load() without the opening, as the engine plays the entry already.
    const std::shared_ptr<PlaybackMemory> memory = ref().read(playbackMemoryProvider);
    co_await memory->started(entry, false);
    if (gone(alive) || state().currentRef() != entry) co_return;
    co_await continueIfEnding();
    if (gone(alive)) co_return;
    co_await prepareNext();
}

QCoro::Task<void> QueueController::playAll(std::vector<QueueEntry> entries, int start, bool inOrder, bool fromStart) {
    if (entries.empty()) co_return;
    QueueState next = state();
    const int count = static_cast<int>(entries.size());
    start = std::clamp(start, 0, count - 1);
    next.entries = shared_entries(std::move(entries));
    next.order = orderFor(next.entries, start, next.shuffle && !inOrder);
    next.position = static_cast<int>(std::find(next.order.begin(), next.order.end(), start) - next.order.begin());
    setState(std::move(next));
    LoadArgs args;
    args.fromStart = fromStart;
    co_await load(std::move(args));
}

QCoro::Task<void> QueueController::enqueue(std::vector<QueueEntry> entries, bool next) {
    if (entries.empty()) co_return;
    if (!state().current()) {
        co_await playAll(std::move(entries), 0, true);
        co_return;
    }
    QueueState s = state();
    std::vector<int> indexes;
    for (EntryRef& e : shared_entries(std::move(entries))) {
        // New entries go to the end of entries, so the indexes already in the order stay valid;
        // with five entries the first new index is 5. Where they play is decided by order_with()
        // alone.
        indexes.push_back(static_cast<int>(s.entries.size()));
        s.entries.push_back(std::move(e));
    }
    s.order = order_with(s, indexes, next);
    setState(std::move(s));
    co_await prepareNext();
}

QCoro::Task<void> QueueController::next() {
    if (std::shared_ptr<DjAudioOwner> dj = ref().read(djAudioOwnerProvider)) {
        co_await dj->next();
        co_return;
    }
    co_await advance(true);
}

QCoro::Task<void> QueueController::reload() {
    if (!state().currentRef()) co_return;
    LoadArgs args;  // named: a temporary in the co_await's full-expression is destroyed twice (g++ 12)
    co_await load(std::move(args));
}

QCoro::Task<void> QueueController::previous() {
    if (djOwns()) co_return;
    std::shared_ptr<MediaEngine> e = engine();
    QueueState s = state();
    const int size = static_cast<int>(s.order.size());
    if (!e || size == 0) co_return;
    // At 3.5 seconds this restarts the entry, at 2 seconds it goes back a place. Place 0 goes back
    // only under repeat all, and then to the last place.
    if (e->current().position > 3s || !s.hasPrevious()) {
        co_await e->seek(0us);
        co_return;
    }
    s.position = s.position > 0 ? s.position - 1 : size - 1;
    setState(std::move(s));
    LoadArgs args;
    co_await load(std::move(args));
}

QCoro::Task<void> QueueController::togglePlay() {
    if (std::shared_ptr<DjAudioOwner> dj = ref().read(djAudioOwnerProvider)) {
        co_await dj->toggleSession();
        co_return;
    }
    std::shared_ptr<MediaEngine> e = engine();
    if (!e) co_return;
    const PlaybackSnapshot s = e->current();
    const QueueEntry* entry = state().current();
    // What the engine holds is paused or resumed, with one exception: for an online entry it must
    // be that entry's address and not have ended. Otherwise the entry goes through load() again,
    // from its start.
    if (s.source && (!entry || !entry->isOnline() ||
                     (s.source->uri == entry->source.uri && s.status != PlaybackStatus::ended))) {
        if (s.status == PlaybackStatus::playing) {
            co_await e->pause();
        } else {
            co_await e->play();
        }
        co_return;
    }
    if (!entry) co_return;
    LoadArgs args;
    args.fromStart = true;
    co_await load(std::move(args));
}

QCoro::Task<void> QueueController::pause() {
    pausedThrough_ = loads_;
    std::shared_ptr<MediaEngine> e = engine();
    if (!e) co_return;
    const std::weak_ptr<bool> alive = alive_;
    co_await e->pause();
    if (gone(alive)) co_return;
    // In its first second an entry may sit in a gapless seam: opened while the end of the one
    // before still sounds, it reads a position below zero, and stays there once paused; an entry
    // still loading may not tell its pause. Either is opened again, paused at its start.
    const PlaybackSnapshot s = e->current();
    // A position of -0.2 or 0.4 seconds is opened again at 0; from one second on, the pause alone
    // is enough.
    if (s.source && s.status != PlaybackStatus::error && s.status != PlaybackStatus::ended &&
        s.position < std::chrono::seconds(1))
        co_await e->open(*s.source, false, 0us);
}

QCoro::Task<void> QueueController::cycleRepeat() {
    QueueState s = state();
    switch (s.repeat) {
    case RepeatSetting::off: s.repeat = RepeatSetting::all; break;
    case RepeatSetting::all: s.repeat = RepeatSetting::one; break;
    case RepeatSetting::one: s.repeat = RepeatSetting::off; break;
    }
    // The engine is told of repeat one only. Repeat all concerns the order, and advance() and
    // next_place() carry it out.
    const RepeatSetting engineMode = s.repeat == RepeatSetting::one ? RepeatSetting::one : RepeatSetting::off;
    setState(std::move(s));
    const std::weak_ptr<bool> alive = alive_;
    if (std::shared_ptr<MediaEngine> e = engine()) co_await e->setRepeatMode(engineMode);
    if (gone(alive)) co_return;
    co_await prepareNext();
}

QCoro::Task<void> QueueController::toggleShuffle() {
    QueueState s = state();
    s.shuffle = !s.shuffle;
    if (!s.order.empty()) {
        const int current = s.current() ? s.order[static_cast<std::size_t>(s.position)] : 0;
        s.order = orderFor(s.entries, current, s.shuffle);
        const auto at = std::find(s.order.begin(), s.order.end(), current);
        s.position = at == s.order.end() ? -1 : static_cast<int>(at - s.order.begin());
    }
    const bool hadOrder = !s.order.empty();
    setState(std::move(s));
    if (hadOrder) run_logged(prepareNext(), QStringLiteral("queue: preparing the next entry"));
    co_return;
}

QCoro::Task<void> QueueController::playUpcoming(int index) {
    QueueState s = state();
    // index counts from the entry after the current one: at position 2, index 0 is place 3.
    // Entries jumped over stay in the order, behind the new position.
    const int place = s.position + index + 1;
    if (index < 0 || place >= static_cast<int>(s.order.size())) co_return;
    s.position = place;
    setState(std::move(s));
    LoadArgs args;
    args.skipped = true;
    co_await load(std::move(args));
}

void QueueController::moveUpcoming(int from, int to) {
    QueueState s = state();
    const int base = s.position + 1;
    if (from < 0 || base + from >= static_cast<int>(s.order.size())) return;
    const int index = s.order[static_cast<std::size_t>(base + from)];
    // Taken out first, so to is a place in the shortened list: upcoming {5, 6, 7} with from 0 and
    // to 2 becomes {6, 7} and then {6, 7, 5}. The clamp keeps the entry behind the current one and
    // inside the order.
    s.order.erase(s.order.begin() + base + from);
    const int at = std::clamp(base + to, base, static_cast<int>(s.order.size()));
    s.order.insert(s.order.begin() + at, index);
    setState(std::move(s));
    run_logged(prepareNext(), QStringLiteral("queue: preparing the next entry"));
}

void QueueController::removeUpcoming(int index) {
    QueueState s = state();
    const int place = s.position + index + 1;
    if (index < 0 || place >= static_cast<int>(s.order.size())) return;
    s.order.erase(s.order.begin() + place);
    setState(std::move(s));
    run_logged(prepareNext(), QStringLiteral("queue: preparing the next entry"));
}

void QueueController::clearUpcoming() {
    QueueState s = state();
    if (s.position < 0) return;
    // Keeps the places up to the current one: five at position 1 become two. The minimum stops
    // resize from growing the order, which would add zeros and with them entry 0.
    s.order.resize(std::min(s.order.size(), static_cast<std::size_t>(s.position + 1)));
    setState(std::move(s));
    run_logged(prepareNext(), QStringLiteral("queue: preparing the next entry"));
}

void QueueController::markFavorite(int64_t libraryId, bool favorite) {
    QueueState s = state();
    bool changed = false;
    for (EntryRef& e : s.entries) {
        if (e->libraryId != libraryId || e->favorite == favorite) continue;
        QueueEntry copy = *e;
        copy.favorite = favorite;
        // Copies of earlier states may share the object, so a changed copy takes its slot instead
        // of an edit in place.
        e = std::make_shared<const QueueEntry>(std::move(copy));
        changed = true;
    }
    if (changed) setState(std::move(s));
}

// ---------------------------------------------------------------------------------------------
// Continuation and radio

QCoro::Task<std::vector<api::LibraryItem>> QueueController::closeTracks(std::vector<TrackKey> keys, int count,
                                                                        std::set<int64_t> exclude) {
    const std::weak_ptr<bool> alive = alive_;
    try {
        std::shared_ptr<LibraryApi> library = ref().read(libraryApiProvider);
        const api::LibraryPage page = co_await library->tracks(3000, 0);
        if (gone(alive)) co_return std::vector<api::LibraryItem>{};
        co_await ref().notifier(tasteProvider).loaded();
        if (gone(alive)) co_return std::vector<api::LibraryItem>{};
        const Taste taste = ref().read(tasteProvider);
        const QDateTime now = ref().read(clockProvider)->now();
        co_return radioPicks(count, exclude, page.items, now, random_, keys, taste);
    } catch (...) {
        // The caller gets an empty list, as when nothing is close, and leaves the queue alone in
        // both cases.
        qWarning("queue: no similar tracks: %s", qPrintable(state::error_text(std::current_exception())));
        co_return std::vector<api::LibraryItem>{};
    }
}

QCoro::Task<void> QueueController::continueIfEnding() {
    // load() and follow() can both get here; a second run during the wait would append a second
    // batch.
    if (continuing_) co_return;
    const std::optional<app::PlaybackPrefs> p = prefs();
    if (!p || !p->autoplay) co_return;
    const QueueState s = state();
    const EntryRef current = s.currentRef();
    if (s.repeat != RepeatSetting::off || !current || !current->isLibraryAudio()) co_return;
    // Goes on with at most one entry left: in an order of five, position 3 leaves 5 - 3 - 1 = 1,
    // while position 2 leaves 2 and returns.
    if (static_cast<int>(s.order.size()) - s.position - 1 > 1) co_return;
    continuing_ = true;
    const std::weak_ptr<bool> alive = alive_;
    // Clears the flag on every way out, exceptions included. It looks at alive first, because the
    // flag is a member and the controller may be gone; alive is declared earlier and so outlives
    // clear.
    struct Clear {
        bool& flag;
        const std::weak_ptr<bool>& alive;
        ~Clear() {
            if (!gone(alive)) flag = false;
        }
    } clear{continuing_, alive};
    std::vector<TrackKey> keys = queueSeeds(s);
    std::set<int64_t> exclude;
    for (const EntryRef& e : s.entries)
        if (e->libraryId) exclude.insert(*e->libraryId);
    const std::vector<api::LibraryItem> picks = co_await closeTracks(std::move(keys), 10, std::move(exclude));
    if (gone(alive) || picks.empty() || state().currentRef() != current) co_return;
    // Read anew, since the queue may have changed during the wait; the new indexes must follow the
    // entries it has now.
    QueueState next = state();
    for (const api::LibraryItem& item : picks) {
        next.order.push_back(static_cast<int>(next.entries.size()));
        next.entries.push_back(std::make_shared<const QueueEntry>(queue_entry_of(item, std::nullopt)));
    }
    setState(std::move(next));
}

QCoro::Task<int> QueueController::startRadio(QueueEntry entry, QString unknownArtist) {
    if (!entry.libraryId) co_return 0;
    std::vector<TrackKey> keys{TrackKey::ofEntry(entry)};
    std::set<int64_t> exclude{*entry.libraryId};
    const std::weak_ptr<bool> alive = alive_;
    const std::vector<api::LibraryItem> picks = co_await closeTracks(std::move(keys), 25, std::move(exclude));
    if (gone(alive) || picks.empty()) co_return 0;
    std::vector<QueueEntry> entries;
    for (const api::LibraryItem& item : picks) entries.push_back(queue_entry_of(item, unknownArtist));
    const int count = static_cast<int>(picks.size());
    const EntryRef current = state().currentRef();
    // When the seed is the current entry it goes on sounding: only the queue around it is
    // replaced, and load() is not called. With 25 picks there are 26 entries, in order 0 to 25 at
    // position 0. Otherwise the seed is put in front and the whole list starts, in order even with
    // shuffle on.
    if (current && current->libraryId == entry.libraryId) {
        QueueState s = state();
        s.entries = {current};
        for (EntryRef& e : shared_entries(std::move(entries))) s.entries.push_back(std::move(e));
        s.order.resize(s.entries.size());
        std::iota(s.order.begin(), s.order.end(), 0);
        s.position = 0;
        setState(std::move(s));
        co_await prepareNext();
    } else {
        entries.insert(entries.begin(), std::move(entry));
        co_await playAll(std::move(entries), 0, true);
    }
    co_return count;
}

// ---------------------------------------------------------------------------------------------
// Online entries

QCoro::Task<std::optional<MediaSource>> QueueController::resolveOnline(EntryRef entry, bool fresh, bool report) {
    // Returns the source to play, or nothing after a failure; errors from resolving are not thrown
    // on. With report set, for an entry being loaded or reopened, progress and failure go to
    // onlinePlaybackProvider. Without it, for a coming entry, nothing is published.
    const std::weak_ptr<bool> alive = alive_;
    if (report) ref().notifier(onlinePlaybackProvider).resolving(entry);
    std::shared_ptr<OnlineStreams> streams = ref().read(onlineStreamsProvider);
    const QString id = entry->onlineVideoId.value_or(QString());
    std::exception_ptr failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
        failure = nullptr;
        try {
            MediaSource source = co_await streams->resolve(entry->source, id, fresh, !report, entry->isVideo);
            if (gone(alive)) co_return std::nullopt;
            if (report) ref().notifier(onlinePlaybackProvider).done(entry);
            co_return source;
        } catch (...) {
            failure = std::current_exception();
        }
        if (gone(alive)) co_return std::nullopt;
        const bool slow = OnlineFailure::of(failure).kind() == OnlineFailureKind::slow;
        // One more attempt only for a time-out of the entry being loaded.
        if (attempt > 0 || !slow || !report || state().currentRef() != entry) break;
    }
    if (report) ref().notifier(onlinePlaybackProvider).failed(entry, OnlineFailure::of(failure));
    co_return std::nullopt;
}

void QueueController::watchOnline(const PlaybackSnapshot& s) {
    const EntryRef entry = state().currentRef();
    if (!entry || !entry->isOnline() || !same_uri(s.source, entry->source)) return;
    if (s.status == PlaybackStatus::playing && s.position > 0us) {
        lastOnlinePosition_ = s.position;
        return;
    }
    if (s.status != PlaybackStatus::error || reopenedVideoId_ == entry->onlineVideoId) return;
    // The engine's length comes before the entry's own. For 200 seconds, a break at 197 or later
    // is taken as the end; a length of 0 is unknown and skips that test.
    const microseconds length = s.duration > 0us ? s.duration : entry->duration.value_or(0us);
    if (length > 0us && lastOnlinePosition_ >= length - 3s) return;  // it broke off at its end
    // Set before the task starts, so further error snapshots of this video do not start another
    // one.
    reopenedVideoId_ = entry->onlineVideoId;
    run_logged(reopenOnline(entry, lastOnlinePosition_), QStringLiteral("queue: reopening a stream"));
}

QCoro::Task<void> QueueController::reopenOnline(EntryRef entry, microseconds position) {
    const std::weak_ptr<bool> alive = alive_;
    std::optional<MediaSource> source = co_await resolveOnline(entry, true, true);
    if (gone(alive)) co_return;
    std::shared_ptr<MediaEngine> e = engine();
    if (!source || !e || state().currentRef() != entry) co_return;
    std::optional<microseconds> at;
    if (position > 0us) at = position;
    co_await e->open(std::move(*source), true, at);
    if (gone(alive)) co_return;
    co_await prepareNext();
}

// Swaps the current entry for another and keeps its place in the order. An online replacement is
// resolved before the queue changes, so the old entry can play on until the new one is ready to
// open.
QCoro::Task<void> QueueController::replaceCurrent(QueueEntry replacement, std::optional<microseconds> startAt) {
    if (state().position < 0) {
        std::vector<QueueEntry> alone{std::move(replacement)};
        co_await playAll(std::move(alone));
        co_return;
    }
    const std::weak_ptr<bool> alive = alive_;
    const EntryRef before = state().currentRef();
    auto entry = std::make_shared<const QueueEntry>(std::move(replacement));
    std::optional<MediaSource> resolved;
    if (entry->isOnline()) {
        try {
            std::shared_ptr<OnlineStreams> streams = ref().read(onlineStreamsProvider);
            resolved = co_await streams->resolve(entry->source, *entry->onlineVideoId, false, false, entry->isVideo);
        } catch (...) {
            // Not the end: load() then resolves the entry itself and reports a failure.
            resolved.reset();
        }
        if (gone(alive) || state().currentRef() != before) co_return;
    }
    std::shared_ptr<MediaEngine> e = engine();
    if (resolved && e && before) {
        const PlaybackSnapshot s = e->current();
        // Continues where the old entry has got to by now, which overrides the caller's start,
        // provided the engine still holds the old entry.
        if (same_uri(s.source, before->source) && s.position > 0us) startAt = s.position;
    }
    QueueState s = state();
    if (s.position >= 0 && s.position < static_cast<int>(s.order.size()))
        s.entries[static_cast<std::size_t>(s.order[static_cast<std::size_t>(s.position)])] = entry;
    setState(std::move(s));
    LoadArgs args;
    args.startAt = startAt;
    args.resolved = std::move(resolved);
    co_await load(std::move(args));
}

const state::NotifierProvider<QueueController> queueProvider =
    state::NotifierProvider<QueueController>().named("queue");

}  // namespace kestova::playback
