// The phone's media access against a scripted platform side of the channel, an in-memory
// settings store and an indexer that records what it was asked: the replies as the app reads
// them, the controller's state, when it syncs, and what the gate shows.
#include <gtest/gtest.h>

#include <QtCore/QJsonValue>
#include <QtCore/QTimer>
#include <qcoro/qcorotimer.h>
#include <QtGui/QGuiApplication>

#include <functional>
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "kestova/device_media/device_media.hpp"
#include "kestova/device_media/device_media_qml.hpp"
#include "kestova/library/folders.hpp"
#include "kestova/playback/stores.hpp"
#include "kestova/shell/shell_services.hpp"
#include "support.hpp"

namespace kestova::device_media {
namespace {

using kestova::ui::testing::settle;
using kestova::ui::testing::spin_until;

// Answers each method with its scripted reply (an invalid QVariant: no reply) on a later turn of
// the event loop; a method scripted to fail throws.
class ScriptedChannel final : public MethodChannel {
public:
    // Looked up after the wait in invoke(), so a reply changed while a call is under way applies
    // to that call.
    std::map<QString, QVariant> replies;
    std::set<QString> failing;
    std::vector<std::pair<QString, QVariant>> calls;
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments) override {
        // Recorded before the wait and the failure check, so calls that throw are counted as well.
        calls.emplace_back(method, arguments);
        QTimer t;
        // The short timer forces a real suspension, so code under test cannot rely on a reply
        // being there when invoke() returns.
        t.start(1);
        co_await t;
        if (failing.count(method)) throw std::runtime_error("platform: " + method.toStdString() + " failed");
        co_return replies.count(method) ? replies[method] : QVariant();
    }
    int count(const QString& method) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.first == method; }));
    }
};

// Reads and writes finish without suspending. A missing key reads as a null QJsonValue, which is
// not a bool, so no flag looks set by accident. The object belongs to the fixture and outlives
// container.reset(), which lets a test play a second start of the app.
class MemoryStore final : public playback::SettingsStore {
public:
    std::map<QString, QJsonValue> values;
    QCoro::Task<QJsonValue> read(QString key) override { co_return values.count(key) ? values[key] : QJsonValue(); }
    QCoro::Task<void> write(QString key, QJsonValue value) override {
        values[key] = value;
        co_return;
    }
};

// Only syncListed() matters here; the other methods return empty results to satisfy the interface.
class RecordingIndexer final : public library::IndexerApi {
public:
    std::vector<QStringList> synced;
    bool fail = false;
    QCoro::Task<void> start() override { co_return; }
    QCoro::Task<api::ScanTotals> scan(QStringList) override { co_return api::ScanTotals{}; }
    QCoro::Task<api::ScanTotals> syncListed(QStringList files) override {
        // Throws before recording, so `synced` holds successful syncs only.
        if (fail) throw std::runtime_error("core: database is locked");
        synced.push_back(files);
        co_return api::ScanTotals{};
    }
    QCoro::Task<api::IndexStatus> status() override { co_return api::IndexStatus{}; }
    QCoro::Task<uint32_t> count(QString) override { co_return 0u; }
    QCoro::Task<uint64_t> generation() override { co_return uint64_t{0}; }
    QCoro::Task<void> setFocusFolders(QStringList) override { co_return; }
};

// A null argument leaves the key out, which is a different reply from "denied".
QVariantMap grants(const char* audio, const char* video) {
    QVariantMap m;
    if (audio) m.insert(QStringLiteral("audio"), QString::fromLatin1(audio));
    if (video) m.insert(QStringLiteral("video"), QString::fromLatin1(video));
    return m;
}

// Each test scripts the channel, calls make() and then drives the controller or a gate model.
// Channel, store and indexer live as long as the test, while the container can be dropped and made
// again over the same data.
class DeviceMedia : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedChannel> channel = std::make_shared<ScriptedChannel>();
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<RecordingIndexer> indexer = std::make_shared<RecordingIndexer>();
    // The stats override reads this when it runs, so a test sets it before the summary is first
    // asked for.
    int64_t presentItems = 0;
    std::unique_ptr<state::Container> container;

    void TearDown() override {
        container.reset();
        // The channel is registered by name outside the container, so it must be removed here, or
        // the test that expects no platform side could find this one.
        set_platform_channel(QString::fromLatin1(kDeviceMediaChannel), nullptr);
    }

    // A container of a program whose platform side answers the channel (or none).
    void make(bool platformSide = true) {
        // Registered before the container exists, so the support flag and the controller find it
        // on their first read.
        if (platformSide) set_platform_channel(QString::fromLatin1(kDeviceMediaChannel), channel);
        std::vector<state::Override> o;
        o.push_back(state::overrideWithValue(playback::settingsStoreProvider, std::shared_ptr<playback::SettingsStore>(store)));
        o.push_back(state::overrideWithValue(library::indexerApiProvider, std::shared_ptr<library::IndexerApi>(indexer)));
        o.push_back(state::overrideWith(shell::libraryStatsProvider,
                                        state::FutureProvider<api::LibrarySummary>([this](state::Ref) -> QCoro::Task<api::LibrarySummary> {
                                            api::LibrarySummary s;
                                            s.mediaCount = static_cast<uint64_t>(presentItems);
                                            co_return s;
                                        })));
        container = std::make_unique<state::Container>(std::move(o));
    }
    DeviceMediaController& controller() { return container->notifier(deviceMediaProvider); }
    // Empty while the first build runs and after one that failed. The state is copied out, so it
    // stays valid when the container goes.
    std::optional<DeviceMediaState> current() {
        const DeviceMediaValue& v = container->read(deviceMediaProvider);
        return v.value() ? std::optional(*v.value()) : std::nullopt;
    }
    std::optional<DeviceMediaState> built() {
        (void)container->read(deviceMediaProvider);
        // The result of settle() is dropped, so a failed build shows up as an empty current() and
        // not as an error here.
        settle(controller().built());
        return current();
    }
};

TEST(DeviceMediaReplies, AccessAndListedPaths) {
    struct Case {
        const char* name;
        QVariant reply;
        DeviceAccess access;
    } cases[] = {
        {"audio granted, video denied", grants("granted", "denied"), {true, false}},
        {"no video key", grants("granted", nullptr), {true, false}},
        {"a limited grant counts as none", grants("limited", "granted"), {false, true}},
        {"a flag instead of a text", QVariantMap{{"audio", true}}, {false, false}},
        {"not a map", QStringLiteral("granted"), {false, false}},
        {"no reply", QVariant(), {false, false}},
    };
    // Only the text "granted" gives access: "limited", a bool true and a missing key all read as
    // none, and a reply that is no map gives neither kind.
    for (const Case& c : cases) EXPECT_EQ(DeviceAccess::fromMap(c.reply), c.access) << c.name;

    QVariantMap list = grants("granted", "granted");
    // 42 must be dropped, not converted: QVariant would readily turn it into the text "42", which
    // is no path. The texts keep their order.
    list.insert("paths", QVariantList{"/sdcard/Music/a.mp3", 42, "/sdcard/Movies/b.mp4", QVariant()});
    EXPECT_EQ(listed_paths(list), (QStringList{"/sdcard/Music/a.mp3", "/sdcard/Movies/b.mp4"}));
    // QVariant::toStringList() makes a one-element list of a lone string, so this case fails if
    // the paths are ever read that way.
    list.insert("paths", QStringLiteral("/sdcard/Music/a.mp3"));
    EXPECT_TRUE(listed_paths(list).isEmpty()) << "paths that are not a list";
    EXPECT_TRUE(listed_paths(grants("granted", nullptr)).isEmpty()) << "no paths";
    EXPECT_TRUE(listed_paths(QVariantList{"/a"}).isEmpty()) << "not a map";
}

TEST_F(DeviceMedia, ShareAndDeleteReadMissingRepliesAsFailures) {
    // Needed for the channel it registers; the container itself is not used.
    make();
    ChannelDeviceMediaApi api;
    // Nothing is scripted yet, so both calls get an invalid QVariant and must report failure
    // rather than success.
    EXPECT_FALSE(*settle(api.share("/sdcard/Music/a.mp3", "A")).value);
    EXPECT_EQ(*settle(api.remove({"/sdcard/Music/a.mp3"})).value, "failed");
    channel->replies["share"] = true;
    channel->replies["delete"] = QStringLiteral("canceled");
    EXPECT_TRUE(*settle(api.share("/sdcard/Music/a.mp3", "A")).value);
    EXPECT_EQ(*settle(api.remove({"/sdcard/Music/a.mp3", "/sdcard/Music/b.mp3"})).value, "canceled");
    // Two calls without replies and two with them make 4, so indexes 2 and 3 below are the
    // scripted share and delete. The assertion also guards that indexing.
    ASSERT_EQ(channel->calls.size(), 4u);
    EXPECT_EQ(channel->calls[2].second.toMap(), (QVariantMap{{"path", "/sdcard/Music/a.mp3"}, {"title", "A"}}));
    EXPECT_EQ(channel->calls[3].second.toMap()["paths"].toStringList(), (QStringList{"/sdcard/Music/a.mp3", "/sdcard/Music/b.mp3"}));
}

TEST_F(DeviceMedia, WithoutAPlatformSideNothingCallsTheChannel) {
    make(false);
    EXPECT_FALSE(container->read(deviceMediaSupportedProvider));
    EXPECT_EQ(current(), (DeviceMediaState{})) << "no access, never asked, at once";
    // Called directly, past the support check in the gate model's resumed(), so this tests that
    // the controller itself keeps still.
    settle(controller().recheck());
    settle(controller().sync());
    EXPECT_EQ(current(), (DeviceMediaState{}));
    EXPECT_TRUE(indexer->synced.empty());
    EXPECT_TRUE(store->values.empty());
    EXPECT_TRUE(channel->calls.empty());
}

TEST_F(DeviceMedia, RequestStoresTheAskAndSyncsOnlyTheListedTexts) {
    channel->replies["access"] = grants("denied", "denied");
    make();
    // The braces read {{audio, video}, asked}: no access, and the user not asked yet.
    EXPECT_EQ(built(), (DeviceMediaState{{false, false}, false}));

    channel->replies["request"] = grants("granted", "denied");
    // The list reply carries grants of its own beside the paths; sync looks at these too, as the
    // next test shows with a reply that denies audio.
    QVariantMap list = grants("granted", "denied");
    list.insert("paths", QVariantList{"/sdcard/Music/a.mp3", 7, "/sdcard/Music/b.flac"});
    channel->replies["list"] = list;
    const auto done = settle(controller().request());
    EXPECT_FALSE(done.error) << done.other_text();
    EXPECT_EQ(current(), (DeviceMediaState{{true, false}, true}));
    EXPECT_EQ(store->values[kDeviceMediaAskedKey], QJsonValue(true));
    ASSERT_EQ(indexer->synced.size(), 1u);
    EXPECT_EQ(indexer->synced[0], (QStringList{"/sdcard/Music/a.mp3", "/sdcard/Music/b.flac"}));

    // The next start reads the stored ask.
    container.reset();
    // The channel still answers "denied" to the access query, so the new container starts without
    // access, and only `asked` comes back, from the store.
    make();
    EXPECT_EQ(built(), (DeviceMediaState{{false, false}, true}));
}

TEST_F(DeviceMedia, RefusalFailuresAndListsWithoutGrantsIndexNothing) {
    channel->replies["access"] = grants("denied", "denied");
    channel->replies["request"] = grants("denied", "denied");
    make();
    (void)built();
    settle(controller().request());
    // A refusal counts as an ask too: `asked` turns true while both grants stay false.
    EXPECT_EQ(current(), (DeviceMediaState{{false, false}, true}));
    EXPECT_EQ(channel->count("list"), 0) << "nothing granted, nothing listed";

    // A failing platform request leaves the state as it was and reaches the caller.
    channel->failing.insert("request");
    EXPECT_FALSE(settle(controller().request()).error_text<std::runtime_error>().empty());
    EXPECT_EQ(current(), (DeviceMediaState{{false, false}, true}));

    // A list that grants nothing, then an indexer that fails: no index, no state change.
    channel->replies["list"] = QVariantMap{{"audio", "denied"}, {"paths", QVariantList{"/sdcard/a.mp3"}}};
    // The reply has a path but denies audio, and names no video, so the path must not reach the
    // indexer.
    settle(controller().sync());
    EXPECT_TRUE(indexer->synced.empty());
    channel->replies["list"] = QVariantMap{{"audio", "granted"}, {"paths", QVariantList{"/sdcard/a.mp3"}}};
    indexer->fail = true;
    EXPECT_FALSE(settle(controller().sync()).error) << "a failed sync is only logged";
    // The list's own "granted" does not leak into the state, which still shows no access.
    EXPECT_EQ(current(), (DeviceMediaState{{false, false}, true}));
}

TEST_F(DeviceMedia, RecheckSyncsOnlyANewOrChangedGrant) {
    channel->replies["access"] = grants("denied", "denied");
    channel->replies["list"] = QVariantMap{{"audio", "granted"}, {"video", "granted"}, {"paths", QVariantList{"/a.mp3"}}};
    make();
    (void)built();
    channel->replies["access"] = grants("granted", "denied");
    // The first recheck sees audio go from denied to granted and syncs; the second finds the same
    // grant and does not, so the count stays at 1.
    settle(controller().recheck());
    settle(controller().recheck());
    EXPECT_EQ(indexer->synced.size(), 1u) << "the same grant twice";
    channel->replies["access"] = grants("granted", "granted");
    settle(controller().recheck());
    EXPECT_EQ(indexer->synced.size(), 2u) << "video granted as well";
    // `asked` is still false: a grant found by a recheck is not an ask made by the app.
    EXPECT_EQ(current(), (DeviceMediaState{{true, true}, false}));

    // A failing access read during the first build leaves the state without a value.
    container.reset();
    // The failure check comes before the reply lookup, so this throws although a reply for
    // "access" is still scripted.
    channel->failing.insert("access");
    make();
    EXPECT_EQ(built(), std::nullopt);
}

TEST(DeviceMediaGate, WhatTheGateShows) {
    // Fields are {{audio, video}, asked}. `video` was never asked and `audio` was, so the table
    // also shows that a grant matters more than the ask.
    const DeviceMediaState none{}, askedNone{{false, false}, true}, video{{false, true}, false}, audio{{true, false}, true};
    struct Case {
        const char* name;
        bool active, supported;
        std::optional<DeviceMediaState> state;
        std::optional<int64_t> items;
        bool hidden;
        GateShown shown;
    } cases[] = {
        {"inactive", false, true, none, 0, false, {}},
        {"not supported", true, false, none, 0, false, {}},
        {"state loading", true, true, std::nullopt, 0, false, {}},
        {"summary loading", true, true, none, std::nullopt, false, {}},
        {"never asked, empty", true, true, none, 0, false, {GateView::ask, false}},
        {"refused, empty", true, true, askedNone, 0, false, {GateView::denied, false}},
        {"no grant, items from folders", true, true, none, 12, false, {GateView::content, true}},
        {"banner closed", true, true, none, 12, true, {GateView::content, false}},
        {"video alone keeps the banner", true, true, video, 0, false, {GateView::content, true}},
        {"audio granted", true, true, audio, 0, false, {GateView::content, false}},
    };
    // The first four rows expect a default GateShown, as nothing may be asked before state and
    // count are known. With 0 items, no grant gives the ask page, but video alone already gives
    // the content with the banner; only audio removes the banner.
    for (const Case& c : cases) EXPECT_EQ(gate_view(c.active, c.supported, c.state, c.items, c.hidden), c.shown) << c.name;
    EXPECT_TRUE(gated_location("/listen"));
    EXPECT_TRUE(gated_location("/listen/music/albums"));
    EXPECT_FALSE(gated_location("/listen/cinema"));
    EXPECT_FALSE(gated_location("/listen/musical"));
}

TEST_F(DeviceMedia, GateModelFollowsTheRequestAndKeepsTheBannerClosed) {
    channel->replies["access"] = grants("denied", "denied");
    channel->replies["request"] = grants("denied", "denied");
    make();
    DeviceMediaGateModel gate;
    // The order QML uses: properties first, then componentComplete(), which does the actual start.
    gate.setContainer(container.get());
    gate.setActive(true);
    gate.componentComplete();
    // The view is "content" until both the state and the item count have arrived, hence the wait
    // for anything else before the exact check.
    ASSERT_TRUE(spin_until([&] { return gate.view() != "content"; }));
    EXPECT_EQ(gate.view(), "ask");
    // request() returns at once and reports no result, so the outcome can only be awaited through
    // the view.
    gate.request();
    ASSERT_TRUE(spin_until([&] { return gate.view() == "denied"; })) << "refused";

    // Access granted in the system settings: back in the app, the recheck syncs and the content shows.
    channel->replies["access"] = grants("granted", "granted");
    channel->replies["list"] = QVariantMap{{"audio", "granted"}, {"video", "granted"}, {"paths", QVariantList{"/a.mp3"}}};
    // Called directly in place of a real change of the application state.
    gate.resumed();
    ASSERT_TRUE(spin_until([&] { return gate.view() == "content"; }));
    // The new state can reach the view before the sync has ended, so the sync gets a wait of its
    // own.
    EXPECT_TRUE(spin_until([&] { return indexer->synced.size() == 1; }));
    EXPECT_FALSE(gate.banner());

    // A library filled from folders without music access: the banner, closed for good.
    container.reset();
    // Video without audio and 5 items give the content with the banner, whatever was asked before.
    channel->replies["access"] = grants("denied", "granted");
    presentItems = 5;
    make();
    {
        // The inner scope destroys this model before its container is reset below.
        DeviceMediaGateModel g;
        g.setContainer(container.get());
        g.setActive(true);
        g.componentComplete();
        ASSERT_TRUE(spin_until([&] { return g.banner(); }));
        g.closeBanner();
        EXPECT_FALSE(g.banner());
        // closeBanner() leaves the write to a coroutine, so the stored value is awaited before the
        // next container reads it.
        EXPECT_TRUE(spin_until([&] { return store->values[kDeviceMediaBannerHiddenKey] == QJsonValue(true); }));
    }
    container.reset();
    make();
    DeviceMediaGateModel again;
    again.setContainer(container.get());
    again.setActive(true);
    again.componentComplete();
    // The banner is also absent while the state loads. Waiting for the state, and checking that it
    // reached the model through asked(), keeps the last check from passing too early.
    settle(controller().built());
    ASSERT_TRUE(current().has_value());
    EXPECT_TRUE(again.asked()) << "asked before";
    EXPECT_FALSE(again.banner()) << "the stored flag keeps it away";
}

}  // namespace
}  // namespace kestova::device_media

int main(int argc, char** argv) {
    // Must come before QGuiApplication, which picks its platform plugin when constructed. A value
    // set from outside wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The timers and coroutines need its event loop, and start() connects to qGuiApp.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
