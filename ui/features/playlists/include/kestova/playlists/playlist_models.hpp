// The view models of the playlists screens and dialogs.
//
// PlaylistActions: every action that starts from a playlists view or dialog: open a playlist,
// create, rename, delete, add tracks, search the library for the add-tracks dialog, export and
// import M3U files, save and remove smart playlists. Each action runs on the UI loop, makes its
// change through editPlaylists and reports its end through the signals below; a failure is caught,
// logged and reported (never thrown into the loop). `host` is the view the snack bars belong to;
// once the object is gone, nothing is shown and nothing navigates.
//
// PlaylistsScreenModel: the playlists list (as the core lists it), the current playlist of the
// route's id (else the first), the smart section's rows and the selected smart playlist.
//
// PlaylistViewModel: one playlist's entries as rows, its head texts, the keyboard cursor, the
// playing mark, and reorder, remove and play. A failed move or remove refreshes nothing.
//
// SmartViewModel: one smart playlist's tracks, its status line, play, shuffle and delete.
//
// File selection goes through the replaceable FileDialogs (the desktop portal by default).
// UI thread only.
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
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

#include "kestova/api/records.hpp"
#include "kestova/playlists/playlist_data.hpp"
#include "kestova/playlists/smart_playlists.hpp"
#include "kestova/state/container.hpp"

namespace kestova::playlists {

struct FileDialogs {
    // The chosen file of one type group (label, extensions without dots); none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QString label, QStringList extensions)> open;
    // The chosen save location, offered with `suggestedName`; none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QString label, QStringList extensions, QString suggestedName)> save;
};
void setFileDialogs(FileDialogs dialogs);  // tests; an empty member keeps the portal's
const FileDialogs& fileDialogs();

// Where playing a playlist goes (the play queue by default; tests listen here).
using PlaySink =
    std::function<QCoro::Task<void>(state::Container& container, std::vector<playback::QueueEntry> entries, int start)>;
void setPlaySink(PlaySink sink);

class PlaylistActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QVariantList playlists READ playlists NOTIFY playlistsChanged)
    Q_PROPERTY(bool playlistsLoaded READ playlistsLoaded NOTIFY playlistsChanged)
    Q_PROPERTY(bool desktop READ desktop CONSTANT)

public:
    explicit PlaylistActions(QObject* parent = nullptr);
    ~PlaylistActions() override;
    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h);
    QVariantList playlists() const;
    bool playlistsLoaded() const;
    bool desktop() const;

    Q_INVOKABLE void openPlaylist(double id);
    // The playlist page's Back: pops the page, or goes to the playlists when it is the only one.
    Q_INVOKABLE void back();
    // The library ids of the queue's entries in entry order (web entries left out).
    Q_INVOKABLE QVariantList queueIds() const;
    // Ends with saveFinished(playlist map or null, error text).
    Q_INVOKABLE void create(const QString& name, const QVariantList& ids);
    // Ends with saveFinished(null, error text): an empty error means it succeeded.
    Q_INVOKABLE void rename(double id, const QString& name);
    // Deletes, then (desktop) goes to the plain playlists route or (phone) pops the page.
    Q_INVOKABLE void deletePlaylist(double id);
    // The add-to flow's addition: appends `ids`, then the "tracks added" snack bar on success.
    Q_INVOKABLE void addTo(double id, const QVariantList& ids, const QString& name);
    // The add-tracks dialog's addition of one track; a failure ends with addFailed(mediaId).
    Q_INVOKABLE void addOne(double id, double mediaId);
    // The first 100 tracks by title matching `query`; ends with searchFinished(ticket, items).
    Q_INVOKABLE int search(const QString& query);
    Q_INVOKABLE void exportPlaylist(double id, const QString& name);
    Q_INVOKABLE void importFile();
    // Saves a smart playlist (`existingId` empty for a new one); ends with smartSaveFinished(id,
    // error). Sets the selected smart playlist on the desktop.
    Q_INVOKABLE void saveSmart(const QString& existingId, const QString& name, const QVariantMap& rules);
    Q_INVOKABLE void removeSmart(const QString& id);
    // {id, name, rules} of a smart playlist, or an empty map.
    Q_INVOKABLE QVariantMap smartPlaylist(const QString& id) const;
    Q_INVOKABLE QString lastDaysText(int days) const;
    Q_INVOKABLE QString tracksText(int n) const;
    Q_INVOKABLE QString countText(int n) const;

    static QVariantMap rules_to_qml(const SmartRules& rules);
    static SmartRules rules_from_qml(const QVariantMap& map);

signals:
    void containerChanged();
    void hostChanged();
    void playlistsChanged();
    void saveFinished(const QVariant& playlist, const QString& error);
    void addFailed(double mediaId);
    void searchFinished(int ticket, const QVariantList& items);
    void smartSaveFinished(const QString& id, const QString& error);
    void actionFinished(const QString& act);  // after each action (tests)

private:
    state::Container* effective() const;
    void toast(const QString& message);
    void watchList();
    QCoro::Task<void> runExport(int64_t id, QString name);
    QCoro::Task<void> runImport();

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    state::Subscription listWatch_;
    int tickets_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class PlaylistsScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(QVariant routeId READ routeId WRITE setRouteId NOTIFY changed)
    Q_PROPERTY(QVariantList playlists READ playlists NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)
    Q_PROPERTY(double currentId READ currentId NOTIFY changed)  // -1: none
    Q_PROPERTY(QString currentName READ currentName NOTIFY changed)
    // The regular playlist whose row is drawn as chosen: the current one while no smart playlist
    // is selected, else none (-1), so that the list marks only what the detail pane shows.
    Q_PROPERTY(double chosenId READ chosenId NOTIFY changed)
    Q_PROPERTY(QVariantList smartRows READ smartRows NOTIFY changed)
    Q_PROPERTY(QString selectedSmart READ selectedSmart NOTIFY changed)  // "": none

public:
    explicit PlaylistsScreenModel(QObject* parent = nullptr);
    void classBegin() override {}
    void componentComplete() override;
    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QVariant routeId() const { return routeId_; }
    void setRouteId(const QVariant& id);
    QVariantList playlists() const;
    bool loading() const;
    bool hasValue() const;
    double currentId() const;
    QString currentName() const;
    double chosenId() const;
    QVariantList smartRows() const;
    QString selectedSmart() const;

    Q_INVOKABLE void selectSmart(const QString& id);
    Q_INVOKABLE void clearSmart();

signals:
    void containerChanged();
    void changed();

private:
    state::Container* effective() const;
    void start();
    const api::PlaylistInfo* current() const;
    QPointer<state::Container> container_;
    QVariant routeId_;
    bool complete_ = false;
    std::vector<state::Subscription> watches_;
};

class PlaylistViewModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(double playlistId READ playlistId WRITE setPlaylistId NOTIFY playlistIdChanged)
    Q_PROPERTY(QString status READ status NOTIFY changed)  // "loading", "none", "ready"
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString overline READ overline NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(QStringList covers READ covers NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int selected READ selected NOTIFY selectedChanged)  // -1: none

public:
    enum Role { MediaIdRole = Qt::UserRole + 1, KeyRole, TitleRole, SecondRole, AlbumRole, DurationRole,
                MissingRole, CoverRole, SelectedRole, PlayingRole };
    explicit PlaylistViewModel(QObject* parent = nullptr);
    ~PlaylistViewModel() override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    double playlistId() const { return static_cast<double>(id_); }
    void setPlaylistId(double id);
    QString status() const;
    QString name() const;
    QString overline() const;
    QString line() const;
    QStringList covers() const;
    int count() const { return static_cast<int>(items_.size()); }
    int selected() const { return selected_.value_or(-1); }

    Q_INVOKABLE void select(int row);
    // A key press: answers whether the playlist handled it.
    Q_INVOKABLE bool key(int key, int modifiers, bool autoRepeat);
    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE void step(int row, int step);
    Q_INVOKABLE void removeAt(int row);
    Q_INVOKABLE void play(int start);

    const std::vector<api::LibraryItem>& items() const noexcept { return items_; }

signals:
    void containerChanged();
    void playlistIdChanged();
    void changed();
    void selectedChanged();
    void editFinished(const QString& act, bool ok);  // after each move or removal (tests)

private:
    state::Container* effective() const;
    void start();
    void apply(const state::AsyncValue<std::optional<api::PlaylistDetail>>& value);
    void setSelected(std::optional<int> s);
    QPointer<state::Container> container_;
    int64_t id_ = -1;
    bool complete_ = false;
    bool hasValue_ = false;
    std::optional<api::PlaylistDetail> detail_;
    std::vector<api::LibraryItem> items_;
    std::optional<int> selected_;
    std::optional<int64_t> playingId_;
    std::vector<state::Subscription> watches_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class SmartViewModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(QString smartId READ smartId WRITE setSmartId NOTIFY smartIdChanged)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString rulesLine READ rulesLine NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    enum Role { TitleRole = Qt::UserRole + 1, SecondRole, MissingRole };
    explicit SmartViewModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QString smartId() const { return smartId_; }
    void setSmartId(const QString& id);
    bool found() const { return playlist_.has_value(); }
    bool loaded() const { return loaded_; }
    QString name() const { return playlist_ ? playlist_->name : QString(); }
    QString status() const;
    QString rulesLine() const;
    int count() const { return static_cast<int>(items_.size()); }

    // A row tap (start at that row), "Play all" (-1) or "Shuffle" (shuffle true).
    Q_INVOKABLE void play(int row, bool shuffle);

signals:
    void containerChanged();
    void smartIdChanged();
    void changed();

private:
    state::Container* effective() const;
    void start();
    void watchTracks();
    QPointer<state::Container> container_;
    QString smartId_;
    bool complete_ = false;
    std::optional<SmartPlaylist> playlist_;
    bool loaded_ = false;
    std::vector<api::LibraryItem> items_;
    state::Subscription listWatch_;
    state::Subscription tracksWatch_;
};

}  // namespace kestova::playlists
