/*
 * Puts online tracks and clips into the playback queue and finds the addresses they are streamed
 * from. Queue entries carry a lasting address made from the video id; the real stream is looked up
 * separately by CorvaOnlineStreams::resolve(), which passes each result through safe_stream()
 * before it reaches the player. playOnline() waits a limited time for covers, swaps in library
 * copies and starts the queue, while prepareOnline() asks for the first few streams ahead of time.
 */
#include "kestova/online/online_playback.hpp"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <qcoro/qcorosignal.h>

#include <cmath>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/engine/media_engine.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"

namespace kestova::online {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Names the track, not a place to fetch it from: "abc" becomes "kestova-online:abc". It stays the
// same however often the stream behind it is resolved, so entries can be compared by it.
QUrl onlineSourceUri(const QString& videoId) {
    QUrl u;
    u.setScheme(QStringLiteral("kestova-online"));
    u.setPath(videoId);
    return u;
}

// The query part keeps the clip apart from the track with the same id, "kestova-online:abc?clip",
// so the two do not match as one source.
QUrl onlineClipUri(const QString& videoId) {
    QUrl u = onlineSourceUri(videoId);
    u.setQuery(QStringLiteral("clip"));
    return u;
}

// Rounds to the nearest millisecond where a plain cast would cut off: 2.7196 seconds gives 2720,
// not 2719.
int64_t online_millis(double seconds) { return std::llround(seconds * 1000.0); }

playback::QueueEntry onlineEntry(const api::OnlineTrack& track, const std::optional<QString>& cover,
                                 const QString& unknownArtist) {
    const QString title = QString::fromStdString(track.title);
    playback::QueueEntry e;
    e.source = playback::MediaSource(onlineSourceUri(QString::fromStdString(track.videoId)), title);
    e.title = title;
    e.artist = track.channel ? QString::fromStdString(*track.channel) : unknownArtist;
    e.duration = std::chrono::duration_cast<microseconds>(milliseconds(online_millis(track.durationSecs)));
    e.cover = cover;
    e.onlineVideoId = QString::fromStdString(track.videoId);
    return e;
}

// Differs from onlineEntry() in the clip address and the video flag, and in that the duration may
// be unknown. The video id is the same as the track's.
playback::QueueEntry onlineClipEntry(const std::optional<QString>& cover, std::optional<microseconds> duration,
                                     const QString& artist, const QString& title, const QString& videoId) {
    playback::QueueEntry e;
    e.source = playback::MediaSource(onlineClipUri(videoId), title);
    e.title = title;
    e.artist = artist;
    e.duration = duration;
    e.cover = cover;
    e.isVideo = true;
    e.onlineVideoId = videoId;
    return e;
}

// Accepts only absolute http or https addresses with a host, so that neither a local file nor a
// bare path reaches the player as a stream. One unacceptable header rejects the whole stream;
// dropping just that header would send a request other than the one the service described.
std::optional<playback::MediaSource> safe_stream(const playback::MediaSource& source, const QUrl& stream,
                                                 const std::map<QString, QString>& headers) {
    const QString scheme = stream.scheme().toLower();
    if (!stream.isValid() || stream.isRelative() || stream.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    for (const auto& [name, value] : headers)
        if (!engine::header_acceptable(name, value)) return std::nullopt;
    return source.withStream(stream, headers);
}

// Prepares two ways to the same result and lets native_first() run them. The native way knows
// nothing of "ahead", which only the library call takes, and comes without headers. Both apply
// safe_stream() and fail with the same refusal.
QCoro::Task<playback::MediaSource> CorvaOnlineStreams::resolve(playback::MediaSource source, QString videoId,
                                                               bool fresh, bool ahead, bool clip) {
    const OnlineFailure refused(OnlineFailureKind::unavailable, QStringLiteral("refused stream"));
    std::shared_ptr<NativeOnline> native = container_->read(nativeOnlineProvider);
    OnlineDownloads downloads = container_->read(onlineDownloadsProvider);
    std::function<QCoro::Task<playback::MediaSource>()> helper;
    if (native)
        helper = [native, source, videoId, clip, fresh, refused]() -> QCoro::Task<playback::MediaSource> {
            const NativeStream s = co_await native->resolve(videoId, clip, fresh);
            std::optional<playback::MediaSource> safe = safe_stream(source, s.url, {});
            if (!safe) throw refused;
            co_return *safe;
        };
    auto core = [downloads, source, videoId, fresh, ahead, clip, refused]() -> QCoro::Task<playback::MediaSource> {
        ui::CorvaLib& lib = ui::CorvaLib::instance();
        if (!lib.initialized()) throw OnlineFailure(OnlineFailureKind::tools, QString());
        co_await downloads.started();
        api::OnlineStreamInfo info;
        // Covers the library call alone: the failures thrown further down are already of the right
        // type and need no conversion.
        try {
            const std::string id = videoId.toStdString();
            info = co_await lib.api().onlineResolve(id, fresh, ahead);
        } catch (...) {
            throw OnlineFailure::of(std::current_exception());
        }
        std::optional<playback::MediaSource> safe;
        if (clip) {
            // A video may have sound but no clip; that is a failure of its own, not a reason to
            // play the sound instead.
            if (!info.clipUrl) throw OnlineFailure(OnlineFailureKind::unavailable, QStringLiteral("no clip"));
            // Strict parsing leaves a malformed address invalid, so safe_stream() turns it away;
            // the tolerant mode would try to repair it. The headers belong to the sound stream and
            // are not passed on for the clip.
            safe = safe_stream(source, QUrl(QString::fromStdString(*info.clipUrl), QUrl::StrictMode), {});
        } else {
            std::map<QString, QString> headers;
            // If a name occurs twice with the same spelling, the later value replaces the earlier
            // one.
            for (const api::OnlineHeader& h : info.headers)
                headers[QString::fromStdString(h.name)] = QString::fromStdString(h.value);
            safe = safe_stream(source, QUrl(QString::fromStdString(info.url), QUrl::StrictMode), headers);
        }
        if (!safe) throw refused;
        co_return *safe;
    };
    co_return co_await native_first<playback::MediaSource>(std::move(helper), std::move(core));
}

const state::Provider<std::shared_ptr<playback::OnlineStreams>> corvaOnlineStreamsProvider =
    state::Provider<std::shared_ptr<playback::OnlineStreams>>([](state::Ref ref) -> std::shared_ptr<playback::OnlineStreams> {
        return std::make_shared<CorvaOnlineStreams>(ref.container());
    }).named("onlineStreams");

// Kept alive because playOnline() drops its subscriptions when its wait is over: a picture that
// arrives later is still there for the next reader.
const state::FutureFamily<std::optional<QString>, QString> onlineThumbnailProvider =
    state::FutureFamily<std::optional<QString>, QString>(
        [](state::Ref ref, const QString& address) -> QCoro::Task<std::optional<QString>> {
            std::shared_ptr<OnlineApi> api = ref.read(onlineApiProvider);
            co_return co_await api->thumbnail(address);
        })
        .named("onlineThumbnail")
        .keepAlive();

namespace {
// Pictures of the tracks known by now, by video id; the reads go on in the background.
class PictureWait : public QObject {
    Q_OBJECT
public:
    std::map<QString, QString> paths;
    // Pictures still being waited for; the wait ends early when this reaches 0.
    int open = 0;
    // Set once the queue is being built; from then on late results are ignored.
    bool over = false;
signals:
    void finished();
};
}  // namespace

// Each track yields exactly one entry, in the same order, either from the library or online. This
// must stay so, because "start" is an index into the tracks and is passed on as an index into the
// queue.
QCoro::Task<void> playOnline(state::Container& c, std::vector<api::OnlineTrack> tracks, int start,
                             std::map<QString, api::LibraryItem> local, QString unknownArtist,
                             milliseconds pictureWait) {
    QPointer<state::Container> guard(&c);
    auto wait = std::make_shared<PictureWait>();
    std::vector<state::Subscription> reads;
    for (const api::OnlineTrack& t : tracks) {
        const QString id = QString::fromStdString(t.videoId);
        // Without a picture address there is nothing to load, and a track with a library copy gets
        // its entry, cover included, from the library.
        if (!t.thumbnail || local.count(id)) continue;
        const auto member = onlineThumbnailProvider(QString::fromStdString(*t.thumbnail));
        const auto& now = c.read(member);
        // A picture that has already settled needs no wait; if it failed there is no value and the
        // track goes without a cover.
        if (!now.isLoading()) {
            if (now.value() && *now.value()) wait->paths[id] = **now.value();
            continue;
        }
        // Counted before the watch begins, so that a result delivered at once finds itself in the
        // count.
        ++wait->open;
        reads.push_back(c.watch(member, [wait, id](const state::AsyncValue<std::optional<QString>>& v) {
            if (v.isLoading() || wait->over) return;
            if (v.value() && *v.value()) wait->paths[id] = **v.value();
            if (--wait->open == 0) emit wait->finished();
        }));
    }
    // With nothing open no result would ever end the wait, and playback would be held up for the
    // full time limit.
    if (wait->open > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        // The time limit reports through the same signal as the last picture, so one await covers
        // both ends. The timer lives in this block and is destroyed with it, so it cannot fire
        // later.
        QObject::connect(&timer, &QTimer::timeout, wait.get(), [wait] { emit wait->finished(); });
        timer.start(pictureWait);
        co_await qCoro(wait.get(), &PictureWait::finished);
    }
    wait->over = true;
    reads.clear();
    // The caller's reference may have become invalid during the wait, so from here on the
    // container is reached only through the guard.
    if (!guard) co_return;
    std::vector<playback::QueueEntry> entries;
    for (const api::OnlineTrack& t : tracks) {
        const QString id = QString::fromStdString(t.videoId);
        // A copy in the library is preferred to streaming the same track.
        if (auto it = local.find(id); it != local.end()) {
            entries.push_back(library::queueEntryOf(it->second, unknownArtist));
            continue;
        }
        std::optional<QString> cover;
        if (auto p = wait->paths.find(id); p != wait->paths.end()) cover = p->second;
        entries.push_back(onlineEntry(t, cover, unknownArtist));
    }
    // An empty list leaves the current queue alone.
    if (entries.empty()) co_return;
    co_await guard->notifier(playback::queueProvider).playAll(std::move(entries), start);
}

void playOnlineClip(state::Container& c, std::optional<QString> cover, std::optional<microseconds> duration,
                    QString artist, QString title, QString videoId, std::optional<microseconds> at, bool replace) {
    playback::QueueEntry entry = onlineClipEntry(cover, duration, artist, title, videoId);
    auto& queue = c.notifier(playback::queueProvider);
    // Replacing swaps the clip in for the current entry and keeps the rest of the queue, with "at"
    // as the position to go on from. Otherwise the clip becomes a queue of its own and starts at
    // its beginning.
    if (replace)
        playback::run_logged(queue.replaceCurrent(std::move(entry), at), QStringLiteral("online: clip"));
    else
        playback::run_logged(queue.playAll({std::move(entry)}, 0), QStringLiteral("online: clip"));
    c.read(router::routerProvider)->push(QStringLiteral("/listen/cinema/watch"));
}

// Looks at the first three positions, not at the first three online tracks: if the first two of
// five have library copies, only the third is resolved.
void prepareOnline(state::Container& c, const std::vector<api::OnlineTrack>& tracks,
                   const std::map<QString, api::LibraryItem>& local) {
    std::shared_ptr<playback::OnlineStreams> streams = c.read(playback::onlineStreamsProvider);
    int n = 0;
    for (const api::OnlineTrack& t : tracks) {
        if (n == 3) break;
        ++n;
        const QString id = QString::fromStdString(t.videoId);
        if (local.count(id)) continue;
        // Runs by itself for each track, with the values as parameters so that they live in the
        // coroutine. The result is dropped and a failure is kept quiet, since nobody has asked to
        // play the track yet.
        [](std::shared_ptr<playback::OnlineStreams> s, QString vid) -> QCoro::Task<void> {
            try {
                co_await s->resolve(playback::MediaSource(onlineSourceUri(vid)), vid, false, true, false);
            } catch (...) {
            }
        }(streams, id);
    }
}

}  // namespace kestova::online

#include "online_playback.moc"
