/*
 * Derives the colours of a theme: a play colour is looked up by name, its tints and shades are
 * blended into a copy of the tokens, and the tokens are mapped to ThemeData. The functions keep no
 * state and leave their input unchanged.
 */
#include "kestova/design/tokens.hpp"

#include <cmath>

namespace kestova::design {

std::optional<Argb> play_swatch(std::string_view name) {
    for (const PlaySwatch& swatch : kPlaySwatches) {
        if (swatch.name == name) return swatch.color;
    }
    return std::nullopt;
}

// Blends the four bytes separately, alpha included. From 0x00 to 0xFF at 0.15 gives 38; a `t`
// outside 0 to 1 overshoots and is clamped.
Argb lerp_argb(Argb from, Argb to, double t) {
    Argb out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double a = (from >> shift) & 0xFF;
        const double b = (to >> shift) & 0xFF;
        const long v = std::lround(a + (b - a) * t);
        out |= static_cast<Argb>(v < 0 ? 0 : v > 255 ? 255 : v) << shift;
    }
    return out;
}

ColorTokens with_play_color(const ColorTokens& colors, std::string_view name) {
    const auto p = play_swatch(name);
    // An unknown name and "coral" return the tokens untouched.
    if (!p || name == "coral") return colors;
    constexpr Argb kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
    const bool dark = colors.brightness == Brightness::dark;
    ColorTokens out = colors;
    out.play = *p;
    out.playLight = lerp_argb(*p, kWhite, 0.15);
    out.playDeep = lerp_argb(*p, kBlack, 0.12);
    out.onPlay = lerp_argb(*p, kBlack, 0.88);
    out.playText = dark ? lerp_argb(*p, kWhite, 0.15) : lerp_argb(*p, kBlack, 0.35);
    // Mixed with the background into an opaque colour rather than made translucent, so it looks
    // the same over any surface.
    out.playSoft = dark ? lerp_argb(colors.background, *p, 0.16) : lerp_argb(kWhite, *p, 0.13);
    out.playLine = dark ? lerp_argb(colors.background, *p, 0.45) : lerp_argb(kWhite, *p, 0.37);
    out.accent = kAccent;
    return out;
}

ThemeData build_kv_theme(const ColorTokens& c) {
    // Replaces the alpha byte, whatever it was: 0.2 gives 51, or 0x33.
    const auto with_alpha = [](Argb color, double alpha) {
        return (color & 0x00FFFFFF) | (static_cast<Argb>(std::lround(alpha * 255)) << 24);
    };
    ThemeData t{};
    t.brightness = c.brightness;
    t.background = c.background;
    t.hover = c.surfaceRaised;
    t.focus = with_alpha(kAccent, 0.2);
    t.primary = c.play;
    t.onPrimary = c.onPlay;
    t.secondary = kAccent;
    t.onSecondary = kOnAccent;
    t.error = c.danger;
    t.onError = c.text;
    t.surface = c.surface;
    t.onSurface = c.text;
    t.outline = c.border;
    t.outlineVariant = c.divider;
    t.textColor = c.text;
    t.iconColor = c.textMuted;
    t.divider = c.divider;
    t.tooltipFill = c.surfaceRaised;
    t.tooltipBorder = c.popupBorder;
    t.snackBarFill = c.surfaceRaised;
    t.snackBarAction = c.play;
    t.snackBarBorder = c.popupBorder;
    t.selection = with_alpha(kAccent, 0.3);
    t.cursor = kAccent;
    t.scrollBarThumb = c.borderStrong;
    t.disabledText = c.textDisabled;
    return t;
}

} // namespace kestova::design
