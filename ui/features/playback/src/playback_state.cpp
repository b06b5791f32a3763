/*
 * Applies queue commands to the media engine and holds the providers through which other code
 * reaches the engine, the DJ session and the latest snapshot. A command copies the queue state,
 * changes the copy, publishes it with setState() and then has loadCurrent() load the entry that
 * the new position names; shuffle and repeat changes stop after the publishing. Order is a list of
 * indexes into entries, and position is a place in that order, not an index of an entry. While a
 * DJ session owns the audio, togglePlay() and next() pass to it and previous() does nothing.
 */
#include "kestova/playback/playback_state.hpp"

#include <QtCore/QDebug>

#include <algorithm>
#include <numeric>
#include <random>

namespace kestova::playback {

MediaSource MediaSource::file(QString path, QString title) {
    MediaSource s;
    s.filePath = std::move(path);
    s.title = std::move(title);
    return s;
}

int64_t QueueEntry::seed() const {
    if (libraryId) return *libraryId;
    // FNV-1a over the UTF-16 units: the same title gives the same placeholder in every run.
    uint64_t h = 14695981039346656037ull;
    for (const QChar c : title) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    // Clearing the top bit keeps the result at zero or above when it becomes signed. An empty
    // title skips the loop and gives the start value without that bit.
    return static_cast<int64_t>(h & 0x7fffffffffffffffull);
}

QString repeat_name(RepeatSetting repeat) {
    switch (repeat) {
    case RepeatSetting::off: return QStringLiteral("off");
    case RepeatSetting::one: return QStringLiteral("one");
    case RepeatSetting::all: return QStringLiteral("all");
    }
    return QStringLiteral("off");
}

// Takes two lookups: with order {2, 0, 1} and position 1 the result is entries[0]. Null when
// either number is out of range, as with position -1. The pointer reaches into this state's own
// entries, so it ends with them.
const QueueEntry* QueueState::current() const {
    if (position < 0 || position >= static_cast<int>(order.size())) return nullptr;
    const int index = order[static_cast<std::size_t>(position)];
    if (index < 0 || index >= static_cast<int>(entries.size())) return nullptr;
    return &entries[static_cast<std::size_t>(index)];
}

// Under repeat all the last place has a next one too, since next() wraps to place 0; a single
// entry then follows itself.
bool QueueState::hasNext() const {
    if (position + 1 < static_cast<int>(order.size())) return true;
    return repeat == RepeatSetting::all && !order.empty();
}

// ---------------------------------------------------------------------------------------------

const state::Provider<std::shared_ptr<MediaEngine>> mediaEngineProvider =
    state::Provider<std::shared_ptr<MediaEngine>>([](state::Ref) { return std::shared_ptr<MediaEngine>(); })
        .named("mediaEngine");

const state::Provider<std::shared_ptr<DjAudioOwner>> djAudioOwnerProvider =
    state::Provider<std::shared_ptr<DjAudioOwner>>([](state::Ref) { return std::shared_ptr<DjAudioOwner>(); })
        .named("djAudioOwner");

const state::StreamProvider<PlaybackSnapshot> playbackProvider =
    state::StreamProvider<PlaybackSnapshot>([](state::Ref ref) {
        // Watched, not read, so that the stream is made again when the engine changes.
        const std::shared_ptr<MediaEngine>& engine = ref.watch(mediaEngineProvider);
        if (engine) return engine->snapshots();
        return state::Stream<PlaybackSnapshot>::pipe().first;  // no engine: nothing ever comes
    }).named("playback");

namespace {
PlaybackSnapshot snapshot_of(const state::AsyncValue<PlaybackSnapshot>& latest,
                             const std::shared_ptr<MediaEngine>& engine) {
    // Until the stream has delivered its first value the engine is asked directly; without an
    // engine a default snapshot stands in.
    if (const PlaybackSnapshot* s = latest.value()) return *s;
    if (engine) return engine->snapshot();
    return PlaybackSnapshot{};
}
}  // namespace

PlaybackSnapshot currentSnapshot(const state::Ref& ref) {
    const auto& latest = ref.watch(playbackProvider);
    return snapshot_of(latest, ref.watch(mediaEngineProvider));
}

PlaybackSnapshot currentSnapshot(state::Container& container) {
    const auto latest = container.read(playbackProvider);
    return snapshot_of(latest, container.read(mediaEngineProvider));
}

// ---------------------------------------------------------------------------------------------

namespace {

// A shuffled order that starts with `first` (the entry that plays now).
std::vector<int> shuffled_order(int count, int first) {
    // With count 4 and first 2, rest is {0, 1, 3}; shuffled to {3, 0, 1} it gives {2, 3, 0, 1}. A
    // first of -1 excludes nothing and is not put in front, so the result still holds each index
    // once.
    std::vector<int> rest;
    for (int i = 0; i < count; ++i)
        if (i != first) rest.push_back(i);
    static std::mt19937 random{std::random_device{}()};
    std::shuffle(rest.begin(), rest.end(), random);
    std::vector<int> order;
    if (first >= 0 && first < count) order.push_back(first);
    order.insert(order.end(), rest.begin(), rest.end());
    return order;
}

std::vector<int> plain_order(int count) {
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

}  // namespace

QueueState QueueController::build(state::Ref) { return QueueState{}; }

std::shared_ptr<MediaEngine> QueueController::engine() { return ref().read(mediaEngineProvider); }

// Works on state(), so a caller publishes the new position before calling it. No entry or no
// engine ends it quietly.
QCoro::Task<void> QueueController::loadCurrent(bool fromStart) {
    const QueueEntry* entry = state().current();
    std::shared_ptr<MediaEngine> e = engine();
    if (!entry || !e) co_return;
    // The queue may be replaced while the load waits, and the pointer would then dangle; the
    // engine gets a copy of its own.
    QueueEntry copy = *entry;
    co_await e->load(std::move(copy), fromStart);
}

QCoro::Task<void> QueueController::playAll(std::vector<QueueEntry> entries, int start, bool inOrder,
                                           bool fromStart) {
    if (entries.empty()) co_return;
    QueueState next = state();
    const int count = static_cast<int>(entries.size());
    start = std::clamp(start, 0, count - 1);
    next.entries = std::move(entries);
    if (next.shuffle && !inOrder) {
        next.order = shuffled_order(count, start);
        next.position = 0;
    } else {
        next.order = plain_order(count);
        next.position = start;
    }
    setState(std::move(next));
    co_await loadCurrent(fromStart);
}

QCoro::Task<void> QueueController::togglePlay() {
    if (std::shared_ptr<DjAudioOwner> dj = ref().read(djAudioOwnerProvider)) {
        co_await dj->toggleSession();
        co_return;
    }
    std::shared_ptr<MediaEngine> e = engine();
    if (!e) co_return;
    if (e->loadedSource()) {
        if (e->snapshot().status == PlaybackStatus::playing) {
            co_await e->pause();
        } else {
            co_await e->play();
        }
        co_return;
    }
    co_await loadCurrent(true);
}

QCoro::Task<void> QueueController::next() {
    if (std::shared_ptr<DjAudioOwner> dj = ref().read(djAudioOwnerProvider)) {
        co_await dj->next();
        co_return;
    }
    QueueState s = state();
    const int size = static_cast<int>(s.order.size());
    if (size == 0) co_return;
    // In an order of three, place 2 has no successor: repeat all goes to place 0, and the other
    // settings return without a change. Repeat one does not hold this command back; it moves on
    // like off.
    if (s.position + 1 < size) {
        ++s.position;
    } else if (s.repeat == RepeatSetting::all) {
        s.position = 0;
    } else {
        co_return;
    }
    setState(std::move(s));
    co_await loadCurrent(false);
}

QCoro::Task<void> QueueController::previous() {
    if (ref().read(djAudioOwnerProvider)) co_return;
    std::shared_ptr<MediaEngine> e = engine();
    QueueState s = state();
    const int size = static_cast<int>(s.order.size());
    if (!e || size == 0) co_return;
    const bool hasPrevious = s.position > 0 || s.repeat == RepeatSetting::all;
    if (e->snapshot().position > std::chrono::seconds(3) || !hasPrevious) {
        co_await e->seek(microseconds(0));
        co_return;
    }
    // Place 0 gets here only under repeat all and wraps to the last place, 4 in an order of five.
    s.position = s.position > 0 ? s.position - 1 : size - 1;
    setState(std::move(s));
    co_await loadCurrent(false);
}

QCoro::Task<void> QueueController::toggleShuffle() {
    QueueState s = state();
    s.shuffle = !s.shuffle;
    if (!s.order.empty()) {
        // The index of the entry is kept, not its place, because the places are about to change.
        // Position 1 in {2, 0, 1} is index 0, which the plain order holds at place 0. With nothing
        // current, -1 is not found below and position becomes -1.
        const int current = s.current() ? s.order[static_cast<std::size_t>(s.position)] : -1;
        const int count = static_cast<int>(s.entries.size());
        s.order = s.shuffle ? shuffled_order(count, current) : plain_order(count);
        const auto at = std::find(s.order.begin(), s.order.end(), current);
        s.position = at == s.order.end() ? -1 : static_cast<int>(at - s.order.begin());
    }
    setState(std::move(s));
    co_return;
}

QCoro::Task<void> QueueController::cycleRepeat() {
    QueueState s = state();
    switch (s.repeat) {
    case RepeatSetting::off: s.repeat = RepeatSetting::all; break;
    case RepeatSetting::all: s.repeat = RepeatSetting::one; break;
    case RepeatSetting::one: s.repeat = RepeatSetting::off; break;
    }
    setState(std::move(s));
    co_return;
}

QCoro::Task<void> QueueController::reloadCurrent() { co_await loadCurrent(false); }

const state::NotifierProvider<QueueController> queueProvider =
    state::NotifierProvider<QueueController>().named("queue");

const state::FutureFamily<std::optional<double>, QString> trackBpmProvider =
    state::FutureFamily<std::optional<double>, QString>(
        [](state::Ref, const QString&) -> QCoro::Task<std::optional<double>> { co_return std::nullopt; })
        .named("trackBpm");

// ---------------------------------------------------------------------------------------------

void CoverOrigin::capture(const QString& key, std::optional<QRectF> rect) { rects_[key] = rect; }

std::optional<QRectF> CoverOrigin::rectOf(const QString& key) const {
    auto it = rects_.find(key);
    return it == rects_.end() ? std::nullopt : it->second;
}

const state::Provider<std::shared_ptr<CoverOrigin>> coverOriginProvider =
    state::Provider<std::shared_ptr<CoverOrigin>>([](state::Ref) { return std::make_shared<CoverOrigin>(); })
        .named("coverOrigin");

bool opensVideoPage(const state::Ref&, const QueueEntry& entry) { return entry.video; }

MiniState MiniController::build(state::Ref) { return MiniState{}; }

QCoro::Task<void> MiniController::enter() {
    if (state().compact) co_return;
    qInfo("playback: the mini player is not available in this build");
}

QCoro::Task<void> MiniController::toggle() {
    if (!state().compact) {
        co_await enter();
        co_return;
    }
    MiniState s = state();
    s.compact = false;
    setState(s);
}

const state::NotifierProvider<MiniController> miniPlayerProvider =
    state::NotifierProvider<MiniController>().named("miniPlayer");

// Returns the volume to set and changes none itself. An audible 0.7 is remembered and answered
// with 0; a muted volume then gives 0.7 back. If the remembered volume is itself muted, full
// volume is returned, so that unmuting can be heard.
double MuteController::toggle(double current) noexcept {
    if (!muted(current)) {
        remembered_ = current;
        return 0.0;
    }
    return muted(remembered_) ? 1.0 : remembered_;
}

const state::Provider<std::shared_ptr<MuteController>> muteProvider =
    state::Provider<std::shared_ptr<MuteController>>([](state::Ref) { return std::make_shared<MuteController>(); })
        .named("mute");

namespace {
// Owns the task in its frame until it ends and turns an exception into a warning, since nobody
// awaits the result.
QCoro::Task<void> logged(QCoro::Task<void> task, QString what) {
    try {
        co_await task;
    } catch (...) {
        qWarning("%s failed: %s", qPrintable(what), qPrintable(state::error_text(std::current_exception())));
    }
}
}  // namespace

// A QCoro task starts at once and runs on after its Task object is dropped, so ignoring the result
// here does not stop the work.
void run_logged(QCoro::Task<void> task, QString what) { logged(std::move(task), std::move(what)); }

}  // namespace kestova::playback

namespace kestova::playback {
namespace {
// The frame reads these two by name: whether the window is the compact mini player, and whether a
// DJ session owns the audio (a non-null value while it does).
const bool kExposed = [] {
    // Runs while the program's static objects are built. Both providers are defined higher up in
    // this file, which puts their construction first; this block has to stay below them.
    state::exposeToQml(QStringLiteral("miniPlayer"), miniPlayerProvider, [](const MiniState& s) {
        return QVariant(QVariantMap{{QStringLiteral("compact"), s.compact},
                                    {QStringLiteral("alwaysOnTop"), s.alwaysOnTop}});
    });
    state::exposeToQml(QStringLiteral("djAudioOwner"), djAudioOwnerProvider,
                       [](const std::shared_ptr<DjAudioOwner>& owner) { return owner ? QVariant(true) : QVariant(); });
    return true;
}();
}  // namespace
}  // namespace kestova::playback
