/*
 * Prepares online search results for the views and carries out requests made on one of them. The
 * watch follows one search, then looks up which hits have a library copy, and reports both steps
 * through the same callback. The tile maker joins a hit with its copy, the play queue, the
 * downloads and cached pictures into a map. That map is a snapshot, so its owner must rebuild it
 * when any of these change.
 */
#include "kestova/online/online_results.hpp"

#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/online/obtain_online.hpp"
#include "kestova/online/online_data.hpp"
#include "kestova/online/online_playback.hpp"
#include "kestova/playback/online_problem.hpp"
#include "kestova/playback/queue_controller.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvOnline)

namespace kestova::online {

using l10n::Text;

namespace {
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString t(Text key) { return QString::fromUtf8(texts().text(key).data(), qsizetype(texts().text(key).size())); }
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// Drops the old subscriptions and their values before watching the new search. last_ is not reset
// here, so the last list received outlives a change of key.
void OnlineSearchWatch::watch(state::Container* container, std::optional<SearchKey> key) {
    search_ = {};
    local_ = {};
    value_.reset();
    copies_.reset();
    localKey_.clear();
    container_ = container;
    // Without a container or key the watch stays empty and changed_ is not called.
    if (!container_ || !key) return;
    search_ = container_->watch(
        onlineSearchProvider(*key),
        [this](const state::AsyncValue<std::vector<api::OnlineTrack>>& v) {
            value_ = v;
            if (const auto* list = v.value()) {
                last_ = *list;
                QStringList ids;
                for (const auto& tr : *list) ids << q(tr.videoId);
                const QString localKey = onlineLocalKey(ids);
                // The library lookup is renewed only when the ids differ or no lookup is active,
                // so a reload with the same hits keeps its known copies.
                if (localKey != localKey_ || !local_.active()) {
                    localKey_ = localKey;
                    copies_.reset();
                    local_ = container_->watch(
                        onlineLocalProvider(localKey),
                        [this](const state::AsyncValue<std::map<QString, api::LibraryItem>>& l) {
                            if (l.value()) copies_ = *l.value();
                            if (changed_) changed_();
                        },
                        true);
                }
            }
            if (changed_) changed_();
        },
        true);
}

OnlineTiles::OnlineTiles(QObject* owner, std::function<void()> arrived) : owner_(owner), arrived_(std::move(arrived)) {}

QVariantMap OnlineTiles::tile(const api::OnlineTrack& tr, const std::map<QString, api::LibraryItem>& copies) const {
    const QString id = q(tr.videoId);
    const auto copy = copies.find(id);
    bool current = false;
    if (container_) {
        // The current entry matches by video id, or by library id when the queue holds the local
        // copy of this hit.
        const playback::QueueEntry* now = container_->read(playback::queueProvider).current();
        if (now)
            current = (now->onlineVideoId && *now->onlineVideoId == id) ||
                      (copy != copies.end() && now->libraryId && *now->libraryId == copy->second.id);
    }
    QString cover;
    if (copy != copies.end() && copy->second.thumbnail)
        cover = q(*copy->second.thumbnail);
    else if (tr.thumbnail)
        cover = thumbnailOf(q(*tr.thumbnail));
    double progress = -2;  // no task
    // A hit with a library copy skips the task lookup and keeps -2.
    if (container_ && copy == copies.end()) {
        std::shared_ptr<OnlineApi> online = container_->read(onlineApiProvider);
        // A task at 45 percent gives 0.45, while one at 0 gives -1, which sets a task without
        // progress apart from no task.
        if (auto task = onlineTaskOf(container_->read(onlineDownloadsProvider).tasks(), online->watchUrl(id)))
            progress = task->percent() > 0 ? task->percent() / 100.0 : -1;
    }
    // The mask on the seed keeps 31 bits, so the cast to int cannot turn negative.
    return QVariantMap{{QStringLiteral("videoId"), id},
                       {QStringLiteral("progress"), progress},
                       {QStringLiteral("title"), q(tr.title)},
                       {QStringLiteral("artist"), tr.channel ? q(*tr.channel) : t(Text::onlineUnknownArtist)},
                       {QStringLiteral("duration"), library::formatClock(online_millis(tr.durationSecs))},
                       {QStringLiteral("thumbnail"), tr.thumbnail ? q(*tr.thumbnail) : QString()},
                       {QStringLiteral("cover"), cover},
                       {QStringLiteral("seed"), static_cast<int>(qHash(id) & 0x7fffffff)},
                       {QStringLiteral("current"), current},
                       {QStringLiteral("offline"), copy != copies.end()}};
}

// Each address is watched once and its outcome kept in paths_. An empty path there means loading
// ended without a picture; a watch without a path means it is still loading.
QString OnlineTiles::thumbnailOf(const QString& address) const {
    if (auto it = paths_.find(address); it != paths_.end()) return it->second;
    if (!container_ || watches_.count(address)) return QString();
    watches_[address] = container_->watch(
        onlineThumbnailProvider(address), [this, address](const state::AsyncValue<std::optional<QString>>& v) {
            if (v.isLoading()) return;
            paths_[address] = v.value() && *v.value() ? **v.value() : QString();
            post();
        });
    // The picture may already be known when the watch is made, so reading it here gives this very
    // tile its path without waiting for the callback.
    const auto& now = container_->read(onlineThumbnailProvider(address));
    if (!now.isLoading()) paths_[address] = now.value() && *now.value() ? **now.value() : QString();
    return paths_.count(address) ? paths_[address] : QString();
}

void OnlineTiles::post() const {
    // Several pictures of one list arrive together: one rebuild for them.
    if (posted_) return;
    posted_ = true;
    // owner_ is the timer's context, so Qt drops the call if the owner is gone by then. The flag
    // is cleared before arrived_ runs, so a request made during the rebuild queues another.
    QTimer::singleShot(0, owner_, [this] {
        posted_ = false;
        if (arrived_) arrived_();
    });
}

// The texts are in the language current at the call, so a language change needs a new map.
QVariantMap onlineProblemMap(playback::OnlineFailureKind kind) {
    const playback::ProblemText p = playback::onlineProblemText(texts(), kind);
    QVariantList actions;
    for (const playback::ProblemAction& a : playback::onlineProblemActions(texts(), kind))
        actions.push_back(QVariantMap{{QStringLiteral("label"), a.label},
                                      {QStringLiteral("action"), a.action},
                                      {QStringLiteral("primary"), a.primary},
                                      {QStringLiteral("icon"), a.icon}});
    return QVariantMap{{QStringLiteral("kind"), playback::OnlineFailure::kindName(kind)},
                       {QStringLiteral("icon"), p.icon},
                       {QStringLiteral("title"), p.title},
                       {QStringLiteral("hint"), p.hint},
                       {QStringLiteral("actions"), actions}};
}

// The length comes from the track because the tile holds it only as formatted text. An empty cover
// is passed on as no value.
void playResultClip(state::Container& container, const QVariantMap& tile, const api::OnlineTrack& track) {
    const QString cover = tile.value(QStringLiteral("cover")).toString();
    try {
        playOnlineClip(container, cover.isEmpty() ? std::nullopt : std::optional<QString>(cover),
                       std::chrono::milliseconds(online_millis(track.durationSecs)),
                       tile.value(QStringLiteral("artist")).toString(), tile.value(QStringLiteral("title")).toString(),
                       tile.value(QStringLiteral("videoId")).toString());
    } catch (...) {
        qCWarning(kvOnline) << "online: clip:" << state::error_text(std::current_exception());
    }
}

void obtainResult(QObject* context, state::Container* container, const QVariantMap& tile, const api::OnlineTrack& track) {
    const QString cover = tile.value(QStringLiteral("cover")).toString();
    playback::run_logged(obtainOnline(context, container,
                                      ObtainTarget{cover.isEmpty() ? std::nullopt : std::optional<QString>(cover),
                                                   q(track.title), q(track.videoId)}),
                         QStringLiteral("online: obtain"));
}

}  // namespace kestova::online
