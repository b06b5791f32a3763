// The view models of the two health screens and the locate flow they share with the tracks lists.
//
// MissingModel: follows missingProvider and missingDismissedProvider; `phase` is "loading",
// "error", "empty" or "list"; `cards` the visible groups as the cards draw them ({key, cause,
// title, subtitle, badge, first, firstTone, second, files:[path], more, busy}); each card runs one
// action at a time (its buttons show disabled meanwhile). Every repair ends in refreshLibrary; a
// failed repair is logged and its error text toasted.
//
// locateMissing: the file picker, then relocate; toasts "File located" or the refusal; the library
// is refreshed either way once a file was picked.
//
// MissingSkipWatcher: toasts every missing file the play queue skipped, with a Locate action
// (MissingSkipListener.qml holds one; the shell loads that file).
//
// UI thread only; no exception leaves a slot or a task.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <qcoro/qcorotask.h>

#include <memory>
#include <set>
#include <vector>

#include "kestova/library/health_data.hpp"
#include "kestova/l10n/l10n.hpp"

namespace kestova::library {

QCoro::Task<void> locateMissing(state::Container& container, QPointer<QQuickItem> host, int64_t id);

// The texts of one missing group's card (without its busy flag).
QVariantMap missing_card(const l10n::L10n& texts, const api::MissingGroupInfo& group);
// The toast after a folder search.
QString folder_search_text(const l10n::L10n& texts, const api::RelocateResult& result);

class HealthScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit HealthScreenModel(QObject* parent = nullptr);
    ~HealthScreenModel() override;
    void classBegin() override {}
    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h);
    virtual QString phase() const = 0;
    virtual QString error() const = 0;

signals:
    void changed();

protected:
    state::Container* effective() const;
    void say(const QString& message) const;
    bool shown() const { return host_ && host_->isVisible() && host_->window(); }
    // Runs a task; a failure is logged and returned as its text (empty on success).
    static QCoro::Task<QString> guarded(QCoro::Task<void> task, const char* what);
    void run(QCoro::Task<void> task, const char* what);

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    std::vector<state::Subscription> watches_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class MissingModel : public kestova::library::HealthScreenModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QString hiddenText READ hiddenText NOTIFY changed)

public:
    using HealthScreenModel::HealthScreenModel;
    void componentComplete() override;
    QString phase() const override;
    QString error() const override;
    QString subtitle() const;
    QVariantList cards() const;
    QString hiddenText() const;

    Q_INVOKABLE void retry();
    // The card's first button: relocate / update the paths / locate / search a folder.
    Q_INVOKABLE void primary(const QString& key);
    // The card's second button: hide, or ask to remove (removeRequested).
    Q_INVOKABLE void secondary(const QString& key);
    Q_INVOKABLE void confirmRemove(const QString& key);
    Q_INVOKABLE void cancelRemove(const QString& key);
    Q_INVOKABLE void showAll();

signals:
    void removeRequested(const QString& key, const QString& title, const QString& text);

private:
    const api::MissingGroupInfo* group(const QString& key) const;
    QCoro::Task<void> runCard(QString key, QCoro::Task<void> action);
    QCoro::Task<void> searchFolder(std::vector<int64_t> ids);
    QCoro::Task<void> updatePaths(api::MissingGroupInfo group);
    QCoro::Task<void> removeFiles(std::vector<int64_t> ids);

    state::AsyncValue<std::vector<api::MissingGroupInfo>> groups_;
    DismissedState dismissed_;
    std::set<QString> busy_;
    std::set<QString> asking_;  // the remove dialog is open
};

class MissingSkipWatcher : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)

public:
    explicit MissingSkipWatcher(QObject* parent = nullptr);
    void classBegin() override {}
    void componentComplete() override;
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h);

signals:
    void changed();

private:
    QPointer<QQuickItem> host_;
    state::Subscription watch_;
};

}  // namespace kestova::library
