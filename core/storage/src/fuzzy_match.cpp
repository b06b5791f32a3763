#include "kestova/storage/fuzzy_match.hpp"

#include "kestova/common/text.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace kestova::storage {
namespace {

// U+00C0 to U+00FF, indexed by code point minus 0xC0: the ASCII letter an accented Latin-1 letter
// folds to, or 0 when it keeps its own lower-case form (Æ, Ð, Ø, Þ, ß, æ, ð, ø, þ) or is no
// letter at all (×, ÷).
constexpr std::array<char, 64> kLatin1Fold = {
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  // C0-CF
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 'y', 0,   0,    // D0-DF
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  // E0-EF
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 'y', 0,   'y',  // F0-FF
};

constexpr char fold_latin1_letter(char32_t c) {
    return c >= 0xC0 && c <= 0xFF ? kLatin1Fold[c - 0xC0] : 0;
}

// ASCII: the symbol a byte becomes inside a token, or 0 when it separates tokens.
constexpr std::array<char32_t, 128> kAsciiFold = [] {
    std::array<char32_t, 128> t{};
    for (char32_t c = '0'; c <= '9'; ++c) t[c] = c;
    for (char32_t c = 'a'; c <= 'z'; ++c) t[c] = c;
    for (char32_t c = 'A'; c <= 'Z'; ++c) t[c] = c + ('a' - 'A');
    return t;
}();

// Letters and digits get bits of their own; other symbols share the remaining bits by hash. Two
// symbols sharing a bit only weakens the bound, never makes it wrong.
constexpr uint64_t symbol_bit(char32_t c) {
    if (c >= 'a' && c <= 'z') return uint64_t{1} << (c - 'a');
    if (c >= '0' && c <= '9') return uint64_t{1} << (26 + (c - '0'));
    return uint64_t{1} << (36 + (static_cast<uint32_t>(c) * 2654435761u >> 8) % 28);
}

constexpr std::array<uint64_t, 128> kAsciiBit = [] {
    std::array<uint64_t, 128> t{};
    for (std::size_t b = 0; b < t.size(); ++b)
        if (kAsciiFold[b] != 0) t[b] = symbol_bit(kAsciiFold[b]);
    return t;
}();

// Whether more than `k` bits are set; k is at most 2 (the largest allowance), which needs no
// population count and no branches.
constexpr bool more_bits_than(uint64_t x, std::size_t k) {
    const uint64_t without_one = x & (x - 1);
    const uint64_t without_two = without_one & (without_one - 1);
    return (k == 0 ? x : k == 1 ? without_one : without_two) != 0;
}

// Every symbol of one string whose bit is absent from the other must be deleted or substituted,
// and one edit removes at most one symbol: so when this holds the distance exceeds `bound`.
constexpr bool masks_exceed(uint64_t a, uint64_t b, std::size_t bound) {
    return more_bits_than(a & ~b, bound) | more_bits_than(b & ~a, bound);
}

const icu::Normalizer2* nfc() {
    static const icu::Normalizer2* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return instance;
}

// What one non-ASCII code point becomes inside a token.
struct CharInfo {
    static constexpr char32_t kNone = 0xFFFFFFFF;
    char32_t code_point = kNone;
    uint8_t count = 0;                    // symbols it becomes; 0: it separates tokens
    bool composition_may_change = false;  // a text holding it may not be in composed form
    std::array<char32_t, 3> symbols{};
    // The bits of its symbols; all bits when composition may turn it into other symbols.
    uint64_t mask = 0;
};

void map_symbols(CharInfo& info) {
    const char32_t c = info.code_point;
    if (const char folded = fold_latin1_letter(c)) {
        info.count = 1;
        info.symbols[0] = static_cast<char32_t>(folded);
        return;
    }
    const auto uc = static_cast<UChar32>(c);
    if (!u_hasBinaryProperty(uc, UCHAR_ALPHABETIC) && (U_GET_GC_MASK(uc) & U_GC_N_MASK) == 0)
        return;
    info.count = 1;
    info.symbols[0] = c;
    if (!u_hasBinaryProperty(uc, UCHAR_CHANGES_WHEN_LOWERCASED)) return;
    // The full mapping, not the simple one: İ becomes i and a combining dot above.
    UChar source[2];
    int32_t source_length = 0;
    U16_APPEND_UNSAFE(source, source_length, uc);
    UChar lower[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToLower(lower, 8, source, source_length, "", &status);
    if (U_FAILURE(status) || length > 8) return;
    uint8_t count = 0;
    for (int32_t k = 0; k < length && count < info.symbols.size();) {
        UChar32 out;
        U16_NEXT_UNSAFE(lower, k, out);
        info.symbols[count++] = static_cast<char32_t>(out);
    }
    info.count = count;
}

CharInfo describe(char32_t c) {
    CharInfo info;
    info.code_point = c;
    const auto uc = static_cast<UChar32>(c);
    info.composition_may_change = u_getIntPropertyValue(uc, UCHAR_NFC_QUICK_CHECK) != UNORM_YES ||
                                  u_getCombiningClass(uc) != 0;
    map_symbols(info);
    info.mask = info.composition_may_change ? ~uint64_t{0} : 0;
    for (uint8_t k = 0; k < info.count; ++k) info.mask |= symbol_bit(info.symbols[k]);
    return info;
}

// The tokens of one text, flat: token k is symbols[starts[k], starts[k + 1]). masks[p] is the mask
// of the symbols from the start of p's token through p, so the mask of any prefix of a token is one
// read. The arrays only grow, so a thread that reuses them allocates nothing once they are
// large enough.
struct Tokens {
    std::vector<char32_t> symbols;
    std::vector<uint32_t> starts;
    std::vector<uint64_t> masks;
    std::size_t token_count = 0;
    std::string composed;
    // Direct-mapped by code point: the few distinct non-ASCII characters of a library are looked
    // up in ICU once per thread, not once per occurrence.
    static constexpr unsigned kCacheBits = 12;
    std::vector<CharInfo> cache = std::vector<CharInfo>(std::size_t{1} << kCacheBits);

    std::size_t count() const { return token_count; }
    std::u32string_view token(std::size_t k) const {
        return {symbols.data() + starts[k], starts[k + 1] - starts[k]};
    }
    uint64_t prefix_mask(std::size_t k, std::size_t n) const { return masks[starts[k] + n - 1]; }
    uint64_t mask(std::size_t k) const { return masks[starts[k + 1] - 1]; }
    const CharInfo& info(char32_t c) {
        CharInfo& slot = cache[(static_cast<uint32_t>(c) * 2654435761u) >> (32 - kCacheBits)];
        if (slot.code_point != c) slot = describe(c);
        return slot;
    }
};

// Where tokenizing stands. Symbols, starts and masks are written at the current positions even
// for a byte that separates tokens: such stores land past the last symbol or token, where the next
// symbol, the next token or the closing store overwrites them. This keeps the loop over ASCII free
// of branches on the bytes, whose token boundaries are unpredictable.
struct TokenState {
    char32_t* symbols;
    uint32_t* starts;
    uint64_t* masks;
    std::size_t length;
    std::size_t tokens;
    uint64_t mask;
    bool in_token;

    void push(char32_t c, uint64_t bit) {
        const bool starts_token = !in_token;
        starts[tokens] = static_cast<uint32_t>(length);
        tokens += starts_token;
        mask = (starts_token ? 0 : mask) | bit;
        masks[length] = mask;
        symbols[length++] = c;
        in_token = true;
    }
};

// Tokenizes bytes[i, …) up to the first byte that is not ASCII; answers its position.
[[gnu::noinline]] std::size_t ascii_run(const unsigned char* bytes, std::size_t i, std::size_t n,
                                        TokenState& state) {
    TokenState s = state;  // in registers for the loop
    for (; i < n && bytes[i] < 0x80; ++i) {
        const unsigned char b = bytes[i];
        const char32_t c = kAsciiFold[b];
        // Plain arithmetic on 0 and 1, not && (which the compiler turns into a branch).
        const std::size_t is_symbol = c != 0;
        const std::size_t starts_token = is_symbol & (s.in_token ^ 1u);
        s.starts[s.tokens] = static_cast<uint32_t>(s.length);
        s.tokens += starts_token;
        s.mask = (s.mask & (starts_token - 1)) | kAsciiBit[b];
        s.symbols[s.length] = c;
        s.masks[s.length] = s.mask;
        s.length += is_symbol;
        s.in_token = is_symbol != 0;
    }
    state = s;
    return i;
}

class Tokenizer {
public:
    explicit Tokenizer(Tokens& out) : out_(out) {}

    void run(std::string_view text) {
        // Canonically equivalent spellings (a decomposed "é" from a file name, say) must give the
        // same tokens, so a text that is not in composed form is composed and read again.
        if (!pass(text, true)) pass(out_.composed, false);
    }

    // The bits of every symbol that tokenizing `text` can give (more when it is not composed).
    uint64_t symbol_mask(std::string_view text) {
        const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t n = text.size();
        uint64_t mask = 0;
        std::size_t i = 0;
        while (i < n) {
            // Eight ASCII bytes at a time, with independent lookups.
            for (; n - i >= 8; i += 8) {
                uint64_t word;
                std::memcpy(&word, bytes + i, 8);
                if (word & 0x8080808080808080ull) break;
                mask |= (kAsciiBit[word & 0x7F] | kAsciiBit[(word >> 8) & 0x7F]) |
                        (kAsciiBit[(word >> 16) & 0x7F] | kAsciiBit[(word >> 24) & 0x7F]) |
                        ((kAsciiBit[(word >> 32) & 0x7F] | kAsciiBit[(word >> 40) & 0x7F]) |
                         (kAsciiBit[(word >> 48) & 0x7F] | kAsciiBit[word >> 56]));
            }
            for (; i < n && bytes[i] < 0x80; ++i) mask |= kAsciiBit[bytes[i]];
            if (i == n) break;
            if (const CharInfo* info = next_other(text, i)) mask |= info->mask;
        }
        return mask;
    }

private:
    // Answers false, with the composed text in out_.composed, when `text` has to be composed.
    bool pass(std::string_view text, bool check_composition) {
        const std::size_t n = text.size();
        // A byte gives at most one and a half symbols (a two-byte letter may lower-case to three
        // symbols) and starts at most one token; one more slot each for the stores past the end.
        const std::size_t room = n + n / 2 + 4;
        if (out_.symbols.size() < room) {
            out_.symbols.resize(room);
            out_.masks.resize(room);
        }
        if (out_.starts.size() < n + 2) out_.starts.resize(n + 2);
        TokenState state{out_.symbols.data(), out_.starts.data(), out_.masks.data(), 0, 0, 0, false};

        const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t i = 0;
        while (i < n) {
            i = ascii_run(bytes, i, n, state);
            if (i == n) break;
            const CharInfo* info = next_other(text, i);
            if (info == nullptr) {
                state.in_token = false;
                continue;
            }
            if (check_composition && info->composition_may_change) {
                if (needs_composition(text)) return false;
                check_composition = false;
            }
            if (info->count == 0) state.in_token = false;
            for (uint8_t k = 0; k < info->count; ++k)
                state.push(info->symbols[k], symbol_bit(info->symbols[k]));
        }
        state.starts[state.tokens] = static_cast<uint32_t>(state.length);
        out_.token_count = state.tokens;
        return true;
    }

    // The character starting at text[i] (not ASCII); a malformed sequence decodes as U+FFFD, which
    // is no word character and so separates tokens.
    [[gnu::noinline]] const CharInfo* next_other(std::string_view text, std::size_t& i) {
        return &out_.info(text::next_scalar(text, i));
    }

    // Whether `text` is not in composed form; if so, its composed form is left in out_.composed.
    bool needs_composition(std::string_view text) {
        const icu::Normalizer2* normalizer = nfc();
        if (normalizer == nullptr ||
            text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            return false;
        const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
        UErrorCode status = U_ZERO_ERROR;
        if (normalizer->isNormalizedUTF8(piece, status) || U_FAILURE(status)) return false;
        out_.composed.clear();
        icu::StringByteSink<std::string> sink(&out_.composed);
        normalizer->normalizeUTF8(0, piece, sink, nullptr, status);
        return U_SUCCESS(status);
    }

    Tokens& out_;
};

Tokens& scratch_tokens() {
    thread_local Tokens tokens;
    return tokens;
}

// Room for the rows of a long token's table, kept per thread.
[[gnu::noinline]] std::size_t* long_rows(std::size_t size) {
    thread_local std::vector<std::size_t> rows;
    if (rows.size() < size) rows.resize(size);
    return rows.data();
}

// The distance of a and b when at most `bound`, else a value above `bound`.
std::size_t osa_distance(std::u32string_view a, std::u32string_view b, std::size_t bound) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    if ((n > m ? n - m : m - n) > bound) return bound + 1;

    // Three rows of the table: before the previous, the previous and the current. Tokens are
    // short, so the rows live on the stack unless a token is long.
    constexpr std::size_t kStackRow = 32;
    std::array<std::size_t, 3 * kStackRow> stack_rows;
    std::size_t* rows = m + 1 <= kStackRow ? stack_rows.data() : long_rows(3 * (m + 1));
    std::size_t* before = rows;
    std::size_t* previous = before + (m + 1);
    std::size_t* current = previous + (m + 1);
    for (std::size_t j = 0; j <= m; ++j) previous[j] = j;

    for (std::size_t i = 1; i <= n; ++i) {
        current[0] = i;
        std::size_t row_min = i;
        for (std::size_t j = 1; j <= m; ++j) {
            std::size_t cost = std::min({previous[j] + 1, current[j - 1] + 1,
                                         previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                cost = std::min(cost, before[j - 2] + 1);
            current[j] = cost;
            row_min = std::min(row_min, cost);
        }
        if (row_min > bound) return bound + 1;
        std::size_t* oldest = before;
        before = previous;
        previous = current;
        current = oldest;
    }
    return previous[m];
}

// The candidates of the rarest query token are gathered instead of walking every row only when
// they are fewer than one row in this many.
constexpr std::size_t kCandidateShare = 16;

uint8_t allowed_distance(std::size_t length) {
    return length < 3 ? 0 : length < 6 ? 1 : 2;
}

constexpr unsigned kNoOffer = std::numeric_limits<unsigned>::max();

// The cheapest offer of the row token h (symbol bits `h_mask`) to the query token q (bits
// `q_mask`, allowing `allowed`), or kNoOffer: 0 when h begins with q; else its full distance when
// within the allowance, or the distance of its first |q| symbols plus 1 when h is longer.
unsigned offer_cost(std::u32string_view q, uint64_t q_mask, std::size_t allowed, std::u32string_view h,
                    uint64_t h_mask) {
    const std::size_t n = q.size();
    const std::size_t m = h.size();
    if (m >= n && h.compare(0, n, q) == 0) return 0;
    if (allowed == 0) return kNoOffer;
    unsigned best = kNoOffer;
    if ((n > m ? n - m : m - n) <= allowed && !masks_exceed(q_mask, h_mask, allowed)) {
        const std::size_t d = osa_distance(q, h, allowed);
        if (d <= allowed) best = static_cast<unsigned>(d);
    }
    // A prefix offer costs one more than its distance, so it only beats a full offer of 2 or more.
    if (n < m && best >= 2) {
        const std::size_t limit = best == kNoOffer ? allowed : std::min<std::size_t>(allowed, best - 2);
        uint64_t prefix_mask = 0;
        for (std::size_t k = 0; k < n; ++k) prefix_mask |= symbol_bit(h[k]);
        if (!masks_exceed(q_mask, prefix_mask, limit)) {
            const std::size_t d = osa_distance(q, h.substr(0, n), limit);
            if (d <= limit) best = static_cast<unsigned>(d + 1);
        }
    }
    return best;
}

}  // namespace

std::vector<std::u32string> tokenize_for_fuzzy(std::string_view text) {
    Tokens& tokens = scratch_tokens();
    Tokenizer(tokens).run(text);
    std::vector<std::u32string> result;
    result.reserve(tokens.count());
    for (std::size_t k = 0; k < tokens.count(); ++k) result.emplace_back(tokens.token(k));
    return result;
}

std::optional<std::size_t> bounded_osa_distance(std::u32string_view a, std::u32string_view b,
                                                std::size_t bound) {
    const std::size_t d = osa_distance(a, b, bound);
    if (d > bound) return std::nullopt;
    return d;
}

FuzzyQuery::FuzzyQuery(std::string_view query) {
    Tokens& tokens = scratch_tokens();
    Tokenizer(tokens).run(query);
    const std::size_t kept = std::min(tokens.count(), kMaxTokens);
    tokens_.reserve(kept);
    for (std::size_t k = 0; k < kept; ++k) {
        const std::u32string_view q = tokens.token(k);
        tokens_.push_back({std::u32string(q), tokens.mask(k), allowed_distance(q.size())});
    }
}

uint64_t FuzzyQuery::symbol_bits(std::string_view haystack) {
    return Tokenizer(scratch_tokens()).symbol_mask(haystack);
}

std::optional<uint64_t> FuzzyQuery::score(std::string_view haystack) const {
    if (tokens_.empty()) return std::nullopt;
    // Every offer for a query token needs all but `allowed` of its symbols somewhere in the row,
    // so a test of the row's symbol bits turns most rows away before they are tokenized.
    const uint64_t present = symbol_bits(haystack);
    for (const Token& q : tokens_)
        if (more_bits_than(q.mask & ~present, q.allowed)) return std::nullopt;
    Tokens& row = scratch_tokens();
    Tokenizer(row).run(haystack);
    uint64_t total = 0;
    for (const Token& q : tokens_) {
        unsigned best = kNoOffer;
        for (std::size_t k = 0; k < row.count() && best > 0; ++k)
            best = std::min(best, offer_cost(q.symbols, q.mask, q.allowed, row.token(k), row.mask(k)));
        if (best == kNoOffer) return std::nullopt;
        total += best;
    }
    return total;
}

namespace {

uint32_t word_hash(std::u32string_view t) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ t.size();
    for (const char32_t c : t) h = (h ^ c) * 0x100000001B3ull;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace

uint32_t FuzzyRows::word_id(std::u32string_view t, uint64_t mask) {
    // Open addressing, at most half full; a slot holds a word's id plus 1, or 0 when free.
    if ((words_.size() + 1) * 2 > slots_.size()) {
        slots_.assign(std::max<std::size_t>(1024, slots_.size() * 2), 0);
        for (std::size_t w = 0; w < words_.size(); ++w) {
            std::size_t i = words_[w].hash & (slots_.size() - 1);
            while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = static_cast<uint32_t>(w + 1);
        }
    }
    const uint32_t hash = word_hash(t);
    std::size_t i = hash & (slots_.size() - 1);
    for (; slots_[i] != 0; i = (i + 1) & (slots_.size() - 1)) {
        const Word& w = words_[slots_[i] - 1];
        if (w.hash == hash && word(w) == t) return slots_[i] - 1;
    }
    const auto id = static_cast<uint32_t>(words_.size());
    words_.push_back({symbols_.size(), static_cast<uint32_t>(t.size()), hash, mask});
    rows_of_word_.emplace_back();
    symbols_.insert(symbols_.end(), t.begin(), t.end());
    slots_[i] = id + 1;
    return id;
}

void FuzzyRows::add_words(std::string_view text) {
    Tokens& tokens = scratch_tokens();
    Tokenizer(tokens).run(text);
    for (std::size_t k = 0; k < tokens.count(); ++k) tokens_.push_back(word_id(tokens.token(k), tokens.mask(k)));
}

FuzzyRows::Row FuzzyRows::make_row(int64_t media_id, std::string_view title, std::string_view artist,
                                   std::string_view album) {
    // The haystack's tokens are the title's, then the artist's and album's: a space separates
    // tokens and composes with nothing. The tracks of an album come one after another, so the
    // artist and album words of the row before are often the ones needed again.
    Row row{media_id, titles_.size(), tokens_.size(), static_cast<uint32_t>(title.size()), 0, false};
    titles_.append(title);
    add_words(title);
    if (artist != last_artist_ || album != last_album_) {
        last_artist_.assign(artist);
        last_album_.assign(album);
        const std::size_t from = tokens_.size();
        thread_local std::string tail;
        add_words(tail.assign(artist).append(1, ' ').append(album));
        last_words_.assign(tokens_.begin() + static_cast<std::ptrdiff_t>(from), tokens_.end());
    } else {
        tokens_.insert(tokens_.end(), last_words_.begin(), last_words_.end());
    }
    row.token_count = static_cast<uint32_t>(tokens_.size() - row.first_token);
    return row;
}

void FuzzyRows::index_row(std::size_t r) {
    const Row& row = rows_[r];
    const auto index = static_cast<uint32_t>(r);
    for (uint32_t k = 0; k < row.token_count; ++k) {
        std::vector<uint32_t>& listed = rows_of_word_[tokens_[row.first_token + k]];
        if (listed.empty() || listed.back() != index) listed.push_back(index);
    }
}

void FuzzyRows::reindex() {
    for (auto& listed : rows_of_word_) listed.clear();
    for (std::size_t r = 0; r < rows_.size(); ++r) index_row(r);
}

void FuzzyRows::add(int64_t media_id, std::string_view title, std::string_view artist,
                    std::string_view album) {
    if (!rows_.empty() && rows_.back().media_id >= media_id) by_id_ = false;
    rows_.push_back(make_row(media_id, title, artist, album));
    index_row(rows_.size() - 1);
}

FuzzyRows::Row* FuzzyRows::find(int64_t media_id) {
    const auto has_id = [media_id](const Row& r) { return r.media_id == media_id; };
    if (!by_id_) {
        const auto it = std::find_if(rows_.begin(), rows_.end(), has_id);
        return it == rows_.end() ? nullptr : &*it;
    }
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), media_id,
                                     [](const Row& r, int64_t id) { return r.media_id < id; });
    return it != rows_.end() && has_id(*it) ? &*it : nullptr;
}

void FuzzyRows::set(int64_t media_id, std::string_view title, std::string_view artist, std::string_view album) {
    Row* row = find(media_id);
    if (row == nullptr) {
        if (!by_id_ || rows_.empty() || rows_.back().media_id < media_id) return add(media_id, title, artist, album);
        const auto at = std::lower_bound(rows_.begin(), rows_.end(), media_id,
                                         [](const Row& r, int64_t id) { return r.media_id < id; });
        rows_.insert(at, make_row(media_id, title, artist, album));
        reindex();  // the rows after it moved
        return;
    }
    // The old title and tokens stay in their buffers, unused, until the rows are cleared.
    if (row->removed) --removed_;
    *row = make_row(media_id, title, artist, album);
    index_row(static_cast<std::size_t>(row - rows_.data()));
}

void FuzzyRows::remove(int64_t media_id) {
    Row* row = find(media_id);
    if (row == nullptr || row->removed) return;
    row->removed = true;
    ++removed_;
}

void FuzzyRows::clear() noexcept {
    rows_.clear();
    titles_.clear();
    tokens_.clear();
    removed_ = 0;
    by_id_ = true;
    symbols_.clear();
    words_.clear();
    slots_.clear();
    rows_of_word_.clear();
    last_artist_.clear();
    last_album_.clear();
    last_words_.clear();
}

std::size_t fuzzy_ranking_threads(std::size_t rows) {
    if (rows < kParallelRows) return 1;
    const std::size_t half = std::max<std::size_t>(1, std::thread::hardware_concurrency() / 2);
    // Each thread should have a few thousand rows, or starting it costs more than it saves.
    return std::min(half, rows / (kParallelRows / 2));
}

namespace {

// Runs `work(t)` for t in [0, threads) at once, the calling thread being thread 0. When the system
// refuses a thread, the threads already running are left to do its share, so `work` takes its
// items from a shared counter.
template <class Work>
void on_threads(std::size_t threads, const Work& work) {
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work, t);
        } catch (const std::system_error&) {
            break;
        }
    }
    work(std::size_t{0});
    for (auto& h : helpers) h.join();
}

}  // namespace

std::vector<FuzzyHit> rank_fuzzy_rows(const FuzzyQuery& query, const FuzzyRows& rows, std::size_t limit,
                                      std::size_t threads) {
    std::vector<FuzzyHit> out;
    if (limit == 0 || query.empty() || rows.size() == 0) return out;

    // The cost of each query token at each distinct token, and the query tokens each one offers
    // anything to (one bit each: there are at most eight).
    static_assert(FuzzyQuery::kMaxTokens <= 8);
    const auto& qs = query.tokens_;
    const std::size_t nq = qs.size();
    const std::size_t words = rows.words_.size();
    std::vector<uint8_t> costs(words * nq);
    std::vector<uint8_t> offers(words);
    constexpr std::size_t kWordChunk = 4096;
    const std::size_t word_chunks = (words + kWordChunk - 1) / kWordChunk;
    std::atomic<std::size_t> next_words{0};
    on_threads(std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(word_chunks, 1)), [&](std::size_t) {
        for (std::size_t chunk; (chunk = next_words.fetch_add(1, std::memory_order_relaxed)) < word_chunks;) {
            const std::size_t end = std::min(words, (chunk + 1) * kWordChunk);
            for (std::size_t w = chunk * kWordChunk; w < end; ++w) {
                const FuzzyRows::Word& word = rows.words_[w];
                uint8_t offered = 0;
                for (std::size_t q = 0; q < nq; ++q) {
                    const unsigned cost = offer_cost(qs[q].symbols, qs[q].mask, qs[q].allowed, rows.word(word), word.mask);
                    costs[w * nq + q] = static_cast<uint8_t>(std::min(cost, 255u));
                    if (cost != kNoOffer) offered |= static_cast<uint8_t>(1u << q);
                }
                offers[w] = offered;
            }
        }
    });
    const auto every_token = static_cast<uint8_t>((1u << nq) - 1);

    struct Candidate {
        uint64_t score;
        const FuzzyRows::Row* row;
    };
    // The order of fuzzy_hit_before, on the row's title in place (string_view compares the bytes
    // as unsigned, as std::string does).
    const auto before = [&rows](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score < b.score;
        if (const int c = rows.title(*a.row).compare(rows.title(*b.row)); c != 0) return c < 0;
        return a.row->media_id < b.row->media_id;
    };
    // Each thread keeps only its best `limit` candidates: the best `limit` of all are among them.
    const auto keep_best = [&](std::vector<Candidate>& c) {
        if (c.size() <= limit) return;
        std::nth_element(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(limit - 1), c.end(), before);
        c.resize(limit);
    };

    // The candidates: the rows listed under the words that offer to the query token with the
    // fewest listed rows. Every matching row is among them, since it holds such a word. When they
    // are many, walking every row in order costs less than gathering them.
    std::vector<uint32_t> candidates;
    bool every_row = true;
    {
        std::vector<std::size_t> listed(nq, 0);
        for (std::size_t w = 0; w < words; ++w) {
            if (offers[w] == 0) continue;
            for (std::size_t q = 0; q < nq; ++q)
                if (offers[w] & (1u << q)) listed[q] += rows.rows_of_word_[w].size();
        }
        // Gathering runs on one thread and the walk on several: the candidates pay only when they
        // are a small part of the rows.
        const std::size_t fewest = static_cast<std::size_t>(std::min_element(listed.begin(), listed.end()) - listed.begin());
        if (listed[fewest] < rows.rows_.size() / kCandidateShare) {
            every_row = false;
            // Marked in a bitmap, then read in row order: no sort, and each row once.
            std::vector<uint64_t> marked((rows.rows_.size() + 63) / 64, 0);
            for (std::size_t w = 0; w < words; ++w)
                if (offers[w] & (1u << fewest))
                    for (const uint32_t r : rows.rows_of_word_[w]) marked[r >> 6] |= uint64_t{1} << (r & 63);
            candidates.reserve(listed[fewest]);
            for (std::size_t b = 0; b < marked.size(); ++b)
                for (uint64_t bits = marked[b]; bits != 0; bits &= bits - 1)
                    candidates.push_back(static_cast<uint32_t>(b * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))));
        }
    }

    // Rows are handed out in chunks, so a thread slowed by the rest of the machine takes fewer.
    constexpr std::size_t kChunk = 8192;
    const std::size_t total = every_row ? rows.rows_.size() : candidates.size();
    const std::size_t chunks = (total + kChunk - 1) / kChunk;
    threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(chunks, 1));
    std::atomic<std::size_t> next_chunk{0};
    std::vector<std::vector<Candidate>> found(threads);
    const uint32_t* const tokens = rows.tokens_.data();
    on_threads(threads, [&](std::size_t t) {
        std::vector<Candidate>& mine = found[t];
        for (std::size_t chunk; (chunk = next_chunk.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
            const std::size_t end = std::min(total, (chunk + 1) * kChunk);
            for (std::size_t i = chunk * kChunk; i < end; ++i) {
                const FuzzyRows::Row& row = rows.rows_[every_row ? i : candidates[i]];
                const uint32_t* const first = tokens + row.first_token;
                uint8_t offered = 0;
                for (uint32_t k = 0; k < row.token_count; ++k) offered |= offers[first[k]];
                if (offered != every_token || row.removed) continue;
                uint64_t score = 0;
                for (std::size_t q = 0; q < nq; ++q) {
                    uint8_t best = 255;
                    for (uint32_t k = 0; k < row.token_count; ++k) best = std::min(best, costs[first[k] * nq + q]);
                    score += best;
                }
                mine.push_back({score, &row});
            }
            if (mine.size() > limit && mine.size() - limit > 4 * kChunk) keep_best(mine);
        }
        keep_best(mine);
    });

    std::vector<Candidate> all = std::move(found[0]);
    for (std::size_t t = 1; t < found.size(); ++t) all.insert(all.end(), found[t].begin(), found[t].end());
    const std::size_t n = std::min(limit, all.size());
    std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), all.end(), before);
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        out.push_back({std::string(rows.title(*all[k].row)), all[k].score, all[k].row->media_id});
    return out;
}

bool fuzzy_hit_before(const FuzzyHit& a, const FuzzyHit& b) {
    if (a.score != b.score) return a.score < b.score;
    // std::string compares as unsigned bytes, which is the UTF-8 code point order.
    if (const int c = a.title.compare(b.title); c != 0) return c < 0;
    return a.media_id < b.media_id;
}

}  // namespace kestova::storage
