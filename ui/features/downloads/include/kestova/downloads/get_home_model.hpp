// The view model of the Get home ("/get").
//
// GetHomeModel keeps the note under the link field (link_entry_rules) and reads the rest: the
// resume items of the home data (at most three), the last four completed downloads, the phone
// downloads card from the downloads summary, and whether the browser extension is connected.
//
// submit(text, tab) asks the core to check the link (no wait for the downloads service); an
// accepted link goes to the analysis route (go, not push); a refused one sets the note, with a fix
// checked by a second call when a missing scheme can explain the refusal, and asks the view to
// focus the field. A failing check call changes nothing on screen. paste() reads the clipboard:
// a link fills the field (fieldTextRequested), nothing gives the clipboard hint. Typing clears the
// note (typed()). Results that arrive after the screen went away are dropped.
//
// UI thread only; every action catches and logs its failure.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <memory>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/downloads/link_entry_rules.hpp"
#include "kestova/home/home_data.hpp"
#include "kestova/state/container.hpp"

namespace kestova::downloads {

struct DownloadsSummary;

// The phone layout's downloads card: `shown` false without a running or active task; else the
// counts line, the rate (empty at 0), the first running (else active) task's title, its whole
// percent and the bar's fraction (NaN, a moving bar, while its size is not known).
QVariantMap phone_card(const l10n::L10n& texts, const DownloadsSummary& summary);

class GetHomeModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(kestova::state::Container* container READ container WRITE setContainer NOTIFY changed)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(bool hasIssue READ hasIssue NOTIFY issueChanged)
    Q_PROPERTY(QString issueMessage READ issueMessage NOTIFY issueChanged)
    Q_PROPERTY(bool issueBlocking READ issueBlocking NOTIFY issueChanged)
    Q_PROPERTY(bool issueHasFix READ issueHasFix NOTIFY issueChanged)
    Q_PROPERTY(QVariantList resume READ resume NOTIFY changed)
    Q_PROPERTY(QVariantList recent READ recent NOTIFY changed)
    Q_PROPERTY(QVariantMap card READ card NOTIFY changed)
    Q_PROPERTY(bool extensionConnected READ extensionConnected NOTIFY changed)

public:
    explicit GetHomeModel(QObject* parent = nullptr);
    ~GetHomeModel() override;
    void classBegin() override {}
    void componentComplete() override;

    state::Container* container() const { return container_; }
    void setContainer(state::Container* c);
    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* h);

    bool hasIssue() const { return issue_.has_value(); }
    QString issueMessage() const { return issue_ ? issue_->message : QString(); }
    bool issueBlocking() const { return issue_ && issue_->blocking; }
    bool issueHasFix() const { return issue_ && issue_->fix.has_value(); }
    const std::optional<LinkIssue>& issue() const { return issue_; }
    QVariantList resume() const;
    QVariantList recent() const;
    QVariantMap card() const;
    bool extensionConnected() const { return extensionConnected_; }

    // Layout rules for the view.
    Q_INVOKABLE int tilesPerRow(double available) const { return tiles_per_row(available); }
    Q_INVOKABLE double tileWidth(double available) const { return tile_width(available); }

    Q_INVOKABLE void submit(const QString& text, const QString& tab = QStringLiteral("video"));
    Q_INVOKABLE void applyFix();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void typed();
    Q_INVOKABLE void openResume(int index);
    Q_INVOKABLE void playRecent(int index);
    Q_INVOKABLE void go(const QString& location);

    // The running submit, for tests that wait on it.
    bool busy() const { return busy_ > 0; }

signals:
    void changed();
    void issueChanged();
    void busyChanged();
    void fieldTextRequested(const QString& text);
    void focusRequested();

private:
    state::Container* effective() const;
    bool shown() const;
    void setIssue(std::optional<LinkIssue> issue);

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<LinkIssue> issue_;
    std::vector<api::HistoryInfo> recent_;
    QVariantList resume_;
    std::vector<home::ResumeItem> resumeData_;
    QVariantMap card_;
    bool extensionConnected_ = false;
    int busy_ = 0;
    std::vector<state::Subscription> watches_;
};

}  // namespace kestova::downloads
