// One toast at a time: a new one cuts the showing one short and follows it; each shows 4 s.
#include "kestova/views/toasts.hpp"

#include <QtCore/QCoreApplication>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <gtest/gtest.h>

using namespace kestova::views;
using namespace std::chrono_literals;

namespace {
Toast toast(const char* message) {
    Toast t;
    t.message = QString::fromUtf8(message);
    return t;
}
// Gives "-" when the queue has no current toast, so a failed comparison prints readable text
// instead of dereferencing nothing.
QString shown(const ToastQueue& q) { return q.current() ? q.current()->message : QStringLiteral("-"); }
}  // namespace

// Times are passed in as points on one line starting at 0 ms, so no real waiting happens and each
// limit can be tested to the millisecond.
TEST(ToastQueue, ASecondToastCutsTheFirstShortAndGetsItsOwnFourSeconds) {
    ToastQueue q;
    q.show(toast("first"), 0ms);
    EXPECT_EQ(q.phase(), ToastQueue::Phase::showing);
    q.show(toast("second"), 1000ms);
    EXPECT_EQ(q.phase(), ToastQueue::Phase::leaving);  // the first leaves at once
    EXPECT_EQ(shown(q), "first");
    q.advance(1000ms + ToastQueue::kLeaveFor);
    EXPECT_EQ(shown(q), "second");
    EXPECT_EQ(q.phase(), ToastQueue::Phase::showing);
    // The second toast's four seconds count from when it appears, 1000 ms + kLeaveFor, not from
    // the show call at 1000 ms; 3999 ms later it must still be up.
    q.advance(1000ms + ToastQueue::kLeaveFor + 3999ms);
    EXPECT_EQ(q.phase(), ToastQueue::Phase::showing);
    q.advance(1000ms + ToastQueue::kLeaveFor + 4000ms);
    EXPECT_EQ(q.phase(), ToastQueue::Phase::leaving);
    // One late call is enough to end the leave; with nothing waiting, the queue empties and has no
    // deadline left to wake up for.
    q.advance(20s);
    EXPECT_EQ(q.phase(), ToastQueue::Phase::none);
    EXPECT_FALSE(q.deadline());
}

TEST(ToastQueue, AToastWithAnActionStillLeavesAfterFourSeconds) {
    ToastQueue q;
    Toast t = toast("undo?");
    t.actionLabel = "Undo";
    q.show(t, 0ms);
    EXPECT_EQ(q.deadline(), std::optional(4000ms));
    q.advance(4000ms);
    EXPECT_EQ(q.phase(), ToastQueue::Phase::leaving);
}

TEST(ToastQueue, APersistentToastStaysUntilDismissedOrReplaced) {
    ToastQueue q;
    Toast t = toast("new version");
    t.persistent = true;
    q.show(t, 0ms);
    // No deadline means that time alone never ends this toast, which the hour's jump below
    // confirms.
    EXPECT_FALSE(q.deadline());
    q.advance(1h);
    EXPECT_EQ(q.phase(), ToastQueue::Phase::showing);
    q.dismiss(1h);
    EXPECT_EQ(q.phase(), ToastQueue::Phase::leaving);
    q.advance(1h + ToastQueue::kLeaveFor);
    EXPECT_EQ(q.phase(), ToastQueue::Phase::none);
}

TEST(ToastQueue, ThreeInQuickSuccessionShowTheFirstAndTheLast) {
    ToastQueue q;
    q.show(toast("a"), 0ms);
    q.show(toast("b"), 10ms);
    q.show(toast("c"), 20ms);  // replaces "b", which never showed
    // The leave of "a" began when "b" came at 10 ms. "c" at 20 ms only takes the waiting place and
    // must not restart that leave, so the change is due at 10 ms + kLeaveFor.
    q.advance(10ms + ToastQueue::kLeaveFor);
    EXPECT_EQ(shown(q), "c");
    q.dismiss(500ms);  // the close button
    q.advance(500ms + ToastQueue::kLeaveFor);
    EXPECT_EQ(q.phase(), ToastQueue::Phase::none);
}

TEST(ToastHost, FoundThroughTheContextWindowElseDropped) {
    // Declaration order matters: locals are destroyed in reverse, so the child items detach from
    // their parents before a parent could try to delete an object on the stack.
    QQuickWindow window;
    QQuickItem host(window.contentItem());
    QQuickItem inside(&host);
    ToastController controller;
    controller.setHost(&host);
    QQuickItem loose;  // in no window: no host

    Toast lifted = toast("saved");
    lifted.lift = 80;
    show_kv_toast(&inside, lifted);
    EXPECT_EQ(controller.phase(), QStringLiteral("showing"));
    EXPECT_EQ(controller.message(), QStringLiteral("saved"));
    EXPECT_DOUBLE_EQ(controller.lift(), 80);
    EXPECT_EQ(ToastController::forContext(&loose), nullptr);
    show_kv_toast(&loose, toast("lost"));  // silently dropped
    // The message is still the earlier one, so the toast from the loose item did not reach this
    // controller either.
    EXPECT_EQ(controller.message(), QStringLiteral("saved"));

    // A failing action is logged, not thrown; the toast leaves first.
    Toast withAction = toast("removed");
    withAction.actionLabel = "Undo";
    withAction.action = [] { throw std::runtime_error("undo failed"); };
    controller.dismiss();
    QCoreApplication::processEvents();
    // A fresh controller in its own window has no toast on show, so the one with the action is
    // shown at once instead of waiting for another to leave.
    ToastController other;
    QQuickWindow second;
    QQuickItem secondHost(second.contentItem());
    other.setHost(&secondHost);
    other.show(withAction);
    EXPECT_NO_THROW(other.runAction());
    EXPECT_EQ(other.phase(), QStringLiteral("leaving"));
}
