// The view models of the albums and artists screen (GroupsModel) and of a group page
// (GroupPageModel).
//
// GroupsModel: one row per shown group of `kind` ("album" or "artist"): the kind's groups passed
// through the screen's filter (albums on the desktop layout only) and sorted by the remembered
// sort (by name on the phone layout). `state` names what the body shows: "error", "loading",
// "empty", "filtered", "grid" or "list". The summary and the chip counts cover every group.
// While the groups reload after a library refresh the previous rows stay.
//
// GroupPageModel: the values of one page (kind, name) recomputed whenever the groups of the kind,
// the album groups (artist pages) or the group's tracks change. `gone` once the tracks arrived
// empty. Play actions queue the whole group through playGroup.
//
// UI thread only. Every action catches and logs its failure.
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/library/groups.hpp"
#include "kestova/state/container.hpp"

namespace kestova::library {

class GroupsModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(bool phone READ phone WRITE setPhone NOTIFY phoneChanged)
    Q_PROPERTY(QString state READ viewState NOTIFY shownChanged)
    Q_PROPERTY(QString error READ error NOTIFY shownChanged)
    Q_PROPERTY(int total READ total NOTIFY shownChanged)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY shownChanged)
    Q_PROPERTY(QString sort READ sort NOTIFY shownChanged)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY shownChanged)
    Q_PROPERTY(QString sortButtonLabel READ sortButtonLabel NOTIFY shownChanged)
    Q_PROPERTY(QVariantList sorts READ sorts NOTIFY shownChanged)
    Q_PROPERTY(bool list READ list NOTIFY shownChanged)
    Q_PROPERTY(QString filter READ filter NOTIFY shownChanged)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY shownChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY textsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY textsChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        SubtitleRole,
        CoverRole,
        CoverUrlRole,
        SeedRole,
        YearTextRole,
        ArtistTextRole,
        TracksTextRole,
        DurationTextRole,
        LabelRole,
        PlayLabelRole,
        PlayingRole,
    };

    explicit GroupsModel(QObject* parent = nullptr);
    ~GroupsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QString kind() const { return group_kind_name(kind_); }
    void setKind(const QString& kind);
    bool phone() const noexcept { return phone_; }
    void setPhone(bool on);

    QString viewState() const;
    QString error() const { return error_; }
    int total() const noexcept { return static_cast<int>(groups().size()); }
    QString title() const;
    QString summary() const;
    QString sort() const { return sort_name(effectiveSort()); }
    QString sortLabel() const;
    QString sortButtonLabel() const;
    QVariantList sorts() const;
    bool list() const;
    QString filter() const { return filter_ ? filter_name(*filter_) : QString(); }
    QVariantList chips() const;
    QString emptyTitle() const;
    QString emptyText() const;

    Q_INVOKABLE void setSort(const QString& sort);
    Q_INVOKABLE void setList(bool list);
    Q_INVOKABLE void tapChip(const QString& key);  // "all" or a filter name
    Q_INVOKABLE void retry();
    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void play(int row);
    // The grid of a body `width` wide: {columns, tile, gap, rowSpacing, cellHeight, sideMargin, bottomMargin}.
    Q_INVOKABLE QVariantMap grid(double width) const;

    // C++ and tests.
    // The group of a shown row (0 <= row < rowCount()).
    const api::LibraryGroup& shownAt(int row) const {
        return groups()[static_cast<std::size_t>(order_[static_cast<std::size_t>(row)])];
    }
    std::optional<AlbumFilter> activeFilter() const { return filter_; }

signals:
    void containerChanged();
    void kindChanged();
    void phoneChanged();
    void shownChanged();
    void textsChanged();

private:
    state::Container* effective() const;
    void start();
    // Takes `fresh` as the groups when given, then orders the shown rows again.
    void recompute(const SharedGroups* fresh = nullptr);
    // Takes `fresh` in place of the groups held when it differs from them only in a few groups
    // that keep their names, their rows in the order shown and their place in or out of the
    // filter: those rows are announced changed. False when the rows must be ordered again.
    bool updateInPlace(const SharedGroups& fresh);
    const std::vector<api::LibraryGroup>& groups() const;
    GroupView view() const;
    GroupSort effectiveSort() const;
    std::optional<AlbumFilter> effectiveFilter() const;
    void playingChanged();
    QString subtitleOf(const api::LibraryGroup& g) const;

    QPointer<state::Container> container_;
    GroupKind kind_ = GroupKind::album;
    bool phone_ = false;
    bool started_ = false;
    SharedGroups groups_;
    std::vector<int> order_;  // indexes into groups() of the shown rows
    std::vector<int> rowOf_;  // the shown row of each group, -1 when filtered out
    std::vector<QString> shownLower_;
    bool loading_ = true;
    bool hasValue_ = false;
    QString error_;
    std::optional<AlbumFilter> filter_;
    QString playingArtist_;  // lower-cased
    std::vector<state::Subscription> watches_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class GroupPageModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(bool gone READ gone NOTIFY changed)
    Q_PROPERTY(bool hasGroup READ hasGroup NOTIFY changed)
    Q_PROPERTY(QString overline READ overline NOTIFY changed)
    Q_PROPERTY(QString artist READ artist NOTIFY changed)
    Q_PROPERTY(bool artistLink READ artistLink NOTIFY changed)
    Q_PROPERTY(QString details READ details NOTIFY changed)
    Q_PROPERTY(QString format READ format NOTIFY changed)
    Q_PROPERTY(QString cover READ cover NOTIFY changed)
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY changed)
    Q_PROPERTY(int seed READ seed NOTIFY changed)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY changed)
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY changed)
    Q_PROPERTY(QVariantList mostPlayed READ mostPlayed NOTIFY changed)
    Q_PROPERTY(QVariantList albums READ albums NOTIFY changed)
    Q_PROPERTY(double currentId READ currentId NOTIFY currentChanged)

public:
    explicit GroupPageModel(QObject* parent = nullptr);
    ~GroupPageModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QString kind() const { return group_kind_name(key_.kind); }
    void setKind(const QString& kind);
    QString name() const { return key_.name; }
    void setName(const QString& name);

    bool gone() const noexcept { return tracksLoaded_ && tracks_.empty(); }
    bool hasGroup() const noexcept { return page_.group.has_value(); }
    QString overline() const;
    QString artist() const;
    bool artistLink() const;
    QString details() const { return page_.details; }
    QString format() const { return page_.singleFormat ? QString::fromStdString(*page_.singleFormat) : QString(); }
    QString cover() const { return page_.cover ? QString::fromStdString(*page_.cover) : QString(); }
    QString coverUrl() const { return cover_url(cover()); }
    int seed() const { return group_seed(key_.name); }
    QString backLabel() const;
    QVariantList tracks() const { return tracksList_; }
    QVariantList mostPlayed() const { return mostPlayedList_; }
    QVariantList albums() const;
    double currentId() const { return currentId_ ? static_cast<double>(*currentId_) : -1.0; }

    Q_INVOKABLE void play(int index);
    Q_INVOKABLE void shuffle();
    // Row j of "Most played": the whole group from that track's place in the list.
    Q_INVOKABLE void playMostPlayed(int row);
    Q_INVOKABLE void openArtist();
    Q_INVOKABLE void back();
    Q_INVOKABLE void openAlbum(const QString& name);
    Q_INVOKABLE void playAlbum(const QString& name);

    // C++ and tests.
    const std::vector<api::LibraryItem>& items() const noexcept { return tracks_; }
    const GroupPage& page() const noexcept { return page_; }
    bool tracksLoaded() const noexcept { return tracksLoaded_; }

signals:
    void changed();
    void currentChanged();

private:
    state::Container* effective() const;
    void start();
    void recompute();
    void runPlay(GroupKey key, bool shuffle, int start);
    QVariantMap rowOf(const api::LibraryItem& item, int index, bool numbering, bool plays) const;

    QPointer<state::Container> container_;
    GroupKey key_;
    bool started_ = false;
    SharedGroups groups_;
    SharedGroups albumGroups_;
    std::vector<api::LibraryItem> tracks_;
    bool tracksLoaded_ = false;
    GroupPage page_;
    QVariantList tracksList_;
    QVariantList mostPlayedList_;
    std::optional<int64_t> currentId_;
    std::vector<state::Subscription> watches_;
};

}  // namespace kestova::library
