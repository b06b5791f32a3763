/*
 * Supplies the online pages with searches, library copies, pictures, recent searches and
 * preferences. Providers turn widget requests into calls on one OnlineApi, which tries a native
 * helper first for searches and otherwise works through CorvaLib once that is initialised. Calls
 * on the downloads service go through a small set of closures, so the rest of the code does not
 * depend on its notifier. The two notifiers share one pattern: build() returns a provisional
 * state, load() brings the stored one a turn later, and a shared PendingReply lets callers wait
 * for it before they change or read the state.
 */
#include "kestova/online/online_data.hpp"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/playback/stores.hpp"

Q_DECLARE_LOGGING_CATEGORY(kvOnline)

namespace kestova::online {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Awaits a one-shot load shared by several callers.
QCoro::Task<void> await_settled(std::shared_ptr<detail::PendingReply> p) {
    // A reply that is already done will not signal again, so waiting on it would hang; a null one
    // means no load was begun. The pointer is taken by value, which keeps the signalling object
    // alive in the coroutine while it waits.
    if (p && !p->done) co_await qCoro(p.get(), &detail::PendingReply::settled);
}
// Sets the flag before the signal, so that whoever asks from now on, even from within a resumed
// waiter, passes straight through await_settled().
void settle(const std::shared_ptr<detail::PendingReply>& p) {
    p->done = true;
    emit p->settled();
}
// The next turn of the event loop: a notifier's first state is its build's, the stored one follows.
// (QCoro's own sleep: an await on QTimer::timeout would bind its private-signal argument, which
// the signal passes as null.)
QCoro::Task<void> next_turn() { co_await QCoro::sleepFor(std::chrono::milliseconds(0)); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules

OnlineSettings OnlineSettings::fromJson(const QJsonValue& value) {
    // Starts from the defaults and overrides them key by key, so a value that is no object, or a
    // text field of the wrong type, leaves the default in place.
    OnlineSettings s;
    if (!value.isObject()) return s;
    const QJsonObject o = value.toObject();
    // The flags lean different ways when a key is missing or is not a boolean. Automatic obtaining
    // needs an explicit true; the other two stay on unless an explicit false is stored. An empty
    // object thus gives false, true, true.
    s.autoObtain = o.value(QStringLiteral("autoObtain")) == QJsonValue(true);
    s.wifiOnly = o.value(QStringLiteral("wifiOnly")) != QJsonValue(false);
    s.onlineLyrics = o.value(QStringLiteral("lyrics")) != QJsonValue(false);
    if (const QJsonValue f = o.value(QStringLiteral("format")); f.isString()) s.format = f.toString();
    if (const QJsonValue l = o.value(QStringLiteral("lastFormat")); l.isString()) s.lastFormat = l.toString();
    return s;
}

// Writes the keys that fromJson() reads, so the names must change in both together. An unset
// lastFormat is left out, which fromJson() reads back as unset.
QJsonValue OnlineSettings::toJson() const {
    QJsonObject o{{QStringLiteral("autoObtain"), autoObtain},
                  {QStringLiteral("wifiOnly"), wifiOnly},
                  {QStringLiteral("lyrics"), onlineLyrics},
                  {QStringLiteral("format"), format}};
    if (lastFormat) o.insert(QStringLiteral("lastFormat"), *lastFormat);
    return o;
}

// The format to use when nobody can be asked. "ask" is no format itself, so it gives way to the
// last one chosen, or to "original" if there is none yet.
QString OnlineSettings::autoFormat() const {
    if (format != QLatin1String("ask")) return format;
    return lastFormat.value_or(QStringLiteral("original"));
}

// Tolerates damaged storage: entries that are not text or are blank are passed over and do not
// count towards the limit, and reading stops once kRecentSearches good ones are found.
QStringList recent_from_json(const QJsonValue& value) {
    QStringList out;
    if (!value.isArray()) return out;
    for (const QJsonValue& v : value.toArray()) {
        if (!v.isString()) continue;
        const QString t = v.toString().trimmed();
        if (t.isEmpty()) continue;
        out << t;
        if (out.size() == kRecentSearches) break;
    }
    return out;
}

// Puts the new query first and drops older spellings of it, compared without regard to case. With
// "Jazz" and "Blues" stored, " blues " gives "blues", "Jazz": trimmed, and in the newest spelling.
// A blank query returns the list as it was.
QStringList recent_with(const QStringList& current, const QString& query) {
    const QString t = query.trimmed();
    if (t.isEmpty()) return current;
    QStringList out{t};
    const QString lower = t.toLower();
    for (const QString& e : current) {
        // Tested before each append, so the new query counts towards the limit and the oldest
        // entries fall off the end.
        if (out.size() == kRecentSearches) break;
        if (e.toLower() != lower) out << e;
    }
    return out;
}

QString onlineUri(const QString& query) {
    if (query.isEmpty()) return QStringLiteral("/listen/online");
    // Spaces are exempted from the encoding and turned into '+' afterwards. A '+' typed by the
    // user has become %2B by then, so the two stay distinct: "a+b c" gives "a%2Bb+c". Replacing
    // first would mix them up.
    QByteArray encoded = QUrl::toPercentEncoding(query, QByteArrayLiteral(" "));
    encoded.replace(' ', '+');
    return QStringLiteral("/listen/online?q=") + QString::fromLatin1(encoded);
}

// ---------------------------------------------------------------------------------------------
// The downloads service

const state::Provider<OnlineDownloads> onlineDownloadsProvider =
    state::Provider<OnlineDownloads>([](state::Ref ref) {
        // Only the dependency matters here, not the value: when readiness changes this provider is
        // built again, and with it those that watch it, such as onlineStatusProvider.
        ref.watch(downloads::downloadsReadyProvider);
        // The closures may be copied into coroutines that outlive the container, so they hold a
        // guarded pointer and test it on each call. Once it is null, started() returns at once,
        // ready() is false, tasks() is empty and start() throws, since it has no task to return.
        QPointer<state::Container> c(&ref.container());
        OnlineDownloads d;
        d.started = [c]() -> QCoro::Task<void> {
            if (c) co_await c->notifier(downloads::downloadsProvider).started();
        };
        d.ready = [c] { return c && c->read(downloads::downloadsReadyProvider); };
        d.start = [c](api::StartRequest request) -> QCoro::Task<api::TaskInfo> {
            if (!c) throw std::runtime_error("the downloads service is not available");
            co_return co_await c->notifier(downloads::downloadsProvider).start(std::move(request));
        };
        d.tasks = [c] {
            std::vector<ui::DownloadTask> out;
            if (!c) return out;
            for (const auto& [id, task] : c->read(downloads::downloadsProvider).tasks()) out.push_back(*task);
            return out;
        };
        return d;
    }).named("onlineDownloads");

// Finds a task for the link that is still under way. A completed task does not match, so a link
// can be obtained again after its file has been removed from the library.
std::optional<ui::DownloadTask> onlineTaskOf(const std::vector<ui::DownloadTask>& tasks, const std::optional<QString>& link) {
    if (!link) return std::nullopt;
    const std::string wanted = link->toStdString();
    for (const ui::DownloadTask& t : tasks)
        if (t.info.url == wanted && (t.running() || t.queued() || t.info.state == "waiting")) return t;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The API

QCoro::Task<std::vector<api::OnlineTrack>> OnlineApi::search(QString query, int limit, bool background) {
    std::shared_ptr<NativeOnline> native = container_->read(nativeOnlineProvider);
    OnlineDownloads downloads = container_->read(onlineDownloadsProvider);
    // Stays an empty function when there is no native helper; native_first() gets both paths and
    // has only the core one to run in that case.
    std::function<QCoro::Task<std::vector<api::OnlineTrack>>()> helper;
    if (native)
        helper = [native, query, limit]() -> QCoro::Task<std::vector<api::OnlineTrack>> {
            co_return co_await native->search(query, limit);
        };
    auto core = [downloads, query, limit, background]() -> QCoro::Task<std::vector<api::OnlineTrack>> {
        // The service has to be up before the library is looked at, otherwise an early search
        // would report missing tools during startup.
        co_await downloads.started();
        ui::CorvaLib& lib = ui::CorvaLib::instance();
        if (!lib.initialized()) throw OnlineFailure(OnlineFailureKind::tools, QString());
        const std::string text = query.toStdString();
        // A negative limit would wrap in the cast, -1 becoming 4294967295, so it is raised to 0
        // first.
        const uint32_t count = static_cast<uint32_t>(std::max(limit, 0));
        try {
            api::OnlineResults results = co_await lib.api().onlineSearch(text, count, background);
            co_return std::move(results.tracks);
        } catch (...) {
            // Errors of the library leave as OnlineFailure, the same type as the check above
            // throws, so callers have one kind to handle.
            throw OnlineFailure::of(std::current_exception());
        }
    };
    co_return co_await native_first<std::vector<api::OnlineTrack>>(std::move(helper), std::move(core));
}

// Maps video ids to their library items. Ids without a copy are absent from the result, and if the
// library names an id twice the first item stays, because emplace() does not overwrite.
QCoro::Task<std::map<QString, api::LibraryItem>> OnlineApi::local(QStringList ids) {
    std::map<QString, api::LibraryItem> out;
    ui::CorvaLib& lib = ui::CorvaLib::instance();
    if (!lib.initialized() || ids.isEmpty()) co_return out;
    try {
        const std::string db = container_->read(app::databasePathProvider);
        std::vector<std::string> wanted;
        for (const QString& id : ids) wanted.push_back(id.toStdString());
        std::vector<api::OnlineLocal> found = co_await lib.api().onlineLocal(db, wanted);
        for (api::OnlineLocal& l : found) out.emplace(q(l.videoId), std::move(l.item));
    } catch (...) {
        qCWarning(kvOnline) << "online: library copies:" << state::error_text(std::current_exception());
        // The error may come halfway through filling the map; a failed lookup gives an empty
        // result, not a partial one.
        out.clear();
    }
    co_return out;
}

// An exception counts as "not available", so a provider can call this while it builds without
// handling errors.
bool OnlineApi::available() {
    ui::CorvaLib& lib = ui::CorvaLib::instance();
    if (!lib.initialized()) return false;
    try {
        return lib.api().onlineAvailable();
    } catch (...) {
        return false;
    }
}

std::vector<api::OnlineOffer> OnlineApi::offers() {
    ui::CorvaLib& lib = ui::CorvaLib::instance();
    if (!lib.initialized()) return {};
    try {
        return lib.api().onlineObtainOffers();
    } catch (...) {
        return {};
    }
}

std::optional<QString> OnlineApi::watchUrl(const QString& videoId) {
    ui::CorvaLib& lib = ui::CorvaLib::instance();
    if (!lib.initialized()) return std::nullopt;
    try {
        std::optional<std::string> u = lib.api().onlineWatchUrl(videoId.toStdString());
        if (!u) return std::nullopt;
        return q(*u);
    } catch (...) {
        return std::nullopt;
    }
}

// Gives the path the library returns for a picture address. A picture is optional decoration, so a
// library error gives no path, and no message.
QCoro::Task<std::optional<QString>> OnlineApi::thumbnail(QString address) {
    ui::CorvaLib& lib = ui::CorvaLib::instance();
    if (!lib.initialized()) co_return std::nullopt;
    OnlineDownloads downloads = container_->read(onlineDownloadsProvider);
    co_await downloads.started();
    try {
        const std::string a = address.toStdString();
        std::optional<std::string> path = co_await lib.api().onlineThumbnail(a);
        if (!path) co_return std::nullopt;
        co_return q(*path);
    } catch (...) {
        co_return std::nullopt;
    }
}

const state::Provider<std::shared_ptr<OnlineApi>> onlineApiProvider =
    state::Provider<std::shared_ptr<OnlineApi>>([](state::Ref ref) {
        return std::make_shared<OnlineApi>(ref.container());
    }).named("onlineApi");

// Missing tools are reported only after the downloads service is ready. Before that the answer is
// "starting", since the library may still become available. The watch on the downloads closures
// brings this back for a second look when readiness changes.
const state::Provider<OnlineStatus> onlineStatusProvider =
    state::Provider<OnlineStatus>([](state::Ref ref) {
        const OnlineDownloads& d = ref.watch(onlineDownloadsProvider);
        std::shared_ptr<OnlineApi> api = ref.watch(onlineApiProvider);
        if (api->available()) return OnlineStatus::ready;
        return d.ready() ? OnlineStatus::noTools : OnlineStatus::starting;
    }).named("onlineStatus");

// The limit comes first because it contains no '|': the first bar always ends it, even if the
// query has bars of its own. Limit 8 with "a|b" gives "8|a|b".
std::string state_key(const SearchKey& key) { return std::to_string(key.limit) + "|" + key.query.toStdString(); }

const state::FutureFamily<std::vector<api::OnlineTrack>, SearchKey> onlineSearchProvider =
    state::FutureFamily<std::vector<api::OnlineTrack>, SearchKey>(
        [](state::Ref ref, const SearchKey& key) -> QCoro::Task<std::vector<api::OnlineTrack>> {
            const QString query = key.query.trimmed();
            // A blank field is answered with an empty list without reaching the service. The
            // trimming happens here and not in the key, so "a" and "a " are separate members that
            // search for the same text.
            if (query.isEmpty()) co_return std::vector<api::OnlineTrack>{};
            std::shared_ptr<OnlineApi> api = ref.read(onlineApiProvider);
            co_return co_await api->search(query, key.limit);
        })
        .named("onlineSearch");

// Short result lists for the grid: at most 8 tracks are asked for, as a background search.
const state::FutureFamily<std::vector<api::OnlineTrack>, QString> onlineGridProvider =
    state::FutureFamily<std::vector<api::OnlineTrack>, QString>(
        [](state::Ref ref, const QString& query) -> QCoro::Task<std::vector<api::OnlineTrack>> {
            std::shared_ptr<OnlineApi> api = ref.read(onlineApiProvider);
            co_return co_await api->search(query, 8, true);
        })
        .named("onlineGrid");

// Families need one comparable key, so the list becomes text that onlineLocalProvider splits
// again. An id must therefore contain no comma, and the order counts: "a,b" and "b,a" are two
// members.
QString onlineLocalKey(const QStringList& ids) { return ids.join(QLatin1Char(',')); }

// The number of completed downloads, so that library copies are looked up again after each.
const state::Provider<int> completedDownloadsProvider = state::Provider<int>([](state::Ref ref) {
    int n = 0;
    for (const auto& [id, task] : ref.watch(downloads::downloadsProvider).tasks()) n += task->info.state == "completed";
    return n;
}).named("onlineCompletedDownloads");

const state::FutureFamily<std::map<QString, api::LibraryItem>, QString> onlineLocalProvider =
    state::FutureFamily<std::map<QString, api::LibraryItem>, QString>(
        [](state::Ref ref, const QString& key) -> QCoro::Task<std::map<QString, api::LibraryItem>> {
            ref.watch(completedDownloadsProvider);
            // Splitting an empty key would otherwise give one empty id; with empty parts skipped
            // it gives no ids, and local() then returns at once.
            const QStringList ids = key.split(QLatin1Char(','), Qt::SkipEmptyParts);
            std::shared_ptr<OnlineApi> api = ref.read(onlineApiProvider);
            co_return co_await api->local(ids);
        })
        .named("onlineLocal");

// ---------------------------------------------------------------------------------------------
// Recent searches

QStringList RecentOnlineSearches::build(state::Ref ref) {
    container_ = &ref.container();
    // A rebuild of the same notifier must not read the store a second time. The reply is created
    // before load() is called, because load() copies it on its first line, before it first
    // suspends.
    if (!loading_) {
        loading_ = std::make_shared<detail::PendingReply>();
        playback::run_logged(load(), QStringLiteral("online: recent searches"));
    }
    return {};
}

QCoro::Task<void> RecentOnlineSearches::load() {
    // Both are copied into the coroutine because the notifier may be destroyed during an await.
    // After each await the flag is checked before a member is touched.
    std::shared_ptr<detail::PendingReply> loading = loading_;
    std::shared_ptr<bool> alive = alive_;
    co_await next_turn();
    if (!*alive) co_return;
    QStringList list;
    try {
        std::shared_ptr<playback::SettingsStore> store = container_->read(playback::settingsStoreProvider);
        const QJsonValue v = co_await store->read(QStringLiteral("online.recent"));
        list = recent_from_json(v);
    } catch (...) {
        list.clear();
    }
    if (!*alive) co_return;
    // A list saved while the store was being read is newer than the stored one and must not be
    // overwritten.
    if (!loaded_) setState(list);
    loaded_ = true;
    // Comes last, so that those waiting in current() resume with the loaded list in place.
    settle(loading);
}

QCoro::Task<QStringList> RecentOnlineSearches::current() {
    co_await await_settled(loading_);
    co_return state();
}

// Replaces the whole list, in the state at once and in the store without waiting. Callers build
// the list from current(); starting from the provisional empty state would wipe the stored
// searches.
void RecentOnlineSearches::save(QStringList next) {
    loaded_ = true;
    setState(next);
    QJsonArray a;
    for (const QString& s : next) a.append(s);
    std::shared_ptr<playback::SettingsStore> store = container_->read(playback::settingsStoreProvider);
    playback::run_logged(store->write(QStringLiteral("online.recent"), a), QStringLiteral("online: saving recent searches"));
}

QCoro::Task<void> RecentOnlineSearches::add(QString query) {
    if (query.trimmed().isEmpty()) co_return;
    const QStringList now = co_await current();
    save(recent_with(now, query));
}

// Matches the exact text, unlike recent_with(), so the query should be passed as it stands in the
// list.
QCoro::Task<void> RecentOnlineSearches::remove(QString query) {
    QStringList now = co_await current();
    now.removeAll(query);
    save(now);
}

QCoro::Task<void> RecentOnlineSearches::clear() {
    co_await current();
    save({});
}

const state::NotifierProvider<RecentOnlineSearches> recentOnlineProvider =
    state::NotifierProvider<RecentOnlineSearches>().named("recentOnline");

// ---------------------------------------------------------------------------------------------
// Preferences

OnlineSettingsState OnlineSettingsNotifier::build(state::Ref ref) {
    container_ = &ref.container();
    if (!loading_) {
        loading_ = std::make_shared<detail::PendingReply>();
        playback::run_logged(load(), QStringLiteral("online: settings"));
    }
    return {};
}

QCoro::Task<void> OnlineSettingsNotifier::load() {
    std::shared_ptr<detail::PendingReply> loading = loading_;
    std::shared_ptr<bool> alive = alive_;
    co_await next_turn();
    if (!*alive) co_return;
    OnlineSettings s;
    try {
        std::shared_ptr<playback::SettingsStore> store = container_->read(playback::settingsStoreProvider);
        const QJsonValue v = co_await store->read(QStringLiteral("online.settings"));
        s = OnlineSettings::fromJson(v);
    } catch (...) {
        // Unreadable settings count as the defaults, and the state below is still marked as
        // loaded, so that nobody waits for a value that will not come.
        s = OnlineSettings{};
    }
    if (!*alive) co_return;
    // save() marks the state as loaded too, so a choice made during the read wins over the stored
    // one.
    if (!state().loaded) setState(OnlineSettingsState{true, s});
    settle(loading);
}

// Use this where the stored choice matters; state() alone may still hold the defaults.
QCoro::Task<OnlineSettings> OnlineSettingsNotifier::current() {
    co_await await_settled(loading_);
    co_return state().settings;
}

void OnlineSettingsNotifier::save(OnlineSettings settings) {
    setState(OnlineSettingsState{true, settings});
    std::shared_ptr<playback::SettingsStore> store = container_->read(playback::settingsStoreProvider);
    playback::run_logged(store->write(QStringLiteral("online.settings"), settings.toJson()),
                         QStringLiteral("online: saving settings"));
}

const state::NotifierProvider<OnlineSettingsNotifier> onlineSettingsProvider =
    state::NotifierProvider<OnlineSettingsNotifier>().named("onlineSettings");

}  // namespace kestova::online
