/*
 * Turns the stored preferences into records and back, and keeps the stores in step with what the
 * user chose. The free functions convert between JSON or text entries and the records; a
 * controller's read() and write() use them on the stores. PrefsController owns the timing: load()
 * fills the value and the known stored record, save() publishes a new value and leaves it in
 * pending_, and writeAll() works pending_ off one write at a time. A load must succeed before
 * save() has any effect. The state is guarded by flags rather than locks, which relies on
 * everything running on the UI thread.
 */
#include "kestova/app_services/settings_data.hpp"

#include <QtCore/QDebug>

#include <algorithm>
#include <cmath>
#include <exception>

#include "kestova/core_client/stores.hpp"

namespace kestova::app {
namespace {

// The member `key` of an object when it has the wanted JSON type; else nullopt.
std::optional<QJsonValue> member(const QJsonValue& json, const char* key, QJsonValue::Type type) {
    if (!json.isObject()) return std::nullopt;
    // An absent key yields Undefined, which fails the type test below like a wrong type does.
    const QJsonValue v = json.toObject().value(QLatin1String(key));
    if (v.type() != type) return std::nullopt;
    return v;
}

bool pick_bool(const QJsonValue& json, const char* key, bool fallback) {
    auto v = member(json, key, QJsonValue::Bool);
    return v ? v->toBool() : fallback;
}

QString pick_text(const QJsonValue& json, const char* key, const QString& fallback) {
    auto v = member(json, key, QJsonValue::String);
    return v ? v->toString() : fallback;
}

double pick_number(const QJsonValue& json, const char* key, double fallback) {
    auto v = member(json, key, QJsonValue::Double);
    // std::clamp would pass a NaN through, so values that are not finite are replaced here, before
    // the callers check the range.
    return v && std::isfinite(v->toDouble()) ? v->toDouble() : fallback;
}

// Call this from inside a catch block: the bare throw raises the current exception again to learn
// its type, and without one the program terminates.
void log_failure(const char* what) {
    try {
        throw;
    } catch (const std::exception& e) {
        qWarning("preferences: %s failed: %s", what, e.what());
    } catch (...) {
        qWarning("preferences: %s failed", what);
    }
}

}  // namespace

ViewSettings view_settings(const AppearancePrefs& prefs, const PlatformViewSettings& platform) {
    // A platform factor of 1.25 with a stored scale of 1.2 gives 1.5; a platform factor of 0 or
    // NaN gives 1.2. The product is not limited to 0.9..1.3, which applies to the stored part
    // alone.
    const double system = std::isfinite(platform.textScale) && platform.textScale > 0 ? platform.textScale : 1.0;
    return ViewSettings{system * prefs.textScale, platform.reduceMotion || prefs.reduceMotion, prefs.density};
}

QString theme_name(ThemePref theme) {
    switch (theme) {
        case ThemePref::light: return QStringLiteral("light");
        case ThemePref::system: return QStringLiteral("system");
        // Dark leaves the switch and shares the final return, which also covers a value outside
        // the enumeration.
        case ThemePref::dark: break;
    }
    return QStringLiteral("dark");
}

QString density_name(Density density) {
    return density == Density::compact ? QStringLiteral("compact") : QStringLiteral("comfortable");
}

AppearancePrefs appearance_from(const std::optional<QString>& theme, const std::optional<QString>& language,
                                const QJsonValue& appearance) {
    AppearancePrefs p;
    // An absent entry compares unequal to both names, so the theme stays dark, as it does for an
    // unknown name.
    if (theme == QLatin1String("light")) p.theme = ThemePref::light;
    if (theme == QLatin1String("system")) p.theme = ThemePref::system;
    if (language && (*language == QLatin1String("fr") || *language == QLatin1String("en") || *language == QLatin1String("mg")))
        p.language = *language;
    // 1.45 becomes 1.3 and 0.5 becomes 0.9, while the text "1.1" is the wrong type and becomes
    // 1.0.
    p.textScale = std::clamp(pick_number(appearance, "textScale", 1.0), 0.9, 1.3);
    if (pick_text(appearance, "density", {}) == QLatin1String("compact")) p.density = Density::compact;
    p.reduceMotion = pick_bool(appearance, "reduceMotion", false);
    p.reduceTransparency = pick_bool(appearance, "reduceTransparency", false);
    p.coverBackdrop = pick_bool(appearance, "coverBackdrop", true);
    p.playColor = pick_text(appearance, "playColor", QStringLiteral("coral"));
    return p;
}

// Theme and language are left out, since they live in their own playback-state entries; see
// AppearanceController::write().
QJsonObject appearance_json(const AppearancePrefs& p) {
    return QJsonObject{{"textScale", p.textScale},
                       {"density", density_name(p.density)},
                       {"reduceMotion", p.reduceMotion},
                       {"reduceTransparency", p.reduceTransparency},
                       {"coverBackdrop", p.coverBackdrop},
                       {"playColor", p.playColor}};
}

PlaybackPrefs playback_from(const std::optional<QString>& resume, const QJsonValue& playback) {
    PlaybackPrefs p;
    // Only the exact text "0" turns resume off; a missing entry means on, which is why write() can
    // delete it.
    p.resume = resume != QLatin1String("0");
    // A stored null means "no subtitles"; a member of another type falls back like any other.
    if (playback.isObject() && playback.toObject().contains(QLatin1String("subtitleLanguage"))) {
        const QJsonValue v = playback.toObject().value(QLatin1String("subtitleLanguage"));
        if (v.isNull()) p.engine.subtitleLanguage = std::nullopt;
        if (v.isString()) p.engine.subtitleLanguage = v.toString();
        // A stored number, say 5, leaves the default language and counts as not chosen, so
        // effective_engine() goes on following the interface.
        p.subtitleChosen = v.isNull() || v.isString();
    }
    p.engine.sidecarSubtitles = pick_bool(playback, "sidecarSubtitles", true);
    p.engine.exclusiveAudio = pick_bool(playback, "exclusiveAudio", false);
    p.engine.audioOutput = pick_text(playback, "audioOutput", QStringLiteral("auto"));
    p.engine.normalize = pick_bool(playback, "normalize", false);
    p.engine.hardwareDecoding = pick_bool(playback, "hardwareDecoding", true);
    p.gapless = pick_bool(playback, "gapless", true);
    const double crossfade = std::trunc(pick_number(playback, "crossfadeSecs", 0));
    // 4.6 is cut to 4 and kept; 7.9 is cut to 7, which is odd, and gives 0, as does 14. The range
    // is tested before the cast, because converting a double too large for int is undefined.
    p.crossfadeSecs = (crossfade >= 0 && crossfade <= 12 && static_cast<int>(crossfade) % 2 == 0) ? static_cast<int>(crossfade) : 0;
    p.videoGestures = pick_bool(playback, "videoGestures", true);
    p.smartShuffle = pick_bool(playback, "smartShuffle", true);
    p.autoplay = pick_bool(playback, "autoplay", true);
    return p;
}

QJsonObject playback_json(const PlaybackPrefs& p) {
    QJsonObject out{
        {"sidecarSubtitles", p.engine.sidecarSubtitles},
        {"exclusiveAudio", p.engine.exclusiveAudio},
        {"audioOutput", p.engine.audioOutput},
        {"normalize", p.engine.normalize},
        {"hardwareDecoding", p.engine.hardwareDecoding},
        {"gapless", p.gapless},
        {"crossfadeSecs", p.crossfadeSecs},
        {"videoGestures", p.videoGestures},
        {"smartShuffle", p.smartShuffle},
        {"autoplay", p.autoplay}};
    // Leaving the member out is what lets playback_from() tell "never chosen" from the null that
    // stands for "no subtitles". Writing the default here would turn it into a choice.
    if (p.subtitleChosen)
        out.insert(QStringLiteral("subtitleLanguage"),
                   p.engine.subtitleLanguage ? QJsonValue(*p.engine.subtitleLanguage) : QJsonValue(QJsonValue::Null));
    return out;
}

EnginePreferences effective_engine(const PlaybackPrefs& p, const QString& interfaceLanguage) {
    EnginePreferences e = p.engine;
    // With nothing chosen and the interface in "mg" the result is "mg". A chosen "no subtitles"
    // stays empty, because subtitleChosen is then true.
    if (!p.subtitleChosen && !interfaceLanguage.isEmpty()) e.subtitleLanguage = interfaceLanguage;
    return e;
}

PrefsStores PrefsStores::core(const std::string& dbPath) {
    // The functions below share ownership of the two stores, so each copy of PrefsStores keeps
    // them alive, also in a task that outlasts its controller.
    auto settings = std::make_shared<ui::CorvaSettingsStore>(ui::CorvaLib::instance(), dbPath);
    auto playback = std::make_shared<ui::CorvaPlaybackStore>(ui::CorvaLib::instance(), dbPath);
    PrefsStores s;
    s.playbackRead = [playback](QString key) { return playback->read(std::move(key)); };
    s.playbackWrite = [playback](QVariantMap changes) { return playback->write(std::move(changes)); };
    s.settingsRead = [settings](QString key) { return settings->read(std::move(key)); };
    s.settingsWrite = [settings](QString key, QJsonValue value) { return settings->write(std::move(key), std::move(value)); };
    return s;
}

// Each await below may return after the controller is gone (the providers start load() and drop
// it): `alive` is checked after every one before a member is touched.
template <class Prefs>
QCoro::Task<void> PrefsController<Prefs>::load() {
    const std::weak_ptr<int> alive = alive_;
    bool fresh = true;
    bool ok = false;
    try {
        Prefs loaded = co_await read(stores_);
        if (alive.expired()) co_return;
        // The stored record is noted even when the value is not taken over, since write() compares
        // against it.
        stored_ = loaded;
        ok = true;
        // This can happen only on a reload, because save() refuses until a load has succeeded.
        if (writing_ || pending_) fresh = false;  // a save made its value current meanwhile
        else value_ = std::move(loaded);
    } catch (...) {
        log_failure("loading");  // the defaults stay the value
    }
    if (alive.expired()) co_return;
    // Listeners told of the load see it as done.
    loaded_ = true;
    // Once true it stays true: a failed reload neither blocks saving nor changes the value already
    // held.
    readOk_ = readOk_ || ok;
    if (fresh && onChanged) onChanged(value_);
}

template <class Prefs>
QCoro::Task<void> PrefsController<Prefs>::save(Prefs prefs) {
    // Writing now would put a record built from defaults over stored choices that could not be
    // read.
    if (!readOk_) {
        qWarning("preferences: not saved: the stored preferences are not read");
        co_return;
    }
    value_ = prefs;
    if (onChanged) onChanged(value_);
    // One slot is enough, as only the newest value counts: when B and then C are saved while A is
    // being written, C replaces B and the stores receive A, then C.
    pending_ = std::move(prefs);
    if (writing_) co_return;  // the running writer takes the newest value after its current write
    co_await writeAll();
}

template <class Prefs>
QCoro::Task<void> PrefsController<Prefs>::writeAll() {
    // Set before the first wait, so a save arriving during the write leaves its value in pending_
    // and does not start a second writer.
    writing_ = true;
    const std::weak_ptr<int> alive = alive_;
    while (pending_) {
        Prefs next = std::move(*pending_);
        // Emptied before the write, so a value found here afterwards is one saved in the meantime.
        pending_.reset();
        bool written = false;
        try {
            // The arguments are taken by value, so the write works on its own copies and `next` is
            // still intact for the update below.
            co_await write(stores_, stored_, next);
            written = true;
        } catch (...) {
            log_failure("saving");
        }
        if (alive.expired()) co_return;
        // After a failure the old record stays, so the next save still sees those entries as
        // changed and writes them again. The failed value itself is not retried on its own.
        if (written) stored_ = std::move(next);
    }
    // There is no wait between the last look at pending_ and this line, so no save can slip in
    // between and be left unwritten.
    writing_ = false;
}

// A read that throws ends the whole task, so load() takes over either a complete record or
// nothing.
QCoro::Task<AppearancePrefs> AppearanceController::read(PrefsStores stores) const {
    const std::optional<QString> theme = co_await stores.playbackRead(QStringLiteral("kv:theme"));
    const std::optional<QString> language = co_await stores.playbackRead(QStringLiteral("kv:lang"));
    const QJsonValue appearance = co_await stores.settingsRead(QStringLiteral("appearance"));
    co_return appearance_from(theme, language, appearance);
}

QCoro::Task<void> AppearanceController::write(PrefsStores stores, AppearancePrefs stored, AppearancePrefs next) const {
    // The entries are written before the JSON object, each only when it differs. A write that
    // throws skips the rest, and writeAll() then keeps the old stored record.
    if (next.theme != stored.theme) {
        QVariantMap change{{QStringLiteral("kv:theme"), theme_name(next.theme)}};
        co_await stores.playbackWrite(change);
    }
    if (next.language != stored.language) {
        // Going back to the system language sends a null value, which deletes the entry;
        // appearance_from() reads the absence as no language.
        QVariantMap change{{QStringLiteral("kv:lang"), next.language ? QVariant(*next.language) : QVariant()}};
        co_await stores.playbackWrite(change);
    }
    // The object is written whole on every save, without comparing it with the stored one.
    const QJsonValue json = appearance_json(next);
    co_await stores.settingsWrite(QStringLiteral("appearance"), json);
}

QCoro::Task<PlaybackPrefs> PlaybackPrefsController::read(PrefsStores stores) const {
    const std::optional<QString> resume = co_await stores.playbackRead(QStringLiteral("kv:resume"));
    const QJsonValue playback = co_await stores.settingsRead(QStringLiteral("playback"));
    co_return playback_from(resume, playback);
}

QCoro::Task<void> PlaybackPrefsController::write(PrefsStores stores, PlaybackPrefs stored, PlaybackPrefs next) const {
    if (next.resume != stored.resume) {
        // Off is stored as "0" and on deletes the entry, the counterpart of the test in
        // playback_from().
        QVariantMap change{{QStringLiteral("kv:resume"), next.resume ? QVariant() : QVariant(QStringLiteral("0"))}};
        co_await stores.playbackWrite(change);
    }
    const QJsonValue json = playback_json(next);
    co_await stores.settingsWrite(QStringLiteral("playback"), json);
}

// The template's members are defined in this source file, so these instantiations provide them to
// other sources. A further record type needs its own line here, or linking fails.
template class PrefsController<AppearancePrefs>;
template class PrefsController<PlaybackPrefs>;

}  // namespace kestova::app
