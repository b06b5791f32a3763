// The one "Get" of an online track (obtainOnline), shared by the online screen's results, the
// library search's online rows, the now-playing chip and the phone player's menu; the window's
// format question (ObtainDialogHost); and the chip's view model (OnlineObtainChipModel).
//
// obtainOnline(context, container, target): without a watch-page link or an offer, the toast
// "Getting could not start."; with the saved format among the offers, that offer at once;
// otherwise the format question of the context's window (none: nothing happens), whose answer is
// saved as lastFormat (and as format with "always"); then the download through the downloads
// controller and the toast "Getting: <title>" with "View" (to "/get/downloads"), or "Getting could
// not start." when the request was refused. Toasts show only while the context lives.
//
// ObtainDialogHost (QML element, one per window, laid over the window's content): ask() emits
// asked(title, offers [{id, text}], selected) and completes with the view's answer(id, always),
// or with nothing on dismiss() or when a newer question replaces it.
//
// OnlineObtainChipModel: for `videoId` (empty: hidden), `state` is "hidden", "offline" (a library
// copy exists), "get" (no download runs) or "getting" (a download of its watch page runs); it
// follows the downloads and the library copies. obtain() runs obtainOnline with the chip's cover
// and title.
//
// UI thread only; every failure is caught and logged.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

#include "kestova/playback/neighbours.hpp"
#include "kestova/state/container.hpp"

namespace kestova::online {

struct ObtainTarget {
    std::optional<QString> cover;
    QString title;
    QString videoId;
};

QCoro::Task<void> obtainOnline(QPointer<QObject> context, QPointer<state::Container> container, ObtainTarget target);

// The player screens' online actions (start-up overrides playback::onlineActionsProvider with it):
// the clip through playOnlineClip in place of the current entry, "Get" through obtainOnline.
extern const state::Provider<std::shared_ptr<playback::OnlineActions>> corvaOnlineActionsProvider;

class ObtainDialogHost : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ObtainDialogHost(QQuickItem* parent = nullptr);
    ~ObtainDialogHost() override;
    // The host of the context's window, or null.
    static ObtainDialogHost* forContext(QObject* context);

    // The chosen offer id and the "always" flag, or nothing.
    QCoro::Task<std::optional<std::pair<QString, bool>>> ask(QString title, QVariantList offers, QString selected);
    Q_INVOKABLE void answer(const QString& offerId, bool always);
    Q_INVOKABLE void dismiss();

signals:
    void asked(const QString& title, const QVariantList& offers, const QString& selected);
    void settled();

private:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void enrol();
    uint64_t asking_ = 0;   // the question being asked
    uint64_t settledAt_ = 0;
    std::optional<std::pair<QString, bool>> answer_;
    QPointer<QQuickWindow> window_;
};

class OnlineObtainChipModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QString videoId READ videoId WRITE setVideoId NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString cover READ cover WRITE setCover NOTIFY changed)
    Q_PROPERTY(QString state READ stateName NOTIFY changed)

public:
    explicit OnlineObtainChipModel(QObject* parent = nullptr);
    ~OnlineObtainChipModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QString videoId() const { return videoId_; }
    void setVideoId(const QString& id);
    QString title() const { return title_; }
    void setTitle(const QString& t);
    QString cover() const { return cover_; }
    void setCover(const QString& c);
    QString stateName() const;

    Q_INVOKABLE void obtain();

signals:
    void changed();

private:
    state::Container* effective() const;
    void watch();
    void refresh();
    QPointer<state::Container> container_;
    bool complete_ = false;
    QString videoId_, title_, cover_;
    bool offline_ = false;
    bool getting_ = false;
    state::Subscription downloads_, local_;
};

}  // namespace kestova::online
