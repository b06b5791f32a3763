// The link and tool calls of the downloads family on a started service: before the start, and
// after it with the shipped tools in the tools folder and a loopback server to analyse.
#include <gtest/gtest.h>

#include <fstream>

#include "http_server.hpp"
#include "kestova/app/api/bodies.hpp"
#include "kestova/downloads/downloads_service.hpp"
#include "kestova/library/indexer.hpp"

namespace kestova::app::api {
namespace {

namespace fs = std::filesystem;

// Both tests call the API bodies directly and read either the value or the error text of what
// comes back. The first one holds only while the process has no downloads service, so it must run
// before the second, which starts one. The second starts the indexer, then the service, and keeps
// the database, the downloads and the host-supplied tool paths under a single temporary root.
TEST(DownloadsToolCalls, NeedTheService) {
    const std::vector<std::string> errors = {
        body(fn::getAnalyze{}, "https://example.org/a.mp4").error().text(),
        body(fn::getAnalyzePlaylist{}, "https://example.org/a").error().text(),
        body(fn::getPresetOffers{}).error().text(),
        body(fn::getTools{}).error().text(),
        body(fn::getInstallTools{}).error().text(),
        body(fn::getUpdateYtdlp{}).error().text(),
        body(fn::getRegisterTools{}, "/a", "/a", "/a", "/a", "/", "", "/a", "/", "/", std::nullopt, std::nullopt).error().text(),
    };
    for (const auto& e : errors) EXPECT_EQ(e, "downloads not started");
}

#ifdef KV_TEST_SHIPPED_TOOLS_DIR
TEST(DownloadsToolCalls, RunOnTheStartedService) {
    char tmpl[] = "/tmp/kv-downloads-api-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    // mkdtemp fills in the X's inside the array, so the path is taken only after that call.
    const fs::path root = tmpl;
    ASSERT_TRUE(library::start_indexer((root / "kestova.db").string(), root / "data", fs::path(KV_TEST_SHIPPED_TOOLS_DIR)));
    ASSERT_TRUE(body(fn::getStart{}, (root / "downloads").string()));

    testing::HttpTestServer server([](const testing::SeenRequest&) {
        // The body is one byte, while the Content-Range total is 99; the size of 99 expected below
        // can therefore come only from the header.
        return testing::ScriptedReply{206, {{"Content-Type", "audio/mpeg"}, {"Content-Range", "bytes 0-0/99"}}, "x"};
    });
    auto analysis = body(fn::getAnalyze{}, server.base() + "/song.mp3");
    ASSERT_TRUE(analysis) << analysis.error().text();
    ASSERT_EQ(analysis->status, AnalysisStatus::ready);
    EXPECT_EQ(analysis->media->audioOffers.at(0).sizeBytes, 99u);
    EXPECT_EQ(body(fn::getAnalyze{}, "ftp://h/x").error().text(), "only http and https links are supported");

    auto presets = body(fn::getPresetOffers{});
    ASSERT_TRUE(presets);
    EXPECT_FALSE(presets->ffmpegMissing);

    auto tools = body(fn::getTools{});
    ASSERT_TRUE(tools);
    for (const auto& t : *tools) EXPECT_TRUE(t.installed && t.inToolsFolder) << t.id;
    EXPECT_TRUE(body(fn::getInstallTools{}));  // nothing is missing

    // Host-supplied tools: only canonical absolute paths of the right kinds.
    const fs::path file = root / "tool";
    std::ofstream(file) << "x";
    const std::string f = file.string(), d = root.string();
    // Varies the first tool, the fifth path and the two optional folders; the other arguments stay
    // valid, so a refusal is due to what the caller passed.
    auto reg = [&](std::string first, std::string fifth, OptText override_folder, OptText staging) {
        return body(fn::getRegisterTools{}, first, f, f, f, fifth, "", f, d, d, override_folder, staging);
    };
    const std::string refused = "Android media tools are incomplete; reinstall the APK";
    EXPECT_EQ(reg("tool", d, std::nullopt, std::nullopt).error().text(), refused);
    // Leads to the same existing file, but through "..", so existence alone is not enough.
    EXPECT_EQ(reg(d + "/../" + root.filename().string() + "/tool", d, std::nullopt, std::nullopt).error().text(), refused);
    EXPECT_EQ(reg(d + "/missing", d, std::nullopt, std::nullopt).error().text(), refused);
    EXPECT_EQ(reg(f, f, std::nullopt, std::nullopt).error().text(), refused);  // a file where a folder belongs
    // Neither staging nor staging/a exists yet; the directory check below shows that a successful
    // registration creates the whole chain.
    ASSERT_TRUE(reg(f, d, d + "/music", d + "/staging/a"));
    auto service = downloads::lookup_downloads_service();
    ASSERT_TRUE(service);
    EXPECT_EQ((*service)->download_folder_override(), fs::path(d + "/music"));
    EXPECT_TRUE(fs::is_directory(d + "/staging/a"));
    EXPECT_EQ((*service)->components().mobile_tools()->paths[0], f);
    fs::remove_all(root);
}
#endif

}  // namespace
}  // namespace kestova::app::api
