// The media panel of the desktop browser: the page's candidates, the analysis of the selected one
// through the downloads service (each address at most once while the panel lives, failures
// included), its formats with the chosen one, and the download request in that format.
//
// The screen makes a new panel for every page address. The first selection is the main
// candidate. The chosen format of an address is the one the user tapped, else the one the saved
// download preferences choose among the video offers, else among the audio offers. While a
// request is sent both buttons are off; its success toasts "Added to queue · <quality>" and asks
// the screen to close the panel, its failure toasts the protected-item notice and keeps it open.
// A panel destroyed while a request or an analysis runs touches nothing when it ends.
//
// UI thread only; no action throws.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/browser/candidates.hpp"
#include "kestova/state/container.hpp"

namespace kestova::browser {

class BrowserScreenModel;

class MediaPanelModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QVariantList candidates READ candidates WRITE setCandidates NOTIFY changed)
    Q_PROPERTY(QString selectedUrl READ selectedUrl NOTIFY changed)
    // "none", "running", "failed", "ready"
    Q_PROPERTY(QString analysis READ analysis NOTIFY changed)
    // [{ id, label, size, chosen }]
    Q_PROPERTY(QVariantList offers READ offers NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit MediaPanelModel(QObject* parent = nullptr);
    ~MediaPanelModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h) { host_ = h; }
    // The screen's candidate maps (url, kind, label, host, detail; size in bytes when known).
    QVariantList candidates() const { return candidateMaps_; }
    void setCandidates(const QVariantList& list);
    QString selectedUrl() const { return selected_.value_or(QString()); }
    QString analysis() const;
    QVariantList offers() const;
    bool busy() const { return busy_; }

    Q_INVOKABLE void select(const QString& url);
    Q_INVOKABLE void choose(const QString& offerId);
    Q_INVOKABLE void start(bool startNow);

    // Tests: how many analyses were asked for.
    int analysesAsked() const { return asked_; }

signals:
    void changed();
    // The download was handed over: the screen closes the panel.
    void closeRequested();

private:
    struct Entry {
        bool done = false;
        std::optional<api::Analysis> result;  // none when it failed
    };
    void analyse(const QString& url);
    std::optional<api::MediaInfo> readyMedia() const;
    std::optional<api::FormatOffer> chosenOffer() const;
    QCoro::Task<void> send(api::MediaInfo media, api::FormatOffer offer, bool startNow);

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    QVariantList candidateMaps_;
    std::vector<Candidate> candidates_;
    std::optional<QString> selected_;
    std::map<QString, Entry> analyses_;
    std::map<QString, std::string> chosen_;
    bool busy_ = false;
    bool complete_ = false;
    int asked_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestova::browser
