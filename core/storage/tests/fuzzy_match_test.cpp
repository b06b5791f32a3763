/*
 * Pins down fuzzy title search from the bottom up: splitting text into folded tokens, bounded edit
 * distance, the score of one row, the order of hits, ranking over many rows, and finally search
 * through a SQLite database. The fast code is checked against slow, direct versions of the same
 * rules (reference_osa and reference_score) on random input, and against tables of fixed examples.
 * Ranking tests build their expected lists by scoring each row with FuzzyQuery::score, sorting
 * with fuzzy_hit_before and cutting to the limit, so they rely on the score and order tests
 * holding. The random engines have fixed seeds, so a failing round comes back when the same build
 * is run again. The last two tests need real connections, because they check when kept rows are
 * reloaded.
 */
#include "kestova/storage/fuzzy_match.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kestova/common/text.hpp"
#include "kestova/storage/database.hpp"
#include "kestova/storage/media_fuzzy.hpp"
#include "kestova/storage/media_store.hpp"
#include "temp_folder.hpp"

namespace {

using kestova::storage::bounded_osa_distance;
using kestova::storage::fuzzy_hit_before;
using kestova::storage::FuzzyHit;
using kestova::storage::FuzzyQuery;
using kestova::storage::FuzzyRows;
using kestova::storage::rank_fuzzy_rows;
using kestova::storage::tokenize_for_fuzzy;

std::string utf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) kestova::text::append_utf8(out, c);
    return out;
}

// Tokens are UTF-32 inside the matcher; converting them back to UTF-8 lets the case tables use
// ordinary string literals and lets failures print readable text.
std::vector<std::string> tokens_utf8(std::string_view text) {
    std::vector<std::string> out;
    for (const auto& t : tokenize_for_fuzzy(text)) out.push_back(utf8(t));
    return out;
}

TEST(TokenizeForFuzzy, FoldsLowerCasesAndSplits) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    // Folding strips accents from Latin letters but keeps letters such as æ, ð, ø, þ and ß, which
    // are only lower-cased. The signs × and ÷ sit among the accented letters in Unicode yet must
    // separate tokens. Lower-casing İ gives i plus U+0307, and that mark stays in the token,
    // whereas a U+0301 written after a letter in the text is dropped.
    const std::vector<Case> cases = {
        {"Beyoncé – Déjà Vu (Live)", {"beyonce", "deja", "vu", "live"}},
        {"Æon Flux", {"æon", "flux"}},
        {"Straße", {"straße"}},
        {"5×5", {"5", "5"}},
        {"7÷8", {"7", "8"}},
        {"ÀÁÂÃÄÅÇÈÌÑÒÙÝàåçëïñöüýÿ", {"aaaaaaceinouyaaceinouyy"}},
        {"ÆÐØÞ æðøþ", {"æðøþ", "æðøþ"}},
        {"x² ª µ ¼", {"x²", "ª", "µ", "¼"}},
        {"Привет, МИР", {"привет", "мир"}},
        {"東京 Love", {"東京", "love"}},
        {"İstanbul", {"i\u0307stanbul"}},
        // The decomposed spelling of an accent tokenizes like the composed one.
        {"Cafe\u0301 De\u0301ja\u0300", {"cafe", "deja"}},
        {"don't stop-me now!!", {"don", "t", "stop", "me", "now"}},
        {"la la  la", {"la", "la", "la"}},
        {"AC/DC 1984", {"ac", "dc", "1984"}},
        // Malformed UTF-8 separates tokens and loses nothing around it.
        {"ab\xFF" "cd", {"ab", "cd"}},
        {"ab\xC3", {"ab"}},
        {"x\xC0\xAFy", {"x", "y"}},         // overlong "/"
        {"x\xED\xA0\x80y", {"x", "y"}},     // a surrogate
        {"caf\xC3\xA9", {"cafe"}},
        {"", {}},
        {" ... !? ", {}},
    };
    // EXPECT rather than ASSERT, so one wrong case does not hide the ones after it.
    for (const auto& c : cases) EXPECT_EQ(tokens_utf8(c.text), c.tokens) << c.text;
}

TEST(TokenizeForFuzzy, ManyDistinctCharacters) {
    // More distinct characters than any per-thread lookup could keep, Latin ones in between.
    std::u32string text, expected;
    // The range runs from U+4E00 to U+750F, all letters of one script block, so nothing in the
    // text separates tokens and the whole string must come back as a single token of 20,000 code
    // points.
    for (char32_t c = 0x4E00; c < 0x4E00 + 10000; ++c) {
        text += c;
        text += (c % 2 == 0) ? U'\u00C9' : U'\u00DE';  // É folds to e; Þ lower-cases to þ
        expected += c;
        expected += (c % 2 == 0) ? U'e' : U'\u00FE';
    }
    const auto tokens = tokenize_for_fuzzy(utf8(text));
    // Must stop the test on failure, since the next line reads tokens[0].
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_TRUE(tokens[0] == expected);
}

// Plain optimal string alignment over the whole table, without bounds or shortcuts.
std::size_t reference_osa(std::u32string_view a, std::u32string_view b) {
    // d[i][j] is the distance between the first i symbols of a and the first j of b; the extra row
    // and column stand for the empty prefix, so empty inputs need no special case.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // Reaching the empty string from i symbols takes i deletions; the loop after it does the same
    // for j insertions.
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The cheapest of a deletion, an insertion, and a substitution that is free when the
            // symbols are equal.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // A swap of two neighbours costs one edit on top of the cell two back in both
            // directions. For "love" and "lvoe" at i = 3, j = 3 the pairs "ov" and "vo" cross, so
            // the cell becomes d[1][1] + 1 = 1, and the final equal "e" keeps it at 1. The tests
            // on i and j keep the look-back inside both strings.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

TEST(BoundedOsaDistance, Examples) {
    struct Case {
        std::u32string a, b;
        std::size_t bound;
        std::optional<std::size_t> distance;
    };
    // The bound only decides whether there is an answer; the answer is the true distance, so
    // "beatls" and "beatles" give 1 under a bound of 2. For "a" and "abcd" the lengths alone
    // differ by 3, which rules out a bound of 2 but not one of 3. "abcdef" and "badcfe" differ by
    // three separate swaps.
    const std::vector<Case> cases = {
        {U"love", U"lvoe", 1, 1},
        {U"love", U"olve", 1, 1},
        {U"beatls", U"beatles", 2, 1},
        {U"abc", U"abc", 0, 0},
        {U"abc", U"abd", 0, std::nullopt},
        {U"ca", U"abc", 3, 3},  // no symbol is edited twice: not 2
        {U"a", U"abcd", 2, std::nullopt},
        {U"a", U"abcd", 3, 3},
        {U"", U"ab", 2, 2},
        {U"abcdef", U"badcfe", 3, 3},
        {U"kitten", U"sitting", 3, 3},
        {U"kitten", U"sitting", 2, std::nullopt},
        {U"straße", U"strasse", 2, 2},
        // Tokens longer than the rows kept on the stack.
        {U"supercalifragilisticexpialidocious-and-more", U"supercalifragilisticexpialidocoius-and-more", 2, 1},
        {U"supercalifragilisticexpialidocious-and-more", U"supercalifragilisticexpialidocious-and-mor", 0,
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bounded_osa_distance(c.a, c.b, c.bound), c.distance)
            << utf8(c.a) << " / " << utf8(c.b) << " bound " << c.bound;
}

TEST(BoundedOsaDistance, AgreesWithTheFullTable) {
    std::mt19937 rng(7);
    // Length 0 is included, so empty words on either side, or both, take part.
    std::uniform_int_distribution<int> length(0, 7);
    // Three symbols over at most seven positions make equal runs and crossed neighbours frequent,
    // which long random words over a full alphabet would seldom produce.
    std::uniform_int_distribution<int> symbol(0, 2);
    auto word = [&] {
        std::u32string w(static_cast<std::size_t>(length(rng)), U'a');
        for (auto& c : w) c = U'a' + symbol(rng);
        return w;
    };
    for (int round = 0; round < 20000; ++round) {
        const auto a = word();
        const auto b = word();
        // Cycles through bounds 0 to 4, giving each 4,000 pairs, so both outcomes below are
        // reached.
        const std::size_t bound = static_cast<std::size_t>(round % 5);
        const std::size_t expected = reference_osa(a, b);
        const auto got = bounded_osa_distance(a, b, bound);
        // A distance equal to the bound still counts as within it. A distance of 2 must be
        // returned under bound 2 and must be nullopt under bound 1, never a clipped value.
        if (expected <= bound) {
            ASSERT_EQ(got, expected) << utf8(a) << " / " << utf8(b) << " bound " << bound;
        } else {
            ASSERT_FALSE(got.has_value()) << utf8(a) << " / " << utf8(b) << " bound " << bound;
        }
    }
}

TEST(FuzzyQuery, ScoresRows) {
    const std::string beatles = "Beatles For Sale The Beatles Beatles For Sale";
    struct Case {
        std::string query, haystack;
        std::optional<uint64_t> score;
    };
    // Each query word takes its cheapest offer from the row and the costs add up: "beatls sael"
    // pays 1 for "beatles" and 1 for "sale". An exact prefix is free, and a near-miss prefix costs
    // its edits plus one: "beatlx" is one edit from "beatle", the first six symbols of
    // "beatlesque", so it scores 2. Zero is the best score, while nullopt means the row is no
    // match at all.
    const std::vector<Case> cases = {
        {"beat", beatles, 0},
        {"be", beatles, 0},
        {"bx", beatles, std::nullopt},
        {"beatls", beatles, 1},
        {"beatls sael", beatles, 2},
        {"BEATLES for", beatles, 0},
        {"beatles zzzz", beatles, std::nullopt},  // one word without an offer drops the row
        {"love", "lvoe", 1},
        {"love", "olve", 1},
        {"love", "lvoe love", 0},                 // the cheapest offer wins, wherever it is
        {"love", "lovx lvoe", 1},
        {"lv", "love", std::nullopt},             // two symbols allow no edit
        {"lov", "lxvely", 2},                     // only the prefix offer: 1 + 1
        {"beatlx", "beatlesque", 2},
        {"cafe", "Café del Mar", 0},
        {"café", "CAFE", 0},
        {"deja vu", "Beyoncé Déjà Vu (Live)", 0},
        {"dejà", "De\u0301ja\u0300 vu", 0},
        {"straße", "Strasse", 2},                 // ß is not folded: two edits
        {"2046", "2046 Wong", 0},
        {"la la", "la", 0},
        {"a b c d e f g h zzzzz", "a b c d e f g h", 0},  // the ninth word is not used
        {"love", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FuzzyQuery(c.query).score(c.haystack), c.score)
            << c.query << " ~ " << c.haystack;
}

TEST(FuzzyQuery, WithoutWordsMatchesNothing) {
    // The cases cover no text, blanks, ASCII and non-ASCII punctuation, and the × sign, none of
    // which yields a token.
    for (const std::string query : {"", "   ", "!?-–…", "(×)"}) {
        const FuzzyQuery q(query);
        EXPECT_TRUE(q.empty()) << query;
        // A sum over no words would be 0, the best possible score, so an empty query needs its own
        // rule or it would match every row perfectly.
        EXPECT_EQ(q.score("Anything at all"), std::nullopt) << query;
    }
    EXPECT_FALSE(FuzzyQuery("x").empty());
}

// The rule itself, with the full-table distance and no shortcuts.
std::optional<uint64_t> reference_score(std::string_view query, std::string_view haystack) {
    auto qs = tokenize_for_fuzzy(query);
    // Words beyond the limit are dropped before scoring, so they can neither add cost nor rule a
    // row out.
    if (qs.size() > FuzzyQuery::kMaxTokens) qs.resize(FuzzyQuery::kMaxTokens);
    if (qs.empty()) return std::nullopt;
    const auto hs = tokenize_for_fuzzy(haystack);
    uint64_t total = 0;
    for (const auto& q : qs) {
        const std::size_t n = q.size();
        // Lengths are counted in code points, not bytes: one or two symbols allow no edit, three
        // to five allow one, six or more allow two. "straße" has six, so it may be two edits away
        // from "strasse".
        const std::size_t allowed = n < 3 ? 0 : n < 6 ? 1 : 2;
        std::optional<uint64_t> cost;
        for (const auto& h : hs) {
            // Covers equality as well as a true prefix. No offer can be cheaper than 0, so the
            // remaining row words need no look.
            if (h.size() >= n && h.compare(0, n, q) == 0) {
                cost = 0;
                break;
            }
            if (const auto d = reference_osa(q, h); d <= allowed) cost = std::min(cost.value_or(d), d);
            // Only a longer row word has a prefix that differs from the whole word. The limit
            // applies to the edits alone and the extra 1 comes afterwards, so a cost can exceed
            // the allowance: "lov" against "lxvely" is one edit from "lxv", within its limit of 1,
            // and costs 2.
            if (n < h.size()) {
                if (const auto d = reference_osa(q, h.substr(0, n)); d <= allowed)
                    cost = std::min(cost.value_or(d + 1), d + 1);
            }
        }
        // Every query word has to find an offer; one without any drops the whole row, however well
        // the others match.
        if (!cost) return std::nullopt;
        total += *cost;
    }
    return total;
}

TEST(FuzzyQuery, AgreesWithThePlainRule) {
    // Few symbols, so that near misses, transpositions and prefixes are common; one alphabet keeps
    // rows all ASCII, the other mixes in accents, a letter that does not fold and a separator.
    const std::vector<std::vector<std::string>> alphabets = {
        {"a", "b", "c", "A", "1", "-"},
        {"a", "b", "c", "é", "E", "ß", "1"},
    };
    std::mt19937 rng(11);
    for (const auto& symbols : alphabets) {
        std::uniform_int_distribution<std::size_t> pick(0, symbols.size() - 1);
        // Symbols are strings, since some take more than one byte in UTF-8. With "-" in the
        // alphabet a generated word may split into several tokens or hold none, so queries without
        // tokens can arise too, and both sides must then answer nullopt.
        auto text = [&](int words, int longest) {
            std::uniform_int_distribution<int> length(1, longest);
            std::string out;
            for (int w = 0; w < words; ++w) {
                if (w > 0) out += ' ';
                for (int k = length(rng); k > 0; --k) out += symbols[pick(rng)];
            }
            return out;
        };
        std::uniform_int_distribution<int> query_words(1, 3);
        std::uniform_int_distribution<int> row_words(1, 6);
        for (int round = 0; round < 5000; ++round) {
            const std::string query = text(query_words(rng), 8);
            // Row words run to 10 symbols against 8 for query words, so that prefix offers come up
            // even for the longest queries.
            const std::string row = text(row_words(rng), 10);
            ASSERT_EQ(FuzzyQuery(query).score(row), reference_score(query, row))
                << query << " ~ " << row;
        }
    }
}

TEST(FuzzyQuery, ScoresAlikeOnManyThreads) {
    // One const query is shared by all the threads, so score must not depend on unguarded state
    // that another call changes.
    const FuzzyQuery query("beatls sael");
    const std::vector<std::string> rows = {
        "Beatles For Sale The Beatles", "Déjà Vu Beyoncé", "Sael Beatle", "Ὀδύσσεια Beatles Sale",
        "Cafe\u0301 Beatles Sael", "nothing here at all", "BEATLES SALE", "beat sale",
    };
    // Computed on this thread before the others start, which gives the serial answers to compare
    // with.
    std::vector<std::optional<uint64_t>> expected;
    for (const auto& row : rows) expected.push_back(query.score(row));

    std::vector<std::thread> threads;
    // One slot per thread, sized before any thread starts: each thread writes only its own element
    // and the vector does not reallocate, so no lock is needed.
    std::vector<int> mismatches(4, 0);
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        // t is captured by value because the loop changes it while the threads run; the rest is
        // captured by reference and stays alive until the joins below. Starting each thread at row
        // t makes them work on different texts at the same time.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2000; ++round)
                for (std::size_t r = 0; r < rows.size(); ++r)
                    if (query.score(rows[(r + t) % rows.size()]) != expected[(r + t) % rows.size()])
                        ++mismatches[t];
        });
    }
    // Joining comes first, so the counts are final when read and no thread outlives the locals it
    // refers to.
    for (auto& thread : threads) thread.join();
    for (std::size_t t = 0; t < mismatches.size(); ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

TEST(FuzzyHitOrder, IsTotalAndBestFirst) {
    // The keys are score, then title compared byte by byte, then id. "Zebra" comes before "apple"
    // because upper-case ASCII has the smaller codes, and "Aardvark" comes late because its score
    // is worse.
    const std::vector<FuzzyHit> expected = {
        {"Zebra", 0, 9},
        {"apple", 0, 2},
        {"apple", 0, 4},
        {"Été", 0, 1},  // U+00C9 sorts after every ASCII byte
        {"Aardvark", 1, 3},
        {"Aardvark", 7, 0},
    };
    std::vector<FuzzyHit> hits = expected;
    std::mt19937 rng(3);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(hits.begin(), hits.end(), rng);
        std::sort(hits.begin(), hits.end(), fuzzy_hit_before);
        for (std::size_t k = 0; k < hits.size(); ++k) {
            EXPECT_EQ(hits[k].title, expected[k].title) << k;
            EXPECT_EQ(hits[k].score, expected[k].score) << k;
            EXPECT_EQ(hits[k].media_id, expected[k].media_id) << k;
        }
    }
    // std::sort needs a strict order, in which no element comes before itself; a comparison that
    // answered true for equal hits would make the sort undefined.
    for (const auto& h : expected) EXPECT_FALSE(fuzzy_hit_before(h, h)) << h.title;
}

// Many rows with few distinct titles, so that scores and titles tie often and the order rests on
// every key; ids are shuffled so that row order and id order differ.
TEST(RankFuzzyRows, AnyNumberOfThreadsGivesTheSerialOrder) {
    const std::vector<std::string> titles = {"Love Song", "love song", "Lvoe", "Glove", "Été", "Zebra", "lov", "olve x"};
    const std::vector<std::string> others = {"", "Beatles", "lovely", "Cafe\u0301", "nothing"};
    std::mt19937 rng(5);
    std::vector<int64_t> ids(30000);
    // The ids are distinct and run from -1000 to 88997, so negative ids and gaps are covered as
    // well.
    for (std::size_t k = 0; k < ids.size(); ++k) ids[k] = static_cast<int64_t>(k) * 3 - 1000;
    std::shuffle(ids.begin(), ids.end(), rng);
    FuzzyRows rows;
    std::vector<std::pair<int64_t, std::string>> plain;  // id, haystack
    std::vector<std::string> row_titles;
    for (const int64_t id : ids) {
        const std::string& title = titles[rng() % titles.size()];
        const std::string& artist = others[rng() % others.size()];
        const std::string& album = others[rng() % others.size()];
        rows.add(id, title, artist, album);
        // The three texts are joined by spaces, so words of neighbouring fields do not run
        // together. An empty field only leaves an extra space, which adds no token.
        plain.emplace_back(id, title + " " + artist + " " + album);
        row_titles.push_back(title);
    }
    ASSERT_EQ(rows.size(), ids.size());

    struct Case {
        std::string query;
        std::size_t limit, threads;
    };
    // Limits below the thread count matter: with limit 1 and 5 threads, each thread may have its
    // own best hit, and merging must still pick the one that is best overall.
    const std::vector<Case> cases = {
        {"love", 200, 1}, {"love", 200, 3}, {"love", 200, 8}, {"lvoe", 1, 5}, {"lvoe song", 7, 4},
        {"love", 1000000, 6},  // every hit, more than any thread keeps before trimming
        {"beatles", 50, 16}, {"zzzz", 10, 4}, {"cafe", 3, 2},
    };
    for (const auto& c : cases) {
        const FuzzyQuery q(c.query);
        std::vector<FuzzyHit> expected;
        // Scores every row one by one on this thread; cutting to the limit only after the full
        // sort makes this the exact answer the threaded ranking must reproduce.
        for (std::size_t k = 0; k < plain.size(); ++k)
            if (const auto score = q.score(plain[k].second)) expected.push_back({row_titles[k], *score, plain[k].first});
        std::sort(expected.begin(), expected.end(), fuzzy_hit_before);
        if (expected.size() > c.limit) expected.resize(c.limit);

        const auto got = rank_fuzzy_rows(q, rows, c.limit, c.threads);
        ASSERT_EQ(got.size(), expected.size()) << c.query << " threads " << c.threads;
        for (std::size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k].media_id, expected[k].media_id) << c.query << " threads " << c.threads << " at " << k;
            ASSERT_EQ(got[k].score, expected[k].score) << c.query << " at " << k;
            ASSERT_EQ(got[k].title, expected[k].title) << c.query << " at " << k;
        }
    }
    // A limit of 0 and an empty set of rows both give an empty result, even when several threads
    // are asked for.
    EXPECT_TRUE(rank_fuzzy_rows(FuzzyQuery("love"), rows, 0, 4).empty());
    EXPECT_TRUE(rank_fuzzy_rows(FuzzyQuery("love"), FuzzyRows(), 10, 4).empty());
}

// Rows given new texts in place, rows added in the middle of the ids (the rows after them move),
// rows added at the end and rows taken out: the ranking answers as the plain rule does on the
// texts the rows hold now, whether it looks at the candidates of a rare word or at every row.
TEST(RankFuzzyRows, ChangedRowsAnswerAsTheirTextsNow) {
    const std::vector<std::string> words = {"love", "song", "night", "blue", "heart", "road", "dance", "fire"};
    std::mt19937 rng(9);
    FuzzyRows rows;
    std::map<int64_t, std::array<std::string, 3>> now;  // id: title, artist, album
    // Applies one change to the rows and to the plain map in step. The rows must take the strings
    // first, because the last line moves them into the map.
    auto put = [&](int64_t id, std::string title, std::string artist, std::string album, bool first) {
        if (first) {
            rows.add(id, title, artist, album);
        } else {
            rows.set(id, title, artist, album);
        }
        now[id] = {std::move(title), std::move(artist), std::move(album)};
    };
    // Adds 3,000 rows with even ids in rising order, which leaves the odd ids free for an
    // insertion in the middle. Only the 120 ids divisible by 50 carry "Beatles For Sale", so its
    // words are rare while "Band" is in every row.
    for (int64_t id = 2; id <= 6000; id += 2)
        put(id, words[rng() % words.size()] + " " + words[rng() % words.size()], "Band " + std::to_string(id % 7),
            id % 50 == 0 ? "Beatles For Sale" : "Album", true);
    put(10, "Beatles Again", "The Beatles", "Help", false);  // in place, a rare word
    put(100, "Plain Now", "Band 2", "Album", false);         // its rare album word goes
    put(7, "Beatles In Between", "", "", false);             // between two ids: the rows after it move
    put(9001, "Sale Of The Century", "Beatles", "", false);  // after the last
    // Row 200 held one of the rare albums, so a stale entry for it would show up in the "beatles
    // sael" answers.
    rows.remove(200);
    now.erase(200);
    put(400, "Love Song", "Band 1", "Album", false);
    rows.remove(400);  // set, then taken out
    now.erase(400);
    // Two ids were new (7 and 9001) and two were removed (200 and 400), so the count is back at
    // 3,000.
    ASSERT_EQ(rows.size(), now.size());
    // Rare words, a word that only row 100's new title has ("plain"), and very common ones
    // ("band", "love song") are all asked for.
    for (const std::string query : {"beatels", "beatles sael", "sael", "plain", "love song", "centruy", "band"}) {
        const FuzzyQuery q(query);
        std::vector<FuzzyHit> expected;
        for (const auto& [id, t] : now)
            if (const auto score = q.score(t[0] + " " + t[1] + " " + t[2])) expected.push_back({t[0], *score, id});
        std::sort(expected.begin(), expected.end(), fuzzy_hit_before);
        if (expected.size() > 200) expected.resize(200);
        // The same expected list must come out with one thread and with four.
        for (const std::size_t threads : {1, 4}) {
            const auto got = rank_fuzzy_rows(q, rows, 200, threads);
            ASSERT_EQ(got.size(), expected.size()) << query;
            for (std::size_t k = 0; k < got.size(); ++k) {
                ASSERT_EQ(got[k].media_id, expected[k].media_id) << query << " at " << k;
                ASSERT_EQ(got[k].score, expected[k].score) << query << " at " << k;
            }
        }
    }
}

// The answers of a library-like set of rows (accents, decomposed letters, other scripts, words
// shared by titles, artists and albums) to a table of queries, as the matcher gave them when it
// tokenized every row for every query: the first hits with their scores, and the number of hits.
TEST(RankFuzzyRows, AnswersAsBeforeOnALibrary) {
    const std::vector<std::array<const char*, 3>> named = {
        {"Beatles For Sale", "The Beatles", "Beatles For Sale"}, {"Come Together", "The Beatles", "Abbey Road"},
        {"Déjà Vu", "Crosby, Stills & Nash", "Déjà Vu"},        {"Imagine", "John Lennon", "Imagine"},
        {"Sunrise", "", "Café del Mar"},                          {"Cafe\u0301 Noir", "Naïve", ""},
        {"Naïve", "The Kooks", "Inside In/Inside Out"},           {"Ace of Spades", "Motörhead", "Ace of Spades"},
        {"Straße", "Rammstein", "Rosenrot"},                      {"İstanbul", "They Might Be Giants", "Flood"},
        {"Hoppípolla", "Sigur Rós", "Takk..."},                   {"Ὀδύσσεια", "Vangelis", "Odyssey"},
    };
    const std::vector<std::string> words = {"love", "song", "night", "blue", "heart", "road", "sale", "beat", "dance",
                                            "fire", "rain", "moon", "café", "déjà", "naïve", "strasse", "lovely",
                                            "glove", "abbey", "lennon", "beatle", "together", "sunrise", "vu"};
    // The generated phrases, and with them every expected string below, depend on this seed, on
    // the word list and on the number and order of rng() draws; changing any of these means
    // working out the table again.
    std::mt19937 rng(17);
    auto phrase = [&](int most) {
        std::string out;
        for (int k = 1 + static_cast<int>(rng() % most); k > 0; --k) out += (out.empty() ? "" : " ") + words[rng() % words.size()];
        return out;
    };
    FuzzyRows rows;
    int64_t id = 0;
    // Each round adds 24 rows, the 12 named ones first, so a named row returns every 24 ids:
    // "Beatles For Sale" has ids 1, 25, 49 and so on. In total there are 12,000 rows, and a query
    // that only one named row matches has 500 hits.
    for (int round = 0; round < 500; ++round) {
        for (const auto& n : named) rows.add(++id, n[0], n[1], n[2]);
        for (int k = 0; k < 12; ++k) rows.add(++id, phrase(4), rng() % 3 ? phrase(2) : "", rng() % 2 ? phrase(3) : "");
    }
    // The number of hits, the first ones with their scores, and a digest of every hit in order.
    auto answer = [&](const std::string& query) {
        // The limit is far above the number of rows, so the size of the result is the full count
        // of hits.
        const auto all = rank_fuzzy_rows(FuzzyQuery(query), rows, 1000000, 4);
        std::string out = std::to_string(all.size()) + ":";
        uint64_t digest = 1469598103934665603ull;
        for (std::size_t k = 0; k < all.size(); ++k) {
            if (k < 6) out += " " + std::to_string(all[k].media_id) + "/" + std::to_string(all[k].score);
            // Multiplying after each hit makes the digest depend on order as well as content, so a
            // swap beyond the six printed hits still shows. The arithmetic is unsigned and wraps
            // around by definition.
            digest = (digest ^ static_cast<uint64_t>(all[k].media_id * 4 + static_cast<int64_t>(all[k].score))) * 1099511628211ull;
        }
        return out + " #" + std::to_string(digest % 1000000007);
    };
    // Each string reads count, then id/score for up to six hits, then the digest. "istanbul
    // giants" scores 1 because İ left an extra U+0307 in the row's token; "οδυσσεια" scores 2
    // because the two accented Greek letters are not folded. For "lvoe song" the ids are out of
    // order, since hits with equal scores sort by title before id.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"beatels", "2033: 1/1 25/1 49/1 73/1 97/1 121/1 #814822265"},
        {"beatles sael", "682: 1/1 25/1 49/1 73/1 97/1 121/1 #125348517"},
        {"deja vu", "685: 3/0 27/0 51/0 75/0 99/0 123/0 #426719316"},
        {"cafe del mar", "500: 5/0 29/0 53/0 77/0 101/0 125/0 #776893930"},
        {"café", "2036: 6/0 30/0 54/0 78/0 102/0 126/0 #411605607"},
        {"cafe noir", "500: 6/0 30/0 54/0 78/0 102/0 126/0 #275183448"},
        {"naive kooks", "500: 7/0 31/0 55/0 79/0 103/0 127/0 #411639716"},
        {"motorhead", "500: 8/0 32/0 56/0 80/0 104/0 128/0 #998459177"},
        {"strasse", "1526: 597/0 1699/0 1817/0 4815/0 6864/0 8849/0 #878253323"},
        {"istanbul giants", "500: 10/1 34/1 58/1 82/1 106/1 130/1 #403363479"},
        {"sigur ros", "500: 11/0 35/0 59/0 83/0 107/0 131/0 #134469702"},
        {"hopipolla", "500: 11/1 35/1 59/1 83/1 107/1 131/1 #211192430"},
        {"οδυσσεια", "500: 12/2 36/2 60/2 84/2 108/2 132/2 #326675544"},
        {"lenon imagine", "500: 4/1 28/1 52/1 76/1 100/1 124/1 #586194902"},
        {"abey road", "647: 2/1 26/1 50/1 74/1 98/1 122/1 #196832653"},
        {"lvoe song", "296: 1699/1 2420/1 5226/1 11799/1 5391/1 3976/1 #186908282"},
        {"togther", "1585: 2/1 26/1 50/1 74/1 98/1 122/1 #738293237"},
        {"sunrsie", "1559: 5/1 29/1 53/1 77/1 101/1 125/1 #360335252"},
        {"xyzzy", "0: #647478952"},
        {"be", "3385: 1/0 25/0 49/0 73/0 97/0 121/0 #287089180"},
    };
    for (const auto& [query, expected] : cases) EXPECT_EQ(answer(query), expected) << query;
}

// The search keeps the rows it scanned per connection; whatever changes the present rows, on this
// connection or another, in a transaction or after a rollback, the next search must see it.
TEST(FuzzySearchRowCache, SeesEveryChange) {
    using namespace kestova::storage;
    // Declared before the connections, so it is destroyed after them and the database is closed
    // before its folder goes.
    kestova::storage::testing::TempFolder dir;
    const std::string path = (dir / "kestova.db").string();
    Connection self = *open_database(path);
    Connection other = *open_database(path);
    for (const char* p : {"/m/1", "/m/2", "/m/3"})
        ASSERT_TRUE(upsert_media(self, {p, std::string("Beatles ") + p, MediaKind::Audio}));

    // Always searches through self, whichever connection made the change. The titles are sorted
    // because these steps check which rows are found, not how they rank.
    auto titles = [&] {
        auto hits = fuzzy_search_media(self, "beatls", 10);
        EXPECT_TRUE(hits) << hits.error().message();
        std::vector<std::string> out;
        // The EXPECT above does not stop the lambda, so a failed search must not be dereferenced
        // here.
        if (hits)
            for (const auto& m : *hits) out.push_back(m.title);
        std::sort(out.begin(), out.end());
        return out;
    };
    using Titles = std::vector<std::string>;
    // This first search also fills the kept rows; without it the first step would have nothing
    // stale to expose.
    ASSERT_EQ(titles(), (Titles{"Beatles /m/1", "Beatles /m/2", "Beatles /m/3"}));

    struct Step {
        bool on_other;
        const char* sql;
        Titles expected;
    };
    // Each step builds on the state left by those before it. Row /m/1 drops out when its title
    // becomes "Stones" and returns under that title once its artist is "The Beatles". Uncommitted
    // changes show up when self made them and vanish again on ROLLBACK, while those of the other
    // connection stay hidden until COMMIT.
    const std::vector<Step> steps = {
        {false, "UPDATE media SET title = 'Stones' WHERE path = '/m/1'", {"Beatles /m/2", "Beatles /m/3"}},
        {true, "UPDATE media SET missing = 1 WHERE path = '/m/2'", {"Beatles /m/3"}},
        {true, "UPDATE media SET artist = 'The Beatles' WHERE path = '/m/1'", {"Beatles /m/3", "Stones"}},
        {false, "DELETE FROM media WHERE path = '/m/3'", {"Stones"}},
        {false, "BEGIN", {"Stones"}},
        {false, "UPDATE media SET missing = 0 WHERE path = '/m/2'", {"Beatles /m/2", "Stones"}},
        {false, "ROLLBACK", {"Stones"}},
        {true, "INSERT INTO media (path, title, kind, added_at, modified_at) VALUES ('/m/4', 'Beatles IV', 'audio', 0, 0)",
         {"Beatles IV", "Stones"}},
        {true, "BEGIN", {"Beatles IV", "Stones"}},
        {true, "DELETE FROM media", {"Beatles IV", "Stones"}},  // not committed: not seen
        {true, "COMMIT", {}},
    };
    for (const auto& s : steps) {
        auto done = (s.on_other ? other : self).execute_batch(s.sql);
        ASSERT_TRUE(done) << s.sql << ": " << done.error().message();
        EXPECT_EQ(titles(), s.expected) << "after " << s.sql;
        // Nothing changed since the search above, so this one checks that the rows kept after the
        // change give the same answer.
        EXPECT_EQ(titles(), s.expected) << "again after " << s.sql;
    }
}

// A repeated search on an unchanged library does not read the rows again.
TEST(FuzzySearchRowCache, AnUnchangedLibraryIsNotScannedAgain) {
    using namespace kestova::storage;
    kestova::storage::testing::TempFolder dir;
    Connection c = *open_database((dir / "kestova.db").string());
    ASSERT_TRUE(upsert_media(c, {"/m/1", "Beatles For Sale", MediaKind::Audio}));
    // The scan reads artist and album through coalesce(); counting its calls counts scanned rows.
    int calls = 0;
    // SQLite takes a plain function pointer, so the lambda captures nothing and reaches the
    // counter through the user data. It must still return the first argument that is not NULL, or
    // the search would read wrong texts.
    auto coalesce = [](sqlite3_context* ctx, int, sqlite3_value** v) {
        ++*static_cast<int*>(sqlite3_user_data(ctx));
        sqlite3_result_value(ctx, sqlite3_value_type(v[0]) == SQLITE_NULL ? v[1] : v[0]);
    };
    // The replacement holds for this connection and the two-argument form only, and it has to be
    // in place before the first search for that scan to be counted.
    ASSERT_EQ(sqlite3_create_function(c.handle(), "coalesce", 2, SQLITE_UTF8, &calls, coalesce, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(fuzzy_search_media(c, "beatls", 10)->size(), 1u);
    const int after_first = calls;
    // Guards the test itself: if the scan stopped calling coalesce(), both counts would be 0 and
    // the equality below would prove nothing.
    EXPECT_GT(after_first, 0);
    // A different query on purpose: what is kept is the rows, not the answer to one query, so new
    // words must not cause a scan either.
    ASSERT_EQ(fuzzy_search_media(c, "sael", 10)->size(), 1u);
    EXPECT_EQ(calls, after_first);
    // play_count supplies none of the texts being matched, yet a write to the table is still
    // expected to bring a new scan.
    ASSERT_TRUE(c.execute("UPDATE media SET play_count = 1"));
    ASSERT_EQ(fuzzy_search_media(c, "beatls", 10)->size(), 1u);
    EXPECT_GT(calls, after_first);
}

}  // namespace
