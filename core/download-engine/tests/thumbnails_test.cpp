#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <random>

#include <asio/co_spawn.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include "http_server.hpp"
#include "kestova/download/thumbnails.hpp"

namespace fs = std::filesystem;
using namespace kestova::download;
using kestova::testing::HttpTestServer;
using kestova::testing::ScriptedReply;
using kestova::testing::SeenRequest;

namespace {

const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j');
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(100, 'p');
const std::string kWebp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16) + std::string(100, 'w');

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Thumbnails : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / ("kv-thumbs-" + std::to_string(::getpid()) + "-" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The runtime outlives the client: answers still held by the client's thread belong to it.
    asio::thread_pool runtime{4};
    asio::thread_pool blocking{2};
    std::shared_ptr<HttpClient> client = HttpClient::create();
    ~Thumbnails() override {
        client.reset();
        runtime.join();
        blocking.join();
        fs::remove_all(folder);
    }
    std::future<tl::expected<fs::path, DownloadError>> start(const kestova::url::Url& url) {
        return asio::co_spawn(
            runtime, fetch_thumbnail(client, url, folder / "sources", blocking.get_executor(), std::chrono::seconds(20)),
            asio::use_future);
    }
    tl::expected<fs::path, DownloadError> fetch(const kestova::url::Url& url) { return start(url).get(); }
    std::vector<fs::path> leftovers() const {
        std::vector<fs::path> parts;
        if (fs::exists(folder / "sources"))
            for (auto& e : fs::directory_iterator(folder / "sources"))
                if (e.path().extension() == ".part") parts.push_back(e.path());
        return parts;
    }
};

}  // namespace

TEST_F(Thumbnails, StoresEachPictureKindUnderItsKeyAndAnswersLaterCallsFromTheFolder) {
    std::string served = kJpeg;
    HttpTestServer server([&](const SeenRequest& r) {
        ScriptedReply reply;
        reply.headers = {{"Content-Type", "application/octet-stream"}};  // the bytes decide, not the type
        reply.body = r.target == "/a.png" ? kPng : r.target == "/a.webp" ? kWebp : served;
        return reply;
    });
    for (auto [path, ext, bytes] : {std::tuple{"/a.jpg", ".jpg", kJpeg}, {"/a.png", ".png", kPng}, {"/a.webp", ".webp", kWebp}}) {
        auto stored = fetch(server.url(path));
        ASSERT_TRUE(stored) << path << ": " << stored.error().text();
        EXPECT_EQ(stored->extension(), ext);
        EXPECT_EQ(stored->stem(), thumbnail_key(server.url(path)));
        EXPECT_EQ(read_file(*stored), bytes);
    }
    const auto before = server.requests().size();
    served = kPng;  // the server would now send another picture
    auto again = fetch(server.url("/a.jpg"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->extension(), ".jpg");
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(Thumbnails, RefusesWhatIsNotAPictureOfAtMostTwoMebibytes) {
    const std::string exact = kJpeg + std::string(kThumbnailLimit - kJpeg.size(), 'x');
    HttpTestServer server([&](const SeenRequest& r) {
        ScriptedReply reply;
        if (r.target == "/exact") reply.body = exact;
        else if (r.target == "/over") reply.body = exact + "x";
        else if (r.target == "/over-unannounced") {
            reply.body = exact + "x";
            reply.omit_length = true;
        } else if (r.target == "/announced-only") {
            reply.announced_length = kThumbnailLimit + 1;  // refused before any body byte is read
            reply.stall_after = 0;
        } else if (r.target == "/gif") reply.body = "GIF89a" + std::string(20, 'g');
        else if (r.target == "/html") reply.body = "<html>not found</html>";
        else if (r.target == "/two") reply.body = "\xFF\xD8";
        else reply.status = 404;
        return reply;
    });
    EXPECT_TRUE(fetch(server.url("/exact")));
    const std::string large = "unsupported source: the thumbnail is too large";
    const std::string kind = "unsupported source: the thumbnail is not a JPEG, PNG or WebP picture";
    for (auto [path, text] : {std::pair{"/over", large}, {"/over-unannounced", large}, {"/announced-only", large},
                              {"/gif", kind}, {"/html", kind}, {"/two", kind},
                              {"/missing", std::string("the server answered HTTP 404")}}) {
        auto answer = fetch(server.url(path));
        ASSERT_FALSE(answer) << path;
        EXPECT_EQ(answer.error().text(), text) << path;
    }
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(Thumbnails, KeyFollowsTheNormalisedAddress) {
    auto upper = kestova::url::parse("HTTP://Example.COM/a/../pic.jpg");
    auto plain = kestova::url::parse("http://example.com/pic.jpg");
    ASSERT_TRUE(upper && plain);
    EXPECT_EQ(thumbnail_key(*upper), thumbnail_key(*plain));
    EXPECT_EQ(thumbnail_key(*plain).size(), 16u);
}

TEST_F(Thumbnails, ConcurrentFetchesOfOneAddressEachWriteTheirOwnFile) {
    const std::string big = kPng + std::string(1 << 20, 'z');
    HttpTestServer server([&](const SeenRequest&) {
        ScriptedReply reply;
        reply.body = big;
        reply.trickle_bytes = 64 * 1024;
        reply.trickle_delay = std::chrono::milliseconds(1);
        return reply;
    });
    std::vector<std::future<tl::expected<fs::path, DownloadError>>> fetches;
    for (int i = 0; i < 4; ++i) fetches.push_back(start(server.url("/same.png")));
    for (auto& f : fetches) {
        auto stored = f.get();
        ASSERT_TRUE(stored) << stored.error().text();
        EXPECT_EQ(read_file(*stored), big);
    }
    EXPECT_TRUE(leftovers().empty());
}

// The limit bounds the download, not the file work after it: a picture that arrived in time is
// kept although the write waits past the limit. (Were the write inside the timed race, the timer
// would win there, and cancel a hop to the blocking pool from this thread while a thread of the
// pool reads its state.)
TEST_F(Thumbnails, ThePictureThatArrivedInTimeIsKeptWhenTheWriteWaitsPastTheLimit) {
    constexpr auto kLimit = std::chrono::seconds(1);
    asio::thread_pool one{1};  // timers run in the order they expire
    asio::thread_pool disk{1};
    auto own = HttpClient::create();
    std::promise<void> open;
    auto opened = open.get_future().share();
    std::atomic<bool> seen{false};
    HttpTestServer server([&](const SeenRequest&) {
        // The look for a stored copy is over; the write will queue behind this.
        asio::post(disk, [opened] { opened.wait(); });
        // Opens the disk once a limit has passed since now, which is after the fetch's own started.
        auto timer = std::make_shared<asio::steady_timer>(one, kLimit);
        timer->async_wait([timer, &open](std::error_code) { open.set_value(); });
        seen = true;
        ScriptedReply reply;
        reply.body = kJpeg;
        return reply;
    });
    auto stored = asio::co_spawn(one, fetch_thumbnail(own, server.url("/late.jpg"), folder / "sources", disk.get_executor(), kLimit),
                                 asio::use_future)
                      .get();
    ASSERT_TRUE(seen);
    ASSERT_TRUE(stored) << stored.error().text();
    EXPECT_EQ(read_file(*stored), kJpeg);
    own.reset();
    one.join();
    disk.join();
}

// Fetches whose limit passes at random moments of the download, on a runtime of two threads, each
// fetch on a strand as the core runs them: each ends, with its picture or the time-out, and leaves
// no partial file.
TEST_F(Thumbnails, ThousandsOfLimitsPassingAtRandomMoments) {
    HttpTestServer server([&](const SeenRequest&) {
        ScriptedReply reply;
        reply.body = kPng;
        return reply;
    });
    asio::thread_pool two{2};
    auto own = HttpClient::create();
    std::minstd_rand random(20261229);
    constexpr int kBatches = 50, kPerBatch = 20;
    // Limits spread over what a batch takes on this machine (the second one measured, once the
    // client is warm), so that they pass before the request, while the answer is read and after.
    std::chrono::milliseconds batch_ms{0};
    for (int round = 0; round < 2; ++round) {
        const auto began = std::chrono::steady_clock::now();
        std::vector<std::future<tl::expected<fs::path, DownloadError>>> measured;
        for (int i = 0; i < kPerBatch; ++i) {
            auto url = server.url("/m" + std::to_string(round) + "-" + std::to_string(i) + ".png");
            auto fetch = fetch_thumbnail(own, url, folder / "sources", blocking.get_executor(), std::chrono::seconds(20));
            measured.push_back(asio::co_spawn(asio::make_strand(two), std::move(fetch), asio::use_future));
        }
        for (auto& m : measured) ASSERT_TRUE(m.get());
        batch_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    }
    const int64_t span = std::max<int64_t>(2, batch_ms.count());
    int stored = 0, late = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
        std::vector<std::future<tl::expected<fs::path, DownloadError>>> ends;
        for (int i = 0; i < kPerBatch; ++i) {
            const auto limit = std::chrono::milliseconds(static_cast<int64_t>(random()) % (span + 1));
            auto url = server.url("/p" + std::to_string(batch * kPerBatch + i) + ".png");
            auto fetch = fetch_thumbnail(own, url, folder / "sources", blocking.get_executor(), limit);
            ends.push_back(asio::co_spawn(asio::make_strand(two), std::move(fetch), asio::use_future));
        }
        for (auto& end : ends) {
            auto answer = end.get();
            if (answer) ++stored;
            else {
                EXPECT_EQ(answer.error().text(), DownloadError::network("the thumbnail did not arrive in time").text());
                ++late;
            }
        }
    }
    own.reset();
    two.join();
    EXPECT_EQ(stored + late, kBatches * kPerBatch);
    EXPECT_TRUE(leftovers().empty());
    std::printf("thumbnail races: %d stored, %d timed out, limits up to %lld ms\n", stored, late, static_cast<long long>(span));
}
