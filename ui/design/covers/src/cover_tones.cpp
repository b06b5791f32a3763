/*
 * Derives the palette shown around a cover, either from a seed colour through the tonal-spot
 * scheme or from the theme's own tokens. The seed comes from dominantArgb, which reduces the
 * pixels to weighted colours and takes the best ranked one. SeedMemory keeps recent answers per
 * path in a list ordered by use, with an index into that list.
 */
#include "kestova/covers/cover_tones.hpp"

#include "kestova/covers/material_color.hpp"

#include <functional>
#include <vector>

namespace kestova::covers {

namespace {

constexpr Argb with_alpha(Argb color, double alpha) {
    return (color & 0x00FFFFFF) | (static_cast<Argb>(alpha * 255 + 0.5) << 24);
}

} // namespace

size_t CoverTones::hash() const {
    size_t h = 0;
    for (const Argb v : {backdrop, action, panel, onBackdrop}) {
        h = h * 1000003u ^ std::hash<Argb>{}(v);
    }
    return h;
}

CoverTones CoverTones::fromSeed(Argb seed, Brightness brightness) {
    const bool dark = brightness == Brightness::dark;
    const material::TonalSpotScheme s = material::tonal_spot_scheme(seed, dark);
    using design::lerp_argb;
    CoverTones t;
    if (dark) {
        t.backdrop = lerp_argb(s.surfaceContainerLow, s.primaryContainer, 0.42);
        t.onBackdrop = s.onSurface;
        t.onBackdropMuted = s.onSurfaceVariant;
        t.panel = lerp_argb(s.surfaceContainerHighest, s.primaryContainer, 0.25);
        t.onPanel = s.onSurface;
        t.hairline = with_alpha(s.onSurface, 0.18);
        t.card = lerp_argb(s.surfaceContainer, s.primaryContainer, 0.3);
        t.onCard = s.onSurface;
    } else {
        t.backdrop = s.primaryContainer;
        t.onBackdrop = s.onPrimaryContainer;
        t.onBackdropMuted = with_alpha(s.onPrimaryContainer, 0.72);
        t.panel = s.surfaceContainerLowest;
        t.onPanel = s.onSurface;
        t.hairline = with_alpha(s.onPrimaryContainer, 0.18);
        t.card = s.primaryContainer;
        t.onCard = s.onPrimaryContainer;
    }
    t.action = s.primary;
    t.onAction = s.onPrimary;
    return t;
}

CoverTones CoverTones::neutral(const design::ColorTokens& c) {
    const bool dark = c.brightness == Brightness::dark;
    CoverTones t;
    t.backdrop = dark ? c.surface : c.surfaceRaised;
    t.onBackdrop = c.text;
    t.onBackdropMuted = c.textSecondary;
    t.panel = dark ? c.surfaceRaised : c.surface;
    t.onPanel = c.text;
    t.action = c.play;
    t.onAction = c.onPlay;
    t.hairline = with_alpha(c.text, 0.16);
    t.card = c.surface;
    t.onCard = c.text;
    return t;
}

CoverTones CoverTones::lerp(const CoverTones& a, const CoverTones& b, double t) {
    CoverTones out;
#define KV_COVER_TONE_LERP(name) out.name = design::lerp_argb(a.name, b.name, t);
    KV_COVER_TONE_FIELDS(KV_COVER_TONE_LERP)
#undef KV_COVER_TONE_LERP
    return out;
}

// Without a path, or while no seed is known, the neutral palette stands in.
CoverTones watchCoverTones(bool hasPath, std::optional<Argb> seed, const design::ColorTokens& colors) {
    if (hasPath && seed) return CoverTones::fromSeed(*seed, colors.brightness);
    return CoverTones::neutral(colors);
}

std::optional<Argb> dominantArgb(std::span<const uint8_t> rgba) {
    std::vector<Argb> pixels;
    pixels.reserve(rgba.size() / 4);
    // Steps over whole RGBA quadruples; a cut-off tail is ignored. Pixels that are not fully
    // opaque do not vote, and an image with none left has no seed.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        if (rgba[i + 3] != 255) continue;
        pixels.push_back(0xFF000000u | (Argb{rgba[i]} << 16) | (Argb{rgba[i + 1]} << 8) | rgba[i + 2]);
    }
    if (pixels.empty()) return std::nullopt;
    const auto colors = material::quantize_celebi(pixels, 128);
    // front() relies on score answering at least the fallback colour.
    return material::score(colors).front();
}

// The outer optional is empty for a path not in memory, the inner one for a path remembered
// without a seed. A hit moves the entry to the front; splice keeps the iterators in the index
// valid.
std::optional<std::optional<Argb>> SeedMemory::find(const std::string& path) {
    const auto it = index_.find(path);
    if (it == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->second;
}

void SeedMemory::remember(const std::string& path, std::optional<Argb> seed) {
    if (const auto it = index_.find(path); it != index_.end()) {
        it->second->second = seed;
        order_.splice(order_.begin(), order_, it->second);
        return;
    }
    order_.emplace_front(path, seed);
    index_[path] = order_.begin();
    while (order_.size() > capacity_) {
        // The index entry goes first, since its key is read from the list node that pop_back
        // destroys.
        index_.erase(order_.back().first);
        order_.pop_back();
    }
}

} // namespace kestova::covers
