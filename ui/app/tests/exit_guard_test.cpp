// The exit guard against scripted actions on a real event loop.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <stdexcept>

#include "kestova/app_services/channels.hpp"
#include "kestova/app/exit_guard.hpp"

using namespace std::chrono_literals;
using kestova::app::ChannelReply;
using kestova::app::ExitGuard;
using kestova::app::Messenger;

namespace {

// What a held step waits for. (QTimer::timeout carries a private argument, which Qt 6.4's call of
// a functor that takes every argument, as an awaited signal's does, binds through a null pointer.)
class Release : public QObject {
    Q_OBJECT
signals:
    void released();
};

struct Script {
    int shutdowns = 0;
    int terminates = 0;
    std::vector<std::string> order;
    // A step that never answers waits here until letGo(), which the test calls before the guard
    // goes, so that nothing is left suspended.
    Release hold;
    int held = 0;

    void letGo() {
        if (held == 0) return;
        QTimer::singleShot(0, &hold, &Release::released);
        QElapsedTimer clock;
        clock.start();
        while (held > 0 && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

QCoro::Task<void> wait_for_release(Script& s) {
    ++s.held;
    co_await qCoro(&s.hold, &Release::released);
    --s.held;
}

QCoro::Task<void> pause_for(std::chrono::milliseconds delay) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

// A shutdown that answers after `delay` (or never, with a negative delay), failing when asked.
ExitGuard::Action shutdown_action(Script& s, std::chrono::milliseconds delay, bool fails) {
    return [&s, delay, fails]() -> QCoro::Task<void> {
        ++s.shutdowns;
        s.order.push_back("shutdown");
        if (delay < 0ms) {
            co_await wait_for_release(s);
        } else {
            co_await pause_for(delay);
        }
        s.order.push_back("shutdown done");
        if (fails) throw std::runtime_error("core refused");
    };
}

ExitGuard::Action terminate_action(Script& s) {
    return [&s]() -> QCoro::Task<void> {
        ++s.terminates;
        s.order.push_back("terminate");
        co_return;
    };
}

// Runs `requests` exit requests and waits until all have answered; returns the elapsed time.
qint64 run_requests(ExitGuard& guard, int requests) {
    int answered = 0;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < requests; ++i) {
        [](ExitGuard& g, int& n, QEventLoop& l, int total) -> QCoro::Task<void> {
            co_await g.handleExit();
            if (++n == total) l.quit();
        }(guard, answered, loop, requests);
    }
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (answered < requests) loop.exec();
    EXPECT_EQ(answered, requests);
    return clock.elapsed();
}

}  // namespace

TEST(ExitGuard, ShutsDownOnceThenTerminatesPerRequest) {
    struct Case {
        const char* name;
        std::chrono::milliseconds delay;
        bool fails;
        int requests;
        qint64 atLeastMs, atMostMs;
    };
    const std::vector<Case> cases = {
        {"answers", 20ms, false, 1, 15, 1500},
        {"fails: ignored", 20ms, true, 1, 15, 1500},
        {"never answers: the limit", -1ms, false, 1, 190, 1500},
        {"two requests share one shutdown", 20ms, false, 2, 15, 1500},
    };
    for (const auto& c : cases) {
        Script s;
        ExitGuard guard(shutdown_action(s, c.delay, c.fails), terminate_action(s), 200ms);
        const qint64 ms = run_requests(guard, c.requests);
        EXPECT_EQ(s.shutdowns, 1) << c.name;
        EXPECT_EQ(s.terminates, c.requests) << c.name;
        ASSERT_FALSE(s.order.empty()) << c.name;
        EXPECT_EQ(s.order.front(), "shutdown") << c.name;
        EXPECT_EQ(s.order.back(), "terminate") << c.name;
        EXPECT_GE(ms, c.atLeastMs) << c.name;
        EXPECT_LE(ms, c.atMostMs) << c.name;
        s.letGo();
        EXPECT_EQ(s.held, 0) << c.name;
    }
}

// The finishers (a recording to save) run first, in order, and the core shuts down after them;
// one that never ends is left at the limit.
TEST(ExitGuard, FinishersRunBeforeTheShutdownWithinTheLimit) {
    Script s;
    ExitGuard guard(shutdown_action(s, 10ms, false), terminate_action(s), 300ms);
    guard.addFinisher([&s]() -> QCoro::Task<void> {
        s.order.push_back("save");
        co_await pause_for(20ms);
        s.order.push_back("saved");
    });
    guard.addFinisher([&s]() -> QCoro::Task<void> {
        s.order.push_back("fails");
        throw std::runtime_error("refused");
        co_return;
    });
    run_requests(guard, 1);
    EXPECT_EQ(s.order, (std::vector<std::string>{"save", "saved", "fails", "shutdown", "shutdown done", "terminate"}));

    Script stuck;
    ExitGuard late(shutdown_action(stuck, 10ms, false), terminate_action(stuck), 200ms);
    late.addFinisher([&stuck]() -> QCoro::Task<void> {
        stuck.order.push_back("save");
        co_await wait_for_release(stuck);
    });
    const qint64 ms = run_requests(late, 1);
    EXPECT_LE(ms, 1500);
    EXPECT_EQ(stuck.order, (std::vector<std::string>{"save", "terminate"}));
    stuck.letGo();
    EXPECT_EQ(stuck.held, 0);
}

TEST(ExitGuard, DefaultActionsCompleteWithoutCoreOrRunner) {
    // No core client initialised and no handler on the application channel: both actions complete.
    ExitGuard guard(ExitGuard::coreShutdown(), ExitGuard::runnerTerminate(), 200ms);
    EXPECT_LT(run_requests(guard, 1), 150);
}

TEST(Messenger, AnswersEveryCallOnce) {
    Messenger& m = Messenger::instance();
    const QString channel = "test/channel";
    m.setHandler(channel, [](const QString& method, const QVariant& arg, kestova::app::ReplyFn reply) {
        if (method == "echo") {
            reply(ChannelReply::ok(arg));
            reply(ChannelReply::failure("twice"));  // ignored
        } else if (method == "throw") {
            throw std::runtime_error("broken");
        } else {
            reply(ChannelReply::notImplemented());
        }
    });
    struct Case {
        QString channel, method;
        ChannelReply::Kind kind;
    };
    const std::vector<Case> cases = {{channel, "echo", ChannelReply::Kind::success},
                                     {channel, "other", ChannelReply::Kind::notImplemented},
                                     {channel, "throw", ChannelReply::Kind::error},
                                     {"test/nobody", "echo", ChannelReply::Kind::missing}};
    for (const auto& c : cases) {
        std::vector<ChannelReply> replies;
        m.invoke(c.channel, c.method, QStringLiteral("x"), [&](const ChannelReply& r) { replies.push_back(r); });
        EXPECT_TRUE(replies.empty()) << "delivery is queued";
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_EQ(replies.size(), 1u) << c.method.toStdString();
        EXPECT_EQ(replies[0].kind, c.kind) << c.method.toStdString();
    }
    m.setHandler(channel, {});
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "exit_guard_test.moc"
