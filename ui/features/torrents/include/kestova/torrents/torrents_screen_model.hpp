// The view model of the torrents screen ("/get/torrents").
//
// TorrentsScreenModel lists the core's torrents once when it is complete and then every 1.5 s
// (whether the session runs or not); list requests are numbered and an answer older than the last
// one applied is dropped, and a tick sends nothing while its previous request is still out. A
// failed list keeps the last snapshot. Every user action that calls the core runs through one
// busy-guarded runner: an action asked for while another runs is dropped; a failure becomes the
// message of the error box (cleared when the next action starts); a success refreshes the list.
// The preview of a magnet link or .torrent file, its file choice and the in-order flag live here
// until a start, a cancel or a session stop closes the preview.
//
// TorrentCardsModel holds one card per torrent of the last snapshot, in its order: rows keep their
// place when only their figures change, and only changed rows are reported, naming the roles
// that changed. A card's statistics are two roles: `stats` ({label, tone, kind} each, which
// change with the state) and `statValues` (their texts, which change with the figures).
//
// Once the model is destroyed, answers that still arrive change nothing. UI thread only.
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/state/container.hpp"
#include "kestova/torrents/torrent_rules.hpp"

namespace kestova::torrents {

class TorrentCardsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        HashRole = Qt::UserRole + 1, NameRole, FolderRole, StateRole, StatusRole, ProgressRole, StatsRole,
        StatValuesRole, MainLabelRole, MainActionRole, MainEnabledRole, FolderEnabledRole, RemoveEnabledRole, RemoveTipRole
    };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    struct Card {
        api::TorrentRow row;
        CardView view;
    };
    // Takes the cards of a new snapshot. `retranslated`: the language changed, so every role of
    // every row is reported (a label's key stays the same while its text does not).
    void update(std::vector<Card> cards, bool retranslated = false);
    const std::vector<Card>& cards() const { return cards_; }

private:
    std::vector<Card> cards_;
};

class TorrentsScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    Q_PROPERTY(bool sessionOn READ sessionOn NOTIFY snapshotChanged)
    Q_PROPERTY(bool sharing READ sharing NOTIFY snapshotChanged)
    Q_PROPERTY(int torrentCount READ torrentCount NOTIFY snapshotChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY snapshotChanged)
    Q_PROPERTY(kestova::torrents::TorrentCardsModel* cards READ cards CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY previewChanged)
    Q_PROPERTY(QString previewName READ previewName NOTIFY previewChanged)
    // {index, path, size (text), selected}
    Q_PROPERTY(QVariantList previewFiles READ previewFiles NOTIFY previewChanged)
    Q_PROPERTY(bool canStart READ canStart NOTIFY previewChanged)
    Q_PROPERTY(bool sequential READ sequential WRITE setSequential NOTIFY previewChanged)
    Q_PROPERTY(int pollInterval READ pollInterval WRITE setPollInterval NOTIFY pollIntervalChanged)

public:
    explicit TorrentsScreenModel(QObject* parent = nullptr);
    ~TorrentsScreenModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    bool sessionOn() const;
    bool sharing() const;
    int torrentCount() const;
    QString statusText() const;
    TorrentCardsModel* cards() { return &cards_; }
    bool busy() const { return busy_; }
    QString error() const { return error_; }
    bool hasPreview() const { return preview_.has_value(); }
    QString previewName() const;
    QVariantList previewFiles() const;
    bool canStart() const { return preview_ && !selected_.empty() && !busy_; }
    bool sequential() const { return sequential_; }
    void setSequential(bool on);
    int pollInterval() const { return poll_.interval(); }
    void setPollInterval(int ms);
    const std::optional<api::TorrentSnapshot>& snapshot() const { return snapshot_; }

    // The session button: stops the session when it is shown on, else starts it.
    Q_INVOKABLE void toggleSession();
    // Inspects the magnet text as typed (nothing for a text of spaces only).
    Q_INVOKABLE void inspectMagnet(const QString& magnet);
    Q_INVOKABLE void inspectFile(const QString& path);
    // The .torrent picker (outside the runner), then inspectFile with the chosen path.
    Q_INVOKABLE void openFile();
    Q_INVOKABLE void toggleFile(int index);
    Q_INVOKABLE void startDownload();
    Q_INVOKABLE void cancelPreview();
    // "pause", "resume" or "remove" on the torrent `hash`.
    Q_INVOKABLE void cardAction(const QString& hash, const QString& action);
    Q_INVOKABLE void openFolder(const QString& folder);
    // The limits panel's texts from the current snapshot: down, up (KiB/s), ratio, hours.
    Q_INVOKABLE QVariantMap limitTexts() const;
    Q_INVOKABLE void commitLimits(const QString& down, const QString& up);
    Q_INVOKABLE void commitSharing(const QString& ratio, const QString& hours);

    // Lists once now (what a poll tick does).
    Q_INVOKABLE void poll();
    // Runs `action` through the busy-guarded runner; false when it was dropped.
    bool run(std::function<QCoro::Task<void>()> action, std::function<void()> succeeded = {});

signals:
    void containerChanged();
    void snapshotChanged();
    void busyChanged();
    void errorChanged();
    void previewChanged();
    void pollIntervalChanged();
    void limitsApplied();
    // Every settled action (tests wait on it).
    void actionSettled(bool ok);

private:
    state::Container* effective() const;
    void list(uint64_t request);
    QCoro::Task<void> listTask(uint64_t request);
    QCoro::Task<void> runTask(std::function<QCoro::Task<void>()> action, std::function<void()> succeeded);
    QCoro::Task<void> refreshTask();
    void inspect(std::optional<std::string> magnet, std::optional<std::string> file);
    void applySnapshot(api::TorrentSnapshot snapshot);
    void rebuildCards(bool retranslated = false);

    QPointer<state::Container> container_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool complete_ = false;
    QTimer poll_;
    ListRequests requests_;
    std::optional<api::TorrentSnapshot> snapshot_;
    std::optional<api::TorrentPreview> preview_;
    std::set<uint32_t> selected_;
    bool sequential_ = false;
    bool busy_ = false;
    QString error_;
    TorrentCardsModel cards_;
};

}  // namespace kestova::torrents
