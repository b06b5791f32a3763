// The client against the real libkestova_bridge.so, through CorvaLib::instance(). Functions whose
// bodies have not landed in the core answer "not_available: <name>" (an infallible one its reply's
// default); their tests skip then, but only for the names in the core's pending list: any other
// function that answers so has lost its body, and its test fails.
#include <gtest/gtest.h>

#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>

// The core's pending list, a header of kv_api names only; this test alone sees it, never the UI.
#include "kestova/app/api/pending.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/core_client/stores.hpp"
#include "support.hpp"

namespace {

namespace api = kestova::api;
using namespace kestova::ui;
using kestova::ui::testing::settle;
using kestova::ui::testing::spin_until;

class RealCore : public ::testing::Test {
protected:
    void SetUp() override {
        kestova::ui::testing::app();
        if (!CorvaLib::instance().initialized()) {
            auto s = settle(CorvaLib::instance().init(CoreLocation{KV_BRIDGE_LIBRARY, "built core"}));
            ASSERT_FALSE(s.error) << s.error_text<std::exception>();
        }
        ASSERT_TRUE(dir.isValid());
    }
    CorvaLibApiImpl& api() { return CorvaLib::instance().api(); }
    std::string db() const { return dir.filePath("kestova.db").toStdString(); }

    // Whether the answer `s` of function F says its body is not built yet, which only a function
    // of the core's pending list may answer; any other such answer is a failure.
    template <class F, class T>
    bool pending(const kestova::ui::testing::Settled<T>& s) {
        const std::string text = s.template error_text<CoreError>();
        if (text.find("not_available") == std::string::npos) return false;
        EXPECT_TRUE(kestova::app::api::is_pending<F>) << F::name << " is not pending in the core but answered " << text;
        return kestova::app::api::is_pending<F>;
    }

    QTemporaryDir dir;
};

TEST_F(RealCore, AsyncSyncAndInfallibleCallsAnswer) {
    auto info = settle(api().sourceInfoPlaceholder());
    ASSERT_TRUE(info.value) << info.error_text<std::exception>();
    EXPECT_EQ(*info.value, api::SourceInfo{});
    EXPECT_EQ(api().updatesProgress(), 0u);  // synchronous, before any download
    auto again = settle(CorvaLib::instance().init());
    EXPECT_NE(again.error_text<StateError>().find("twice"), std::string::npos);
}

TEST_F(RealCore, ANewRegistrationEndsTheEarlierStream) {
    auto first = api().systemMediaButtons();
    bool firstDone = false;
    first.listen([](const std::string&) {}, {}, [&] { firstDone = true; });
    // Registrations are jobs on the core's pool and two of them may run in either order; give the
    // first one time to land before the second replaces it.
    spin_until([] { return false; }, std::chrono::milliseconds(300));
    auto second = api().systemMediaButtons();
    std::string secondError;
    second.listen([](const std::string&) {}, [&](std::exception_ptr e) {
        try { std::rethrow_exception(e); } catch (const std::exception& x) { secondError = x.what(); }
    });
    EXPECT_TRUE(spin_until([&] { return firstDone; }, std::chrono::seconds(2)));
    EXPECT_EQ(secondError, "");
    EXPECT_TRUE(first.ended());
    EXPECT_FALSE(second.ended());
    second.cancel();
}

TEST_F(RealCore, OpensTheDatabase) {
    // Infallible: a pending body would answer the empty default, which the checks below refuse.
    if (kestova::app::api::is_pending<api::fn::appOpenDatabase>)
        GTEST_SKIP() << "appOpenDatabase is not built in the core yet";
    auto s = settle(api().appOpenDatabase(dir.path().toStdString()));
    ASSERT_TRUE(s.value) << s.error_text<std::exception>();
    EXPECT_EQ(s.value->code, "");
    EXPECT_EQ(s.value->databasePath, db());
}

TEST_F(RealCore, SettingsRoundTrip) {
    CorvaSettingsStore store(CorvaLib::instance(), db());
    auto absent = settle(store.read("appearance"));
    if (pending<api::fn::settingsGet>(absent)) GTEST_SKIP() << "settingsGet is not built in the core yet";
    ASSERT_TRUE(absent.value) << absent.error_text<std::exception>();
    EXPECT_TRUE(absent.value->isNull());
    const QJsonValue value = QJsonObject{{"theme", "dark"}, {"scale", 1.25}};
    auto w = settle(store.write("appearance", value));
    ASSERT_FALSE(w.error) << w.error_text<std::exception>();
    auto back = settle(store.read("appearance"));
    ASSERT_TRUE(back.value) << back.error_text<std::exception>();
    EXPECT_EQ(*back.value, value);
    auto scalar = settle(store.write("tourDone", QJsonValue(true)));
    ASSERT_FALSE(scalar.error);
    EXPECT_EQ(*settle(store.read("tourDone")).value, QJsonValue(true));
}

TEST_F(RealCore, PlaybackRoundTripAndAllOrNothing) {
    CorvaPlaybackStore store(CorvaLib::instance(), db());
    auto w = settle(store.write({{"kv:lang", "mg"}, {"kv:theme", "dark"}}));
    if (pending<api::fn::playbackSet>(w)) GTEST_SKIP() << "playbackSet is not built in the core yet";
    ASSERT_FALSE(w.error) << w.error_text<std::exception>();
    EXPECT_EQ(settle(store.read("kv:lang")).value, std::optional<QString>("mg"));

    auto del = settle(store.write({{"kv:lang", QVariant()}}));
    ASSERT_FALSE(del.error) << del.error_text<std::exception>();
    EXPECT_EQ(settle(store.read("kv:lang")).value, std::optional<std::optional<QString>>(std::optional<QString>()));

    auto refused = settle(store.write({{"kv:theme", "light"}, {"not a key", "x"}}));
    EXPECT_NE(refused.error_text<CoreError>().find("unknown playback key: not a key"), std::string::npos);
    EXPECT_EQ(settle(store.read("kv:theme")).value, std::optional<std::optional<QString>>(QString("dark")));
}

TEST_F(RealCore, LibraryPageAndPlaylistRoundTrip) {
    CorvaLibraryApi library(CorvaLib::instance(), db());
    TracksQuery q;
    q.limit = 1;
    auto page = settle(library.tracks(q));
    if (pending<api::fn::libraryTracks>(page)) GTEST_SKIP() << "libraryTracks is not built in the core yet";
    ASSERT_TRUE(page.value) << page.error_text<std::exception>();
    EXPECT_TRUE(page.value->items.empty());
    EXPECT_EQ(page.value->total, 0u);

    auto created = settle(api().playlistCreate(db(), "Mix", {}));
    if (pending<api::fn::playlistCreate>(created)) GTEST_SKIP() << "playlistCreate is not built in the core yet";
    ASSERT_TRUE(created.value) << created.error_text<std::exception>();
    EXPECT_EQ(created.value->itemCount, 0u);
    auto got = settle(api().playlistGet(db(), created.value->id));
    ASSERT_TRUE(got.value && *got.value);
    EXPECT_EQ((*got.value)->info.name, "Mix");
    auto empty = settle(api().playlistRename(db(), created.value->id, "  "));
    EXPECT_EQ(empty.error_text<CoreError>(), "CoreError(refused: a playlist needs a name)");
}

}  // namespace
