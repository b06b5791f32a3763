/*
 * Turns recorder state into what the recorder screens show, and turns their clicks into calls on
 * the recorder, settings and recent-list controllers. The host, bar and page models each subscribe
 * in attach(), keep a local copy of the values they watch and emit a change signal when one
 * arrives. Their getters compute text from those copies on demand. Edits travel the other way: a
 * page setter builds a small function, change() hands it to the settings controller, and the
 * result comes back through the watch. Actions that need a container do nothing when effective()
 * gives none.
 */
#include "kestova/recorder/recorder_models.hpp"

#include <QtCore/QFileInfo>
#include <QtCore/QUrl>

#include <algorithm>
#include <cmath>

#include "kestova/capture/capture_controller.hpp"
#include "kestova/downloads/download_labels.hpp"
#include "kestova/convert/convert_controller.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/tags_api.hpp"
#include "kestova/playback/queue_controller.hpp"
#include "kestova/router/router.hpp"
#include "kestova/views/toasts.hpp"

namespace kestova::recorder {

namespace {

// A string_view need not end in a null character, so the length is passed along with the pointer.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }
QString text(l10n::Text t) { return capture::current_text(t); }
QString filled(l10n::Text t, std::initializer_list<std::pair<const char*, QString>> values) {
    return capture::current_text(t, values);
}
// Rounds to the nearest whole number, halves away from zero, so 1279.5 is shown as 1280.
QString number(double v) { return QString::number(std::lround(v)); }

// Does nothing when the container has no router, so callers need no check of their own.
void go(state::Container& c, const QString& location) {
    if (auto router = c.read(router::routerProvider)) router->go(location);
}

}  // namespace

// Formats milliseconds as HH:MM:SS, dropping the fraction of a second. 3725000 ms gives h = 1, m =
// 62 % 60 = 2, s = 3725 % 60 = 5, so "01:02:05". Negative input counts as zero. Hours are not
// wrapped: two digits is a minimum width, and 100 hours reads "100:00:00".
QString clockOf(int64_t ms) {
    if (ms < 0) ms = 0;
    const int64_t h = ms / 3600000, m = (ms / 60000) % 60, s = (ms / 1000) % 60;
    return QStringLiteral("%1:%2:%3").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

// Rounds to whole seconds before clockOf(), which would otherwise cut the fraction: 59.6 s becomes
// 60000 ms and reads "00:01:00". The finite test must come first, because rounding NaN or infinity
// to an integer has no defined result; both read "00:00:00".
QString recording_length(double seconds) {
    return clockOf(std::isfinite(seconds) ? std::llround(seconds) * 1000 : 0);
}

// Picks the unit from the largest down, in powers of 1024. Below a tenth of a MiB (104857 bytes)
// the size is in Ko, and one decimal is kept while the figure is under 10 units. So 5000 bytes
// gives "4.9 Ko", 50000 gives "49 Ko", 3500000 gives "3.3 Mo". A negative size shows as "0.0 Ko".
QString recording_size(int64_t bytes) {
    constexpr double kKiB = 1024.0, kMiB = 1048576.0, kGiB = 1073741824.0;
    if (bytes >= int64_t(kGiB)) return QString::number(bytes / kGiB, 'f', 1) + QStringLiteral(" Go");
    // A short GIF is a few kilobytes: "0.0 Mo" would say it is empty.
    if (bytes < int64_t(kMiB) / 10)
        return QString::number(std::max<int64_t>(bytes, 0) / kKiB, 'f', bytes < int64_t(10 * kKiB) ? 1 : 0) + QStringLiteral(" Ko");
    const int decimals = bytes < int64_t(10 * kMiB) ? 1 : 0;
    return QString::number(bytes / kMiB, 'f', decimals) + QStringLiteral(" Mo");
}

// Builds one line such as "MP4 · 30 ..." followed by the sound sources. The language is a
// parameter, so the caller decides which one is used.
QString recording_summary(const RecorderSettings& s, const l10n::L10n& t) {
    QString out = s.format.toUpper() + QStringLiteral(" · ") + QString::number(s.fps) + QLatin1Char(' ') +
                  qs(t.text(l10n::Text::recFpsUnit)) + QStringLiteral(" · ");
    // A GIF has no sound, so this returns before the audio switches are looked at; they may still
    // be on from an earlier video format.
    if (s.format == QLatin1String("gif")) return out + qs(t.text(l10n::Text::recNoSound));
    out += qs(t.text(s.systemAudio ? l10n::Text::recPcSoundLower : l10n::Text::recNoPcSound));
    if (s.mic) out += QStringLiteral(" + ") + qs(t.text(l10n::Text::recMicLower));
    return out;
}

// The file test is supplied as a function through a provider, so the page does not depend on the
// disk directly. isFile() is false for a folder, so a path that has become a directory counts as
// missing.
const state::Provider<FileExists> recordingExistsProvider = state::Provider<FileExists>([](state::Ref) -> FileExists {
    return [](const QString& path) { return QFileInfo(path).isFile(); };
}).named("recordingExists");

const state::Provider<capture::FolderPicker> recorderFolderPickerProvider =
    state::Provider<capture::FolderPicker>([](state::Ref ref) { return ref.read(capture::captureFolderPickerProvider); })
        .named("recorderFolderPicker");

// Missing screen tools and a failed query both end as an empty list instead of an error. The page
// then treats them like "no monitor known": monitor() returns 0 and screens() offers no choice.
const state::FutureProvider<std::vector<capture::MonitorInfo>> recorderScreensProvider =
    state::FutureProvider<std::vector<capture::MonitorInfo>>(
        [](state::Ref ref) -> QCoro::Task<std::vector<capture::MonitorInfo>> {
            std::shared_ptr<capture::ScreenTools> tools = ref.read(capture::screenToolsProvider);
            if (!tools) co_return std::vector<capture::MonitorInfo>{};
            try {
                co_return co_await tools->monitors();
            } catch (...) {
                co_return std::vector<capture::MonitorInfo>{};
            }
        })
        .autoDispose()
        .named("recorderScreens");

// Queues one recording and opens the watch screen once the queue has accepted it. The work runs in
// a coroutine, so the caller returns before playback is ready.
void play_recording(state::Container& c, const RecentRecording& r) {
    playback::QueueEntry entry;
    entry.source = playback::MediaSource(QUrl::fromLocalFile(r.path));
    entry.title = r.name();
    // A GIF is queued as a non-video entry; the comparison expects the format in lower case, as
    // the settings store it.
    entry.isVideo = r.format != QLatin1String("gif");
    std::vector<playback::QueueEntry> entries{entry};
    auto& queue = c.notifier(playback::queueProvider);
    QPointer<QObject> guard;
    // The lambda captures nothing and takes what it needs as parameters. Parameters are kept in
    // the coroutine frame, while captures would go with the temporary lambda at the first
    // suspension.
    [](playback::QueueController* q, std::vector<playback::QueueEntry> e, state::Container* c) -> QCoro::Task<void> {
        try {
            co_await q->playAll(std::move(e));
        } catch (...) {
            // If the queue refuses the file, the user stays on the current page instead of landing
            // on a watch screen with nothing to show.
            co_return;
        }
        // Pushed over the recorder page, so that the watch screen's Back returns to it.
        if (auto router = c->read(router::routerProvider)) router->push(QStringLiteral("/listen/cinema/watch"));
    }(&queue, std::move(entries), &c);
}

// --- host

RecorderHostModel::~RecorderHostModel() {
    *alive_ = false;
    events_.cancel();
}

// Follows two things: whether the bar is shown, and the one-off events that become toasts. The
// events subscription is cancelled before it is replaced, so attaching again does not show each
// toast twice.
void RecorderHostModel::attach(state::Container& c) {
    watch_ = c.watch(recorderProvider, [this](const RecorderState& s) {
        // The recorder state changes for many reasons besides the bar. Passing on real changes
        // alone keeps the signal from firing for each of them.
        if (s.barShown == barShown_) return;
        barShown_ = s.barShown;
        emit barShownChanged();
    });
    barShown_ = c.read(recorderProvider).barShown;
    emit barShownChanged();
    events_.cancel();
    events_ = c.notifier(recorderProvider).events();
    events_.listen([this, alive = alive_](const RecorderEvent& e) {
        if (*alive) toast(e);
    });
}

// Chooses one message per event, and the order of the tests matters. A "lost" recovery comes
// first, then a recovery that saved nothing, then anything saved, and the failure reasons last.
// For example, an event with a recovery value other than "lost" and saved set skips the first two
// branches and reads as recovered, with a play button. A reason not listed here, or an empty one,
// falls through to the start-failed text.
void RecorderHostModel::toast(const RecorderEvent& e) {
    views::Toast t;
    if (e.recovery == QLatin1String("lost")) {
        t.message = text(l10n::Text::recRecoveryLost);
    } else if (!e.recovery.isEmpty() && !e.saved) {
        t.message = text(l10n::Text::recRecoveryFailed);
    } else if (e.saved) {
        t.message = e.recovery.isEmpty()
                        ? text(e.recording.format == QLatin1String("gif") ? l10n::Text::recGifSaved : l10n::Text::recVideoSaved)
                        : text(l10n::Text::recRecovered);
        t.actionLabel = text(l10n::Text::recPlay);
        // The toast can outlive this model, so its action holds a guarded pointer and a copy of
        // the recording, and does nothing once the model is gone.
        QPointer<RecorderHostModel> self(this);
        t.action = [self, r = e.recording] {
            if (!self) return;
            if (state::Container* c = self->effective()) play_recording(*c, r);
        };
    } else if (e.reason == QLatin1String("window_gone")) {
        t.message = text(l10n::Text::recWindowGone);
    } else if (e.reason == QLatin1String("no_screen")) {
        t.message = text(l10n::Text::recNoScreen);
    } else if (e.reason == QLatin1String("finish_failed")) {
        t.message = text(l10n::Text::recFinishFailed);
    } else if (e.reason == QLatin1String("ffmpeg_missing")) {
        t.message = text(l10n::Text::recToolsMissing);
    } else {
        t.message = text(l10n::Text::recStartFailed);
    }
    views::show_kv_toast(parent() ? parent() : this, std::move(t));
}

// --- bar

void RecorderBarModel::attach(state::Container& c) {
    watch_ = c.watch(recorderProvider, [this](const RecorderState& s) {
        state_ = s;
        emit stateChanged();
    });
    settingsWatch_ = c.watch(recorderSettingsProvider, [this](const capture::StoredValue<RecorderSettings>& s) {
        // settings_ has a value only while the settings are loaded without error. An empty one
        // means "unknown", which micShown() treats as no microphone.
        if (s.loaded && !s.error) settings_ = s.value;
        else settings_.reset();
        emit stateChanged();
    });
    state_ = c.read(recorderProvider);
    const auto& s = c.read(recorderSettingsProvider);
    if (s.loaded && !s.error) settings_ = s.value;
    emit stateChanged();
}

// The microphone button needs a recording under way or paused, known settings, the microphone
// switched on, and a format that carries sound. During the countdown it stays hidden.
bool RecorderBarModel::micShown() const {
    const bool running = state_.phase == RecPhase::recording || state_.phase == RecPhase::paused;
    return running && settings_ && settings_->mic && settings_->format != QLatin1String("gif");
}

// Gives null when there is no container, which is why the commands below test it first.
RecorderController* RecorderBarModel::ctl() const {
    state::Container* c = effective();
    return c ? &c->notifier(recorderProvider) : nullptr;
}
void RecorderBarModel::cancel() {
    // The controller call returns a task; detach() takes it so that this method can return without
    // waiting. pause(), resume() and stop() work the same way.
    if (auto* r = ctl()) RecorderController::detach(r->cancelCountdown());
}
void RecorderBarModel::pause() {
    if (auto* r = ctl()) RecorderController::detach(r->pause());
}
void RecorderBarModel::resume() {
    if (auto* r = ctl()) RecorderController::detach(r->resume());
}
void RecorderBarModel::toggleMic() {
    if (auto* r = ctl()) r->toggleMic();
}
void RecorderBarModel::stop() {
    if (auto* r = ctl()) RecorderController::detach(r->stop());
}

// --- page

RecorderScreenModel::RecorderScreenModel(QObject* parent) : CaptureViewModel(parent) {
    // The texts are looked up when a getter is read, so a language change needs no recomputing
    // here, just a signal that makes the view read them again.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, [this] {
        emit changed();
    });
}

// Subscribes to each source, then reads the current values once, so the page is filled by the
// closing changed() without waiting for a first update.
void RecorderScreenModel::attach(state::Container& c) {
    // Read before the watches, since recent() calls it and a watch can make the view read that
    // list. Before attach() it is empty, and files then count as missing.
    exists_ = c.read(recordingExistsProvider);
    settingsWatch_ = c.watch(recorderSettingsProvider, [this](const capture::StoredValue<RecorderSettings>& s) {
        settings_ = s.value;
        // The settings value is kept even when loading failed, so the getters have something to
        // show; loaded_ tells whether it came from a good load.
        loaded_ = s.loaded && !s.error;
        emit changed();
    });
    stateWatch_ = c.watch(recorderProvider, [this](const RecorderState& s) {
        state_ = s;
        emit changed();
    });
    recentWatch_ = c.watch(recentRecordingsProvider, [this](const capture::StoredValue<RecentList>& s) {
        recent_ = s.value;
        emit changed();
    });
    screensWatch_ = c.watch(recorderScreensProvider, [this](const state::AsyncValue<std::vector<capture::MonitorInfo>>& v) {
        // While the query is loading or has failed there is no value, and the list is emptied.
        monitors_ = v.value() ? *v.value() : std::vector<capture::MonitorInfo>{};
        emit changed();
    });
    captureWatch_ = c.watch(capture::captureSettingsProvider, [this](const capture::StoredValue<capture::CaptureSettings>& s) {
        recordBinding_ = s.value.keyOf(capture::CaptureShortcut::record);
        emit changed();
    });
    std::shared_ptr<RecorderApi> api = c.read(recorderApiProvider);
    hasCore_ = api != nullptr;
    // Asking for the default folder may throw; the page must still open, so the folder is then
    // left blank.
    try {
        defaultFolder_ = api ? api->defaultDir() : QString();
    } catch (...) {
        defaultFolder_.clear();
    }
    const auto& s = c.read(recorderSettingsProvider);
    settings_ = s.value;
    loaded_ = s.loaded && !s.error;
    state_ = c.read(recorderProvider);
    recent_ = c.read(recentRecordingsProvider).value;
    recordBinding_ = c.read(capture::captureSettingsProvider).value.keyOf(capture::CaptureShortcut::record);
    const auto& screens = c.read(recorderScreensProvider);
    if (screens.value()) monitors_ = *screens.value();
    emit changed();
}

// Brings the stored index into the range of the screens present, without changing the setting. A
// stored 2 with two screens gives 1, and the stored value counts again once a third screen is
// back. The empty case is handled first because clamp needs a lower bound no greater than the
// upper one.
int RecorderScreenModel::monitor() const {
    if (monitors_.empty()) return 0;
    return std::clamp(settings_.monitor, 0, int(monitors_.size()) - 1);
}

QString RecorderScreenModel::screenDescription() const {
    const int i = monitor();
    const capture::ScreenRect r = monitors_.empty() ? capture::ScreenRect{} : monitors_[size_t(i)].rect;
    return filled(l10n::Text::recScreenDescription,
                  {{"n", QString::number(i + 1)}, {"w", number(r.width())}, {"h", number(r.height())}});
}

// With fewer than two screens there is nothing to choose, so the list is empty. Values count from
// 0, as the setting does, while labels count from 1.
QVariantList RecorderScreenModel::screens() const {
    QVariantList out;
    if (monitors_.size() < 2) return out;
    for (size_t i = 0; i < monitors_.size(); ++i)
        out.append(QVariantMap{{QStringLiteral("value"), int(i)},
                               {QStringLiteral("label"), filled(l10n::Text::recScreenN, {{"n", QString::number(i + 1)}})}});
    return out;
}

QString RecorderScreenModel::windowDescription() const {
    return settings_.window ? *settings_.window : text(l10n::Text::recWindowHint);
}

QString RecorderScreenModel::areaDescription() const {
    if (!settings_.region) return text(l10n::Text::recAreaHint);
    return filled(l10n::Text::recAreaSize, {{"w", number(settings_.region->width())}, {"h", number(settings_.region->height())}});
}

// The user's folder wins; without one, the default folder read in attach() is shown.
QString RecorderScreenModel::folderText() const { return settings_.folder ? *settings_.folder : defaultFolder_; }

QString RecorderScreenModel::launchText() const {
    if (running()) return filled(l10n::Text::recStop, {{"clock", clockOf(state_.elapsedMs)}});
    return text(l10n::Text::recStart);
}

QString RecorderScreenModel::recordKey() const {
    return recordBinding_ ? shell::key_label(texts(), recordBinding_) : QString();
}

QString RecorderScreenModel::summary() const { return recording_summary(settings_, texts()); }

// Rebuilds the rows and tests each file on every call, so a recording deleted outside the program
// is noticed on the next read. Such a row stays in the list with "exists" false.
QVariantList RecorderScreenModel::recent() const {
    QVariantList out;
    for (const RecentRecording& r : recent_) {
        const bool exists = exists_ && exists_(r.path);
        out.append(QVariantMap{{QStringLiteral("path"), r.path},
                               {QStringLiteral("name"), r.name()},
                               {QStringLiteral("format"), r.format.toUpper()},
                               {QStringLiteral("exists"), exists},
                               {QStringLiteral("detail"), recording_length(r.seconds) + QStringLiteral(" · ") +
                                                              recording_size(r.size)}});
    }
    return out;
}

// Common path for the setters. The function is applied to the settings the controller holds, not
// to the page's copy, so it should alter just the fields it is about. It is captured by value
// because the task may still need it after this method has returned.
void RecorderScreenModel::change(std::function<RecorderSettings(RecorderSettings)> fn) {
    state::Container* c = effective();
    if (!c) return;
    RecorderController::detach(c->notifier(recorderSettingsProvider).change([fn](const RecorderSettings& s) { return fn(s); }));
}

void RecorderScreenModel::chooseScreenCard() {
    change([](RecorderSettings s) {
        s.source = QStringLiteral("screen");
        return s;
    });
}
void RecorderScreenModel::chooseMonitor(int index) {
    change([index](RecorderSettings s) {
        s.source = QStringLiteral("screen");
        // Negative indexes become 0. There is no upper check here; monitor() applies it when the
        // value is read.
        s.monitor = std::max(0, index);
        return s;
    });
}
void RecorderScreenModel::chooseWindowCard() {
    // A first click with no remembered window must ask for one, and a click on the card already
    // selected asks again. Otherwise, say when coming back from "screen", the remembered window is
    // simply selected again.
    if (!settings_.window || settings_.source == QLatin1String("window")) {
        pickWindow();
        return;
    }
    change([](RecorderSettings s) {
        s.source = QStringLiteral("window");
        return s;
    });
}
void RecorderScreenModel::pickWindow() {
    state::Container* c = effective();
    if (!c) return;
    std::shared_ptr<capture::ScreenTools> tools = c->read(capture::screenToolsProvider);
    if (!tools) return;
    [](std::shared_ptr<capture::ScreenTools> t, QPointer<RecorderScreenModel> self) -> QCoro::Task<void> {
        std::vector<capture::WindowInfo> windows;
        try {
            windows = co_await t->windows();
        } catch (...) {
            co_return;
        }
        // The page may have been closed while the windows were being listed.
        if (!self) co_return;
        QVariantList list;
        for (const capture::WindowInfo& w : windows)
            list.append(QVariantMap{{QStringLiteral("title"), w.title},
                                    {QStringLiteral("size"), number(w.rect.width()) + QStringLiteral(" × ") + number(w.rect.height())}});
        // The view gets the list by signal and answers through chooseWindow(). If the listing
        // threw, no signal is sent.
        emit self->windowsListed(list);
    }(tools, QPointer<RecorderScreenModel>(this));
}
void RecorderScreenModel::chooseWindow(const QString& title) {
    if (title.isEmpty()) return;
    change([title](RecorderSettings s) {
        s.source = QStringLiteral("window");
        s.window = title;
        return s;
    });
}
void RecorderScreenModel::chooseAreaCard() {
    change([](RecorderSettings s) {
        s.source = QStringLiteral("region");
        return s;
    });
}
void RecorderScreenModel::drawArea() {
    // The source is switched to "region" first, then the area selection is started.
    chooseAreaCard();
    if (state::Container* c = effective()) capture::CaptureController::detach(c->notifier(capture::captureProvider).region());
}
void RecorderScreenModel::setFormat(const QString& v) {
    // The accepted values match those RecorderSettings::fromJson() accepts. A new format, rate or
    // quality must be added in both places, or it would be lost when the settings are next loaded.
    if (v != "mp4" && v != "mkv" && v != "webm" && v != "gif") return;
    change([v](RecorderSettings s) {
        s.format = v;
        return s;
    });
}
void RecorderScreenModel::setFps(int v) {
    if (v != 24 && v != 30 && v != 60) return;
    change([v](RecorderSettings s) {
        s.fps = v;
        return s;
    });
}
void RecorderScreenModel::setQuality(const QString& v) {
    if (v != "medium" && v != "high" && v != "original") return;
    change([v](RecorderSettings s) {
        s.quality = v;
        return s;
    });
}
void RecorderScreenModel::setSystemAudio(bool on) {
    // The switches for sound, microphone, cursor and countdown are ignored unless the recorder is
    // idle.
    if (!idle()) return;
    change([on](RecorderSettings s) {
        s.systemAudio = on;
        return s;
    });
}
void RecorderScreenModel::setMic(bool on) {
    if (!idle()) return;
    change([on](RecorderSettings s) {
        s.mic = on;
        return s;
    });
}
void RecorderScreenModel::setCursor(bool on) {
    if (!idle()) return;
    change([on](RecorderSettings s) {
        s.cursor = on;
        return s;
    });
}
void RecorderScreenModel::setCountdown(bool on) {
    if (!idle()) return;
    change([on](RecorderSettings s) {
        s.countdown = on;
        return s;
    });
}
void RecorderScreenModel::changeFolder() {
    state::Container* c = effective();
    if (!c) return;
    capture::pick_folder_then(c->read(recorderFolderPickerProvider), folderText(), this, [this](QString folder) {
        change([folder](RecorderSettings s) {
            s.folder = folder;
            return s;
        });
    });
}
void RecorderScreenModel::launch() {
    if (!launchEnabled()) return;
    // The same call is made whatever the phase; the controller decides what the toggle means, and
    // launchText() sets the matching label.
    if (state::Container* c = effective()) RecorderController::detach(c->notifier(recorderProvider).toggle());
}
void RecorderScreenModel::play(const QString& path) {
    state::Container* c = effective();
    if (!c) return;
    for (const RecentRecording& r : recent_) {
        if (r.path == path) play_recording(*c, r);
    }
}
void RecorderScreenModel::convert(const QString& path) {
    state::Container* c = effective();
    // The file may have gone since the list was drawn, so it is tested again before leaving the
    // page.
    if (!c || !exists_ || !exists_(path)) return;
    // The recording is handed over in plain conversion: no tool, the file in the pending list.
    c->notifier(convert::convertToolProvider).set(std::nullopt);
    c->notifier(convert::convertPendingProvider).set(QStringList{path});
    // Navigation comes last, so the conversion page opens with its tool and pending list already
    // set.
    go(*c, QStringLiteral("/get/convert"));
}
void RecorderScreenModel::showInFolder(const QString& path) {
    state::Container* c = effective();
    if (!c || !exists_ || !exists_(path)) return;
    RecorderController::detach(downloads::revealOrSay(*c, this, path, true));
}
void RecorderScreenModel::remove(const QString& path) {
    // Drops the entry from the recent list; the file on disk is not touched.
    if (state::Container* c = effective()) RecorderController::detach(c->notifier(recentRecordingsProvider).remove(path));
}

}  // namespace kestova::recorder
