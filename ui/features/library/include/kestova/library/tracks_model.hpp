// The tracks list's view model: the rows of one route ("/listen/music/tracks" or, with
// favoritesOnly, "/listen/music/favorites"), their filter, quick chip and sort, the selection and
// keyboard cursor, and every action on the chosen tracks.
//
// Rows: once the first page answered, the model has one row per match (`total`); the rows are
// fetched in pages of 200 from the core when a view asks for one that is not loaded, and the page
// after it when a row within 40 of the page's end is asked for. One page request runs at a time;
// while it runs, only the pages asked for last (at most 3) wait. A row that is not loaded yet
// answers loaded=false and empty texts. Every reload (filter, chip, sort, removal, retry) starts a
// new generation: answers of an older one are dropped, selection and cursor are cleared.
//
// Selection: a set of library ids, a cursor and an anchor (TrackSelection). The chosen tracks of an
// action are the loaded rows whose ids are chosen, in list order, else the cursor's row alone.
//
// UI thread only. Actions catch and log their failures; the list keeps its state then.
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/library/phone_library.hpp"
#include "kestova/state/container.hpp"

namespace kestova::library {

enum class Quick { none, neverPlayed, hiRes, addedThisMonth };

class TracksModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY hostChanged)
    // The route's mode; the router sets it after the screen was built, so a change after the
    // start reloads the list in the new mode.
    Q_PROPERTY(bool favoritesOnly READ favoritesOnly WRITE setFavoritesOnly NOTIFY favoritesOnlyChanged)
    Q_PROPERTY(int total READ total NOTIFY listChanged)
    Q_PROPERTY(int loadedCount READ loadedCount NOTIFY listChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(QString error READ error NOTIFY listChanged)
    Q_PROPERTY(QString query READ query NOTIFY listChanged)
    Q_PROPERTY(QString sort READ sort NOTIFY listChanged)
    Q_PROPERTY(bool reverse READ reverse NOTIFY listChanged)
    Q_PROPERTY(bool ascending READ ascending NOTIFY listChanged)
    Q_PROPERTY(QString quick READ quick NOTIFY listChanged)
    Q_PROPERTY(int generation READ generation NOTIFY listChanged)
    Q_PROPERTY(int chosenCount READ chosenCount NOTIFY selectionChanged)
    Q_PROPERTY(int cursor READ cursor NOTIFY selectionChanged)
    Q_PROPERTY(int missingCount READ missingCount NOTIFY missingCountChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY textsChanged)
    // Without rows: "library", "favorites" or "noMatch" (see empty_tracks), and the title of the
    // last one.
    Q_PROPERTY(QString emptyView READ emptyView NOTIFY listChanged)
    Q_PROPERTY(QString noMatchTitle READ noMatchTitle NOTIFY textsChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY textsChanged)

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        LoadedRole,
        TitleRole,
        ArtistRole,
        ArtistLabelRole,
        AlbumRole,
        FormatRole,
        DurationRole,
        FavoriteRole,
        MissingRole,
        CoverRole,
        ChosenRole,
        PlayingRole,
        CursorRole,
        VideoRole,
    };
    static constexpr int kPageSize = 200;
    static constexpr int kLookAhead = 40;
    static constexpr int kWaitingPages = 3;
    static constexpr int kDebounceMs = 220;

    explicit TracksModel(QObject* parent = nullptr);
    ~TracksModel() override;

    // QAbstractListModel
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* host);
    bool favoritesOnly() const noexcept { return favoritesOnly_; }
    void setFavoritesOnly(bool on);

    int total() const noexcept { return total_; }
    int loadedCount() const noexcept;
    bool loading() const noexcept { return running_.has_value() || !waiting_.empty(); }
    QString error() const { return error_; }
    QString query() const { return query_; }
    QString sort() const { return QString::fromStdString(sort_key(sort_)); }
    bool reverse() const noexcept { return reverse_; }
    bool ascending() const noexcept { return sort_ascending(sort_, reverse_); }
    QString quick() const;
    int generation() const noexcept { return generation_; }
    int chosenCount() const noexcept { return static_cast<int>(selection_.chosen.size()); }
    int cursor() const noexcept { return selection_.cursor.value_or(-1); }
    int missingCount() const noexcept { return missingCount_; }
    QString countText() const;
    QString selectedText() const;
    QString emptyView() const;
    QString noMatchTitle() const;

    // Started when the model is complete (QML) or by the first reload() (C++).
    Q_INVOKABLE void reload();
    Q_INVOKABLE void setFilter(const QString& text);  // debounced
    Q_INVOKABLE void applyFilterNow();
    // "all", "favorites", "neverPlayed", "hiRes", "missing", "addedThisMonth".
    Q_INVOKABLE void tapChip(const QString& chip);
    Q_INVOKABLE bool chipOn(const QString& chip) const;
    Q_INVOKABLE bool chipActive(const QString& chip) const;
    Q_INVOKABLE void setSort(const QString& column);

    Q_INVOKABLE void pointerDown(int row, bool ctrl, bool shift);
    Q_INVOKABLE void click(int row);
    Q_INVOKABLE void moveCursor(int row, bool shift);
    // A key press (Qt::Key, Qt::KeyboardModifiers): answers whether the list handled it. A
    // context-menu key asks for the menu through menuRequested.
    Q_INVOKABLE bool key(int key, int modifiers);
    Q_INVOKABLE void clearSelection();
    // The menu of a row: clicks it first when it is not chosen; entries {act, label, hint, style}
    // with style "accent", "danger", "divider" or "".
    Q_INVOKABLE QVariantList openMenu(int row);
    Q_INVOKABLE void run(const QString& act);
    Q_INVOKABLE void play(int row);
    Q_INVOKABLE void playChosen();
    Q_INVOKABLE void enqueue(bool next);
    Q_INVOKABLE void radio();
    Q_INVOKABLE void reveal();
    Q_INVOKABLE void addToPlaylist();
    Q_INVOKABLE void editTags();
    Q_INVOKABLE void remove();          // asks through removeRequested
    Q_INVOKABLE void confirmRemove();   // after "Remove"
    Q_INVOKABLE void toggleFavorite(int row);
    // The tag editor's answer: replaces the loaded row with the same id.
    Q_INVOKABLE void replaceItem(const QVariantMap& item);

    // C++ and tests.
    const api::LibraryItem* itemAt(int row) const;
    std::vector<api::LibraryItem> chosenItems() const;
    const TrackSelection& selection() const noexcept { return selection_; }
    int pageRequests() const noexcept { return pageRequests_; }
    // The loaded row of a library id, none when it is not loaded.
    std::optional<int> rowOf(int64_t id) const;
    void setToastSink(std::function<void(QString)> sink) { toastSink_ = std::move(sink); }

signals:
    void containerChanged();
    void hostChanged();
    void favoritesOnlyChanged();
    void listChanged();
    void selectionChanged();
    void missingCountChanged();
    void textsChanged();
    void menuRequested(int row);
    void editTagsRequested(const QVariantMap& item);
    void removeRequested(const QString& title, const QString& text);
    void addToPlaylistRequested(const QVariantList& ids);
    void actionFinished(const QString& act);  // after each awaited action (tests, views)

private:
    state::Container* effective() const;
    void start();
    void want(int page) const;
    void pump();
    QCoro::Task<void> fetch(int page, int generation);
    ui::TracksQuery queryFor(int page) const;
    TrackSelection::IdAt idAt() const;
    void selectionTouched(const TrackSelection& before);
    std::vector<playback::QueueEntry> entries(const std::vector<api::LibraryItem>& items) const;
    QString unknownArtist() const;
    void toast(const QString& text);
    void watchState();
    void refresh();
    void go(const QString& location);
    QCoro::Task<void> runEnqueue(bool next);
    QCoro::Task<void> runFavorite(int64_t id, bool favorite);
    QCoro::Task<void> runRemove(std::vector<int64_t> ids);
    QCoro::Task<void> runRadio(playback::QueueEntry seed);
    QCoro::Task<void> runPlay(std::vector<playback::QueueEntry> list, int start, bool inOrder);

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    bool favoritesOnly_ = false;
    bool started_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    int generation_ = 0;
    int total_ = 0;
    std::unordered_map<int, std::vector<api::LibraryItem>> pages_;
    std::set<int> stale_;  // held pages the library changed under since they were fetched
    mutable std::deque<int> waiting_;
    std::optional<int> running_;
    bool pumpQueued_ = false;
    QString error_;
    int pageRequests_ = 0;

    QString query_;
    QString pendingFilter_;
    QTimer debounce_;
    TrackSort sort_ = TrackSort::title;
    bool reverse_ = false;
    Quick quick_ = Quick::none;

    TrackSelection selection_;
    std::optional<int64_t> playingId_;
    int missingCount_ = 0;
    std::vector<state::Subscription> watches_;
    std::function<void(QString)> toastSink_;
};

}  // namespace kestova::library
