// The month recap and the mix pages: their rules and their view models.
//
// MonthRecapModel ("/listen/recap") watches listenMonthsProvider (the playback memory's monthly
// record, read again when another queue entry becomes current) and the top tracks of the shown
// month (monthTopTracksProvider: at most 10 library tracks that still exist, most seconds first).
// The shown month is the chosen chip's, else the newest month with listening, else the current
// month. A failure of the record shows the error view; a failure of the top tracks leaves the
// tracks card out.
//
// MixModel ("/listen/mix?kind=") watches phoneHomeProvider and shows the list of its kind; playing
// goes through playLibraryItems, which leaves missing tracks out.
//
// Every invokable catches and logs its failure; no exception reaches the event loop. UI thread only.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/home/home_data.hpp"
#include "kestova/home/phone_home.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playback {
class ListenMonths;
struct ListenMonth;
}

namespace kestova::home {

// ------------------------------------------------------------------------------- month recap

inline constexpr double kRecapChartHeight = 90;
inline constexpr int kRecapTopTracks = 10;
inline constexpr int kRecapTopArtists = 5;

struct RecapBar {
    enum class Tone { silent, heard, best };
    int day = 1;
    int64_t seconds = 0;
    double height = 4;
    Tone tone = Tone::silent;
    bool operator==(const RecapBar&) const = default;
};
// One bar per day of the month of `firstDay` (28 to 31): a day with s > 0 seconds is
// max(8, s * 86 / M) high with M the largest day (at least 1), a day without listening 4.
std::vector<RecapBar> recap_day_bars(QDate firstDay, const std::map<int, int64_t>& secondsPerDay,
                                     std::optional<int> bestDay);
// The bars of a recorded month (of key `key`; the current month when the key does not parse), the
// best day in full colour.
std::vector<RecapBar> recap_month_bars(const QString& key, const playback::ListenMonth& month);
// The month's name by "yMMMM" in the formatting locale, first character upper-cased; a key that
// does not parse comes back unchanged.
QString recap_month_name(const QString& key, const QString& intlLocale);
// Day `day` of the month of `key` by "MMMMEEEEd" in the formatting locale (weekday, month, day);
// empty when the key does not parse.
QString recap_day_name(const QString& key, int day, const QString& intlLocale);
// "No listening day", "1 listening day", "{n} listening days" (chosen by exact value).
QString listening_days_text(const l10n::L10n& texts, int days);
// Seconds in words: under an hour "N min", else "H h M min".
QString duration_words(double seconds);

extern const state::FutureProvider<playback::ListenMonths> listenMonthsProvider;
// (library item, seconds heard that month), at most 10, most seconds first.
using MonthTopTracks = std::vector<std::pair<api::LibraryItem, int64_t>>;
extern const state::FutureFamily<MonthTopTracks, QString> monthTopTracksProvider;

class MonthRecapModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)        // [{key, label, selected}]
    Q_PROPERTY(QString shownKey READ shownKey NOTIFY changed)
    Q_PROPERTY(QString monthName READ monthName NOTIFY changed)
    Q_PROPERTY(bool emptyMonth READ emptyMonth NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString daysText READ daysText NOTIFY changed)
    Q_PROPERTY(QString busiestText READ busiestText NOTIFY changed)  // empty without a best day
    Q_PROPERTY(QVariantList bars READ bars NOTIFY changed)          // [{day, height, tone}]
    Q_PROPERTY(QVariantList artists READ artists NOTIFY changed)    // [{rank, name, time, share}]
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY changed)      // [{rank, id, title, artist, cover, time}]

public:
    explicit MonthRecapModel(QObject* parent = nullptr);
    ~MonthRecapModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    bool loading() const noexcept { return loading_; }
    QString error() const { return error_; }
    QVariantList chips() const;
    QString shownKey() const { return shown_; }
    QString monthName() const;
    bool emptyMonth() const;
    QString totalText() const;
    QString daysText() const;
    QString busiestText() const;
    QVariantList bars() const;
    QVariantList artists() const;
    QVariantList tracks() const;

    Q_INVOKABLE void select(const QString& key);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void play(int start);

signals:
    void changed();

private:
    state::Container* effective() const;
    void onMonths();
    void watchTracks();
    QCoro::Task<void> runPlay(int start);

    QPointer<state::Container> container_;
    std::shared_ptr<const playback::ListenMonths> months_;
    std::optional<QString> selected_;
    QString shown_;
    bool loading_ = true;
    QString error_;
    MonthTopTracks tracks_;
    QString tracksKey_;
    state::Subscription monthsWatch_;
    state::Subscription tracksWatch_;
};

// ------------------------------------------------------------------------------------ mix page

// 0 "Night mix", 1 "Morning mix", 2 "Afternoon mix", anything else "Evening mix".
QString mixTitle(const l10n::L10n& texts, int part);
QString mixKindTitle(const l10n::L10n& texts, MixKind kind, const PhoneHome& home);
const std::vector<api::LibraryItem>& mix_tracks(MixKind kind, const PhoneHome& home);
// The track count, then " · " and the known durations in words when their sum is above 0.
QString mix_subtitle(const l10n::L10n& texts, const std::vector<api::LibraryItem>& tracks);
// The first cover paths, each once, in list order (at most `limit`).
QStringList distinct_covers(const std::vector<api::LibraryItem>& tracks, int limit = 4);

// Plays `items` from `start` leaving missing tracks out: nothing when the track at `start` is
// missing or none is playable; the queue's shuffle mode is first set to `shuffle`.
QCoro::Task<void> playLibraryItems(state::Container& container, const l10n::L10n& texts,
                                   std::vector<api::LibraryItem> items, bool shuffle = false, int start = 0);

class MixModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString cover READ cover NOTIFY changed)
    Q_PROPERTY(QStringList gridCovers READ gridCovers NOTIFY changed)  // four paths, or empty
    Q_PROPERTY(int coverSeed READ coverSeed NOTIFY changed)
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY changed)         // library items as maps

public:
    explicit MixModel(QObject* parent = nullptr);
    ~MixModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QString kind() const { return mix_kind_name(kind_); }
    void setKind(const QString& name);
    bool hasSnapshot() const { return home_.has_value(); }
    QString error() const { return error_; }
    QString title() const;
    QString subtitle() const;
    QString cover() const;
    QStringList gridCovers() const;
    int coverSeed() const;
    QVariantList tracks() const;

    Q_INVOKABLE void play(int start, bool shuffle);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void trackRemoved();
    // Back to the page below, else to "/listen".
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    state::Container* effective() const;
    const std::vector<api::LibraryItem>& list() const;

    QPointer<state::Container> container_;
    MixKind kind_ = MixKind::moment;
    std::optional<PhoneHome> home_;
    QString error_;
    state::Subscription watch_;
};

// Navigation and actions for the home views: the router's go and push, opening a mix page, and
// resuming a resume item given as its QML map ({item, position, cinema, focus}).
class HomeActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)

public:
    explicit HomeActions(QObject* parent = nullptr) : QObject(parent) {}
    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);

    Q_INVOKABLE void go(const QString& location);
    Q_INVOKABLE void push(const QString& location);
    // Pushes "/listen/mix?kind=<kind>".
    Q_INVOKABLE void openMix(const QString& kind);
    Q_INVOKABLE void resume(const QVariantMap& resumeItem);

signals:
    void changed();

private:
    state::Container* effective() const;
    QPointer<state::Container> container_;
};

// The QML form of the home records: HomeData as {resume: [...], lists: [{kind, tracks, count}],
// empty}; a resume item as {item, position (seconds), cinema, focus, remaining (ms or null),
// progress, title}.
QVariantMap resume_item_qml(const l10n::L10n& texts, const ResumeItem& item);
QVariantMap home_data_qml(const l10n::L10n& texts, const HomeData& data);

}  // namespace kestova::home
