// The extractor's update on a started downloads service, with the shipped extractor installed and
// the release hosts on a loopback server: what a build without a signer key does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "http_server.hpp"
#include "kestova/download/components.hpp"
#include "kestova/download/extractor.hpp"
#include "kestova/download/extractor_update.hpp"
#include "kestova/downloads/downloads_service.hpp"
#include "kestova/downloads/extractor_update_check.hpp"
#include "kestova/library/indexer.hpp"
#include "kestova/storage/settings_store.hpp"
#include "run_on_executor.hpp"

namespace kestova::downloads {
namespace {

namespace dl = kestova::download;
namespace fs = std::filesystem;

// The hourly round and the user's call both answer at once, and the code host hears nothing: no
// request, no failure on standard error, no check time recorded.
TEST(ExtractorUpdateCheck, ABuildWithoutASignerKeyAsksNothingAndReportsNoFailure) {
    if (dl::extractor_updates_available()) GTEST_SKIP() << "this build has the extractor's signer key";
    if (!dl::pinned_component(dl::ComponentKind::extractor)) GTEST_SKIP() << "this build ships no extractor";

    // A release newer than any shipped one: with a key the round would fetch its checksum list.
    testing::HttpTestServer server([](const testing::SeenRequest& r) {
        if (r.target == "/repos/yt-dlp/yt-dlp/releases/latest") {
            return testing::ScriptedReply{200, {}, R"({"tag_name":"2099.01.01"})"};
        }
        return testing::ScriptedReply{404};
    });
    dl::set_extractor_release_hosts({server.base(), server.base()});

    char tmpl[] = "/tmp/kv-update-check-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    ASSERT_TRUE(library::start_indexer((root / "kestova.db").string(), root / "data", fs::path(KV_TEST_SHIPPED_TOOLS_DIR)));
    ASSERT_TRUE(start_downloads_service((root / "downloads").string()));
    auto service = lookup_downloads_service();
    ASSERT_TRUE(service);
    ASSERT_TRUE(dl::is_extractor_installed((*service)->components().roots()));

    ::testing::internal::CaptureStderr();
    kestova::testing::run_on((*service)->executor(), check_extractor_update_round());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("yt-dlp update check failed"), std::string::npos) << said;

    auto asked = kestova::testing::run_on((*service)->executor(), update_service_extractor(*service));
    ASSERT_FALSE(asked);
    EXPECT_EQ(asked.error().text(), "unsupported source: updates are not available in this build");

    EXPECT_TRUE(server.requests().empty());
    const auto checked = (*service)->connection()->with([](storage::Connection& c) {
        return storage::read_setting_raw(c, std::string(dl::kExtractorCheckedAtKey));
    });
    ASSERT_TRUE(checked);
    EXPECT_FALSE(*checked);
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
}  // namespace kestova::downloads
