// The data side of online listening: the online API (search helper first and core second, the
// library copies of results, availability, download offers, watch links, pictures), the online
// status, the online listening preferences ("online.settings"), the recent searches
// ("online.recent") and the address of the online search screen.
//
// Failures: search fails with playback::OnlineFailure (a failed start of the downloads service
// passes unconverted); local, available, offers, watchUrl and thumbnail never fail (empty, false or
// none). The two stores publish a change before writing it and ignore a failed write; a failed
// read gives the defaults. UI thread only.
#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/core_client/client_rules.hpp"
#include "kestova/online/helper_online.hpp"
#include "kestova/state/container.hpp"

namespace kestova::online {

// ---------------------------------------------------------------------------------------------
// Preferences and recent searches (pure rules)

struct OnlineSettings {
    bool autoObtain = false;
    bool wifiOnly = true;
    bool onlineLyrics = true;
    QString format = QStringLiteral("ask");
    std::optional<QString> lastFormat;

    static OnlineSettings fromJson(const QJsonValue& value);
    QJsonValue toJson() const;
    // The offer id of an automatic obtain: format unless "ask", else lastFormat, else "original".
    QString autoFormat() const;
    bool operator==(const OnlineSettings&) const = default;
};

inline constexpr int kRecentSearches = 10;
// The stored list as read: texts only, trimmed, empty ones dropped, at most 10.
QStringList recent_from_json(const QJsonValue& value);
// `query` (trimmed) first, an older entry equal but for letter case dropped, at most 10; the list
// unchanged for an empty query.
QStringList recent_with(const QStringList& current, const QString& query);

// "/listen/online", with "q" (a space written "+") when the query is not empty.
QString onlineUri(const QString& query);

// ---------------------------------------------------------------------------------------------
// The downloads service as online listening needs it

// The downloads controller (downloads::downloadsProvider) behind one value: `started` completes
// once the downloads service made its start attempt (never fails); `ready` tells whether it has
// started; `start` hands a download over and answers its task; `tasks` are the current tasks.
// The value is built again when the ready flag changes. Tests replace it.
struct OnlineDownloads {
    std::function<QCoro::Task<void>()> started;
    std::function<bool()> ready;
    std::function<QCoro::Task<api::TaskInfo>(api::StartRequest)> start;
    std::function<std::vector<ui::DownloadTask>()> tasks;
};
extern const state::Provider<OnlineDownloads> onlineDownloadsProvider;
// The running or waiting task of `link` (downloading, processing, queued or waiting), or none.
std::optional<ui::DownloadTask> onlineTaskOf(const std::vector<ui::DownloadTask>& tasks, const std::optional<QString>& link);

// ---------------------------------------------------------------------------------------------
// The online API

class OnlineApi {
public:
    explicit OnlineApi(state::Container& container) : container_(&container) {}
    virtual ~OnlineApi() = default;
    virtual QCoro::Task<std::vector<api::OnlineTrack>> search(QString query, int limit, bool background = false);
    virtual QCoro::Task<std::map<QString, api::LibraryItem>> local(QStringList ids);
    virtual bool available();
    virtual std::vector<api::OnlineOffer> offers();
    virtual std::optional<QString> watchUrl(const QString& videoId);
    virtual QCoro::Task<std::optional<QString>> thumbnail(QString address);

private:
    state::Container* container_;
};
extern const state::Provider<std::shared_ptr<OnlineApi>> onlineApiProvider;

enum class OnlineStatus { starting, ready, noTools };
extern const state::Provider<OnlineStatus> onlineStatusProvider;

// Search results by (limit, query); the query is trimmed and an empty one answers nothing.
struct SearchKey {
    int limit = 20;
    QString query;
    bool operator==(const SearchKey&) const = default;
};
std::string state_key(const SearchKey& key);
extern const state::FutureFamily<std::vector<api::OnlineTrack>, SearchKey> onlineSearchProvider;
// The discover grids: 8 results of a background search.
extern const state::FutureFamily<std::vector<api::OnlineTrack>, QString> onlineGridProvider;
// Library copies by onlineLocalKey (the ids joined with ","); computed again after each
// completed download.
QString onlineLocalKey(const QStringList& ids);
extern const state::FutureFamily<std::map<QString, api::LibraryItem>, QString> onlineLocalProvider;

// ---------------------------------------------------------------------------------------------
// The stores

class RecentOnlineSearches : public state::Notifier<QStringList> {
public:
    ~RecentOnlineSearches() override { *alive_ = false; }
    QStringList build(state::Ref ref) override;
    QCoro::Task<void> add(QString query);
    QCoro::Task<void> remove(QString query);
    QCoro::Task<void> clear();
    QCoro::Task<QStringList> current();

private:
    QCoro::Task<void> load();
    void save(QStringList next);
    state::Container* container_ = nullptr;
    std::shared_ptr<detail::PendingReply> loading_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool loaded_ = false;
};
extern const state::NotifierProvider<RecentOnlineSearches> recentOnlineProvider;

struct OnlineSettingsState {
    bool loaded = false;
    OnlineSettings settings;
    bool operator==(const OnlineSettingsState&) const = default;
};
class OnlineSettingsNotifier : public state::Notifier<OnlineSettingsState> {
public:
    ~OnlineSettingsNotifier() override { *alive_ = false; }
    OnlineSettingsState build(state::Ref ref) override;
    QCoro::Task<OnlineSettings> current();
    void save(OnlineSettings settings);

private:
    QCoro::Task<void> load();
    state::Container* container_ = nullptr;
    std::shared_ptr<detail::PendingReply> loading_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
extern const state::NotifierProvider<OnlineSettingsNotifier> onlineSettingsProvider;

}  // namespace kestova::online
