// The downloads section of the settings: the download preferences the core's downloads service
// keeps and the media tools it manages.
//
// - toolsProvider: the core's tool list once the downloads state is ready, an empty list without
//   a core call before; recomputed when the ready flag changes and after an install or update.
// - DownloadSettingsModel: what the section draws, read from getSettingsProvider (no copy of the
//   preferences: after each change the provider is invalidated and the rows follow the core's
//   new answer) and toolsProvider. A setter's failure is logged and the rows keep their values;
//   the folder goes through pickDownloadDir, which shows its own toast. The extractor update and
//   the tools download show their toast on the host; their flags are always cleared.
//
// UI thread only. No slot or continuation lets an exception out.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/settings/download_settings_rules.hpp"
#include "kestova/state/container.hpp"

namespace kestova::settings {

extern const state::FutureProvider<std::vector<api::ToolStatus>> toolsProvider;

class DownloadSettingsModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString downloadDir READ downloadDir NOTIFY changed)
    Q_PROPERTY(int concurrency READ concurrency NOTIFY changed)
    Q_PROPERTY(int concurrencyMax READ concurrencyMax NOTIFY changed)
    Q_PROPERTY(QString resourceMode READ resourceMode NOTIFY changed)
    Q_PROPERTY(QString resourceText READ resourceText NOTIFY changed)
    Q_PROPERTY(QString videoHeight READ videoHeight NOTIFY changed)
    Q_PROPERTY(QString audio READ audio NOTIFY changed)
    Q_PROPERTY(QString speedLimit READ speedLimit NOTIFY changed)
    Q_PROPERTY(bool subtitles READ subtitles NOTIFY changed)
    Q_PROPERTY(QVariantList modeChoices READ modeChoices NOTIFY changed)
    Q_PROPERTY(QVariantList videoChoices READ videoChoices NOTIFY changed)
    Q_PROPERTY(QVariantList audioChoices READ audioChoicesList NOTIFY changed)
    Q_PROPERTY(QVariantList speedChoices READ speedChoicesList NOTIFY changed)
    Q_PROPERTY(QVariantList tools READ tools NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool installing READ installing NOTIFY changed)
public:
    explicit DownloadSettingsModel(QObject* parent = nullptr);
    ~DownloadSettingsModel() override;
    void classBegin() override {}
    void componentComplete() override;
    void setContainer(state::Container* container) { container_ = container; }

    QQuickItem* host() const { return host_; }
    void setHost(QQuickItem* host);
    bool ready() const { return settings_.has_value(); }
    const std::optional<api::GetSettings>& shown() const { return settings_; }
    QString downloadDir() const;
    int concurrency() const { return settings_ ? static_cast<int>(settings_->concurrency) : 0; }
    int concurrencyMax() const { return settings_ ? static_cast<int>(settings_->concurrencyMax) : 0; }
    QString resourceMode() const;
    QString resourceText() const;
    QString videoHeight() const;
    QString audio() const;
    QString speedLimit() const;
    bool subtitles() const { return settings_ && !settings_->subtitles.empty(); }
    QVariantList modeChoices() const;
    QVariantList videoChoices() const;
    QVariantList audioChoicesList() const;
    QVariantList speedChoicesList() const;
    QVariantList tools() const;
    bool checking() const { return checking_; }
    bool installing() const { return installing_; }

    Q_INVOKABLE void openFolder();
    Q_INVOKABLE void changeFolder();
    Q_INVOKABLE void setConcurrency(int count);
    Q_INVOKABLE void setResourceMode(const QString& mode);
    Q_INVOKABLE void setVideoHeight(const QString& height);
    Q_INVOKABLE void setAudio(const QString& audio);
    Q_INVOKABLE void setSpeedLimit(const QString& limit);
    Q_INVOKABLE void setSubtitles(bool on);
    Q_INVOKABLE void checkExtractorUpdate();
    Q_INVOKABLE void installTools();

signals:
    void changed();
    // A change reached the core and the settings are being read again (tests wait on it).
    void stored();

private:
    state::Container* effective() const;
    void say(const QString& message) const;
    void setPrefs(DownloadPrefs prefs);
    QCoro::Task<void> store(QCoro::Task<api::GetSettings> call, const char* what);
    QCoro::Task<void> runCheck();
    QCoro::Task<void> runInstall();

    QPointer<state::Container> container_;
    QPointer<QQuickItem> host_;
    std::optional<api::GetSettings> settings_;
    std::vector<api::ToolStatus> tools_;
    bool checking_ = false;
    bool installing_ = false;
    std::vector<state::Subscription> subscriptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestova::settings
