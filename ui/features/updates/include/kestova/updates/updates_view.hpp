// What the updates section and the update monitor show, and the QML models behind them.
//
// - describe_updates: the whole section as texts and flags, from the flow's state and what an
//   installation would interrupt (pure, tested by table).
// - UpdatesSettingsModel (QML `UpdatesSettings`' model): the section's view, refreshed when the
//   flow, the downloads or the player change; polls the download's progress once a second while
//   downloading; reads whether torrents are shared while an installer is ready.
// - UpdateMonitorModel (QML `UpdateMonitor`'s model): restores the flow at start, checks 15 s after
//   start and then every 6 hours while the window is shown, and announces a found release.
// - appCloserProvider: closes the main window as its close button does, so that the exit guard
//   shuts the core down.
//
// UI thread only. No slot lets an exception out.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "kestova/l10n/l10n.hpp"
#include "kestova/state/container.hpp"
#include "kestova/updates/updates.hpp"

namespace kestova::updates {

// bytes / 1 MiB with at most one decimal and grouping, and "MiB" ("Mio" in French).
QString mib_text(l10n::Language language, int64_t bytes);
// The sentence for an error code of the state; any other text as it is.
QString update_error_sentence(const l10n::L10n& texts, const QString& code);
// The release notes as lines: leading bullets ("-", "•", "*") and blanks removed, empty lines
// dropped.
QStringList release_note_lines(const QString& notes);
// "Kestova Media <version> is available", in the language of `texts`.
QString release_available_text(const l10n::L10n& texts, const QString& version);

struct UpdatesViewInputs {
    bool enabled = true;      // the core is loaded
    UpdatesState state;
    int64_t liveBytes = 0;    // polled while downloading
    bool sharing = false;     // a torrent is being shared
    int runningDownloads = 0; // downloading or processing
    bool anyProcessing = false;
    bool playing = false;
};

struct UpdatesView {
    bool devBuild = false;
    QString devTitle, devDescription;
    bool hasRelease = false;
    QString cardTitle, cardLabel, infoLine, badge;
    bool badgeAccent = false;
    QStringList notes;
    bool showProgress = false;
    double progress = 0;      // 0..1, or -1 for an indeterminate bar
    QString progressLabel, progressLine;
    QString partialLine;      // "" when not shown
    bool showVerified = false;
    QString verifiedText;
    QStringList warnings;
    QString errorText;        // "" when none
    QString primaryLabel;     // "" when no primary button
    bool primaryEnabled = false;
    QString primaryAction;    // "download", "install" or ""
    bool showCancel = false;
    QString cancelLabel;
    bool showLater = false;
    bool laterEnabled = false;
    QString laterLabel, laterToast;
    QString footer;
    bool showCheckRow = false;
    QString checkTitle, checkDescription, checkButton;
    bool checkEnabled = false;
    QString channelTitle, channelDescription, channel, channelLabel, stableLabel, betaLabel;
    QString autoTitle, autoDescription;
    bool autoDownload = false;

    QVariantMap toMap() const;
};

UpdatesView describe_updates(const l10n::L10n& texts, const UpdatesViewInputs& in);

// When the update monitor's rounds come: `round` once after `first`, then every `period`, both
// counted from `schedule`, until the clock goes. The app's clock is Qt's timers; tests give their
// own through monitorClockProvider.
class MonitorClock {
public:
    virtual ~MonitorClock() = default;
    virtual void schedule(std::chrono::milliseconds first, std::chrono::milliseconds period,
                          std::function<void()> round) = 0;
};
using MonitorClockFactory = std::function<std::unique_ptr<MonitorClock>()>;
extern const state::Provider<MonitorClockFactory> monitorClockProvider;

// The monitor's first check after start, and the period of the next ones.
inline constexpr std::chrono::milliseconds kFirstUpdateCheck{15000};
inline constexpr std::chrono::milliseconds kUpdateCheckPeriod{6 * 3600 * 1000};

// Closes the app through its normal exit path.
using AppCloser = std::function<void()>;
extern const state::Provider<AppCloser> appCloserProvider;

class UpdatesSettingsModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QVariantMap view READ view NOTIFY viewChanged)
public:
    explicit UpdatesSettingsModel(QObject* parent = nullptr);
    ~UpdatesSettingsModel() override;
    void classBegin() override {}
    void componentComplete() override;

    QVariantMap view() const { return view_; }

    Q_INVOKABLE void check();
    Q_INVOKABLE void download();
    Q_INVOKABLE void cancel();
    // Installs; the app closes when the installer started.
    Q_INVOKABLE void install();
    Q_INVOKABLE void setChannel(const QString& channel);
    Q_INVOKABLE void setAutoDownload(bool on);

signals:
    void viewChanged();

private:
    state::Container* container() const;
    void refresh();
    void followPhase(UpdatePhase phase);
    void readSharing();

    QVariantMap view_;
    QTimer poll_;
    int64_t liveBytes_ = 0;
    bool sharing_ = false;
    bool readingSharing_ = false;
    std::vector<state::Subscription> subscriptions_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class UpdateMonitorModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
public:
    explicit UpdateMonitorModel(QObject* parent = nullptr);
    ~UpdateMonitorModel() override;
    void classBegin() override {}
    void componentComplete() override;

signals:
    // A release to announce: the snack bar's text and its action's label.
    void announce(const QString& text, const QString& action);

private:
    void round();
    state::Container* container() const;

    std::unique_ptr<MonitorClock> clock_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kestova::updates
