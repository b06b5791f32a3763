// The fuzzy matcher's pure part: tokens, the bounded edit distance, scoring one row's text against
// a query, and the order of hits. The SQL side (fuzzy_search_media) feeds it one haystack per row.
//
// Tokens: the text is put in canonical composed form (NFC), then walked character by character.
// ASCII letters and digits are kept, lower-cased; the Latin-1 accented letters that have a plain
// Latin base fold to that ASCII letter (À…Å/à…å → a, Ç/ç → c, È…Ë/è…ë → e, Ì…Ï/ì…ï → i, Ñ/ñ → n,
// Ò…Ö/ò…ö → o, Ù…Ü/ù…ü → u, Ý/ý/ÿ → y); any other alphabetic or numeric character is replaced by its
// full Unicode lower-case mapping (Æ → æ, ß and ø stay, İ → i + U+0307). Everything else, and any
// malformed UTF-8 sequence, separates tokens. Tokens keep their order and duplicates stay.
//
// Scoring a query token q (n symbols) against a row: the allowed distance is 0 below 3 symbols,
// 1 below 6, else 2. A row token h (m symbols) that begins with q (m ≥ n) costs 0 and ends the look.
// Otherwise h offers its full distance to q when within the allowance and, when n < m, the distance
// of its first n symbols to q plus 1 when that distance is within the allowance. q costs the
// cheapest offer over all row tokens; a query token without any offer drops the row. The row's
// score is the sum of its query tokens' costs (lower is better).
//
// Threads: every function may run on any number of threads at once; a FuzzyQuery is immutable
// after construction and may be shared. Scratch space is kept per thread, so after the first calls
// on a thread scoring allocates nothing. Nothing here fails: malformed text only separates tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::storage {

struct FuzzyHit {
    std::string title;  // as stored
    uint64_t score;     // lower is better
    int64_t media_id;
};

// The tokens of `text` (UTF-8), in order.
std::vector<std::u32string> tokenize_for_fuzzy(std::string_view text);

// Optimal string alignment distance (insertion, deletion, substitution, transposition of two
// neighbours, each 1; no symbol edited twice) when it is at most `bound`; nullopt otherwise.
// Gives up as soon as the lengths or a finished row of the table show the bound is exceeded.
std::optional<std::size_t> bounded_osa_distance(std::u32string_view a, std::u32string_view b,
                                                std::size_t bound);

class FuzzyQuery {
public:
    static constexpr std::size_t kMaxTokens = 8;

    // Tokenizes `query` and keeps only its first kMaxTokens tokens.
    explicit FuzzyQuery(std::string_view query);

    // No query tokens: nothing can match, and the caller need not scan anything.
    bool empty() const { return tokens_.empty(); }

    // The row's score against this query, or nullopt when the row does not match (always so for an
    // empty query). `haystack` is the row's text, e.g. title, artist and album joined by spaces.
    std::optional<uint64_t> score(std::string_view haystack) const;

private:
    struct Token {
        std::u32string symbols;
        uint64_t mask;    // one bit per distinct symbol (hashed), for a cheap lower bound
        uint8_t allowed;  // the distance this token allows
    };
    std::vector<Token> tokens_;
};

// The total order of hits, best first: score ascending, then the title's UTF-8 bytes ascending
// (so "Zebra" comes before "apple"), then the media id ascending.
bool fuzzy_hit_before(const FuzzyHit& a, const FuzzyHit& b);

}  // namespace kestova::storage
