/*
 * Shows the update flow to QML and feeds the user's actions back to it.
 * UpdatesSettingsModel::refresh gathers the flow's state, the downloads, the playback and its own
 * polled values, and describe_updates turns them into texts and flags. An action goes to the
 * controller behind updatesProvider, whose new state comes back through a watch and causes the
 * next refresh. UpdateMonitorModel restores the flow, then checks in rounds and announces what a
 * round returns. Coroutines started here can outlive their model, so they reach it only through a
 * QPointer and the alive_ token.
 */
#include "kestova/updates/updates_view.hpp"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQml/QQmlEngine>

#include <exception>
#include <string>

#include "kestova/core_client/client_rules.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/playback/playback_core.hpp"
#include "kestova/torrents/torrents_data.hpp"

namespace kestova::updates {

using l10n::Text;

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// All values are converted before the first pair is made, and held is not changed afterwards, so a
// pair that refers to one of its strings stays valid until l10n::fill returns.
QString fill(const l10n::L10n& texts, Text t, std::initializer_list<std::pair<const char*, QString>> values) {
    std::vector<std::string> held;
    held.reserve(values.size());
    std::vector<l10n::TextValue> pairs;
    for (const auto& [name, value] : values) held.push_back(value.toStdString());
    std::size_t i = 0;
    for (const auto& [name, value] : values) pairs.emplace_back(name, held[i++]);
    return q(l10n::fill(texts.text(t), std::span<const l10n::TextValue>(pairs.data(), pairs.size())));
}

const l10n::L10n& current_texts() { return l10n::L10nQml::instance()->current(); }

// Covers only what f does before it returns. A failure after a suspension belongs to a task and is
// caught by run_on or inside the coroutine itself.
void guarded(const char* what, const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        qWarning("updates: %s failed: %s", what, qPrintable(state::error_text(std::current_exception())));
    }
}

// Lets a task run on by itself; its failure is logged, never thrown into the loop.
void run_on(QCoro::Task<void> task, const char* what) {
    // The lambda takes its values as parameters, which are kept in the coroutine's frame; captures
    // would die with the temporary lambda at the end of this statement. The text is kept as a
    // pointer, so it has to live on, as a literal does.
    [](QCoro::Task<void> task, const char* what) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            qWarning("updates: %s failed: %s", what, qPrintable(state::error_text(std::current_exception())));
        }
    }(std::move(task), what);
}

}  // namespace

// A MiB is 1048576 bytes, so 1572864 bytes give 1.5, shown as "1.5 MiB" in English; 2097152 bytes
// show as "2 MiB", since the pattern's # drops a zero decimal.
QString mib_text(l10n::Language language, int64_t bytes) {
    const bool french = language == l10n::Language::fr;
    const double mib = static_cast<double>(bytes) / 1048576.0;
    const std::string number = l10n::format_number(french ? "fr" : "en", mib, "#,##0.#");
    return q(number) + (french ? QStringLiteral(" Mio") : QStringLiteral(" MiB"));
}

QString update_error_sentence(const l10n::L10n& texts, const QString& code) {
    if (code == QLatin1String("update_converting")) return q(texts.updErrConverting());
    if (code == QLatin1String("update_network")) return q(texts.updErrNetwork());
    if (code == QLatin1String("update_permission")) return q(texts.updErrPermission());
    return code;
}

// The lines "- Faster start", an empty one and "* Fixes" give two entries, "Faster start" and
// "Fixes"; trimmed also removes a carriage return left by the split at line feeds.
QStringList release_note_lines(const QString& notes) {
    QStringList out;
    for (QString line : notes.split(QLatin1Char('\n'))) {
        qsizetype i = 0;
        while (i < line.size() && line[i] == QLatin1Char(' ')) ++i;
        if (i < line.size() && (line[i] == QLatin1Char('-') || line[i] == QChar(0x2022) || line[i] == QLatin1Char('*'))) {
            ++i;
            while (i < line.size() && line[i] == QLatin1Char(' ')) ++i;
            line = line.mid(i);
        }
        line = line.trimmed();
        if (!line.isEmpty()) out.push_back(line);
    }
    return out;
}

QString release_available_text(const l10n::L10n& texts, const QString& version) {
    return fill(texts, Text::updAvailableTitle, {{"version", version}});
}

// Works from its inputs alone. A build without updates returns early with only the dev fields
// filled. Otherwise the view holds either the release card or the check row, chosen by whether the
// state has a release, and the channel and automatic download parts in both cases.
UpdatesView describe_updates(const l10n::L10n& t, const UpdatesViewInputs& in) {
    UpdatesView v;
    const UpdatesState& s = in.state;
    // Without the core, or with a core built without updates, the section says that this build has
    // none.
    if (!in.enabled || s.unavailable) {
        v.devBuild = true;
        v.devTitle = fill(t, Text::updVersionTitle, {{"version", in.enabled ? s.installed : QString::fromLatin1(kAppVersion)}});
        v.devDescription = q(t.updDevDescription());
        return v;
    }
    const UpdatePhase phase = s.phase;
    const bool readyish = phase == UpdatePhase::ready || phase == UpdatePhase::installing;
    const QString size = s.release ? mib_text(t.language(), to_signed(s.release->sizeBytes)) : QString();
    // During a download the state's count stands still while the polled one moves; in the other
    // phases the state's own count holds.
    const int64_t shown = phase == UpdatePhase::downloading ? in.liveBytes : s.downloaded;
    const QString channelLabel = s.channel == QLatin1String("beta") ? q(t.updChannelBeta()) : q(t.updChannelStable());
    v.errorText = s.error.isEmpty() ? QString() : update_error_sentence(t, s.error);

    if (s.release) {
        v.hasRelease = true;
        const QString version = QString::fromStdString(s.release->version);
        v.cardLabel = release_available_text(t, version);
        if (readyish) {
            v.cardTitle = fill(t, Text::updReadyTitle, {{"version", version}});
            v.badge = q(t.updBadgeReady());
            v.badgeAccent = true;
        } else if (phase == UpdatePhase::downloading) {
            v.cardTitle = fill(t, Text::updDownloadingTitle, {{"version", version}});
            v.badge = q(t.updBadgeDownloading());
        } else {
            v.cardTitle = v.cardLabel;
            v.badge = q(t.updBadgeAvailable());
        }
        v.infoLine = fill(t, Text::updInfoLine, {{"installed", s.installed}, {"channel", channelLabel}, {"size", size}});
        v.notes = release_note_lines(QString::fromStdString(s.release->notes));
        if (phase == UpdatePhase::downloading) {
            v.showProgress = true;
            const auto total = to_signed(s.release->sizeBytes);
            // A size of 0 cannot be divided by, so it gives the indeterminate bar. 52428800 of
            // 209715200 bytes give 0.25, and the clamp keeps the bar at full if the count passes
            // the announced size.
            v.progress = total == 0 ? -1.0 : std::clamp(static_cast<double>(shown) / static_cast<double>(total), 0.0, 1.0);
            v.progressLabel = q(t.updProgressLabel());
            v.progressLine = fill(t, Text::updProgressLine, {{"done", mib_text(t.language(), shown)}, {"size", size}});
            v.showCancel = true;
            v.cancelLabel = q(t.updCancelButton());
        } else if (phase == UpdatePhase::available) {
            if (shown > 0)
                v.partialLine = fill(t, Text::updPartialLine, {{"done", mib_text(t.language(), shown)}, {"size", size}});
            // One byte on disk is enough to offer a resume in place of a new download; the size is
            // then in the partial line, not on the button.
            v.primaryLabel = shown < 1 ? fill(t, Text::updDownloadButton, {{"size", size}}) : q(t.updResumeButton());
            v.primaryEnabled = true;
            v.primaryAction = QStringLiteral("download");
        } else if (readyish) {
            v.showVerified = true;
            v.verifiedText = q(t.updVerified());
            // Downloads, playback and sharing only warn, as an installation would interrupt them;
            // a download being processed also disables the install button below.
            if (in.runningDownloads > 0)
                v.warnings.push_back(fill(t, Text::updWarnDownloads, {{"count", QString::number(in.runningDownloads)}}));
            if (in.playing) v.warnings.push_back(q(t.updWarnPlayback()));
            if (in.sharing) v.warnings.push_back(q(t.updWarnSharing()));
            if (in.anyProcessing) v.warnings.push_back(q(t.updErrConverting()));
            // While installing, the same button stays visible but disabled and tells that the
            // installer is opening, so a second click cannot start it again.
            v.primaryLabel = phase == UpdatePhase::ready ? q(t.updInstallButton()) : q(t.updOpeningInstaller());
            v.primaryEnabled = phase == UpdatePhase::ready && !in.anyProcessing;
            v.primaryAction = QStringLiteral("install");
            v.showLater = true;
            v.laterEnabled = phase == UpdatePhase::ready;
            v.laterLabel = q(t.updLaterButton());
            v.laterToast = q(t.updKeptReady());
        }
        v.footer = q(t.updFooter());
    } else {
        v.showCheckRow = true;
        if (phase == UpdatePhase::checking) {
            v.checkTitle = q(t.updChecking());
        } else if (s.checked) {
            v.checkTitle = fill(t, Text::updLatest, {{"installed", s.installed}});
        } else {
            v.checkTitle = fill(t, Text::updVersionTitle, {{"version", s.installed}});
        }
        v.checkDescription = v.errorText.isEmpty() ? q(t.updCheckDescription()) : v.errorText;
        v.checkButton = q(t.updCheckButton());
        v.checkEnabled = phase != UpdatePhase::checking;
    }
    v.channelTitle = q(t.updChannelTitle());
    v.channelDescription = q(t.updChannelDescription());
    // Any channel but "beta" counts as stable, in the same way as for channelLabel, so the
    // selected channel and its label agree.
    v.channel = s.channel == QLatin1String("beta") ? QStringLiteral("beta") : QStringLiteral("stable");
    v.channelLabel = channelLabel;
    v.stableLabel = q(t.updChannelStable());
    v.betaLabel = q(t.updChannelBeta());
    v.autoTitle = q(t.updAutoTitle());
    v.autoDescription = q(t.updAutoDescription());
    v.autoDownload = s.autoDownload;
    return v;
}

// QML reads the view by these keys. refresh compares and publishes this map, so a field missing
// here would neither reach QML nor cause viewChanged.
QVariantMap UpdatesView::toMap() const {
    return {
        {QStringLiteral("devBuild"), devBuild},
        {QStringLiteral("devTitle"), devTitle},
        {QStringLiteral("devDescription"), devDescription},
        {QStringLiteral("hasRelease"), hasRelease},
        {QStringLiteral("cardTitle"), cardTitle},
        {QStringLiteral("cardLabel"), cardLabel},
        {QStringLiteral("infoLine"), infoLine},
        {QStringLiteral("badge"), badge},
        {QStringLiteral("badgeAccent"), badgeAccent},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("showProgress"), showProgress},
        {QStringLiteral("progress"), progress},
        {QStringLiteral("progressLabel"), progressLabel},
        {QStringLiteral("progressLine"), progressLine},
        {QStringLiteral("partialLine"), partialLine},
        {QStringLiteral("showVerified"), showVerified},
        {QStringLiteral("verifiedText"), verifiedText},
        {QStringLiteral("warnings"), warnings},
        {QStringLiteral("errorText"), errorText},
        {QStringLiteral("primaryLabel"), primaryLabel},
        {QStringLiteral("primaryEnabled"), primaryEnabled},
        {QStringLiteral("primaryAction"), primaryAction},
        {QStringLiteral("showCancel"), showCancel},
        {QStringLiteral("cancelLabel"), cancelLabel},
        {QStringLiteral("showLater"), showLater},
        {QStringLiteral("laterEnabled"), laterEnabled},
        {QStringLiteral("laterLabel"), laterLabel},
        {QStringLiteral("laterToast"), laterToast},
        {QStringLiteral("footer"), footer},
        {QStringLiteral("showCheckRow"), showCheckRow},
        {QStringLiteral("checkTitle"), checkTitle},
        {QStringLiteral("checkDescription"), checkDescription},
        {QStringLiteral("checkButton"), checkButton},
        {QStringLiteral("checkEnabled"), checkEnabled},
        {QStringLiteral("channelTitle"), channelTitle},
        {QStringLiteral("channelDescription"), channelDescription},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("channelLabel"), channelLabel},
        {QStringLiteral("stableLabel"), stableLabel},
        {QStringLiteral("betaLabel"), betaLabel},
        {QStringLiteral("autoTitle"), autoTitle},
        {QStringLiteral("autoDescription"), autoDescription},
        {QStringLiteral("autoDownload"), autoDownload},
    };
}

const state::Provider<AppCloser> appCloserProvider = state::Provider<AppCloser>([](state::Ref) -> AppCloser {
    return [] {
        // The main window's close goes through the exit guard, as the title bar's close button.
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            // Dialogs and popups that belong to another window have a transient parent and are
            // passed over; the first visible window without one is closed, and the search ends
            // there.
            if (w->isVisible() && !w->transientParent()) {
                w->close();
                return;
            }
        }
    };
}).named("appCloser");

// ---- the updates section -----------------------------------------------------------------------

UpdatesSettingsModel::UpdatesSettingsModel(QObject* parent) : QObject(parent) {
    poll_.setInterval(1000);
    // The timer runs only while followPhase sees a download. New bytes do not change the flow's
    // state, so each tick has to refresh the view itself.
    connect(&poll_, &QTimer::timeout, this, [this] {
        guarded("reading the progress", [this] {
            state::Container* c = container();
            if (!c) return;
            auto api = c->read(updatesApiProvider);
            if (api && api->enabled()) liveBytes_ = api->progress();
            refresh();
        });
    });
}

UpdatesSettingsModel::~UpdatesSettingsModel() = default;

state::Container* UpdatesSettingsModel::container() const {
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

// The watches are set here and not in the constructor, because the object has no QML engine yet
// while it is being constructed. The callbacks hold a QPointer, so one that comes after the
// model's end does nothing.
void UpdatesSettingsModel::componentComplete() {
    guarded("watching", [this] {
        state::Container* c = container();
        if (!c) return;
        QPointer<UpdatesSettingsModel> self(this);
        subscriptions_.push_back(c->watch(updatesProvider, [self](const UpdatesState&) {
            if (self) self->refresh();
        }));
        subscriptions_.push_back(c->watch(downloads::downloadsProvider, [self](const downloads::DownloadsState&) {
            if (self) self->refresh();
        }));
        subscriptions_.push_back(c->watch(playback::playbackProvider, [self](const auto&) {
            if (self) self->refresh();
        }));
        refresh();
    });
}

void UpdatesSettingsModel::followPhase(UpdatePhase phase) {
    if (phase == UpdatePhase::downloading) {
        // Starting a running QTimer begins its interval again, so refreshes that come more often
        // than once a second would keep the tick from firing.
        if (!poll_.isActive()) poll_.start();
    } else {
        poll_.stop();
    }
    // Read again on each refresh in these phases, so the sharing warning follows the torrents.
    // readSharing itself calls refresh only when its answer changed, which ends the circle.
    if (phase == UpdatePhase::ready || phase == UpdatePhase::installing) readSharing();
}

void UpdatesSettingsModel::readSharing() {
    state::Container* c = container();
    if (!c || readingSharing_) return;
    std::shared_ptr<torrents::TorrentsApi> torrents = c->read(torrents::torrentsApiProvider);
    if (!torrents) return;
    // Set before the coroutine starts, since a QCoro task runs at once and may finish within this
    // call; set afterwards, the flag could stay true and block later reads.
    readingSharing_ = true;
    [](std::shared_ptr<torrents::TorrentsApi> torrents, QPointer<UpdatesSettingsModel> self,
       std::weak_ptr<int> alive) -> QCoro::Task<void> {
        std::optional<bool> sharing;
        try {
            const api::TorrentSnapshot snapshot = co_await torrents->list();
            bool any = false;
            for (const auto& t : snapshot.torrents) any = any || ui::torrent_sharing_for_updates(t);
            sharing = snapshot.running && any;
        } catch (...) {
            sharing.reset();  // a failed list leaves the flag as it was
        }
        if (alive.expired() || !self) co_return;
        // Cleared before refresh, which comes back here through followPhase; a failed list clears
        // it too, so a later refresh can try again.
        self->readingSharing_ = false;
        if (sharing && *sharing != self->sharing_) {
            self->sharing_ = *sharing;
            self->refresh();
        }
    }(torrents, QPointer<UpdatesSettingsModel>(this), alive_);
}

void UpdatesSettingsModel::refresh() {
    guarded("refreshing", [this] {
        state::Container* c = container();
        if (!c) return;
        UpdatesViewInputs in;
        auto api = c->read(updatesApiProvider);
        in.enabled = api && api->enabled();
        in.state = c->read(updatesProvider);
        const UpdatePhase before = in.state.phase;
        // Comes before the view is built: it starts or stops the poll for this phase, and a
        // sharing answer that is there at once is already in sharing_ below.
        if (in.enabled) followPhase(before);
        in.liveBytes = liveBytes_;
        in.sharing = sharing_;
        const downloads::DownloadsState& dl = c->read(downloads::downloadsProvider);
        in.runningDownloads = static_cast<int>(downloads::DownloadsSummary::of(dl).running.size());
        for (const auto& [id, task] : dl.tasks()) {
            if (task && task->info.state == "processing") in.anyProcessing = true;
        }
        in.playing = playback::currentSnapshot(*c).status == engine::PlaybackStatus::playing;
        QVariantMap next = describe_updates(current_texts(), in).toMap();
        // Watched changes end up here even when they leave the section as it was; the comparison
        // keeps those from waking QML.
        if (next != view_) {
            view_ = std::move(next);
            emit viewChanged();
        }
    });
}

void UpdatesSettingsModel::check() {
    guarded("checking", [this] {
        // The found release is dropped here: the section shows it from the state, and announcing
        // is the monitor's part. The lambda only turns the task into one that run_on takes.
        if (state::Container* c = container()) run_on([](QCoro::Task<std::optional<api::UpdateRelease>> t) -> QCoro::Task<void> {
            co_await std::move(t);
        }(c->notifier(updatesProvider).check()), "check");
    });
}

void UpdatesSettingsModel::download() {
    guarded("downloading", [this] {
        if (state::Container* c = container()) run_on(c->notifier(updatesProvider).download(), "download");
    });
}

void UpdatesSettingsModel::cancel() {
    guarded("cancelling", [this] {
        if (state::Container* c = container()) c->notifier(updatesProvider).cancel();
    });
}

void UpdatesSettingsModel::install() {
    guarded("installing", [this] {
        state::Container* c = container();
        if (!c) return;
        // Read before the wait and held by the coroutine, so the app can still be closed if this
        // model is gone by then. After a failed installation it is not called, and the app stays
        // open with the error in the state.
        AppCloser closer = c->read(appCloserProvider);
        run_on([](QCoro::Task<bool> installing, AppCloser closer) -> QCoro::Task<void> {
            if (co_await std::move(installing) && closer) closer();
        }(c->notifier(updatesProvider).install(), closer), "install");
    });
}

void UpdatesSettingsModel::setChannel(const QString& channel) {
    guarded("setting the channel", [&] {
        if (state::Container* c = container()) run_on(c->notifier(updatesProvider).setPrefs(channel, std::nullopt), "channel");
    });
}

void UpdatesSettingsModel::setAutoDownload(bool on) {
    guarded("setting the automatic download", [&] {
        if (state::Container* c = container()) run_on(c->notifier(updatesProvider).setPrefs(std::nullopt, on), "automatic download");
    });
}

// ---- the monitor -------------------------------------------------------------------------------

namespace {

// Qt's timers: a one-shot and a periodic one, started together.
class TimerClock final : public MonitorClock {
public:
    void schedule(std::chrono::milliseconds first, std::chrono::milliseconds period,
                  std::function<void()> round) override {
        first_.setSingleShot(true);
        QObject::connect(&first_, &QTimer::timeout, round);
        QObject::connect(&periodic_, &QTimer::timeout, round);
        // Both timers count from here: with the app's values the rounds come at 15 s, 6 h, 12 h
        // and so on, so the second round is 15 s short of six hours after the first.
        first_.start(first);
        periodic_.start(period);
    }

private:
    // Destroying the clock destroys the timers, so round is not called afterwards; it may
    // therefore hold a pointer to the clock's owner.
    QTimer first_, periodic_;
};

}  // namespace

const state::Provider<MonitorClockFactory> monitorClockProvider =
    state::Provider<MonitorClockFactory>([](state::Ref) -> MonitorClockFactory {
        return [] { return std::make_unique<TimerClock>(); };
    }).named("monitorClock");

UpdateMonitorModel::UpdateMonitorModel(QObject* parent) : QObject(parent) {}

UpdateMonitorModel::~UpdateMonitorModel() = default;

state::Container* UpdateMonitorModel::container() const {
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void UpdateMonitorModel::componentComplete() {
    guarded("starting the monitor", [this] {
        state::Container* c = container();
        if (!c) return;
        auto api = c->read(updatesApiProvider);
        if (!api || !api->enabled()) return;
        // Started before the clock, so that a release the core still holds can be back in the
        // state before the first check; once it is ready or downloading, that check returns
        // without asking the core.
        run_on(c->notifier(updatesProvider).restore(), "restore");
        clock_ = c->read(monitorClockProvider)();
        clock_->schedule(kFirstUpdateCheck, kUpdateCheckPeriod, [this] { round(); });
    });
}

void UpdateMonitorModel::round() {
    guarded("checking", [this] {
        // A hidden or minimised app skips the round.
        bool shown = false;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            shown = shown || (w->isVisible() && !(w->windowStates() & Qt::WindowMinimized));
        // A skipped round is not made up for; the next one comes with the period.
        if (!shown) return;
        state::Container* c = container();
        if (!c) return;
        [](QCoro::Task<std::optional<api::UpdateRelease>> checking, QPointer<UpdateMonitorModel> self,
           std::weak_ptr<int> alive) -> QCoro::Task<void> {
            std::optional<api::UpdateRelease> found;
            try {
                found = co_await std::move(checking);
            } catch (...) {
                found.reset();
            }
            // check returns nothing when the release downloads by itself, so only one the user has
            // to fetch is announced. A release left as available can be found and announced again
            // by later rounds.
            if (!found || alive.expired() || !self) co_return;
            const l10n::L10n& t = current_texts();
            emit self->announce(release_available_text(t, QString::fromStdString(found->version)), q(t.updView()));
        }(c->notifier(updatesProvider).check(), QPointer<UpdateMonitorModel>(this), alive_);
    });
}

}  // namespace kestova::updates
