// Link analysis: the rules that read a probe answer and an extractor answer, then whole analyses
// of loopback links with the shipped yt-dlp and FFmpeg.
#include "kestova/app/link_analysis.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <asio/thread_pool.hpp>

#include "http_server.hpp"
#include "kestova/download/format_request.hpp"
#include "kestova/links/link_checks.hpp"
#include "run_coroutine.hpp"

namespace kestova::app {
namespace {

namespace dl = kestova::download;
namespace fs = std::filesystem;
using testing::HttpTestServer;
using testing::ScriptedReply;
using testing::SeenRequest;

// Dereferences the result unchecked, so it is only for links that are known to pass validation.
url::Url link(const std::string& text) { return *links::validate_download_link(text); }

// A parse failure marks the test as failed but still returns an empty answer, so the caller can
// run on without touching a missing value.
dl::RawInfo info_of(const std::string& json) {
    auto info = dl::parse_extractor_info(json);
    EXPECT_TRUE(info) << info.error();
    return info ? *info : dl::RawInfo{};
}

TEST(KnownMediaSites, MatchAnEntryOrASubdomainOfIt) {
    EXPECT_TRUE(is_known_media_site("youtube.com"));
    EXPECT_TRUE(is_known_media_site("m.youtube.com"));
    // The site's name must end the host; at the front it means nothing.
    EXPECT_FALSE(is_known_media_site("youtube.com.example.org"));
    // Ends with the right letters but has no dot before them.
    EXPECT_FALSE(is_known_media_site("notyoutube.com"));
    EXPECT_FALSE(is_known_media_site("example.org"));
}

// Disk full stands for the kinds without a case of their own: they share the reason "other" and
// use the error's full text as detail.
TEST(NoMediaAnalysis, ReasonAndDetailByErrorKind) {
    struct Case {
        dl::DownloadError error;
        const char* reason;
        std::string detail;
    } cases[] = {
        {dl::DownloadError::network("refused"), "network", ""},
        {dl::DownloadError::http(404), "http:404", ""},
        {dl::DownloadError::unsupported("live streams are not supported"), "unsupported", "live streams are not supported"},
        {dl::DownloadError::disk_full(), "other", dl::DownloadError::disk_full().text()},
    };
    for (const auto& c : cases) {
        const auto a = no_media_analysis(c.error);
        EXPECT_EQ(a.status, api::AnalysisStatus::noMedia);
        EXPECT_EQ(a.reason, c.reason);
        EXPECT_EQ(a.detail, c.detail);
        EXPECT_FALSE(a.media || a.playlist);
    }
}

// Each row pairs a content type and a link name with the verdict, so the order of the rules can be
// checked: manifest types first, then media types, then the name for generic or absent types.
TEST(DirectFileAnalysis, TellsFilesFromPagesAndManifests) {
    struct Case {
        const char* what;
        std::string url;
        uint16_t status;
        dl::HttpHeaders headers;
        bool direct;
        std::string ext;
        bool audio;
    } cases[] = {
        {"video type", "http://h.test/x", 206, {{"Content-Type", "video/mp4"}, {"Content-Range", "bytes 0-0/1234"}}, true, "mp4", false},
        {"octet stream named song.MP3", "http://h.test/song.MP3", 200, {{"Content-Type", "application/octet-stream"}}, true, "mp3", true},
        {"octet stream named page.php", "http://h.test/page.php", 200, {{"Content-Type", "application/octet-stream"}}, false, "", false},
        {"HLS manifest", "http://h.test/v.m3u8", 200, {{"Content-Type", "application/vnd.apple.mpegurl"}}, false, "", false},
        {"no type, mkv name", "http://h.test/a.mkv", 200, {}, true, "mkv", false},
        {"no type, other name", "http://h.test/a.html", 200, {}, false, "", false},
        {"audio type with parameters", "http://h.test/stream", 200, {{"Content-Type", "Audio/MPEG; charset=x"}}, true, "mp3", true},
        {"ogg", "http://h.test/s", 200, {{"content-type", "application/ogg"}}, true, "mp4", false},
        {"web page", "http://h.test/s.mp4", 200, {{"Content-Type", "text/html"}}, false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto a = direct_file_analysis(link(c.url), c.status, c.headers);
        // Stops the test on a wrong verdict, since the lines below read the analysis.
        ASSERT_EQ(a.has_value(), c.direct);
        // The rows that are not direct files have nothing more to compare.
        if (!a) continue;
        EXPECT_EQ(a->status, api::AnalysisStatus::ready);
        const auto& m = *a->media;
        EXPECT_EQ(m.engine, "http");
        const auto& offers = c.audio ? m.audioOffers : m.videoOffers;
        // A direct file is offered exactly once, as it is, in the list for its kind; the other
        // list must stay empty.
        ASSERT_EQ(offers.size(), 1u);
        EXPECT_TRUE((c.audio ? m.videoOffers : m.audioOffers).empty());
        EXPECT_EQ(offers[0].id, "original");
        EXPECT_EQ(offers[0].extension, c.ext);
    }
}

TEST(DirectFileAnalysis, RangedAnswerGivesTotalSizeResumeAndTheDecodedTitle) {
    // The title needs both steps: "%C3%A9" becomes the two bytes of "é" and "%20" a space. The
    // type is in mixed case with a parameter to show that "video/webm" is still recognised.
    const auto a = direct_file_analysis(link("http://h.test/dir/caf%C3%A9%20live.webm"), 206,
                                        {{"Content-Type", "Video/WebM; codecs=vp9"}, {"Content-Range", "bytes 0-0/1234"}});
    ASSERT_TRUE(a);
    const auto& m = *a->media;
    EXPECT_EQ(m.title, "café live.webm");
    EXPECT_EQ(m.uploader, "h.test");
    EXPECT_EQ(m.sourceHost, "h.test");
    EXPECT_TRUE(m.resumable);
    // The size is the total after the slash, not the single byte the answer carried.
    EXPECT_EQ(m.videoOffers[0].sizeBytes, 1234u);
    EXPECT_EQ(m.videoOffers[0].label, "WEBM");
    // The detail keeps the parameters and is only put in lower case, unlike the type used for the
    // verdict.
    EXPECT_EQ(m.videoOffers[0].detail, "video/webm; codecs=vp9");

    // Three ways to a title: bytes that are not UTF-8 give the host, blanks in front are trimmed
    // away, and a file name in Content-Disposition beats the one in the link and is
    // percent-decoded too.
    struct Title {
        const char* url;
        dl::HttpHeaders headers;
        const char* title;
    } titles[] = {
        {"http://h.test/%FF%FE.mp4", {}, "h.test"},  // not UTF-8
        {"http://h.test/%20%09.mp4", {}, ".mp4"},
        {"http://h.test/x.mp4", {{"Content-Disposition", "attachment; filename=\"na%C3%AFve.mp3\""}}, "naïve.mp3"},
    };
    for (const auto& t : titles) {
        const auto named = direct_file_analysis(link(t.url), 200, t.headers);
        ASSERT_TRUE(named) << t.url;
        EXPECT_EQ(named->media->title, t.title) << t.url;
    }

    // The path "/" has an empty last segment, so neither a title nor an extension comes from it.
    // The status is 200, so the size is read from Content-Length and, with no range header, the
    // file is not resumable.
    const auto plain = direct_file_analysis(link("http://h.test/"), 200, {{"Content-Type", "audio/mpeg"}, {"Content-Length", "77"}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->media->title, "h.test");  // nothing better than the host
    EXPECT_FALSE(plain->media->resumable);
    EXPECT_EQ(plain->media->audioOffers[0].sizeBytes, 77u);
}

// Each of these answers parses correctly and still has no media, so the reason is "unsupported"
// throughout and only the detail tells them apart.
TEST(ExtractorAnalysis, VerdictsOfNoMedia) {
    // A complete, downloadable format. It is given to the two live cases so that the live rule
    // alone can refuse them.
    const std::string fmt = R"({"format_id":"18","ext":"mp4","vcodec":"avc1","acodec":"mp4a","height":360})";
    struct Case {
        const char* what;
        std::string json;
        std::string detail;
    } cases[] = {
        {"upcoming live", R"({"title":"t","live_status":"is_upcoming","formats":[)" + fmt + "]}", "live streams are not supported"},
        {"live flag", R"({"title":"t","is_live":true,"formats":[)" + fmt + "]}", "live streams are not supported"},
        {"only protected formats", R"({"formats":[{"format_id":"1","ext":"mp4","vcodec":"avc1","acodec":"mp4a","height":720,"has_drm":true}]})",
         "this media is protected (DRM) and cannot be downloaded"},
        {"no format ids", R"({"formats":[{"ext":"mp4","vcodec":"avc1","acodec":"mp4a","height":720}]})", "no downloadable format was found"},
        {"only subtitles", R"({"formats":[],"subtitles":{"fr":[{"ext":"vtt"}]}})", "no downloadable format was found"},
        {"playlist of unavailable items", R"({"_type":"playlist","entries":[{"title":"[Private video]"},{"title":"[Deleted video]"}]})",
         "this playlist has no available media"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::string> picture;
        // FFmpeg is reported as present, so no row can fail for lack of it.
        const auto a = extractor_analysis(info_of(c.json), link("https://v.test/w"), true, picture);
        EXPECT_EQ(a.status, api::AnalysisStatus::noMedia);
        EXPECT_EQ(a.reason, "unsupported");
        EXPECT_EQ(a.detail, c.detail);
    }
}

TEST(ExtractorAnalysis, SingleMediumFields) {
    // The awkward values are deliberate in effect: the title has blanks to trim, the channel is
    // only blanks, and the release date has four digits instead of eight.
    const std::string json = R"({"title":" Song\n","channel":"  ","duration":61.5,"release_date":"2024","upload_date":"20240102",
        "license":"CC","extractor_key":"Generic","thumbnail":"https://v.test/p.jpg",
        "formats":[{"format_id":"18","ext":"mp4","vcodec":"avc1.4d","acodec":"mp4a.40.2","height":360}],
        "subtitles":{"en":[{"ext":"vtt","name":"English"}]}})";
    std::optional<std::string> picture;
    const auto a = extractor_analysis(info_of(json), link("https://v.test/w"), false, picture);
    ASSERT_EQ(a.status, api::AnalysisStatus::ready);
    const auto& m = *a.media;
    EXPECT_EQ(m.engine, "ytdlp");
    EXPECT_EQ(m.title, "Song");
    EXPECT_EQ(m.uploader, "v.test");  // no uploader, a blank channel
    EXPECT_EQ(m.site, "Generic");
    EXPECT_EQ(m.duration, 61.5);
    EXPECT_EQ(m.uploadDate, std::nullopt);  // the release date is not a date, and wins
    EXPECT_EQ(m.license, "CC");
    // The call above passed false for ffmpeg. The one format holds both video and audio, and it is
    // still offered.
    EXPECT_TRUE(m.ffmpegMissing);
    EXPECT_FALSE(m.resumable);
    ASSERT_EQ(m.videoOffers.size(), 1u);
    // The id must decode again, because it carries the choice of format as text.
    EXPECT_TRUE(dl::decode_format_spec(m.videoOffers[0].id));
    EXPECT_EQ(m.subtitleOffers.size(), 1u);
    EXPECT_EQ(picture, "https://v.test/p.jpg");
}

TEST(ExtractorAnalysis, PlaylistListsEntriesWithPresetOffers) {
    std::string entries;
    // 201 items, one more than the 200 the result lists. Item 2 has only a title, item 3 has a
    // duration of -1 and is the first with a thumbnail, and item 1 has a link but no picture.
    for (int i = 1; i <= 201; ++i) {
        if (i > 1) entries += ",";
        entries += i == 2 ? R"({"title":"[Private video]"})"
                          : R"({"id":"id)" + std::to_string(i) + R"(","url":"https://v.test/e)" + std::to_string(i) +
                                R"(","title":"E)" + std::to_string(i) + R"(","duration":)" + (i == 3 ? "-1" : "10") +
                                (i >= 3 ? R"(,"thumbnail":"https://v.test/t.jpg")" : "") + "}";
    }
    // The playlist has a picture of its own, "l.jpg", so the test can show that an entry's picture
    // is preferred.
    const std::string json = R"({"_type":"playlist","title":"List","uploader":"Me","playlist_count":350,"thumbnail":"https://v.test/l.jpg","entries":[)" +
                             entries + "]}";
    std::optional<std::string> picture;
    const auto a = extractor_analysis(info_of(json), link("https://v.test/list"), true, picture);
    ASSERT_EQ(a.status, api::AnalysisStatus::playlist);
    const auto& p = *a.playlist;
    EXPECT_EQ(p.title, "List");
    EXPECT_EQ(p.uploader, "Me");
    // The count comes from "playlist_count" and is independent of the 201 items given and the 200
    // kept.
    EXPECT_EQ(p.count, 350u);
    EXPECT_TRUE(p.truncated);
    ASSERT_EQ(p.entries.size(), 200u);
    EXPECT_EQ(p.entries[0].index, 1u);
    EXPECT_EQ(p.entries[0].title, "E1");
    // The private item keeps its place in the list but has no link.
    EXPECT_FALSE(p.entries[1].url);
    // Item 3: its duration of -1 is dropped, not passed on.
    EXPECT_EQ(p.entries[2].duration, std::nullopt);
    EXPECT_EQ(picture, "https://v.test/t.jpg");  // the first entry with a link and a picture
    // The playlist's offers must be the very ones preset_offers gives for the same ffmpeg value,
    // since both come from the same selectors.
    const auto presets = preset_offers(true);
    EXPECT_EQ(p.videoOffers, presets.video);
    EXPECT_EQ(p.audioOffers, presets.audio);
}

TEST(LinkCheck, NormalFormOrTheRefusalCode) {
    // Blanks are trimmed, scheme and host go to lower case, the default port disappears and an
    // empty path becomes "/".
    const auto ok = check_link("  HTTPS://Example.ORG:443  ");
    EXPECT_EQ(ok.url, "https://example.org/");
    EXPECT_EQ(ok.host, "example.org");
    EXPECT_EQ(ok.error, std::nullopt);
    struct Case {
        std::string text;
        const char* code;
    } cases[] = {{"   ", "empty"},
                 {"https://h.test/" + std::string(2049, 'a'), "too_long"},
                 {"ftp://h.test/x", "unsupported_scheme"},
                 {"https://me:pw@h.test/", "contains_credentials"}};
    for (const auto& c : cases) {
        const auto refused = check_link(c.text);
        EXPECT_EQ(refused.error, c.code);
        // A refused link leaves no half-filled answer behind.
        EXPECT_FALSE(refused.url || refused.host);
    }
}

TEST(PresetOffers, DependOnFfmpeg) {
    const auto without = preset_offers(false);
    EXPECT_TRUE(without.ffmpegMissing);
    // Without FFmpeg there are four video presets and a single audio preset, M4A.
    ASSERT_EQ(without.video.size(), 4u);
    // In yt-dlp's selector language this asks for the best single file with both picture and sound
    // up to 720 lines, and after the slash for the best of any height.
    EXPECT_EQ(without.video[1].id, R"({"s":"b[height<=720]/b"})");
    ASSERT_EQ(without.audio.size(), 1u);
    EXPECT_EQ(without.audio[0].label, "M4A");
    EXPECT_EQ(without.audio[0].badge, "Recommended");
    const auto with = preset_offers(true);
    EXPECT_FALSE(with.ffmpegMissing);
    for (const auto& o : with.video) EXPECT_EQ(dl::decode_format_spec(o.id)->m, "mp4");
    // With FFmpeg the audio list grows from one preset to three, because converting to MP3 becomes
    // possible; M4A moves to the end.
    ASSERT_EQ(with.audio.size(), 3u);
    EXPECT_EQ(with.audio[0].label, "MP3 · 320 kbps");
    EXPECT_EQ(with.audio[2].label, "M4A");
}

// ---- whole analyses against loopback servers ----------------------------------------------------

std::string read_text(const fs::path& p) {
    // Binary mode and a whole-buffer read keep the bytes exact, as the tests compare pictures with
    // it.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path make_temp_folder(const std::string& prefix) {
    // mkdtemp replaces the six X's in place, so it needs a writable string and name holds the real
    // path afterwards. On failure the empty path is returned for the caller to check.
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return {};
    return name;
}

// A port that accepts connections and never answers.
class SilentPort {
public:
    // Listens but never calls accept. The kernel completes the connection from the backlog, so a
    // client connects and sends its request, then waits for an answer that does not come.
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the system picks a free one at bind.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        // getsockname has filled in the chosen port, in network byte order.
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A port nothing listens on.
uint16_t closed_port() {
    // The port number is read before p is destroyed, and its destructor closes the socket. The
    // caller gets a port that was free a moment ago, so connecting to it is refused.
    SilentPort p;
    return p.port();
}

// Gives each test its own temporary root, client and context. No tools are put under the root, so
// in these tests reaching the extractor shows up as needsTools.
class LinkAnalysis : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = make_temp_folder("kv-analysis");
        ASSERT_FALSE(root_.empty());
        context_.client = dl::HttpClient::create();
        context_.roots.main = root_ / "components";
        context_.thumbnails = root_ / "thumbnails" / "sources";
        // The context holds an executor of pool_, which is declared before context_ and therefore
        // destroyed after it.
        context_.blocking = pool_.get_executor();
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs the coroutine to its end on the test's behalf. The context is passed by reference,
    // which works because it is a member and outlives the call.
    tl::expected<api::Analysis, std::string> analyze(const std::string& text, bool playlist = false) {
        return testing::run_coroutine(analyze_link(context_, text, playlist));
    }

    fs::path root_;
    asio::thread_pool pool_{2};
    AnalysisContext context_;
};

TEST_F(LinkAnalysis, RefusedLinksAreTheCallsOnlyErrors) {
    // Blanks alone count as empty, because the text is trimmed first.
    EXPECT_EQ(analyze("   ").error(), "the link is empty");
    const std::string base = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
    // Filled up to exactly 2048 characters: the base, the letters and the 4 of ".mp3". The media
    // extension matters later, when the refused connection must end the analysis.
    const std::string longest = base + std::string(2048 - base.size() - 4, 'a') + ".mp3";
    ASSERT_EQ(longest.size(), 2048u);
    // One letter more, 2049 after trimming, is too many.
    EXPECT_EQ(analyze(" " + longest + "a ").error(), "the link is too long");
    // 2050 characters with the two blanks, yet accepted: the limit applies to the trimmed link.
    auto at_limit = analyze(" " + longest + " ");
    ASSERT_TRUE(at_limit) << at_limit.error();
    // Nothing listens on that port and the link names a media file, so the outcome is an analysis
    // with a reason, not an error.
    EXPECT_EQ(at_limit->reason, "network");
    EXPECT_EQ(analyze("file:///etc/passwd").error(), "only http and https links are supported");
}

TEST_F(LinkAnalysis, UnreachableFilesHaveNoMediaAndPagesGoToTheExtractor) {
    // Answers 404 to every request, whatever the path.
    HttpTestServer server([](const SeenRequest&) { return ScriptedReply{404, {}, "gone"}; });
    // The query must not hide the extension: "file.mkv" still makes the 404 final.
    auto missing = analyze(server.base() + "/dir/file.mkv?x=1");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->reason, "http:404");
    EXPECT_EQ(missing->detail, "");

    auto refused = analyze("http://127.0.0.1:" + std::to_string(closed_port()) + "/song.mp3");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, api::AnalysisStatus::noMedia);
    EXPECT_EQ(refused->reason, "network");
    EXPECT_EQ(refused->detail, "");

    // Without an extractor, what is not a file asks for the tools; a playlist is never probed.
    const auto asked = server.requests().size();
    auto page = analyze(server.base() + "/watch?v=1");
    ASSERT_TRUE(page);
    // The probe got a 404 here too, but "/watch" names no media file, so the extractor is tried
    // and found missing.
    EXPECT_EQ(page->status, api::AnalysisStatus::needsTools);
    ASSERT_FALSE(page->tools.empty());
    EXPECT_EQ(page->tools.front().id, "yt_dlp");
    EXPECT_FALSE(page->tools.front().installed);
    // One more request: the probe.
    EXPECT_EQ(server.requests().size(), asked + 1);
    // The name looks like a media file, yet asking for a playlist skips the probe, so the count
    // below does not move.
    auto list = analyze(server.base() + "/clip.mp4", true);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, api::AnalysisStatus::needsTools);
    EXPECT_EQ(server.requests().size(), asked + 1);
}

TEST_F(LinkAnalysis, ASilentServerCountsAsANetworkFailure) {
    SilentPort silent;
    // Short enough to keep the test quick; both calls below run into it.
    context_.probe_limit = std::chrono::milliseconds(200);
    const std::string base = "http://127.0.0.1:" + std::to_string(silent.port());
    // The same silence leads to two outcomes: a link that names a file has no media, while the
    // page below goes on to the extractor.
    auto file = analyze(base + "/clip.mp4");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, api::AnalysisStatus::noMedia);
    EXPECT_EQ(file->reason, "network");
    auto page = analyze(base + "/page");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, api::AnalysisStatus::needsTools);  // the extractor is tried
}

// A redirect to a "file" address must surface as a failed request, never as content. The link ends
// in ".mp3", so the failure is final and its reason can be read.
TEST_F(LinkAnalysis, TheProbeNeverFollowsARedirectOutOfHttp) {
    HttpTestServer server(testing::always(testing::redirect_to(302, "file:///etc/passwd")));
    auto a = analyze(server.base() + "/song.mp3");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, api::AnalysisStatus::noMedia);
    EXPECT_EQ(a->reason, "network");
}

TEST_F(LinkAnalysis, ThumbnailsAreStoredOrLeftOutWithinTheirTime) {
    // The PNG signature followed by plain text. The stored file must hold these exact bytes.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
    HttpTestServer server([&](const SeenRequest&) { return ScriptedReply{200, {{"Content-Type", "image/png"}}, png}; });
    auto fetch = [&](std::optional<std::string> address) {
        return testing::run_coroutine(fetch_analysis_thumbnail(context_, std::move(address)));
    };
    const auto stored = fetch(server.base() + "/p.png");
    ASSERT_TRUE(stored);
    // The file must land directly in the thumbnails folder of the context.
    EXPECT_EQ(fs::path(*stored).parent_path(), context_.thumbnails);
    EXPECT_EQ(read_text(*stored), png);

    SilentPort silent;
    context_.thumbnail_limit = std::chrono::milliseconds(200);
    // The silent server is cut off by thumbnail_limit, and the result is no picture instead of an
    // error.
    EXPECT_EQ(fetch("http://127.0.0.1:" + std::to_string(silent.port()) + "/p.png"), std::nullopt);
    // Refused by link validation, so nothing is sent.
    EXPECT_EQ(fetch("ftp://127.0.0.1/p.png"), std::nullopt);
    EXPECT_EQ(fetch(std::nullopt), std::nullopt);
}

#ifdef KV_TEST_SHIPPED_TOOLS_DIR

// Runs the same analyses with the real tools from the shipped folder, against media made on the
// spot and served from loopback.
class ShippedAnalysis : public LinkAnalysis {
protected:
    // Runs once for all tests of the class, as encoding is slow. It calls an ffmpeg found on the
    // PATH, not the shipped one.
    static void SetUpTestSuite() {
        media_ = new fs::path(make_temp_folder("kv-analysis-media"));
        ASSERT_FALSE(media_->empty());
        const std::string d = media_->string();
        const std::string ff = "ffmpeg -hide_banner -loglevel error -y ";
        // Makes a one-second clip with picture and sound, a two-second stream cut into one-second
        // HLS segments with its manifest, and a single frame as poster.
        const std::string commands[] = {
            ff + "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i sine=duration=1 -c:v libx264 "
                 "-preset ultrafast -c:a aac -shortest " + d + "/clip.mp4",
            ff + "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v libx264 -preset ultrafast -g 25 -f hls "
                 "-hls_time 1 -hls_playlist_type vod -hls_segment_filename " + d + "/v%d.ts " + d + "/v.m3u8",
            ff + "-f lavfi -i testsrc=size=64x48:duration=1 -frames:v 1 " + d + "/poster.png",
        };
        for (const auto& c : commands) ASSERT_EQ(std::system(c.c_str()), 0) << c;
        // The player's addresses start at the server's root, so they reach the files made above.
        // The second page has text but no media.
        std::ofstream(*media_ / "page.html") << "<html><head><title>Concert</title></head><body>"
                                                 "<video poster=\"/poster.png\" src=\"/clip.mp4\"></video></body></html>";
        std::ofstream(*media_ / "plain.html") << "<html><head><title>Nothing</title></head><body>words</body></html>";
    }
    static void TearDownTestSuite() {
        fs::remove_all(*media_);
        delete media_;
    }
    // The base set-up comes first because it fills the context that is then pointed at the shipped
    // tools. When they are absent the test is skipped and no server is started.
    void SetUp() override {
        LinkAnalysis::SetUp();
        context_.roots.secondary = fs::path(KV_TEST_SHIPPED_TOOLS_DIR);
        if (!dl::is_extractor_installed(context_.roots) || !dl::has_ffmpeg(context_.roots)) {
            GTEST_SKIP() << "no shipped yt-dlp and FFmpeg";
        }
        server_ = std::make_unique<HttpTestServer>([](const SeenRequest& request) {
            // Drops the leading slash and the query: for "/a.ts?x=1" the "?" is at 5, so 4
            // characters from index 1 give "a.ts". Without a query the count is huge and substr
            // stops at the end.
            const std::string name = request.target.substr(1, request.target.find('?') - 1);
            const fs::path file = *media_ / name;
            // Names with a further slash are refused along with missing files, so only files lying
            // directly in the media folder are served.
            if (name.find('/') != std::string::npos || !fs::is_regular_file(file)) return ScriptedReply{404, {}, "not here"};
            ScriptedReply reply = testing::serve_resource(testing::Resource{read_text(file), {}, {}, true}, request);
            const std::string ext = file.extension().string();
            const char* type = ext == ".m3u8" ? "application/vnd.apple.mpegurl"
                               : ext == ".html" ? "text/html; charset=utf-8"
                               : ext == ".png"  ? "image/png"
                               : ext == ".ts"   ? "video/mp2t"
                               : name == "clip.mp4" ? "video/mp4"
                                                    : nullptr;
            // Files outside the list above, such as "bare.mkv", get no content type from here,
            // which the test of extensions depends on.
            if (type) reply.headers.emplace_back("Content-Type", type);
            return reply;
        });
    }
    // A pointer, so that the folder is made and removed with the suite instead of with each test.
    static inline fs::path* media_ = nullptr;
    std::unique_ptr<HttpTestServer> server_;
};

TEST_F(ShippedAnalysis, DirectFilesByTypeAndByExtension) {
    // "bare.mkv" is served without a content type: its extension decides.
    fs::copy_file(*media_ / "clip.mp4", *media_ / "bare.mkv", fs::copy_options::overwrite_existing);
    // Both files have this size, as one is a copy of the other.
    const auto size = fs::file_size(*media_ / "clip.mp4");
    for (const char* path : {"/clip.mp4", "/bare.mkv"}) {
        SCOPED_TRACE(path);
        auto a = analyze(server_->base() + path);
        ASSERT_TRUE(a) << a.error();
        ASSERT_EQ(a->status, api::AnalysisStatus::ready) << a->reason << " " << a->detail;
        EXPECT_EQ(a->media->engine, "http");
        EXPECT_TRUE(a->media->resumable);
        ASSERT_EQ(a->media->videoOffers.size(), 1u);
        // The probe asked for one byte, so the full size can only come from the total in the range
        // answer.
        EXPECT_EQ(a->media->videoOffers[0].sizeBytes, size);
    }
    // The most recent request is the probe for "/bare.mkv", and nothing was asked for after it.
    EXPECT_EQ(server_->requests().back().header("Range"), "bytes=0-0");
}

TEST_F(ShippedAnalysis, ManifestAndPageGoToTheExtractor) {
    // The manifest answers with a good status, but its type is on the manifest list, so it is not
    // offered as a file of its own.
    auto hls = analyze(server_->base() + "/v.m3u8");
    ASSERT_TRUE(hls) << hls.error();
    ASSERT_EQ(hls->status, api::AnalysisStatus::ready) << hls->reason << " " << hls->detail;
    EXPECT_EQ(hls->media->engine, "ytdlp");
    EXPECT_FALSE(hls->media->videoOffers.empty());
    for (const auto& o : hls->media->videoOffers) EXPECT_TRUE(dl::decode_format_spec(o.id)) << o.id;

    // The page is HTML, so the extractor must find the player in it. The thumbnail checked below
    // is the player's poster, fetched from this server.
    auto page = analyze(server_->base() + "/page.html");
    ASSERT_TRUE(page) << page.error();
    ASSERT_EQ(page->status, api::AnalysisStatus::ready) << page->reason << " " << page->detail;
    EXPECT_EQ(page->media->engine, "ytdlp");
    EXPECT_FALSE(page->media->ffmpegMissing);
    ASSERT_TRUE(page->media->thumbnail);
    EXPECT_EQ(fs::path(*page->media->thumbnail).parent_path(), context_.thumbnails);
    EXPECT_EQ(read_text(*page->media->thumbnail), read_text(*media_ / "poster.png"));
}

// Two different ends after the extractor has run: a page it can read but finds nothing in, and a
// page that does not exist.
TEST_F(ShippedAnalysis, PagesWithoutMediaAndMissingPagesHaveNoMedia) {
    auto plain = analyze(server_->base() + "/plain.html");
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->status, api::AnalysisStatus::noMedia);
    EXPECT_EQ(plain->reason, "unsupported");

    // The probe's 404 does not decide here, because "/nothing" has no media extension. The reason
    // comes from the extractor's own failed attempt.
    auto missing = analyze(server_->base() + "/nothing");
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_EQ(missing->status, api::AnalysisStatus::noMedia);
    EXPECT_EQ(missing->reason, "http:404");
}

#endif

}  // namespace
}  // namespace kestova::app
