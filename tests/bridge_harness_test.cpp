// The first real user of the C ABI: loads the built shared library by path and talks to it only
// through its exported entries, the way the UI's client does.
#include <gtest/gtest.h>

#include "support/bridge_client.hpp"

namespace {

using namespace kestova::testing;

// The hash is compared twice: in full against the table compiled into this test, and as 32
// unsigned bits against a literal. A library and a table that changed together still pass the
// first check, so a changed table needs the literal below changed too.
TEST(BridgeHarness, ContentHashMatchesTheTable) {
    EXPECT_EQ(Bridge::get().content_hash(), api::kContentHash);
    EXPECT_EQ(static_cast<uint32_t>(Bridge::get().content_hash()), 0x5E2C81A4u);
}

// All three calls go out before the first wait. The second argument of each call names the port
// its answer arrives on, which keeps the answers apart.
TEST(BridgeHarness, AsyncCallsAnswerOnTheirPorts) {
    call_async(86, 1);                              // initApp
    call_async(128, 2, std::string("/d/kestova.db"), std::string("appearance"));  // settingsGet
    call_async(130, 3);                             // sourceInfoPlaceholder
    EXPECT_EQ(Mailbox::instance().wait(1), Bytes{0});
    auto settings = Mailbox::instance().wait(2);  // no folder /d: the slot cannot open the database
    ASSERT_TRUE(settings && !settings->empty());
    // Byte 0 of an answer is its status: 0 comes before a value, 1 before an error text.
    EXPECT_EQ((*settings)[0], 1);
    EXPECT_NE(std::string(settings->begin(), settings->end()).find("database error: "), std::string::npos);
    Bytes zeros{0};
    // The expected answer is the status byte 0 and then as many zeros as an encoded default
    // SourceInfo has bytes. resize appends them behind the byte already there.
    zeros.resize(1 + api::encode(api::SourceInfo{}).size(), 0);
    EXPECT_EQ(Mailbox::instance().wait(3), zeros);
}

TEST(BridgeHarness, SyncCallsAnswerAtOnce) {
    // Parentheses make nine zero bytes here, while the braces in the next check make a single one.
    EXPECT_EQ(call_sync(150), Bytes(9, 0));  // updatesProgress before any download
    EXPECT_EQ(call_sync(3, api::encode(int32_t{1})), Bytes{0});  // browserCycle without tabs does nothing
    // A synchronous call takes its arguments as one encoded tuple, in the order of the parameters.
    const auto extension = api::encode(std::tuple<std::string, bool>{"/d", true});
    // No host program beside this test program: nothing is written.
    EXPECT_EQ(call_sync(40, extension), error_frame("bridge_missing"));
}

TEST(BridgeHarness, LargeArgumentsGrowInTheCoresHeap) {
    // A value of some 300 KB is encoded through many growths of the core's buffer and comes back
    // whole.
    char tmpl[] = "/tmp/kv-harness-XXXXXX";
    // mkdtemp writes the final name over the X's, so the template has to be a writable array.
    const std::string db = std::string(mkdtemp(tmpl)) + "/kestova.db";
    std::string value = "[";
    // Each element is 150 letters in two quotes, so 2000 of them with 1999 commas and the brackets
    // come to 306001 bytes. The array has no spaces, so the compact form that settingsGet returns
    // can equal it byte for byte.
    for (int i = 0; i < 2000; ++i) value += (i ? ",\"" : "\"") + std::string(150, 'a' + i % 26) + "\"";
    value += "]";
    call_async(129, 4, db, std::string("big"), value);  // settingsSet
    // Waiting here orders the two calls: the read is sent once the write has been answered.
    EXPECT_EQ(Mailbox::instance().wait(4), Bytes{0});
    call_async(128, 5, db, std::string("big"));  // settingsGet
    auto reply = Mailbox::instance().wait(5);
    ASSERT_TRUE(reply && !reply->empty());
    // The expected answer is built in place: status 0, then the encoding of an optional that holds
    // the text.
    EXPECT_EQ(*reply, [&] {
        Bytes b{0};
        auto t = api::encode(std::optional<std::string>(value));
        b.insert(b.end(), t.begin(), t.end());
        return b;
    }());
    std::system(("rm -rf '" + db.substr(0, db.rfind('/')) + "'").c_str());
}

// Each registration uses two ports: 10 and 12 carry the answers of the calls, 11 and 13 the
// streams.
TEST(BridgeHarness, StreamRegistrationReplacesTheSink) {
    call_async(131, 10, api::StreamSink{11});  // systemMediaButtons
    EXPECT_EQ(Mailbox::instance().wait(10), Bytes{0});
    call_async(131, 12, api::StreamSink{13});
    EXPECT_EQ(Mailbox::instance().wait(12), Bytes{0});
    EXPECT_EQ(Mailbox::instance().wait(11), Bytes{2});  // the first stream ended
    EXPECT_TRUE(Mailbox::instance().messages(13).empty());
}

TEST(BridgeHarness, EveryNumberDecodesItsDefaultArguments) {
    // Each number, fed the encoding of default arguments, decodes them exactly and answers.
    int64_t port = 1000;
    std::vector<int64_t> ports;
    // The comma fold runs the inner lambda once per function of the list, in list order. A return
    // or a failed ASSERT inside it leaves that one function, and the fold goes on with the next.
    [&]<class... F>(api::TypeList<F...>) {
        (
            [&] {
                typename F::Args args{};
                if constexpr (std::is_same_v<F, api::fn::indexerSetProber>) return;  // would post to the UI
                if constexpr (F::kind == api::CallKind::sync) {
                    // These three numbers are left out at compile time and have no call made here.
                    if constexpr (F::id != 154 && F::id != 155 && F::id != 156) {
                        Bytes reply = call_sync(F::id, api::encode(args));
                        ASSERT_FALSE(reply.empty()) << F::name;
                        EXPECT_LE(reply[0], 1) << F::name;
                    }
                } else {
                    // call_async takes the arguments one by one, so apply unpacks the tuple that
                    // the synchronous branch encodes whole.
                    std::apply([&](const auto&... a) { call_async(F::id, port, a...); }, args);
                    ports.push_back(port++);
                }
            }(),
            ...);
    }(api::AllFunctions{});
    // The answers are collected after all calls were sent, so they may arrive in any order. Status
    // 1 passes too, because default arguments such as an empty path can be refused once decoded.
    for (int64_t p : ports) {
        auto reply = Mailbox::instance().wait(p);
        ASSERT_TRUE(reply) << "no reply on port " << p;
        EXPECT_LE((*reply)[0], 1);
    }
}

// ------------------------------------------------------------------------------------------------
// The database calls, on a real data folder

TEST(BridgeHarness, AppOpenDatabaseCreatesAndReports) {
    DataFolder data;
    call_async(api::fn::appOpenDatabase::id, 2000, data.path + "/org.kestova.media");
    auto opened = value_of<api::DatabaseOpen>(Mailbox::instance().wait(2000));
    EXPECT_EQ(opened.code, "");
    EXPECT_EQ(opened.databasePath, data.path + "/org.kestova.media/kestova.db");
    EXPECT_EQ(opened.schemaBefore, 0);
    // The schema version of a new database; a new schema step changes this number.
    EXPECT_EQ(opened.schemaAfter, 11);
    EXPECT_FALSE(opened.backupPath);

    // A plain file stands where the folder should be. The failure comes back inside a DatabaseOpen
    // with its code and detail, not as an error answer.
    std::system(("touch '" + data.path + "/plain'").c_str());
    call_async(api::fn::appOpenDatabase::id, 2001, data.path + "/plain");
    auto refused = value_of<api::DatabaseOpen>(Mailbox::instance().wait(2001));
    EXPECT_EQ(refused.code, "open");
    EXPECT_TRUE(refused.detail);
}

TEST(BridgeHarness, SettingsAndPlaybackRoundTrip) {
    DataFolder data;
    const std::string db = data.path + "/kestova.db";
    call_async(api::fn::settingsSet::id, 2100, db, std::string("ui"), std::string(R"({"b":1, "a":[true, null]})"));
    EXPECT_EQ(Mailbox::instance().wait(2100), Bytes{0});
    call_async(api::fn::settingsGet::id, 2101, db, std::string("ui"));
    // The text is stored in normal form: keys sorted and spaces dropped, so it differs from what
    // was sent.
    EXPECT_EQ(value_of<api::OptText>(Mailbox::instance().wait(2101)), R"({"a":[true,null],"b":1})");
    call_async(api::fn::settingsSet::id, 2102, db, std::string("ui"), std::string("dark"));
    // The bare word is not JSON, as its quotes are missing. rfind with position 0 tests for a
    // prefix and leaves the rest of the message open.
    EXPECT_EQ(error_of(Mailbox::instance().wait(2102)).rfind("invalid JSON: parse error", 0), 0u);
    // Nesting far beyond the reader's limit answers its error instead of ending the core.
    call_async(api::fn::settingsSet::id, 2104, db, std::string("ui"), std::string(70'000, '[') + std::string(70'000, ']'));
    EXPECT_EQ(error_of(Mailbox::instance().wait(2104)), "invalid JSON: nested deeper than 256 levels");
    call_async(api::fn::settingsGet::id, 2103, db, std::string("never"));
    // A key that was never set is a successful answer without a value, not an error.
    EXPECT_EQ(value_of<api::OptText>(Mailbox::instance().wait(2103)), std::nullopt);

    api::PlaybackEntries batch = {{"kv:position:42", "17"}, {"kv:theme", "dark"}};
    call_async(api::fn::playbackSet::id, 2110, db, batch);
    EXPECT_EQ(Mailbox::instance().wait(2110), Bytes{0});
    // An entry without a value deletes its key.
    api::PlaybackEntries removal = {{"kv:theme", std::nullopt}};
    call_async(api::fn::playbackSet::id, 2111, db, removal);
    EXPECT_EQ(Mailbox::instance().wait(2111), Bytes{0});
    // The valid entry comes first on purpose of the last check: kv:theme still reads as absent
    // there, so one unknown key keeps the whole batch from being stored.
    api::PlaybackEntries unknown = {{"kv:theme", "light"}, {"kv:nope", "1"}};
    call_async(api::fn::playbackSet::id, 2112, db, unknown);
    EXPECT_EQ(error_of(Mailbox::instance().wait(2112)), "refused: unknown playback key: kv:nope");
    call_async(api::fn::playbackGet::id, 2113, db, std::string("kv:position:42"));
    EXPECT_EQ(value_of<api::OptText>(Mailbox::instance().wait(2113)), "17");
    call_async(api::fn::playbackGet::id, 2114, db, std::string("kv:theme"));
    EXPECT_EQ(value_of<api::OptText>(Mailbox::instance().wait(2114)), std::nullopt);
}

}  // namespace
