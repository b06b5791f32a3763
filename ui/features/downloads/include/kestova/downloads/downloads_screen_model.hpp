// The downloads list screen's view model: the rows of the shown segment (a list model), the
// segment counts, the summary line and the pause/resume-all button, rebuilt from the downloads
// state, its summary and the settings. Rows of tasks that did not change are kept, so a progress
// tick redraws only the rows it touched; state changes are taken at most once per frame.
//
// Commands go to DownloadsController without waiting (the core's events bring the change), except
// the confirmed cancel. Opening the screen asks the controller to read the lists again. Failures
// are logged; nothing reaches the event loop. UI thread only.
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kestova/downloads/downloads_list.hpp"
#include "kestova/state/container.hpp"

namespace kestova::downloads {

class DownloadsScreenModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY containerChanged)
    // The view whose window shows the model's toasts (a model alone has no window).
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY containerChanged)
    Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(QString activeLabel READ activeLabel NOTIFY changed)
    Q_PROPERTY(QString doneLabel READ doneLabel NOTIFY changed)
    Q_PROPERTY(QString failedLabel READ failedLabel NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool resumesAll READ resumesAll NOTIFY changed)
    Q_PROPERTY(bool pauseAllEnabled READ pauseAllEnabled NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QStringList queuedIds READ queuedIds NOTIFY changed)

public:
    enum Roles {
        KeyRole = Qt::UserRole + 1, TaskIdRole, ThumbnailRole, AudioRole, TitleRole, FormatLabelRole, StatusLabelRole,
        StatusDetailRole, StatusToneRole, StatusIconRole, PercentRole, HasProgressRole, ProgressRole,
        ProgressToneRole, ActionsRole, ReorderRole, ReorderLabelRole
    };

    explicit DownloadsScreenModel(QObject* parent = nullptr);
    ~DownloadsScreenModel() override;
    void classBegin() override {}
    void componentComplete() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h) {
        host_ = h;
        emit containerChanged();
    }
    QString tab() const { return tab_; }
    void setTab(const QString& tab);
    QString activeLabel() const { return activeLabel_; }
    QString doneLabel() const { return doneLabel_; }
    QString failedLabel() const { return failedLabel_; }
    QString summary() const { return summary_; }
    bool resumesAll() const { return !facts_.running && facts_.paused; }
    bool pauseAllEnabled() const { return facts_.running || facts_.paused; }
    bool ready() const { return ready_; }
    int count() const { return static_cast<int>(rows_.size()); }
    QStringList queuedIds() const { return facts_.queuedIds; }

    // The glyph code of a status or action icon (KvIcon's int).
    static int glyphCode(Glyph g);

    Q_INVOKABLE void pauseAll();
    // Runs action `action` of row `row`. Answers "confirm" when the action needs the cancel
    // dialog first (then confirmCancel sends it), else "". While that question is open, a task
    // that ends under it (finished, failed, cancelled elsewhere or gone) ends the question:
    // cancelQuestionEnded is emitted once, at the rebuild that no longer shows it active.
    Q_INVOKABLE QString runAction(int row, int action);
    Q_INVOKABLE void confirmCancel(const QString& taskId);
    // The cancel question closed without a cancel.
    Q_INVOKABLE void cancelQuestionClosed() { cancelAsked_.clear(); }
    // Alt+Up / Alt+Down on the handle of `taskId`.
    Q_INVOKABLE void moveBy(const QString& taskId, int step);
    // A task dropped on the row of `targetId`.
    Q_INVOKABLE void dropOn(const QString& droppedId, const QString& targetId);
    // Takes the latest state now (tests and benches; the model otherwise waits for the frame).
    Q_INVOKABLE void flush();

    // The clock (ms since 1970); tests replace it.
    void setClock(std::function<int64_t()> nowMs) { clock_ = std::move(nowMs); }

signals:
    void containerChanged();
    void changed();
    void cancelQuestionEnded();

private:
    void attach();
    void schedule();
    void rebuild();
    void moveTo(const QString& id, const QString& targetId);
    state::Container* live() const;

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    std::vector<state::Subscription> watches_;
    QString tab_ = QStringLiteral("active");
    using RowPtr = std::shared_ptr<const Row>;
    std::vector<RowPtr> rows_;
    ListFacts facts_;
    QString activeLabel_, doneLabel_, failedLabel_, summary_;
    QString cancelAsked_;  // the task of the open cancel question
    bool ready_ = false;
    bool complete_ = false;
    QTimer frame_;
    QTimer countdown_;
    std::function<int64_t()> clock_;
    // Rows of tasks by the task value they were made from, with the language they were made in.
    struct Cached {
        TaskPtr task;
        RowPtr row;
    };
    std::unordered_map<const DownloadTask*, Cached> cache_;
    QString cacheLang_;
    QString cacheTab_;
};

}  // namespace kestova::downloads
