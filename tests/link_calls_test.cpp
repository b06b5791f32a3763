// The link and tool calls of the downloads family through the C entries against the real core:
// each answers its record in wire form, before and after the service starts.
#include <gtest/gtest.h>

#include "http_server.hpp"
#include "support/downloads_core.hpp"

namespace {

using namespace kestova::testing;
namespace api = kestova::api;
namespace fn = kestova::api::fn;

TEST(LinkCalls, AnswerTheirRecordsThroughTheEntries) {
    DataFolder data;
    DownloadsCore core(data.path);
    // The link check needs no service; the others do.
    EXPECT_EQ(core.value<fn::getCheckLink>(std::string(" HTTP://Example.ORG/a ")).url, "http://example.org/a");
    EXPECT_EQ(core.error<fn::getAnalyze>(std::string("http://127.0.0.1/a.mp4")), "downloads not started");
    EXPECT_EQ(error_of(call_sync(fn::getPresetOffers::id)), "downloads not started");

    core.start();
    HttpTestServer server([](const SeenRequest&) {
        return ScriptedReply{206, {{"Content-Type", "video/mp4"}, {"Content-Range", "bytes 0-0/1234"}}, "x"};
    });
    const auto analysis = core.value<fn::getAnalyze>(server.base() + "/clip");
    ASSERT_EQ(analysis.status, api::AnalysisStatus::ready) << analysis.reason;
    EXPECT_EQ(analysis.media->videoOffers.at(0).sizeBytes, 1234u);
    EXPECT_TRUE(analysis.media->resumable);
    EXPECT_EQ(core.error<fn::getAnalyze>(std::string("ftp://h/x")), "only http and https links are supported");

    // No tools folder and nothing installed: the playlist asks for the tools without a probe.
    const auto asked = server.requests().size();
    const auto list = core.value<fn::getAnalyzePlaylist>(server.base() + "/list");
    EXPECT_EQ(list.status, api::AnalysisStatus::needsTools);
    EXPECT_EQ(server.requests().size(), asked);
    const auto tools = core.value<fn::getTools>();
    EXPECT_EQ(tools.size(), list.tools.size());
    for (const auto& t : tools) EXPECT_FALSE(t.installed) << t.id;

    const auto presets = value_of<api::PresetOffers>(call_sync(fn::getPresetOffers::id));
    EXPECT_TRUE(presets.ffmpegMissing);
    EXPECT_EQ(presets.video.size(), 4u);
}

}  // namespace
