/*
 * Fetches an offline copy of an online track once it has been heard to its end, if the user has
 * switched that on. The listener follows the playback snapshots; check() decides whether one calls
 * for a copy and finds its queue entry, and obtain() rules out existing copies and running tasks
 * before it starts the download and shows a toast. The free functions above it build the request,
 * choose the format and apply the listening rule, without any state of their own.
 */
#include "kestova/online/online_obtain.hpp"

#include <QtCore/QLoggingCategory>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"
#include "kestova/views/toasts.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvOnline)

namespace kestova::online {

using std::chrono::milliseconds;

// Combines the track with the chosen offer into an audio download that starts at once. An empty
// cover is treated like a missing one, so the request carries no blank picture address.
api::StartRequest obtain_request(const QString& title, const std::optional<QString>& cover, const QString& link,
                                 const api::OnlineOffer& offer) {
    api::StartRequest r;
    r.url = link.toStdString();
    r.title = title.toStdString();
    r.audio = true;
    r.engine = "ytdlp";
    r.formatId = offer.format;
    r.formatLabel = offer.label;
    r.extension = offer.extension;
    r.startNow = true;
    if (cover && !cover->isEmpty()) r.thumbnail = cover->toStdString();
    return r;
}

// Turns a refusal into false, with the reason in the log only. True means that the service
// accepted the task, not that the file has arrived.
QCoro::Task<bool> startObtain(OnlineDownloads downloads, api::StartRequest request) {
    try {
        co_await downloads.start(std::move(request));
        co_return true;
    } catch (...) {
        qCWarning(kvOnline) << "online: obtain refused:" << state::error_text(std::current_exception());
        co_return false;
    }
}

bool heard_to_end(const playback::PlaybackSnapshot& s) {
    if (s.status == playback::PlaybackStatus::ended) return true;
    const auto duration = std::chrono::duration_cast<milliseconds>(s.duration).count();
    const auto position = std::chrono::duration_cast<milliseconds>(s.position).count();
    // Nine tenths in whole numbers: a track of 200,000 ms counts from 180,000 ms on. The 30 second
    // minimum also keeps out an unknown duration of 0, for which 0 >= 0 would hold at once.
    // Shorter tracks count only through the ended status.
    return duration >= 30'000 && position * 10 >= duration * 9;
}

// Prefers the offer whose id is the user's format and falls back to the first in the list, so a
// format that is no longer offered does not stop the automatic copy. Only an empty list gives
// nothing.
std::optional<api::OnlineOffer> auto_offer(const std::vector<api::OnlineOffer>& offers, const OnlineSettings& settings) {
    const std::string wanted = settings.autoFormat().toStdString();
    for (const api::OnlineOffer& o : offers)
        if (o.id == wanted) return o;
    if (offers.empty()) return std::nullopt;
    return offers.front();
}

OnlineObtainListener::OnlineObtainListener(state::Container& c, QObject* toastContext, QObject* parent)
    : QObject(parent), container_(&c), toastContext_(toastContext) {
    // The callback is empty because check() reads the settings itself; the subscription keeps the
    // provider in use for as long as the listener holds it.
    settings_ = c.watch(onlineSettingsProvider, [](const OnlineSettingsState&) {}, true);
    snapshots_ = c.watch(playback::playbackProvider, [this](const state::AsyncValue<playback::PlaybackSnapshot>& v) {
        if (const auto* s = v.value()) check(*s);
    });
}

void OnlineObtainListener::check(const playback::PlaybackSnapshot& s) {
    if (!container_ || !s.source || !heard_to_end(s)) return;
    const OnlineSettingsState& prefs = container_->read(onlineSettingsProvider);
    // Before the stored settings arrive the state holds defaults, which must not decide anything.
    if (!prefs.loaded || !prefs.settings.autoObtain) return;
    const playback::QueueState& queue = container_->read(playback::queueProvider);
    for (const playback::EntryRef& e : queue.entries) {
        // The snapshot knows only its source, while the video id is in the queue, so the entry is
        // found by address. Entries without a video id need no copy.
        if (!e || !e->onlineVideoId || e->source.uri != s.source->uri) continue;
        // Snapshots keep coming after the 90 percent mark, so the id is recorded before the work
        // starts and each video is tried once per listener. A clip shares its id with the track
        // and so does not start a second attempt.
        if (!handled_.insert(*e->onlineVideoId).second) return;
        // The lambda captures nothing and takes parameters instead: those are copied into the
        // coroutine, whereas captures would vanish with the temporary lambda at its first
        // suspension. The entry is a copy, so the queue may change meanwhile.
        [](OnlineObtainListener* self, playback::QueueEntry entry) -> QCoro::Task<void> {
            try {
                co_await self->obtain(std::move(entry));
            } catch (...) {
                qCWarning(kvOnline) << "online: automatic obtain:" << state::error_text(std::current_exception());
            }
        }(this, *e);
        return;
    }
}

namespace {
void show_added(QObject* context, const QString& title) {
    const std::string t = title.toStdString();
    const std::string text = l10n::fill(l10n::L10nQml::instance()->current().onlineAddedOffline(), {{"title", t}});
    views::Toast toast;
    toast.message = QString::fromStdString(text);
    toast.icon = 0xE20C;
    views::show_kv_toast(context, std::move(toast));
}
}  // namespace

// Needs an entry with a video id and a live container, both of which check() has made sure of.
QCoro::Task<void> OnlineObtainListener::obtain(playback::QueueEntry entry) {
    QPointer<OnlineObtainListener> self(this);
    QPointer<state::Container> c = container_;
    std::shared_ptr<OnlineApi> online = c->read(onlineApiProvider);
    const QString id = *entry.onlineVideoId;
    const std::optional<QString> link = online->watchUrl(id);
    if (!link) co_return;
    const QStringList ids{id};
    const std::map<QString, api::LibraryItem> copies = co_await online->local(ids);
    // The listener or the container may have gone during the lookup, so both are tested before the
    // next use.
    if (!self || !c || copies.count(id)) co_return;
    const OnlineDownloads downloads = c->read(onlineDownloadsProvider);
    if (onlineTaskOf(downloads.tasks(), link)) co_return;
    // Off the desktop the Wi-Fi rule applies; no connection type is known here, so it passes.
    const std::optional<api::OnlineOffer> offer = auto_offer(online->offers(), c->read(onlineSettingsProvider).settings);
    if (!offer) co_return;
    api::StartRequest request = obtain_request(entry.title, entry.cover, *link, *offer);
    const bool ok = co_await startObtain(downloads, std::move(request));
    // The order matters: toastContext_ is a member and may be read only after self has proved to
    // be alive.
    if (!ok || !self || !toastContext_) co_return;
    show_added(toastContext_, entry.title);
}

}  // namespace kestova::online
