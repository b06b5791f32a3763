/*
 * Playback state goes out to the system's media controls, and their button presses come back as
 * commands. Changes of the queue, of playback or of the DJ owner lead to sync, as does a
 * one-second tick while there is an owner; sync sends the DJ state if an owner exists and the
 * queue's otherwise. The queue path remembers what it last sent and stays quiet while nothing but
 * the expected passing of time has changed, whereas the DJ path sends on each call. Presses are
 * routed by the same test for an owner. Without an initialised core library there is no API and
 * nothing is watched.
 */
#include "kestova/playback/system_media_sync.hpp"

#include <QtCore/QDebug>

#include <cmath>

#include "kestova/core_client/corva_lib.hpp"

namespace kestova::playback {

using namespace std::chrono_literals;

namespace {

class CorvaSystemMediaApi final : public SystemMediaApi {
public:
    state::Stream<std::string> buttons() override { return ui::CorvaLib::instance().api().systemMediaButtons(); }
    void update(const api::SystemMediaState& s) override { ui::CorvaLib::instance().api().systemMediaUpdate(s); }
};

// The result is unsigned, so a negative time becomes 0. The rest is cut, not rounded: 1999
// microseconds give 1.
uint64_t whole_ms(microseconds t) { return t.count() > 0 ? static_cast<uint64_t>(t.count() / 1000) : 0; }

std::string text(const std::optional<QString>& s) { return s ? s->toStdString() : std::string(); }

// A failure for the log. The core gives an expected condition (no session bus, say) without a
// back trace: its message and causes go on one line. A fault keeps its whole text, back trace and all.
QString failure_text(const std::exception_ptr& error) {
    QString t = state::error_text(error);
    if (t.contains(QLatin1String("\nStack backtrace:\n"))) return t;
    t.replace(QLatin1String("\n\nCaused by:"), QLatin1String(":"));
    // Each run of whitespace, newlines included, becomes one space, so a message A followed by an
    // indented cause B ends up as "A: B".
    return t.simplified();
}

}  // namespace

const state::Provider<std::shared_ptr<SystemMediaApi>> systemMediaApiProvider =
    state::Provider<std::shared_ptr<SystemMediaApi>>([](state::Ref) -> std::shared_ptr<SystemMediaApi> {
        // Null is an ordinary result: build then returns before it watches anything, and sync and
        // pressed do nothing.
        if (!ui::CorvaLib::instance().initialized()) return nullptr;
        return std::make_shared<CorvaSystemMediaApi>();
    }).named("systemMediaApi");

// Tells syncQueue whether anything but the position has changed. The entry is known by its
// address, so a new object for the same track counts as a change. The duration is cut to whole
// seconds, so 200.2 s and 200.9 s give the same text. Without an entry the result is empty,
// whatever the other arguments are.
QString system_media_signature(const void* entry, bool playing, bool hasNext, bool hasPrevious, microseconds duration) {
    if (!entry) return {};
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringList{QString::number(reinterpret_cast<quintptr>(entry)), flag(playing), flag(hasNext),
                       flag(hasPrevious),
                       QString::number(std::chrono::duration_cast<std::chrono::seconds>(duration).count())}
        .join(QLatin1Char('|'));
}

SystemMediaSync::~SystemMediaSync() { teardown(); }

// Runs at the start of each build, on disposal and in the destructor, so it has to bear being
// repeated. The listeners and the timer capture a bare this, which is why they must be stopped
// before the object goes.
void SystemMediaSync::teardown() {
    buttons_.cancel();
    queueWatch_.cancel();
    playbackWatch_.cancel();
    ownerWatch_.cancel();
    tick_.reset();
}

SystemMediaSyncState SystemMediaSync::build(state::Ref ref) {
    teardown();
    api_ = ref.watch(systemMediaApiProvider);
    ref.onDispose([this] { teardown(); });
    if (!api_) return {};
    state::Container& c = ref.container();
    buttons_ = api_->buttons();
    buttons_.listen([this](const std::string& name) {
        run_logged(pressed(QString::fromStdString(name)), QStringLiteral("system media controls: a button"));
    });
    // Keeps exceptions from leaving a watch or timer callback. A failing DJ update is logged here
    // each time, while syncQueue catches its own update failures and logs only the first.
    auto safely = [this] {
        try {
            sync();
        } catch (...) {
            qWarning("system media controls: %s", qPrintable(failure_text(std::current_exception())));
        }
    };
    queueWatch_ = c.watch(queueProvider, [safely](const QueueState&) { safely(); });
    playbackWatch_ = c.watch(playbackProvider, [safely](const auto&) { safely(); });
    ownerWatch_ = c.watch(djAudioOwnerProvider, [safely](const auto&) { safely(); });
    // None of the three watches follows the DJ state itself, so the decks' position and track are
    // polled each second. Without an owner the tick does nothing.
    tick_ = ref.read(clockProvider)->start(1s, true, [this, safely] {
        if (this->ref().read(djAudioOwnerProvider)) safely();
    });
    return {};
}

// The position the controls should have reached by themselves since the last send: 30 s sent while
// playing, 4 s ago, gives 34 s. If playback was not running then, the position has not moved.
microseconds SystemMediaSync::expected(const QDateTime& now) const {
    if (!lastPlaying_) return lastPosition_;
    return lastPosition_ + std::chrono::milliseconds(lastSentAt_.msecsTo(now));
}

void SystemMediaSync::sync() {
    if (!api_) return;
    if (ref().read(djAudioOwnerProvider)) {
        syncDj(*api_);
    } else {
        syncQueue(*api_);
    }
}

void SystemMediaSync::syncQueue(SystemMediaApi& api) {
    const QueueState& queue = ref().read(queueProvider);
    const EntryRef entry = queue.currentRef();
    const std::shared_ptr<MediaEngine> e = ref().read(mediaEngineProvider);
    const PlaybackSnapshot s = e ? e->current() : engine::idle_snapshot();
    const bool playing = s.status == PlaybackStatus::playing;
    const QString signature = system_media_signature(entry.get(), playing, queue.hasNext(), queue.hasPrevious(), s.duration);
    const QDateTime now = ref().read(clockProvider)->now();
    const microseconds drift = std::chrono::abs(s.position - expected(now));
    const bool stale = playing && lastSentAt_.msecsTo(now) >= 10'000;
    // An unchanged signature is still sent again when the position is more than 2 s from the
    // expected one, as after a seek, or when 10 s have passed while playing. Neither reason counts
    // without an entry, as there is no position to correct. An unset last signature differs even
    // from the empty one, so the first sync always sends.
    if (signature == lastSignature_ && !(entry && (drift > 2s || stale))) return;
    // Recorded before the send, so a failed update is not tried again on every playback change but
    // waits for the next signature change, drift or 10 s refresh.
    lastSignature_ = signature;
    lastSentAt_ = now;
    lastPosition_ = s.position;
    lastPlaying_ = playing;
    try {
        api::SystemMediaState m;
        m.active = entry != nullptr;
        m.playing = playing;
        if (entry) {
            m.video = entry->isVideo;
            m.title = entry->title.toStdString();
            m.artist = text(entry->artist);
            m.album = text(entry->album);
            if (entry->cover) m.thumbnail = entry->cover->toStdString();
            m.canPrevious = true;
        }
        m.canNext = queue.hasNext();
        m.positionMs = whole_ms(s.position);
        m.durationMs = whole_ms(s.duration);
        api.update(m);
    } catch (...) {
        if (!errorLogged_) {
            errorLogged_ = true;
            qWarning("system media controls: %s", qPrintable(failure_text(std::current_exception())));
        }
    }
}

void SystemMediaSync::syncDj(SystemMediaApi& api) {
    const DjState& dj = ref().read(djProvider);
    // Shows the deck the crossfader favours: 0.49 picks the first, 0.5 the second. NaN is tested
    // by itself because it would fail the comparison and land on the first deck.
    const DjDeck& deck = (std::isnan(dj.crossfader) || dj.crossfader >= 0.5) ? dj.decks[1] : dj.decks[0];
    api::SystemMediaState m;
    m.active = deck.track.has_value();
    m.playing = dj.anyPlaying();
    m.video = false;
    m.title = deck.track ? deck.track->title.toStdString() : std::string(kDjTitle);
    m.artist = deck.track ? text(deck.track->artist) : std::string();
    m.album = kDjAlbum;
    if (deck.track && deck.track->cover) m.thumbnail = deck.track->cover->toStdString();
    m.canNext = dj.queueLength > 0 || dj.complement;
    m.canPrevious = false;
    m.positionMs = whole_ms(deck.snapshot.position);
    m.durationMs = whole_ms(deck.snapshot.duration);
    api.update(m);
    // Forgets what the queue path last sent, so that the first sync after DJ use replaces the DJ
    // details even when the queue's entry is the same as before.
    lastSignature_.reset();
}

QCoro::Task<void> SystemMediaSync::pressed(QString name) {
    if (!api_) co_return;
    // This object may be destroyed while a DJ command is awaited, so its lifetime is tested before
    // sync touches any member.
    const std::weak_ptr<const void> alive = lifetime();
    if (std::shared_ptr<DjAudioOwner> dj = ref().read(djAudioOwnerProvider)) {
        if (name == QLatin1String("play")) {
            // The session call is a toggle, so "play" may reach it only while no deck is playing.
            if (!ref().read(djProvider).anyPlaying()) co_await dj->toggleSession();
        } else if (name == QLatin1String("pause") || name == QLatin1String("stop")) {
            co_await dj->pauseAll();
        } else if (name == QLatin1String("next")) {
            co_await dj->next();
        }
        if (alive.expired()) co_return;
        // Shows the outcome at once instead of at the next tick.
        sync();
        co_return;
    }
    const std::shared_ptr<MediaEngine> e = ref().read(mediaEngineProvider);
    const bool playing = e && e->current().status == PlaybackStatus::playing;
    QueueController& queue = ref().container().notifier(queueProvider);
    // The engine's status follows the player's reports, which trail what was asked of it: a key
    // pressed right after the opposite one (before the player has reported it) must still reach
    // the player, and asking for the state it is in already changes nothing.
    if (name == QLatin1String("play")) {
        if (!playing) {
            co_await queue.togglePlay();
        } else {
            // The engine is known to exist here, since playing can be true only with one.
            co_await e->play();
        }
    } else if (name == QLatin1String("pause") || name == QLatin1String("stop")) {
        if (e) co_await e->pause();
    } else if (name == QLatin1String("next") || name == QLatin1String("previous")) {
        // A skip pressed again while the last one is still loading is taken into it.
        const bool forward = name == QLatin1String("next");
        const std::shared_ptr<SkipsUnderWay> skips = skips_;  // outlives this synchroniser if need be
        bool& underWay = forward ? skips->next : skips->previous;
        if (underWay) co_return;
        underWay = true;
        // Clears the flag however the coroutine ends, by exception too, so a failed skip does not
        // block the later ones. It is declared after skips and so destroyed before it, while the
        // flag it refers to still exists. Each direction has its own flag: a "previous" is
        // accepted while a "next" is loading.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{underWay};
        QCoro::Task<void> skip = forward ? queue.next() : queue.previous();
        co_await std::move(skip);
    }
}

const state::NotifierProvider<SystemMediaSync> systemMediaProvider =
    state::NotifierProvider<SystemMediaSync>().named("systemMedia");

}  // namespace kestova::playback
