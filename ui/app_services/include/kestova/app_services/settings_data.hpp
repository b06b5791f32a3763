// The stored preferences: appearance (theme, language, text size, density, motion, transparency,
// cover backdrop, play colour) and playback (resume, the media engine's preferences, gapless,
// crossfade, gestures, smart shuffle, autoplay).
//
// Where they live: the settings store keys "appearance" and "playback" (JSON objects), and the
// playback-state entries "kv:theme", "kv:lang" and "kv:resume" ("0" when resume is off; deleted
// when it is on).
//
// Reading is lenient, member by member: a member that is missing, null or of the wrong JSON type,
// an enumeration name that names no value, a language other than fr, en and mg, a text scale
// outside 0.9..1.3 (clamped) or a crossfade outside 0, 2, ..., 12 falls back to its default on its
// own; the rest of the record is kept. A stored "subtitleLanguage" of null means no subtitles.
// Until the user chooses a subtitle language (a stored string or null, or a choice in Settings),
// none is stored and the subtitles follow the interface language (effective_engine()).
//
// The controllers load once and then hold the only truth. save() makes the value current at once
// (views follow immediately) and writes the stores; saves of one controller are serialised and
// the newest value always wins: a save issued while another is writing completes at once and its
// value is written by the running save after its current write; values overtaken before their
// turn are not written at all. Each write compares with what the
// stores hold, so only changed entries of the playback-state store are written. A failed write is
// logged; the current value stays. save() never throws.
//
// Threads: the UI thread.
#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestova::app {

enum class ThemePref { dark, light, system };
enum class Density { comfortable, compact };

struct AppearancePrefs {
    ThemePref theme = ThemePref::dark;
    std::optional<QString> language;  // "fr", "en" or "mg"; none follows the system
    double textScale = 1.0;           // 0.9 .. 1.3
    Density density = Density::comfortable;
    bool reduceMotion = false;
    bool reduceTransparency = false;
    bool coverBackdrop = true;
    QString playColor = QStringLiteral("coral");  // any text is kept; unknown names draw coral
    bool operator==(const AppearancePrefs&) const = default;
};

struct EnginePreferences {
    std::optional<QString> subtitleLanguage = QStringLiteral("fr");  // none: no subtitles
    bool sidecarSubtitles = true;
    bool exclusiveAudio = false;
    QString audioOutput = QStringLiteral("auto");
    bool normalize = false;
    bool hardwareDecoding = true;
    bool operator==(const EnginePreferences&) const = default;
};

struct PlaybackPrefs {
    bool resume = true;
    EnginePreferences engine;
    // engine.subtitleLanguage is the user's choice; without one it follows the interface language.
    bool subtitleChosen = false;
    bool gapless = true;
    int crossfadeSecs = 0;  // 0, 2, 4, 6, 8, 10 or 12
    bool videoGestures = true;
    bool smartShuffle = true;
    bool autoplay = true;
    bool operator==(const PlaybackPrefs&) const = default;
};

// What the views draw with: the text scale is the platform's times the stored one (a platform
// factor that is not positive counts as 1); motion is reduced when the platform or the preference
// asks for it; the density sets the height of list rows.
struct PlatformViewSettings {
    double textScale = 1.0;
    bool reduceMotion = false;
};
struct ViewSettings {
    double textScale = 1.0;
    bool reduceMotion = false;
    Density density = Density::comfortable;
};
ViewSettings view_settings(const AppearancePrefs& prefs, const PlatformViewSettings& platform);

QString theme_name(ThemePref theme);
QString density_name(Density density);

AppearancePrefs appearance_from(const std::optional<QString>& theme, const std::optional<QString>& language,
                                const QJsonValue& appearance);
QJsonObject appearance_json(const AppearancePrefs& prefs);
PlaybackPrefs playback_from(const std::optional<QString>& resume, const QJsonValue& playback);
// Without a chosen subtitle language the record has no "subtitleLanguage" member.
QJsonObject playback_json(const PlaybackPrefs& prefs);
// The engine preferences to apply: the chosen subtitle language (none: no subtitles), else the
// interface language's code ("en", "fr", "mg"; an empty code keeps the stored default).
EnginePreferences effective_engine(const PlaybackPrefs& prefs, const QString& interfaceLanguage);

// The two stores as the controllers use them (the core client's stores in the app, fakes in tests).
struct PrefsStores {
    std::function<QCoro::Task<std::optional<QString>>(QString key)> playbackRead;
    std::function<QCoro::Task<void>(QVariantMap changes)> playbackWrite;  // null value: delete
    std::function<QCoro::Task<QJsonValue>(QString key)> settingsRead;    // Null when absent
    std::function<QCoro::Task<void>(QString key, QJsonValue value)> settingsWrite;

    // The core's stores for the database at `dbPath`.
    static PrefsStores core(const std::string& dbPath);
};

// One record, loaded once and saved serially. Prefs is AppearancePrefs or PlaybackPrefs.
//
// Nothing is written before a load succeeded: a save before then (while the load runs, or after
// it failed: loadFailed()) changes nothing and writes nothing, since its record was made from
// the defaults and would replace the stored one. A later load() that succeeds ends that state.
//
// load() and save() may be started and dropped: a task still waiting on a store when the
// controller is destroyed ends without touching it (the stores it uses stay alive in the task).
template <class Prefs>
class PrefsController {
public:
    explicit PrefsController(PrefsStores stores) : stores_(std::move(stores)) {}
    virtual ~PrefsController() = default;
    PrefsController(const PrefsController&) = delete;
    PrefsController& operator=(const PrefsController&) = delete;

    // Loads from the stores; a failed read leaves the defaults and is logged. Later calls reload.
    QCoro::Task<void> load();
    QCoro::Task<void> save(Prefs prefs);

    const Prefs& value() const noexcept { return value_; }
    bool loaded() const noexcept { return loaded_; }
    // The last load failed and none succeeded: the value is the defaults and saves are refused.
    bool loadFailed() const noexcept { return loaded_ && !readOk_; }
    // A load succeeded: saves are written.
    bool readable() const noexcept { return readOk_; }
    // After every change of value(), and when a load ends, failed or not, unless a save overtook it
    // (loaded() is already true then).
    std::function<void(const Prefs&)> onChanged;

protected:
    // Both may outlive the controller, so they work on their arguments only, never on members.
    virtual QCoro::Task<Prefs> read(PrefsStores stores) const = 0;
    // Writes `next` given what the stores hold (`stored`).
    virtual QCoro::Task<void> write(PrefsStores stores, Prefs stored, Prefs next) const = 0;

private:
    QCoro::Task<void> writeAll();
    PrefsStores stores_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // gone with the controller
    Prefs value_{};
    Prefs stored_{};
    std::optional<Prefs> pending_;
    bool loaded_ = false;
    bool readOk_ = false;  // a load succeeded: the stores' record is known
    bool writing_ = false;
};

class AppearanceController final : public PrefsController<AppearancePrefs> {
public:
    using PrefsController::PrefsController;

protected:
    QCoro::Task<AppearancePrefs> read(PrefsStores stores) const override;
    QCoro::Task<void> write(PrefsStores stores, AppearancePrefs stored, AppearancePrefs next) const override;
};

class PlaybackPrefsController final : public PrefsController<PlaybackPrefs> {
public:
    using PrefsController::PrefsController;

protected:
    QCoro::Task<PlaybackPrefs> read(PrefsStores stores) const override;
    QCoro::Task<void> write(PrefsStores stores, PlaybackPrefs stored, PlaybackPrefs next) const override;
};

}  // namespace kestova::app
