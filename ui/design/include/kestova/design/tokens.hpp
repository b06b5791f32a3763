#pragma once
// The design tokens in plain C++: the colour sets, the play-colour family, the text styles, the
// motion durations and curves, the theme's derived values, and the icon glyphs. Immutable values,
// usable from any thread; the QML singletons of Kestova.Design (design_qml.hpp) expose them.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestova::design {

using Argb = uint32_t;  // 0xAARRGGBB

// Every colour token in field order, with its value in the light, dark and tools-dark sets.
#define KV_COLOR_TOKENS(X)                                                                        \
    X(background, 0xFFF6F8FA, 0xFF121212, 0xFF18191B)                                             \
    X(surface, 0xFFFFFFFF, 0xFF1C1C1C, 0xFF1E1F22)                                                \
    X(surfaceRaised, 0xFFEEF2F5, 0xFF242424, 0xFF242528)                                          \
    X(chrome, 0xFFEDF1F4, 0xFF0E0E0E, 0xFF131416)                                                 \
    X(playerBar, 0xFFEDF1F4, 0xFF0B0B0B, 0xFF131416)                                              \
    X(border, 0xFFDDE3E9, 0xFF2E2E2E, 0xFF333438)                                                 \
    X(borderStrong, 0xFFC9D2DB, 0xFF363636, 0xFF404146)                                           \
    X(divider, 0xFFE3E8ED, 0xFF222222, 0xFF2A2B2E)                                                \
    X(hover, 0xFFF3F6F8, 0xFF232323, 0xFF26282B)                                                  \
    X(currentRow, 0xFFE8F8F6, 0xFF14302D, 0xFF1B2928)                                             \
    X(popupBorder, 0xFFC9D2DB, 0xFF3A3A3A, 0xFF3A3B40)                                            \
    X(text, 0xFF101820, 0xFFF1F1F1, 0xFFECEDEE)                                                   \
    X(textSecondary, 0xFF3A4757, 0xFFCFCFCF, 0xFFB4B6BB)                                          \
    X(textMuted, 0xFF526072, 0xFFA0A0A0, 0xFF8A8D93)                                              \
    X(textFaint, 0xFF707D8C, 0xFF717171, 0xFF62656B)                                              \
    X(textDisabled, 0xFFB5C0CB, 0xFF3D3D3D, 0xFF45474C)                                           \
    X(accent, 0xFF35C9BD, 0xFF35C9BD, 0xFF35C9BD)                                                 \
    X(accentText, 0xFF0F8579, 0xFF35C9BD, 0xFF35C9BD)                                             \
    X(accentSoft, 0xFFDDF5F2, 0xFF1F3A3C, 0xFF1F3A3C)                                             \
    X(accentBright, 0xFF0F8579, 0xFF5FE0D5, 0xFF5FE0D5)                                           \
    X(accentLine, 0xFF9ADCD5, 0xFF2E6A68, 0xFF2E6A68)                                             \
    X(play, 0xFFFF7A45, 0xFFFF7A45, 0xFF35C9BD)                                                   \
    X(playLight, 0xFFFF9166, 0xFFFF9166, 0xFF5FE0D5)                                              \
    X(playDeep, 0xFFE8642E, 0xFFE8642E, 0xFF2BB3A8)                                               \
    X(onPlay, 0xFF1F0C03, 0xFF1F0C03, 0xFF062320)                                                 \
    X(playText, 0xFFC2410C, 0xFFFF9166, 0xFF5FE0D5)                                               \
    X(playSoft, 0xFFFFE8DE, 0xFF3A2620, 0xFF1F3A3C)                                               \
    X(playLine, 0xFFF2B8A0, 0xFF7A4330, 0xFF2E6A68)                                               \
    X(warning, 0xFFA86F0A, 0xFFE8B04B, 0xFFE2B358)                                                \
    X(warningSoft, 0xFFFBF1DC, 0xFF2B2616, 0xFF2B2616)                                            \
    X(warningLine, 0xFFF0DDB0, 0xFF4A3F1F, 0xFF4A3F1F)                                            \
    X(onWarning, 0xFFFBF1DC, 0xFF1A1204, 0xFF1A1204)                                              \
    X(danger, 0xFFC93C3C, 0xFFF07070, 0xFFF07070)                                                 \
    X(videoBackground, 0xFF070B0F, 0xFF080808, 0xFF080808)                                        \
    X(scrim, 0x9E05090D, 0x9E000000, 0x8A000000)                                                  \
    X(placeholder, 0xFFE4E9EE, 0xFF2A2A2A, 0xFF2A2C2F)                                            \
    X(placeholderAlt, 0xFFEEF2F5, 0xFF242424, 0xFF242528)

enum class Brightness { light, dark };

struct ColorTokens {
    Brightness brightness = Brightness::dark;
#define KV_COLOR_FIELD(name, light, dark, tools) Argb name = dark;
    KV_COLOR_TOKENS(KV_COLOR_FIELD)
#undef KV_COLOR_FIELD
    bool operator==(const ColorTokens&) const = default;
};

inline constexpr Argb kAccent = 0xFF35C9BD;
inline constexpr Argb kOnAccent = 0xFF062320;

inline constexpr ColorTokens kLight = {Brightness::light,
#define KV_COLOR_LIGHT(name, light, dark, tools) light,
                                       KV_COLOR_TOKENS(KV_COLOR_LIGHT)
#undef KV_COLOR_LIGHT
};
inline constexpr ColorTokens kDark = {Brightness::dark,
#define KV_COLOR_DARK(name, light, dark, tools) dark,
                                      KV_COLOR_TOKENS(KV_COLOR_DARK)
#undef KV_COLOR_DARK
};
inline constexpr ColorTokens kToolsDark = {Brightness::dark,
#define KV_COLOR_TOOLS(name, light, dark, tools) tools,
                                           KV_COLOR_TOKENS(KV_COLOR_TOOLS)
#undef KV_COLOR_TOOLS
};

// The named play colours of the appearance setting; "coral" is the default.
struct PlaySwatch {
    std::string_view name;
    Argb color;
};
inline constexpr std::array<PlaySwatch, 4> kPlaySwatches = {{
    {"coral", 0xFFFF7A45}, {"rose", 0xFFF2668B}, {"amber", 0xFFE8B04B}, {"blue", 0xFF6E9CF7}}};
std::optional<Argb> play_swatch(std::string_view name);

// Channel-wise interpolation (alpha, red, green, blue), rounded to the nearest step.
Argb lerp_argb(Argb from, Argb to, double t);

// The set with its play family following the named play colour. "coral" and a name outside the
// swatches give the set unchanged (the sets hold coral's family as designed).
ColorTokens with_play_color(const ColorTokens& colors, std::string_view name);

// Where the theme puts the tokens for the toolkit's own controls.
struct ThemeData {
    Brightness brightness;
    Argb background, hover, focus, primary, onPrimary, secondary, onSecondary, error, onError,
        surface, onSurface, outline, outlineVariant, textColor, iconColor, divider, tooltipFill,
        tooltipBorder, snackBarFill, snackBarAction, snackBarBorder, selection, cursor,
        scrollBarThumb, disabledText;
    int iconSize = 20, dividerThickness = 1, tooltipRadius = 8, tooltipDelayMs = 500,
        snackBarRadius = 14, scrollBarThickness = 6;
};
ThemeData build_kv_theme(const ColorTokens& colors);

// A text style: family "Manrope"; letter spacing = tracking × size; height factor = line height ÷
// size.
struct TextStyle {
    int weight;           // 100 … 900
    double size;          // px
    double lineHeight;    // px
    double tracking = 0;  // em
    constexpr double letterSpacing() const { return tracking * size; }
    constexpr double heightFactor() const { return lineHeight / size; }
    // The style at `factor` times its size: the line height grows with it and the tracking stays,
    // so letter spacing and height factor keep their proportions.
    constexpr TextStyle scaled(double factor) const {
        return TextStyle{weight, size * factor, lineHeight * factor, tracking};
    }
};

#define KV_TEXT_STYLES(X)                                                                         \
    X(displayXl, 800, 40, 46, -0.03)                                                              \
    X(display, 800, 28, 34, -0.02)                                                                \
    X(titleLg, 800, 24, 30, -0.02)                                                                \
    X(title, 700, 18, 24, 0)                                                                      \
    X(heading, 700, 14, 20, 0)                                                                    \
    X(body, 500, 14, 21, 0)                                                                       \
    X(bodySm, 500, 13, 19, 0)                                                                     \
    X(labelStrong, 700, 13.5, 18, 0)                                                              \
    X(label, 600, 13.5, 18, 0)                                                                    \
    X(captionStrong, 700, 12, 16, 0)                                                              \
    X(caption, 500, 12, 16, 0)                                                                    \
    X(overline, 700, 11, 16, 0.06)

namespace type {
#define KV_TEXT_STYLE(name, weight, size, line, tracking)                                         \
    inline constexpr TextStyle name{weight, size, line, tracking};
KV_TEXT_STYLES(KV_TEXT_STYLE)
#undef KV_TEXT_STYLE
} // namespace type

inline constexpr std::string_view kTextFamily = "Manrope";
inline constexpr std::string_view kMonoFamily = "JetBrains Mono";

// Times, counters and figures: JetBrains Mono (its figures are all one width), height factor 1.4.
constexpr TextStyle mono_style(double size = 11.5, int weight = 500) {
    return TextStyle{weight, size, size * 1.4, 0};
}

// Durations; with reduced motion every one is 120 ms.
struct Motion {
    bool reduced = false;
    static constexpr int kReducedMs = 120;
    constexpr int d(int ms) const { return reduced ? kReducedMs : ms; }
    constexpr int state() const { return d(120); }
    constexpr int screen() const { return d(160); }
    constexpr int favorite() const { return d(180); }
    constexpr int dialog() const { return d(220); }
    constexpr int album() const { return d(240); }
    constexpr int sheetSettle() const { return d(240); }
};

// List density: compact lists use 40 px rows instead of 44 px.
enum class Density { comfortable, compact };
constexpr int list_row_height(Density density) { return density == Density::compact ? 40 : 44; }

// Cubic Bézier control points (x1, y1, x2, y2).
struct Curve {
    double x1, y1, x2, y2;
};
inline constexpr Curve kStandard{0.2, 0, 0, 1};
inline constexpr Curve kStandardAccelerate{0.3, 0, 1, 1};
inline constexpr Curve kOvershoot{0.34, 1.32, 0.64, 1.0};

// Icons are glyphs of the Phosphor font in two styles: regular (outline, the default) and fill
// (active states, play and pause).
enum class IconStyle { regular, fill };
struct Glyph {
    char32_t codePoint;
    IconStyle style = IconStyle::regular;
    bool operator==(const Glyph&) const = default;
};
namespace icons {
inline constexpr Glyph play{0xE3D0, IconStyle::fill};
inline constexpr Glyph pause{0xE39E, IconStyle::fill};
inline constexpr Glyph database{0xE1DE, IconStyle::regular};
} // namespace icons

} // namespace kestova::design
