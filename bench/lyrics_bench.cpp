// The lyrics lookup against a loopback LRCLIB, beside one plain GET of the same answer (the
// server's own answer time), and the two-copy merge of the lyrics site on hostile pages of one
// word repeated over 1 MiB, with the peak resident memory of the process.
#include <sys/resource.h>

#include <asio/thread_pool.hpp>
#include <benchmark/benchmark.h>

#include "http_server.hpp"
#include "kestova/app/downloads/lyrics.hpp"
#include "kestova/app/downloads/lyrics_site.hpp"
#include "kestova/download/lyrics_lookup.hpp"
#include "run_on_executor.hpp"

namespace {

namespace dl = kestova::download;
namespace downloads = kestova::app::downloads;
using namespace kestova::testing;

// In a raw string the \n stays as two characters, so the JSON parser, not the C++ compiler, turns
// it into a line break.
const std::string kAnswer =
    R"({"id":9,"trackName":"Tiako Ianao","artistName":"Rija","duration":214.0,"instrumental":false,)"
    R"("syncedLyrics":"[00:12.40] Tiako ianao\n[00:15.00] Andro vaovao\n"})";

// Members are destroyed in reverse order: the client goes first, then the pool, and the server
// last, so the server outlives both of its users.
struct Loopback {
    HttpTestServer server{[](const SeenRequest& r) {
        ScriptedReply reply;
        // Every other target, the pages under /site included, gets a 404.
        if (r.target.starts_with("/api/get?")) reply.body = kAnswer;
        else reply.status = 404;
        return reply;
    }};
    asio::thread_pool pool{2};
    std::shared_ptr<dl::HttpClient> client = dl::HttpClient::create();
    // The hosts are set through a free function, not on the client, so this must run before the
    // first lookup.
    Loopback() { dl::set_lyrics_hosts({server.base() + "/api", server.base() + "/site"}); }
};

void BM_PlainGet(benchmark::State& state) {
    Loopback lo;
    const auto address = lo.server.url("/api/get?track_name=Tiako+Ianao&artist_name=Rija&duration=214");
    for (auto _ : state) {
        // The result has two layers, and a missing value in either one marks the run as failed.
        auto body = run_on(lo.pool.get_executor(), dl::fetch_lyrics_text(lo.client, address, dl::kLyricsAnswerCap));
        if (!body || !*body) state.SkipWithError("no answer");
    }
}
BENCHMARK(BM_PlainGet)->Unit(benchmark::kMillisecond);

void BM_LyricsFind(benchmark::State& state) {
    Loopback lo;
    downloads::DownloadsHttpContext context;
    context.client = lo.client;
    context.runtime = lo.pool.get_executor();
    kestova::api::LyricsQuery query;
    // The query differs from kAnswer on purpose: the title has extra words and the duration is
    // 213.6 against 214.0.
    query.title = "Tiako Ianao (Official Video) feat. Bodo";
    query.artist = "Rija";
    query.duration = 213.6;
    for (auto _ : state) {
        auto found = downloads::run_lyrics_find(context, query, {});
        if (!found) state.SkipWithError("no lyrics");
    }
}
BENCHMARK(BM_LyricsFind)->Unit(benchmark::kMillisecond);

// range(0): words per line (0: the whole page on one line).
void BM_MergeHostilePage(benchmark::State& state) {
    const auto per_line = static_cast<std::size_t>(state.range(0));
    std::string block;
    // The 64 spare bytes leave room for the 43 bytes of markup and last words added below, so the
    // page stays under 1 MiB. With per_line 0 the block ends at 349,504 words of 3 bytes,
    // 1,048,512 in all.
    for (std::size_t words = 0; block.size() < (1u << 20) - 64; ++words) {
        block += "la ";
        // Testing per_line first avoids a modulo by zero. With 200, the breaks follow words 199,
        // 399 and so on, counted from 0.
        if (per_line && words % per_line == per_line - 1) block += "<br>";
    }
    const auto page = downloads::read_site_lyrics("Nalaina tao amin <div id=\"t\">" + block + "la<br>la</div>");
    if (!page) {
        state.SkipWithError("no lyrics read");
        return;
    }
    // Only the merge is timed, since the page was read once above.
    for (auto _ : state) benchmark::DoNotOptimize(downloads::merge_lyrics_copies(*page, *page));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB. It is a peak for the whole process and never falls, so a later
    // case also reports the memory of earlier ones; run one case alone to compare.
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_MergeHostilePage)->Arg(0)->Arg(999)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
