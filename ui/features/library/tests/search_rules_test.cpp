// The folding, word test, title score and top result of the search page's data.
#include <gtest/gtest.h>

#include "kestova/library/search_data.hpp"

// Checks the search page's rules from the bottom up: fold on single strings, matchesWords on name
// and query pairs, then titleScore and the ranked data that build_search_data makes from hits and
// library groups. The first two tests run tables whose failures name the case's input; the last
// builds small results by hand. The QString printer stands in the global namespace because
// GoogleTest finds PrintTo through the argument's own namespace.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kestova::library {
namespace {

// Folding lowers case and strips accents only for some letters: "Łódź" gives "łodź", so ó changes
// while ł and ź stay. Spaces and punctuation survive untouched.
TEST(SearchFold, TableLettersOnly) {
    const struct {
        QString in, out;
    } cases[] = {
        {"ÉLAN Œuvre", "elan oeuvre"}, {"Ærø", "aerø"},           {"Straße", "straße"},
        {"Café Noir!", "cafe noir!"},  {"  Ça  va ", "  ca  va "}, {"ÀÁÂÄÃÅ ÿýÑ", "aaaaaa yyn"},
        {"Łódź", "łodź"},              {"Москва", "москва"},      {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fold(c.in), c.out) << c.in.toStdString();
}

// Query words may come in any order, and two may match the same name word, as "qu que" does with
// "Queen".
TEST(SearchWords, EveryQueryWordStartsANameWord) {
    const struct {
        QString text, query;
        bool match;
    } cases[] = {
        {"The Rolling Stones", "roll st", true},
        {"The Rolling Stones", "st roll", true},
        {"The Rolling Stones", "olling", false},
        {"AC/DC", "dc", true},
        {"Beyoncé", "beyonce", true},
        {"Mötley Crüe", "motley crue", true},
        {"Queen", "qu que", true},
        {"Ørn", "rn", true},      // ø is not a word letter: it separates
        {"Ørn", "orn", false},
        {"Queen", "!!!", false},  // no query word: no group at all
        {"Queen", "   ", false},
        {"", "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesWords(c.text, c.query), c.match) << c.text.toStdString() << " / " << c.query.toStdString();
}

api::SearchHit hit(int64_t id, const char* title, api::SearchSection section) {
    api::SearchHit h;
    h.item.id = id;
    h.item.title = title;
    h.section = section;
    return h;
}

TEST(SearchRank, TitleScoreOrderAndTopResult) {
    EXPECT_EQ(titleScore("Café", "cafe"), 3);
    EXPECT_EQ(titleScore("Café de Flore", "cafe"), 2);
    EXPECT_EQ(titleScore("Le Café", "cafe"), 1);
    // Outer spaces don't cost the exact score, although fold itself keeps them.
    EXPECT_EQ(titleScore("  Intro  ", "intro"), 3);

    using S = api::SearchSection;
    api::SearchResults r;
    r.hits = {hit(1, "Le Café", S::music), hit(2, "Café", S::cinema), hit(3, "Café de Flore", S::music),
              hit(4, "Café", S::music), hit(5, "Cafe society", S::focus)};
    api::LibraryGroup album, other, artist;
    album.name = "Café Tacvba";
    other.name = "Blue";
    artist.name = "Café Quijano";
    const SearchData d = build_search_data("cafe", r, {album, other}, {artist});
    ASSERT_EQ(d.music.size(), 3u);
    EXPECT_EQ(d.music[0].item.id, 4);  // exact, then prefix, then the rest; ties keep the core's order
    EXPECT_EQ(d.music[1].item.id, 3);
    EXPECT_EQ(d.music[2].item.id, 1);
    ASSERT_EQ(d.albums.size(), 1u);
    EXPECT_EQ(d.artists.size(), 1u);
    // Three music hits, one album and one artist; "Blue" has no word starting with "cafe" and
    // drops out.
    EXPECT_EQ(d.musicCount(), 5);
    // The five above plus one cinema and one focus hit.
    EXPECT_EQ(d.total(), 7);
    ASSERT_TRUE(d.best());
    EXPECT_EQ(d.best()->item.id, 4) << "a music hit wins over an equal cinema hit";

    // "Film" doesn't match "zzz", yet the hit stays and becomes the top result: titles rank hits,
    // they don't filter them.
    const SearchData onlyCinema = build_search_data("zzz", api::SearchResults{{hit(9, "Film", S::cinema)}, 1}, {}, {});
    ASSERT_TRUE(onlyCinema.best());
    EXPECT_EQ(onlyCinema.best()->item.id, 9);
    EXPECT_FALSE(SearchData{}.best());
    EXPECT_TRUE(SearchData{}.isEmpty());
    // A query without word characters matches no group, rather than every one.
    EXPECT_TRUE(build_search_data("!!!", {}, {album, other}, {artist}).albums.empty());
}

}  // namespace
}  // namespace kestova::library
