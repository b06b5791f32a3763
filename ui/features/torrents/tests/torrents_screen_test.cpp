// The torrents view model against the real core: a seeder of its own (a plain engine session on
// 127.0.0.1 with DHT, local discovery, UPnP and NAT-PMP off) serves a magnet link and a .torrent
// file; the model lists, previews, starts, pauses, resumes, removes and sets limits through the
// core client. The program runs in a network namespace of its own with only the loopback
// interface up, so the core's session reaches nothing but the seeder.
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "kestova/core_client/corva_lib.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/library_data.hpp"
#include "kestova/torrents/torrents_data.hpp"
#include "kestova/torrents/torrents_screen_model.hpp"
#include "loopback.hpp"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* out) { *out << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace kestova::torrents {
namespace {

namespace lt_test = kestova::torrent_engine::test;
namespace fs = std::filesystem;

template <class Pred>
bool spin_until(Pred done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > std::chrono::milliseconds(limit).count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

template <class T>
T await(QCoro::Task<T> task) {
    std::optional<T> out;
    std::exception_ptr error;
    bool done = false;
    [](QCoro::Task<T> t, std::optional<T>& o, std::exception_ptr& e, bool& d) -> QCoro::Task<void> {
        try {
            o = co_await t;
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    }(std::move(task), out, error, done);
    if (!spin_until([&] { return done; })) throw std::runtime_error("call did not settle");
    if (error) std::rethrow_exception(error);
    return std::move(*out);
}
void await_void(QCoro::Task<void> task) {
    await([](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await t;
        co_return true;
    }(std::move(task)));
}

ui::CorvaLibApiImpl& core() { return ui::CorvaLib::instance().api(); }

// The TCP ports listening on 127.0.0.1 or any address in this namespace.
std::set<int> listening_ports() {
    std::set<int> out;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state != "0A") continue;
            out.insert(std::stoi(local.substr(local.rfind(':') + 1), nullptr, 16));
        }
    }
    return out;
}

class TorrentsScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!ui::CorvaLib::instance().initialized())
            QCoro::waitFor(ui::CorvaLib::instance().init(ui::CoreLocation{KV_BRIDGE_LIBRARY, "built core"}));
    }

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const std::string data = dir_.filePath("data").toStdString();
        QDir().mkpath(QString::fromStdString(data));
        const api::DatabaseOpen open = await(core().appOpenDatabase(data));
        ASSERT_EQ(open.code, "");
        const std::string db = open.databasePath;
        await_void(core().indexerStart(db, data, std::nullopt));
        // The session's discovery services stay off: peers are on this machine only.
        await_void(core().settingsSet(db, "torrentDiscovery", "false"));
        const std::string downloads = dir_.filePath("downloads").toStdString();
        QDir().mkpath(QString::fromStdString(downloads));
        await_void(core().getStart(downloads));
        // The downloads service's own start goes to the same places.
        qputenv("XDG_DOWNLOAD_DIR", dir_.filePath("downloads").toUtf8());
        container_ = std::make_unique<state::Container>(std::vector<state::Override>{
            state::overrideWithValue(library::dataDirProvider, QString::fromStdString(data)),
            state::overrideWithValue(library::dbPathProvider, QString::fromStdString(db))});
        model_ = std::make_unique<TorrentsScreenModel>();
        model_->setContainer(container_.get());
        model_->componentComplete();
        ASSERT_TRUE(spin_until([&] { return model_->snapshot().has_value(); }));
    }

    void TearDown() override {
        model_.reset();
        try {
            await_void(core().torrentsDisable());
        } catch (...) {
        }
    }

    // Runs one action through the model and waits until it settled; answers whether it succeeded.
    template <class F>
    bool act(F start) {
        QSignalSpy settled(model_.get(), &TorrentsScreenModel::actionSettled);
        start();
        EXPECT_TRUE(spin_until([&] { return settled.count() > 0; }));
        return settled.count() > 0 && settled.first().first().toBool();
    }

    void enable() {
        ASSERT_TRUE(act([&] { model_->toggleSession(); }));
        ASSERT_TRUE(model_->sessionOn());
    }

    const TorrentCardsModel::Card* card(const std::string& hash) {
        for (const auto& c : model_->cards()->cards())
            if (c.row.hash == hash) return &c;
        return nullptr;
    }
    bool card_state(const std::string& hash, CardState state) {
        return spin_until([&] {
            const auto* c = card(hash);
            return c && c->view.state == state;
        });
    }

    fs::path seed_root() const { return dir_.filePath("seed").toStdString(); }

    QTemporaryDir dir_;
    std::unique_ptr<state::Container> container_;
    std::unique_ptr<TorrentsScreenModel> model_;
};

TEST_F(TorrentsScreenTest, MagnetFromPreviewToRemoval) {
    lt_test::PlainSession seeder;
    const auto made = lt_test::make_torrent(seed_root(), "album", {{"a.bin", 300000}, {"b.bin", 200000}}, 16384, true);
    // The seeder serves before its magnet is handed out: one that still checks turns the core away.
    ASSERT_EQ(seeder.seed(made).status().state, lt::torrent_status::seeding);

    // Before the session runs: stopped, nothing to add, the limits panel hidden.
    EXPECT_FALSE(model_->sessionOn());
    EXPECT_EQ(model_->statusText(), "Session stopped");
    enable();
    EXPECT_EQ(model_->statusText(), "Session on");

    ASSERT_TRUE(act([&] { model_->inspectMagnet(QString::fromStdString(seeder.magnet(made))); }));
    ASSERT_TRUE(model_->hasPreview());
    EXPECT_EQ(model_->previewName(), "album");
    const QVariantList files = model_->previewFiles();
    ASSERT_EQ(files.size(), 2);
    for (const QVariant& f : files) EXPECT_TRUE(f.toMap().value("selected").toBool());

    // Untick everything: nothing to start; tick back only the second file.
    for (const QVariant& f : files) model_->toggleFile(f.toMap().value("index").toInt());
    EXPECT_FALSE(model_->canStart());
    model_->toggleFile(files[1].toMap().value("index").toInt());
    EXPECT_TRUE(model_->canStart());

    ASSERT_TRUE(act([&] { model_->startDownload(); }));
    EXPECT_FALSE(model_->hasPreview());
    ASSERT_TRUE(card_state(made.hash, CardState::finished)) << (card(made.hash) ? card(made.hash)->row.state : "no card");
    EXPECT_TRUE(model_->sharing());
    EXPECT_EQ(model_->statusText(), "Session on · sharing");
    bool second = false;
    for (const auto& f : fs::recursive_directory_iterator(card(made.hash)->row.folder))
        second = second || (f.path().filename() == "b.bin" && f.file_size() == 200000);
    EXPECT_TRUE(second);

    ASSERT_TRUE(act([&] { model_->cardAction(QString::fromStdString(made.hash), "pause"); }));
    ASSERT_TRUE(card_state(made.hash, CardState::paused));
    EXPECT_EQ(card(made.hash)->view.mainAction, "resume");
    ASSERT_TRUE(act([&] { model_->cardAction(QString::fromStdString(made.hash), "resume"); }));
    ASSERT_TRUE(spin_until([&] { return card(made.hash) && card(made.hash)->view.state != CardState::paused; }));

    ASSERT_TRUE(act([&] { model_->cardAction(QString::fromStdString(made.hash), "remove"); }));
    EXPECT_EQ(model_->error(), "");
    EXPECT_EQ(model_->torrentCount(), 0);
    EXPECT_TRUE(fs::exists(seed_root()));
}

TEST_F(TorrentsScreenTest, TorrentFileServedByASeederThatCallsIn) {
    lt_test::PlainSession seeder;
    const auto made = lt_test::make_torrent(seed_root(), "film.bin", {{"film.bin", 400000}}, 16384, false);
    lt::torrent_handle seeding = seeder.seed(made);
    const fs::path file = fs::path(dir_.filePath("film.torrent").toStdString());
    std::ofstream(file, std::ios::binary) << made.bytes;

    enable();
    ASSERT_TRUE(act([&] { model_->inspectFile(QString::fromStdString(file.string())); }));
    ASSERT_EQ(model_->previewFiles().size(), 1);
    model_->setSequential(true);
    ASSERT_TRUE(act([&] { model_->startDownload(); }));
    EXPECT_TRUE(model_->sequential());  // kept for the next preview

    // Nothing announces the core's session: the seeder calls in on its listening port.
    std::set<int> ports = listening_ports();
    ports.erase(seeder.port());
    ASSERT_FALSE(ports.empty());
    for (int port : ports) seeding.connect_peer({lt::make_address("127.0.0.1"), static_cast<std::uint16_t>(port)});
    ASSERT_TRUE(card_state(made.hash, CardState::finished));
    EXPECT_EQ(card(made.hash)->row.doneBytes, 400000u);

    // The same torrent again is refused with its own message; the error stays across polls.
    ASSERT_TRUE(act([&] { model_->inspectFile(QString::fromStdString(file.string())); }));
    EXPECT_FALSE(act([&] { model_->startDownload(); }));
    EXPECT_EQ(model_->error(), "This torrent is already in the list.");
    QSignalSpy polled(model_.get(), &TorrentsScreenModel::snapshotChanged);
    model_->poll();
    ASSERT_TRUE(spin_until([&] { return polled.count() > 0; }));
    EXPECT_EQ(model_->error(), "This torrent is already in the list.");
    EXPECT_TRUE(model_->hasPreview());  // still open for another try or Cancel
    model_->cancelPreview();
    EXPECT_FALSE(model_->hasPreview());
}

TEST_F(TorrentsScreenTest, LimitsAndSharingAreSentOnlyWhenChanged) {
    enable();
    QSignalSpy applied(model_.get(), &TorrentsScreenModel::limitsApplied);
    ASSERT_TRUE(act([&] { model_->commitLimits("100", "50"); }));
    EXPECT_EQ(model_->snapshot()->downloadLimit, 102400u);
    EXPECT_EQ(model_->snapshot()->uploadLimit, 51200u);
    EXPECT_EQ(model_->limitTexts().value("down").toString(), "100");
    ASSERT_TRUE(act([&] { model_->commitSharing("1,5", "9999"); }));
    EXPECT_EQ(model_->snapshot()->ratio, 1.5);
    EXPECT_EQ(model_->snapshot()->hours, 8760u);
    EXPECT_EQ(applied.count(), 2);

    // The stored values again: nothing is sent, nothing is shown.
    model_->commitLimits("100", "50");
    model_->commitSharing("1.5", "8760");
    EXPECT_FALSE(model_->busy());
    EXPECT_EQ(applied.count(), 2);

    // A limit too large for the core is refused with the generic message; emptied fields mean no limit.
    EXPECT_FALSE(act([&] { model_->commitLimits("4194304", "50"); }));
    EXPECT_EQ(model_->error(), "The operation could not be completed.");
    ASSERT_TRUE(act([&] { model_->commitLimits("", ""); }));
    EXPECT_EQ(model_->snapshot()->downloadLimit, 0u);
    EXPECT_EQ(applied.count(), 3);
}

TEST_F(TorrentsScreenTest, RefusalsShowTheirMessagesAndTheRunnerTakesOneAction) {
    enable();
    EXPECT_FALSE(act([&] { model_->inspectMagnet("https://example.invalid/file.torrent"); }));
    EXPECT_EQ(model_->error(), "This magnet link is not valid.");
    EXPECT_FALSE(model_->hasPreview());

    // Spaces only: nothing is inspected.
    model_->inspectMagnet("   ");
    EXPECT_FALSE(model_->busy());

    // While one action runs, another is dropped.
    QSignalSpy settled(model_.get(), &TorrentsScreenModel::actionSettled);
    EXPECT_TRUE(model_->run([]() -> QCoro::Task<void> { co_await core().torrentsList(); }));
    EXPECT_TRUE(model_->busy());
    EXPECT_EQ(model_->error(), "");  // cleared when an action starts
    EXPECT_FALSE(model_->run([]() -> QCoro::Task<void> { co_return; }));
    ASSERT_TRUE(spin_until([&] { return settled.count() == 1; }));

    // Stopping the session closes the preview.
    lt_test::PlainSession seeder;
    const auto made = lt_test::make_torrent(seed_root(), "x", {{"x.bin", 50000}}, 16384, true);
    seeder.seed(made);
    ASSERT_TRUE(act([&] { model_->inspectMagnet(QString::fromStdString(seeder.magnet(made))); }));
    ASSERT_TRUE(act([&] { model_->toggleSession(); }));
    EXPECT_FALSE(model_->sessionOn());
    EXPECT_FALSE(model_->hasPreview());
}

// Leaving the screen while an action runs: the core completes it, nothing follows on the model.
TEST_F(TorrentsScreenTest, AnswersAfterTheScreenWasLeftChangeNothing) {
    model_->toggleSession();
    model_.reset();
    ASSERT_TRUE(spin_until([&] { return await(core().torrentsList()).running; }));
}

}  // namespace
}  // namespace kestova::torrents

// The program runs in a network namespace of its own (tests/support/own_network.cpp).
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    kestova::l10n::L10nQml::instance()->setPreferredLanguage("en");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
