// The settings screen's state: the eleven sections and their routes, the navigation column, and the
// general, appearance, playback, library, data and about sections as rows the view draws.
//
// Every control shows the current preference and saves through the preference controllers, whose
// immediate update redraws the control at once; nothing here keeps state of its own beyond the
// section named by the route. Sections whose subsystem is not part of this build (screenshot,
// downloads, browser extension, updates) have no rows.
//
// UI thread only. No slot lets an exception out: failures are logged.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "kestova/api/records.hpp"
#include "kestova/app_services/settings_data.hpp"
#include "kestova/engine/media_engine.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/state/container.hpp"

namespace kestova::settings {

enum class SettingsSection { general, appearance, playback, capture, library, downloads, extension, shortcuts, data, updates, about };
inline constexpr int kSectionCount = 11;

QString section_name(SettingsSection section);
// The section a route names; none for no name or an unknown one.
std::optional<SettingsSection> section_named(const QString& name);
QString section_path(SettingsSection section);  // "/settings/playback"
QString section_label(const l10n::L10n& texts, SettingsSection section);
// The page title: the label, except "Keyboard shortcuts" for the shortcuts section.
QString section_title(const l10n::L10n& texts, SettingsSection section);
// Where "Back" leads: the remembered location, or "/listen" when that is a settings page.
QString back_target(const QString& lastLocation);

// One choice of a settings menu: its value (as QML handles it) and its text.
struct Choice {
    QVariant value;
    QString text;
};
// The text a menu shows: the choice whose value equals `value`, else the first choice's.
QString shown_choice(const std::vector<Choice>& choices, const QVariant& value);

std::vector<Choice> language_choices(const l10n::L10n& texts);
std::vector<Choice> density_choices(const l10n::L10n& texts);
std::vector<Choice> text_scale_choices();  // 0.9 .. 1.3 as "90 %" .. "130 %"
std::vector<Choice> crossfade_choices(const l10n::L10n& texts);  // 0 "Off", 2 .. 12 "n s"
std::vector<Choice> subtitle_choices(const l10n::L10n& texts);
// One choice per output; "auto" and unnamed outputs read "System default"; none gives "auto".
std::vector<Choice> audio_output_choices(const l10n::L10n& texts, const std::vector<engine::AudioOutput>& outputs);

// "1 item was not found …" for a missing count (saturated to int64), or "All your files are here".
QString missing_text(const l10n::L10n& texts, uint64_t missing);
QString duplicates_text(const l10n::L10n& texts, uint64_t duplicates);

inline constexpr const char* kAppVersion = "0.4.0";
inline constexpr const char* kLicenseId = "Proprietary";
inline constexpr const char* kMakerDomain = "kestova.org";
inline constexpr const char* kDeveloperAddress = "https://kestova.org/media";

class SettingsModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY changed)  // from the route; "" = none
    Q_PROPERTY(QString current READ current NOTIFY changed)                   // the shown section's name
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)            // {name, label, path, selected}
    Q_PROPERTY(QVariantMap appearance READ appearance NOTIFY changed)         // empty until loaded
    Q_PROPERTY(QVariantMap playback READ playback NOTIFY changed)             // empty until loaded
    // The stored appearance or playback preferences could not be read: their sections show the
    // error and its retry (reloadPreferences) instead of controls, and nothing is saved.
    Q_PROPERTY(bool appearanceFailed READ appearanceFailed NOTIFY changed)
    Q_PROPERTY(bool playbackFailed READ playbackFailed NOTIFY changed)
    Q_PROPERTY(QVariantMap choices READ choices NOTIFY changed)               // menu name → [{value, text}]
    Q_PROPERTY(bool hasEngine READ hasEngine NOTIFY changed)
    Q_PROPERTY(bool canCrossfade READ canCrossfade NOTIFY changed)
    Q_PROPERTY(QVariantMap library READ library NOTIFY changed)               // folders, card, health texts
    Q_PROPERTY(QVariantMap data READ data NOTIFY changed)                     // dataDir, historyKnown, historyEmpty
    Q_PROPERTY(QVariantMap about READ about CONSTANT)

public:
    explicit SettingsModel(QObject* parent = nullptr);
    ~SettingsModel() override;
    void classBegin() override {}
    void componentComplete() override;

    QString section() const { return section_; }
    void setSection(const QString& section);
    QString current() const;
    QString title() const;
    QVariantList sections() const;
    QVariantMap appearance() const;
    bool appearanceFailed() const;
    bool playbackFailed() const;
    QVariantMap playback() const;
    QVariantMap choices() const;
    bool hasEngine() const;
    bool canCrossfade() const;
    QVariantMap library() const;
    QVariantMap data() const;
    QVariantMap about() const;

    Q_INVOKABLE void back();
    Q_INVOKABLE void open(const QString& name);
    Q_INVOKABLE void go(const QString& location);
    // field: theme, language, textScale, density, reduceMotion, reduceTransparency, coverBackdrop, playColor.
    Q_INVOKABLE void setAppearance(const QString& field, const QVariant& value);
    // field: resume, gapless, crossfadeSecs, smartShuffle, autoplay, and the engine's
    // subtitleLanguage, sidecarSubtitles, exclusiveAudio, audioOutput, normalize, hardwareDecoding.
    Q_INVOKABLE void setPlayback(const QString& field, const QVariant& value);
    Q_INVOKABLE void addFolder();
    Q_INVOKABLE void scanNow();
    Q_INVOKABLE void removeFolder(const QString& path);
    Q_INVOKABLE void setKind(const QString& path, const QString& kind);
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void reloadPreferences();
    // Opens an existing folder or an https address in the system's handler; anything else is refused.
    Q_INVOKABLE bool openExternal(const QString& target);
    Q_INVOKABLE void startTour();

signals:
    void changed();

private:
    state::Container* container() const;
    const l10n::L10n& texts() const;
    void watch();
    void loadOutputs();
    void loadHistory();

    QString section_;
    std::vector<state::Subscription> subscriptions_;
    std::vector<engine::AudioOutput> outputs_;
    std::optional<bool> historyEmpty_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kestova::settings
