/*
 * Starts the download of an online track, after settling which format to fetch. The player's queue
 * actions and the chip model both end in obtainOnline(), which takes the saved format or asks
 * through the ObtainDialogHost of the context's window, then reports with a toast. Hosts enter
 * themselves in a table by window, and ask() suspends until answer(), dismiss() or a newer
 * question settles it. Views and containers can go away during these waits, so they are held by
 * weak pointers and checked again before use.
 */
#include "kestova/online/obtain_online.hpp"

#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <qcoro/qcorosignal.h>

#include "kestova/downloads/downloads.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/online/online_data.hpp"
#include "kestova/online/online_obtain.hpp"
#include "kestova/online/online_playback.hpp"
#include "kestova/online/online_screen_model.hpp"
#include "kestova/router/router.hpp"
#include "kestova/views/toasts.hpp"

// The definition is in helper_online.cpp.
Q_DECLARE_LOGGING_CATEGORY(kvOnline)

namespace kestova::online {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
QString text(std::string_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); }
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }

QHash<QQuickWindow*, QPointer<ObtainDialogHost>>& hosts() {
    // Allocated once and never freed, so a host destroyed late during exit can still remove itself
    // from the table.
    static auto* all = new QHash<QQuickWindow*, QPointer<ObtainDialogHost>>;
    return *all;
}

// The item a context stands for: itself, or the nearest item among its parents (a view model
// declared inside a view).
QObject* context_item(QObject* context) {
    // Without an item or window among the parents, the context itself is returned; forContext()
    // then finds no window for it.
    for (QObject* o = context; o; o = o->parent())
        if (qobject_cast<QQuickItem*>(o) || qobject_cast<QQuickWindow*>(o)) return o;
    return context;
}

// Without a context there is nowhere to show the toast, and the failure passes silently.
void failed_toast(QObject* context) {
    if (context) views::show_kv_toast(context, views::Toast{text(texts().onlineGetFailed()), {}, {}, 0xE4E2});
}
}  // namespace

// The parameters are taken by value because the coroutine outlives the call: references would
// dangle after the first suspension.
QCoro::Task<void> obtainOnline(QPointer<QObject> given, QPointer<state::Container> c, ObtainTarget target) {
    if (!c) co_return;
    const QPointer<QObject> context = context_item(given);
    std::shared_ptr<OnlineApi> online = c->read(onlineApiProvider);
    const std::optional<QString> link = online->watchUrl(target.videoId);
    const std::vector<api::OnlineOffer> offers = online->offers();
    // Checked before any question is asked, so the user never chooses a format for a track that
    // cannot be fetched.
    if (!link || offers.empty()) {
        failed_toast(context);
        co_return;
    }
    const OnlineSettings settings = co_await c->notifier(onlineSettingsProvider).current();
    if (!c) co_return;
    std::optional<api::OnlineOffer> offer;
    // A saved format that matches no offer, "ask" among them, leaves `offer` empty and leads to
    // the question below.
    for (const api::OnlineOffer& o : offers)
        if (q(o.id) == settings.format) offer = o;
    if (!offer) {
        ObtainDialogHost* host = context ? ObtainDialogHost::forContext(context) : nullptr;
        // With no dialog host in the window nothing can be asked, and the call ends without a
        // toast.
        if (!host) co_return;
        QVariantList choices;
        // The first offer is preselected unless the last chosen one is still on offer: with offers
        // a, b and c and a last format of b, b is selected.
        QString selected = q(offers.front().id);
        for (const api::OnlineOffer& o : offers) {
            choices.push_back(QVariantMap{{QStringLiteral("id"), q(o.id)}, {QStringLiteral("text"), offerText(o)}});
            if (settings.lastFormat && q(o.id) == *settings.lastFormat) selected = q(o.id);
        }
        const std::string title = target.title.toStdString();
        const QString heading = q(l10n::fill(texts().onlineGetTitle(), {{"title", title}}));
        const std::optional<std::pair<QString, bool>> answer = co_await host->ask(heading, choices, selected);
        // A dismissed or replaced question is the user's choice and not a failure, so no toast
        // follows.
        if (!answer || !c) co_return;
        for (const api::OnlineOffer& o : offers)
            if (q(o.id) == answer->first) offer = o;
        if (!offer) co_return;
        auto& store = c->notifier(onlineSettingsProvider);
        // Read again after the question, not taken from `settings`: a setting changed while the
        // dialog was open would otherwise be overwritten with its old value.
        OnlineSettings next = store.state().settings;
        next.lastFormat = answer->first;
        // lastFormat only preselects next time, whereas `format` makes later calls skip the
        // question.
        if (answer->second) next.format = answer->first;
        store.save(next);
    }
    api::StartRequest request = obtain_request(target.title, target.cover, *link, *offer);
    const bool ok = co_await startObtain(c->read(onlineDownloadsProvider), std::move(request));
    // The download does not depend on the view that asked for it; only the toast is left out when
    // that view is gone.
    if (!context) co_return;
    if (!ok) {
        failed_toast(context);
        co_return;
    }
    const std::string title = target.title.toStdString();
    // The toast can outlast the container, so its action holds a weak pointer and does nothing
    // once the container is gone.
    views::show_kv_toast(context, views::Toast{q(l10n::fill(texts().onlineGetting(), {{"title", title}})),
                                               text(texts().onlineView()),
                                               [c] {
                                                   if (c) c->read(router::routerProvider)->go(QStringLiteral("/get/downloads"));
                                               },
                                               0xE20C});
}

namespace {
// Lets the player act on queue entries without knowing this module: it forwards an entry's fields
// to playOnlineClip() and obtainOnline(). Entries without an online video id are ignored.
class CorvaOnlineActions final : public playback::OnlineActions {
public:
    explicit CorvaOnlineActions(state::Container& c) : container_(&c) {}
    void playClip(const playback::QueueEntry& e, std::optional<std::chrono::microseconds> at) override {
        if (!container_ || !e.onlineVideoId) return;
        playOnlineClip(*container_, e.cover, e.duration, e.artist.value_or(QString()), e.title, *e.onlineVideoId, at,
                       true);
    }
    void obtain(QObject* context, const playback::QueueEntry& e) override {
        if (!container_ || !e.onlineVideoId) return;
        // The job is a parameter and not a capture: parameters are kept in the coroutine's frame,
        // while captures would die with this temporary lambda at its first suspension. Nobody
        // awaits the wrapper, so it has to catch and log the failures itself.
        [](QCoro::Task<void> job) -> QCoro::Task<void> {
            try {
                co_await job;
            } catch (...) {
                qCWarning(kvOnline) << "online: obtain failed:" << state::error_text(std::current_exception());
            }
        }(obtainOnline(context, container_, ObtainTarget{e.cover, e.title, *e.onlineVideoId}));
    }

private:
    QPointer<state::Container> container_;
};
}  // namespace

const state::Provider<std::shared_ptr<playback::OnlineActions>> corvaOnlineActionsProvider =
    state::Provider<std::shared_ptr<playback::OnlineActions>>([](state::Ref ref) -> std::shared_ptr<playback::OnlineActions> {
        return std::make_shared<CorvaOnlineActions>(ref.container());
    }).named("corvaOnlineActions");

// ---------------------------------------------------------------------------------------------

ObtainDialogHost::ObtainDialogHost(QQuickItem* parent) : QQuickItem(parent) {}

ObtainDialogHost::~ObtainDialogHost() {
    // Another host may have taken over the window's entry since, and that one must stay.
    if (window_ && hosts().value(window_) == this) hosts().remove(window_);
}

// A scene change comes both on entering and on leaving a window; enrol() handles the two alike.
void ObtainDialogHost::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) enrol();
}

// Gives up the old window's entry before taking the new one. Each window has a single entry, held
// by the host that enrolled last.
void ObtainDialogHost::enrol() {
    if (window_ && hosts().value(window_) == this) hosts().remove(window_);
    window_ = window();
    if (window_) hosts().insert(window_, this);
}

// Null when the context has no window or the window has no host, so callers must check.
ObtainDialogHost* ObtainDialogHost::forContext(QObject* given) {
    QObject* context = context_item(given);
    QQuickWindow* window = qobject_cast<QQuickWindow*>(context);
    if (auto* item = qobject_cast<QQuickItem*>(context)) window = item->window();
    if (!window) return nullptr;
    return hosts().value(window).data();
}

// asking_ is the number of the newest question and settledAt_ that of the last one ended; a
// question is open while asking_ is greater. With question 1 open (1 and 0), a second call sets
// settledAt_ to 1, which ends the first with nothing, and then takes number 2.
QCoro::Task<std::optional<std::pair<QString, bool>>> ObtainDialogHost::ask(QString title, QVariantList offers,
                                                                          QString selected) {
    QPointer<ObtainDialogHost> self(this);
    if (asking_ > settledAt_) {  // an earlier question is replaced: it ends with nothing
        answer_.reset();
        settledAt_ = asking_;
        emit settled();
    }
    const uint64_t mine = ++asking_;
    // A handler may answer during this signal. settledAt_ then equals `mine` already, and the wait
    // is skipped.
    emit asked(title, offers, selected);
    while (self && settledAt_ < mine) co_await qCoro(self.data(), &ObtainDialogHost::settled);
    // A number past `mine` means a later question has been settled since, so answer_ is not this
    // question's.
    if (!self || settledAt_ != mine) co_return std::nullopt;
    co_return answer_;
}

void ObtainDialogHost::answer(const QString& offerId, bool always) {
    // With no question open, a second click changes nothing.
    if (asking_ <= settledAt_) return;
    answer_ = std::make_pair(offerId, always);
    settledAt_ = asking_;
    emit settled();
}

// Ends the open question with an empty answer, which ask() returns just as for a replaced
// question.
void ObtainDialogHost::dismiss() {
    if (asking_ <= settledAt_) return;
    answer_.reset();
    settledAt_ = asking_;
    emit settled();
}

// ---------------------------------------------------------------------------------------------

OnlineObtainChipModel::OnlineObtainChipModel(QObject* parent) : QObject(parent) {}
OnlineObtainChipModel::~OnlineObtainChipModel() = default;

// Until here the QML properties may still be arriving, so watch() does not look for the engine's
// container before this.
void OnlineObtainChipModel::componentComplete() {
    complete_ = true;
    watch();
}

// A container set explicitly wins over the one attached to the QML engine. Null when there is
// neither.
state::Container* OnlineObtainChipModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void OnlineObtainChipModel::setContainer(state::Container* c) {
    if (c == container_) return;
    container_ = c;
    watch();
}

// Both the local copy and the download are looked up by id, so a new id needs new watches; title
// and cover only need the signal.
void OnlineObtainChipModel::setVideoId(const QString& id) {
    if (id == videoId_) return;
    videoId_ = id;
    watch();
}

void OnlineObtainChipModel::setTitle(const QString& t) {
    if (t == title_) return;
    title_ = t;
    emit changed();
}

void OnlineObtainChipModel::setCover(const QString& c) {
    if (c == cover_) return;
    cover_ = c;
    emit changed();
}

// The order decides: a track already in the library shows "offline" even while a download of it is
// running.
QString OnlineObtainChipModel::stateName() const {
    if (videoId_.isEmpty()) return QStringLiteral("hidden");
    if (offline_) return QStringLiteral("offline");
    return getting_ ? QStringLiteral("getting") : QStringLiteral("get");
}

// Drops the old subscriptions and flags first, so the state of the former video id does not show
// for the new one.
void OnlineObtainChipModel::watch() {
    downloads_ = {};
    local_ = {};
    offline_ = getting_ = false;
    state::Container* c = (complete_ || container_) ? effective() : nullptr;
    if (c && !videoId_.isEmpty()) {
        try {
            downloads_ = c->watch(downloads::downloadsProvider, [this](const auto&) { refresh(); });
            local_ = c->watch(
                onlineLocalProvider(onlineLocalKey(QStringList{videoId_})),
                [this](const state::AsyncValue<std::map<QString, api::LibraryItem>>& v) {
                    // A state without a value leaves the last known answer in place, so the chip
                    // does not flicker while the lookup loads again.
                    if (const auto* copies = v.value()) offline_ = copies->count(videoId_) > 0;
                    refresh();
                },
                true);
        } catch (...) {
            qCWarning(kvOnline) << "online chip:" << state::error_text(std::current_exception());
        }
    }
    // Also runs with an empty id or after a failed watch, so the view is told in each case.
    refresh();
}

// Works out getting_ anew from the current download tasks, matched by the video's watch address.
// If a read fails it stays false.
void OnlineObtainChipModel::refresh() {
    state::Container* c = effective();
    getting_ = false;
    if (c && !videoId_.isEmpty()) {
        try {
            const std::optional<QString> link = c->read(onlineApiProvider)->watchUrl(videoId_);
            getting_ = onlineTaskOf(c->read(onlineDownloadsProvider).tasks(), link).has_value();
        } catch (...) {
            qCWarning(kvOnline) << "online chip:" << state::error_text(std::current_exception());
        }
    }
    emit changed();
}

void OnlineObtainChipModel::obtain() {
    // Only the "get" state acts, so a click during a running download does not ask for another.
    if (stateName() != QLatin1String("get")) return;
    state::Container* c = effective();
    if (!c) return;
    const std::optional<QString> cover = cover_.isEmpty() ? std::nullopt : std::optional<QString>(cover_);
    // Wrapped as in the queue actions above. `this` serves as the context, from which the nearest
    // parent item is found for the dialog and the toasts.
    [](QCoro::Task<void> job) -> QCoro::Task<void> {
        try {
            co_await job;
        } catch (...) {
            qCWarning(kvOnline) << "online: obtain failed:" << state::error_text(std::current_exception());
        }
    }(obtainOnline(this, c, ObtainTarget{cover, title_, videoId_}));
}

}  // namespace kestova::online
