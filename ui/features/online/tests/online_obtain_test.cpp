// The shared "Get" of online tracks against a scripted online API and downloads: the saved format
// starts at once, no format and no window question starts nothing; the chip's states; the
// "Online listening" settings group.
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <set>

#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/online/obtain_online.hpp"
#include "kestova/online/online_data.hpp"
#include "kestova/online/online_settings_model.hpp"
#include "kestova/playback/stores.hpp"
#include "memory_settings.hpp"
#include "support.hpp"

using namespace kestova;
using namespace kestova::online;
namespace test = kestova::ui::testing;

namespace {

using kestova::online::testing::MemorySettings;

// What the fakes answer from and write to. They share it by pointer, so a test can change it after
// the container has been built and the next call sees the change.
struct World {
    std::set<QString> copies;  // video ids with a library copy
    std::vector<api::StartRequest> started;
    std::vector<ui::DownloadTask> tasks;
};

class FakeApi final : public OnlineApi {
public:
    FakeApi(state::Container& c, std::shared_ptr<World> w) : OnlineApi(c), w_(std::move(w)) {}
    QCoro::Task<std::map<QString, api::LibraryItem>> local(QStringList ids) override {
        std::map<QString, api::LibraryItem> out;
        // An id missing from the result means there is no copy; no empty entry is made for it.
        for (const QString& id : ids)
            if (w_->copies.count(id)) out[id] = api::LibraryItem{};
        co_return out;
    }
    bool available() override { return true; }
    std::vector<api::OnlineOffer> offers() override {
        return {{"original", "ba", "M4A", "m4a"}, {"mp3-320", "mp3/320", "MP3 · 320 kbps", "mp3"}};
    }
    std::optional<QString> watchUrl(const QString& id) override {
        return QStringLiteral("https://site.example/watch?v=") + id;
    }

private:
    std::shared_ptr<World> w_;
};

// A container wired to the fakes, with its settings already stored. The container is the last
// member and so is destroyed first, while the world and the memory it uses still exist.
struct Rig {
    std::shared_ptr<World> world = std::make_shared<World>();
    std::shared_ptr<MemorySettings> memory = std::make_shared<MemorySettings>();
    std::unique_ptr<state::Container> c;
    explicit Rig(const char* settings) {
        test::app();
        // The tests compare texts such as "Ask", so the language must not depend on the machine.
        l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
        memory->values[QStringLiteral("online.settings")] = QJsonDocument::fromJson(settings).object();
        // The callbacks capture this pointer by value and not the rig, and so stay valid on their
        // own.
        const auto w = world;
        const state::Provider<std::shared_ptr<OnlineApi>> api([w](state::Ref ref) -> std::shared_ptr<OnlineApi> {
            return std::make_shared<FakeApi>(ref.container(), w);
        });
        OnlineDownloads downloads;
        downloads.started = []() -> QCoro::Task<void> { co_return; };
        downloads.ready = [] { return true; };
        // Only records the request. It does not add to tasks, so a test that needs a running
        // download has to put it there itself.
        downloads.start = [w](api::StartRequest r) -> QCoro::Task<api::TaskInfo> {
            w->started.push_back(r);
            co_return api::TaskInfo{};
        };
        // Returns the tasks as they are at the time of the call.
        downloads.tasks = [w] { return w->tasks; };
        c = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWith(onlineApiProvider, api),
            state::overrideWithValue(onlineDownloadsProvider, downloads),
            state::overrideWithValue(playback::settingsStoreProvider,
                                     std::shared_ptr<playback::SettingsStore>(memory))});
    }
};

}  // namespace

TEST(ObtainOnline, TheSavedFormatStartsAtOnceAndAskWithoutAWindowStartsNothing) {
    // The saved id is one of the fake's offers, so no question is needed and the missing window
    // does no harm.
    Rig saved(R"({"format":"mp3-320"})");
    ASSERT_FALSE(test::settle(obtainOnline(nullptr, saved.c.get(),
                                           ObtainTarget{QStringLiteral("/c/v1.jpg"), QStringLiteral("Song"), QStringLiteral("v1")}))
                     .error);
    ASSERT_EQ(saved.world->started.size(), 1u);
    const api::StartRequest& r = saved.world->started[0];
    // The address comes from watchUrl() with the target's id.
    EXPECT_EQ(r.url, "https://site.example/watch?v=v1");
    EXPECT_EQ(r.formatLabel, "MP3 · 320 kbps");
    EXPECT_EQ(r.engine, "ytdlp");
    EXPECT_EQ(r.thumbnail, std::optional<std::string>("/c/v1.jpg"));

    // "ask" needs the window's question; without one nothing starts and nothing is saved.
    Rig ask(R"({"format":"ask"})");
    ASSERT_FALSE(test::settle(obtainOnline(nullptr, ask.c.get(),
                                           ObtainTarget{std::nullopt, QStringLiteral("Song"), QStringLiteral("v1")}))
                     .error);
    EXPECT_TRUE(ask.world->started.empty());
}

TEST(ObtainOnline, TheChipFollowsTheLibraryAndTheDownloads) {
    Rig rig(R"({"format":"original"})");
    OnlineObtainChipModel chip;
    chip.setContainer(rig.c.get());
    EXPECT_EQ(chip.stateName(), QStringLiteral("hidden"));  // not an online entry
    chip.setTitle(QStringLiteral("Song"));
    chip.setVideoId(QStringLiteral("v1"));
    // The library is asked through a coroutine, so the state is waited for and not read straight
    // after setting the id.
    ASSERT_TRUE(test::spin_until([&] { return chip.stateName() == QLatin1String("get"); }));
    chip.obtain();
    ASSERT_TRUE(test::spin_until([&] { return rig.world->started.size() == 1; }));

    ui::DownloadTask running;
    // A download belongs to an entry when its address is the one watchUrl() gives for the id, here
    // v2.
    running.info.url = "https://site.example/watch?v=v2";
    running.info.state = "downloading";
    // Changing the world notifies no one, so it is done before the new id makes the chip look
    // again. The same holds for the copy of v3 below.
    rig.world->tasks = {running};
    chip.setVideoId(QStringLiteral("v2"));
    ASSERT_TRUE(test::spin_until([&] { return chip.stateName() == QLatin1String("getting"); }));
    chip.obtain();  // no action while it downloads
    // The condition is never true: this just runs the event loop for 50 ms, so that a start made
    // by mistake would have time to show up in the count.
    test::spin_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(rig.world->started.size(), 1u);

    rig.world->copies = {QStringLiteral("v3")};
    chip.setVideoId(QStringLiteral("v3"));
    ASSERT_TRUE(test::spin_until([&] { return chip.stateName() == QLatin1String("offline"); }));
}

TEST(OnlineSettingsGroup, ShowsTheLoadedSettingsAndSavesOneFieldAtATime) {
    Rig rig(R"({"format":"gone","autoObtain":false,"onlineLyrics":true})");
    OnlineSettingsModel vm;
    // An explicit container is enough to start watching; componentComplete() is never called here.
    vm.setContainer(rig.c.get());
    ASSERT_TRUE(test::spin_until([&] { return vm.loaded(); }));
    EXPECT_EQ(vm.format(), QStringLiteral("ask")) << "a saved format no offer has shows as Ask";
    const QVariantList choices = vm.formatChoices();
    // "Ask" always comes first, followed by the fake's two offers.
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(choices[0].toMap().value("text").toString(), QStringLiteral("Ask"));
    EXPECT_EQ(choices[1].toMap().value("text").toString(), QStringLiteral("Original"));
    // The text is worded by the model and differs from the offer's own label, "MP3 · 320 kbps".
    EXPECT_EQ(choices[2].toMap().value("text").toString(), QStringLiteral("MP3 320 kbps"));
    EXPECT_FALSE(vm.wifiShown()) << "the desktop shell";

    vm.set(QStringLiteral("autoObtain"), true);
    // Waits for the value in the store itself, so the test proves the write and not just the value
    // shown.
    ASSERT_TRUE(test::spin_until([&] {
        return rig.memory->values[QStringLiteral("online.settings")].toObject().value("autoObtain").toBool();
    }));
    EXPECT_TRUE(vm.autoObtain());
    vm.set(QStringLiteral("format"), QStringLiteral("mp3-320"));
    // The format shows now because "mp3-320" is an offered id, unlike the "gone" it replaces.
    ASSERT_TRUE(test::spin_until([&] { return vm.format() == QLatin1String("mp3-320"); }));
    const QJsonObject stored = rig.memory->values[QStringLiteral("online.settings")].toObject();
    EXPECT_EQ(stored.value("format").toString(), QStringLiteral("mp3-320"));
    EXPECT_TRUE(stored.value("autoObtain").toBool()) << "the other fields kept";
}
