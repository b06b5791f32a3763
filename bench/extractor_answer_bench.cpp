// Reading a 30 MiB extractor answer: a video with tens of thousands of formats, its subtitles,
// playlist entries and the keys the core skips (links, headers, fragments). Goals: at most 1.5 times the time of a
// plain DOM parse of the same text (BM_DomParse), and a peak of the reader's own allocations at
// most twice the answer's size (counter "peak_per_byte" at most 2).
//   BM_ParseExtractorInfo  parse_extractor_info on the answer
//   BM_DomParse            nlohmann::json::parse on the answer, for comparison
#include "kestova/download/extractor_answer.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Bytes now held through the operator new below, counted by the usable size of each block; memory
// that code takes straight from malloc is not in it.
std::atomic<std::size_t> g_live{0};
// Highest value g_live has reached since measure() last set it back to the current level.
std::atomic<std::size_t> g_peak{0};

// fetch_add returns the total from before the addition, so the block's size is added once more to
// get the total that includes it.
void note_allocation(void* p) {
    if (!p) return;
    const std::size_t live = g_live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t peak = g_peak.load();
    // A failed exchange reloads peak, so the empty loop ends either when this total is stored or
    // when another thread has stored one at least as high.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}

}  // namespace

// Replaces the global form for the whole program. malloc(0) may return null, which would look like
// a failure, so a zero size asks for one byte. The default array forms forward here; over-aligned
// ones do not and stay uncounted.
void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    note_allocation(p);
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    // The size has to be read while the block is still allocated, and by the same measure as on
    // allocation, or g_live would drift.
    g_live.fetch_sub(malloc_usable_size(p));
    std::free(p);
}
// The size passed in is ignored: it is the requested one, while the usable size that was counted
// may be larger.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// One format object. Every fourth is audio: i = 4 gives id 104 with a null height, though its
// width (1280) and label (720p) are still filled in; i = 1 gives id 101, 512x288, tbr 437.25 and a
// filesize of 1007919. The video number shows only in the URL.
std::string format(int video, int i) {
    const std::string id = std::to_string(100 + i);
    const bool audio = i % 4 == 0;
    const int height = 144 * (1 + i % 15);
    std::string f = R"({"format_id":")" + id + R"(","format_note":"medium","ext":")" + (audio ? "m4a" : "mp4") +
                    R"(","protocol":"https","vcodec":")" + (audio ? "none" : "avc1.640028") + R"(","acodec":")" +
                    (audio ? "mp4a.40.2" : "none") + R"(","height":)" + (audio ? "null" : std::to_string(height)) +
                    R"(,"width":)" + std::to_string(height * 16 / 9) + R"(,"fps":29.97,"tbr":)" + std::to_string(400 + i * 37) +
                    R"(.25,"abr":)" + (audio ? "129.4" : "null") + R"(,"filesize":)" + std::to_string(1'000'000 + i * 7919) +
                    R"(,"filesize_approx":null,"has_drm":false,"dynamic_range":"SDR","quality":)" + std::to_string(i) +
                    R"(,"url":"https://rr3---sn-example.googlevideo.test/videoplayback?expire=1766000000&ei=)" +
                    std::string(180, 'x') + "&id=" + std::to_string(video) + "&itag=" + id +
                    R"(","http_headers":{"User-Agent":"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36","Accept":"text/html,application/xhtml+xml","Accept-Language":"en-us,en;q=0.5","Sec-Fetch-Mode":"navigate"},)"
                    R"("fragments":[{"url":"https://f.example.test/1","duration":5.005},{"url":"https://f.example.test/2","duration":5.005}],)"
                    R"("downloader_options":{"http_chunk_size":10485760},"format":")" + id + R"( - )" + std::to_string(height) + R"(p"})";
    return f;
}

// About 30 MiB, shaped like the extractor's full dump: a video with some 24,000 formats (every
// one read into a record), its subtitles, and 250 flat playlist entries.
const std::string& answer() {
    static const std::string text = [] {
        std::string out = R"({"_type":"video","id":"bench","title":"Bench","duration":212.5,"channel":"Ny Ankoay",)"
                          R"("description":")" + std::string(4000, 'd') + R"(","tags":["a","b","c"],"formats":[)";
        // Stops 100,000 bytes short of 30 MiB to leave room for the subtitles and entries added
        // below. i = 250 becomes position 30 of video 2, so the ids 100 to 209 recur with each
        // video.
        for (int i = 0; out.size() < 30u * 1024 * 1024 - 100'000; ++i) out += (i ? "," : "") + format(i / 110, i % 110);
        out += R"(],"subtitles":{"en":[{"ext":"vtt","name":"English","url":"https://c.example.test/en"}],"live_chat":[{"ext":"json"}]},)"
               R"("playlist_count":250,"entries":[)";
        for (int v = 0; v < 250; ++v)
            out += (v ? "," : "") + std::string(R"({"_type":"url","ie_key":"Youtube","id":"v)") + std::to_string(v) +
                   R"(","url":"https://www.example.test/watch?v=v)" + std::to_string(v) + R"(","title":"Hira )" +
                   std::to_string(v) + R"(","duration":212,"thumbnails":[{"url":"https://i.example.test/a.jpg","width":120}]})";
        out += "]}";
        return out;
    }();
    return text;
}

template <class Read>
void measure(benchmark::State& state, Read read) {
    // Fetched before the loop, so that building the text on the first call counts neither as time
    // nor as the reader's allocations.
    const std::string& text = answer();
    std::size_t peak = 0, kept = 0;
    for (auto _ : state) {
        const std::size_t before = g_live.load();
        // Starting the peak at the current level makes the difference below the reader's own and
        // keeps an earlier iteration's peak out of it.
        g_peak.store(before);
        auto result = read(text);
        benchmark::DoNotOptimize(result);
        peak = g_peak.load() - before;
        // Read while the result is still alive, so this is what the result itself holds. Both
        // figures are overwritten in each iteration: the counters report the last one.
        kept = g_live.load() - before;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["answer_mib"] = static_cast<double>(text.size()) / (1024 * 1024);
    state.counters["peak_mib"] = static_cast<double>(peak) / (1024 * 1024);
    state.counters["kept_mib"] = static_cast<double>(kept) / (1024 * 1024);
    state.counters["peak_per_byte"] = static_cast<double>(peak) / static_cast<double>(text.size());
}

void BM_ParseExtractorInfo(benchmark::State& state) {
    measure(state, [](const std::string& text) {
        auto info = kestova::download::parse_extractor_info(text);
        // A refused answer would otherwise be measured as a very fast read.
        if (!info) std::abort();
        return info;
    });
}
BENCHMARK(BM_ParseExtractorInfo)->Unit(benchmark::kMillisecond);

void BM_DomParse(benchmark::State& state) {
    measure(state, [](const std::string& text) { return nlohmann::json::parse(text); });
}
BENCHMARK(BM_DomParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
