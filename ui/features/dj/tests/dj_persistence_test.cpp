// The session saves against the real core's settings store: a process killed (SIGKILL) while it
// saves over and over loses no save that it had seen completed.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <cstdio>

#include "dj_test_support.hpp"
#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/dj/dj_controller.hpp"

namespace kestova::dj {
namespace {

ui::CorvaLibApiImpl& core() { return ui::CorvaLib::instance().api(); }

template <class T>
T awaited(QCoro::Task<T> task) {
    std::optional<T> out;
    // The lambda captures nothing and takes the task and the result as parameters. Parameters live
    // in the coroutine frame, while captures would die with the temporary lambda as soon as the
    // call returned.
    auto runner = [](QCoro::Task<T> t, std::optional<T>& o) -> QCoro::Task<void> { o = co_await t; }(std::move(task), out);
    waitFor([&] { return out.has_value(); }, 60000);
    return *out;
}

std::string openDatabase(const std::string& folder) {
    // The core is one instance per process and is initialised once. Parent and child each go
    // through here in their own process.
    if (!ui::CorvaLib::instance().initialized())
        QCoro::waitFor(ui::CorvaLib::instance().init(ui::CoreLocation{KV_BRIDGE_LIBRARY, "built core"}));
    const api::DatabaseOpen open = awaited(core().appOpenDatabase(folder));
    if (!open.code.empty()) throw std::runtime_error("the database did not open: " + open.code);
    return open.databasePath;
}

// The settings store is not overridden, so saves reach the real core at this path. The library is
// scripted and the decoder answers with no value, which keeps both out of the test.
std::unique_ptr<state::Container> mixerOn(const std::string& db) {
    return std::make_unique<state::Container>(std::vector<state::Override>{
        state::overrideWithValue(app::databasePathProvider, db),
        state::overrideWithValue(library::libraryApiProvider, std::shared_ptr<ui::LibraryApi>(std::make_shared<ScriptedLibrary>())),
        state::overrideWith(djDecoderProvider, state::FutureProvider<std::optional<std::string>>(
                                                   [](state::Ref) -> QCoro::Task<std::optional<std::string>> {
                                                       co_return std::nullopt;
                                                   })),
    });
}

// The child: renames the session and saves, then says so, until it is killed.
int saveForever(const std::string& folder) {
    const std::string db = openDatabase(folder);
    auto c = mixerOn(db);
    DjController& dj = c->notifier(djProvider);
    // The mixer must have finished loading before the first rename. Exit code 2 means that it
    // never did, 3 that a save was reported as failed.
    if (!waitFor([&] { return !c->read(djProvider).busy; }, 60000)) return 2;
    for (int i = 1;; ++i) {
        dj.renameSession("save " + std::to_string(i));
        // The save has to be complete before its line is printed, since the parent takes that line
        // as proof. The number grows by one each round, so a later save is a greater number.
        finish(dj.writeNow());
        if (c->read(djProvider).message && c->read(djProvider).message->notice == DjNotice::sessionNotSaved) return 3;
        std::printf("saved %d\n", i);
        // Standard output into a pipe is buffered in blocks, so without the flush the lines would
        // stay in the child and be lost with it.
        std::fflush(stdout);
    }
}

TEST(DjPersistence, AKillDuringASaveLosesNothingAcknowledged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child is this same executable; main sees the variable and saves instead of running the
    // tests.
    env.insert(QStringLiteral("KV_DJ_SAVE_CHILD"), dir.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForStarted());
    int acknowledged = 0;
    QByteArray pending;
    const auto readAcks = [&] {
        pending += child.readAllStandardOutput();
        int end;
        // A read may end in the middle of a line. The rest stays in pending until its newline
        // comes, so "saved 12" cut after the 1 is not taken for 1.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("saved ")) acknowledged = line.mid(6).toInt();
        }
    };
    ASSERT_TRUE(waitFor([&] {
        child.waitForReadyRead(10);
        readAcks();
        return acknowledged >= 40 || child.state() == QProcess::NotRunning;
    }, 60000));
    // The wait also ends when the child stops by itself, and a kill would then prove nothing.
    ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
    child.kill();  // SIGKILL, in the middle of a save
    ASSERT_TRUE(child.waitForFinished(10000));
    // Lines printed just before the kill can still be in the pipe, and they count as acknowledged
    // too.
    readAcks();

    // Everything acknowledged is there, in one piece.
    const std::string db = openDatabase(dir.path().toStdString());
    // A new container holds no state from before, so the name it shows has to come from the
    // database.
    auto c = mixerOn(db);
    ASSERT_TRUE(waitFor([&] { return !c->read(djProvider).busy; }, 60000));
    const std::string name = c->read(djProvider).sessionName;
    ASSERT_EQ(name.rfind("save ", 0), 0u) << name;
    // Not an equality: the kill may fall after a save and before its line. With 41 acknowledged,
    // "save 42" is right as well.
    EXPECT_GE(std::stoi(name.substr(5)), acknowledged);
    std::shared_ptr<playback::SettingsStore> settings = c->read(playback::settingsStoreProvider);
    // The stored text is read directly too. A half-written record would fail to parse here,
    // whatever the controller made of it.
    const std::optional<QString> session = awaited(settings->readText(kFirstSessionKey));
    ASSERT_TRUE(session);
    const std::optional<json::Value> value = parseJson(session->toStdString());
    ASSERT_TRUE(value && value->is_object());
    const std::string* stored = jsonText(value->find("name"));
    ASSERT_TRUE(stored);
    EXPECT_GE(std::stoi(stored->substr(5)), acknowledged);
}

}  // namespace
}  // namespace kestova::dj

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray child = qgetenv("KV_DJ_SAVE_CHILD");
    // This comes before the tests are set up; otherwise the child would run them and start a child
    // of its own.
    if (!child.isEmpty()) return kestova::dj::saveForever(child.toStdString());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
