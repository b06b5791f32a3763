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
// Ranking many rows: FuzzyRows holds every distinct token of its rows once (a library repeats its
// artists, albums and title words), each row as the list of its tokens, and for each distinct
// token the rows that hold it. rank_fuzzy_rows scores each query token against each distinct token
// once; a matching row holds a token that offers something to every query token, so only the rows
// of the tokens offering to the query token with the fewest such rows are candidates (or every
// row, when those are more than a small part of the rows). A candidate's score is summed from that
// table, on several threads, and the best hits come in the order of fuzzy_hit_before: the same
// hits in the same order whatever the number of threads and whether the candidates or every row
// were looked at.
//
// Threads: every function may run on any number of threads at once; a FuzzyQuery is immutable
// after construction and may be shared, and so is a FuzzyRows that nobody is changing. Scratch
// space is kept per thread, so after the first calls on a thread scoring allocates nothing.
// Nothing here fails: malformed text only separates tokens.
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

class FuzzyRows;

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
    friend class FuzzyRows;
    friend std::vector<FuzzyHit> rank_fuzzy_rows(const FuzzyQuery&, const FuzzyRows&, std::size_t,
                                                 std::size_t);
    // The bits of every symbol that tokenizing `haystack` can give.
    static uint64_t symbol_bits(std::string_view haystack);

    struct Token {
        std::u32string symbols;
        uint64_t mask;    // one bit per distinct symbol (hashed), for a cheap lower bound
        uint8_t allowed;  // the distance this token allows
    };
    std::vector<Token> tokens_;
};

// Rows to rank: for each, its media id and its haystack (title, a space, artist, a space, album).
class FuzzyRows {
public:
    void add(int64_t media_id, std::string_view title, std::string_view artist, std::string_view album);
    // Gives the row of `media_id` these texts; adds it when it is not held.
    void set(int64_t media_id, std::string_view title, std::string_view artist, std::string_view album);
    // Takes the row of `media_id` out, if it is held.
    void remove(int64_t media_id);
    std::size_t size() const noexcept { return rows_.size() - removed_; }
    void clear() noexcept;

private:
    friend std::vector<FuzzyHit> rank_fuzzy_rows(const FuzzyQuery&, const FuzzyRows&, std::size_t,
                                                 std::size_t);
    struct Row {
        int64_t media_id;
        std::size_t title_offset;  // in titles_
        std::size_t first_token;   // in tokens_
        uint32_t title_length;
        uint32_t token_count;
        bool removed;
    };
    // A distinct token: its symbols, their hash and the bits of its symbols.
    struct Word {
        std::size_t offset;  // in symbols_
        uint32_t length;
        uint32_t hash;
        uint64_t mask;
    };
    Row make_row(int64_t media_id, std::string_view title, std::string_view artist, std::string_view album);
    void index_row(std::size_t r);  // rows_[r] into the rows of each of its words
    void reindex();                 // every row again, after rows_ moved
    void add_words(std::string_view text);  // the words of `text` to tokens_
    uint32_t word_id(std::u32string_view token, uint64_t mask);  // added when new
    Row* find(int64_t media_id);
    std::string_view title(const Row& r) const { return std::string_view(titles_).substr(r.title_offset, r.title_length); }
    std::u32string_view word(const Word& w) const { return {symbols_.data() + w.offset, w.length}; }

    std::string titles_;
    std::vector<uint32_t> tokens_;  // the word of each token of each row, row after row
    std::vector<Row> rows_;
    std::size_t removed_ = 0;
    bool by_id_ = true;  // rows_ ascend by media id
    std::vector<char32_t> symbols_;
    std::vector<Word> words_;
    std::vector<uint32_t> slots_;  // the words by hash (see word_id)
    // For each word, the rows (indices into rows_) that hold or held it: a row given other texts
    // stays listed under its old words, so a candidate is always checked against its own tokens.
    std::vector<std::vector<uint32_t>> rows_of_word_;
    std::string last_artist_, last_album_;  // of the last row made, and the words they gave
    std::vector<uint32_t> last_words_;
};

// The threads worth using for `rows` rows: 1 below kParallelRows rows, else up to half the
// machine's logical processors (at least 1), fewer when the rows are few for so many.
inline constexpr std::size_t kParallelRows = 5000;
std::size_t fuzzy_ranking_threads(std::size_t rows);

// The first `limit` matching rows of `rows` against `query` in the order of fuzzy_hit_before,
// scored on at most `threads` threads (0 counts as 1; the calling thread is one of them). When the
// system refuses a thread, the threads already running do its share.
std::vector<FuzzyHit> rank_fuzzy_rows(const FuzzyQuery& query, const FuzzyRows& rows, std::size_t limit,
                                      std::size_t threads);

// The total order of hits, best first: score ascending, then the title's UTF-8 bytes ascending
// (so "Zebra" comes before "apple"), then the media id ascending.
bool fuzzy_hit_before(const FuzzyHit& a, const FuzzyHit& b);

}  // namespace kestova::storage
