#include "kestova/api/functions.hpp"

#include <gtest/gtest.h>

namespace kestova::api {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(FunctionTable, LookUpByNumber) {
    EXPECT_EQ(find_function(0), nullptr);
    EXPECT_EQ(find_function(159), nullptr);
    EXPECT_EQ(find_function(157)->name, "libraryGroupChanges");
    EXPECT_EQ(find_function(158)->name, "recorderRecover");
    ASSERT_NE(find_function(96), nullptr);
    EXPECT_EQ(find_function(96)->name, "libraryTracks");
    EXPECT_EQ(find_function(131)->kind, CallKind::stream);
    EXPECT_EQ(find_function(150)->kind, CallKind::sync);
    EXPECT_FALSE(find_function(86)->fallible);
    EXPECT_EQ(kContentHash, 1579975076);
}

TEST(FunctionArguments, WireOrderOfOptionalHeavyCalls) {
    // libraryTracks with album, artist and date absent.
    fn::libraryTracks::Args tracks{"db", "", false, std::nullopt, std::nullopt, "title", true,
                                   std::nullopt, false, true, 5u, 100u};
    Bytes expected = {2, 0, 0, 0, 'd', 'b', 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 't', 'i', 't', 'l', 'e', 1, 0, 0, 1,
                      5, 0, 0, 0, 100, 0, 0, 0};
    EXPECT_EQ(encode(tracks), expected);
    EXPECT_EQ(decode<fn::libraryTracks::Args>(expected), tracks);

    // playbackSet: an entry without a value is its key and the byte 00.
    fn::playbackSet::Args set{"db", {{"kv:a", std::nullopt}}};
    EXPECT_EQ(encode(set), (Bytes{2, 0, 0, 0, 'd', 'b', 1, 0, 0, 0, 4, 0, 0, 0, 'k', 'v', ':', 'a', 0}));

    // torrentsPreview with both texts absent.
    EXPECT_EQ(encode(fn::torrentsPreview::Args{}), (Bytes{0, 0}));
    // A call without arguments is an empty buffer.
    EXPECT_EQ(encode(fn::getTasks::Args{}), Bytes{});
}

}  // namespace
}  // namespace kestova::api
