#pragma once
// Cover tones in plain C++: the ten-colour palette a view takes from a cover, the seed colour of a
// cover's pixels, and the memory of seeds per cover path. No Qt; any thread, except SeedMemory,
// which its owner guards.
#include "kestova/design/tokens.hpp"

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

namespace kestova::covers {

using design::Argb;
using design::Brightness;

#define KV_COVER_TONE_FIELDS(X)                                                                   \
    X(backdrop) X(onBackdrop) X(onBackdropMuted) X(panel) X(onPanel) X(action) X(onAction)       \
        X(hairline) X(card) X(onCard)

struct CoverTones {
#define KV_COVER_TONE_FIELD(name) Argb name = 0;
    KV_COVER_TONE_FIELDS(KV_COVER_TONE_FIELD)
#undef KV_COVER_TONE_FIELD

    // Two palettes are the same when backdrop, action, panel and onBackdrop agree; the other six
    // follow from those in practice and are not compared (nor hashed).
    bool operator==(const CoverTones& o) const {
        return backdrop == o.backdrop && action == o.action && panel == o.panel &&
               onBackdrop == o.onBackdrop;
    }
    size_t hash() const;

    // The palette of a seed colour: the tonal-spot scheme of the seed for the brightness at
    // standard contrast, mapped onto the ten roles.
    static CoverTones fromSeed(Argb seed, Brightness brightness);
    // The palette of a view without a cover seed, from the colour tokens.
    static CoverTones neutral(const design::ColorTokens& colors);
    // Channel-wise blend of all ten colours, t in [0, 1].
    static CoverTones lerp(const CoverTones& a, const CoverTones& b, double t);
};

// watchCoverTones: a cover's seed gives its palette; no path, no seed yet or none at all give the
// neutral one.
CoverTones watchCoverTones(bool hasPath, std::optional<Argb> seed, const design::ColorTokens& colors);

// The seed colour of a cover from its pixels (8-bit RGBA, row after row): only fully opaque pixels
// count; none when there are none. Otherwise the best-scored colour of at most 128 quantised ones,
// or the fallback 0xFF4285F4 when no colour is colourful enough (a grey cover).
std::optional<Argb> dominantArgb(std::span<const uint8_t> rgba);

// Seeds per cover path, most recently used first, at most `capacity` entries: remembering one more
// forgets the least recently used. A remembered "no seed" is an answer like any other.
class SeedMemory {
public:
    static constexpr size_t kCapacity = 400;
    explicit SeedMemory(size_t capacity = kCapacity) : capacity_(capacity) {}

    // The remembered answer, made the most recent; nullopt when the path is not remembered.
    std::optional<std::optional<Argb>> find(const std::string& path);
    void remember(const std::string& path, std::optional<Argb> seed);
    size_t size() const { return order_.size(); }

private:
    using Entry = std::pair<std::string, std::optional<Argb>>;
    size_t capacity_;
    std::list<Entry> order_;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

} // namespace kestova::covers
