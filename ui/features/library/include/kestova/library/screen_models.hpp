// The view models of the welcome screen, the tag editor and the track sheets.
//
// WelcomeModel: the step (0 language, 1 folders, 2 scan), the watched folders with their counts
// (counted one after another, each once while the folders step is shown), the folder summary,
// the latest indexer status as the scan card shows it, the first 8 albums, and the actions: the
// appearance choices, add a folder through the injectable picker (setFolderPicker), kind and
// removal, Scan (the scan step shows at once, the scan runs behind it) and finish (stores the
// onboarding flag, then goes to "/listen"; a failed write stays on the screen).
//
// TagEditorModel: loads the item's tags, keeps the ten texts, validates the numbers, builds the
// rename target, saves (into the file when it takes tags and the option is on) and applies cover
// actions at once. Save waits for a running cover action, so the item it answers carries the new
// cover. `closed(result)` gives the saved item, or the item of a cover change, or null.
//
// TrackActions: the track actions sheet's and the info sheet's operations on one item.
//
// UI thread only; every action catches and logs its failure and shows the screen's message.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>

#include "kestova/api/records.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/state/container.hpp"

namespace kestova::library {

// The card of one status: {heading, percent, fraction, stats: [{value, label}]}.
QVariantMap scan_card(const l10n::L10n& texts, const api::IndexStatus& status);
// The rows of the info sheet: [{label, value}] without the absent ones.
QVariantList track_info_rows(const l10n::L10n& texts, const api::LibraryItem& item);

class WelcomeModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(QVariantList folders READ folders NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool canScan READ canScan NOTIFY changed)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY changed)
    Q_PROPERTY(QVariantMap card READ card NOTIFY changed)
    Q_PROPERTY(bool proberMissing READ proberMissing NOTIFY changed)
    Q_PROPERTY(QVariantList albums READ albums NOTIFY changed)
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(QString theme READ theme NOTIFY changed)

public:
    explicit WelcomeModel(QObject* parent = nullptr);
    ~WelcomeModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    int step() const noexcept { return step_; }
    QVariantList folders() const;
    QString summary() const;
    bool canScan() const { return !watched_.empty(); }
    bool hasStatus() const { return status_.has_value(); }
    QVariantMap card() const;
    bool proberMissing() const { return status_ && !status_->ffmpegFound; }
    QVariantList albums() const { return albums_; }
    QString language() const;
    QString theme() const;

    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void addFolder();
    Q_INVOKABLE void removeFolder(const QString& path);
    Q_INVOKABLE void setKind(const QString& path, const QString& kind);
    Q_INVOKABLE void analyse();
    Q_INVOKABLE void finish();
    Q_INVOKABLE void setLanguage(const QString& code);
    Q_INVOKABLE void setTheme(const QString& name);

    const std::map<QString, uint32_t>& counts() const noexcept { return counts_; }

signals:
    void changed();
    void finished();

private:
    state::Container* effective() const;
    void showStep(int step);
    QCoro::Task<void> suggest();
    QCoro::Task<void> count();
    QCoro::Task<void> runAdd();
    QCoro::Task<void> runScan();
    QCoro::Task<void> runFinish();
    QCoro::Task<void> readAlbums();
    void watchStatus(bool on);

    QPointer<state::Container> container_;
    int step_ = 0;
    std::vector<WatchedFolder> watched_;
    std::map<QString, uint32_t> counts_;
    bool counting_ = false;
    std::optional<api::IndexStatus> status_;
    QVariantList albums_;
    std::optional<uint64_t> albumsAt_;
    state::Subscription foldersWatch_;
    state::Subscription statusWatch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int stepVisit_ = 0;
};

class TagEditorModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QVariantMap item READ item WRITE setItem NOTIFY changed)
    Q_PROPERTY(double frameAt READ frameAt WRITE setFrameAt NOTIFY changed)  // seconds; < 0: none
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool video READ video NOTIFY changed)
    Q_PROPERTY(bool canWrite READ canWrite NOTIFY changed)
    Q_PROPERTY(bool hasSource READ hasSource NOTIFY changed)
    Q_PROPERTY(bool writeToFile READ writeToFile WRITE setWriteToFile NOTIFY changed)
    Q_PROPERTY(bool rename READ rename NOTIFY changed)
    Q_PROPERTY(bool renameAvailable READ renameAvailable NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(QString extBadge READ extBadge NOTIFY changed)
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(QString coverPath READ coverPath NOTIFY changed)
    Q_PROPERTY(bool invalid READ invalid NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool coverBusy READ coverBusy NOTIFY changed)
    Q_PROPERTY(QString frameTime READ frameTime NOTIFY changed)
    Q_PROPERTY(QVariantMap draft READ draft NOTIFY changed)

public:
    explicit TagEditorModel(QObject* parent = nullptr);
    ~TagEditorModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h);
    QVariantMap item() const;
    void setItem(const QVariantMap& item);
    double frameAt() const { return frameAt_; }
    void setFrameAt(double seconds);
    bool loaded() const { return sheet_.has_value(); }
    bool video() const { return item_.video; }
    bool canWrite() const { return sheet_ && sheet_->canWrite; }
    bool hasSource() const { return sheet_ && sheet_->hasPicture; }
    bool writeToFile() const { return writeToFile_; }
    void setWriteToFile(bool on);
    bool rename() const { return rename_; }
    bool renameAvailable() const { return renameTarget(texts_).has_value(); }
    QString note() const;
    QString extBadge() const;
    QString path() const { return QString::fromStdString(item_.path); }
    QString coverPath() const { return item_.thumbnail ? QString::fromStdString(*item_.thumbnail) : QString(); }
    bool invalid() const;
    bool saving() const { return saving_; }
    bool coverBusy() const { return coverBusy_; }
    QString frameTime() const;
    QVariantMap draft() const;

    Q_INVOKABLE QString text(const QString& key) const;
    Q_INVOKABLE void setText(const QString& key, const QString& value);
    Q_INVOKABLE bool isChanged(const QString& key) const;
    Q_INVOKABLE bool isInvalid(const QString& key) const;
    Q_INVOKABLE void toggleRename();
    Q_INVOKABLE void fillFromName();
    Q_INVOKABLE void save();
    Q_INVOKABLE void cover(const QString& mode);
    Q_INVOKABLE void close();

    // The running save or cover action (tests).
    bool idle() const { return !saving_ && !coverBusy_; }

signals:
    void changed();
    void closed(const QVariant& result);
    void toast(const QString& message);

private:
    state::Container* effective() const;
    void say(const QString& message);
    QCoro::Task<void> load();
    QCoro::Task<void> runSave();
    QCoro::Task<void> runCover(QString mode);

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    api::LibraryItem item_;
    double frameAt_ = -1;
    std::optional<api::TagSheet> sheet_;
    TagTexts loadedTexts_;
    TagTexts texts_;
    bool writeToFile_ = true;
    bool rename_ = false;
    bool saving_ = false;
    bool coverBusy_ = false;
    bool coverChanged_ = false;
    bool open_ = true;
    bool started_ = false;
    std::shared_ptr<Gate> coverDone_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class TrackActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)

public:
    explicit TrackActions(QObject* parent = nullptr);
    ~TrackActions() override;
    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h);

    Q_INVOKABLE void playNext(const QVariantMap& item);
    Q_INVOKABLE void addToQueue(const QVariantMap& item);
    Q_INVOKABLE void startRadio(const QVariantMap& item);
    // Toggles the favourite; `done` is emitted after the library answered.
    Q_INVOKABLE void toggleFavorite(const QVariantMap& item);
    Q_INVOKABLE void openGroup(const QString& kind, const QString& name);
    Q_INVOKABLE QVariantList infoRows(const QVariantMap& item) const;
    Q_INVOKABLE QString artistLabel(const QVariantMap& item) const;
    // Adds the ids to a playlist (existing id >= 0, else a new one named `name`).
    Q_INVOKABLE void addToPlaylist(const QVariantList& ids, double playlistId, const QString& name);
    Q_INVOKABLE void loadPlaylists();
    // The empty library's "Add a folder…": picks a folder of that kind, scans, then folderAdded.
    Q_INVOKABLE void addFolderAndScan(const QString& kind);

signals:
    void folderAdded();
    void changed();
    void favoriteChanged(double id, bool favorite);
    void playlistsLoaded(const QVariantList& playlists);  // [{id, name}]

private:
    state::Container* effective() const;
    void say(const QString& message);
    QCoro::Task<void> enqueue(api::LibraryItem item, bool next);
    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestova::library
