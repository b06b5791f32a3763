// Fuzzy matcher cost: one query scored against every row of a 100,000-row library, as the search
// does when the full-text index finds almost nothing (the goal for the whole search is 25 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kestova/storage/fuzzy_match.hpp"

namespace {

using kestova::storage::FuzzyQuery;

// Haystacks as the search builds them: title, artist and album joined by spaces. Most rows are
// plain ASCII; about one in six carries accents, a few are in other scripts and one in a hundred
// is spelt decomposed (as file names from some systems are).
const std::vector<std::string>& library() {
    static const std::vector<std::string> rows = [] {
        const std::vector<std::string> words = {
            "love", "night", "heart", "dream", "fire", "rain", "summer", "baby", "time", "light",
            "dance", "world", "soul", "blue", "river", "road", "home", "star", "moon", "girl",
            "forever", "tonight", "remix", "live", "version", "acoustic", "edit", "part", "song",
            "the", "of", "in", "my", "you", "me", "all", "with", "Radio", "Mix", "2046", "1999",
            "II", "feat", "Symphony", "No", "Concerto", "Major", "Minor", "Overture", "Suite",
        };
        const std::vector<std::string> accented = {"déjà", "café", "été", "naïve", "señor",
                                                   "über", "Straße", "Ñandú", "Ørsted", "Noël"};
        const std::vector<std::string> other_scripts = {"ночь", "любовь", "東京", "Ἀθήνα",
                                                        "사랑", "Ελλάδα"};
        const std::vector<std::string> artists = {
            "The Rolling Hills", "Daft Punk", "Stromae", "Rakoto Frah", "Mahaleo", "AC/DC",
            "Queen", "Radiohead", "Adele", "Ludovico Einaudi", "Nina Simone", "Miles Davis",
            "Kino", "YOASOBI", "Beyoncé", "Céline Dion", "Björk", "Sigur Rós", "Édith Piaf",
        };
        std::mt19937 rng(42);
        auto pick = [&](const std::vector<std::string>& from) {
            return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
        };
        std::uniform_int_distribution<int> title_words(1, 5);
        std::uniform_int_distribution<int> percent(0, 99);
        std::vector<std::string> out;
        out.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            const int kind = percent(rng);
            std::string title;
            for (int k = title_words(rng); k > 0; --k) {
                if (!title.empty()) title += ' ';
                title += pick(words);
            }
            if (kind < 15) title += " " + pick(accented);
            else if (kind < 18) title += " " + pick(other_scripts);
            else if (kind < 19) title += " Cafe\u0301 Noe\u0308l";
            out.push_back(title + " " + pick(artists) + " " + pick(words) + " " + pick(words));
        }
        // The row the misspelt queries are after.
        out[77777] = "Beatles For Sale The Beatles Beatles For Sale";
        return out;
    }();
    return rows;
}

void BM_ScoreLibrary(benchmark::State& state, const char* query_text) {
    const auto& rows = library();
    for (auto _ : state) {
        const FuzzyQuery query(query_text);
        std::size_t hits = 0;
        uint64_t sum = 0;
        for (const auto& row : rows) {
            if (const auto score = query.score(row)) {
                ++hits;
                sum += *score;
            }
        }
        benchmark::DoNotOptimize(sum);
        state.counters["hits"] = static_cast<double>(hits);
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// The kept rows of a library of KV_BENCH_ROWS rows (1,000,000 unless told) ranked as the search
// ranks them (its threads, 200 hits), the haystacks above repeated with a number in each title so
// that the library's words grow with it as a real one's do.
const kestova::storage::FuzzyRows& kept_rows() {
    static const kestova::storage::FuzzyRows rows = [] {
        const char* told = std::getenv("KV_BENCH_ROWS");
        const std::size_t count = told && std::atoi(told) > 0 ? static_cast<std::size_t>(std::atoi(told)) : 1000000;
        const auto& base = library();
        kestova::storage::FuzzyRows out;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& h = base[i % base.size()];
            const std::size_t cut = h.find(' ');
            out.add(static_cast<int64_t>(i + 1), h.substr(0, cut) + " " + std::to_string(i % 50000), "Artist " + std::to_string(i % 21000),
                    cut == std::string::npos ? std::string() : h.substr(cut + 1));
        }
        return out;
    }();
    return rows;
}

void BM_RankKeptRows(benchmark::State& state, const char* query_text) {
    const auto& rows = kept_rows();
    const FuzzyQuery query(query_text);
    std::size_t hits = 0;
    for (auto _ : state) {
        const auto found = kestova::storage::rank_fuzzy_rows(query, rows, 200, kestova::storage::fuzzy_ranking_threads(rows.size()));
        hits = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["rows"] = static_cast<double>(rows.size());
}

BENCHMARK_CAPTURE(BM_RankKeptRows, two_words, "beatls sael")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RankKeptRows, common_word, "lvoe")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RankKeptRows, accented, "cafe del mar")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RankKeptRows, short_prefix, "be")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_CAPTURE(BM_ScoreLibrary, one_typo, "beatls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScoreLibrary, two_words, "beatls sael")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScoreLibrary, common_word, "lvoe")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScoreLibrary, accented, "cafe del mar")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScoreLibrary, eight_words, "the quick brown fox jumps over lazy dogs")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
