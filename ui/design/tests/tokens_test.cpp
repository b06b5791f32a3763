/*
 * Pins the design tokens as plain values: colour sets, the play colour variants, the toolkit theme
 * built from them, type styles, row heights and motion durations. Most tests walk a table of cases
 * and stream the case's name or numbers into the failure text, so a broken row can be told from
 * its neighbours. Expected colours are either literal ARGB numbers or recomputed with lerp_argb,
 * whose own end and middle values are checked too. The tests share no changing state and can run
 * in any order.
 */
#include "kestova/design/tokens.hpp"

#include <gtest/gtest.h>

using namespace kestova::design;

TEST(DesignColors, PinnedValuesOfTheThreeSets) {
    struct Case {
        const char* what;
        Argb got, expected;
    };
    const Case cases[] = {
        {"light background", kLight.background, 0xFFF6F8FA},
        {"dark background", kDark.background, 0xFF121212},
        {"tools background", kToolsDark.background, 0xFF18191B},
        {"dark surface", kDark.surface, 0xFF1C1C1C},
        {"light text", kLight.text, 0xFF101820},
        {"dark warning", kDark.warning, 0xFFE8B04B},
        {"light scrim", kLight.scrim, 0x9E05090D},
        {"tools scrim", kToolsDark.scrim, 0x8A000000},
        {"tools play", kToolsDark.play, 0xFF35C9BD},
        {"light playText", kLight.playText, 0xFFC2410C},
        {"dark placeholderAlt", kDark.placeholderAlt, 0xFF242424},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // The accent is one constant across the three sets; choosing a play colour must not move it
    // either.
    for (const ColorTokens* set : {&kLight, &kDark, &kToolsDark}) EXPECT_EQ(set->accent, kAccent);
    EXPECT_EQ(kLight.brightness, Brightness::light);
    EXPECT_EQ(kToolsDark.brightness, Brightness::dark);
}

TEST(DesignColors, PlayColorFamily) {
    // Coral and unknown names leave the set exactly as it was.
    for (const char* name : {"coral", "green", "", "Blue"}) {
        // Compares the whole set, so a change to any compared member fails. "Blue" shows that
        // names match by exact case, and the empty name counts as unknown.
        EXPECT_EQ(with_play_color(kLight, name), kLight) << name;
        EXPECT_EQ(with_play_color(kDark, name), kDark) << name;
    }
    const ColorTokens blue = with_play_color(kLight, "blue");
    EXPECT_EQ(blue.play, 0xFF6E9CF7u);
    EXPECT_EQ(blue.accent, kAccent);
    EXPECT_EQ(blue.background, kLight.background);
    EXPECT_EQ(blue.text, kLight.text);
    EXPECT_EQ(blue.textMuted, kLight.textMuted);
    // Derived members: light text darkens the colour, dark sets tint from the background.
    EXPECT_EQ(blue.playText, lerp_argb(0xFF6E9CF7, 0xFF000000, 0.35));
    // The light set tints from pure white, not from its own background 0xFFF6F8FA.
    EXPECT_EQ(blue.playSoft, lerp_argb(0xFFFFFFFF, 0xFF6E9CF7, 0.13));
    const ColorTokens rose = with_play_color(kDark, "rose");
    EXPECT_EQ(rose.playSoft, lerp_argb(kDark.background, 0xFFF2668B, 0.16));
    // On dark the text colour moves the other way, 15% towards white.
    EXPECT_EQ(rose.playText, lerp_argb(0xFFF2668B, 0xFFFFFFFF, 0.15));
    EXPECT_EQ(rose.warning, kDark.warning);

    // Halfway between 0 and 255 is 127.5, which must round up to 128, or 0x80.
    EXPECT_EQ(lerp_argb(0xFF000000, 0xFFFFFFFF, 0.5), 0xFF808080u);
    // At 0 and 1 the ends come back exactly, with alpha interpolated like the colour channels.
    EXPECT_EQ(lerp_argb(0x00FF0000, 0xFF00FF00, 0), 0x00FF0000u);
    EXPECT_EQ(lerp_argb(0x00FF0000, 0xFF00FF00, 1), 0xFF00FF00u);
}

TEST(DesignTheme, ToolkitColoursFromTheTokens) {
    const ThemeData t = build_kv_theme(with_play_color(kDark, "amber"));
    EXPECT_EQ(t.primary, 0xFFE8B04Bu);
    EXPECT_EQ(t.secondary, kAccent);
    EXPECT_EQ(t.onSecondary, 0xFF062320u);
    EXPECT_EQ(t.focus, 0x3335C9BDu);      // accent at alpha 0.2
    // 0.3 of 255 is 76.5, rounded up to 77, or 0x4D; 0.2 gives exactly 51, or 0x33.
    EXPECT_EQ(t.selection, 0x4D35C9BDu);  // accent at alpha 0.3
    EXPECT_EQ(t.hover, kDark.surfaceRaised);
    EXPECT_EQ(t.iconColor, kDark.textMuted);
    EXPECT_EQ(t.scrollBarThumb, kDark.borderStrong);
}

TEST(DesignType, StylesAndMono) {
    EXPECT_DOUBLE_EQ(type::displayXl.letterSpacing(), -1.2);
    EXPECT_DOUBLE_EQ(type::displayXl.heightFactor(), 1.15);
    EXPECT_DOUBLE_EQ(type::overline.letterSpacing(), 0.66);
    EXPECT_EQ(type::label.weight, 600);
    EXPECT_DOUBLE_EQ(type::labelStrong.size, 13.5);
    EXPECT_DOUBLE_EQ(type::body.letterSpacing(), 0);
    // Being constexpr, this also requires mono_style() to work at compile time.
    constexpr TextStyle mono = mono_style();
    EXPECT_DOUBLE_EQ(mono.size, 11.5);
    EXPECT_EQ(mono.weight, 500);
    EXPECT_DOUBLE_EQ(mono.heightFactor(), 1.4);
}

TEST(DesignType, ScaledStylesKeepTheirProportions) {
    struct Case {
        TextStyle style;
        double factor, size, lineHeight, letterSpacing;
    };
    const Case cases[] = {
        {type::body, 1.0, 14, 21, 0},
        {type::body, 1.3, 18.2, 27.3, 0},
        {type::displayXl, 0.9, 36, 41.4, -1.08},
        {type::overline, 1.2, 13.2, 19.2, 0.792},
        {mono_style(), 1.3, 14.95, 20.93, 0},
    };
    for (const Case& c : cases) {
        const TextStyle s = c.style.scaled(c.factor);
        EXPECT_DOUBLE_EQ(s.size, c.size) << c.style.size << " x " << c.factor;
        EXPECT_DOUBLE_EQ(s.lineHeight, c.lineHeight) << c.style.size << " x " << c.factor;
        EXPECT_NEAR(s.letterSpacing(), c.letterSpacing, 1e-12) << c.style.size << " x " << c.factor;
        // Size and line height grow by the same factor, so their ratio holds: displayXl at 0.9
        // gives 41.4 / 36 = 1.15, as at full size.
        EXPECT_DOUBLE_EQ(s.heightFactor(), c.style.heightFactor());
        EXPECT_EQ(s.weight, c.style.weight);
    }
}

TEST(DesignDensity, ListRowHeights) {
    EXPECT_EQ(list_row_height(Density::comfortable), 44);
    EXPECT_EQ(list_row_height(Density::compact), 40);
}

TEST(DesignMotion, DurationsWithAndWithoutReducedMotion) {
    struct Case {
        const char* what;
        int (Motion::*duration)() const;
        int normal;
    };
    const Case cases[] = {{"state", &Motion::state, 120},       {"screen", &Motion::screen, 160},
                          {"favorite", &Motion::favorite, 180}, {"dialog", &Motion::dialog, 220},
                          {"album", &Motion::album, 240},       {"sheetSettle", &Motion::sheetSettle, 240}};
    for (const Case& c : cases) {
        // The inner parentheses are needed because a call binds tighter than .* does.
        EXPECT_EQ((Motion{false}.*c.duration)(), c.normal) << c.what;
        EXPECT_EQ((Motion{true}.*c.duration)(), 120) << c.what;
    }
    // Reduced motion replaces the duration rather than capping it: 90 rises to 120.
    EXPECT_EQ(Motion{true}.d(90), 120);
    EXPECT_EQ(Motion{false}.d(90), 90);
}
