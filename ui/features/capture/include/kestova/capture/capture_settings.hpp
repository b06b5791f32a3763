// The screenshot settings: which global key combinations start an area capture, a full-screen
// capture and a recording, the picture format, the timer, the folder, and the clipboard, preview,
// sound and cursor switches (settings-store key "capture"); beside them the flag that is on while
// the settings page records a new combination and the shortcuts the runner refused.
//
// Stored form: {"keys": {"region", "full", "record": KeySpec text or null}, "format", "delay",
// "folder" (text or null), "copy", "preview", "sound", "cursor"}. Reading never fails: anything but
// an object gives the defaults; a member missing from "keys" keeps its default binding, any other
// value there that is not a decodable text turns that shortcut off; every other member falls back
// to its own default when it is not one of its allowed values.
//
// Threads: the UI thread.
#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <array>
#include <optional>
#include <set>

#include "kestova/capture/stored_setting.hpp"
#include "kestova/l10n/l10n.hpp"
#include "kestova/shell/keymap.hpp"
#include "kestova/state/container.hpp"

namespace kestova::capture {

// The index is the hot-key slot sent to the runner.
enum class CaptureShortcut { region = 0, full = 1, record = 2 };
inline constexpr std::array<CaptureShortcut, 3> kCaptureShortcuts{CaptureShortcut::region, CaptureShortcut::full,
                                                                  CaptureShortcut::record};
QString capture_shortcut_name(CaptureShortcut shortcut);  // "region", "full", "record"
QString captureShortcutLabel(const l10n::L10n& texts, CaptureShortcut shortcut);

struct CaptureSettings {
    using Keys = std::array<std::optional<shell::KeySpec>, 3>;
    static Keys defaultKeys();

    Keys keys = defaultKeys();  // by shortcut index; none: the shortcut is off
    QString format = QStringLiteral("png");  // "png", "jpg", "webp"
    int delay = 0;                           // seconds: 0, 3, 5, 10
    std::optional<QString> folder;           // none: the core's default screenshot folder
    bool copy = true;
    bool preview = true;
    bool sound = false;
    bool cursor = false;

    std::optional<shell::KeySpec> keyOf(CaptureShortcut s) const { return keys[size_t(s)]; }
    CaptureSettings withKey(CaptureShortcut s, std::optional<shell::KeySpec> spec) const {
        CaptureSettings c = *this;
        c.keys[size_t(s)] = spec;
        return c;
    }

    static CaptureSettings fromJson(const QJsonValue& stored);
    QJsonObject toJson() const;
    bool operator==(const CaptureSettings&) const = default;
};

struct CaptureSettingsTraits {
    using Value = CaptureSettings;
    static QString key() { return QStringLiteral("capture"); }
    static CaptureSettings fromJson(const QJsonValue& v) { return CaptureSettings::fromJson(v); }
    static QJsonValue toJson(const CaptureSettings& s) { return s.toJson(); }
};
using CaptureSettingsController = StoredSettingController<CaptureSettingsTraits>;

extern const state::NotifierProvider<CaptureSettingsController> captureSettingsProvider;

// On while the settings page records a combination: no capture hot key is registered then.
class CaptureKeyEditing : public state::Notifier<bool> {
public:
    bool build(state::Ref) override { return false; }
    void set(bool on) { setState(on); }
};
extern const state::NotifierProvider<CaptureKeyEditing> captureKeyEditingProvider;

// The shortcuts the runner refused at the last registration.
class CaptureKeyFailures : public state::Notifier<std::set<CaptureShortcut>> {
public:
    std::set<CaptureShortcut> build(state::Ref) override { return {}; }
    void set(std::set<CaptureShortcut> failed) { setState(std::move(failed)); }
};
extern const state::NotifierProvider<CaptureKeyFailures> captureKeyFailuresProvider;

// How many registrations of the hot keys have been answered by the runner (the test probe's
// "hotkeys" waits on it: a key pressed before the answer reaches nobody).
class CaptureKeyRegistrations : public state::Notifier<int> {
public:
    int build(state::Ref) override { return 0; }
    void answered() { setState(state() + 1); }
};
extern const state::NotifierProvider<CaptureKeyRegistrations> captureKeyRegistrationsProvider;

}  // namespace kestova::capture
