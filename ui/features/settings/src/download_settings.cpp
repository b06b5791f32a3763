/*
 * Keeps the section in step with the core through two watches, started in componentComplete, whose
 * callbacks copy the answers into members and emit changed. A preference setter starts a core call
 * and hands it to store, which awaits it and invalidates the settings provider, so new values
 * arrive only through the watch. The update check and the tools download follow the same path with
 * the tool list, each behind a flag that stops a second run. Coroutines can outlive the model, so
 * each copies alive_ before its first await and tests it before touching a member again.
 */
#include "kestova/settings/download_settings.hpp"

#include <QtCore/QLoggingCategory>
#include <QtQml/QQmlEngine>

#include <exception>

#include "kestova/downloads/download_labels.hpp"
#include "kestova/downloads/downloads.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/views/toasts.hpp"

Q_LOGGING_CATEGORY(kvDownloadSettings, "kestova.settings.downloads")

namespace kestova::settings {

using library::qtext;

namespace {

const l10n::L10n& texts() { return l10n::L10nQml::instance()->current(); }

QVariantList listOf(const std::vector<MenuChoice>& choices) {
    QVariantList out;
    for (const MenuChoice& c : choices)
        out.push_back(QVariantMap{{QStringLiteral("value"), c.value}, {QStringLiteral("text"), c.text}});
    return out;
}

QString speedText(uint64_t rate) { return downloads::formatSpeed(downloads::lang(), static_cast<double>(rate)); }
QString sizeText(uint64_t n) { return downloads::formatBytes(static_cast<int64_t>(n), downloads::lang()); }

}  // namespace

const state::FutureProvider<std::vector<api::ToolStatus>> toolsProvider =
    state::FutureProvider<std::vector<api::ToolStatus>>(
        [](state::Ref ref) -> QCoro::Task<std::vector<api::ToolStatus>> {
            // The watch makes this body run again when the flag changes; the api is only read, so
            // it adds no such dependency.
            const bool ready = ref.watch(downloads::downloadsReadyProvider);
            if (!ready) co_return std::vector<api::ToolStatus>{};
            const auto api = ref.read(downloads::getApiProvider);
            co_return co_await api->tools();
        })
        .named("tools");

DownloadSettingsModel::DownloadSettingsModel(QObject* parent) : QObject(parent) {}
// Coroutines still waiting share this bool and read false from their own copy once the model is
// gone.
DownloadSettingsModel::~DownloadSettingsModel() { *alive_ = false; }

// A container given through setContainer wins over the one attached to the QML engine. The result
// is null when there is neither, so callers test it.
state::Container* DownloadSettingsModel::effective() const {
    if (container_) return container_;
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

void DownloadSettingsModel::setHost(QQuickItem* host) {
    if (host == host_) return;
    host_ = host;
    emit changed();
}

// Without a host, or once the host item is destroyed and the QPointer has turned null, the message
// is dropped.
void DownloadSettingsModel::say(const QString& message) const {
    if (host_) views::show_kv_toast(host_, views::Toast{message});
}

// Without a container no watch starts, so ready stays false and the tool list empty. If the second
// watch throws, the first is already stored and keeps working.
void DownloadSettingsModel::componentComplete() {
    state::Container* c = effective();
    if (!c) return;
    try {
        subscriptions_.push_back(c->watch(
            downloads::getSettingsProvider,
            [this](const state::AsyncValue<std::optional<api::GetSettings>>& v) {
                // While reloading the previous answer stays; a failed read shows nothing.
                const auto* s = v.value();
                // Two kinds of empty end up the same here: no value yet, and a value whose inner
                // optional is empty. An error wins even over an older value that is still held.
                // The getters then return empty text or 0, and the setters do nothing.
                settings_ = s && !v.hasError() ? *s : std::nullopt;
                emit changed();
            },
            true));
        subscriptions_.push_back(c->watch(
            toolsProvider,
            [this](const state::AsyncValue<std::vector<api::ToolStatus>>& v) {
                if (const auto* list = v.value()) tools_ = *list;  // an error keeps the last list
                emit changed();
            },
            true));
    } catch (const std::exception& e) {
        qCWarning(kvDownloadSettings).noquote() << "downloads settings: " + QString::fromUtf8(e.what());
    }
}

QString DownloadSettingsModel::downloadDir() const {
    return settings_ ? QString::fromStdString(settings_->downloadDir) : QString();
}
QString DownloadSettingsModel::resourceMode() const {
    return settings_ ? QString::fromStdString(settings_->resourceMode) : QString();
}
QString DownloadSettingsModel::resourceText() const {
    return settings_ ? resourceDescription(texts(), *settings_) : QString();
}
// Sent as text because the menus compare text; setVideoHeight parses it back, so 1080 goes out as
// "1080" and returns as 1080.
QString DownloadSettingsModel::videoHeight() const {
    return settings_ ? QString::number(settings_->defaultVideoHeight) : QString();
}
QString DownloadSettingsModel::audio() const { return settings_ ? QString::fromStdString(settings_->defaultAudio) : QString(); }
QString DownloadSettingsModel::speedLimit() const { return settings_ ? QString::number(settings_->speedLimit) : QString(); }
QVariantList DownloadSettingsModel::modeChoices() const {
    QVariantList out;  // the pill's segments: { value, label }
    for (const MenuChoice& c : resourceModeChoices(texts()))
        out.push_back(QVariantMap{{QStringLiteral("value"), c.value}, {QStringLiteral("label"), c.text}});
    return out;
}
QVariantList DownloadSettingsModel::videoChoices() const { return listOf(videoHeightChoices()); }
QVariantList DownloadSettingsModel::audioChoicesList() const { return listOf(audioChoices()); }
QVariantList DownloadSettingsModel::speedChoicesList() const { return listOf(speedChoices(texts(), speedText)); }

QVariantList DownloadSettingsModel::tools() const {
    QVariantList out;
    for (const api::ToolStatus& t : tools_) {
        out.push_back(QVariantMap{
            {QStringLiteral("id"), QString::fromStdString(t.id)},
            {QStringLiteral("name"), QString::fromStdString(t.name)},
            {QStringLiteral("description"), toolDescription(texts(), t, sizeText)},
            {QStringLiteral("present"), t.installed},
            {QStringLiteral("included"), t.inToolsFolder},
            {QStringLiteral("extractor"), t.id == kExtractorId},
        });
    }
    return out;
}

// Callers drop the returned task: a QCoro task starts at once and runs on without its handle.
// `what` is kept as a bare pointer across the await, so it must be a string literal or live as
// long.
QCoro::Task<void> DownloadSettingsModel::store(QCoro::Task<api::GetSettings> call, const char* what) {
    auto alive = alive_;
    QPointer<state::Container> c = effective();
    try {
        co_await std::move(call);
    } catch (const std::exception& e) {
        qCDebug(kvDownloadSettings).noquote() << QString::fromUtf8(what) + ": " + QString::fromUtf8(e.what());
        co_return;
    }
    if (!c) co_return;
    // Done before the alive test and through the local pointer, so other readers of the provider
    // get the new values even if this model is gone.
    c->invalidate(downloads::getSettingsProvider);
    if (*alive) emit stored();
}

void DownloadSettingsModel::openFolder() {
    state::Container* c = effective();
    if (!c || !settings_) return;
    downloads::revealOrSay(*c, host_ ? static_cast<QObject*>(host_) : this,
                           QString::fromStdString(settings_->downloadDir), false);
}

void DownloadSettingsModel::changeFolder() {
    if (state::Container* c = effective()) downloads::run_logged(downloads::pickDownloadDir(*c, host_), "download folder");
}

void DownloadSettingsModel::setConcurrency(int count) {
    state::Container* c = effective();
    // The accepted range is 1 to concurrencyMax: with a maximum of 5, 5 is sent while 0 and 6 are
    // ignored. Testing before the cast keeps a negative count from wrapping to a huge unsigned
    // one.
    if (!c || !settings_ || count < 1 || count > static_cast<int>(settings_->concurrencyMax)) return;
    store(c->read(downloads::getApiProvider)->setConcurrency(static_cast<uint32_t>(count)), "concurrency");
}

void DownloadSettingsModel::setResourceMode(const QString& mode) {
    state::Container* c = effective();
    if (!c || !settings_) return;
    store(c->read(downloads::getApiProvider)->setResourceMode(mode.toStdString()), "resource mode");
}

// Expects a full set: each setter starts from prefsOf the shown settings and replaces one field,
// so the other three are sent back unchanged.
void DownloadSettingsModel::setPrefs(DownloadPrefs prefs) {
    state::Container* c = effective();
    if (!c || !settings_) return;
    store(c->read(downloads::getApiProvider)->setDownloadPrefs(prefs.videoHeight, prefs.audio, prefs.speedLimit, prefs.subtitles),
          "download preferences");
}

void DownloadSettingsModel::setVideoHeight(const QString& height) {
    if (!settings_) return;
    DownloadPrefs p = prefsOf(*settings_);
    p.videoHeight = height.toUInt();
    setPrefs(p);
}

void DownloadSettingsModel::setAudio(const QString& audio) {
    if (!settings_) return;
    DownloadPrefs p = prefsOf(*settings_);
    p.audio = audio.toStdString();
    setPrefs(p);
}

void DownloadSettingsModel::setSpeedLimit(const QString& limit) {
    if (!settings_) return;
    DownloadPrefs p = prefsOf(*settings_);
    // Text that is not a number parses as 0, the value of the "Unlimited" choice.
    p.speedLimit = limit.toULongLong();
    setPrefs(p);
}

void DownloadSettingsModel::setSubtitles(bool on) {
    if (!settings_) return;
    DownloadPrefs p = prefsOf(*settings_);
    // The interface language is taken at the moment of switching; a later language change sends
    // nothing from here.
    p.subtitles = subtitlesFor(on, texts().language());
    setPrefs(p);
}

void DownloadSettingsModel::checkExtractorUpdate() {
    // runCheck runs up to its first await before returning here, so the flag is already set when a
    // second click arrives.
    if (!checking_) runCheck();
}

QCoro::Task<void> DownloadSettingsModel::runCheck() {
    auto alive = alive_;
    QPointer<state::Container> c = effective();
    // Must come before the flag is set, since this early exit would leave it set.
    if (!c) co_return;
    checking_ = true;
    emit changed();
    try {
        const api::YtDlpUpdate update = co_await c->read(downloads::getApiProvider)->updateYtdlp();
        if (*alive) say(extractorUpdateText(texts(), update));
        // Needs only the container, so the tool list is refreshed even when the model, and with it
        // the toast, is gone.
        if (c) c->invalidate(toolsProvider);
    } catch (const std::exception& e) {
        const QString failure = QString::fromUtf8(e.what());
        qCDebug(kvDownloadSettings).noquote() << "extractor update: " + failure;
        if (*alive) say(extractorUpdateFailureText(texts(), failure));
    }
    // Reached after success and failure alike, as the catch does not return. Nothing below may run
    // on a destroyed model.
    if (!*alive) co_return;
    checking_ = false;
    emit changed();
}

void DownloadSettingsModel::installTools() {
    if (!installing_) runInstall();
}

QCoro::Task<void> DownloadSettingsModel::runInstall() {
    auto alive = alive_;
    QPointer<state::Container> c = effective();
    if (!c) co_return;
    installing_ = true;
    emit changed();
    try {
        co_await c->read(downloads::getApiProvider)->installTools();
        if (*alive) say(qtext(texts().dlToolsInstalled()));
        if (c) c->invalidate(toolsProvider);
    } catch (const std::exception& e) {
        qCDebug(kvDownloadSettings).noquote() << "tools download: " + QString::fromUtf8(e.what());
        // Unlike the extractor's update, the toast is the same for every failure; the reason goes
        // only to the debug log.
        if (*alive) say(qtext(texts().dlToolsFailed()));
    }
    if (!*alive) co_return;
    installing_ = false;
    emit changed();
}

}  // namespace kestova::settings
