// The online section of the library search page: the first online results of the page's query,
// laid out as the online search screen's rows. The library search page loads it by address
// (qrc:/Kestova/Online/OnlineSearchSection.qml), so the library module does not link this one;
// the page reads `ready` and `count` back for its online chip.
//
// OnlineSearchSectionModel:
// - `query`: the page's settled query (trimmed; empty while the page waits for typing to settle).
//   Watched only while online search is ready (`ready`: onlineStatusProvider says so) and the
//   query is not empty, with limit 20. A new query forgets the earlier results.
// - `count`: the number of results, the previous one while the search loads again or after it
//   failed, -1 while none is known.
// - `phase`: "problem" (the search failed and is not loading again, for any kind but canceled:
//   `problem` is its map, see onlineProblemMap), "placeholder" (no results yet), "empty" (no
//   result: `emptyText`) or "results" (`tiles`: the first 4 under the all filter, every one under
//   the online filter).
// - `link`: under the all filter "See all (n)" past 4 results (followLink() asks the page for the
//   online filter through filterWanted); under the online filter "More results" with at least one
//   result (followLink() opens the online search screen with the query); else empty.
// - play(i) plays the whole result list from row i (library copies from the library); playClip,
//   obtain as on the online screen; act(action): "retry" invalidates this query's search, "tools"
//   opens "/get", "tracks" "/listen/music/tracks".
//
// UI thread only; actions catch and log their failures.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/online/online_results.hpp"
#include "kestova/state/container.hpp"

namespace kestova::online {

class OnlineSearchSectionModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool all READ all WRITE setAll NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QVariantMap problem READ problem NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QString link READ link NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    static constexpr int kLimit = 20;
    static constexpr int kAllRows = 4;

    explicit OnlineSearchSectionModel(QObject* parent = nullptr);
    ~OnlineSearchSectionModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QString query() const { return query_; }
    void setQuery(const QString& q);
    bool all() const { return all_; }
    void setAll(bool all);
    bool ready() const { return ready_; }
    int count() const;
    QString phase() const { return phase_; }
    QVariantMap problem() const { return problem_; }
    QVariantList tiles() const { return tiles_; }
    QString link() const { return link_; }
    QString emptyText() const;

    Q_INVOKABLE void play(int index);
    Q_INVOKABLE void playClip(int index);
    Q_INVOKABLE void obtain(int index);
    Q_INVOKABLE void act(const QString& action);
    Q_INVOKABLE void followLink();

signals:
    void changed();
    // The page is asked to show this filter ("online").
    void filterWanted(const QString& filter);

private:
    void start();
    void watchSearch();
    void rebuild();
    const std::vector<api::OnlineTrack>* shownList() const;
    const std::map<QString, api::LibraryItem>& copies() const;

    QPointer<state::Container> container_;
    QString query_;
    bool all_ = true;
    bool started_ = false;
    bool ready_ = false;
    state::Subscription status_, queue_, downloads_;
    OnlineSearchWatch results_;
    OnlineTiles tileMaker_;

    QString phase_ = QStringLiteral("placeholder");
    QVariantMap problem_;
    QVariantList tiles_;
    QString link_;
};

}  // namespace kestova::online
