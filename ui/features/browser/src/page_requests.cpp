// kv_page_requests: the part of the page views that needs the web engine's C++ classes, in a
// module of its own that the page views load with the first profile, so that the web engine's
// libraries are not loaded (nor their pages resident) before a web page is shown.
//
// The media requests of the pages go to the receiver's mediaRequested(QUrl, QUrl, QString) on
// its thread (queued: the web engine asks on its own thread), with the request's resource type
// ("media", "xhr" for XHR and fetch, "document", "iframe"). Only the requests that can carry
// media are passed on; the core's capture rules decide what to keep.
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtWebEngineCore/QWebEngineUrlRequestInfo>
#include <QtWebEngineCore/QWebEngineUrlRequestInterceptor>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

namespace {

class MediaRequests final : public QWebEngineUrlRequestInterceptor {
public:
    explicit MediaRequests(QObject* receiver) : receiver_(receiver) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const auto type = info.resourceType();
        const QString word = type == QWebEngineUrlRequestInfo::ResourceTypeMedia       ? QStringLiteral("media")
                             : type == QWebEngineUrlRequestInfo::ResourceTypeXhr       ? QStringLiteral("xhr")
                             : type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame ? QStringLiteral("document")
                             : type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame  ? QStringLiteral("iframe")
                                                                                       : QString();
        if (word.isEmpty()) return;  // the receiver keeps web addresses only
        if (QObject* r = receiver_.data())
            QMetaObject::invokeMethod(r, "mediaRequested", Qt::QueuedConnection, Q_ARG(QUrl, info.firstPartyUrl()),
                                      Q_ARG(QUrl, info.requestUrl()), Q_ARG(QString, word));
    }

private:
    QPointer<QObject> receiver_;
};

}  // namespace

// A new interceptor reporting to `receiver`; the caller owns it.
extern "C" Q_DECL_EXPORT QObject* kv_page_requests_new(QObject* receiver) { return new MediaRequests(receiver); }

// Sets `interceptor` (one from kv_page_requests_new, or null for none) on a web profile; false
// when `profile` is not one.
extern "C" Q_DECL_EXPORT bool kv_page_requests_set(QObject* profile, QObject* interceptor) {
    auto* p = qobject_cast<QQuickWebEngineProfile*>(profile);
    if (!p) return false;
    p->setUrlRequestInterceptor(qobject_cast<QWebEngineUrlRequestInterceptor*>(interceptor));
    return true;
}
