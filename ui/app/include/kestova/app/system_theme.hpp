// "Follow the system" theme on Linux: the freedesktop portal's appearance setting
// `org.freedesktop.appearance` `color-scheme` (1 prefer dark, 2 prefer light, 0 no preference),
// read once at start-up and followed through the portal's SettingChanged signal.
//
// With no portal, a failed read, no preference or a value it does not know, the theme keeps the
// palette-lightness guess it made when it was created (KvTheme's own rule). Never blocks: the read
// is asynchronous. UI thread only; nothing throws out of it.
#pragma once

#include <QtCore/QVariant>

#include <optional>

class QObject;

namespace kestova::app {

// The color-scheme value inside a portal reply: a number, possibly wrapped in (nested) D-Bus
// variants, as Read wraps it once more than ReadOne. None when there is no number.
std::optional<unsigned> color_scheme_of(const QVariant& reply);
// 1 -> dark, 2 -> light, anything else (0, none, unknown) -> no opinion.
std::optional<bool> dark_from_color_scheme(std::optional<unsigned> scheme);

// Starts following the portal for the life of `owner`, setting KvTheme's systemDark.
void follow_system_theme(QObject* owner);

}  // namespace kestova::app
