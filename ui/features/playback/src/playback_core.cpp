/*
 * Supplies the shared pieces of playback: queue entries built from library items, the providers
 * for the engine and its snapshot stream, and small text helpers. The engine provider creates the
 * engine and hands it to the position audience, which tells it whether a window is there to show
 * positions. The snapshot provider watches the engine provider and passes on its stream, and both
 * currentSnapshot overloads read the latest value from there. Background tasks go through
 * run_logged, so a failure ends as a warning in the log.
 */
#include "kestova/playback/playback_core.hpp"

#include <QtCore/QDebug>
#include <QtCore/QLocale>
#include <QtGui/QWindow>

#include <cmath>

#include "kestova/engine/engine_factory.hpp"

namespace kestova::playback {

int64_t QueueEntry::seed() const {
    if (libraryId) return *libraryId;
    // FNV-1a over the UTF-16 units: the same title gives the same placeholder in every run.
    uint64_t h = 14695981039346656037ull;
    for (const QChar c : title) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    // Clearing the top bit keeps a hashed seed from being negative. A library id is returned as it
    // is.
    return static_cast<int64_t>(h & 0x7fffffffffffffffull);
}

QString repeat_name(RepeatSetting repeat) {
    switch (repeat) {
    case RepeatSetting::off: return QStringLiteral("off");
    case RepeatSetting::one: return QStringLiteral("one");
    case RepeatSetting::all: return QStringLiteral("all");
    }
    // Reached only when the value is none of the enumerators, for example after a cast from a
    // stored integer.
    return QStringLiteral("off");
}

QueueEntry queue_entry_of(const api::LibraryItem& item, const std::optional<QString>& unknownArtist) {
    QueueEntry e;
    e.title = QString::fromStdString(item.title);
    e.source = MediaSource::file(QString::fromStdString(item.path), e.title);
    if (item.artist && !item.artist->empty()) {
        e.artist = QString::fromStdString(*item.artist);
    } else {
        e.artist = unknownArtist;
    }
    e.libraryId = item.id;
    e.favorite = item.favorite;
    if (item.album) e.album = QString::fromStdString(*item.album);
    // Rounds to whole milliseconds before scaling up: 3.2504 s becomes 3250 ms and then 3250000
    // us. A negative or NaN duration fails the test and leaves the field unset.
    if (item.duration && *item.duration >= 0)
        e.duration = microseconds(static_cast<int64_t>(std::llround(*item.duration * 1000.0)) * 1000);
    if (item.quality) e.qualityLabel = QString::fromStdString(*item.quality);
    if (item.thumbnail) e.cover = QString::fromStdString(*item.thumbnail);
    e.isVideo = item.video;
    return e;
}

void PositionAudience::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (auto e = engine_.lock()) e->setPositionsShown(shown);
}

void PositionAudience::follow(const std::shared_ptr<MediaEngine>& engine) {
    // Held weakly, so the audience does not keep an engine alive. The current state is passed on
    // at once because setShown reports changes only.
    engine_ = engine;
    if (engine) engine->setPositionsShown(shown_);
}

void follow_window(const std::shared_ptr<PositionAudience>& audience, QWindow* window) {
    if (!audience || !window) return;
    auto apply = [weak = std::weak_ptr<PositionAudience>(audience)](QWindow::Visibility v) {
        if (auto a = weak.lock()) a->setShown(v != QWindow::Hidden && v != QWindow::Minimized);
    };
    // The signal reports later changes only, so the present visibility is applied by hand first.
    apply(window->visibility());
    // With the window as context object the connection ends with the window, and the weak capture
    // lets the audience go earlier.
    QObject::connect(window, &QWindow::visibilityChanged, window, apply);
}

const state::Provider<std::shared_ptr<PositionAudience>> positionAudienceProvider =
    state::Provider<std::shared_ptr<PositionAudience>>([](state::Ref) { return std::make_shared<PositionAudience>(); })
        .named("positionAudience");

const state::Provider<std::shared_ptr<MediaEngine>> mediaEngineProvider =
    state::Provider<std::shared_ptr<MediaEngine>>([](state::Ref ref) {
        std::shared_ptr<MediaEngine> engine = engine::createDeferredPlatformEngine();
        ref.read(positionAudienceProvider)->follow(engine);
        std::weak_ptr<MediaEngine> weak = engine;
        ref.onDispose([weak] {
            if (auto e = weak.lock()) e->dispose();
        });
        return engine;
    }).named("mediaEngine");

const state::StreamProvider<PlaybackSnapshot> playbackProvider =
    state::StreamProvider<PlaybackSnapshot>([](state::Ref ref) {
        const std::shared_ptr<MediaEngine>& engine = ref.watch(mediaEngineProvider);
        if (engine) return engine->snapshots();
        auto [stream, pipe] = state::Stream<PlaybackSnapshot>::pipe();
        pipe->push(engine::idle_snapshot());  // no engine: one idle snapshot
        return stream;
    }).named("playback");

namespace {
PlaybackSnapshot snapshot_of(const state::AsyncValue<PlaybackSnapshot>& latest,
                             const std::shared_ptr<MediaEngine>& engine) {
    // A streamed value wins. Before the first one arrives, or when the stream holds an error
    // without a value, the engine is asked directly.
    if (const PlaybackSnapshot* s = latest.value()) return *s;
    if (engine) return engine->current();
    return engine::idle_snapshot();
}

// Both parameters are taken by value so that they live in the coroutine frame after run_logged has
// returned.
QCoro::Task<void> logged(QCoro::Task<void> task, QString what) {
    try {
        co_await task;
    } catch (...) {
        qWarning("%s failed: %s", qPrintable(what), qPrintable(state::error_text(std::current_exception())));
    }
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

void run_logged(QCoro::Task<void> task, QString what) { logged(std::move(task), std::move(what)); }

QString speed_label(double speed) {
    // Whole speeds lose their fraction: 1.0 gives "1×", while 1.25 gives "1,25×" once the point is
    // replaced.
    QString text = speed == std::floor(speed) ? QString::number(static_cast<long long>(speed))
                                              : QString::number(speed, 'g', QLocale::FloatingPointShortest);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text + QChar(0x00D7);
}

}  // namespace kestova::playback
