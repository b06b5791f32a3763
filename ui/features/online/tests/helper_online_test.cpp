// The helper client against a stand-in helper (tests/fake/online_helper.py) speaking the line
// protocol: start arguments, reply routing, dropped lines, failures, time-outs, restarts, idle stop
// and the end of the child with the client.
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>
#include <signal.h>

#include "kestova/online/helper_online.hpp"
#include "support.hpp"

using namespace kestova;
using namespace kestova::online;
namespace test = kestova::ui::testing;
using test::settle;
using test::spin_until;
using std::chrono::milliseconds;

namespace {

struct FakeHelper {
    QTemporaryDir dir;
    QString log = dir.filePath(QStringLiteral("helper.log"));
    // The variable belongs to this process and is inherited by its children, so the fixture must
    // exist before a client starts its helper. A later fixture replaces the value.
    FakeHelper() { qputenv("KV_FAKE_HELPER_LOG", log.toUtf8()); }
    HelperInstall install() const { return {QStringLiteral(KV_FAKE_HELPER), QStringLiteral("/lib/a.jar:/lib/online-helper.jar")}; }
    QStringList lines() const {
        QFile f(log);
        // No helper has written yet when the file is missing, which counts as no lines.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList starts() const { return lines().filter(QRegularExpression(QStringLiteral("^start "))); }
    QStringList ids() const {
        QStringList out;
        // Ids stay text in the order they were logged: "id 7" gives "7".
        for (const QString& l : lines())
            if (l.startsWith(QLatin1String("id "))) out << l.mid(3);
        return out;
    }
};

// Turns a caught exception into a pair that EXPECT_EQ can compare. Anything but an OnlineFailure
// gets a detail text of its own, so it cannot pass for a real failure of kind other. The pointer
// must hold an exception, as std::rethrow_exception requires.
std::pair<OnlineFailureKind, QString> failure_of(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const OnlineFailure& f) {
        return {f.kind(), f.detail()};
    } catch (...) {
        return {OnlineFailureKind::other, QStringLiteral("not an online failure")};
    }
}

// Signal 0 sends nothing and only asks whether the process exists. The check for a positive pid
// comes first because kill() takes 0 as the caller's whole process group. An exited child that
// nobody has waited for still passes both checks, so a false result means it has been reaped too.
bool alive(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }

}  // namespace

TEST(HelperOnline, StartsOnceWithItsArgumentsAndReadsOnlyWellFormedHits) {
    test::app();
    FakeHelper fake;
    // The replies are waited for, however slowly a loaded machine starts the helper and moves its
    // 9 MiB line: the client's own time limit is not what this test is about.
    HelperTiming patient;
    // Longer than the five minutes the test itself waits below, so a hang ends in the test's own
    // assertion and not in a time-out failure from the client.
    patient.search = std::chrono::minutes(10);
    HelperOnline helper(fake.install(), QStringLiteral("fr"), patient);
    // Two requests before the process is up: one start, consecutive ids.
    auto first = [](HelperOnline& h) -> QCoro::Task<std::vector<api::OnlineTrack>> { co_return co_await h.search(QStringLiteral("hits"), 20); };
    auto empty = [](HelperOnline& h) -> QCoro::Task<std::vector<api::OnlineTrack>> { co_return co_await h.search(QStringLiteral("none"), 5); };
    auto a = std::make_shared<test::Settled<std::vector<api::OnlineTrack>>>();
    auto b = std::make_shared<test::Settled<std::vector<api::OnlineTrack>>>();
    // Stores the outcome of a task where the test can poll it. The task and the shared outcome are
    // parameters, so they live in the coroutine frame for as long as it is suspended. done is set
    // last, when value or error is already in place.
    auto run = [](QCoro::Task<std::vector<api::OnlineTrack>> t, std::shared_ptr<test::Settled<std::vector<api::OnlineTrack>>> o) -> QCoro::Task<void> {
        try {
            o->value = co_await t;
        } catch (...) {
            o->error = std::current_exception();
        }
        o->done = true;
    };
    run(first(helper), a);
    run(empty(helper), b);
    // Both requests were made before this first turn of the event loop, which is what puts them
    // ahead of the running process.
    ASSERT_TRUE(spin_until([&] { return a->done && b->done; }, std::chrono::minutes(5)));
    ASSERT_FALSE(a->error) << failure_of(a->error).second.toStdString();
    // An assertion and not an expectation, because the next line takes element 0.
    ASSERT_EQ(fake.starts().size(), 1);
    // Field 0 is the word "start"; the section from field 2 to the end is the argument list, with
    // its inner spaces kept. The order counts: java takes its own options before the class name
    // and hands what follows to the program.
    EXPECT_EQ(fake.starts()[0].section(QLatin1Char(' '), 2),
              QStringLiteral(R"(["-Xmx192m", "-XX:+UseSerialGC", "-Xshare:auto", "-cp", "/lib/a.jar:/lib/online-helper.jar", "OnlineHelper", "fr", "FR"])"));
    EXPECT_EQ(fake.ids(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The bad UTF-8 line, the over-long line, the stray id and the non-objects were all dropped.
    ASSERT_EQ(a->value->size(), 2u);
    EXPECT_EQ((*a->value)[0].videoId, "aaaaaaaaaaa");
    EXPECT_EQ((*a->value)[0].channel, std::optional<std::string>("Chan"));
    EXPECT_DOUBLE_EQ((*a->value)[0].durationSecs, 61.5);
    EXPECT_EQ((*a->value)[0].thumbnail, std::optional<std::string>("https://img.example/a.jpg"));
    EXPECT_EQ((*a->value)[1].title, "Second");
    // A hit without a channel has no value there, not an empty string.
    EXPECT_FALSE((*a->value)[1].channel);
    // Finding nothing is a successful reply with an empty list.
    EXPECT_TRUE(b->value->empty());
}

// One client serves the whole test, so the single start checked at the end also shows that a
// failure reply leaves the process running: five searches and two resolves share it.
TEST(HelperOnline, FailureRepliesBecomeTheirKind) {
    test::app();
    FakeHelper fake;
    HelperOnline helper(fake.install(), QStringLiteral("en"));
    // Each query makes the helper answer with one kind of failure. A code the client does not know
    // becomes other but keeps its detail, and a detail that is an object is kept as compact JSON
    // text, as in the blocked case.
    const struct {
        const char* query;
        OnlineFailureKind kind;
        QString detail;
    } cases[] = {
        {"text-true", OnlineFailureKind::other, QString()},
        {"bare-failure", OnlineFailureKind::other, QString()},
        {"blocked", OnlineFailureKind::blocked, QStringLiteral(R"({"retry":5})")},
        {"canceled", OnlineFailureKind::canceled, QStringLiteral("stopped")},
        {"unknown-code", OnlineFailureKind::other, QStringLiteral("odd")},
    };
    for (const auto& c : cases) {
        auto r = settle(helper.search(QString::fromLatin1(c.query), 3));
        // Checked before failure_of(), which needs an exception to rethrow.
        ASSERT_TRUE(r.error) << c.query;
        EXPECT_EQ(failure_of(r.error), std::make_pair(c.kind, c.detail)) << c.query;
    }
    auto plain = settle(helper.resolve(QStringLiteral("plain-http"), false, false));
    EXPECT_EQ(failure_of(plain.error), std::make_pair(OnlineFailureKind::unavailable, QStringLiteral("no stream")));
    auto good = settle(helper.resolve(QStringLiteral("good-stream"), true, true));
    ASSERT_FALSE(good.error);
    EXPECT_EQ(good.value->url, QUrl(QStringLiteral("https://media.example/s?x=1")));
    EXPECT_EQ(good.value->mime, std::optional<QString>(QStringLiteral("audio/webm")));
    EXPECT_EQ(fake.starts().size(), 1);
}

TEST(HelperOnline, TimeOutIgnoresTheLateReplyAndAnEndedHelperFailsWhatWaits) {
    test::app();
    FakeHelper fake;
    HelperTiming timing;
    // Only the search limit is shortened. The resolve further down keeps its default limit and so
    // has time to wait for the helper's answer.
    timing.search = milliseconds(300);
    HelperOnline helper(fake.install(), QStringLiteral("fr"), timing);
    auto late = settle(helper.search(QStringLiteral("late"), 1));
    EXPECT_EQ(failure_of(late.error), std::make_pair(OnlineFailureKind::slow, QStringLiteral("YouTube took too long")));
    // The late reply arrives with the next answer and is dropped.
    auto good = settle(helper.resolve(QStringLiteral("good-stream"), false, false));
    EXPECT_FALSE(good.error);
    // The request that timed out has left the table as well, so the late reply finds no one to
    // answer.
    EXPECT_EQ(helper.pendingCount(), 0u);

    // The helper exits with two requests pending: both fail, the next request starts it again.
    timing.search = milliseconds(20'000);
    HelperOnline dying(fake.install(), QStringLiteral("fr"), timing);
    auto one = std::make_shared<test::Settled<std::vector<api::OnlineTrack>>>();
    auto two = std::make_shared<test::Settled<std::vector<api::OnlineTrack>>>();
    for (auto out : {one, two})
        [](HelperOnline& h, std::shared_ptr<test::Settled<std::vector<api::OnlineTrack>>> o) -> QCoro::Task<void> {
            try {
                o->value = co_await h.search(QStringLiteral("die"), 1);
            } catch (...) {
                o->error = std::current_exception();
            }
            o->done = true;
        }(dying, out);
    ASSERT_TRUE(spin_until([&] { return one->done && two->done; }));
    EXPECT_EQ(failure_of(one->error), std::make_pair(OnlineFailureKind::other, QStringLiteral("helper stopped")));
    EXPECT_EQ(failure_of(two->error), std::make_pair(OnlineFailureKind::other, QStringLiteral("helper stopped")));
    // The log already holds the first client's start, so the restart is measured as a difference
    // and not as a fixed count.
    const int before = fake.starts().size();
    auto again = settle(dying.search(QStringLiteral("none"), 1));
    EXPECT_FALSE(again.error);
    EXPECT_EQ(fake.starts().size(), before + 1);
    // The two failed requests took 1 and 2. The first client also used 1 and 2 in this log, so a 3
    // here shows that each client counts for itself.
    EXPECT_EQ(fake.ids().last(), QStringLiteral("3"));  // the ids go on across restarts
}

// Covers two ways for the process to end: the idle limit of 50 ms, and the destruction of the
// client.
TEST(HelperOnline, StopsWhenIdleAndDiesWithTheClient) {
    test::app();
    FakeHelper fake;
    HelperTiming timing;
    timing.idle = milliseconds(50);
    qint64 pid = 0;
    {
        HelperOnline helper(fake.install(), QStringLiteral("fr"), timing);
        ASSERT_FALSE(settle(helper.search(QStringLiteral("none"), 1)).error);
        // Kept aside because processId() goes back to 0 once the helper has stopped, and the old
        // process must still be looked up.
        pid = helper.processId();
        ASSERT_TRUE(alive(pid));
        // First the client lets go of the process, then the system is asked whether it is really
        // gone.
        ASSERT_TRUE(spin_until([&] { return helper.processId() == 0; }));
        EXPECT_TRUE(spin_until([&] { return !alive(pid); }));
        ASSERT_FALSE(settle(helper.search(QStringLiteral("none"), 1)).error);
        // The second search came after the idle stop and had to start a new process.
        EXPECT_EQ(fake.starts().size(), 2);
        // The block ends with this second process still running, so the check after it concerns
        // the client's destructor.
        pid = helper.processId();
        ASSERT_TRUE(alive(pid));
        // No idle stop while the next request is made at once: the same process answers.
        ASSERT_FALSE(settle(helper.search(QStringLiteral("none"), 1)).error);
    }
    EXPECT_TRUE(spin_until([&] { return !alive(pid); }));
}

TEST(HelperOnline, AFailedStartIsAToolsFailure) {
    test::app();
    // Making the client with a runtime that does not exist raises nothing here; the failure
    // reaches the caller through the first request.
    HelperOnline helper({QStringLiteral("/nonexistent/java"), QStringLiteral("x")}, QStringLiteral("fr"));
    auto r = settle(helper.search(QStringLiteral("none"), 1));
    EXPECT_EQ(failure_of(r.error).first, OnlineFailureKind::tools);
}

// The folder is built up one piece at a time, and each refusal in between pins one requirement.
// The files are empty, so finding the helper depends on names and places and not on contents.
TEST(HelperInstall, NeedsRuntimeLibFolderAndHelperJar) {
    QTemporaryDir tools;
    const QString online = tools.filePath(QStringLiteral("online"));
    // Creates the parent folders and an empty file. A failed assertion leaves only this lambda,
    // not the test.
    auto touch = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    EXPECT_FALSE(find_helper(tools.path()));
    touch(online + QStringLiteral("/runtime/bin/java"));
    EXPECT_FALSE(find_helper(tools.path()));  // no lib folder
    // Needs a file system that tells capitals apart; otherwise this would be the same file as the
    // one made further down.
    touch(online + QStringLiteral("/lib/ONLINE-HELPER.JAR"));
    touch(online + QStringLiteral("/lib/sub/online-helper.jar"));
    EXPECT_FALSE(find_helper(tools.path()));  // capitals do not count, sub-folders are not searched
    touch(online + QStringLiteral("/lib/online-helper.jar"));
    const auto found = find_helper(tools.path());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->runtime, online + QStringLiteral("/runtime/bin/java"));
    QStringList cp = found->classPath.split(QLatin1Char(':'));
    // The order of the jars is not part of the rule, so they are sorted before comparing; capitals
    // sort first. The capitalised jar is on the class path although it does not count as the
    // helper, and the one in the sub-folder is left out.
    cp.sort();
    EXPECT_EQ(cp, (QStringList{online + QStringLiteral("/lib/ONLINE-HELPER.JAR"), online + QStringLiteral("/lib/online-helper.jar")}));
    // The part before "_" or "-" is the language. "_x" has nothing before the mark and falls back
    // to "fr".
    EXPECT_EQ(helper_language(QStringLiteral("en_US")), QStringLiteral("en"));
    EXPECT_EQ(helper_language(QStringLiteral("mg-MG")), QStringLiteral("mg"));
    EXPECT_EQ(helper_language(QStringLiteral("_x")), QStringLiteral("fr"));
}

TEST(NativeFirst, OnlyACanceledHelperFailureSkipsTheCore) {
    test::app();
    using Op = std::function<QCoro::Task<int>()>;
    // The co_return after the throw is never reached, but it makes the lambda a coroutine, so the
    // exception ends up in the task instead of leaving the call itself.
    auto failing = [](OnlineFailureKind k) -> Op {
        return [k]() -> QCoro::Task<int> {
            throw OnlineFailure(k, QStringLiteral("helper"));
            co_return 0;
        };
    };
    // Counts the runs of the second choice, so the test can tell "not run" from "run with its
    // result ignored".
    int coreRuns = 0;
    Op core = [&coreRuns]() -> QCoro::Task<int> {
        ++coreRuns;
        co_return 2;
    };
    EXPECT_EQ(*settle(native_first<int>([]() -> QCoro::Task<int> { co_return 1; }, core)).value, 1);
    EXPECT_EQ(*settle(native_first<int>(failing(OnlineFailureKind::network), core)).value, 2);
    // An empty function means there is no first choice, and the core runs straight away.
    EXPECT_EQ(*settle(native_first<int>(Op(), core)).value, 2);
    // The network failure and the empty function made two runs; the successful first choice made
    // none.
    EXPECT_EQ(coreRuns, 2);
    auto canceled = settle(native_first<int>(failing(OnlineFailureKind::canceled), core));
    EXPECT_EQ(failure_of(canceled.error).first, OnlineFailureKind::canceled);
    // An exception that is not an OnlineFailure is passed on as it is. Like the canceled case it
    // does not run the core, so the count stays at 2.
    auto foreign = settle(native_first<int>([]() -> QCoro::Task<int> {
        throw std::runtime_error("boom");
        co_return 0;
    }, core));
    EXPECT_EQ(failure_of(foreign.error).second, QStringLiteral("not an online failure"));
    EXPECT_EQ(coreRuns, 2);
}

// A reply's id is read only when it is a whole number that int64_t holds exactly; anything else
// (a huge number, a fraction, a text) names no request.
TEST(HelperOnline, ReplyIdIsRangeCheckedBeforeItIsConverted) {
    struct Case {
        const char* json;
        std::optional<int64_t> id;
    };
    // JSON numbers arrive as doubles. 9007199254740992 is 2 to the power of 53, up to which a
    // double holds every whole number. 9.3e18 lies just above the int64_t maximum of about
    // 9.22e18, and converting such a double is undefined in C++, so the range has to be tested
    // first.
    const Case cases[] = {
        {R"({"id":7})", 7},
        {R"({"id":-3})", -3},
        {R"({"id":9007199254740992})", 9007199254740992LL},
        {R"({"id":1e300})", std::nullopt},
        {R"({"id":-1e300})", std::nullopt},
        {R"({"id":9.3e18})", std::nullopt},
        {R"({"id":1.5})", std::nullopt},
        {R"({"id":"7"})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        // For the empty object value() gives an undefined value, which must name no request
        // either.
        const QJsonObject o = QJsonDocument::fromJson(QByteArray(c.json)).object();
        EXPECT_EQ(helper_reply_id(o.value(QStringLiteral("id"))), c.id) << c.json;
    }
}
