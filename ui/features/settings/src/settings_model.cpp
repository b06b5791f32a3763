/*
 * Supplies the settings screen with its sections, current values, choices and actions. Free
 * functions map sections to names, paths and labels and build the choice lists; SettingsModel
 * reads the rest from the state container when asked. Its watches and callbacks start in
 * componentComplete() and all end in changed(), which tells QML to read again. A setter copies the
 * stored preferences, changes one field and saves the whole copy, without waiting for the save.
 * Work that finishes later checks that the model still exists before touching it.
 */
#include "kestova/settings/settings_model.hpp"

#include "guarded.hpp"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtQml/QQmlEngine>

#include <array>
#include <cmath>
#include <limits>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/app_services/launch_args.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/core_client/stores.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/library/history_data.hpp"
#include "kestova/library/library_rules.hpp"
#include "kestova/library/screen_models.hpp"
#include "kestova/playback/playback_state.hpp"
#include "kestova/router/router.hpp"
#include "kestova/shell/shell_services.hpp"
#include "kestova/shell/tour.hpp"

namespace kestova::settings {
namespace {

using l10n::Text;
using S = SettingsSection;

QString qs(std::string_view v) { return QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())); }

// Indexed by the value of SettingsSection, so the order here, in kLabels and in the enum must
// agree. The names are also the last part of the section paths. Too few entries would still
// compile and leave a null name at the end.
constexpr std::array<const char*, kSectionCount> kNames = {"general", "appearance", "playback", "capture",
                                                           "library", "downloads",  "extension", "shortcuts",
                                                           "data",    "updates",    "about"};
constexpr std::array<Text, kSectionCount> kLabels = {
    Text::settingsGeneral,  Text::settingsAppearance, Text::settingsPlayback,  Text::settingsCapture,
    Text::settingsLibrary,  Text::settingsDownloads,  Text::settingsExtension, Text::settingsShortcuts,
    Text::settingsData,     Text::settingsUpdates,    Text::settingsAbout};

// Lets a caller start a task without waiting for it: the result is dropped and an exception is
// logged. The pointer `what` is kept while the task is suspended, so it must outlive the task; the
// callers here pass string literals.
template <class T>
QCoro::Task<void> logged(QCoro::Task<T> task, const char* what) {
    try {
        co_await std::move(task);
    } catch (...) {
        qWarning("settings: %s failed: %s", what, qPrintable(state::error_text(std::current_exception())));
    }
}

// Catches only what is thrown while `f` runs. A failure after a coroutine has suspended is caught
// by logged() or by the coroutine's own handler.
void guarded(const char* what, const std::function<void()>& f) { run_guarded("settings", what, f); }

// QML reads each choice as a map with the keys "value" and "text".
QVariantList to_list(const std::vector<Choice>& choices) {
    QVariantList out;
    for (const Choice& c : choices) out.push_back(QVariantMap{{QStringLiteral("value"), c.value}, {QStringLiteral("text"), c.text}});
    return out;
}

// The components whose licence texts the about section lists: the text fonts, the bundled icon
// font and the libraries, as the system's packages describe them.
struct Component {
    const char* name;
    // Either a path on disk or, when it starts with ":/", a Qt resource built into the program.
    const char* file;
};
// The paths on disk depend on the packages installed; about() leaves out an entry whose file it
// cannot open.
constexpr Component kComponents[] = {
    {"Manrope (font)", "/usr/share/doc/fonts-manrope/copyright"},
    {"JetBrains Mono (font)", "/usr/share/doc/fonts-jetbrains-mono/copyright"},
    {"Phosphor Icons", ":/Kestova/Design/assets/icons/LICENSE-Phosphor.txt"},
    {"Qt 6", "/usr/share/doc/libqt6core6/copyright"},
    {"libmpv", "/usr/share/doc/libmpv2/copyright"},
    {"SQLite", "/usr/share/doc/libsqlite3-0/copyright"},
    {"ICU", "/usr/share/doc/libicu72/copyright"},
    {"QCoro", "/usr/share/doc/libqcoro6core0/copyright"},
    {"libcurl", "/usr/share/doc/libcurl4/copyright"},
    {"OpenSSL", "/usr/share/doc/libssl3/copyright"},
    {"zlib", "/usr/share/doc/zlib1g/copyright"},
    {"JSON for Modern C++", "/usr/share/doc/nlohmann-json3-dev/copyright"},
    {"sdbus-c++", "/usr/share/doc/libsdbus-c++1/copyright"},
};

}  // namespace

// There is no range check: the section must be one of the kSectionCount values the tables cover.
QString section_name(SettingsSection section) { return QString::fromLatin1(kNames[static_cast<size_t>(section)]); }

// The match is exact, case included: "downloads" is found at index 5, "Downloads" gives nullopt.
// The model's methods then fall back to the general section.
std::optional<SettingsSection> section_named(const QString& name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name == QLatin1String(kNames[i])) return static_cast<SettingsSection>(i);
    return std::nullopt;
}

QString section_path(SettingsSection section) { return QStringLiteral("/settings/") + section_name(section); }

QString section_label(const l10n::L10n& texts, SettingsSection section) {
    return qs(texts.text(kLabels[static_cast<size_t>(section)]));
}

// Shortcuts is the one section whose heading differs from its label in the list.
QString section_title(const l10n::L10n& texts, SettingsSection section) {
    return section == S::shortcuts ? qs(texts.text(Text::settingsShortcutsTitle)) : section_label(texts, section);
}

// A last location inside the settings would lead back to the screen being left, so it is replaced
// by "/listen", as is an empty one. For example, "/settings/data" gives "/listen", while
// "/library" is returned unchanged.
QString back_target(const QString& lastLocation) {
    if (lastLocation.isEmpty() || lastLocation.startsWith(QLatin1String("/settings"))) return QStringLiteral("/listen");
    return lastLocation;
}

// A value that is not among the choices shows the first choice's text, so the order of a list also
// decides its fallback. An empty list gives an empty string.
QString shown_choice(const std::vector<Choice>& choices, const QVariant& value) {
    for (const Choice& c : choices)
        if (c.value == value) return c.text;
    return choices.empty() ? QString() : choices.front().text;
}

// The empty value means "follow the system"; setAppearance() stores it as nullopt and appearance()
// turns nullopt back into it. Language names are written in their own language and are not
// translated.
std::vector<Choice> language_choices(const l10n::L10n& t) {
    return {{QVariant(QString()), qs(t.text(Text::settingsLanguageSystem))},
            {QVariant(QStringLiteral("fr")), QStringLiteral("Français")},
            {QVariant(QStringLiteral("en")), QStringLiteral("English")},
            {QVariant(QStringLiteral("mg")), QStringLiteral("Malagasy")}};
}

std::vector<Choice> density_choices(const l10n::L10n& t) {
    return {{QVariant(QStringLiteral("comfortable")), qs(t.text(Text::settingsDensityComfortable))},
            {QVariant(QStringLiteral("compact")), qs(t.text(Text::settingsDensityCompact))}};
}

std::vector<Choice> text_scale_choices() {
    std::vector<Choice> out;
    // Rounding is needed because v * 100 need not be a whole number in floating point: 1.1 must
    // read "110 %", not a value just beside it.
    for (double v : {0.9, 1.0, 1.1, 1.2, 1.3}) out.push_back({QVariant(v), QStringLiteral("%1 %").arg(std::lround(v * 100))});
    return out;
}

// Values are whole seconds, and 0 means no crossfade.
std::vector<Choice> crossfade_choices(const l10n::L10n& t) {
    std::vector<Choice> out{{QVariant(0), qs(t.text(Text::settingsOff))}};
    for (int s : {2, 4, 6, 8, 10, 12}) out.push_back({QVariant(s), QStringLiteral("%1 s").arg(s)});
    return out;
}

std::vector<Choice> subtitle_choices(const l10n::L10n& t) {
    std::vector<Choice> out{{QVariant(QString()), qs(t.text(Text::settingsSubtitlesNone))}};
    const std::pair<const char*, const char*> langs[] = {{"fr", "Français"}, {"en", "English"},  {"mg", "Malagasy"},
                                                         {"es", "Español"},  {"de", "Deutsch"},  {"it", "Italiano"},
                                                         {"pt", "Português"}};
    // The names hold accented letters and need UTF-8 decoding; the codes are plain ASCII.
    for (const auto& [code, name] : langs) out.push_back({QVariant(QString::fromLatin1(code)), QString::fromUtf8(name)});
    return out;
}

// The list is never empty: until the outputs are loaded, or when there are none, it holds the
// single entry "auto".
std::vector<Choice> audio_output_choices(const l10n::L10n& t, const std::vector<engine::AudioOutput>& outputs) {
    const QString systemDefault = qs(t.text(Text::settingsAudioOutputDefault));
    std::vector<Choice> out;
    for (const auto& o : outputs)
        out.push_back({QVariant(o.id), o.id == QLatin1String("auto") || o.name.trimmed().isEmpty() ? systemDefault : o.name});
    if (out.empty()) out.push_back({QVariant(QStringLiteral("auto")), systemDefault});
    return out;
}

QString missing_text(const l10n::L10n& t, uint64_t missing) {
    // Limits the count before the cast. A value of 2^63 would otherwise turn negative and be
    // reported below as nothing missing.
    const int64_t n = missing > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                          ? std::numeric_limits<int64_t>::max()
                          : static_cast<int64_t>(missing);
    if (n < 1) return qs(t.text(Text::settingsNothingMissing));
    // Zero has been dealt with above, so no zero text is passed; duplicates_text() passes one
    // instead.
    return library::counted(t, std::nullopt, Text::settingsMissingOne, Text::settingsMissingOther, n);
}

QString duplicates_text(const l10n::L10n& t, uint64_t duplicates) {
    return library::counted(t, Text::settingsDuplicatesZero, Text::settingsDuplicatesOne, Text::settingsDuplicatesOther,
                            static_cast<int64_t>(std::min<uint64_t>(duplicates, std::numeric_limits<int64_t>::max())));
}

// ---------------------------------------------------------------------------------------------

SettingsModel::SettingsModel(QObject* parent) : QObject(parent) {
    // Texts are made when they are read, so a language change only has to announce that they
    // should be read again. Qt drops the connection when the model is destroyed.
    connect(l10n::L10nQml::instance(), &l10n::L10nQml::languageChanged, this, &SettingsModel::changed);
}

SettingsModel::~SettingsModel() = default;

// Null when the object has no QML engine; the methods then do nothing or return defaults.
state::Container* SettingsModel::container() const {
    QQmlEngine* engine = qmlEngine(this);
    return engine ? state::Container::attachedTo(engine) : nullptr;
}

const l10n::L10n& SettingsModel::texts() const { return l10n::L10nQml::instance()->current(); }

// The watches start here and not in the constructor, because QML ties the object to its engine
// only after constructing it, and container() needs that engine.
void SettingsModel::componentComplete() { guarded("watching", [this] { watch(); }); }

void SettingsModel::watch() {
    state::Container* c = container();
    if (!c) return;
    // The callbacks handed out below can outlast the model, so they reach it through a QPointer
    // that turns null with it.
    QPointer<SettingsModel> self(this);
    auto notify = [self] {
        if (self) emit self->changed();
    };
    if (auto a = c->read(app::appearanceProvider)) {
        // onChanged holds a single callback. The one already there is kept and called first, since
        // replacing it would cut off whoever set it.
        auto previous = a->onChanged;
        a->onChanged = [previous, notify](const app::AppearancePrefs& p) {
            if (previous) previous(p);
            notify();
        };
    }
    if (auto p = c->read(app::playbackPrefsProvider)) {
        auto previous = p->onChanged;
        p->onChanged = [previous, notify](const app::PlaybackPrefs& v) {
            if (previous) previous(v);
            notify();
        };
    }
    // The subscriptions are kept in a member, so they last beyond this call.
    subscriptions_.push_back(c->watch(library::libraryFoldersProvider, [notify](const auto&) { notify(); }));
    subscriptions_.push_back(c->watch(library::indexStatusProvider, [notify](const auto&) { notify(); }));
    subscriptions_.push_back(c->watch(shell::healthCountsProvider, [notify](const auto&) { notify(); }));
    loadOutputs();
    loadHistory();
}

void SettingsModel::loadOutputs() {
    state::Container* c = container();
    if (!c) return;
    auto engine = c->read(playback::mediaEngineProvider);
    if (!engine) return;
    // Expires together with the model's alive_, which lets the coroutine find out whether `self`
    // still points to a live object.
    std::weak_ptr<int> alive = alive_;
    // The engine is passed as a shared_ptr so that it stays alive while its answer is awaited.
    // Everything the coroutine needs is a parameter, because captures would vanish with the
    // temporary lambda.
    [](std::shared_ptr<playback::MediaEngine> e, SettingsModel* self, std::weak_ptr<int> alive) -> QCoro::Task<void> {
        try {
            auto outputs = co_await e->audioOutputs();
            // Must come before any use of `self`, which is a plain pointer. If the listing fails,
            // outputs_ keeps what it held.
            if (alive.expired()) co_return;
            self->outputs_ = std::move(outputs);
            emit self->changed();
        } catch (...) {
            qWarning("settings: the audio outputs could not be listed: %s",
                     qPrintable(state::error_text(std::current_exception())));
        }
    }(engine, this, alive);
}

// The data section follows the history screen's own rows, so both agree on what is there.
void SettingsModel::loadHistory() {
    state::Container* c = container();
    if (!c) return;
    QPointer<SettingsModel> self(this);
    subscriptions_.push_back(c->watch(
        library::historyProvider,
        [self](const state::AsyncValue<std::vector<library::HistoryRow>>& v) {
            if (!self) return;
            // Loading is tested first, so the history counts as unknown during a reload even if
            // older rows are still at hand. After that, a list of 0 rows gives true and any other
            // list false.
            if (v.isLoading()) self->historyEmpty_.reset();
            else if (const auto* rows = v.value()) self->historyEmpty_ = rows->empty();
            else self->historyEmpty_.reset();  // failed: not known, the action stays disabled
            emit self->changed();
        },
        true));
}

// The text is stored as given, even if it names no section; the readers below resolve it. An
// unchanged value emits nothing, which spares QML a needless refresh.
void SettingsModel::setSection(const QString& section) {
    if (section == section_) return;
    section_ = section;
    emit changed();
}

QString SettingsModel::current() const { return section_name(section_named(section_).value_or(S::general)); }

QString SettingsModel::title() const { return section_title(texts(), section_named(section_).value_or(S::general)); }

// An unknown section_ marks "general" as selected, in step with current() and title().
QVariantList SettingsModel::sections() const {
    QVariantList out;
    const S now = section_named(section_).value_or(S::general);
    for (size_t i = 0; i < kNames.size(); ++i) {
        const auto s = static_cast<S>(i);
        out.push_back(QVariantMap{{QStringLiteral("name"), section_name(s)},
                                  {QStringLiteral("label"), section_label(texts(), s)},
                                  {QStringLiteral("path"), section_path(s)},
                                  {QStringLiteral("selected"), s == now}});
    }
    return out;
}

// The map stays empty until the preferences are readable, so QML must cope with missing keys. The
// keys are the field names setAppearance() accepts.
QVariantMap SettingsModel::appearance() const {
    QVariantMap out;
    guarded("appearance", [&] {
        state::Container* c = container();
        if (!c) return;
        auto a = c->read(app::appearanceProvider);
        if (!a || !a->readable()) return;
        const app::AppearancePrefs& p = a->value();
        out = {{QStringLiteral("theme"), app::theme_name(p.theme)},
               {QStringLiteral("language"), p.language.value_or(QString())},
               {QStringLiteral("textScale"), p.textScale},
               {QStringLiteral("density"), app::density_name(p.density)},
               {QStringLiteral("reduceMotion"), p.reduceMotion},
               {QStringLiteral("reduceTransparency"), p.reduceTransparency},
               {QStringLiteral("coverBackdrop"), p.coverBackdrop},
               {QStringLiteral("playColor"), p.playColor}};
    });
    return out;
}

// False when there is no container or controller: only a load that was tried and failed counts.
bool SettingsModel::appearanceFailed() const {
    state::Container* c = container();
    auto a = c ? c->read(app::appearanceProvider) : nullptr;
    return a && a->loadFailed();
}

bool SettingsModel::playbackFailed() const {
    state::Container* c = container();
    auto p = c ? c->read(app::playbackPrefsProvider) : nullptr;
    return p && p->loadFailed();
}

// Tries again only for a controller that is not readable, so preferences already loaded are not
// read over. The two reloads run independently, and each emits changed() when done if the model
// still exists.
void SettingsModel::reloadPreferences() {
    state::Container* c = container();
    if (!c) return;
    std::weak_ptr<int> alive = alive_;
    auto reload = [](auto controller, SettingsModel* self, std::weak_ptr<int> alive) -> QCoro::Task<void> {
        if (!controller || controller->readable()) co_return;
        co_await controller->load();
        if (!alive.expired()) emit self->changed();
    };
    reload(c->read(app::appearanceProvider), this, alive);
    reload(c->read(app::playbackPrefsProvider), this, alive);
}

// Empty until the preferences are readable, like appearance().
QVariantMap SettingsModel::playback() const {
    QVariantMap out;
    guarded("playback", [&] {
        state::Container* c = container();
        if (!c) return;
        auto p = c->read(app::playbackPrefsProvider);
        if (!p || !p->readable()) return;
        const app::PlaybackPrefs& v = p->value();
        out = {{QStringLiteral("resume"), v.resume},
               {QStringLiteral("gapless"), v.gapless},
               {QStringLiteral("crossfadeSecs"), v.crossfadeSecs},
               {QStringLiteral("smartShuffle"), v.smartShuffle},
               {QStringLiteral("autoplay"), v.autoplay},
               {QStringLiteral("subtitleLanguage"),
                app::effective_engine(v, l10n::L10nQml::instance()->language()).subtitleLanguage.value_or(QString())},
               {QStringLiteral("sidecarSubtitles"), v.engine.sidecarSubtitles},
               {QStringLiteral("exclusiveAudio"), v.engine.exclusiveAudio},
               {QStringLiteral("audioOutput"), v.engine.audioOutput},
               {QStringLiteral("normalize"), v.engine.normalize},
               {QStringLiteral("hardwareDecoding"), v.engine.hardwareDecoding}};
    });
    return out;
}

// Built again on each call, so the labels follow the language and the audio outputs follow the
// last loadOutputs().
QVariantMap SettingsModel::choices() const {
    const l10n::L10n& t = texts();
    QVariantMap out{{QStringLiteral("language"), to_list(language_choices(t))},
                    {QStringLiteral("density"), to_list(density_choices(t))},
                    {QStringLiteral("textScale"), to_list(text_scale_choices())},
                    {QStringLiteral("crossfade"), to_list(crossfade_choices(t))},
                    {QStringLiteral("subtitles"), to_list(subtitle_choices(t))},
                    {QStringLiteral("audioOutput"), to_list(audio_output_choices(t, outputs_))},
                    {QStringLiteral("engine"), to_list({{QVariant(QStringLiteral("builtin")), qs(t.text(Text::settingsEngineBuiltIn))}})}};
    return out;
}

bool SettingsModel::hasEngine() const {
    bool has = false;
    guarded("engine", [&] {
        if (state::Container* c = container()) has = c->read(playback::mediaEngineProvider) != nullptr;
    });
    return has;
}

// False as well when there is no engine or the read throws.
bool SettingsModel::canCrossfade() const {
    bool can = false;
    guarded("engine", [&] {
        if (state::Container* c = container())
            if (auto e = c->read(playback::mediaEngineProvider))
                can = e->capabilities().flags[engine::EngineCapabilities::crossfade];
    });
    return can;
}

QVariantMap SettingsModel::library() const {
    QVariantMap out;
    guarded("library", [&] {
        state::Container* c = container();
        if (!c) return;
        QVariantList folders;
        for (const auto& f : c->read(library::libraryFoldersProvider).folders)
            folders.push_back(QVariantMap{{QStringLiteral("path"), f.path},
                                          {QStringLiteral("kind"), library::folder_kind_name(f.kind)},
                                          {QStringLiteral("countText"), QString()}});
        out[QStringLiteral("folders")] = folders;
        const auto& status = c->read(library::indexStatusProvider);
        // The card is left out while the index status has no value, so its key may be missing.
        if (status.hasValue()) out[QStringLiteral("card")] = library::scan_card(texts(), *status.value());
        // Both counts stay 0 until the health counts are known, so the texts then read as for
        // zero.
        uint64_t missing = 0, duplicates = 0;
        const auto& health = c->read(shell::healthCountsProvider);
        // Two layers are tested: whether the provider has a value, and whether that value holds
        // counts. Hence the double dereference below.
        if (health.hasValue() && *health.value()) {
            missing = (*health.value())->missing;
            duplicates = (*health.value())->duplicateSets;
        }
        out[QStringLiteral("missingText")] = missing_text(texts(), missing);
        out[QStringLiteral("duplicatesText")] = duplicates_text(texts(), duplicates);
    });
    return out;
}

// historyEmpty is also true while nothing is known, so it says something about the history only
// when historyKnown is true.
QVariantMap SettingsModel::data() const {
    QVariantMap out{{QStringLiteral("dataDir"), app::app_data_dir()},
                    {QStringLiteral("historyKnown"), historyEmpty_.has_value()},
                    {QStringLiteral("historyEmpty"), historyEmpty_.value_or(true)}};
    return out;
}

QVariantMap SettingsModel::about() const {
    QVariantList licences;
    for (const Component& comp : kComponents) {
        QFile f(QString::fromLatin1(comp.file));
        if (!f.open(QIODevice::ReadOnly)) continue;  // not installed on this system
        // Reads at most 256 * 1024 = 262144 bytes of a file; a longer text is cut there. The files
        // are opened again on each call.
        licences.push_back(QVariantMap{{QStringLiteral("name"), QString::fromLatin1(comp.name)},
                                       {QStringLiteral("text"), QString::fromUtf8(f.read(256 * 1024))}});
    }
    return {{QStringLiteral("version"), QString::fromLatin1(kAppVersion)},
            {QStringLiteral("license"), QString::fromLatin1(kLicenseId)},
            {QStringLiteral("makerDomain"), QString::fromLatin1(kMakerDomain)},
            {QStringLiteral("makerAddress"), QStringLiteral("https://") + QString::fromLatin1(kMakerDomain)},
            {QStringLiteral("developerAddress"), QString::fromLatin1(kDeveloperAddress)},
            {QStringLiteral("licences"), licences}};
}

void SettingsModel::go(const QString& location) {
    guarded("navigation", [&] {
        if (state::Container* c = container())
            if (auto router = c->read(router::routerProvider)) router->go(location);
    });
}

void SettingsModel::back() {
    guarded("back", [&] {
        state::Container* c = container();
        if (!c) return;
        go(back_target(c->read(shell::lastLocationProvider)));
    });
}

// Does nothing for an unknown name or for the section already shown. With an unknown section_,
// "general" counts as shown.
void SettingsModel::open(const QString& name) {
    const auto s = section_named(name);
    if (!s || *s == section_named(section_).value_or(S::general)) return;
    go(section_path(*s));
}

// Only the named field changes; the rest is saved as it was in the copy. The new value reaches the
// screen through the onChanged callback set in watch(), not from here.
void SettingsModel::setAppearance(const QString& field, const QVariant& value) {
    guarded("appearance", [&] {
        state::Container* c = container();
        if (!c) return;
        auto a = c->read(app::appearanceProvider);
        if (!a) return;
        app::AppearancePrefs p = a->value();
        // An unknown theme name falls back to dark, and below, an unknown density falls back to
        // comfortable.
        if (field == QLatin1String("theme")) {
            const QString v = value.toString();
            p.theme = v == QLatin1String("light") ? app::ThemePref::light
                      : v == QLatin1String("system") ? app::ThemePref::system
                                                     : app::ThemePref::dark;
        } else if (field == QLatin1String("language")) {
            const QString v = value.toString();
            p.language = v.isEmpty() ? std::nullopt : std::optional<QString>(v);
        } else if (field == QLatin1String("textScale")) {
            p.textScale = value.toDouble();
        } else if (field == QLatin1String("density")) {
            p.density = value.toString() == QLatin1String("compact") ? app::Density::compact : app::Density::comfortable;
        } else if (field == QLatin1String("reduceMotion")) {
            p.reduceMotion = value.toBool();
        } else if (field == QLatin1String("reduceTransparency")) {
            p.reduceTransparency = value.toBool();
        } else if (field == QLatin1String("coverBackdrop")) {
            p.coverBackdrop = value.toBool();
        } else if (field == QLatin1String("playColor")) {
            p.playColor = value.toString();
        } else {
            qWarning("settings: no appearance field %s", qPrintable(field));
            // Leaves before the save, so a misspelt field name writes nothing.
            return;
        }
        logged(a->save(p), "saving the appearance");
    });
}

// Works like setAppearance(): copy, change one field, save the whole, and save nothing for an
// unknown field.
void SettingsModel::setPlayback(const QString& field, const QVariant& value) {
    guarded("playback", [&] {
        state::Container* c = container();
        if (!c) return;
        auto controller = c->read(app::playbackPrefsProvider);
        if (!controller) return;
        app::PlaybackPrefs p = controller->value();
        if (field == QLatin1String("resume")) p.resume = value.toBool();
        else if (field == QLatin1String("gapless")) p.gapless = value.toBool();
        else if (field == QLatin1String("crossfadeSecs")) p.crossfadeSecs = value.toInt();
        else if (field == QLatin1String("smartShuffle")) p.smartShuffle = value.toBool();
        else if (field == QLatin1String("autoplay")) p.autoplay = value.toBool();
        else if (field == QLatin1String("subtitleLanguage")) {
            const QString v = value.toString();
            p.engine.subtitleLanguage = v.isEmpty() ? std::nullopt : std::optional<QString>(v);
            // Set for the empty value too, so that picking "none" is recorded as a choice. A
            // missing language alone could not be told apart from one never chosen.
            p.subtitleChosen = true;
        } else if (field == QLatin1String("sidecarSubtitles")) p.engine.sidecarSubtitles = value.toBool();
        else if (field == QLatin1String("exclusiveAudio")) p.engine.exclusiveAudio = value.toBool();
        else if (field == QLatin1String("audioOutput")) p.engine.audioOutput = value.toString();
        else if (field == QLatin1String("normalize")) p.engine.normalize = value.toBool();
        else if (field == QLatin1String("hardwareDecoding")) p.engine.hardwareDecoding = value.toBool();
        else {
            qWarning("settings: no playback field %s", qPrintable(field));
            return;
        }
        logged(controller->save(p), "saving the playback preferences");
    });
}

void SettingsModel::addFolder() {
    state::Container* c = container();
    if (!c) return;
    // The coroutine uses the container and not the model, so it needs no check that the model
    // still exists. Without a path from the picker, no scan is started.
    [](state::Container* c) -> QCoro::Task<void> {
        try {
            const auto path = co_await library::pickFolder(*c, library::FolderKind::music);
            if (path) co_await library::scanFolders(*c);
        } catch (...) {
            qWarning("settings: adding a folder failed: %s", qPrintable(state::error_text(std::current_exception())));
        }
    }(c);
}

void SettingsModel::scanNow() {
    if (state::Container* c = container()) logged(library::scanFolders(*c), "scanning");
}

// The list on screen follows through the watch on libraryFoldersProvider.
void SettingsModel::removeFolder(const QString& path) {
    if (state::Container* c = container()) logged(c->notifier(library::libraryFoldersProvider).remove(path), "removing a folder");
}

void SettingsModel::setKind(const QString& path, const QString& kind) {
    state::Container* c = container();
    const auto k = library::folder_kind_of(kind);
    // An unknown kind is ignored without a message.
    if (!c || !k) return;
    for (const auto& f : c->read(library::libraryFoldersProvider).folders)
        if (f.path == path && f.kind == *k) return;  // the selected choice saves nothing
    logged(c->notifier(library::libraryFoldersProvider).setKind(path, *k), "changing a folder's kind");
}

// Through the library's clearHistory, which empties the stored history and reloads the
// history screen's rows.
void SettingsModel::clearHistory() {
    state::Container* c = container();
    if (!c) return;
    logged(library::clearHistory(*c), "clearing the history");
}

// Opens two kinds of target: an https address with a host, or an absolute path to an existing
// directory. A path such as "/home" has no scheme and so reaches the second test. Anything else,
// such as a plain file or an http address, is logged and gives false.
bool SettingsModel::openExternal(const QString& target) {
    bool opened = false;
    guarded("opening", [&] {
        // Strict mode makes a malformed address invalid instead of having Qt repair it.
        const QUrl url(target, QUrl::StrictMode);
        if (url.scheme() == QLatin1String("https") && url.isValid() && !url.host().isEmpty()) {
            opened = QDesktopServices::openUrl(url);
        } else if (QFileInfo(target).isAbsolute() && QFileInfo(target).isDir()) {
            opened = QDesktopServices::openUrl(QUrl::fromLocalFile(target));
        } else {
            qWarning("settings: refused to open %s", qPrintable(target));
        }
    });
    return opened;
}

void SettingsModel::startTour() {
    guarded("starting the tour", [&] {
        if (state::Container* c = container()) c->notifier(shell::tourProvider).start();
    });
}

}  // namespace kestova::settings
