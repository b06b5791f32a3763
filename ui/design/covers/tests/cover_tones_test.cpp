// The palettes against the reference implementation's answers (fixture made by
// tests/fixtures/cover_tones/make_fixture.mjs), the seed of a cover's pixels, and the seed memory.
#include "kestova/covers/cover_tones.hpp"
#include "kestova/covers/material_color.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace kestova::covers;
using kestova::design::Brightness;

namespace {

nlohmann::json fixture() {
    std::ifstream in(std::string(KV_COVER_FIXTURES) + "/cover_tones.json");
    return nlohmann::json::parse(in);
}

Argb argb(const nlohmann::json& hex) { return static_cast<Argb>(std::stoul(hex.get<std::string>(), nullptr, 16)); }

// Gives eight upper-case digits with leading zeros, as the fixture's strings are compared
// character by character. The buffer holds 2 + 8 characters and the terminating zero.
std::string hex(Argb v) {
    char buf[11];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

// Expands runs of a colour into bytes in the order red, green, blue, alpha, although the colours
// are written with alpha first. One pixel of 0x80E53935 becomes E5 39 35 80.
std::vector<uint8_t> rgba(std::initializer_list<std::pair<Argb, int>> runs) {
    std::vector<uint8_t> out;
    for (const auto& [color, count] : runs) {
        for (int i = 0; i < count; ++i) {
            out.insert(out.end(), {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), uint8_t(color >> 24)});
        }
    }
    return out;
}

} // namespace

TEST(CoverTonesOracle, SchemesAndPalettesMatchTheReference) {
    const auto f = fixture();
    // A fixture with few or no seeds would make the loops pass without comparing much, so a
    // minimum is required.
    ASSERT_GE(f["seeds"].size(), 20u);
    for (const auto& entry : f["seeds"]) {
        const Argb seed = argb(entry["seed"]);
        for (const bool dark : {true, false}) {
            const auto& want = entry[dark ? "dark" : "light"];
            const std::string where = hex(seed) + (dark ? " dark " : " light ");
            const material::TonalSpotScheme s = material::tonal_spot_scheme(seed, dark);
            // The names double as keys into the fixture's scheme object, so each has to be spelled
            // as it is there.
            const std::pair<const char*, Argb> roles[] = {
                {"surfaceContainerLowest", s.surfaceContainerLowest},
                {"surfaceContainerLow", s.surfaceContainerLow},
                {"surfaceContainer", s.surfaceContainer},
                {"surfaceContainerHighest", s.surfaceContainerHighest},
                {"onSurface", s.onSurface},
                {"onSurfaceVariant", s.onSurfaceVariant},
                {"primary", s.primary},
                {"onPrimary", s.onPrimary},
                {"primaryContainer", s.primaryContainer},
                {"onPrimaryContainer", s.onPrimaryContainer}};
            for (const auto& [name, got] : roles) {
                EXPECT_EQ(hex(got), want["scheme"][name].get<std::string>()) << where << name;
            }
            const CoverTones t = CoverTones::fromSeed(seed, dark ? Brightness::dark : Brightness::light);
// The field list is a macro that applies this one to each name, used both as the member and,
// quoted, as the fixture key. A field added to the list is checked here without further code, and
// needs its entry in the fixture.
#define KV_EXPECT_TONE(name) EXPECT_EQ(hex(t.name), want["tones"][#name].get<std::string>()) << where << #name;
            KV_COVER_TONE_FIELDS(KV_EXPECT_TONE)
#undef KV_EXPECT_TONE
        }
    }
}

TEST(CoverTonesSeed, OnlyOpaquePixelsCountAndGreyFallsBack) {
    struct Case {
        const char* what;
        std::vector<uint8_t> pixels;
        std::optional<Argb> seed;
    };
    // No opaque pixel gives no seed at all, and alpha 0xFE is already not opaque. Opaque pixels
    // that are merely grey give the fallback seed instead, so the two results must stay apart.
    const Case cases[] = {
        {"no pixels", {}, std::nullopt},
        {"transparent", rgba({{0x00FF0000, 64}}), std::nullopt},
        {"semi-transparent", rgba({{0xFEFF0000, 32}, {0x8000FF00, 32}}), std::nullopt},
        {"grey", rgba({{0xFF808080, 40}, {0xFF202020, 20}, {0xFFF0F0F0, 4}}), material::kFallbackSeed},
        {"one colour", rgba({{0xFF1E88E5, 64}}), 0xFF1E88E5},
        // the translucent red does not count, however much of it there is
        {"opaque part", rgba({{0x80E53935, 400}, {0xFF00897B, 10}}), 0xFF00897B},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dominantArgb(c.pixels), c.seed) << c.what;
    }
}

TEST(CoverTonesPalette, EqualityLooksAtFourColoursAndLerpBlends) {
    const CoverTones a = CoverTones::fromSeed(0xFFE53935, Brightness::dark);
    CoverTones b = a;
    // Flipping one bit is the smallest change to a colour. Neither of these two fields takes part
    // in the comparison, so the palettes stay equal; the panel below does take part.
    b.hairline ^= 0x01;
    b.card ^= 0x01;
    EXPECT_EQ(a, b);
    // Equal palettes must have equal hashes, so the hash has to ignore the same fields as the
    // comparison.
    EXPECT_EQ(a.hash(), b.hash());
    b.panel ^= 0x01;
    EXPECT_NE(a, b);

    const CoverTones n = CoverTones::neutral(kestova::design::kDark);
    // The card is compared by itself because equality of whole palettes does not look at it. At 0
    // and 1 the blend must give the end colours exactly.
    EXPECT_EQ(CoverTones::lerp(a, n, 0.0).card, a.card);
    EXPECT_EQ(CoverTones::lerp(a, n, 1.0).card, n.card);
    const CoverTones mid = CoverTones::lerp(CoverTones::neutral(kestova::design::kLight), n, 0.5);
    // Each channel is halfway between 255 and 28, which is 141.5 and rounds up to 142, or 0x8E.
    EXPECT_EQ(hex(mid.card), "0xFF8E8E8E");  // white and 0xFF1C1C1C
}

TEST(CoverTonesPalette, NeutralFollowsTheTokensAndWatchFallsBackToIt) {
    using kestova::design::kDark;
    using kestova::design::kLight;
    const CoverTones dark = CoverTones::neutral(kDark);
    const CoverTones light = CoverTones::neutral(kLight);
    // The two themes use the surfaces the other way round: dark has the raised one as panel, light
    // has it as backdrop.
    EXPECT_EQ(dark.backdrop, kDark.surface);
    EXPECT_EQ(dark.panel, kDark.surfaceRaised);
    EXPECT_EQ(light.backdrop, kLight.surfaceRaised);
    EXPECT_EQ(light.panel, kLight.surface);
    EXPECT_EQ(dark.action, kDark.play);
    // 0.16 × 255 is 40.8, which rounds to 41, or 0x29.
    EXPECT_EQ(hex(dark.hairline), "0x29F1F1F1");  // text at alpha 0.16

    // With the first argument false, the seed is ignored even though there is one. The next line
    // has it true but no seed, and also ends in the neutral palette.
    EXPECT_EQ(watchCoverTones(false, 0xFFE53935, kDark), dark);
    EXPECT_EQ(watchCoverTones(true, std::nullopt, kLight), light);
    EXPECT_EQ(watchCoverTones(true, 0xFFE53935, kLight), CoverTones::fromSeed(0xFFE53935, Brightness::light));
}

TEST(CoverTonesMemory, KeepsTheMostRecentFourHundred) {
    SeedMemory memory;
    for (int i = 0; i < 400; ++i) memory.remember("c" + std::to_string(i), Argb(i));
    // Finding an entry also renews it, so from here "c1" is the oldest. A seed of 0 is a real
    // value and differs from "no seed".
    EXPECT_EQ(memory.find("c0"), std::optional<std::optional<Argb>>(Argb(0)));  // now the most recent
    memory.remember("c400", std::nullopt);
    EXPECT_EQ(memory.size(), 400u);
    EXPECT_FALSE(memory.find("c1"));  // the least recently used went
    EXPECT_TRUE(memory.find("c0"));
    EXPECT_TRUE(memory.find("c2"));
    // a remembered "no seed" is found as such
    EXPECT_EQ(memory.find("c400"), std::optional<std::optional<Argb>>(std::in_place, std::nullopt));
    // The lookups above renewed "c0" and "c2", which leaves "c3" as the oldest. Bringing "c1" back
    // therefore pushes out "c3", and the size stays at 400.
    memory.remember("c1", 7);
    EXPECT_EQ(memory.size(), 400u);
    EXPECT_FALSE(memory.find("c3"));
}
