// The view models of the recorder's views: the host that swaps the app for the bar and shows the
// recorder's notices, the bar, and the recorder page. They keep no state of their own; every
// change goes through the recorder's controllers.
//
// clockOf(ms): hours, minutes and seconds, each with at least two digits, joined by ":".
// recording_length(seconds): a saved recording's length on that clock, to the nearest second.
// recording_size(bytes): "4.6 Ko", "5.0 Mo", "50 Mo", "1.5 Go" (one decimal below 10 KiB, below 10 MiB and from
// 1 GiB; kilobytes below 0.1 MiB, which would read "0.0 Mo").
// recording_summary(settings, texts): "MP4 · 30 fps · PC sound + mic".
//
// Threads: the UI thread.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantList>

#include <functional>
#include <memory>

#include "kestova/capture/capture_models.hpp"
#include "kestova/recorder/recorder_controller.hpp"

namespace kestova::recorder {

QString clockOf(int64_t ms);
QString recording_length(double seconds);
QString recording_size(int64_t bytes);
QString recording_summary(const RecorderSettings& settings, const l10n::L10n& texts);

// Whether a file exists at a path; the page asks it for every row at every build.
using FileExists = std::function<bool(const QString&)>;
extern const state::Provider<FileExists> recordingExistsProvider;
extern const state::Provider<capture::FolderPicker> recorderFolderPickerProvider;
// The monitors, asked of the runner each time the page opens (empty without screen tools).
extern const state::FutureProvider<std::vector<capture::MonitorInfo>> recorderScreensProvider;

// Plays a recording through the play queue and opens the watch screen.
void play_recording(state::Container& c, const RecentRecording& recording);

class RecorderHostModel : public capture::CaptureViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool barShown READ barShown NOTIFY barShownChanged)
public:
    using CaptureViewModel::CaptureViewModel;
    ~RecorderHostModel() override;
    bool barShown() const { return barShown_; }
signals:
    void barShownChanged();

private:
    void attach(state::Container& c) override;
    void toast(const RecorderEvent& e);
    state::Subscription watch_;
    state::Stream<RecorderEvent> events_;
    bool barShown_ = false;
};

class RecorderBarModel : public capture::CaptureViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString phase READ phase NOTIFY stateChanged)
    Q_PROPERTY(int countdown READ countdown NOTIFY stateChanged)
    Q_PROPERTY(QString clock READ clock NOTIFY stateChanged)
    Q_PROPERTY(bool micShown READ micShown NOTIFY stateChanged)
    Q_PROPERTY(bool micMuted READ micMuted NOTIFY stateChanged)
public:
    using CaptureViewModel::CaptureViewModel;
    QString phase() const { return rec_phase_name(state_.phase); }
    int countdown() const { return state_.countdown; }
    QString clock() const { return clockOf(state_.elapsedMs); }
    bool micShown() const;
    bool micMuted() const { return state_.micMuted; }
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void toggleMic();
    Q_INVOKABLE void stop();
signals:
    void stateChanged();

private:
    void attach(state::Container& c) override;
    RecorderController* ctl() const;
    state::Subscription watch_, settingsWatch_;
    RecorderState state_;
    std::optional<RecorderSettings> settings_;
};

class RecorderScreenModel : public capture::CaptureViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(QString screenDescription READ screenDescription NOTIFY changed)
    Q_PROPERTY(QVariantList screens READ screens NOTIFY changed)
    Q_PROPERTY(int monitor READ monitor NOTIFY changed)
    Q_PROPERTY(QString windowDescription READ windowDescription NOTIFY changed)
    Q_PROPERTY(QString areaDescription READ areaDescription NOTIFY changed)
    Q_PROPERTY(QString format READ format NOTIFY changed)
    Q_PROPERTY(int fps READ fps NOTIFY changed)
    Q_PROPERTY(QString quality READ quality NOTIFY changed)
    Q_PROPERTY(QString folderText READ folderText NOTIFY changed)
    Q_PROPERTY(bool systemAudio READ systemAudio NOTIFY changed)
    Q_PROPERTY(bool mic READ mic NOTIFY changed)
    Q_PROPERTY(bool cursor READ cursor NOTIFY changed)
    Q_PROPERTY(bool countdown READ countdown NOTIFY changed)
    Q_PROPERTY(bool idle READ idle NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool launchEnabled READ launchEnabled NOTIFY changed)
    Q_PROPERTY(QString launchText READ launchText NOTIFY changed)
    Q_PROPERTY(QString recordKey READ recordKey NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantList recent READ recent NOTIFY changed)
public:
    explicit RecorderScreenModel(QObject* parent = nullptr);
    bool loaded() const { return loaded_; }
    QString source() const { return settings_.source; }
    QString screenDescription() const;
    QVariantList screens() const;
    int monitor() const;
    QString windowDescription() const;
    QString areaDescription() const;
    QString format() const { return settings_.format; }
    int fps() const { return settings_.fps; }
    QString quality() const { return settings_.quality; }
    QString folderText() const;
    bool systemAudio() const { return settings_.systemAudio; }
    bool mic() const { return settings_.mic; }
    bool cursor() const { return settings_.cursor; }
    bool countdown() const { return settings_.countdown; }
    bool idle() const { return state_.phase == RecPhase::idle; }
    bool running() const { return state_.phase == RecPhase::recording || state_.phase == RecPhase::paused; }
    bool launchEnabled() const { return hasCore_ && state_.phase != RecPhase::finalizing; }
    QString launchText() const;
    QString recordKey() const;
    QString summary() const;
    QVariantList recent() const;

    Q_INVOKABLE void chooseScreenCard();
    Q_INVOKABLE void chooseMonitor(int index);
    Q_INVOKABLE void chooseWindowCard();
    Q_INVOKABLE void pickWindow();
    Q_INVOKABLE void chooseWindow(const QString& title);
    Q_INVOKABLE void chooseAreaCard();
    Q_INVOKABLE void drawArea();
    Q_INVOKABLE void setFormat(const QString& v);
    Q_INVOKABLE void setFps(int v);
    Q_INVOKABLE void setQuality(const QString& v);
    Q_INVOKABLE void setSystemAudio(bool on);
    Q_INVOKABLE void setMic(bool on);
    Q_INVOKABLE void setCursor(bool on);
    Q_INVOKABLE void setCountdown(bool on);
    Q_INVOKABLE void changeFolder();
    Q_INVOKABLE void launch();
    Q_INVOKABLE void play(const QString& path);
    Q_INVOKABLE void convert(const QString& path);
    Q_INVOKABLE void showInFolder(const QString& path);
    Q_INVOKABLE void remove(const QString& path);

signals:
    void changed();
    // The window list for the picker: [{ title, size }].
    void windowsListed(const QVariantList& windows);

private:
    void attach(state::Container& c) override;
    void change(std::function<RecorderSettings(RecorderSettings)> fn);

    state::Subscription settingsWatch_, stateWatch_, recentWatch_, screensWatch_, captureWatch_;
    RecorderSettings settings_;
    bool loaded_ = false;
    RecorderState state_;
    RecentList recent_;
    std::vector<capture::MonitorInfo> monitors_;
    std::optional<shell::KeySpec> recordBinding_;
    bool hasCore_ = false;
    QString defaultFolder_;
    FileExists exists_;
};

}  // namespace kestova::recorder
