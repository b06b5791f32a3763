// The client against the fake core: load order, state errors, reply frames, synchronous buffer
// release, streams, posts after shutdown, and the argument bytes of each family's richest call.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fake_core.h"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/core_client/stores.hpp"
#include "support.hpp"

namespace {

namespace api = kestova::api;
namespace fn = kestova::api::fn;
using namespace kestova::ui;
using kestova::ui::testing::Bytes;
using kestova::ui::testing::settle;
using kestova::ui::testing::spin_until;
using Frame = std::vector<uint8_t>;

// Table of the fake core's control functions, looked up by name in the library at KV_FAKE_CORE.
// This is the path kFake gives the client too, so a test can script and inspect the same fake the
// client talks to. Taking each pointer type from the declaration in fake_core.h keeps the two in
// step when a signature changes.
struct Controls {
    decltype(&fake_reset) reset;
    decltype(&fake_set_hash) set_hash;
    decltype(&fake_script) script;
    decltype(&fake_post) post;
    decltype(&fake_flush) flush;
    decltype(&fake_sink) sink;
    decltype(&fake_args) args;
    decltype(&fake_log) log;
    decltype(&fake_outstanding_messages) outstanding_messages;
    decltype(&fake_outstanding_replies) outstanding_replies;
    decltype(&fake_refused_posts) refused_posts;

    // The library is opened on first use and the table is then shared by all tests in the process.
    // If opening or binding throws, the static stays uninitialised and the next call tries again.
    // The handle is never closed, so the pointers stay valid until the process ends.
    static Controls& get() {
        static Controls c = [] {
            void* lib = dlopen(KV_FAKE_CORE, RTLD_NOW | RTLD_LOCAL);
            if (!lib) throw std::runtime_error(dlerror());
            Controls c{};
            // Takes the pointer type from the slot itself, so a binding cannot name a different
            // signature. A missing symbol throws its own name at once, and no null pointer is left
            // to be called later.
            auto bind = [&](auto& slot, const char* name) {
                slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(lib, name));
                if (!slot) throw std::runtime_error(name);
            };
            bind(c.reset, "fake_reset");
            bind(c.set_hash, "fake_set_hash");
            bind(c.script, "fake_script");
            bind(c.post, "fake_post");
            bind(c.flush, "fake_flush");
            bind(c.sink, "fake_sink");
            bind(c.args, "fake_args");
            bind(c.log, "fake_log");
            bind(c.outstanding_messages, "fake_outstanding_messages");
            bind(c.outstanding_replies, "fake_outstanding_replies");
            bind(c.refused_posts, "fake_refused_posts");
            return c;
        }();
        return c;
    }

    std::string log_text() const {
        // Asked twice: without a buffer the function only tells the length, then it fills a string
        // of exactly that size.
        std::string s(static_cast<std::size_t>(log(nullptr, 0)), '\0');
        log(s.data(), static_cast<int32_t>(s.size()));
        return s;
    }
    // Returns the argument bytes the fake recorded for a function. A negative size means there is
    // nothing recorded and gives an empty frame, so it looks the same as a recorded call without
    // argument bytes.
    Frame args_of(int32_t function) const {
        int32_t n = args(function, nullptr, 0);
        // Has to come before the cast, which would turn a negative number into an enormous size.
        if (n < 0) return {};
        Frame b(static_cast<std::size_t>(n));
        args(function, b.data(), n);
        return b;
    }
    // Sets the frame the fake answers with when that function is called, so it has to run before
    // the call under test.
    void script_frame(int32_t function, const Frame& frame) const {
        script(function, frame.data(), static_cast<int32_t>(frame.size()));
    }
    void post_frame(int64_t port, const Frame& frame) const {
        post(port, frame.data(), static_cast<int32_t>(frame.size()));
    }
};

// The second text says where the library came from; load errors repeat it.
const CoreLocation kFake{KV_FAKE_CORE, "fake core for tests"};

// googletest builds a new fixture for each test, so every test gets its own uninitialised
// CorvaLib. The fake library is shared by the whole process, which is why SetUp has to reset it.
class FakeCore : public ::testing::Test {
protected:
    void SetUp() override {
        kestova::ui::testing::app();
        fake().reset();
    }
    static Controls& fake() { return Controls::get(); }

    // A client that went through init, with the fake's log cleared afterwards.
    CorvaLib& ready() {
        // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
        // function that returns one.
        auto s = settle(lib.init(kFake));
        EXPECT_FALSE(s.error) << s.error_text<std::exception>();
        // Clears the entries that init made, so tests can compare the log with only their own
        // calls.
        fake().reset();
        return lib;
    }
    // Lets the fake's posts reach the UI loop and be handled.
    static void deliver() {
        // The order matters: flush first brings the posts to the UI side, then processEvents
        // handles them. The other way round they would still be waiting when the test goes on.
        fake().flush();
        QCoreApplication::processEvents();
    }

    // A member and not a local, so streams and stores declared in a test body are destroyed before
    // the client they use.
    CorvaLib lib;
};

TEST_F(FakeCore, InitLoadsChecksHashHandsOverPostingThenRunsInitApp) {
    auto s = settle(lib.init(kFake));
    ASSERT_FALSE(s.error) << s.error_text<std::exception>();
    // The whole log is compared, so an additional, missing or reordered entry fails. The hash has
    // to be checked before the posting function is handed over, and the last line is the initApp
    // call, which needs that function for its reply.
    EXPECT_EQ(fake().log_text(), "kv_content_hash\nkv_set_post\nkv_call_async 86\n");
    EXPECT_TRUE(lib.initialized());
}

// A core built from another interface would read the argument bytes differently, so nothing but
// the hash may be asked of it. The log proves that not even the posting function was handed over,
// and the error names both hashes.
TEST_F(FakeCore, HashMismatchStopsBeforeAnyOtherEntry) {
    fake().set_hash(12345);
    auto s = settle(lib.init(kFake));
    const std::string text = s.error_text<StateError>();
    EXPECT_NE(text.find(std::to_string(api::kContentHash)), std::string::npos) << text;
    EXPECT_NE(text.find("12345"), std::string::npos) << text;
    EXPECT_EQ(fake().log_text(), "kv_content_hash\n");
    EXPECT_FALSE(lib.initialized());
    EXPECT_THROW(lib.api(), StateError);
}

TEST_F(FakeCore, SecondInitFailsAndTheFirstStateKeepsWorking) {
    ready();
    // The second init is refused with a StateError before it touches the library, as the empty log
    // shows.
    auto again = settle(lib.init(kFake));
    EXPECT_NE(again.error_text<StateError>().find("twice"), std::string::npos);
    EXPECT_EQ(fake().log_text(), "");  // nothing reached the core
    auto info = settle(lib.api().sourceInfoPlaceholder());
    ASSERT_TRUE(info.value);
    // Nothing was scripted for this call, so the fake's own answer decodes to a default
    // SourceInfo. It shows that replies still arrive after the refused init.
    EXPECT_EQ(*info.value, api::SourceInfo{});
}

// The same missing init shows in two ways. A direct call throws on the spot, while the store's
// read is a coroutine and delivers the StateError through its task.
TEST_F(FakeCore, CallsBeforeInitFailAtOnceAndReachNothing) {
    EXPECT_THROW(lib.api().settingsGet("/db", "k"), StateError);  // thrown by the call itself
    CorvaSettingsStore store(lib, "/db");
    EXPECT_NE(settle(store.read("k")).error_text<StateError>(), "");
    EXPECT_EQ(fake().log_text(), "");
}

// One client goes through all rows, so a failed load must not count as the first init: otherwise
// the second row would complain about being called twice and its text would not match.
TEST_F(FakeCore, LoadFailuresLeaveTheClientUninitialised) {
    struct Case {
        const char* what;
        CoreLocation where;
        const char* text;
    };
    const Case cases[] = {
        {"missing file", {"/nonexistent/libkestova_bridge.so", "test"}, "No such file"},
        {"relative path", {"libkestova_bridge.so", "test"}, "absolute path"},
        {"missing entry", {KV_EMPTY_CORE, "opened from the test tree"}, "kv_content_hash"},
    };
    for (const Case& c : cases) {
        auto s = settle(lib.init(c.where));
        const std::string text = s.error_text<std::exception>();
        EXPECT_NE(text.find(c.text), std::string::npos) << c.what << ": " << text;
        EXPECT_FALSE(lib.initialized()) << c.what;
    }
    // A library that opens but lacks an entry gives std::invalid_argument, and the message repeats
    // the origin text of the location.
    auto s = settle(lib.init(CoreLocation{KV_EMPTY_CORE, "opened from the test tree"}));
    const std::string text = s.error_text<std::invalid_argument>();
    EXPECT_NE(text.find("not loaded correctly"), std::string::npos) << text;
    EXPECT_NE(text.find("opened from the test tree"), std::string::npos) << text;
}

TEST(CoreLocating, ReleaseBuildsOpenOnlyTheCopyBesideTheProgram) {
    // Stands in for the file system: only paths that begin with "/dev/" exist. rfind with position
    // 0 tests the start of the text alone.
    auto exists = [](const std::string& p) { return p.rfind("/dev/", 0) == 0; };
    struct Case {
        const char* what;
        // Null stands for a variable that is not set.
        const char* devDir;
        bool developer;
        const char* path;
    };
    const Case cases[] = {
        {"release ignores the variable", "/dev", false, "/app/libkestova_bridge.so"},
        {"developer build takes the development copy", "/dev", true, "/dev/libkestova_bridge.so"},
        {"development folder without a copy", "/nowhere", true, "/app/libkestova_bridge.so"},
        {"relative folder is never used", "dev", true, "/app/libkestova_bridge.so"},
        {"unset", nullptr, true, "/app/libkestova_bridge.so"},
    };
    // No copy exists under "/app" here, yet that path is still returned. It is the answer when the
    // development copy is ruled out, and whether it can be opened is left to init.
    for (const Case& c : cases)
        EXPECT_EQ(locate_core_library("/app", c.devDir, c.developer, exists).path, c.path) << c.what;
}

// The library is loaded and checked by the time initApp runs, so its error makes the task fail
// without undoing the load. A caller who sees the failure must not call init again, since a second
// init is refused.
TEST_F(FakeCore, InitAppErrorFailsInitButLeavesTheClientInitialised) {
    const Frame error = Bytes().u8(1).text("no backtraces");
    fake().script_frame(fn::initApp::id, error);
    auto s = settle(lib.init(kFake));
    ASSERT_TRUE(s.error);
    try {
        std::rethrow_exception(s.error);
    } catch (const BridgeError& e) {
        // raw() holds the complete frame including the tag byte, not just the text behind it.
        EXPECT_EQ(e.raw(), error);
    }
    EXPECT_TRUE(lib.initialized());
}

// The first byte of a reply is its tag: 0 for a value, 1 for an error, 3 for a panic. Tag 2 ends a
// stream and is therefore unknown in a reply, like 4.
TEST_F(FakeCore, ReplyFramesBecomeValuesOrTheirErrors) {
    auto& api = ready().api();
    // Outcome of one call as text: "value <v>" or "<error type> <what>".
    auto outcome = [](auto settled, auto show) -> std::string {
        if (!settled.error) return "value " + show(*settled.value);
        try {
            std::rethrow_exception(settled.error);
        } catch (const CoreError& e) {
            return "CoreError " + e.message() + " | " + e.what();
        } catch (const CorePanic& e) {
            return "CorePanic " + e.message();
        } catch (const BridgeError& e) {
            return "BridgeError " + std::string(e.what());
        } catch (const api::DecodeError&) {
            return "DecodeError";
        }
    };
    auto optText = [](const std::optional<std::string>& v) { return v ? *v : std::string("absent"); };
    auto number = [](uint64_t v) { return std::to_string(v); };
    struct Case {
        const char* what;
        int32_t function;
        Frame frame;
        std::string expected;
    };
    // Two functions are enough: settingsGet returns an optional text and can fail with an error,
    // indexerGeneration returns a number and has no error type.
    auto run = [&](int32_t function) {
        return function == fn::settingsGet::id ? outcome(settle(api.settingsGet("/db", "k")), optText)
                                               : outcome(settle(api.indexerGeneration()), number);
    };
    constexpr int32_t get = fn::settingsGet::id, gen = fn::indexerGeneration::id;
    // The broken frames each break one rule. "short text" announces 10 bytes and brings one,
    // "negative length" announces -1, and "bytes left over" has a complete absent value with one
    // byte after it. In "bool byte 2" the presence byte is 2 and still means present.
    const std::vector<Case> cases = {
        {"value", get, Bytes().u8(0).some().text("{\"a\":1}"), "value {\"a\":1}"},
        {"absent value", get, Bytes().u8(0).none(), "value absent"},
        {"error", get, Bytes().u8(1).text("database is locked"),
         "CoreError database is locked | CoreError(database is locked)"},
        {"stream end in a reply", get, Bytes().u8(2), "BridgeError core client: unknown reply tag 2"},
        {"panic", get, Bytes().u8(3).text("index out of bounds"), "CorePanic index out of bounds"},
        {"unknown tag", get, Bytes().u8(4), "BridgeError core client: unknown reply tag 4"},
        {"short text", get, Bytes().u8(0).some().u32(10).u8('x'), "DecodeError"},
        {"negative length", get, Bytes().u8(0).some().i32(-1), "DecodeError"},
        {"bytes left over", get, Bytes().u8(0).none().u8(0), "DecodeError"},
        {"bool byte 2 reads true", get, Bytes().u8(0).u8(2).text("x"), "value x"},
        {"u64 max stays unsigned", gen, Bytes().u8(0).u64(UINT64_MAX), "value 18446744073709551615"},
        {"error of an infallible function", gen, Bytes().u8(1).text("x"),
         "BridgeError core client: an error reply arrived for a function without an error type"},
    };
    for (const Case& c : cases) {
        fake().script_frame(c.function, c.frame);
        EXPECT_EQ(run(c.function), c.expected) << c.what;
    }
    // Counted after all rows, so the replies that ended in an error or could not be decoded are
    // covered too.
    EXPECT_EQ(fake().outstanding_messages(), 0);  // every reply message was freed
}

// A synchronous reply is a buffer that the client has to give back to the core. It must do so on
// the way out through an exception as well, so the count is checked after each row.
TEST_F(FakeCore, SyncCallsReleaseTheirReplyWhateverHappens) {
    auto& api = ready().api();
    struct Case {
        const char* what;
        Frame frame;
        bool throws;
    };
    const Case cases[] = {
        {"value", Bytes().u8(0), false},
        {"core error", Bytes().u8(1).text("too_many_tabs"), true},
        {"malformed", Bytes().u8(0).u8(9), true},
        {"empty", Bytes(), true},
    };
    for (const Case& c : cases) {
        fake().script_frame(fn::browserTabHistory::id, c.frame);
        bool threw = false;
        try {
            api.browserTabHistory();
        } catch (const std::exception&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws) << c.what;
        EXPECT_EQ(fake().outstanding_replies(), 0) << c.what;
    }
    fake().script_frame(fn::browserTabHistory::id, Bytes().u8(1).text("too_many_tabs"));
    try {
        api.browserTabHistory();
        // Reached only when the call did not throw; without it a missing error would pass
        // unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const CoreError& e) {
        EXPECT_EQ(e.message(), "too_many_tabs");
    }
}

TEST_F(FakeCore, StreamItemsPostedBeforeTheListenerArriveInOrderThenTheStreamEnds) {
    auto& api = ready().api();
    CoreStream<std::string> buttons = api.systemMediaButtons();
    deliver();
    // The port the fake was given as its sink. It has to be the one the client's stream listens
    // on, because the fake posts the items there.
    const int64_t sink = fake().sink(fn::systemMediaButtons::id);
    ASSERT_EQ(sink, buttons.port());
    // The port travels as decimal text and is the only argument of this call.
    EXPECT_EQ(fake().args_of(fn::systemMediaButtons::id), Frame(Bytes().text(std::to_string(sink))));
    // Tag 0 carries an item. No listener is attached yet, so the stream has to keep all three.
    for (const char* name : {"play", "next", "pause"}) fake().post_frame(sink, Bytes().u8(0).text(name));
    deliver();

    std::vector<std::string> got;
    bool done = false;
    buttons.listen([&](const std::string& s) { got.push_back(s); }, {}, [&] { done = true; });
    // Checked without another delivery: the kept items are handed over inside listen itself, in
    // the order they came.
    EXPECT_EQ(got, (std::vector<std::string>{"play", "next", "pause"}));
    fake().post_frame(sink, Bytes().u8(0).text("stop"));
    // Tag 2 carries no value and ends the stream, which calls the done callback and closes the
    // port.
    fake().post_frame(sink, Bytes().u8(2));
    deliver();
    EXPECT_EQ(got.back(), "stop");
    EXPECT_TRUE(done);
    EXPECT_TRUE(buttons.ended());

    // The check below uses the difference, so it does not depend on refusals counted earlier.
    const int refusedBefore = fake().refused_posts();
    fake().post_frame(sink, Bytes().u8(0).text("late"));  // the port is closed now
    deliver();
    EXPECT_EQ(fake().refused_posts(), refusedBefore + 1);
    // play, next, pause and stop; the refused "late" never reached the listener, and the count
    // below shows that its message was not leaked.
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(fake().outstanding_messages(), 0);
}

TEST_F(FakeCore, StreamErrorsEndTheStreamAndThrowingListenersDoNotStopIt) {
    auto& api = ready().api();
    auto events = api.converterEvents();
    deliver();
    const int64_t sink = fake().sink(fn::converterEvents::id);
    std::vector<std::string> ids;
    std::string error;
    events.listen(
        [&](const api::ConvertJob& job) {
            ids.push_back(job.id);
            // The first item makes the listener fail. "b" has to arrive all the same, so one bad
            // item does not cost the listener the ones after it.
            if (job.id == "a") throw std::runtime_error("listener bug");
        },
        [&](std::exception_ptr e) {
            // The error arrives as an exception_ptr, and rethrowing it is the way to reach its
            // type and text.
            try {
                std::rethrow_exception(e);
            } catch (const CoreError& ce) {
                error = ce.message();
            }
        });
    api::ConvertJob a, b;
    a.id = "a";
    b.id = "b";
    // An item frame is the tag byte 0 followed by the encoded value.
    auto item = [](const api::ConvertJob& j) {
        Frame f{0};
        auto v = api::encode(j);
        f.insert(f.end(), v.begin(), v.end());
        return f;
    };
    fake().post_frame(sink, item(a));
    fake().post_frame(sink, item(b));
    // Tag 1 is final for a stream: the error callback runs and the stream counts as ended, without
    // a separate frame with tag 2.
    fake().post_frame(sink, Bytes().u8(1).text("indexer not started"));
    deliver();
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(error, "indexer not started");
    EXPECT_TRUE(events.ended());
}

// A stream asked for before the core's services run is refused; the client asks again for the
// same sink once indexerStart has answered, and the listener receives what comes then. A
// cancelled stream is not asked for again.
TEST_F(FakeCore, ARefusedStreamIsRegisteredAgainWhenTheCoreHasStarted) {
    auto& api = ready().api();
    const Frame refusal = Bytes().u8(1).text("indexer not started");
    // Both streams are refused at first, so the only difference between them later is that one of
    // them was cancelled.
    fake().script_frame(fn::recorderEvents::id, refusal);
    fake().script_frame(fn::converterEvents::id, refusal);
    auto status = api.recorderEvents();
    auto dropped = api.converterEvents();
    std::vector<uint64_t> elapsed;
    status.listen([&](const api::RecorderStatus& s) { elapsed.push_back(s.elapsedMs); });
    deliver();
    deliver();  // the refusals are handled
    // Cancelled after the refusal and before the start, at the time when the client still
    // remembers which streams to ask for again.
    dropped.cancel();
    // Counts how often a function was called. The line break is part of the searched text, so
    // number 8 does not also match a line with 86.
    auto count = [](const std::string& log, int id) {
        const std::string line = "kv_call_async " + std::to_string(id) + "\n";
        int n = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(fake().log_text(), fn::recorderEvents::id), 1);

    // The answer to this call is what makes the client register the refused streams again; the
    // test itself does not ask for them.
    auto started = settle(api.indexerStart(std::string("/db"), std::string("/data"), std::optional<std::string>()));
    ASSERT_TRUE(started.done && !started.error) << started.error_text<std::exception>();
    deliver();
    const std::string log = fake().log_text();
    EXPECT_EQ(count(log, fn::recorderEvents::id), 2) << log;
    EXPECT_EQ(count(log, fn::converterEvents::id), 1) << log;
    // The second registration uses the same port, so the listener attached before the refusal
    // stays connected and needs no new listen.
    EXPECT_EQ(fake().sink(fn::recorderEvents::id), status.port());

    api::RecorderStatus tick;
    tick.state = "recording";
    tick.elapsedMs = 2000;
    Frame item{0};
    const auto v = api::encode(tick);
    item.insert(item.end(), v.begin(), v.end());
    fake().post_frame(status.port(), item);
    deliver();
    EXPECT_EQ(elapsed, std::vector<uint64_t>{2000});

    // Accepted now: a later start sends nothing again.
    auto again = settle(api.indexerStart(std::string("/db"), std::string("/data"), std::optional<std::string>()));
    ASSERT_TRUE(again.done && !again.error);
    deliver();
    // Still 2 after another start: a stream leaves the list of refused ones as soon as it has been
    // registered again.
    EXPECT_EQ(count(fake().log_text(), fn::recorderEvents::id), 2);
}

TEST_F(FakeCore, CancelledStreamRefusesLaterPosts) {
    auto& api = ready().api();
    auto events = api.getEvents();
    deliver();
    // Read before the cancel, while the stream is registered.
    const int64_t sink = fake().sink(fn::getEvents::id);
    events.cancel();
    const int refusedBefore = fake().refused_posts();
    // Even the end of the stream is refused, so after cancel no frame of any kind gets through to
    // this port.
    fake().post_frame(sink, Bytes().u8(2));
    deliver();
    EXPECT_EQ(fake().refused_posts(), refusedBefore + 1);
}

// The bytes each family's richest call sends, spelled out field by field.
TEST_F(FakeCore, EachFamilySendsItsArgumentsInWireOrder) {
    CorvaLib& l = ready();
    auto& api = l.api();
    struct Case {
        const char* family;
        int32_t function;
        // Wrapped in a function so that all calls fit one table. The returned task or value is
        // dropped, since only the bytes sent are of interest.
        std::function<void()> call;
        Frame expected;
    };
    TracksQuery q;
    q.favoritesOnly = true;
    q.limit = 1;
    q.offset = 400;
    q.search = "ab";
    q.artist = "Mia";
    // Set together with sort "artist" below to show that recent wins: the expected bytes contain
    // "added".
    q.recent = true;
    q.sort = "artist";
    q.addedSinceMs = 1700000000000;
    q.hiRes = true;
    // Only two of the ten fields are set. The others go as absent, each with its own marker, so
    // the core can tell "not given" from an empty text.
    api::TagFields tags;
    tags.title = "T";
    tags.year = 1999;
    api::LyricsQuery lyrics;
    lyrics.title = "Song";
    // Fields left alone go as 0 or as an empty text here and not as absent, unlike the tags above.
    api::ConvertOptions convert;
    convert.quality = "high";
    convert.height = 720;
    convert.toMs = 90000;
    convert.crop = "1:1";
    convert.outDir = "/o";
    api::StartRequest start;
    start.url = "https://e.org/a.mp4";
    start.title = "A";
    start.engine = "http";
    start.formatLabel = "Original";
    start.extension = "mp4";
    // The expected bytes are written by hand and not taken from the client's encoder, which would
    // repeat its mistakes. Lists start with their count: {0, 3} becomes 2, 0, 3. Some values are
    // added by the client and not by the caller, such as 200 for librarySearch and getHistory, 500
    // for browserHistory, 0 for librarySummary and the first text of updatesStart.
    const std::vector<Case> cases = {
        {"library", fn::libraryTracks::id, [&] { CorvaLibraryApi(l, "/d").tracks(q); },
         Bytes().text("/d").text("ab").flag(true).none().some().text("Mia").text("added").flag(false)
             .some().i64(1700000000000).flag(false).flag(true).u32(400).u32(1)},
        {"library search", fn::librarySearch::id, [&] { api.librarySearch("/d", "x"); },
         Bytes().text("/d").text("x").u32(200)},
        {"library summary", fn::librarySummary::id, [&] { api.librarySummary("/d"); }, Bytes().text("/d").u32(0)},
        {"settings", fn::settingsSet::id, [&] { CorvaSettingsStore(l, "/d").write("tourDone", QJsonValue(true)); },
         Bytes().text("/d").text("tourDone").text("true")},
        {"playback", fn::playbackSet::id,
         [&] { CorvaPlaybackStore(l, "/d").write({{"kv:lang", "fr"}, {"kv:theme", QVariant()}}); },
         Bytes().text("/d").u32(2).text("kv:lang").some().text("fr").text("kv:theme").none()},
        {"tags", fn::tagsSave::id, [&] { api.tagsSave(7, tags, false, std::string("new.mp3")); },
         Bytes().i64(7).some().text("T").none().none().none().some().i32(1999).none().none().none().none().none()
             .flag(false).some().text("new.mp3")},
        {"focus", fn::focusProgram::id, [&] { api.focusProgram("/d", "P"); }, Bytes().text("/d").text("P")},
        {"downloads", fn::getStartDownload::id, [&] { api.getStartDownload(start); },
         Bytes().text("https://e.org/a.mp4").text("A").flag(false).text("http").none().text("Original").text("mp4")
             .flag(false).none()},
        {"download history", fn::getHistory::id, [&] { api.getHistory(); }, Bytes().u32(200)},
        {"torrents", fn::torrentsStart::id, [&] { api.torrentsStart("magnet:?x", {0, 3}, true); },
         Bytes().text("magnet:?x").u32(2).u32(0).u32(3).flag(true)},
        {"updates", fn::updatesStart::id, [&] { api.updatesStart("/l", "/d"); },
         Bytes().text("0.4.0").text("/l").text("/d")},
        {"lyrics", fn::lyricsFind::id, [&] { api.lyricsFind(lyrics); }, Bytes().text("Song").none().none().none()},
        {"browser", fn::browserShow::id, [&] { api.browserShow(-1, 2, 300, 400); },
         Bytes().i32(-1).i32(2).i32(300).i32(400)},
        {"browser history", fn::browserHistory::id, [&] { api.browserHistory("q"); }, Bytes().text("q").u32(500)},
        {"online", fn::onlineResolve::id, [&] { api.onlineResolve("vid", true, false); },
         Bytes().text("vid").flag(true).flag(false)},
        {"playlists", fn::playlistMove::id, [&] { api.playlistMove("/d", 5, 2, 0); },
         Bytes().text("/d").i64(5).u32(2).u32(0)},
        {"cinema", fn::cinemaSeries::id, [&] { api.cinemaSeries("/d", "S"); }, Bytes().text("/d").text("S")},
        {"converter", fn::converterAdd::id, [&] { api.converterAdd("video", "crop", {"/a.mkv", "/b.mp4"}, convert); },
         Bytes().text("video").text("crop").u32(2).text("/a.mkv").text("/b.mp4").text("high").u32(720).u32(0)
             .u64(0).u64(90000).text("1:1").u32(0).u32(0).text("").u32(0).text("/o")},
        {"download analysis", fn::getAnalyzePlaylist::id, [&] { api.getAnalyzePlaylist("https://v.example/p"); },
         Bytes().text("https://v.example/p")},
        {"download settings", fn::getSetDownloadPrefs::id,
         [&] { api.getSetDownloadPrefs(720, "mp3-320", 5 * 1048576ull, "fr"); },
         Bytes().u32(720).text("mp3-320").u64(5 * 1048576ull).text("fr")},
    };
    for (const Case& c : cases) {
        c.call();
        // Read straight after the call with no event loop run in between, so a call, including one
        // through a store, has to send its bytes before it first waits.
        Frame got = fake().args_of(c.function);
        EXPECT_EQ(got, c.expected) << c.family;
    }
    // Lets the replies to all these dropped calls arrive and be handled before the fixture goes
    // away.
    deliver();
}

// Every operation reaches the core under its own number through the entry of its kind.
TEST_F(FakeCore, EveryOperationDispatchesUnderItsNumberAndKind) {
    auto& api = ready().api();
    // F is an empty tag type that describes the function, op the matching member of api. Streams
    // are called without arguments; the others get a tuple of default values, spread by
    // std::apply.
    auto run = [&]<class F>(F, auto& op) {
        using Op = std::remove_reference_t<decltype(op)>;
        if constexpr (F::kind == api::CallKind::stream) {
            op();
        } else {
            std::apply(
                [&](const auto&... a) {
                    // Operations that fix some arguments can't be called with the full list. The
                    // constexpr test keeps that call from being compiled, so they are skipped here
                    // and called by hand below; a new operation of this sort has to be added
                    // there, or its log line will be missing.
                    if constexpr (std::is_invocable_v<const Op&, decltype(a)...>) op(a...);
                },
                typename F::Args{});
        }
    };
    // The operations that fix some of their arguments.
    api.getHistory();
    api.librarySearch("/d", "q");
    api.librarySummary("/d");
    api.browserHistory("q");
    api.updatesStart("/l", "/d");
// Expands to one guarded call per function. The try lets an operation that throws be reported by
// name while the rest still run.
#define KV_CALL_EVERY(Id, Name, Kind, ...)                                                              \
    try {                                                                                               \
        run(fn::Name{}, api.Name);                                                                      \
    } catch (const std::exception& e) {                                                                 \
        ADD_FAILURE() << #Name << ": " << e.what();                                                    \
    }
    KV_API_FUNCTIONS(KV_CALL_EVERY)
#undef KV_CALL_EVERY
    const std::string log = fake().log_text();
    for (const auto& info : api::kFunctions) {
        // Only functions of the sync kind use the synchronous entry; streams go through the
        // asynchronous one, like ordinary calls. The line break keeps number 1 from matching 12.
        const std::string line = std::string(info.kind == api::CallKind::sync ? "kv_call_sync " : "kv_call_async ") +
                                 std::to_string(info.id) + "\n";
        EXPECT_NE(log.find(line), std::string::npos) << info.name;
    }
    deliver();
    // Nobody awaited these calls and one delivery may not reach all replies, so the loop runs on
    // until each message has been freed.
    spin_until([&] { return fake().outstanding_messages() == 0; });
}

// Last: after the application's ports are shut down, posts are refused and nothing is delivered.
TEST_F(FakeCore, PostsAfterShutdownAreRefused) {
    // shutdown_ports takes no client and acts on the whole process, so no test that needs a port
    // may run after this one.
    auto& api = ready().api();
    auto buttons = api.systemMediaButtons();
    deliver();
    const int64_t sink = fake().sink(fn::systemMediaButtons::id);
    std::vector<std::string> got;
    buttons.listen([&](const std::string& s) { got.push_back(s); });
    fake().post_frame(sink, Bytes().u8(0).text("queued"));
    fake().flush();                 // queued on the UI side, not yet delivered
    // Runs between the two posts on purpose: "queued" has passed the port but has not been
    // handled, "late" meets a port that is already closed.
    detail::shutdown_ports();
    fake().post_frame(sink, Bytes().u8(0).text("late"));
    // Gives both messages a chance to arrive; without running the loop the empty result below
    // would prove nothing.
    deliver();
    EXPECT_TRUE(got.empty());
    EXPECT_GE(fake().refused_posts(), 1);
    EXPECT_EQ(fake().outstanding_messages(), 0);  // the queued one was freed, not leaked
}

}  // namespace
