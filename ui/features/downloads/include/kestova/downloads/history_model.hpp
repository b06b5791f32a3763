// The view model of the download history screen ("/get/history").
//
// It reads the history list of the downloads state (only that part, so other task changes do not
// rebuild it) and groups it by local calendar day; a 60 s timer rebuilds the groups so that the
// headings follow the clock. Row actions: "reveal" shows the file in the file manager, "retry"
// retries the task through the core when the downloads state still holds it as failed and
// otherwise opens the link analysis with the entry's link, "copy" puts the link on the clipboard.
// clearHistory empties the core's history and then the list; no file is deleted.
//
// UI thread only. No slot or continuation lets an exception out: failures of reveal, retry and
// clearing are logged and change nothing on screen.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

#include "kestova/downloads/downloads.hpp"
#include "kestova/downloads/history_rules.hpp"
#include "kestova/state/container.hpp"

namespace kestova::downloads {

// Only the history list of the downloads state: its watchers see no task progress.
extern const state::Provider<std::shared_ptr<const std::vector<api::HistoryInfo>>> downloadsHistoryProvider;

class GetHistoryModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)  // where toasts show
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
public:
    explicit GetHistoryModel(QObject* parent = nullptr);
    ~GetHistoryModel() override;
    void classBegin() override {}
    void componentComplete() override;

    // Tests give the container and the clock; the view's come from its engine and the system.
    void setContainer(state::Container* container) { container_ = container; }
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    // Rebuilds the groups as the 60 s timer does.
    void tick();

    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* host);
    QVariantList groups() const;
    bool empty() const { return history_.empty(); }
    const std::vector<api::HistoryInfo>& entries() const { return history_; }

    // "reveal", "retry" or "copy" for the entry with this id.
    Q_INVOKABLE void act(double entryId, const QString& value);
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void showPlays();

signals:
    void changed();
    void cleared();

private:
    state::Container* effective() const;
    const api::HistoryInfo* find(int64_t id) const;
    QCoro::Task<void> runClear();

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    QTimer timer_;
    std::function<QDateTime()> now_;
    std::vector<api::HistoryInfo> history_;
    std::vector<HistoryGroup> groups_;
    std::vector<state::Subscription> subscriptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestova::downloads
