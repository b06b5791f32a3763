// What the playback error views show: the current snapshot's error, what kind of problem it is,
// the current entry's source (a file's path, else its address) and whether the queue has a next
// entry; the failure of the current online entry with its problem texts; and the skip to the next
// entry and the retry of the current one. An online failure wins over the engine's error.
// Watches the queue, the snapshot and the online failure in the container set (else the one
// attached to its QML engine). UI thread only; the actions catch and log their failures.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "kestova/state/container.hpp"

namespace kestova::views {

class PlaybackErrorState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)    // status error with an error
    Q_PROPERTY(QString message READ message NOTIFY changed)   // the engine's message
    Q_PROPERTY(QString problem READ problem NOTIFY changed)   // classify_playback of it
    Q_PROPERTY(QString source READ source NOTIFY changed)     // file path, else URI; empty without entry
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)     // source and message, one per line
    // The current online entry failed: its problem title and hint in the current language, and
    // the entry's title with the failure's text ("<kind>: <detail>"), one per line.
    Q_PROPERTY(bool onlineFailed READ onlineFailed NOTIFY changed)
    Q_PROPERTY(QString onlineTitle READ onlineTitle NOTIFY changed)
    Q_PROPERTY(QString onlineMessage READ onlineMessage NOTIFY changed)
    Q_PROPERTY(QString onlineDetail READ onlineDetail NOTIFY changed)

public:
    explicit PlaybackErrorState(QObject* parent = nullptr);
    ~PlaybackErrorState() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* container);
    bool hasError() const noexcept { return hasError_; }
    QString message() const { return message_; }
    QString problem() const;
    QString source() const { return source_; }
    bool hasNext() const noexcept { return hasNext_; }
    QString detail() const;
    bool onlineFailed() const noexcept { return onlineKind_.has_value(); }
    QString onlineTitle() const;
    QString onlineMessage() const;
    QString onlineDetail() const;

    Q_INVOKABLE void next();
    // Loads the current entry again.
    Q_INVOKABLE void retry();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();

private:
    state::Container* effectiveContainer() const;
    void subscribe();
    void refresh();

    QPointer<state::Container> container_;
    bool complete_ = false;
    bool hasError_ = false;
    bool hasNext_ = false;
    QString message_, source_;
    QString entryTitle_;
    std::optional<int> onlineKind_;  // a playback::OnlineFailureKind
    QString onlineText_;
    state::Subscription queue_watch_, snapshot_watch_, online_watch_;
};

}  // namespace kestova::views
