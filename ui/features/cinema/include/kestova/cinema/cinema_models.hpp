// The view models of the cinema screens and of the video menu, with the navigation and play
// operations other screens share.
//
// - openPlayer pushes the watch screen ("/listen/cinema/watch"). openSeries goes to (desktop) or pushes
//   (phone) "/listen/cinema/series?name=…" with the name encoded.
// - playVideo plays an episode with the rest of its series (when the series holds it), any other
//   video alone; the caller opens the player afterwards when its view is still shown.
// - CinemaModel ("/listen/cinema"), PersonalVideosModel ("/listen/cinema/personal") and
//   SeriesModel ("/listen/cinema/series") watch the catalogue, the videos to continue, the series
//   record and the watched state, and lay their content out as rows of a list (`rows`), each with
//   its height, so that the views only place what they are given. `width` is the screen's width.
// - VideoMenuModel: the entries of the video menu and the actions behind them.
//
// Every invokable catches and logs its failures (reveal, marks, playing): no exception reaches
// the event loop. Views show outside texts as plain text. UI thread only.
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/cinema/cinema_data.hpp"
#include "kestova/cinema/cinema_rules.hpp"
#include "kestova/state/container.hpp"

namespace kestova::cinema {

void openPlayer(state::Container& container);
void openSeries(state::Container& container, const QString& name);
QCoro::Task<void> playVideo(state::Container& container, api::CinemaItem item, bool fromStart = false);

// The rows of a screen's list, one role "rowData" (a map). A list view asks only for the rows it
// shows, so a long catalogue is never converted for QML as a whole: a grid row may name its tiles
// ({"kind", "first", "count"}) instead of holding them, and the tile source makes them when the
// row is asked for (kept until the content changes).
class CinemaRows : public QAbstractListModel {
    Q_OBJECT
public:
    using TileSource = std::function<QVariantList(const QString& kind, int first, int count)>;
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole + 1, "rowData"}}; }
    void setTileSource(TileSource source) { tiles_ = std::move(source); }
    // Replaces the rows. Rows equal at both ends are kept with their delegates, the rows between
    // are removed and inserted; `contentChanged` says that what named tiles show changed, so the
    // kept rows are told too. Answers whether anything changed.
    bool setRows(const QVariantList& rows, bool contentChanged = false);
    const QVariantList& rows() const { return rows_; }
    // Every row as the view gets it (named tiles made): for tests and tools.
    QVariantList shownRows() const;

private:
    QVariantList rows_;
    TileSource tiles_;
    mutable std::vector<QVariant> made_;  // rows with their named tiles, made on demand
};

// Shared plumbing: the container of the view's engine and the "still shown" check.
class CinemaViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(bool phone READ phone NOTIFY changed)

public:
    explicit CinemaViewModel(QObject* parent = nullptr);
    ~CinemaViewModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h);
    double width() const { return width_; }
    void setWidth(double w);
    bool phone() const { return width_ < kPhoneBelow; }

    // Opens a route on top (the phone header's search).
    Q_INVOKABLE void push(const QString& location);

signals:
    void changed();

protected:
    state::Container* effective() const;
    std::function<bool()> shown() const;
    // Plays `items` from `start` and opens the player while the view is shown.
    void play(std::vector<api::CinemaItem> items, int start, bool fromStart, bool episodes);
    void playOne(api::CinemaItem item, bool fromStart);
    virtual void watch(state::Container&) {}
    virtual void relayout() {}
    void watchState(state::Container& c);
    // Set when what the rows show may have changed (data, language), not only their measures.
    bool contentDirty_ = true;
    const WatchState& watched() const { return watched_; }

    std::vector<state::Subscription> watches_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

private:
    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    double width_ = 1280;
    WatchState watched_;
};

class CinemaModel : public kestova::cinema::CinemaViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(QString sort READ sort WRITE setSort NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)  // loading, error, empty, content
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(QVariantList filterOptions READ filterOptions NOTIFY optionsChanged)
    Q_PROPERTY(QVariantList sortOptions READ sortOptions NOTIFY optionsChanged)
    Q_PROPERTY(QAbstractListModel* rowModel READ rowModel CONSTANT)
    Q_PROPERTY(double side READ side NOTIFY changed)

public:
    explicit CinemaModel(QObject* parent = nullptr);
    QString filter() const;
    void setFilter(const QString& f);
    QString sort() const;
    void setSort(const QString& s);
    QString phase() const;
    QString error() const;
    QString countLine() const;
    QVariantList filterOptions() const;
    QVariantList sortOptions() const;
    QVariantList rows() const { return rows_.shownRows(); }
    QAbstractListModel* rowModel() { return &rows_; }
    double side() const { return phone() ? 20 : 32; }

    Q_INVOKABLE void retry();
    // A tile's action: kind "resume", "film" or "series", its index in that list.
    Q_INVOKABLE void activate(const QString& kind, int index);
    // {cinema, seen, id} of a video tile, for the video menu; empty for a series.
    Q_INVOKABLE QVariantMap menuItem(const QString& kind, int index) const;

signals:
    void rowsChanged();
    void optionsChanged();

protected:
    void watch(state::Container& c) override;
    void relayout() override;

private:
    QVariantList tiles(const QString& kind, int first, int count) const;
    CinemaFilter filter_ = CinemaFilter::all;
    CinemaSort sort_ = CinemaSort::title;
    state::AsyncValue<api::CinemaLibrary> library_;
    std::vector<api::CinemaItem> resumeAll_;
    // What the rows show, in the order shown.
    std::vector<api::CinemaItem> resume_, films_;
    std::vector<api::SeriesSummary> series_;
    CinemaRows rows_;
};

class PersonalVideosModel : public kestova::cinema::CinemaViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString phase READ phase NOTIFY changed)  // loading, error, empty, content
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(QAbstractListModel* rowModel READ rowModel CONSTANT)
    Q_PROPERTY(double side READ side NOTIFY changed)

public:
    explicit PersonalVideosModel(QObject* parent = nullptr);
    QString phase() const;
    QString error() const;
    QString countLine() const;
    QVariantList rows() const { return rows_.rows(); }
    QAbstractListModel* rowModel() { return &rows_; }
    double side() const { return phone() ? 16 : 32; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void activate(int index);
    Q_INVOKABLE QVariantMap menuItem(int index) const;

signals:
    void rowsChanged();

protected:
    void watch(state::Container& c) override;
    void relayout() override;

private:
    state::AsyncValue<api::CinemaLibrary> library_;
    CinemaRows rows_;
};

class SeriesModel : public kestova::cinema::CinemaViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)  // loading, error, gone, content
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariantMap header READ header NOTIFY changed)
    Q_PROPERTY(QVariantList seasons READ seasons NOTIFY changed)  // [{number, label, selected}]
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString markLabel READ markLabel NOTIFY changed)
    Q_PROPERTY(QString seriesMarkLabel READ seriesMarkLabel NOTIFY changed)
    Q_PROPERTY(QVariantList episodes READ episodes NOTIFY changed)
    Q_PROPERTY(int columns READ columns NOTIFY changed)
    Q_PROPERTY(double side READ side NOTIFY changed)

public:
    explicit SeriesModel(QObject* parent = nullptr);
    QString name() const { return name_; }
    void setName(const QString& n);
    QString phase() const;
    QString error() const;
    QVariantMap header() const;
    QVariantList seasons() const;
    QString caption() const;
    QString markLabel() const;
    QString seriesMarkLabel() const;
    QVariantList episodes() const;
    int columns() const;
    double side() const { return phone() ? 16 : 32; }

    Q_INVOKABLE void chooseSeason(int season);
    Q_INVOKABLE void playNext(bool fromStart);
    Q_INVOKABLE void playEpisode(int index);  // index into `episodes` (the shown season)
    Q_INVOKABLE void markSeason();
    Q_INVOKABLE void markSeries();
    Q_INVOKABLE void revealFirst();
    Q_INVOKABLE void back();
    Q_INVOKABLE QVariantMap menuItem(int index) const;

protected:
    void watch(state::Container& c) override;

private:
    const api::SeriesDetail* detail() const;
    std::vector<api::CinemaItem> shownEpisodes() const;
    std::optional<NextEpisode> next() const;
    bool allSeen() const;
    void mark(std::vector<api::CinemaItem> episodes, bool seen);

    QString name_;
    std::optional<int> chosen_;
    state::AsyncValue<std::optional<api::SeriesDetail>> series_;
    state::Subscription seriesWatch_;
};

class VideoMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)

public:
    explicit VideoMenuModel(QObject* parent = nullptr);
    ~VideoMenuModel() override;
    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);

    // [{value, label, divider, icon}] for a cinema item map (as menuItem gives it).
    Q_INVOKABLE QVariantList entries(const QVariantMap& cinema, bool seen) const;
    // 1: the opposite watched mark; 2: emits editTagsRequested with the library item and the
    // cover frame in seconds; 3: shows the file in the file manager. 0 is the caller's own play.
    Q_INVOKABLE void choose(int value, const QVariantMap& cinema, bool seen);
    // The tag editor's result: an updated item reloads the catalogue and the series records.
    Q_INVOKABLE void tagsEdited(const QVariant& result);

signals:
    void changed();
    void editTagsRequested(const QVariantMap& item, double frameAt);

private:
    state::Container* effective() const;
    QPointer<state::Container> container_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The frame to offer as a cover for `item` (see frame_time): the queue's current entry and the
// engine's position, else the saved resume point.
QCoro::Task<milliseconds> frameTimeOf(state::Container& container, api::CinemaItem item);

}  // namespace kestova::cinema
