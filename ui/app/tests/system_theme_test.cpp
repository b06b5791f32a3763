// The portal's colour-scheme reply as the theme reads it: wrapped or not, and what each value means.
#include "kestova/app/system_theme.hpp"

#include <QtDBus/QDBusVariant>

#include <gtest/gtest.h>

using kestova::app::color_scheme_of;
using kestova::app::dark_from_color_scheme;

TEST(SystemTheme, ColorSchemeValues) {
    // Adds one variant layer. Applied twice it gives the form that Read returns: the 2 inside two
    // layers must come out as 2 and then mean light, so false.
    const auto wrapped = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
    struct Case {
        const char* what;
        QVariant reply;
        std::optional<bool> dark;
    };
    // An empty optional means that the portal expresses no preference, which is different from
    // false, a wish for light. The text "1" counts as none, although a QVariant could convert it
    // to a number.
    const Case cases[] = {
        {"1 prefers dark", QVariant(1u), true},
        {"2 prefers light", QVariant(2u), false},
        {"0 has no preference", QVariant(0u), std::nullopt},
        {"absent", QVariant(), std::nullopt},
        {"an unknown value", QVariant(7u), std::nullopt},
        {"not a number", QVariant(QStringLiteral("1")), std::nullopt},
        {"ReadOne: one variant", wrapped(QVariant(1u)), true},
        {"Read: a variant in a variant", wrapped(wrapped(QVariant(2u))), false},
        {"Read with no preference", wrapped(wrapped(QVariant(0u))), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(dark_from_color_scheme(color_scheme_of(c.reply)), c.dark) << c.what;
}
