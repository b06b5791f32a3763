// The online search screen's view model ("/listen/online?q="), and the rules of its views: the
// wording and actions of each kind of online failure, the discover grid's columns, the release
// query of the discover page.
//
// OnlineScreenModel watches the online status, the search of the route's query (limit 20, then 30
// after "More results"), the library copies of the results, the discover grids and the recent
// searches, and hands the view plain maps. Typing applies a query after 700 ms without a key (or
// at once on submit) by replacing the route, so going back leaves the screen. A new route query
// resets the limit and the last results. Actions catch and log their failures. UI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/online/online_data.hpp"
#include "kestova/online/online_results.hpp"
#include "kestova/playback/online_problem.hpp"
#include "kestova/state/container.hpp"

namespace kestova::online {

using playback::onlineProblemActions;
using playback::onlineProblemText;
using playback::ProblemAction;
using playback::ProblemText;

struct GridLayout {
    int columns = 2;
    int cards = 4;
    double cardWidth = 0;
};
GridLayout grid_layout(double width, bool phone);

// The text of a download offer in the current language.
QString offerText(const api::OnlineOffer& offer);

// The new-releases query of the language for `year`.
QString release_query(l10n::Language language, int year);

class OnlineScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool phone READ phone NOTIFY changed)
    // "starting", "noTools", "problem", "loading", "empty", "results" or "discover"
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QVariantMap problem READ problem NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool moreShown READ moreShown NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QStringList recent READ recent NOTIFY changed)

public:
    explicit OnlineScreenModel(QObject* parent = nullptr);
    ~OnlineScreenModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QString query() const { return query_; }
    void setQuery(const QString& q);
    bool phone() const;
    QString phase() const { return phase_; }
    QVariantMap problem() const { return problem_; }
    QVariantList tiles() const { return tiles_; }
    bool loadingMore() const { return loadingMore_; }
    bool moreShown() const { return moreShown_; }
    QVariantList sections() const { return sections_; }
    QStringList recent() const { return recent_; }
    int limit() const { return limit_; }

    Q_INVOKABLE void type(const QString& text);
    Q_INVOKABLE void submit(const QString& text);
    Q_INVOKABLE void pick(const QString& query);
    Q_INVOKABLE void play(int index);
    Q_INVOKABLE void playClip(int index);
    Q_INVOKABLE void playCard(int section, int index);
    // Obtains the result (obtainOnline: the window's format question when no format is saved).
    Q_INVOKABLE void obtain(int index);
    Q_INVOKABLE void act(const QString& action);
    Q_INVOKABLE void more();
    Q_INVOKABLE void removeRecent(const QString& query);
    Q_INVOKABLE void clearRecent();
    Q_INVOKABLE void back();
    // {columns, cards, cardWidth} of a discover grid `width` wide.
    Q_INVOKABLE QVariantMap gridLayout(double width) const;

signals:
    void changed();
    void queryChanged();
    // The results the view shows were set (the benchmark and tests wait on it).
    void tilesShown();

private:
    struct Section {
        QString title;
        QString query;
        state::Subscription grid, local;
        std::optional<std::vector<api::OnlineTrack>> tracks;
        std::map<QString, api::LibraryItem> copies;
        bool failed = false;
    };
    void start();
    void apply(const QString& text);
    void watchSearch();
    void watchSections();
    void rebuild();
    const std::vector<api::OnlineTrack>* shownList() const;
    void recordQuery();
    void scheduleRebuild();
    state::Subscription downloads_;

    QPointer<state::Container> container_;
    QString query_;
    bool started_ = false;
    int limit_ = 20;
    QTimer debounce_;
    QString pendingText_;
    std::optional<QString> prefetched_;
    state::Subscription status_, queue_, recentWatch_;
    OnlineSearchWatch results_;
    std::vector<std::unique_ptr<Section>> sectionState_;
    QString sectionsKey_;
    bool rebuildQueued_ = false;
    OnlineTiles tileMaker_;

    QString phase_;
    QVariantMap problem_;
    QVariantList tiles_;
    bool loadingMore_ = false;
    bool moreShown_ = false;
    QVariantList sections_;
    QStringList recent_;
};

}  // namespace kestova::online
