// The decks, their engines and transport, the audio claim, Auto DJ with its clock, the queue and
// the party's history: the DjController operations that touch the engines or the mix.
#include <QtCore/QLoggingCategory>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "kestova/dj/dj_controller.hpp"
#include "kestova/dj/dj_suggestions.hpp"
#include "kestova/engine/mpv_engine.hpp"
#include "kestova/playback/playback_core.hpp"

// Runs a two-deck mixer whose visible state is one immutable DjState, replaced through update(),
// which also republishes to the app player and emits a signal. User calls change state or cancel
// Auto DJ at once, then hand the engine work to runAction as a private ...Action coroutine. Engine
// reports come back through onSnapshot, and a timer drives tick(), which prepares the next track
// and moves the crossfader. Two guards cross each suspension: the alive_ token says whether the
// controller still exists, and autoEpoch_ tells a suspended Auto DJ step that a later operation
// has overtaken it.
Q_DECLARE_LOGGING_CATEGORY(kvDj)

namespace kestova::dj {

using engine::MediaSource;
using engine::PlaybackSnapshot;
using engine::PlaybackStatus;
using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Reading the factory through a provider lets the container supply another engine.
// ensureEnginesAsync calls the function twice, so it must return a fresh engine per call, or both
// decks would drive the same one.
const state::Provider<DjEngineFactory> djEngineFactoryProvider =
    state::Provider<DjEngineFactory>([](state::Ref) -> DjEngineFactory {
        return [] { return std::static_pointer_cast<engine::MediaEngine>(std::make_shared<engine::MpvEngine>()); };
    }).named("djEngineFactory");

// Maps a deck's gain from the mix to the number the engine takes as volume; gains() applies it
// just before setVolume.
const state::Provider<DjVolumeCurve> djVolumeCurveProvider =
    state::Provider<DjVolumeCurve>([](state::Ref) -> DjVolumeCurve { return djVolumeForGain; }).named("djVolumeCurve");

namespace {

QUrl fileUri(const std::string& path) { return MediaSource::file(QString::fromStdString(path)).uri; }

// The comparison goes by file URI, so a track whose path changed counts as another one. With no
// source open the result is false, which makes ready() open the file and onSnapshot drop the
// report.
bool holds(const PlaybackSnapshot& s, const api::LibraryItem& item) {
    return s.source && s.source->uri == fileUri(item.path);
}

// Cuts to whole milliseconds before dividing: 1,234,567 µs becomes 1234 ms and then 1.234 s.
double secondsOf(microseconds t) { return static_cast<double>(duration_cast<milliseconds>(t).count()) / 1000.0; }

// Copy on write for the frozen parts of the state: the change runs on a private copy, so whoever
// still holds the old value sees no difference. The cost is a full copy of the container per call.
template <class T>
Frozen<T> with(const Frozen<T>& base, const std::function<void(T&)>& change) {
    auto copy = std::make_shared<T>(*base);
    change(*copy);
    return Frozen<T>(std::move(copy));
}

}  // namespace

// The app player hands its controls to this object while the mixer owns the audio; it outlives
// nothing: once the controller is gone every call does nothing.
class DjController::Owner final : public playback::DjAudioOwner {
public:
    // The raw pointer alone could dangle, because the app player may hold this object longer than
    // the controller lives. The weak token is what tells whether the pointer may still be used.
    Owner(DjController* controller, std::weak_ptr<bool> alive) : c_(controller), alive_(std::move(alive)) {}
    QCoro::Task<void> next() override {
        if (live()) co_await c_->next();
    }
    QCoro::Task<void> toggleSession() override {
        if (live()) co_await c_->toggleSession();
    }
    QCoro::Task<void> pauseAll() override {
        if (live()) co_await c_->pauseAll();
    }
    QCoro::Task<void> release() override {
        if (live()) co_await c_->release();
    }
    QCoro::Task<void> shortcut(Shortcut key) override {
        if (live()) co_await c_->shortcut(key);
    }

private:
    // Both an expired token and a token set to false count as gone. The check must come before
    // each use of c_.
    bool live() const {
        auto a = alive_.lock();
        return a && *a;
    }
    DjController* c_;
    std::weak_ptr<bool> alive_;
};

// The owner shares the controller's own alive_ token, so it goes quiet at the same moment as the
// coroutines and timers that captured it.
std::shared_ptr<playback::DjAudioOwner> DjController::makeOwner() { return std::make_shared<Owner>(this, alive_); }

// ---------------------------------------------------------------------------------------------
// State helpers

void DjController::update(const DjStateChange& change) {
    // The order matters: the state is replaced first because publishToPlayer reads state(), and
    // the signal comes last so that slots find both the new state and the player's copy in place.
    setState(state().copy(change));
    publishToPlayer();
    emit stateChanged();
}

// There is one message slot, so a new notice replaces the one before. Callers that also cancel
// Auto DJ must post afterwards, or the suspension notice would win.
void DjController::post(DjNotice notice, std::optional<std::string> detail) {
    DjStateChange change;
    change.message = DjMessage{notice, std::move(detail)};
    update(change);
}

void DjController::publishToPlayer() {
    // Without a container or an owner object there is no app player to tell, and the state stays
    // inside the controller.
    if (!container_ || !owner_) return;
    const DjState& s = state();
    playback::DjState shown;
    for (std::size_t i = 0; i < 2; ++i) {
        const DjDeck& d = (*s.decks)[i];
        // An empty deck leaves its track unset but still passes on its snapshot below.
        if (d.item) {
            playback::DjTrack t;
            t.title = QString::fromStdString(d.item->title);
            if (d.item->artist) t.artist = QString::fromStdString(*d.item->artist);
            if (d.item->thumbnail) t.cover = QString::fromStdString(*d.item->thumbnail);
            shown.decks[i].track = t;
        }
        shown.decks[i].snapshot = d.snapshot;
    }
    shown.crossfader = s.crossfader;
    shown.queueLength = static_cast<int>(s.queue->size());
    shown.complement = s.complement;
    container_->notifier(playback::djProvider).set(std::move(shown));
}

// Monotonic time for measuring spans such as heard time and fade progress; a change of the system
// clock must not make a fade jump. Without a container the steady clock serves instead.
std::int64_t DjController::nowMs() const {
    if (container_) return container_->read(playback::clockProvider)->monotonicMs();
    return duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Calendar time, used to stamp history entries. It must not be mixed with nowMs(), which counts
// from another origin.
DjTime DjController::wallNow() const {
    if (container_)
        return DjTime(milliseconds(container_->read(playback::clockProvider)->now().toMSecsSinceEpoch()));
    return std::chrono::time_point_cast<milliseconds>(std::chrono::system_clock::now());
}

// Walks the library in order and returns a copy, so the caller's item survives a later library
// change. An unknown id gives nullopt, and the QML calls below then do nothing.
std::optional<api::LibraryItem> DjController::itemById(TrackId id) const {
    for (const api::LibraryItem& item : *state().library)
        if (item.id == id) return item;
    return std::nullopt;
}

// Null until both engines exist, so callers that have not been through ensureEnginesAsync must
// check. The mask folds any number onto 0 or 1.
std::shared_ptr<engine::MediaEngine> DjController::engineOf(int deck) const {
    if (engines_.size() != 2) return nullptr;
    return engines_[static_cast<std::size_t>(deck & 1)];
}

// Copies the deck list, swaps one deck and publishes the result. A deck value read before this
// call is a picture of the past, so callers that awaited in between should start from deckAt()
// again.
void DjController::putDeck(int deck, DjDeck value) {
    auto decks = std::make_shared<std::vector<DjDeck>>(*state().decks);
    (*decks)[static_cast<std::size_t>(deck & 1)] = std::move(value);
    DjStateChange change;
    change.decks = Frozen<std::vector<DjDeck>>(std::move(decks));
    update(change);
    // The playhead follows every deck change, so that a new track never runs on from the old one's.
    heads_.update(*state().decks, false);
}

// ---------------------------------------------------------------------------------------------
// The action chain and the engines

QCoro::Task<void> DjController::runAction(std::function<QCoro::Task<void>()> action) {
    // The token is copied into the coroutine because the controller can be destroyed while the
    // action waits. After each await *token is read before any member is touched.
    std::shared_ptr<bool> token = alive_;
    std::function<QCoro::Task<void>()> guarded = [this, token, action]() -> QCoro::Task<void> {
        // The action may have waited behind others, so the controller can be gone before it even
        // starts.
        if (!*token) co_return;
        std::exception_ptr failure;
        try {
            // The task stays in a named local until it finishes, and an exception from any depth
            // of the action surfaces at this await.
            QCoro::Task<void> t = action();
            co_await t;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure || !*token) co_return;
        const QString text = state::error_text(failure);
        qCInfo(kvDj) << "a deck action failed:" << text;
        // Auto DJ stops before the notice is posted: cancelAuto may set its own suspension
        // message, and the failure text has to be the one that remains.
        cancelAuto(true);
        post(DjNotice::actionFailed, text.toStdString());
    };
    try {
        co_await chain_.run(std::move(guarded));
    } catch (...) {
        // reported above
    }
}

QCoro::Task<void> DjController::ensureEnginesAsync() {
    // Engines are created on first need. Later calls return here, and without a container there is
    // no factory to read, so callers check engines_.size() afterwards.
    if (engines_.size() == 2 || !container_) co_return;
    std::shared_ptr<bool> token = alive_;
    const DjEngineFactory factory = container_->read(djEngineFactoryProvider);
    // Both engines are stored before the first await, so a second call that arrives while the
    // settings below are still being applied does not create another pair.
    engines_ = {factory(), factory()};
    for (int i = 0; i < 2; ++i) {
        state::Stream<PlaybackSnapshot> stream = engines_[static_cast<std::size_t>(i)]->snapshots();
        // The listener captures the token as well as this, since a report can arrive after the
        // controller has gone.
        stream.listen([this, token, i](const PlaybackSnapshot& s) {
            if (*token) onSnapshot(i, s);
        });
        subscriptions_.push_back(stream);
    }
    std::shared_ptr<playback::Clock> clock = container_->read(playback::clockProvider);
    // The Auto DJ clock fires every 80 ms. ticking_ drops the beats that fall while a step is
    // still queued or running: a load of 400 ms swallows about four of them instead of piling up
    // as many steps.
    tickTimer_ = clock->start(milliseconds(80), true, [this, token] {
        if (!*token || ticking_) return;
        ticking_ = true;
        std::function<QCoro::Task<void>()> step = [this] { return tick(); };
        // The work comes in as parameters, not captures: parameters are copied into the
        // coroutine's frame, while captures would die with this local lambda at the first
        // suspension.
        auto once = [](DjController* self, std::shared_ptr<bool> alive,
                       std::function<QCoro::Task<void>()> work) -> QCoro::Task<void> {
            co_await self->runAction(std::move(work));
            // Reached after a failed step too, because runAction swallows exceptions; otherwise
            // one error would leave the flag set and stop the clock for good.
            if (*alive) self->ticking_ = false;
        };
        playback::run_logged(once(this, token, std::move(step)), QStringLiteral("dj: tick"));
    });
    // Playing positions change without any user action, so they are saved every 5 s, and a silent
    // session writes nothing here.
    autosaveTimer_ = clock->start(milliseconds(5000), true, [this, token] {
        if (*token && state().playing()) save();
    });
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<engine::MediaEngine> e = engines_[static_cast<std::size_t>(i)];
        co_await e->setVideoEnabled(false);
        co_await e->setRepeatMode(engine::RepeatSetting::off);
        if (!*token) co_return;
    }
}

// Turns an engine report into deck state, then draws the consequences: heard time, the played mark
// and errors. While a load is running the deck still shows its old item, so reports about the new
// file are dropped until loadOnDeck puts the new deck in place.
void DjController::onSnapshot(int deck, const PlaybackSnapshot& s) {
    const DjDeck d = deckAt(deck);
    if (d.item && !holds(s, *d.item)) return;  // a report of another track
    // An empty deck (a new party, a deck never loaded) keeps its idle face: the engine may still
    // hold the track of the party before.
    if (!d.item && !d.loading) return;
    // Compared with the previous snapshot, so an error that is repeated in later reports is marked
    // and announced once.
    const bool newError = s.error && !d.snapshot.error;
    // Audible play is counted from report to report while the deck plays above the audible volume.
    const std::int64_t now = nowMs();
    const std::size_t i = static_cast<std::size_t>(deck);
    // Adds the span since the last report if that one was audible. Reports at 1000 ms and 1250 ms
    // add 250 ms, whatever the position says, so a seek does not count as listening.
    if (heardSince_[i]) heardMs_[i] += std::max<std::int64_t>(0, now - *heardSince_[i]);
    // The volume test keeps a deck that runs behind a closed crossfader from counting as heard.
    const bool audible = d.item && s.status == PlaybackStatus::playing && s.volume > 0.01;
    heardSince_[i] = audible ? std::optional<std::int64_t>(now) : std::nullopt;
    DjDeckChange change;
    change.snapshot = s;
    putDeck(deck, d.copy(change));
    // Ten seconds of audible play in total make a track played; pauses in between do not reset the
    // sum. counted_ lets this happen once per load.
    if (audible && heardMs_[i] >= 10000 && !counted_[i]) {
        counted_[i] = true;
        const TrackId id = d.item->id;
        DjStateChange played;
        played.played = with<std::set<TrackId>>(state().played, [id](auto& p) { p.insert(id); });
        update(played);
        mark(deck, id, DjHistoryStatus::played);
        save();
    }
    if (newError) {
        if (d.item) mark(deck, d.item->id, DjHistoryStatus::error);
        // The cancel comes before the notice, so that the audio error replaces the suspension
        // message.
        cancelAuto(true);
        post(DjNotice::audioError, deck == 0 ? "A" : "B");
    }
}

// Pushes the volumes that follow from the present mix to both engines. It reads the state itself,
// so callers change the state first and call this afterwards.
QCoro::Task<void> DjController::gains() {
    if (engines_.size() != 2 || !container_) co_return;
    std::shared_ptr<bool> token = alive_;
    // Both gains come from one look at the state, so the pair fits together even if the crossfader
    // moves while the first volume is being set.
    const std::array<double, 2> g = djDeckGains(state());
    const DjVolumeCurve curve = container_->read(djVolumeCurveProvider);
    // The shared pointers are copied so that the engines outlive the awaits even if engines_ goes
    // away.
    std::shared_ptr<engine::MediaEngine> a = engines_[0], b = engines_[1];
    co_await a->setVolume(curve(g[0]));
    if (!*token) co_return;
    co_await b->setVolume(curve(g[1]));
}

// ---------------------------------------------------------------------------------------------
// Loading

QCoro::Task<void> DjController::load(int deck, api::LibraryItem item, bool replace) {
    deck &= 1;
    // Cancelling here, before the action is queued, raises the epoch at once, so an Auto DJ step
    // that is already waiting gives up instead of finishing first.
    cancelAuto(true);
    // When the cancel has just suspended Auto DJ, its notice must stay visible; otherwise an old
    // message is cleared.
    if (!state().autoSuspended) {
        DjStateChange change;
        change.clearMessage = true;
        update(change);
    }
    std::function<QCoro::Task<void>()> action = [this, deck, item, replace] { return loadAction(deck, item, replace); };
    co_await runAction(std::move(action));
}

QCoro::Task<void> DjController::loadAction(int deck, api::LibraryItem item, bool replace) {
    std::shared_ptr<bool> token = alive_;
    std::shared_ptr<engine::MediaEngine> e = engineOf(deck);
    // With replace the playing track is stopped first. Without it the load is refused below.
    if (replace && deckAt(deck).snapshot.status == PlaybackStatus::playing && e) {
        co_await e->pause();
        if (!*token) co_return;
    }
    // The deck's snapshot can lag behind the pause just made, so the engine is asked as well. The
    // load is refused when both say playing, or when the deck says so and there is no engine to
    // ask.
    if (deckAt(deck).snapshot.status == PlaybackStatus::playing &&
        (!e || e->current().status == PlaybackStatus::playing)) {
        post(DjNotice::pauseDeckFirst);
        co_return;
    }
    // Has to come before loadOnDeck, which forgets the deck's history entry; setPrepared needs
    // that entry to turn a preload into skipped.
    setPrepared(std::nullopt);
    co_await loadOnDeck(deck, std::move(item));
    if (!*token) co_return;
    save();
}

// Opens a file silently, cues it and leaves it paused at full deck volume. Failures are rethrown:
// runAction reports them for user loads, and tick() catches them to skip the track. It runs inside
// other actions and so does not call runAction itself.
QCoro::Task<void> DjController::loadOnDeck(int deck, api::LibraryItem item, std::optional<microseconds> startAt) {
    std::shared_ptr<bool> token = alive_;
    co_await ensureEnginesAsync();
    if (!*token || engines_.size() != 2) co_return;
    const std::size_t i = static_cast<std::size_t>(deck & 1);
    // A new load starts a new history entry and a new count of heard time, even when it is the
    // same track again.
    entryIds_[i] = std::nullopt;
    counted_[i] = false;
    heardMs_[i] = 0;
    heardSince_[i] = std::nullopt;
    DjDeckChange loading;
    loading.loading = true;
    // Just the loading flag changes here. The old item stays on the deck, so a failed load leaves
    // it as it was.
    putDeck(deck, deckAt(deck).copy(loading));
    std::shared_ptr<engine::MediaEngine> e = engines_[i];
    try {
        // A file that is not there fails the load (the engine would only report it later).
        std::error_code ec;
        // The error_code overload does not throw, so an unreadable path counts as missing and
        // gives the message below.
        if (!std::filesystem::is_regular_file(item.path, ec))
            throw std::runtime_error("the file is missing: " + item.path);
        // The volume goes to zero before opening so that nothing is heard until gains() sets the
        // real level at the end.
        co_await e->setVolume(0.0);
        if (!*token) co_return;
        milliseconds cue{0};
        // An analysed start above 0.25 s becomes the cue: 1.234 s gives 1234 ms. A start of 0.2 s,
        // or a track without analysis, leaves the cue at zero and needs no seek.
        if (auto it = state().analyses->find(item.id); it != state().analyses->end())
            if (it->second.startAt && *it->second.startAt > 0.25)
                cue = milliseconds(static_cast<std::int64_t>(std::llround(*it->second.startAt * 1000)));
        // A given position wins over the cue, even when it is zero; ready() uses this to reopen a
        // deck where it stood.
        const std::optional<microseconds> start =
            startAt ? startAt : (cue > milliseconds(0) ? std::optional<microseconds>(cue) : std::nullopt);
        const MediaSource source = MediaSource::file(QString::fromStdString(item.path), QString::fromStdString(item.title));
        co_await e->open(source, false);
        if (!*token) co_return;
        co_await e->pause();
        if (!*token) co_return;
        co_await e->setSpeed(1.0);
        if (!*token) co_return;
        // The player seeks only in an opened file: wait until it knows its length (or fails), at
        // most 10 s.
        const auto opened = [&] {
            const PlaybackSnapshot now = e->current();
            return now.error || (now.duration > microseconds(0) && now.status != PlaybackStatus::loading);
        };
        // 2000 rounds of 5 ms make the 10 s. When they run out the load goes on with whatever the
        // engine then reports.
        for (int waited = 0; waited < 2000 && !opened(); ++waited) {
            co_await QCoro::sleepFor(milliseconds(5));
            if (!*token) co_return;
        }
        if (start && !e->current().error) {
            co_await e->seek(*start);
            if (!*token) co_return;
        }
        // Started but not awaited, so a slow read of the beats does not hold up the load.
        playback::run_logged(readBeats(item.id), QStringLiteral("dj: reading beats"));
        // The deck is built anew, so volume, cue and snapshot of the old track do not carry over.
        // The snapshot is read from the engine because its reports were dropped until now.
        DjDeck fresh;
        fresh.item = item;
        fresh.snapshot = e->current();
        fresh.volume = 1.0;
        fresh.cue = cue;
        fresh.loading = false;
        putDeck(deck, std::move(fresh));
        // After putDeck, because the gains are worked out from the deck's new volume; this also
        // ends the silence set above.
        co_await gains();
        if (!*token) co_return;
    } catch (...) {
        // The deck is read again rather than restored from an old copy, so other changes made
        // during the load survive.
        if (*token) {
            DjDeckChange done;
            done.loading = false;
            putDeck(deck, deckAt(deck).copy(done));
        }
        throw;
    }
    DjDeckChange done;
    done.loading = false;
    putDeck(deck, deckAt(deck).copy(done));
}

// Sets or clears the track that waits on the idle deck. Clearing also closes its history entry: a
// preload that was not played becomes skipped. Call it before entryIds_ changes.
void DjController::setPrepared(std::optional<TrackId> id) {
    if (!id && preparedId_) {
        for (int d = 0; d < 2; ++d) {
            const auto entry = entryIds_[static_cast<std::size_t>(d)];
            // A playing deck's track has left the preloaded stage, so it must not turn into
            // skipped. This is how the clear at the end of a fade spares the incoming track.
            if (!entry || deckAt(d).snapshot.status == PlaybackStatus::playing) continue;
            for (const DjHistoryEntry& e : *state().history)
                if (e.id == *entry && e.track == *preparedId_ && e.status == DjHistoryStatus::preloaded) {
                    // mark() replaces the history this loop is walking, so the loop must end right
                    // after it.
                    mark(d, e.track, DjHistoryStatus::skipped);
                    break;
                }
        }
    }
    preparedId_ = id;
    // Updates only on a real change, so repeated clears do not send signals for nothing.
    if (state().prepared != id) {
        DjStateChange change;
        if (id) {
            change.prepared = id;
        } else {
            change.clearPrepared = true;
        }
        update(change);
    }
}

// ---------------------------------------------------------------------------------------------
// Transport and mixer

QCoro::Task<void> DjController::ready(int deck) {
    std::shared_ptr<bool> token = alive_;
    // A copy, since loadOnDeck below overwrites the deck and the old cue, volume and speed are
    // needed afterwards.
    const DjDeck d = deckAt(deck);
    if (!d.item) co_return;
    co_await ensureEnginesAsync();
    if (!*token || engines_.size() != 2) co_return;
    std::shared_ptr<engine::MediaEngine> e = engineOf(deck);
    // The engine already has this deck's file open, so the call costs nothing; transport actions
    // can therefore begin with it each time.
    if (holds(e->current(), *d.item)) co_return;
    // Restored decks: the track opens again where the deck stood.
    const microseconds position = d.snapshot.position;
    const double speed = d.snapshot.speed;
    co_await loadOnDeck(deck, *d.item, position);
    if (!*token) co_return;
    // loadOnDeck sets the speed to 1.0, so the deck's own tempo is put back here.
    co_await e->setSpeed(speed);
    if (!*token) co_return;
    DjDeckChange back;
    // The load replaced cue and volume with defaults; the saved ones return, and gains() then
    // makes the volume audible.
    back.cue = d.cue;
    back.volume = d.volume;
    back.snapshot = e->current();
    putDeck(deck, deckAt(deck).copy(back));
    co_await gains();
}

// Takes the audio for the mixer and silences the app player. Call it before a deck starts to play,
// or both would sound together.
QCoro::Task<void> DjController::claim() {
    if (!container_) co_return;
    std::shared_ptr<bool> token = alive_;
    container_->notifier(playback::djAudioOwnerProvider).claim(owner_);
    // An app player that was not created yet needs no pause, so it is not created for this.
    if (container_->exists(playback::mediaEngineProvider)) {
        std::shared_ptr<engine::MediaEngine> player = container_->read(playback::mediaEngineProvider);
        if (player) {
            // The prepared next track is dropped before the pause, so the player has nothing lined
            // up to go on with.
            co_await player->prepareNext(std::nullopt);
            if (!*token) co_return;
            co_await player->pause();
        }
    }
}

QCoro::Task<void> DjController::toggle(int deck) {
    deck &= 1;
    // A hand on the transport suspends Auto DJ, which would otherwise fight the user over the same
    // decks.
    cancelAuto(true);
    std::function<QCoro::Task<void>()> action = [this, deck] { return toggleAction(deck); };
    co_await runAction(std::move(action));
}

QCoro::Task<void> DjController::toggleAction(int deck) {
    std::shared_ptr<bool> token = alive_;
    if (!deckAt(deck).item) co_return;
    // A restored deck shows a track its engine has not opened; ready() opens it, so that play has
    // something to start.
    co_await ready(deck);
    if (!*token) co_return;
    std::shared_ptr<engine::MediaEngine> e = engineOf(deck);
    if (!e) co_return;
    if (deckAt(deck).snapshot.status == PlaybackStatus::playing) {
        co_await e->pause();
    } else {
        // Claim, then gains, then play: the app player is quiet and the volume is right before the
        // first sound.
        co_await claim();
        if (!*token) co_return;
        co_await gains();
        if (!*token) co_return;
        co_await e->play();
    }
    if (*token) save();
}

QCoro::Task<void> DjController::tempo(int deck, double speed) {
    deck &= 1;
    cancelAuto(true);
    std::function<QCoro::Task<void>()> action = [this, deck, speed] { return tempoAction(deck, speed); };
    co_await runAction(std::move(action));
}

QCoro::Task<void> DjController::tempoAction(int deck, double speed) {
    std::shared_ptr<bool> token = alive_;
    co_await ready(deck);
    if (!*token) co_return;
    // Tempo stays within six percent: 0.90 becomes 0.94 and 1.20 becomes 1.06. NaN is replaced
    // first, because std::clamp would let it through.
    if (auto e = engineOf(deck)) co_await e->setSpeed(std::clamp(std::isnan(speed) ? 1.0 : speed, 0.94, 1.06));
    if (*token) save();
}

QCoro::Task<void> DjController::seek(int deck, microseconds position) {
    deck &= 1;
    cancelAuto(true);
    std::function<QCoro::Task<void>()> action = [this, deck, position] { return seekAction(deck, position); };
    co_await runAction(std::move(action));
}

QCoro::Task<void> DjController::seekAction(int deck, microseconds position) {
    std::shared_ptr<bool> token = alive_;
    co_await ready(deck);
    if (!*token) co_return;
    if (auto e = engineOf(deck)) co_await e->seek(position);
    if (*token) save();
}

QCoro::Task<void> DjController::cue(int deck) {
    deck &= 1;
    // The cue is read now, before the seek is queued, so a later setCue does not change where this
    // call goes.
    const microseconds at = deckAt(deck).cue;
    co_await seek(deck, at);
}

// Stores the last reported position, cut to whole milliseconds. No engine is touched, so Auto DJ
// keeps running.
void DjController::setCue(int deck) {
    deck &= 1;
    DjDeckChange change;
    change.cue = duration_cast<milliseconds>(deckAt(deck).snapshot.position);
    putDeck(deck, deckAt(deck).copy(change));
    save();
}

QCoro::Task<void> DjController::crossfade(double position) {
    cancelAuto(true);
    DjStateChange change;
    // NaN becomes 0.0 since std::clamp would hand it back unchanged; the same guard stands in
    // volume() and master().
    change.crossfader = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
    update(change);
    save();
    // The state already holds the new position and gains() reads the state when it runs. During a
    // quick drag, queued calls therefore apply the latest position, not the one they were made
    // for.
    std::function<QCoro::Task<void>()> action = [this] { return gains(); };
    co_await runAction(std::move(action));
}

// Unlike the crossfader, deck volume and master leave Auto DJ running.
QCoro::Task<void> DjController::volume(int deck, double value) {
    deck &= 1;
    DjDeckChange change;
    change.volume = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    putDeck(deck, deckAt(deck).copy(change));
    save();
    std::function<QCoro::Task<void>()> action = [this] { return gains(); };
    co_await runAction(std::move(action));
}

QCoro::Task<void> DjController::master(double gain) {
    DjStateChange change;
    change.master = std::isnan(gain) ? 0.0 : std::clamp(gain, 0.0, 1.0);
    update(change);
    save();
    std::function<QCoro::Task<void>()> action = [this] { return gains(); };
    co_await runAction(std::move(action));
}

// Limited to 2 to 20 s, with 8 s for NaN. A fade already under way keeps its length, which was
// fixed when it began.
void DjController::fadeLength(double seconds) {
    DjStateChange change;
    change.fadeSeconds = std::isnan(seconds) ? 8.0 : std::clamp(seconds, 2.0, 20.0);
    update(change);
    save();
}

void DjController::setDisplay(std::optional<bool> jogs, std::optional<bool> waves) {
    DjStateChange change;
    change.showJogs = jogs;
    change.showWaves = waves;
    update(change);
    save();
}

DjState DjController::dismissMessage() {
    DjStateChange change;
    change.clearMessage = true;
    // Dismissing the notice also ends the suspended state it spoke of; load() would otherwise keep
    // a later message because of it.
    change.autoSuspended = false;
    update(change);
    return state();
}

QCoro::Task<void> DjController::pauseAll() {
    // Raises the epoch at once, so that a tick waiting for its mix point does not start a fade
    // after the pause.
    ++autoEpoch_;
    if (state().autoMix) {
        pausedAuto_ = true;
        // Remembers how far the fade had come: started at 100,000 ms and paused at 103,500 ms
        // gives 3.5 s. resumeAction continues from there.
        if (transitionStart_) pausedElapsed_ = static_cast<double>(nowMs() - *transitionStart_) / 1000.0;
    }
    std::function<QCoro::Task<void>()> action = [this] { return pauseAllAction(); };
    co_await runAction(std::move(action));
}

QCoro::Task<void> DjController::pauseAllAction() {
    std::shared_ptr<bool> token = alive_;
    resumeDecks_.clear();
    for (int i = 0; i < static_cast<int>(engines_.size()); ++i) {
        // The status is read before the pause, as this set decides which decks resumeAction starts
        // again. In the middle of a fade that can be both.
        if (deckAt(i).snapshot.status == PlaybackStatus::playing) resumeDecks_.insert(i);
        std::shared_ptr<engine::MediaEngine> e = engines_[static_cast<std::size_t>(i)];
        co_await e->pause();
        if (!*token) co_return;
    }
    // With nothing playing and no Auto DJ there is no session to resume, so neither the paused
    // state nor its notice appears.
    if (!resumeDecks_.empty() || pausedAuto_) {
        DjStateChange change;
        change.sessionPaused = true;
        change.autoSuspended = false;
        change.message = DjMessage{pausedAuto_ ? DjNotice::pausedAuto : DjNotice::paused, std::nullopt};
        update(change);
    }
    save();
}

QCoro::Task<void> DjController::release() {
    std::shared_ptr<bool> token = alive_;
    co_await pauseAll();
    if (!*token) co_return;
    // After pauseAll, so that the Auto DJ pause it recorded is wiped: giving the audio back ends
    // the mix rather than interrupting it. The false keeps the suspension notice away.
    cancelAuto(false);
    DjStateChange change;
    change.sessionPaused = false;
    change.clearMessage = true;
    update(change);
    // The claim is cleared only if it is still this controller's, so another owner's claim is left
    // alone.
    if (container_ && container_->read(playback::djAudioOwnerProvider) == owner_)
        container_->notifier(playback::djAudioOwnerProvider).clear();
    save();
}

QCoro::Task<void> DjController::shortcut(playback::DjAudioOwner::Shortcut key) {
    using K = playback::DjAudioOwner::Shortcut;
    // A copy of the state: snap below refers into its deck list, which must stay valid across the
    // awaits.
    const DjState s = state();
    const int front = djAudibleDeck(s.crossfader);
    const engine::PlaybackSnapshot& snap = (*s.decks)[static_cast<std::size_t>(front)].snapshot;
    switch (key) {
    case K::louder: co_await master(s.master + 0.05); break;
    case K::quieter: co_await master(s.master - 0.05); break;
    // Unmuting goes to a fixed 0.8, not to the level before the mute.
    case K::mute: co_await master(s.master > 0 ? 0.0 : 0.8); break;
    case K::seekBack:
    case K::seekForward: {
        const microseconds step = std::chrono::seconds(key == K::seekBack ? -10 : 10);
        // Seeking back 10 s from 4 s lands on 0, and seeking forward stops at the track's end.
        // With an unknown length of zero the target is 0.
        co_await seek(front, std::clamp(snap.position + step, microseconds(0), snap.duration));
        break;
    }
    // The step is one percent; the limits are applied later in tempoAction.
    case K::slower: co_await tempo(front, snap.speed - 0.01); break;
    case K::faster: co_await tempo(front, snap.speed + 0.01); break;
    }
}

// ---------------------------------------------------------------------------------------------
// Auto DJ

void DjController::cancelAuto(bool manual) {
    // The new epoch reaches steps that are already suspended; the fields below end the fade and a
    // remembered pause. The crossfader stays where the fade left it.
    ++autoEpoch_;
    transitionStart_ = std::nullopt;
    pausedAuto_ = false;
    pausedElapsed_ = std::nullopt;
    // Read before the update switches it off. The suspension notice belongs to a manual step that
    // really interrupted Auto DJ.
    const bool wasOn = state().autoMix;
    DjStateChange change;
    change.autoMix = false;
    change.transitioning = false;
    change.clearTransitionSeconds = true;
    change.sessionPaused = false;
    if (manual && wasOn) {
        change.autoSuspended = true;
        change.message = DjMessage{DjNotice::autoSuspended, std::nullopt};
    }
    update(change);
}

bool DjController::usable(const api::LibraryItem& item) const {
    return !item.missing && !state().excluded->count(item.id) && !state().artistExcluded(item);
}

// Chooses the next track and tidies the queue on the way, so it can change the state and save. The
// queue goes first, then, if complement is on, the track already prepared, then the first
// suggestion.
std::optional<api::LibraryItem> DjController::candidate() {
    const Frozen<std::vector<api::LibraryItem>> queue = state().queue;
    std::vector<api::LibraryItem> kept;
    for (const api::LibraryItem& item : *queue)
        if (usable(item)) kept.push_back(item);
    if (kept.size() != queue->size()) {
        DjStateChange change;
        // The lock belongs to the front track and falls with it: a locked queue of a missing A
        // followed by B becomes B, unlocked. This must be worked out before kept is moved away.
        change.lockedNext = state().lockedNext && !kept.empty() && !queue->empty() && kept.front().id == queue->front().id;
        change.queue = freeze(std::move(kept));
        update(change);
        setPrepared(std::nullopt);
        save();
    }
    if (!state().queue->empty()) return state().queue->front();
    if (!state().complement) return std::nullopt;
    const DjDeck& idle = deckAt(1 - djAudibleDeck(state().crossfader));
    // Stays with the suggestion that already waits on the idle deck. Suggestions can change from
    // tick to tick, and following them would reload that deck again and again.
    if (idle.item && preparedId_ && idle.item->id == *preparedId_ && usable(*idle.item) &&
        !state().played->count(idle.item->id))
        return idle.item;
    const Frozen<std::vector<DjSuggestion>> suggestions = djSuggestions(state());
    if (suggestions->empty()) return std::nullopt;
    return suggestions->front().track;
}

// Takes the track off the queue if it stands at the front. A suggestion was not queued, so it
// leaves the queue as it is.
void DjController::consume(const api::LibraryItem& track) {
    const auto& queue = *state().queue;
    if (!queue.empty() && queue.front().id == track.id) {
        DjStateChange change;
        change.queue = freeze(std::vector<api::LibraryItem>(queue.begin() + 1, queue.end()));
        // The lock held for the track just taken, not for the one that moves up.
        change.lockedNext = false;
        update(change);
    }
    save();
}

// Writes a track's status into the party's history. A deck's entry is updated as long as the track
// is the same, so one load goes from preloaded to played, skipped or error in a single line;
// otherwise a new entry begins.
void DjController::mark(int deck, TrackId id, DjHistoryStatus status) {
    const std::size_t d = static_cast<std::size_t>(deck & 1);
    std::vector<DjHistoryEntry> history = *state().history;
    bool found = false;
    if (entryIds_[d]) {
        // Searches from the newest entry, where the one for a loaded deck is normally found.
        for (auto it = history.rbegin(); it != history.rend(); ++it)
            if (it->id == *entryIds_[d] && it->track == id) {
                *it = it->withStatus(status);
                found = true;
                break;
            }
    }
    if (!found) {
        DjHistoryEntry e;
        e.id = ++lastEntryId_;
        e.track = id;
        e.at = wallNow();
        e.status = status;
        e.deck = deck & 1;
        history.push_back(e);
        // Ties the deck to this entry until the next load, so later marks find it.
        entryIds_[d] = e.id;
    }
    // Keeps the newest 300 entries. If a deck's own entry has dropped out, its next mark adds a
    // new one.
    if (history.size() > 300) history.erase(history.begin(), history.end() - 300);
    DjStateChange change;
    change.history = freeze(std::move(history));
    update(change);
}

// One step of Auto DJ. During a transition it moves the fade on; otherwise it makes sure the next
// track waits on the idle deck and starts the transition when the mix point is reached. It holds
// little between calls, so leaving early just means trying again on the next beat.
QCoro::Task<void> DjController::tick() {
    std::shared_ptr<bool> token = alive_;
    if (!state().autoMix || engines_.size() != 2 || pausedAuto_) co_return;
    const std::int64_t epoch = autoEpoch_;
    // Asked after awaits: the controller may be gone, the user may have changed the plan, or Auto
    // DJ may be off. Going on would act on an outdated choice.
    const auto overtaken = [&] { return !*token || autoEpoch_ != epoch || !state().autoMix; };

    if (transitionStart_) {
        const double elapsed = static_cast<double>(nowMs() - *transitionStart_);
        // Progress follows the clock, not the number of ticks, so late ticks do not stretch the
        // fade. After 2000 ms of an 8 s fade it is 0.25, and the crossfader stands at 0.25 from
        // deck 0 or at 0.75 from deck 1.
        const double progress = std::clamp(elapsed / (transitionLength_ * 1000.0), 0.0, 1.0);
        DjStateChange fade;
        fade.crossfader = transitionFrom_ == 0 ? progress : 1 - progress;
        update(fade);
        co_await gains();
        if (overtaken() || progress < 1) co_return;
        const int out = transitionFrom_;
        // The outgoing deck stops only once the fade is complete, when the crossfader stands fully
        // on the other side.
        co_await engineOf(out)->pause();
        if (!*token) co_return;
        if (const auto item = deckAt(out).item) {
            // A track that was mixed out counts as played even if it was not heard for ten
            // seconds. counted_ keeps onSnapshot from marking it twice.
            if (!counted_[static_cast<std::size_t>(out)]) {
                counted_[static_cast<std::size_t>(out)] = true;
                mark(out, item->id, DjHistoryStatus::played);
            }
            DjStateChange played;
            played.played = with<std::set<TrackId>>(state().played, [id = item->id](auto& p) { p.insert(id); });
            update(played);
        }
        DjStateChange end;
        end.transitioning = false;
        end.clearTransitionSeconds = true;
        update(end);
        transitionStart_ = std::nullopt;
        setPrepared(std::nullopt);
        save();
        co_return;
    }

    const int audible = djAudibleDeck(state().crossfader);
    const int idle = 1 - audible;
    const PlaybackStatus status = deckAt(audible).snapshot.status;
    // A deck paused by other means leaves Auto DJ waiting. An ended track goes on, because the mix
    // then has to start at once.
    if (status != PlaybackStatus::playing && status != PlaybackStatus::ended) co_return;
    const std::optional<api::LibraryItem> next = candidate();
    if (!next) {
        // While the track still plays, the queue may yet be filled, so the search goes on; only at
        // its end does Auto DJ stop with a notice.
        if (status == PlaybackStatus::ended) {
            cancelAuto(false);
            post(DjNotice::endOfSelection);
        }
        co_return;
    }
    // The idle deck is loaded when the choice changed. On later ticks the prepared id matches and
    // this block is passed over.
    if (!preparedId_ || next->id != *preparedId_) {
        bool failed = false;
        // Caught here because runAction would stop Auto DJ; one bad file should cost just that
        // track.
        try {
            co_await loadOnDeck(idle, *next);
        } catch (...) {
            failed = true;
            qCInfo(kvDj) << "the next track did not load:" << state::error_text(std::current_exception());
        }
        if (!*token) co_return;
        if (failed) {
            // The failed track is marked, taken off the queue and excluded. Without the exclusion
            // candidate() could offer it again on the next tick.
            mark(idle, next->id, DjHistoryStatus::error);
            consume(*next);
            DjStateChange skip;
            skip.excluded = with<std::set<TrackId>>(state().excluded, [id = next->id](auto& e) { e.insert(id); });
            update(skip);
            post(DjNotice::unavailableSkipped, next->title);
            save();
            co_return;
        }
        if (overtaken()) co_return;
        setPrepared(next->id);
        mark(idle, next->id, DjHistoryStatus::preloaded);
    }

    // Read again here, since the load above may have taken seconds and the position has moved on.
    const DjDeck& out = deckAt(audible);
    const PlaybackSnapshot snap = out.snapshot;
    const double d = secondsOf(snap.duration);
    // Without a known length no mix point can be worked out; a later tick tries again.
    if (d <= 0 || !out.item) co_return;
    // The reported position lags by up to one report; the playhead runs on from it.
    double p = std::max(secondsOf(snap.position), snap.status == PlaybackStatus::playing ? heads_.seconds(audible) : 0.0);
    const DjAnalysis* a = nullptr;
    if (auto it = state().analyses->find(out.item->id); it != state().analyses->end()) a = &it->second;
    // The speed is a divisor below, so a zero or an odd report must not reach it.
    const double speed = std::clamp(snap.speed, 0.1, 4.0);
    const double f = state().fadeSeconds;
    const std::vector<std::uint32_t>* beats = nullptr;
    for (const auto& [id, list] : beats_)
        if (id == out.item->id) beats = &list;
    // The mix-out point comes from the length, the analysis, the beats and the fade length;
    // analysis and beats may be null when the track has none.
    const DjMixOut point = djMixOutPoint(d, a, beats, f);
    const double end = point.end;
    const double mixOut = point.at;
    const bool ended = snap.status == PlaybackStatus::ended;
    if (!ended && p < mixOut) {
        // The planned point falls before the next tick: wait for it here rather than a tick late.
        const double wait = (mixOut - p) / speed;
        // The limit is a little longer than the 80 ms beat, so the last tick before the point
        // catches it. At speed 1.0, with the point at 180.00 s and the playhead at 179.94 s, it
        // sleeps 60 ms; at 179.80 s it leaves the matter to a later tick.
        if (wait > 0.1) co_return;
        co_await QCoro::sleepFor(milliseconds(static_cast<std::int64_t>(std::llround(wait * 1000))));
        if (overtaken() || pausedAuto_) co_return;
        p = mixOut;
    }
    plannedMixOut_ = mixOut;
    // Works from the position at the actual start, so a late start is taken into account in the
    // length of the fade.
    const double length = djTransitionLength(f, end, p, speed);
    co_await startTransition(audible, *next, length);
}

// Starts the other deck and records the fade; tick() then moves the crossfader. The incoming deck
// must already be loaded, and the call has to run inside an action.
QCoro::Task<void> DjController::startTransition(int outgoing, api::LibraryItem track, double seconds) {
    std::shared_ptr<bool> token = alive_;
    const std::int64_t epoch = autoEpoch_;
    co_await claim();
    if (!*token || autoEpoch_ != epoch) co_return;
    std::shared_ptr<engine::MediaEngine> incoming = engineOf(1 - outgoing);
    co_await incoming->play();
    if (!*token) co_return;
    // The plan changed while the deck was starting, so it is stopped again and the track stays in
    // the queue.
    if (autoEpoch_ != epoch) {
        co_await incoming->pause();
        co_return;
    }
    // The track leaves the queue only after play succeeded, so a failure before this does not lose
    // it.
    consume(track);
    transitionFrom_ = outgoing;
    transitionLength_ = seconds;
    // Setting the start time is what sends tick() into its fade branch.
    transitionStart_ = nowMs();
    DjStateChange change;
    // A transition asked for by hand through next() also needs this, because tick() does nothing
    // while autoMix is off.
    change.autoMix = true;
    change.transitioning = true;
    change.transitionSeconds = seconds;
    // These notices asked for a track or for a free deck, which the transition has just settled.
    // Other messages stay.
    if (state().message && (state().message->notice == DjNotice::queueIsEmpty || state().message->notice == DjNotice::addToQueue ||
                            state().message->notice == DjNotice::nextDeckPlaying))
        change.clearMessage = true;
    update(change);
}

QCoro::Task<void> DjController::setAuto(bool on) {
    if (!on) {
        cancelAuto(false);
        co_return;
    }
    DjStateChange start;
    start.autoSuspended = false;
    start.clearMessage = true;
    update(start);
    // Missing or excluded tracks do not count, so a queue full of them is treated as empty and
    // suggestions are switched on.
    const bool anyUsable =
        std::any_of(state().queue->begin(), state().queue->end(), [&](const auto& item) { return usable(item); });
    if (!anyUsable && !state().complement) {
        DjStateChange fill;
        fill.complement = true;
        fill.message = DjMessage{DjNotice::queueEmptyCompleting, std::nullopt};
        update(fill);
        save();
    }
    // Taken before queueing: if anything cancels Auto DJ while the action waits its turn, the
    // comparison in autoOnAction shows it.
    const std::int64_t epoch = autoEpoch_;
    std::function<QCoro::Task<void>()> action = [this, epoch] { return autoOnAction(epoch); };
    co_await runAction(std::move(action));
}

QCoro::Task<void> DjController::autoOnAction(std::int64_t epoch) {
    std::shared_ptr<bool> token = alive_;
    co_await ensureEnginesAsync();
    // A running transition already has Auto DJ in hand, and changing the crossfader now would cut
    // it short.
    if (!*token || engines_.size() != 2 || state().transitioning) co_return;
    const int audible = djAudibleDeck(state().crossfader);
    co_await ready(audible);
    if (!*token) co_return;
    // With no track on the audible deck the first candidate goes straight there, with no fade.
    if (!deckAt(audible).item) {
        const std::optional<api::LibraryItem> first = candidate();
        if (!first) {
            post(DjNotice::addToQueue);
            co_return;
        }
        co_await loadOnDeck(audible, *first);
        if (!*token || autoEpoch_ != epoch) co_return;
        consume(*first);
    }
    co_await claim();
    if (!*token || autoEpoch_ != epoch) co_return;
    // The other deck is paused first, as the crossfader below jumps fully to the audible side.
    co_await engineOf(1 - audible)->pause();
    if (!*token) co_return;
    DjStateChange on;
    on.autoMix = true;
    // Snaps the fader to the end: 0.3 with deck 0 audible becomes 0.0, so the first fade starts
    // from a clean side.
    on.crossfader = audible == 1 ? 1.0 : 0.0;
    update(on);
    co_await gains();
    if (!*token) co_return;
    co_await engineOf(audible)->play();
}

// Mixes into the next track now, without waiting for the planned point. The epoch is taken at the
// call, so a cancel made while it queues stops it.
QCoro::Task<void> DjController::next() {
    const std::int64_t epoch = autoEpoch_;
    std::function<QCoro::Task<void>()> action = [this, epoch] { return nextAction(epoch); };
    co_await runAction(std::move(action));
}

QCoro::Task<void> DjController::nextAction(std::int64_t epoch) {
    std::shared_ptr<bool> token = alive_;
    if (state().transitioning) co_return;
    const std::optional<api::LibraryItem> track = candidate();
    if (!track) {
        post(DjNotice::queueIsEmpty);
        co_return;
    }
    const int audible = djAudibleDeck(state().crossfader);
    // Loading would cut off a deck that is still playing, so the request is refused with a notice.
    if (deckAt(1 - audible).snapshot.status == PlaybackStatus::playing) {
        post(DjNotice::nextDeckPlaying);
        co_return;
    }
    co_await loadOnDeck(1 - audible, *track);
    if (!*token || autoEpoch_ != epoch) co_return;
    // The incoming deck is the prepared one (its panel reads "In"); no preloaded entry is marked.
    setPrepared(track->id);
    // Uses the full fade length as set, where tick() works it out from what is left of the track.
    co_await startTransition(audible, *track, state().fadeSeconds);
}

QCoro::Task<void> DjController::toggleSession() {
    // Pausing goes through pauseAll, which raises the epoch before it queues; resuming is queued
    // as an ordinary action.
    if (state().playing()) {
        co_await pauseAll();
        co_return;
    }
    std::function<QCoro::Task<void>()> action = [this] { return resumeAction(); };
    co_await runAction(std::move(action));
}

QCoro::Task<void> DjController::resumeAction() {
    std::shared_ptr<bool> token = alive_;
    if (!deckAt(0).item && !deckAt(1).item) co_return;
    std::vector<int> decks(resumeDecks_.begin(), resumeDecks_.end());
    // With no record of a pause, as after a restart, the deck on the crossfader's side is the one
    // to start.
    if (decks.empty()) decks.push_back(djAudibleDeck(state().crossfader));
    // All decks are opened before any is started, so a slow reopen does not let one run ahead of
    // the other.
    for (int d : decks) {
        co_await ready(d);
        if (!*token) co_return;
    }
    co_await claim();
    if (!*token) co_return;
    co_await gains();
    if (!*token) co_return;
    for (int d : decks) {
        if (!deckAt(d).item) continue;
        co_await engineOf(d)->play();
        if (!*token) co_return;
    }
    resumeDecks_.clear();
    if (pausedAuto_) {
        // Moves the fade's start so that the paused time does not count: 3.5 s done and a resume
        // at 200,000 ms give a start of 196,500 ms. tick() then carries on from the same progress.
        pausedAuto_ = false;
        if (pausedElapsed_ && transitionStart_)
            transitionStart_ = nowMs() - static_cast<std::int64_t>(std::llround(*pausedElapsed_ * 1000));
        pausedElapsed_ = std::nullopt;
    }
    DjStateChange change;
    change.sessionPaused = false;
    change.clearMessage = true;
    update(change);
}

// ---------------------------------------------------------------------------------------------
// The queue and the party's exclusions

void DjController::enqueue(const api::LibraryItem& track) {
    // The first reason that applies is the one the user sees, and the queue stays as it was.
    if (track.missing) return post(DjNotice::fileMissing);
    if (state().artistExcluded(track)) return post(DjNotice::artistExcluded);
    if (state().excluded->count(track.id)) return post(DjNotice::titleExcluded);
    DjStateChange change;
    // Duplicates are not filtered, so the same track can stand in the queue several times.
    change.queue = with<std::vector<api::LibraryItem>>(state().queue, [&](auto& q) { q.push_back(track); });
    // A notice about the empty queue no longer holds.
    if (state().message && (state().message->notice == DjNotice::queueIsEmpty || state().message->notice == DjNotice::addToQueue ||
                            state().message->notice == DjNotice::queueEmptyCompleting))
        change.clearMessage = true;
    update(change);
    save();
}

void DjController::remove(int index) {
    const auto& queue = *state().queue;
    if (index < 0 || index >= static_cast<int>(queue.size())) return;
    std::vector<api::LibraryItem> q = queue;
    q.erase(q.begin() + index);
    DjStateChange change;
    // The lock guards the front track: removing a later entry keeps it, removing the front one
    // drops it.
    change.lockedNext = state().lockedNext && index != 0 && !q.empty();
    change.queue = freeze(std::move(q));
    update(change);
    setPrepared(std::nullopt);
    // A tick may be suspended with the old queue's choice in hand; the new epoch makes it drop
    // that choice. move(), exclude() and excludeArtist() do the same.
    ++autoEpoch_;
    save();
}

// The target counts in the list without the moved entry. From A, B, C, moving 0 to 2 takes out A
// and inserts it after C, giving B, C, A.
void DjController::move(int from, int to) {
    const auto& queue = *state().queue;
    if (from < 0 || from >= static_cast<int>(queue.size())) return;
    std::vector<api::LibraryItem> q = queue;
    api::LibraryItem item = q[static_cast<std::size_t>(from)];
    q.erase(q.begin() + from);
    const bool locked = state().lockedNext;
    // A locked front track keeps its place: moving C from 2 to 0 in A, B, C gives A, C, B.
    if (locked && from != 0 && to == 0) to = 1;
    // Clamped after the removal, so a target past the end means the last place and a negative one
    // the first.
    to = std::clamp(to, 0, static_cast<int>(q.size()));
    q.insert(q.begin() + to, std::move(item));
    DjStateChange change;
    // Moving the locked track itself gives up the lock.
    change.lockedNext = locked && from != 0;
    change.queue = freeze(std::move(q));
    update(change);
    setPrepared(std::nullopt);
    ++autoEpoch_;
    save();
}

void DjController::lockNext(bool on) {
    // An empty queue has no front track to hold, so the lock stays as it is.
    if (state().queue->empty()) return;
    DjStateChange change;
    change.lockedNext = on;
    update(change);
    save();
}

void DjController::setComplement(bool on) {
    DjStateChange change;
    change.complement = on;
    // Auto DJ no longer goes on with suggestions.
    if (!on && state().message && state().message->notice == DjNotice::queueEmptyCompleting) change.clearMessage = true;
    update(change);
    save();
}

// Forgets the exclusions along with the played marks, so tracks left out earlier can be offered
// again. The queue and the decks stay untouched.
void DjController::clearHistory() {
    DjStateChange change;
    change.played = freeze(std::set<TrackId>{});
    change.excluded = freeze(std::set<TrackId>{});
    change.excludedArtists = freeze(DjArtists{});
    change.history = freeze(std::vector<DjHistoryEntry>{});
    update(change);
    save();
}

void DjController::exclude(const api::LibraryItem& track) {
    const auto& queue = *state().queue;
    std::vector<api::LibraryItem> q;
    // Removes every copy of the track, not just the first.
    for (const auto& item : queue)
        if (item.id != track.id) q.push_back(item);
    DjStateChange change;
    // The lock survives unless the excluded track was the one at the front.
    change.lockedNext = state().lockedNext && !(!queue.empty() && queue.front().id == track.id);
    change.queue = freeze(std::move(q));
    change.excluded = with<std::set<TrackId>>(state().excluded, [&](auto& e) { e.insert(track.id); });
    update(change);
    setPrepared(std::nullopt);
    ++autoEpoch_;
    save();
}

void DjController::excludeArtist(const api::LibraryItem& track) {
    const std::string artist = djArtistKey(track);
    // An empty key would match all tracks without an artist and sweep them out of the queue
    // together.
    if (artist.empty()) return;
    const auto& queue = *state().queue;
    std::vector<api::LibraryItem> q;
    for (const auto& item : queue)
        if (djArtistKey(item) != artist) q.push_back(item);
    DjStateChange change;
    // Judged on the old queue, before the new one replaces it.
    change.lockedNext = state().lockedNext && !(!queue.empty() && djArtistKey(queue.front()) == artist);
    change.queue = freeze(std::move(q));
    change.excludedArtists =
        with<DjArtists>(state().excludedArtists, [&](auto& e) { e.insert(artist); });
    update(change);
    setPrepared(std::nullopt);
    ++autoEpoch_;
    save();
}

// ---------------------------------------------------------------------------------------------
// For QML

void DjController::loadTrack(int deck, qint64 trackId, bool replace) {
    // The calls from QML cannot await, so run_logged starts the coroutine and returns at once;
    // results show up through stateChanged. An id that is no longer in the library does nothing.
    if (auto item = itemById(trackId)) playback::run_logged(load(deck, *item, replace), QStringLiteral("dj: load"));
}
void DjController::togglePlay(int deck) { playback::run_logged(toggle(deck), QStringLiteral("dj: play")); }
void DjController::setTempo(int deck, double speed) { playback::run_logged(tempo(deck, speed), QStringLiteral("dj: tempo")); }
void DjController::seekTo(int deck, double seconds) {
    // Negative seconds become 0, and so does NaN, because std::max returns its first argument when
    // the comparison is false. 1.5 s becomes 1,500,000 µs.
    const microseconds at(static_cast<std::int64_t>(std::llround(std::max(0.0, seconds) * 1e6)));
    playback::run_logged(seek(deck, at), QStringLiteral("dj: seek"));
}
void DjController::cueDeck(int deck) { playback::run_logged(cue(deck), QStringLiteral("dj: cue")); }
void DjController::markCue(int deck) { setCue(deck); }
void DjController::setCrossfader(double position) {
    playback::run_logged(crossfade(position), QStringLiteral("dj: crossfader"));
}
void DjController::setVolume(int deck, double value) {
    playback::run_logged(volume(deck, value), QStringLiteral("dj: volume"));
}
void DjController::setMaster(double gain) { playback::run_logged(master(gain), QStringLiteral("dj: master")); }
void DjController::setFadeLength(double seconds) { fadeLength(seconds); }
void DjController::setShown(bool jogs, bool waves) { setDisplay(jogs, waves); }
void DjController::dismiss() { dismissMessage(); }
void DjController::pauseEverything() { playback::run_logged(pauseAll(), QStringLiteral("dj: pause")); }
void DjController::endSession() {
    if (!container_) return;
    // Goes through the owner's notifier rather than straight to release(), so the request reaches
    // the holder of the audio claim.
    playback::run_logged(container_->notifier(playback::djAudioOwnerProvider).release(), QStringLiteral("dj: release"));
}
void DjController::switchAuto(bool on) { playback::run_logged(setAuto(on), QStringLiteral("dj: auto")); }
void DjController::mixNow() { playback::run_logged(next(), QStringLiteral("dj: next")); }
void DjController::playPauseSession() { playback::run_logged(toggleSession(), QStringLiteral("dj: session")); }
void DjController::enqueueTrack(qint64 trackId) {
    if (auto item = itemById(trackId)) enqueue(*item);
}
void DjController::removeAt(int index) { remove(index); }
void DjController::moveEntry(int from, int to) { move(from, to); }
void DjController::lockFirst(bool on) { lockNext(on); }
void DjController::completeWithSuggestions(bool on) { setComplement(on); }
void DjController::forgetHistory() { clearHistory(); }
void DjController::leaveOut(qint64 trackId) {
    if (auto item = itemById(trackId)) exclude(*item);
}
void DjController::leaveOutArtist(qint64 trackId) {
    if (auto item = itemById(trackId)) excludeArtist(*item);
}
void DjController::startSession(const QString& name) {
    playback::run_logged(newSession(name.toStdString()), QStringLiteral("dj: new session"));
}
void DjController::openSession(const QString& id) {
    playback::run_logged(switchSession(id.toStdString()), QStringLiteral("dj: open session"));
}
void DjController::nameSession(const QString& name) { renameSession(name.toStdString()); }
void DjController::forgetSession(const QString& id) {
    playback::run_logged(deleteSession(id.toStdString()), QStringLiteral("dj: forget session"));
}

}  // namespace kestova::dj
