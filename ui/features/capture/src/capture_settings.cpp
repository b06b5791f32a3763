/*
 * Converts the capture settings to and from their stored JSON and defines the providers through
 * which other code reaches settings and hot key state. Reading is lenient: it starts from a
 * default object and replaces just the fields whose stored value is acceptable, so damaged data
 * costs single fields and not the whole. A shortcut's name is its JSON key in both directions, and
 * its enum value is its index in the key array.
 */
#include "kestova/capture/capture_settings.hpp"

#include <QtCore/QVariant>

namespace kestova::capture {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// An integral JSON number (Qt keeps 3.0 as the integer 3, so the two read alike).
std::optional<qint64> integer_of(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    // Qt gives a LongLong for a number it holds as an integer and a Double otherwise, so 3 passes
    // and 3.5 gives none.
    const QVariant raw = v.toVariant();
    if (raw.typeId() != QMetaType::LongLong && raw.typeId() != QMetaType::Int) return std::nullopt;
    return raw.toLongLong();
}

bool bool_or(const QJsonValue& v, bool fallback) { return v.isBool() ? v.toBool() : fallback; }

}  // namespace

// These names are written to disk. Renaming one would leave the stored key unread, and that
// shortcut would return to its default.
QString capture_shortcut_name(CaptureShortcut shortcut) {
    switch (shortcut) {
    case CaptureShortcut::full: return QStringLiteral("full");
    case CaptureShortcut::record: return QStringLiteral("record");
    case CaptureShortcut::region: break;
    }
    return QStringLiteral("region");
}

QString captureShortcutLabel(const l10n::L10n& texts, CaptureShortcut shortcut) {
    switch (shortcut) {
    case CaptureShortcut::full: return qs(texts.text(l10n::Text::capShortcutFull));
    case CaptureShortcut::record: return qs(texts.text(l10n::Text::capShortcutRecord));
    case CaptureShortcut::region: break;
    }
    return qs(texts.text(l10n::Text::capShortcutRegion));
}

CaptureSettings::Keys CaptureSettings::defaultKeys() {
    const int64_t c = 'c', r = 'r';
    // In enum order: region and full share the letter C and differ by one modifier, record uses R.
    // The codes are lower case because windowsVk() maps only that range of letters.
    return Keys{shell::KeySpec{c, false, true, false}, shell::KeySpec{c, false, true, true},
                shell::KeySpec{r, false, true, false}};
}

CaptureSettings CaptureSettings::fromJson(const QJsonValue& stored) {
    CaptureSettings s;
    if (!stored.isObject()) return s;
    const QJsonObject o = stored.toObject();
    const QJsonValue keys = o.value(QLatin1String("keys"));
    if (keys.isObject()) {
        const QJsonObject k = keys.toObject();
        for (CaptureShortcut shortcut : kCaptureShortcuts) {
            const QString name = capture_shortcut_name(shortcut);
            // Absent and null differ: {"full": null} leaves full without a key, while region and
            // record, not mentioned, keep their defaults. A value that isn't a string counts as
            // null.
            if (!k.contains(name)) continue;
            const QJsonValue v = k.value(name);
            s.keys[size_t(shortcut)] = v.isString() ? shell::KeySpec::decode(v.toString()) : std::nullopt;
        }
    }
    const QString format = o.value(QLatin1String("format")).toString();
    if (format == QLatin1String("png") || format == QLatin1String("jpg") || format == QLatin1String("webp"))
        s.format = format;
    // Compared as 64 bits before the cast to int; cast first, 4294967299 would wrap to 3 and pass.
    if (auto d = integer_of(o.value(QLatin1String("delay"))); d && (*d == 0 || *d == 3 || *d == 5 || *d == 10))
        s.delay = int(*d);
    const QJsonValue folder = o.value(QLatin1String("folder"));
    // An empty folder counts as not set, so the settings page shows the default one.
    if (folder.isString() && !folder.toString().isEmpty()) s.folder = folder.toString();
    s.copy = bool_or(o.value(QLatin1String("copy")), true);
    s.preview = bool_or(o.value(QLatin1String("preview")), true);
    s.sound = bool_or(o.value(QLatin1String("sound")), false);
    s.cursor = bool_or(o.value(QLatin1String("cursor")), false);
    return s;
}

QJsonObject CaptureSettings::toJson() const {
    QJsonObject k;
    for (CaptureShortcut shortcut : kCaptureShortcuts) {
        const auto& spec = keys[size_t(shortcut)];
        // An unset key is written as null and not left out, since fromJson() would read a missing
        // name as the default key.
        k.insert(capture_shortcut_name(shortcut), spec ? QJsonValue(spec->encode()) : QJsonValue(QJsonValue::Null));
    }
    QJsonObject o;
    o.insert(QLatin1String("keys"), k);
    o.insert(QLatin1String("format"), format);
    o.insert(QLatin1String("delay"), delay);
    o.insert(QLatin1String("folder"), folder ? QJsonValue(*folder) : QJsonValue(QJsonValue::Null));
    o.insert(QLatin1String("copy"), copy);
    o.insert(QLatin1String("preview"), preview);
    o.insert(QLatin1String("sound"), sound);
    o.insert(QLatin1String("cursor"), cursor);
    return o;
}

const state::NotifierProvider<CaptureSettingsController> captureSettingsProvider =
    state::NotifierProvider<CaptureSettingsController>().named("captureSettings");
const state::NotifierProvider<CaptureKeyEditing> captureKeyEditingProvider =
    state::NotifierProvider<CaptureKeyEditing>().named("captureKeyEditing");
const state::NotifierProvider<CaptureKeyFailures> captureKeyFailuresProvider =
    state::NotifierProvider<CaptureKeyFailures>().named("captureKeyFailures");
const state::NotifierProvider<CaptureKeyRegistrations> captureKeyRegistrationsProvider =
    state::NotifierProvider<CaptureKeyRegistrations>().named("captureKeyRegistrations");

}  // namespace kestova::capture
