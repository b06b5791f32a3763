/*
 * Holds the services that playback leans on: a clock with timers, the owner of DJ audio, the state
 * of online playback and access to the library. Each is reached through a provider, and the
 * notifiers replace their whole state on a change instead of editing it in place. The online
 * stream and action classes here refuse requests by throwing. OnlineFailure turns errors of
 * different origins into a kind and a one-line detail, which OnlinePlaybackNotifier stores for the
 * entry concerned.
 */
#include "kestova/playback/neighbours.hpp"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/playback/queue_controller.hpp"

namespace kestova::playback {

// ---------------------------------------------------------------------------------------------
// Time

namespace {
// The timer runs for as long as the object lives: destroying it stops the timer and ends the
// connection, so whoever starts one must keep the returned pointer.
class QtTimer final : public ClockTimer {
public:
    QtTimer(std::chrono::milliseconds after, bool periodic, std::function<void()> fire) {
        timer_.setSingleShot(!periodic);
        // QTimer's int interval limits a delay to 2^31 - 1 ms, a little under 25 days.
        timer_.setInterval(static_cast<int>(after.count()));
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [fire = std::move(fire)] {
            // Qt does not support exceptions passing through its event loop, so they have to stop
            // here. A periodic timer keeps firing after a failed call.
            try {
                fire();
            } catch (...) {
                qWarning("playback: timer failed: %s", qPrintable(state::error_text(std::current_exception())));
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // Use it for measuring elapsed time: unlike now(), it does not jump when the system time is
    // changed. The start point is arbitrary, so just differences between two readings mean
    // something.
    int64_t monotonicMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    std::unique_ptr<ClockTimer> start(std::chrono::milliseconds after, bool periodic,
                                      std::function<void()> fire) override {
        return std::make_unique<QtTimer>(after, periodic, std::move(fire));
    }
};
}  // namespace

const state::Provider<std::shared_ptr<Clock>> clockProvider =
    state::Provider<std::shared_ptr<Clock>>([](state::Ref) -> std::shared_ptr<Clock> {
        return std::make_shared<SystemClock>();
    }).named("playbackClock");

// ---------------------------------------------------------------------------------------------
// DJ

std::shared_ptr<DjAudioOwner> DjOwnerNotifier::build(state::Ref) { return nullptr; }

// Replaces a previous owner without calling its release(); await release() first if that owner has
// to give up the audio.
void DjOwnerNotifier::claim(std::shared_ptr<DjAudioOwner> owner) { setState(std::move(owner)); }

void DjOwnerNotifier::clear() { setState(nullptr); }

QCoro::Task<void> DjOwnerNotifier::release() {
    // The local copy keeps the owner alive during the wait. If its release() throws, the state
    // stays as it was and the error reaches the caller.
    std::shared_ptr<DjAudioOwner> owner = state();
    if (!owner) co_return;
    const std::weak_ptr<const void> alive = lifetime();
    co_await owner->release();
    if (alive.expired()) co_return;
    setState(nullptr);
}

const state::NotifierProvider<DjOwnerNotifier> djAudioOwnerProvider =
    state::NotifierProvider<DjOwnerNotifier>().named("djAudioOwner");

namespace {
// The frame reads whether a DJ session owns the audio by name (a non-null value while it does).
// Published in this file, after the provider is made: another file's initialiser may run first.
const bool kDjOwnerExposed = [] {
    // An invalid QVariant, not false, stands for "no owner", because readers test for null.
    state::exposeToQml(QStringLiteral("djAudioOwner"), djAudioOwnerProvider,
                       [](const std::shared_ptr<DjAudioOwner>& owner) { return owner ? QVariant(true) : QVariant(); });
    return true;
}();
}  // namespace

bool DjState::anyPlaying() const {
    return decks[0].snapshot.status == PlaybackStatus::playing || decks[1].snapshot.status == PlaybackStatus::playing;
}

DjState DjStateNotifier::build(state::Ref) { return DjState{}; }

const state::NotifierProvider<DjStateNotifier> djProvider = state::NotifierProvider<DjStateNotifier>().named("dj");

// ---------------------------------------------------------------------------------------------
// Online

OnlineFailure::OnlineFailure(OnlineFailureKind kind, QString detail)
    : std::runtime_error(detail.toStdString()), kind_(kind), detail_(std::move(detail)) {}

// Rethrows the error to sort it by type, so the pointer must not be null. An OnlineFailure is
// returned with its kind intact, while other errors are reduced to text and classified by their
// prefix in ofText.
OnlineFailure OnlineFailure::of(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const OnlineFailure& f) {
        return f;
    } catch (const ui::CoreError& e) {
        // The core's own text; what() wraps it as "CoreError(…)", which names no kind.
        return ofText(QString::fromStdString(e.message()));
    } catch (...) {
        return ofText(state::error_text(std::current_exception()));
    }
}

QString OnlineFailure::kindName(OnlineFailureKind kind) {
    // Indexed by the enum's value, so the order must match OnlineFailureKind. The words are also
    // the prefixes that ofText recognises.
    static const char* const names[] = {"tools", "network", "slow", "blocked", "unavailable", "canceled", "other"};
    return QString::fromLatin1(names[static_cast<int>(kind)]);
}

OnlineFailure OnlineFailure::ofText(const QString& raw) {
    // "network: timed out\ntrace" gives the kind network and the detail "timed out". An unknown
    // lower-case prefix is dropped as well: "http: 404" becomes other with "404". Text without
    // such a prefix, such as "Network: x", stays whole under other.
    static const QRegularExpression head(QStringLiteral("^([a-z]+):\\s?(.*)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QString text = raw.trimmed();
    const QRegularExpressionMatch m = head.match(text);
    OnlineFailureKind kind = OnlineFailureKind::other;
    QString detail = text;
    if (m.hasMatch()) {
        // Runs up to other, which therefore has to remain the last kind in the enum.
        for (int k = 0; k <= static_cast<int>(OnlineFailureKind::other); ++k)
            if (kindName(static_cast<OnlineFailureKind>(k)) == m.captured(1)) kind = static_cast<OnlineFailureKind>(k);
        detail = m.captured(2);
    }
    // Keeps the first line. The text was trimmed beforehand, so a leading line break cannot leave
    // the detail empty.
    const qsizetype end = detail.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    if (end >= 0) detail.truncate(end);
    return OnlineFailure(kind, detail.trimmed());
}

QCoro::Task<MediaSource> OnlineStreams::resolve(MediaSource, QString, bool, bool, bool) {
    throw OnlineFailure(OnlineFailureKind::unavailable, QStringLiteral("online playback is not available"));
    // Not reached, but it makes the function a coroutine: the failure then travels in the task and
    // appears when awaited, not at the call.
    co_return MediaSource{};
}

const state::Provider<std::shared_ptr<OnlineStreams>> onlineStreamsProvider =
    state::Provider<std::shared_ptr<OnlineStreams>>([](state::Ref) { return std::make_shared<OnlineStreams>(); })
        .named("onlineStreams");

OnlinePlayback OnlinePlaybackNotifier::build(state::Ref) { return OnlinePlayback{}; }

// The new state has empty failure fields, so starting to resolve also wipes an earlier error.
void OnlinePlaybackNotifier::resolving(EntryRef entry) { setState(OnlinePlayback{std::move(entry), true, {}, {}}); }

void OnlinePlaybackNotifier::done(const EntryRef& entry) {
    // Ignores a late finish: if A completes while B is already resolving, B's state is left alone.
    if (state().entry == entry) setState(OnlinePlayback{});
}

void OnlinePlaybackNotifier::failed(EntryRef entry, const OnlineFailure& failure) {
    setState(OnlinePlayback{std::move(entry), false, failure.detail(), failure.kind()});
}

void OnlinePlaybackNotifier::clear() { setState(OnlinePlayback{}); }

const state::NotifierProvider<OnlinePlaybackNotifier> onlinePlaybackProvider =
    state::NotifierProvider<OnlinePlaybackNotifier>().named("onlinePlayback");

const state::Provider<bool> onlineResolvingProvider =
    state::Provider<bool>([](state::Ref ref) {
        // Watching both providers recomputes the value when either the online state or the current
        // entry changes.
        const OnlinePlayback& online = ref.watch(onlinePlaybackProvider);
        const QueueState& queue = ref.watch(queueProvider);
        // Resolving some other entry, such as a later one in the queue, does not count. The null
        // test keeps two absent entries from comparing as equal.
        return online.resolving && online.entry && online.entry == queue.currentRef();
    }).named("onlineResolving");

void OnlineActions::playClip(const QueueEntry&, std::optional<std::chrono::microseconds>) {
    // Not a coroutine, so unlike OnlineStreams::resolve this throws straight at the call.
    throw std::runtime_error("online playback is not available");
}

void OnlineActions::obtain(QObject*, const QueueEntry&) { throw std::runtime_error("online playback is not available"); }

const state::Provider<std::shared_ptr<OnlineActions>> onlineActionsProvider =
    state::Provider<std::shared_ptr<OnlineActions>>([](state::Ref) { return std::make_shared<OnlineActions>(); })
        .named("onlineActions");

// ---------------------------------------------------------------------------------------------
// Library

QCoro::Task<api::LibraryPage> LibraryApi::tracks(uint32_t limit, uint32_t offset) {
    // Copied into the coroutine frame, so the call does not depend on this object's dbPath while
    // it is suspended.
    const std::string db = dbPath;
    const std::string search, sort = "title";
    // Mind the order: this method takes limit before offset, but the core call takes offset first.
    // Both are uint32_t, so a swap would compile.
    co_return co_await ui::CorvaLib::instance().api().libraryTracks(db, search, false, std::nullopt, std::nullopt,
                                                                    sort, false, std::nullopt, false, false, offset,
                                                                    limit);
}

QCoro::Task<std::optional<api::LibraryItem>> LibraryApi::item(int64_t id) {
    const std::string db = dbPath;
    co_return co_await ui::CorvaLib::instance().api().libraryItem(db, id);
}

QCoro::Task<void> LibraryApi::notePlayed(int64_t id) {
    const std::string db = dbPath;
    co_await ui::CorvaLib::instance().api().libraryNotePlayed(db, id);
}

const state::Provider<std::shared_ptr<LibraryApi>> libraryApiProvider =
    state::Provider<std::shared_ptr<LibraryApi>>([](state::Ref ref) {
        auto api = std::make_shared<LibraryApi>();
        // Watching the path means a change of database builds a new LibraryApi; holders of the old
        // one keep using the old path until they read the provider again.
        api->dbPath = ref.watch(app::databasePathProvider);
        return api;
    }).named("libraryApi");

}  // namespace kestova::playback
