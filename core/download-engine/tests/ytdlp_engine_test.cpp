/*
 * Tests a download engine that runs yt-dlp as a child process. Plain tests first cover the pure
 * pieces: progress lines turned into reports, argument lists built from a request and a format,
 * and the choice of the produced file. The engine fixture then runs whole attempts against shell
 * scripts standing in for the extractor: a test sets `request_`, the script and the flags, calls
 * `attempt()`, and checks the result, the reports collected in `reports_` and the folder left on
 * disk. When the tools folder is defined at build time, the same fixture runs real yt-dlp and
 * FFmpeg against a loopback server.
 */
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "fake_extractor.hpp"
#include "http_server.hpp"
#include "kestova/download/extractor.hpp"
#include "kestova/download/format_request.hpp"
#include "kestova/download/ytdlp_engine.hpp"
#include "run_coroutine.hpp"

using namespace kestova::download;
using namespace kestova::testing;
using namespace std::chrono_literals;

namespace kestova::download {
// GoogleTest finds `PrintTo` by argument-dependent lookup, so it has to be declared in the
// namespace of `DownloadError`, not in the anonymous one below. With it, a failed comparison of
// errors prints through this function instead of as raw bytes.
void PrintTo(const DownloadError& e, std::ostream* os);
}  // namespace kestova::download

namespace {

using Args = std::vector<std::string>;

// ---- progress lines -------------------------------------------------------------------------------

struct Seen {
    uint64_t downloaded;
    uint64_t total;
    bool processing;
    bool operator==(const Seen&) const = default;
};
// Lets GoogleTest print a failed comparison as, for example, "2/100 processing".
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << s.downloaded << "/" << s.total << (s.processing ? " processing" : "");
}

// Runs the lines through one parser on an artificial clock: line n arrives at start + n * step, so
// pacing is tested without sleeping. The default interval of 0 ms holds nothing back, and lines
// that yield no report leave no entry in the result.
std::vector<Seen> feed(const std::vector<std::string>& lines, std::chrono::milliseconds interval = 0ms,
                       std::chrono::milliseconds step = 1ms) {
    const auto start = PacingClock::now();
    ExtractorProgress progress(start, interval);
    std::vector<Seen> seen;
    auto now = start;
    for (const auto& line : lines) {
        now += step;
        // The total is dereferenced unchecked, so these tests also rely on every report from a
        // line carrying a total, even when the line gives none.
        if (auto r = progress.line(line, now)) seen.push_back({r->downloaded, *r->total, r->processing});
    }
    return seen;
}

TEST(ExtractorProgressLines, FieldsTotalsAndIgnoredLines) {
    // The fields after the marker start with the bytes so far, the exact total and the estimated
    // total. The second is used when present.
    EXPECT_EQ(feed({"KVDL 1048576 4194304 NA 524288.0 6"}), (std::vector<Seen>{{1048576, 4194304, false}}));
    // Repeated blanks and the trailing carriage return are tolerated, "None" counts as absent just
    // like "NA", and fractions are cut off: 2000.9 becomes 2000, and the estimate 8000.5 stands in
    // for the total as 8000.
    EXPECT_EQ(feed({"  KVDL  2000.9 None 8000.5 NA NA \r"}), (std::vector<Seen>{{2000, 8000, false}}));
    // With neither total known, the bytes so far serve as the total, giving 700/700.
    EXPECT_EQ(feed({"KVDL 700 NA NA NA NA"}), (std::vector<Seen>{{700, 700, false}}));
    // Values outside the range of uint64_t are clamped, not rejected: -5 becomes 0 and 1e30
    // becomes UINT64_MAX.
    EXPECT_EQ(feed({"KVDL -5 1e30 NA NA NA"}), (std::vector<Seen>{{0, UINT64_MAX, false}}));
    // None of these yields a report: no byte count, a bare or cut-off marker, a count that is no
    // number, yt-dlp's ordinary output, and a line of more than 4100 characters.
    EXPECT_EQ(feed({"KVDL NA NA NA NA NA", "KVDL", "KV", "KVDL abc 5", "[download] 10%",
                    "KVDL " + std::string(4100, '1')}),
              std::vector<Seen>{});
}

TEST(ExtractorProgressLines, APartThatStartsAgainAddsTheFinishedOneToTheCount) {
    // The drop from 10000000 to 5000 marks a new part. The finished part's 10000000 is then added
    // to both numbers, so 5000 of 3000000 is reported as 10005000 of 13000000 and the count does
    // not fall back.
    EXPECT_EQ(feed({"KVDL 4000000 10000000 NA NA NA", "KVDL 10000000 10000000 NA NA NA",
                    "KVDL 5000 3000000 NA NA NA", "KVDL 3000000 3000000 NA NA NA"}),
              (std::vector<Seen>{{4000000, 10000000, false},
                                 {10000000, 10000000, false},
                                 {10005000, 13000000, false},
                                 {13000000, 13000000, false}}));
}

TEST(ExtractorProgressLines, DownloadLinesArePacedPostProcessingIsReportedOnceAtOnce) {
    // Lines come 100 ms apart with a 1000 ms interval. The first is reported, the second is held
    // back, yet its count is remembered: "KVPP started" at 300 ms skips the pacing and carries
    // 2/100. The download line after it is still paced, and "KVPP finished" adds nothing.
    EXPECT_EQ(feed({"KVDL 1 100 NA NA NA", "KVDL 2 100 NA NA NA", "KVPP started", "KVDL 3 100 NA NA NA",
                    "KVPP finished"},
                   1000ms, 100ms),
              (std::vector<Seen>{{1, 100, false}, {2, 100, true}}));
    // Lines arrive at 600, 1200 and 1800 ms. The second is only 600 ms after the last report and
    // is dropped; the third is 1200 ms after it and passes.
    EXPECT_EQ(feed({"KVDL 1 100 NA NA NA", "KVDL 2 100 NA NA NA", "KVDL 3 100 NA NA NA"}, 1000ms, 600ms),
              (std::vector<Seen>{{1, 100, false}, {3, 100, false}}));
}

// ---- arguments -------------------------------------------------------------------------------------

EngineRequest request_for(std::string url) {
    // The URL must parse, as the result is dereferenced unchecked. The 0 fragments are deliberate
    // input: the argument test expects them to come out as "-N 1".
    EngineRequest r;
    r.url = *kestova::url::parse(url);
    r.part_path = "/d/Clip.mp4.part";
    r.dest_dir = "/d";
    r.file_name = "Clip.mp4";
    r.fragments = 0;
    r.threads = 3;
    return r;
}

std::string after(const Args& args, std::string_view option) {
    const auto it = std::find(args.begin(), args.end(), option);
    return it == args.end() || it + 1 == args.end() ? "<none>" : *(it + 1);
}
bool has(const Args& args, std::string_view arg) { return std::find(args.begin(), args.end(), arg) != args.end(); }

TEST(YtDlpArguments, MediaDownloadLine) {
    auto request = request_for("https://v.example/watch?v=-1");
    request.speed_limit = 20000;
    const FormatSpec video{"bv*+ba/b", "mkv", {}, {}, {}};
    const fs::path ffmpeg = "/t/ffmpeg";
    // The whole list is compared, so order counts too. The URL comes last, behind "--", which ends
    // option parsing and keeps a URL from being read as an option.
    const Args args = media_download_args(request, video, "/d/Clip.mp4.part.d", ffmpeg);
    const Args expected = {"--newline", "--progress", "--progress-template", std::string(kDownloadProgressTemplate),
                           "--progress-template", std::string(kPostprocessProgressTemplate), "--continue", "-N", "1",
                           "-f", "bv*+ba/b", "-P", "/d/Clip.mp4.part.d", "-o", "media.%(ext)s",
                           "--merge-output-format", "mkv", "--limit-rate", "20000", "--ffmpeg-location", "/t/ffmpeg",
                           "--postprocessor-args", "ffmpeg:-threads 3", "--", "https://v.example/watch?v=-1"};
    EXPECT_EQ(args, expected);
    // The scratch folder is the part path with ".d" appended, so it lies beside the part file, and
    // a later attempt with the same part path finds the same folder.
    EXPECT_EQ(scratch_folder(request.part_path), fs::path("/d/Clip.mp4.part.d"));
}

TEST(YtDlpArguments, AudioExtractionAndEmbeddedSubtitles) {
    auto request = request_for("https://v.example/a");
    request.subtitle_language = "fr";
    const fs::path ffmpeg = "/t/ffmpeg";
    // The spec's fields are, in order, selector, container, audio format, audio bitrate and
    // subtitle language. A bitrate of 320 becomes "320K", a missing one becomes "0", which is
    // yt-dlp's best quality. The request's "fr" is ignored for audio extraction.
    const Args mp3 = media_download_args(request, {"ba/b", {}, "mp3", 320, {}}, "/s", ffmpeg);
    EXPECT_EQ(after(mp3, "--audio-format"), "mp3");
    EXPECT_EQ(after(mp3, "--audio-quality"), "320K");
    EXPECT_FALSE(has(mp3, "--write-subs"));
    EXPECT_EQ(after(media_download_args(request, {"ba/b", {}, "flac", {}, {}}, "/s", ffmpeg), "--audio-quality"), "0");

    const FormatSpec video{"b", {}, {}, {}, {}};
    const Args subs = media_download_args(request, video, "/s", ffmpeg);
    // English is added as a fallback behind the requested language, and each language also gets a
    // pattern for its variants.
    EXPECT_EQ(after(subs, "--sub-langs"), "fr.*,fr,en.*,en");
    EXPECT_TRUE(has(subs, "--embed-subs"));
    // Embedding subtitles needs FFmpeg, so without it the subtitle files are not requested either,
    // rather than being left beside the video.
    const Args no_ffmpeg = media_download_args(request, video, "/s", std::nullopt);
    for (const char* arg : {"--write-subs", "--embed-subs", "--ffmpeg-location", "--postprocessor-args"}) {
        EXPECT_FALSE(has(no_ffmpeg, arg)) << arg;
    }
    request.subtitle_language = "pt-BR";
    EXPECT_FALSE(has(media_download_args(request, video, "/s", ffmpeg), "--write-subs"));

    // The language comes from the spec here: "de" is used although the request still says "pt-BR".
    const Args only_subs = subtitle_download_args(request, {"b", {}, {}, {}, "de"}, "/s", ffmpeg);
    EXPECT_EQ(only_subs, (Args{"--skip-download", "--write-subs", "--sub-langs", "de", "-P", "/s", "-o", "media.%(ext)s",
                               "--convert-subs", "srt", "--ffmpeg-location", "/t/ffmpeg", "--", "https://v.example/a"}));
}

// ---- produced files ---------------------------------------------------------------------------------

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = make_temp_folder("kv-scratch");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Refills the folder with files of the given sizes and names the one picked. `resize_file`
    // sets the size without writing the content, so megabyte sizes cost little. A failure and an
    // empty pick both come back as nullopt; tests that must tell them apart call
    // `pick_produced_file` directly.
    std::optional<std::string> produced(const std::vector<std::pair<std::string, uint64_t>>& files) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto& [name, size] : files) {
            write_text(dir_ / name, "");
            fs::resize_file(dir_ / name, size);
        }
        auto picked = pick_produced_file(dir_);
        if (!picked || !*picked) return std::nullopt;
        return (*picked)->filename().string();
    }
    fs::path dir_;
};

TEST_F(ScratchFolder, ProducedFileIsTheLargestFinishedMediaFile) {
    // Size decides only among finished files: the 9000-byte partial file and the 8000-byte
    // single-format file lose to the 10-byte `media.mp4`.
    EXPECT_EQ(produced({{"media.f137.mp4.part", 9000}, {"media.f140.m4a", 8000}, {"media.mp4", 10}}), "media.mp4");
    EXPECT_EQ(produced({{"media.webm.part", 10}, {"media.part", 10}, {"media.ytdl", 10}, {"media.tmp", 10}}),
              std::nullopt);
    EXPECT_EQ(produced({{"media.mkv", 5000000}, {"media.webm", 7000000}}), "media.webm");
    EXPECT_EQ(produced({{"MEDIA.MKV", 1}}), "MEDIA.MKV");
    // An empty extension, one of nine characters and a stem other than "media" are each passed
    // over.
    EXPECT_EQ(produced({{"media.", 1}, {"media.toolong12", 1}, {"other.mp4", 1}}), std::nullopt);
    // A folder with a fitting name is not a produced file. Finding nothing is a success with an
    // empty value, while a folder that does not exist is an error.
    fs::create_directory(dir_ / "media.mp3");
    EXPECT_EQ(pick_produced_file(dir_).value(), std::nullopt);
    EXPECT_FALSE(pick_produced_file(dir_ / "missing"));
}

// ---- runs with scripted extractors -----------------------------------------------------------------

class YtDlpEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = make_temp_folder("kv-ytdlp");
        ASSERT_FALSE(root_.empty());
        roots_.main = root_ / "components";
        fs::create_directories(root_ / "out");
        request_ = request_for("https://v.example/watch?v=1");
        request_.part_path = root_ / "out" / "Concert.mp4.part";
        request_.dest_dir = root_ / "out";
        request_.file_name = "Concert.mp4";
        request_.format_id = encode_format_spec({"bv*+ba/b", "mp4", {}, {}, {}});
        // No pacing, so the tests can list the exact reports a script causes.
        request_.progress_interval = 0ms;
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs one attempt to its end with a new engine, so the locals captured by reference outlive
    // the callback. The default argument creates a fresh signal per call; a cancel from one
    // attempt cannot leak into the next.
    EngineResult attempt(std::shared_ptr<CancelSignal> cancel = CancelSignal::create()) {
        reports_.clear();
        YtDlpEngine engine(roots_);
        const ProgressCallback progress = [&](const ProgressReport& r) {
            reports_.push_back(r);
            if (cancel_on_report_) cancel->set();
        };
        return run_coroutine(engine.start(request_, progress, cancel));
    }
    std::vector<Seen> seen() const {
        std::vector<Seen> s;
        for (const auto& r : reports_) s.push_back({r.downloaded, r.total.value_or(0), r.processing});
        return s;
    }
    fs::path scratch() const { return scratch_folder(request_.part_path); }

    fs::path root_;
    ComponentRoots roots_;
    EngineRequest request_;
    std::vector<ProgressReport> reports_;
    bool cancel_on_report_ = false;
};

TEST_F(YtDlpEngineTest, ProgressAndTheProducedFileReachTheDestination) {
    const fs::path dir = install_fake_extractor(roots_.main, R"(
echo "[download] Destination: media.f1.mp4"
echo "KVDL 1048576 4194304 NA 524288.0 6"
echo "KVDL 4194304 4194304 NA 1 0"
echo "KVDL 5000 NA 3000000 1 0"
echo "KVPP started"
echo "KVPP finished"
printf 'merged-media' > "$P/media.webm"
printf 'p' > "$P/media.f251.webm.part"
)");
    const auto result = attempt();
    ASSERT_TRUE(result) << result.error().text();
    // The extension follows the produced file, not the requested name: `Concert.mp4` with a
    // `media.webm` result ends as `Concert.webm`.
    EXPECT_EQ(result->final_path, root_ / "out" / "Concert.webm");
    EXPECT_EQ(result->size, 12u);
    EXPECT_EQ(read_text(result->final_path), "merged-media");
    EXPECT_FALSE(fs::exists(scratch()));
    // The third line restarts at 5000, so 4194304 is added to it and to its estimated total of
    // 3000000. The closing report gives the real size of the final file, 12 bytes, which may be
    // below the counts before it.
    EXPECT_EQ(seen(), (std::vector<Seen>{{1048576, 4194304, false},
                                         {4194304, 4194304, false},
                                         {4199304, 7194304, false},
                                         {4199304, 7194304, true},
                                         {12, 12, false}}));
    EXPECT_TRUE(std::all_of(reports_.begin(), reports_.end(), [](const auto& r) { return r.supports_resume; }));
    const auto args = lines_of(read_text(dir / "args"));
    EXPECT_EQ(after(args, "-P"), scratch().string());
    EXPECT_EQ(after(args, "-f"), "bv*+ba/b");
    EXPECT_EQ(args.back(), "https://v.example/watch?v=1");
    EXPECT_EQ(*(args.end() - 2), "--");
    EXPECT_FALSE(has(args, "--js-runtimes"));
}

TEST_F(YtDlpEngineTest, FailuresAndTheirErrors) {
    // The last case writes 200000 bytes to stderr before its error line. That is more than a pipe
    // usually holds, so the engine must keep reading while the script runs, and the huge line must
    // not hide the error after it.
    const struct {
        std::string name;
        std::string script;
        DownloadError error;
    } cases[] = {
        {"error line", "echo 'KVDL 1 2 NA NA NA'; echo 'ERROR: unable to write data: [Errno 28] No space left' >&2; exit 1\n",
         DownloadError::disk_full()},
        {"killed without a word", "kill -9 $$\n", DownloadError::unsupported("the extractor failed")},
        {"no finished file", "printf p > \"$P/media.webm.part\"\n", DownloadError::io(std::string(kNoProducedFile))},
        {"long error output", "head -c 200000 /dev/zero | tr '\\0' x >&2; echo >&2; "
                              "echo 'ERROR: HTTP Error 403: Forbidden' >&2; exit 1\n", DownloadError::http(403)},
    };
    for (const auto& c : cases) {
        install_fake_extractor(roots_.main, c.script);
        const auto result = attempt();
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
        EXPECT_TRUE(fs::is_directory(scratch())) << c.name << ": the partial files stay for the next attempt";
    }
    // The extractor is still installed here, so this error comes from the format alone. A valid
    // format is restored before the components are removed, which leaves the missing extractor as
    // the only cause of the second error.
    request_.format_id = "{\"s\":\"-exec\"}";
    EXPECT_EQ(attempt().error(), DownloadError::unsupported("invalid format"));
    request_.format_id = encode_format_spec({"b", {}, {}, {}, {}});
    fs::remove_all(roots_.main);
    EXPECT_EQ(attempt().error(), DownloadError::unsupported(std::string(kExtractorNotInstalled)));
}

TEST_F(YtDlpEngineTest, CancelEndsTheWholeTreeAndKeepsTheScratchFolder) {
    const fs::path pid_file = root_ / "sleep.pid";
    // The script writes the pid and the partial file before its progress line, because that line
    // triggers the cancel. `wait` keeps the shell alive until then, and the check on the sleeping
    // child shows that the cancel reaches beyond the shell itself.
    install_fake_extractor(roots_.main, "sleep 1000 & echo $! > " + pid_file.string() +
                                            "\nprintf p > \"$P/media.mp4.part\"\necho 'KVDL 1 10 NA NA NA'\nwait\n");
    cancel_on_report_ = true;
    EXPECT_EQ(attempt().error(), DownloadError::canceled());
    EXPECT_TRUE(process_gone(wait_for_pid_file(pid_file)));
    EXPECT_TRUE(fs::exists(scratch() / "media.mp4.part"));
}

TEST_F(YtDlpEngineTest, AnExtractorThatLeftAProcessHoldingItsOutputStillFinishes) {
    const fs::path pid_file = root_ / "sleep.pid";
    // The background `sleep` inherits the script's output, so the pipe stays open after the script
    // exits. Waiting for end of file would take 1000 seconds; the attempt has to finish on the
    // exit instead and end the leftover process.
    install_fake_extractor(roots_.main, "sleep 1000 & echo $! > " + pid_file.string() +
                                            "\nprintf abc > \"$P/media.mp4\"\nexit 0\n");
    const auto result = attempt();
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->final_path, root_ / "out" / "Concert.mp4");
    EXPECT_TRUE(process_gone(wait_for_pid_file(pid_file)));
}

TEST_F(YtDlpEngineTest, SubtitlesOnlyDownload) {
    request_.format_id = encode_format_spec({"b", {}, {}, {}, "de"});
    // A clean exit without a subtitle file is still a failure, with its own message, even after a
    // flood of output on stderr.
    install_fake_extractor(roots_.main, "head -c 200000 /dev/zero | tr '\\0' w >&2\nexit 0\n");
    EXPECT_EQ(attempt().error(), DownloadError::unsupported(std::string(kNoSubtitles)));

    const fs::path dir = install_fake_extractor(roots_.main, "printf 'WEBVTT' > \"$P/media.de.vtt\"\n");
    const auto result = attempt();
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->final_path, root_ / "out" / "Concert.vtt");
    EXPECT_EQ(read_text(result->final_path), "WEBVTT");
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_FALSE(reports_[0].supports_resume);
    // The subtitle argument list starts with `--skip-download`, so index 15 means that fifteen
    // recorded arguments precede it. Adding or removing one of those shifts this index.
    EXPECT_EQ(lines_of(read_text(dir / "args"))[15], "--skip-download");
    EXPECT_FALSE(fs::exists(scratch()));

    install_fake_extractor(roots_.main, "echo 'ERROR: Video unavailable' >&2; exit 1\n");
    EXPECT_EQ(attempt().error(), DownloadError::unsupported("Video unavailable"));
}

// ---- the shipped yt-dlp and FFmpeg against the loopback server --------------------------------------

#ifdef KV_TEST_SHIPPED_TOOLS_DIR

class ShippedExtractor : public YtDlpEngineTest {
protected:
    // Builds the media once for the suite, using the `ffmpeg` found on the PATH. At 25 frames per
    // second, `-g 25` puts a key frame at every second, so the two-second stream can be cut into
    // the one-second segments v0.ts and v1.ts that a later test sums up.
    static void SetUpTestSuite() {
        media_ = new fs::path(make_temp_folder("kv-media"));
        ASSERT_FALSE(media_->empty());
        const std::string d = media_->string();
        const std::string ff = "ffmpeg -hide_banner -loglevel error -y ";
        const std::string commands[] = {
            ff + "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i sine=duration=2 -c:v libx264 "
                 "-preset ultrafast -c:a aac -shortest " + d + "/clip.mp4",
            ff + "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v libx264 -preset ultrafast -g 25 -f hls "
                 "-hls_time 1 -hls_playlist_type vod -hls_segment_filename " + d + "/v%d.ts " + d + "/v.m3u8",
            ff + "-f lavfi -i sine=duration=2 -c:a aac -f hls -hls_time 1 -hls_playlist_type vod "
                 "-hls_segment_filename " + d + "/a%d.ts " + d + "/a.m3u8",
        };
        for (const auto& c : commands) ASSERT_EQ(std::system(c.c_str()), 0) << c;
        // The master playlist offers video and audio as separate renditions, which makes "bv*+ba"
        // download two parts and merge them.
        write_text(*media_ / "master.m3u8",
                   "#EXTM3U\n"
                   "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"main\",DEFAULT=YES,AUTOSELECT=YES,URI=\"a.m3u8\"\n"
                   "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x120,CODECS=\"avc1.42c00c,mp4a.40.2\","
                   "AUDIO=\"aud\"\nv.m3u8\n");
    }
    static void TearDownTestSuite() {
        fs::remove_all(*media_);
        delete media_;
    }
    // The base set-up must run first, since it assigns `root_` and `roots_`. Nothing is installed
    // under the main root, so the tools come from the secondary one. A skip returns before the
    // server is created, and the test body does not run.
    void SetUp() override {
        YtDlpEngineTest::SetUp();
        roots_.secondary = fs::path(KV_TEST_SHIPPED_TOOLS_DIR);
        if (!is_extractor_installed(roots_) || !has_ffmpeg(roots_)) GTEST_SKIP() << "no shipped yt-dlp and FFmpeg";
        server_ = std::make_unique<HttpTestServer>([](const SeenRequest& request) {
            // Drops the leading slash and serves plain file names from the media folder; a name
            // with a further slash or without a file gets a 404.
            const std::string name = request.target.substr(1);
            const fs::path file = *media_ / name;
            if (name.find('/') != std::string::npos || !fs::is_regular_file(file)) {
                ScriptedReply missing;
                missing.status = 404;
                missing.body = "not here";
                return missing;
            }
            ScriptedReply reply = serve_resource(Resource{read_text(file), "\"" + name + "\"", {}, true}, request);
            const std::string ext = file.extension().string();
            reply.headers.emplace_back("Content-Type", ext == ".mp4"    ? "video/mp4"
                                                       : ext == ".m3u8" ? "application/vnd.apple.mpegurl"
                                                                        : "video/mp2t");
            return reply;
        });
    }
    void use(const std::string& path, const FormatSpec& spec) {
        request_.url = server_->url(path);
        request_.format_id = encode_format_spec(spec);
    }
    // Static because the suite's set-up and tear-down are static and the media is shared by its
    // tests; it is valid only between the two.
    static inline fs::path* media_ = nullptr;
    std::unique_ptr<HttpTestServer> server_;
};

TEST_F(ShippedExtractor, DirectClip) {
    use("/clip.mp4", {"b", {}, {}, {}, {}});
    const auto result = attempt();
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->final_path, root_ / "out" / "Concert.mp4");
    // A direct clip arrives byte for byte, without being remuxed.
    EXPECT_EQ(read_text(result->final_path), read_text(*media_ / "clip.mp4"));
    EXPECT_FALSE(fs::exists(scratch()));
}

TEST_F(ShippedExtractor, HlsWithASeparateAudioRenditionCountsBothParts) {
    use("/master.m3u8", {"bv*+ba/b", "mp4", {}, {}, {}});
    const auto result = attempt();
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->final_path, root_ / "out" / "Concert.mp4");
    ASSERT_GE(reports_.size(), 3u);
    const uint64_t first_part_total = *reports_.front().total;
    // Leaves out the closing report: it carries the size of the merged file, which can be smaller
    // than the bytes downloaded, so the counts need only rise up to the report before it.
    const std::vector<ProgressReport> downloading(reports_.begin(), reports_.end() - 1);
    for (std::size_t i = 1; i < downloading.size(); ++i) {
        EXPECT_GE(downloading[i].downloaded, downloading[i - 1].downloaded) << "report " << i;
    }
    uint64_t parts = 0;
    for (const char* name : {"v0.ts", "v1.ts", "a0.ts", "a1.ts"}) parts += fs::file_size(*media_ / name);
    EXPECT_GT(downloading.back().downloaded, first_part_total) << "the audio part is counted after the video part";
    // Compares with the raw size of the four segments and allows a tenth less, as the reported
    // count need not match the files exactly.
    EXPECT_GE(downloading.back().downloaded, parts * 9 / 10);
    EXPECT_EQ(reports_.back().downloaded, result->size);
}

TEST_F(ShippedExtractor, AudioExtractionPostProcesses) {
    use("/clip.mp4", {"ba/b", {}, "mp3", 128, {}});
    const auto result = attempt();
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->final_path, root_ / "out" / "Concert.mp3");
    // At least one report must show post-processing, and the closing one must have left that state
    // again.
    EXPECT_TRUE(std::any_of(reports_.begin(), reports_.end(), [](const auto& r) { return r.processing; }));
    EXPECT_FALSE(reports_.back().processing);
}

TEST_F(ShippedExtractor, MissingClipIsHttp404) {
    // The server's 404 reaches the test only through yt-dlp's own error output, so this checks the
    // error mapping against the real wording.
    use("/missing.mp4", {"b", {}, {}, {}, {}});
    EXPECT_EQ(attempt().error(), DownloadError::http(404));
}

#endif

}  // namespace
