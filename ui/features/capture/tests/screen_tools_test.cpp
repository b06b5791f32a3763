// The screen-tools client against a scripted runner end of the channel: what each operation sends,
// the typed results and defaults of the answers, the hot-key stream, and the key translation.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "kestova/app_services/channels.hpp"
#include "kestova/capture/screen_tools.hpp"

using namespace kestova::capture;
using kestova::app::ChannelError;
using kestova::app::ChannelReply;
using kestova::app::Messenger;
using kestova::shell::KeySpec;

namespace {

// The runner's end: records each call and answers what the test scripted for its method.
class FakeRunner {
public:
    // The handler captures `this` and sits in the process-wide messenger, so the object has to
    // stay where it was built until its destructor takes the handler out.
    FakeRunner() {
        Messenger::instance().setHandler(QString::fromLatin1(kestova::app::kScreenToolsChannel),
                                         [this](const QString& method, const QVariant& argument, kestova::app::ReplyFn reply) {
                                             calls.emplace_back(method, argument);
                                             const auto it = answers.find(method);
                                             // A method without a script gets a success that holds
                                             // no value, which is how the tests reach the client's
                                             // defaults. The reply is given before the handler
                                             // returns.
                                             reply(it == answers.end() ? ChannelReply::ok() : it->second);
                                         });
    }
    ~FakeRunner() { Messenger::instance().setHandler(QString::fromLatin1(kestova::app::kScreenToolsChannel), {}); }

    void answer(const QString& method, ChannelReply reply) { answers[method] = std::move(reply); }
    std::pair<QString, QVariant> last() const { return calls.empty() ? std::pair<QString, QVariant>{} : calls.back(); }

    std::vector<std::pair<QString, QVariant>> calls;
    std::map<QString, ChannelReply> answers;
};

// Turns the event loop until `done` holds (at most 2 s).
void spin_until(const std::function<bool()>& done) {
    // `done` is checked before each turn, so a condition that already holds processes no events.
    // The return does not say whether it came true; callers check that themselves.
    QEventLoop loop;
    for (int i = 0; i < 200 && !done(); ++i) loop.processEvents(QEventLoop::AllEvents, 10);
}

// The task's result, or its exception rethrown (QCoro::waitFor does not carry exceptions out).
template <class T>
T await(QCoro::Task<T> task) {
    // A bool stands in for void, because std::optional<void> is not allowed. While both members
    // are empty the task has not ended.
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
    } outcome;
    // The task and the outcome are passed as parameters, not captured: a coroutine keeps its
    // parameters in its own frame, while the lambda object and its captures would be gone after
    // this statement.
    [](QCoro::Task<T> t, Outcome& out) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                out.value = true;
            } else {
                out.value = co_await std::move(t);
            }
        } catch (...) {
            // The wrapper's own task is dropped, so an exception left to it would be lost; it is
            // kept here and rethrown from await.
            out.error = std::current_exception();
        }
    }(std::move(task), outcome);
    spin_until([&] { return outcome.value.has_value() || outcome.error; });
    if (outcome.error) std::rethrow_exception(outcome.error);
    // A task that hangs gives a runtime_error, so a test that expects a ChannelError does not pass
    // because of a timeout.
    if (!outcome.value) throw std::runtime_error("the task did not end");
    if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

// Takes QVariants instead of numbers so that tests can put a text or a bool in place of a
// coordinate.
QVariantMap rect(QVariant x, QVariant y, QVariant w, QVariant h) {
    return {{"x", x}, {"y", y}, {"width", w}, {"height", h}};
}

}  // namespace

TEST(ScreenToolsClient, HotKeysAreSentInOrderAndTheRefusedSlotsRead) {
    FakeRunner runner;
    ChannelScreenTools tools;
    // Only the integers of the answer count, of either width: "x" is skipped and the rest reads
    // {2, 7}.
    runner.answer("registerHotkeys", ChannelReply::ok(QVariantList{2, "x", qint64(7)}));
    EXPECT_EQ(await(tools.registerHotkeys({{0, 1, 0x43}, {2, 6, 0x53}})), (std::vector<int>{2, 7}));
    const QVariantList keys{QVariantMap{{"id", 0}, {"mods", 1}, {"key", 0x43}}, QVariantMap{{"id", 2}, {"mods", 6}, {"key", 0x53}}};
    EXPECT_EQ(runner.last(), std::make_pair(QString("registerHotkeys"), QVariant(QVariantMap{{"keys", keys}})));

    runner.answer("registerHotkeys", ChannelReply::ok());  // no answer: nothing refused
    EXPECT_EQ(await(tools.registerHotkeys({})), std::vector<int>());
    EXPECT_EQ(runner.last().second, QVariant(QVariantMap{{"keys", QVariantList()}}));  // removes every hot key
}

TEST(ScreenToolsClient, CaptureGivesTheRectangleOrNothingWhenTheRunnerFails) {
    FakeRunner runner;
    ChannelScreenTools tools;
    // The runner answers a position and a size, ScreenRect holds edges: the right edge is 1920 +
    // 1920 = 3840.
    runner.answer("capture", ChannelReply::ok(rect(1920, 0, 1920, 1080)));
    EXPECT_EQ(await(tools.capture("/tmp/kv-capture-1/shot.bmp", true, false)), (ScreenRect{1920, 0, 3840, 1080}));
    EXPECT_EQ(runner.last().second,
              QVariant(QVariantMap{{"path", "/tmp/kv-capture-1/shot.bmp"}, {"cursor", false}, {"all", true}}));

    struct Case {
        const char* what;
        ChannelReply reply;
    };
    // Each of these becomes an empty result without an exception. The text "0" is refused as a
    // coordinate although QVariant could convert it to a number.
    for (const Case& c : {Case{"capture_failed", ChannelReply::failure("capture_failed")},
                          Case{"not a map", ChannelReply::ok(QVariantList{1, 2})}, Case{"no value", ChannelReply::ok()},
                          Case{"a text for x", ChannelReply::ok(rect("0", 0, 10, 10))}}) {
        runner.answer("capture", c.reply);
        EXPECT_EQ(await(tools.capture("/tmp/x.bmp", false, true)), std::nullopt) << c.what;
    }
    // Not the runner's failure: the caller hears of it.
    runner.answer("capture", ChannelReply::notImplemented());
    EXPECT_THROW(await(tools.capture("/tmp/x.bmp", false, false)), ChannelError);
    // Takes the handler away while `runner` still exists, so the next call finds nobody at the
    // other end. The runner's destructor clears it once more.
    Messenger::instance().setHandler(QString::fromLatin1(kestova::app::kScreenToolsChannel), {});
    // Written as a try block because the kind of the error is checked as well as its type.
    try {
        await(tools.capture("/tmp/x.bmp", false, false));
        ADD_FAILURE() << "no error without a runner";
    } catch (const ChannelError& e) {
        EXPECT_EQ(e.kind(), ChannelReply::Kind::missing);
    }
}

TEST(ScreenToolsClient, RectanglesListsAndTheirMalformedElements) {
    FakeRunner runner;
    ChannelScreenTools tools;
    // Numbers are truncated, absent ones read 0.
    runner.answer("monitor", ChannelReply::ok(QVariantMap{{"x", 10.7}, {"width", qint64(1920)}, {"height", -5.9}}));
    // Truncation goes towards zero and comes before the edges are added up: 10.7 gives 10, the
    // right edge is 10 + 1920 = 1930, and -5.9 gives a bottom edge of 0 - 5 = -5.
    EXPECT_EQ(await(tools.cursorScreen()), (ScreenRect{10, 0, 1930, -5}));
    EXPECT_EQ(runner.last(), std::make_pair(QString("monitor"), QVariant()));
    runner.answer("monitor", ChannelReply::ok());
    EXPECT_EQ(await(tools.cursorScreen()), std::nullopt);

    QVariantMap primary = rect(0, 0, 1920, 1080);
    primary.insert("primary", true);
    QVariantMap second = rect(1920, 0, 1920, 1080);
    second.insert("primary", "yes");  // not the boolean true
    // A malformed element costs only itself: "junk" and the rectangle with a bool for x are left
    // out, the others keep their order. A wrong "primary" does not drop its monitor, it only reads
    // as false.
    runner.answer("monitors", ChannelReply::ok(QVariantList{primary, "junk", rect(true, 0, 1, 1), second}));
    EXPECT_EQ(await(tools.monitors()), (std::vector<MonitorInfo>{{true, {0, 0, 1920, 1080}}, {false, {1920, 0, 3840, 1080}}}));

    QVariantMap editor = rect(5, 6, 300, 200);
    editor.insert("title", "Editor — notes.txt");
    QVariantMap numbered = rect(0, 0, 100, 100);
    numbered.insert("title", 12);
    // Here the title decides: the window without one and the window with a number for one are left
    // out. The editor's edges are 5 + 300 = 305 and 6 + 200 = 206.
    runner.answer("windows", ChannelReply::ok(QVariantList{rect(0, 0, 100, 100), editor, numbered}));
    EXPECT_EQ(await(tools.windows()), (std::vector<WindowInfo>{{{5, 6, 305, 206}, "Editor — notes.txt"}}));

    // No answer: empty lists. An error answer reaches the caller.
    runner.answer("monitors", ChannelReply::ok());
    runner.answer("windows", ChannelReply::ok(QString("not a list")));
    EXPECT_TRUE(await(tools.monitors()).empty());
    EXPECT_TRUE(await(tools.windows()).empty());
    runner.answer("windows", ChannelReply::failure("boom"));
    EXPECT_THROW(await(tools.windows()), ChannelError);
}

TEST(ScreenToolsClient, OverlayClipboardSoundAndExclusion) {
    FakeRunner runner;
    ChannelScreenTools tools;
    // Edges go out as a whole-number position and size: 10.5 rounds to 11, 20.4 to 20, and the
    // size is 100 by 200. The call also pins the default radius 0 and activate true.
    await(tools.enterOverlay(ScreenRect{10.5, 20.4, 110.5, 220.4}));
    EXPECT_EQ(runner.last(), std::make_pair(QString("enterOverlay"),
                                            QVariant(QVariantMap{{"x", 11}, {"y", 20}, {"width", 100}, {"height", 200},
                                                                 {"radius", 0}, {"activate", true}})));
    // Halves round away from zero on the negative side too: -10.5 gives -11 and -0.5 gives -1,
    // while the width 10.5 gives 11 and the height 0.5 gives 1.
    await(tools.enterOverlay(ScreenRect{-10.5, -0.5, 0, 0}, 12, false));
    EXPECT_EQ(runner.last().second, QVariant(QVariantMap{{"x", -11}, {"y", -1}, {"width", 11}, {"height", 1},
                                                         {"radius", 12}, {"activate", false}}));

    struct Case {
        const char* method;
        QVariant answer;
        bool expected;
    };
    // Without a value, leaving the overlay counts as done, while copying and excluding count as
    // not done. An explicit bool is passed on as it is.
    for (const Case& c : {Case{"exitOverlay", QVariant(), true}, Case{"exitOverlay", false, false},
                          Case{"copyImage", QVariant(), false}, Case{"copyImage", true, true},
                          Case{"excludeFromCapture", QVariant(), false}, Case{"excludeFromCapture", true, true}}) {
        runner.answer(c.method, ChannelReply::ok(c.answer));
        const QString method = c.method;
        const bool got = method == "exitOverlay"  ? await(tools.exitOverlay())
                         : method == "copyImage" ? await(tools.copyImage("/tmp/kv-clip-1/c.bmp"))
                                                 : await(tools.excludeFromCapture(true));
        EXPECT_EQ(got, c.expected) << c.method << " " << c.answer.toString().toStdString();
    }
    // Reads the argument of the loop's last call, so an excludeFromCapture case has to stay last
    // in the list above.
    EXPECT_EQ(runner.last().second, QVariant(QVariantMap{{"on", true}}));
    await(tools.copyImage("/tmp/kv-clip-1/c.bmp"));
    EXPECT_EQ(runner.last().second, QVariant(QVariantMap{{"path", "/tmp/kv-clip-1/c.bmp"}}));
    await(tools.beep());
    EXPECT_EQ(runner.last(), std::make_pair(QString("beep"), QVariant()));
    // Unlike capture, which turns the runner's failure into an empty result, exitOverlay lets it
    // reach the caller.
    runner.answer("exitOverlay", ChannelReply::failure("odd"));
    EXPECT_THROW(await(tools.exitOverlay()), ChannelError);
}

TEST(ScreenToolsClient, HotKeyPressesReachEveryListenerWhileItListens) {
    ChannelScreenTools tools;
    std::vector<int> first, second;
    auto a = tools.hotkeys();
    a.listen([&](const int& slot) { first.push_back(slot); });
    // Plays the runner calling the app: the message goes to the UI end of the channel, and the
    // lambda waits for the answer. It returns nothing if no answer came in time.
    const auto press = [](const QString& method, const QVariant& argument) {
        std::optional<ChannelReply> answer;
        Messenger::instance().invoke(kestova::app::ui_end(kestova::app::kScreenToolsChannel), method, argument,
                                     [&](const ChannelReply& r) { answer = r; });
        spin_until([&] { return answer.has_value(); });
        return answer;
    };
    const auto answered = press("hotkey", 3);
    ASSERT_TRUE(answered && answered->succeeded());
    EXPECT_FALSE(answered->value.isValid());

    // The second listener joins after slot 3 was delivered and later holds only 5, so earlier
    // presses are not replayed.
    auto b = tools.hotkeys();
    b.listen([&](const int& slot) { second.push_back(slot); });
    press("hotkey", 5);
    press("hotkey", QString("6"));  // not an integer: ignored
    press("pressed", 7);            // not a hot key: ignored, still answered
    EXPECT_TRUE(press("other", QVariant())->succeeded());
    // The answer to a press and its delivery to the listeners are waited for separately. An
    // ignored message that got through would show up as an extra element in the comparisons.
    spin_until([&] { return first.size() >= 2 && second.size() >= 1; });
    EXPECT_EQ(first, (std::vector<int>{3, 5}));
    EXPECT_EQ(second, (std::vector<int>{5}));

    b.cancel();
    // Slot 0 is a valid id and must not be taken for "none". Waiting until the first listener has
    // it shows that the press was delivered, so an unchanged `second` is due to the cancel.
    press("hotkey", 0);
    spin_until([&] { return first.size() >= 3; });
    EXPECT_EQ(first, (std::vector<int>{3, 5, 0}));
    EXPECT_EQ(second, (std::vector<int>{5}));
}

TEST(ScreenToolsClient, TheProviderGivesOneClientForTheAppsLife) {
    kestova::state::Container container;
    const std::shared_ptr<ScreenTools> tools = container.read(screenToolsProvider);
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(container.read(screenToolsProvider), tools);
    EXPECT_NE(dynamic_cast<ChannelScreenTools*>(tools.get()), nullptr);
}

TEST(ScreenToolsKeys, BindingsBecomeHotKeys) {
    // Function keys need the lookup from the Qt key, whereas the letters below use their
    // lower-case character code as the id.
    const int64_t f5 = *kestova::shell::logical_key_of(Qt::Key_F5);
    struct Case {
        KeySpec binding;
        std::optional<Hotkey> expected;
    };
    // The three flags of a binding add 2, 1 and 4 to the modifiers in that order: 's' with the
    // first and third gives 2 + 4 = 6, 'c' with the second and third gives 1 + 4 = 5. Escape
    // yields nothing even with a modifier.
    for (const Case& c : {Case{{'s', true, false, true}, Hotkey{4, 6, 0x53}}, Case{{f5, false, true, false}, Hotkey{4, 1, 0x74}},
                          Case{{'c', false, true, true}, Hotkey{4, 5, 0x43}}, Case{{'r', false, true, false}, Hotkey{4, 1, 0x52}},
                          Case{{f5, false, false, false}, std::nullopt},  // a hot key needs a modifier
                          Case{{*kestova::shell::logical_key_of(Qt::Key_Escape), true, false, false}, std::nullopt}})
        EXPECT_EQ(hotkeyOf(4, c.binding), c.expected) << c.binding.encode().toStdString();
}

TEST(ScreenToolsKeys, LogicalKeysToVirtualKeyCodes) {
    struct Case {
        int qtKey;
        std::optional<int> vk;
    };
    // F1 to F12 are consecutive, 0x70 + 11 = 0x7B, and F13 is already outside the range. Left and
    // Return are known keys that still have no code here.
    for (const Case& c : {Case{Qt::Key_F1, 0x70}, Case{Qt::Key_F12, 0x7B}, Case{Qt::Key_F13, std::nullopt},
                          Case{Qt::Key_Print, 0x2C}, Case{Qt::Key_Insert, 0x2D}, Case{Qt::Key_Delete, 0x2E},
                          Case{Qt::Key_Home, 0x24}, Case{Qt::Key_End, 0x23}, Case{Qt::Key_PageUp, 0x21},
                          Case{Qt::Key_PageDown, 0x22}, Case{Qt::Key_Left, std::nullopt}, Case{Qt::Key_Return, std::nullopt}}) {
        const std::optional<int64_t> id = kestova::shell::logical_key_of(c.qtKey);
        // Makes sure that the key has a logical id, so an expected empty result comes from
        // windowsVk and not from a failed lookup.
        ASSERT_TRUE(id.has_value()) << std::hex << c.qtKey;
        EXPECT_EQ(windowsVk(*id), c.vk) << std::hex << c.qtKey;
    }
    EXPECT_EQ(windowsVk('7'), 0x37);
    // Letters map to their upper-case code, 0x61 to 0x41 for 'a'; digits and the space keep their
    // own.
    EXPECT_EQ(windowsVk('a'), 0x41);
    EXPECT_EQ(windowsVk('z'), 0x5A);
    EXPECT_EQ(windowsVk(' '), 0x20);
    EXPECT_EQ(windowsVk('A'), std::nullopt);  // ids of letters are lower-case
    EXPECT_EQ(windowsVk('-'), std::nullopt);
}

int main(int argc, char** argv) {
    // The tests turn event loops, which need an application object, so it is created first and
    // outlives all of them.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
