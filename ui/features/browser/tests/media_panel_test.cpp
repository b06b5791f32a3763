// The media panel's choices over a scripted downloads service: each address analysed once while
// the panel lives, a format chosen per address, both buttons off until a request has ended, the
// request's outcome, and nothing touched when the panel went before the answer.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <qcoro/qcorotimer.h>

#include "kestova/browser/media_panel.hpp"
#include "kestova/downloads/downloads.hpp"

using namespace kestova;
using namespace kestova::browser;

namespace {

// The switch a test holds over a startDownload in progress: set fail first if the request is to be
// refused, then answered to let it end.
struct Pending {
    bool answered = false;
    bool fail = false;
};

// Stands in for the downloads service. It records what analyze and startDownload were asked, and
// the other calls return at once with empty results.
struct ScriptedGet final : downloads::GetApi {
    std::vector<std::string> analysed;
    std::vector<api::StartRequest> sent;
    std::shared_ptr<Pending> reply = std::make_shared<Pending>();

    QCoro::Task<void> start() override { co_return; }
    ui::CoreStream<api::GetEvent> events() override { return {}; }
    QCoro::Task<std::vector<api::TaskInfo>> tasks() override { co_return {}; }
    QCoro::Task<std::vector<api::HistoryInfo>> history() override { co_return {}; }
    QCoro::Task<api::TaskInfo> startDownload(api::StartRequest request) override {
        // Recorded before the wait, so a test can see that a request arrived while it is still
        // unanswered.
        sent.push_back(request);
        // The request keeps the Pending that was current when it began. A test can then put a new
        // one in reply without changing, or freeing, what a running request is waiting on.
        auto p = reply;
        // Polls every 5 ms. Awaiting the timer returns to the event loop, which lets the test go
        // on and set answered; a plain loop would block it for good.
        while (!p->answered) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(5);
            co_await tick;
        }
        // The exception reaches the caller where it awaits the task, as a refusal by the service
        // would.
        if (p->fail) throw ui::CoreError("queue_full");
        api::TaskInfo t;
        t.id = "t" + std::to_string(sent.size());
        co_return t;
    }
    QCoro::Task<uint32_t> startPlaylist(api::WebPlaylistStart) override { co_return 0u; }
    QCoro::Task<void> taskAction(std::string, std::string) override { co_return; }
    QCoro::Task<void> moveTask(std::string, uint32_t) override { co_return; }
    QCoro::Task<void> pauseAll(bool) override { co_return; }
    QCoro::Task<uint32_t> clearHistory() override { co_return 0u; }
    QCoro::Task<api::LinkCheck> checkLink(std::string) override { co_return {}; }
    QCoro::Task<api::Analysis> analyze(std::string link) override {
        // Counted before the failure below, so failed analyses are part of the total the test
        // checks.
        analysed.push_back(link);
        // An address containing "locked" is the scripted way to make an analysis fail.
        if (link.find("locked") != std::string::npos) throw ui::CoreError("network: refused");
        api::Analysis a;
        a.status = api::AnalysisStatus::ready;
        api::MediaInfo m;
        m.url = link;
        m.engine = "http";
        m.title = "Clip";
        // The smaller format comes first, so a panel that simply took the first offer would fail
        // the v720 check.
        m.videoOffers = {{"v480", "480p · MP4", "", 100, "mp4", std::nullopt},
                         {"v720", "720p · MP4", "", 200, "mp4", std::nullopt}};
        m.audioOffers = {{"mp3-320", "MP3 320 kbps", "", std::nullopt, "mp3", std::nullopt}};
        a.media = m;
        co_return a;
    }
    QCoro::Task<api::Analysis> analyzePlaylist(std::string) override { co_return {}; }
    QCoro::Task<api::GetSettings> settings() override { co_return {}; }
    QCoro::Task<api::GetSettings> setDownloadDir(std::string) override { co_return {}; }
    QCoro::Task<api::GetSettings> setConcurrency(uint32_t) override { co_return {}; }
    QCoro::Task<api::GetSettings> setResourceMode(std::string) override { co_return {}; }
    QCoro::Task<api::GetSettings> setDownloadPrefs(uint32_t, std::string, uint64_t, std::string) override { co_return {}; }
    QCoro::Task<std::vector<api::ToolStatus>> tools() override { co_return {}; }
    QCoro::Task<void> installTools() override { co_return; }
    QCoro::Task<api::YtDlpUpdate> updateYtdlp() override { co_return {}; }
    api::PresetOffers presetOffers() override { return {}; }
};

QVariantMap candidate(const char* url, const char* kind, const char* label) {
    return {{"url", url}, {"kind", kind}, {"label", label}, {"host", "cdn"}, {"detail", ""}};
}

// Reads the choice as the view would, from the chosen flag in the offers; an empty string means
// that none is chosen.
QString chosenId(const MediaPanelModel& m) {
    for (const auto& o : m.offers())
        if (o.toMap().value("chosen").toBool()) return o.toMap().value("id").toString();
    return {};
}

}  // namespace

TEST(MediaPanel, AnalysesOnceKeepsChoicesAndHoldsTheButtons) {
    auto get = std::make_shared<ScriptedGet>();
    // The cast to the GetApi interface gives the override the type the provider holds. The
    // container is declared before the panel, so it is destroyed after it.
    state::Container container{{state::overrideWithValue(downloads::getApiProvider, std::shared_ptr<downloads::GetApi>(get))}};
    MediaPanelModel panel;
    panel.setContainer(&container);
    panel.setCandidates({candidate("https://a/clip.mp4", "video", "a 480p"), candidate("https://b/x.mp4", "video", "b 720p"),
                         candidate("https://locked/y.mp4", "audio", "y")});
    // No QML engine creates this panel, so the test makes this call itself, after the container
    // and the candidates are set.
    panel.componentComplete();
    EXPECT_EQ(panel.selectedUrl(), QStringLiteral("https://b/x.mp4"));  // the main candidate
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.analysis() == "ready"; }, 5000));
    EXPECT_EQ(chosenId(panel), QStringLiteral("v720"));  // no preferences: the largest up to 1080

    // Chosen for b; the test leaves b and comes back to it below to see that the choice was kept
    // for that address.
    panel.choose(QStringLiteral("mp3-320"));
    panel.select(QStringLiteral("https://a/clip.mp4"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.analysis() == "ready"; }, 5000));
    panel.select(QStringLiteral("https://locked/y.mp4"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.analysis() == "failed"; }, 5000));
    // Selecting the failed address again must not analyse it a second time; the count of three
    // below would show it.
    panel.select(QStringLiteral("https://locked/y.mp4"));
    panel.select(QStringLiteral("https://b/x.mp4"));
    EXPECT_EQ(panel.analysis(), QStringLiteral("ready"));  // at once, from the cache
    EXPECT_EQ(chosenId(panel), QStringLiteral("mp3-320"));
    // One analysis each for b, a and the locked address, although five selections were made in
    // all, counting the initial one.
    EXPECT_EQ(get->analysed.size(), 3u);

    // A refused request: busy until it ends, then the panel stays.
    int closes = 0;
    QObject::connect(&panel, &MediaPanelModel::closeRequested, [&] { ++closes; });
    get->reply->fail = true;
    panel.start(true);
    // Checked without running the event loop: busy has to be set inside start itself, or a second
    // click could get through.
    EXPECT_TRUE(panel.busy());
    panel.start(false);  // ignored while busy
    get->reply->answered = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.busy(); }, 5000));
    EXPECT_EQ(closes, 0);
    // The second start never reached the service, neither at once nor after the first had ended.
    ASSERT_EQ(get->sent.size(), 1u);
    EXPECT_TRUE(get->sent[0].audio);  // an audio offer of a media with video offers
    EXPECT_TRUE(get->sent[0].startNow);

    // An accepted one asks the screen to close the panel.
    get->reply = std::make_shared<Pending>();
    // Answered in advance, so the request ends without waiting; the fresh Pending also has fail
    // back at false.
    get->reply->answered = true;
    panel.choose(QStringLiteral("v480"));
    panel.start(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes == 1; }, 5000));
    EXPECT_FALSE(get->sent.back().audio);
    // A converted format is sent under its own id.
    EXPECT_EQ(get->sent.back().formatId, std::optional<std::string>("v480"));
}

TEST(MediaPanel, APanelGoneBeforeTheAnswerTouchesNothing) {
    auto get = std::make_shared<ScriptedGet>();
    state::Container container{{state::overrideWithValue(downloads::getApiProvider, std::shared_ptr<downloads::GetApi>(get))}};
    // Held by pointer so that the test can destroy the panel while its request is still open.
    auto panel = std::make_unique<MediaPanelModel>();
    panel->setContainer(&container);
    panel->setCandidates({candidate("https://b/x.mp4", "video", "b")});
    panel->componentComplete();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->analysis() == "ready"; }, 5000));
    panel->start(true);
    // The order matters: the panel goes while the request is waiting, and the answer comes after
    // it.
    panel.reset();
    get->reply->answered = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return get->sent.size() == 1; }, 5000));
    // Some ten polling intervals of 5 ms, enough for the request to notice the answer and resume
    // whatever awaited it.
    QTest::qWait(50);  // the request's end runs on a destroyed panel's behalf: nothing may crash
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The timers and the waits in the tests need an application with an event loop, so it must
    // exist before they run.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
