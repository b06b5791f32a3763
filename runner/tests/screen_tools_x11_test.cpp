// The screen-tools channel on a real X server: Xvfb with openbox (with_openbox.sh), one screen of
// 3840 × 1080 split into two monitors with xrandr, the left one primary. Other programs are played
// by a second X connection of the test's own and by xdotool; what the channel answers is checked
// against the server through xprop, xwininfo and xclip.
#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "kestova/app_services/channels.hpp"
#include "platform/screen_capture.hpp"
#include "screen_tools_channel.hpp"

using kestova::app::ChannelReply;
using kestova::app::Messenger;
using kestova::runner::ScreenToolsChannel;

namespace {

// Neither colour carries an alpha byte. Bmp::at masks its result to 24 bits, so a constant with
// alpha set would never compare equal to a captured pixel.
constexpr QRgb kRootColour = 0x203040;
constexpr QRgb kMainColour = 0xC08020;

// Under any other Qt platform main leaves the monitors alone and the fixture skips its tests.
bool on_x11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Spins the event loop until `done` holds or `ms` passed; answers `done()`.
bool wait_until(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        // The condition is tested once more at the deadline, so a state that came true during the
        // last turn of the loop still counts.
        if (deadline.hasExpired()) return done();
        // A nested loop instead of a sleep: replies, X events and process notifications are
        // delivered in this thread while the test waits. The timer bounds each turn to about 10
        // ms, so the condition is polled again even when no event arrives.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Runs a program to its end while the event loop keeps turning (xclip asks the runner for the
// clipboard); answers its standard output, none when it failed.
std::optional<QByteArray> run(const QString& program, const QStringList& args, int ms = 10000) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) return std::nullopt;
    if (!wait_until([&] { return p.state() == QProcess::NotRunning; }, ms)) {
        // The program must be gone before p leaves scope, so it is killed and then given a moment
        // to be reaped.
        p.kill();
        p.waitForFinished(2000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return p.readAllStandardOutput();
}

// Success is exit code 0. A program that prints nothing still yields a present, empty byte array,
// so has_value() is the right test and emptiness is not.
bool xdotool(const QStringList& args) { return run(QStringLiteral("xdotool"), args).has_value(); }

QString xprop(xcb_window_t window, const QString& property) {
    // Window 0 is no valid window id and stands for the root window here. A failed run reads as an
    // empty string, in which window_ids finds nothing.
    const QStringList target = window ? QStringList{"-id", QString::number(window)} : QStringList{"-root"};
    return QString::fromUtf8(run(QStringLiteral("xprop"), target + QStringList{property}).value_or(QByteArray()));
}

// The window ids of an xprop line of windows ("... # 0x200001, 0x400003").
std::vector<xcb_window_t> window_ids(const QString& line) {
    std::vector<xcb_window_t> out;
    const auto matches = QRegularExpression(QStringLiteral("0x[0-9a-fA-F]+")).globalMatch(line);
    // The iterator is copied because next() advances it and matches is const. Base 16 accepts the
    // 0x prefix: "0x200001, 0x400003" gives 2097153 and 4194307, in the order of the line.
    for (auto it = matches; it.hasNext();) out.push_back(it.next().captured().toUInt(nullptr, 16));
    return out;
}

struct Geometry {
    // A field that xwininfo did not report stays -1. No real window has a negative width or
    // height, so a failed query cannot equal an expected geometry.
    int x = -1, y = -1, width = -1, height = -1;
    bool operator==(const Geometry&) const = default;
};

Geometry xwininfo(xcb_window_t window) {
    const QString text = QString::fromUtf8(
        run(QStringLiteral("xwininfo"), {"-id", QString::number(window)}).value_or(QByteArray()));
    // The match is case sensitive, so "Width" finds the window's width and not the "Border width"
    // line. The optional sign admits windows that start left of or above the screen. The position
    // is that of the client area, without the window manager's frame.
    const auto field = [&](const char* name) {
        const auto m = QRegularExpression(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)")).match(text);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

// One call on the channel, answered.
ChannelReply call(const QString& method, const QVariant& argument = {}) {
    // The answer is kept in a local that the callback fills, and the wait covers replies that need
    // the event loop as well as immediate ones. After five seconds without one, the caller gets a
    // failure to check instead of a hanging test.
    std::optional<ChannelReply> answer;
    Messenger::instance().invoke(QString::fromLatin1(kestova::app::kScreenToolsChannel), method, argument,
                                 [&](const ChannelReply& r) { answer = r; });
    wait_until([&] { return answer.has_value(); });
    return answer.value_or(ChannelReply::failure(QStringLiteral("no answer")));
}

// The same four keys serve as the argument of an overlay and as the expected answer of capture and
// monitor, so results can be compared as whole maps.
QVariantMap rect(int x, int y, int width, int height) {
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// In mods, 1 is Alt, 2 is Control and 4 is Shift, as the xdotool presses in the tests show; they
// add up, so 1 | 4 goes with alt+shift. For letters the key is the code of the capital: 0x43 is C.
QVariantMap key(int slot, int mods, int vk) { return {{"id", slot}, {"mods", mods}, {"key", vk}}; }

// A BMP file as the capture writes it.
struct Bmp {
    QByteArray bytes;
    int width = 0, height = 0;
    bool read(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return false;
        bytes = f.readAll();
        // The file header takes 14 bytes and the info header 40. Anything shorter than 54 would
        // make the reads at offsets 18 and 22, or the first pixel, run past the end.
        if (bytes.size() < 54) return false;
        width = qFromLittleEndian<qint32>(bytes.constData() + 18);
        height = qFromLittleEndian<qint32>(bytes.constData() + 22);
        return true;
    }
    // The colour at (x, y) from the top left, and its alpha.
    QRgb at(int x, int y) const {
        // Rows are stored bottom first, so row y from the top is row height - 1 - y in the file.
        // In a 1920 × 1080 picture the top left pixel lies at 54 + 1079 * 1920 * 4 = 8286774. Four
        // bytes per pixel need no row padding, and the cast makes the whole product qsizetype.
        const char* p = bytes.constData() + 54 + (qsizetype(height - 1 - y) * width + x) * 4;
        // The bytes of a pixel are blue, green, red, alpha. qRgb sets alpha to 255, which the mask
        // takes off again.
        return qRgb(uchar(p[2]), uchar(p[1]), uchar(p[0])) & 0xFFFFFF;
    }
    // The index counts pixels in file order, from the bottom left, unlike the coordinates of at().
    uchar alphaAt(qsizetype index) const { return uchar(bytes[54 + index * 4 + 3]); }
};

// The test's own X connection: the other programs on the desktop.
class OtherClient {
public:
    // With no display name given, xcb takes the server from the DISPLAY variable. The requests
    // made here come from a client of their own, so the server treats its grabs and windows as
    // another program's.
    OtherClient() : c_(xcb_connect(nullptr, nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        symbols_ = xcb_key_symbols_alloc(c_);
    }
    ~OtherClient() {
        // The key symbol table was allocated for this connection and goes before it.
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(c_);
    }
    xcb_connection_t* c() const { return c_; }
    xcb_window_t root() const { return screen_->root; }

    xcb_atom_t atom(const char* name) {
        // The 0 asks the server to create the atom if it does not exist yet. The reply is
        // allocated by xcb with malloc, so the caller frees it; a failed request gives atom 0,
        // which is no atom.
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }

    void fillRoot(QRgb colour) {
        const uint32_t pixel = colour & 0xFFFFFF;
        // Changing the background does not repaint the root. The clear does, and a width and
        // height of 0 reach to the far edges, so the whole screen is covered. The RGB value is
        // passed as the pixel itself, which suits a TrueColor visual with eight bits per channel
        // in that order.
        xcb_change_window_attributes(c_, root(), XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(c_, 0, root(), 0, 0, 0, 0);
        sync();
    }

    // A window of one colour; override-redirect ones are placed exactly and never managed.
    xcb_window_t window(int x, int y, int width, int height, QRgb colour, bool overrideRedirect,
                        const QByteArray& title = {}) {
        const xcb_window_t w = xcb_generate_id(c_);
        // The server reads the values in the order of their mask bits, so the background pixel has
        // to come before override-redirect, whatever the order in the mask expression.
        const uint32_t values[] = {colour & 0xFFFFFF, overrideRedirect ? 1u : 0u};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root(), int16_t(x), int16_t(y), uint16_t(width),
                          uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        if (!title.isEmpty()) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                                uint32_t(title.size()), title.constData());
        }
        // Placed where asked, also when managed.
        const uint32_t hints[18] = {1 | 4 | 8 /* USPosition, PPosition, PSize */, uint32_t(x), uint32_t(y),
                                    uint32_t(width), uint32_t(height)};
        // The property is 18 words of 32 bits. Its first word, 1 | 4 | 8 = 13, marks only position
        // and size as given, so the zeros that follow are not taken for size limits.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        // The window is not shown yet. Callers set type, decorations or owner first and then call
        // map, because a window manager looks at these properties when it starts to manage the
        // window.
        return w;
    }
    void setAtoms(xcb_window_t w, const char* property, std::initializer_list<const char*> values) {
        std::vector<xcb_atom_t> atoms;
        for (const char* v : values) atoms.push_back(atom(v));
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom(property), XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                            atoms.data());
    }
    void undecorated(xcb_window_t w) {
        // The first word says which fields count, here only the decorations; the third word holds
        // them, and 0 means none. Without a frame the window's outer size is exactly the size
        // asked for.
        const uint32_t motif[5] = {2 /* decorations */, 0, 0, 0, 0};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32, 5, motif);
    }
    void transientFor(xcb_window_t w, xcb_window_t owner) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
    }
    // On return the server has handled the request, but a managed window is put on the screen by
    // the window manager in its own time. Tests that need it managed poll for that.
    void map(xcb_window_t w) {
        xcb_map_window(c_, w);
        sync();
    }
    void destroy(xcb_window_t w) {
        xcb_destroy_window(c_, w);
        sync();
    }

    // Grabs a combination as another program would; false when it was refused.
    bool grab(uint16_t mods, uint32_t keysym) {
        // The list of key codes is allocated by xcb and ends with XCB_NO_SYMBOL, so a keysym
        // without a key shows up as an empty list or none. Only the first code is grabbed.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        bool ok = codes && codes[0] != XCB_NO_SYMBOL;
        if (ok) {
            // The checked request is needed to learn the outcome: the server reports a combination
            // held by another client as an error and grants nothing. A granted grab lasts until
            // the connection closes, which happens with the fixture, so it does not reach the next
            // test.
            xcb_generic_error_t* e = xcb_request_check(
                c_, xcb_grab_key_checked(c_, 0, root(), mods, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            ok = e == nullptr;
            std::free(e);
        }
        std::free(codes);
        return ok;
    }

    // The server handles one client's requests in order, so the reply to this cheap query shows
    // that the earlier ones were carried out. The reply itself is of no interest.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    xcb_connection_t* c_;
    xcb_screen_t* screen_ = nullptr;
    xcb_key_symbols_t* symbols_ = nullptr;
};

// One flat colour lets a capture tell the window from the root by a single pixel.
class SolidWindow : public QRasterWindow {
public:
    QColor colour = QColor::fromRgb(kMainColour);
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), colour); }
};

// Each test gets a new main window, channel and second connection. A test sends its request
// through call() and the Messenger to the channel, which acts on window_; hot keys come back the
// other way, through the handler installed in SetUp, and collect in slots_. TearDown also runs
// after a skip, with both pointers still null.
class ScreenTools : public ::testing::Test {
protected:
    void SetUp() override {
        if (!on_x11()) GTEST_SKIP() << "needs an X server with a window manager (run through with_openbox.sh)";
        window_ = std::make_unique<SolidWindow>();
        window_->setTitle(QStringLiteral("Kestova test"));
        // Without a frame the client area is the whole window, so xwininfo can be compared
        // directly with the geometry asked for.
        window_->setFlag(Qt::FramelessWindowHint, true);
        // The window lies wholly on the right monitor (x from 2400 to 3039), leaving the left one
        // free for the probes of the capture tests.
        window_->setGeometry(2400, 100, 640, 480);
        window_->show();
        ASSERT_TRUE(wait_until([&] { return window_->isExposed(); }));
        channel_ = std::make_unique<ScreenToolsChannel>(window_.get());
        // This plays the user interface's end of the channel: it acknowledges each call and
        // records the slots of the hot keys in the order they arrive.
        Messenger::instance().setHandler(kestova::app::ui_end(kestova::app::kScreenToolsChannel),
                                         [this](const QString& method, const QVariant& argument, kestova::app::ReplyFn reply) {
                                             reply(ChannelReply::ok());
                                             if (method == QLatin1String("hotkey")) slots_.push_back(argument.toInt());
                                         });
        other_.fillRoot(kRootColour);
        // The captured monitor follows the pointer, so it starts in a known corner of the left
        // monitor, where image and screen coordinates are the same.
        ASSERT_TRUE(xdotool({"mousemove", "5", "5"}));
    }
    void TearDown() override {
        // The channel was given a plain pointer to the window and must go first. The handler
        // captures this and the Messenger outlives the fixture, so it has to be cleared here.
        channel_.reset();
        Messenger::instance().setHandler(kestova::app::ui_end(kestova::app::kScreenToolsChannel), {});
        window_.reset();
    }

    xcb_window_t mainId() const { return static_cast<xcb_window_t>(window_->winId()); }
    // Waits for at least this many presses. Tests wait for the last press they sent and then
    // compare the whole of slots_, which also exposes extra or misordered ones.
    bool pressed(int slot, int times) {
        return wait_until([&] { return std::count(slots_.begin(), slots_.end(), slot) >= times; });
    }

    OtherClient other_;
    std::unique_ptr<SolidWindow> window_;
    std::unique_ptr<ScreenToolsChannel> channel_;
    std::vector<int> slots_;
    QTemporaryDir dir_;
};

// --------------------------------------------------------------------------------------------
// Hot keys

TEST_F(ScreenTools, AHotKeyReachesItsSlotOncePerPressAndHeldKeysDoNotRepeat) {
    const QVariantList keys{key(0, 1, 0x43), key(1, 1 | 4, 0x43),
                            // ignored without a trace: slot out of range or missing, no key
                            key(8, 1, 0x44), key(-1, 1, 0x44), QVariantMap{{"mods", 1}, {"key", 0x44}}, key(2, 1, 0)};
    const ChannelReply r = call("registerHotkeys", QVariantMap{{"keys", keys}});
    ASSERT_TRUE(r.succeeded());
    // The answer lists the slots that could not be registered. Ignored entries are not in it, and
    // the count of 2 below shows that they were not registered either.
    EXPECT_EQ(r.value.toList(), QVariantList());
    EXPECT_EQ(channel_->registeredIds().size(), 2);

    ASSERT_TRUE(xdotool({"key", "alt+c", "key", "alt+c", "key", "alt+shift+c"}));
    ASSERT_TRUE(pressed(1, 1));
    EXPECT_EQ(slots_, (std::vector<int>{0, 0, 1}));

    // Held past the server's repeat delay, and pressed again while down (as auto-repeat does):
    // one press. Num Lock on does not stop the hot key.
    slots_.clear();
    // The second Num_Lock press switches the lock off again for whatever runs next. X matches a
    // grab's modifiers exactly and Num Lock is itself a modifier, which is why a press with the
    // lock on is tested separately.
    ASSERT_TRUE(xdotool({"keydown", "alt+c", "sleep", "1", "keydown", "c", "keydown", "c", "keyup", "c", "keyup", "alt",
                         "key", "Num_Lock", "key", "alt+shift+c", "key", "Num_Lock"}));
    ASSERT_TRUE(pressed(1, 1));
    EXPECT_EQ(slots_, (std::vector<int>{0, 1}));

    // The same set again: both registrations succeed again.
    EXPECT_EQ(call("registerHotkeys", QVariantMap{{"keys", keys}}).value.toList(), QVariantList());
    EXPECT_EQ(channel_->registeredIds().size(), 2);
}

TEST_F(ScreenTools, AKeyAnotherProgramHoldsFailsItsSlotAndAnEmptyListRemovesAll) {
    // The other client must grab first: the server gives a combination to whoever asks first and
    // refuses the later one.
    ASSERT_TRUE(other_.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, 'k'));
    const ChannelReply r = call("registerHotkeys", QVariantMap{{"keys", QVariantList{key(3, 2 | 1, 0x4B), key(0, 1, 0x43)}}});
    EXPECT_EQ(r.value.toList(), (QVariantList{3}));
    // Slot 0 is registered under HOTKEY_ID_BASE itself; the refused slot 3 leaves no id behind and
    // does not stop slot 0.
    EXPECT_EQ(channel_->registeredIds(), (QList<int>{kestova::runner::HOTKEY_ID_BASE}));
    // The refused combination is pressed first, so by the time slot 0 has arrived a stray press
    // for slot 3 would be in the list as well.
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+k", "key", "alt+c"}));
    ASSERT_TRUE(pressed(0, 1));
    EXPECT_EQ(slots_, (std::vector<int>{0}));

    // Nothing registered: alt+c reaches nobody; a hot key registered afterwards still arrives.
    EXPECT_EQ(call("registerHotkeys", QVariantMap{{"keys", QVariantList()}}).value.toList(), QVariantList());
    EXPECT_TRUE(channel_->registeredIds().isEmpty());
    ASSERT_TRUE(xdotool({"key", "alt+c"}));
    // Slot 5 serves as the marker: once it arrives, the alt+c sent before it would have arrived
    // too, so no waiting for an absence is needed.
    call("registerHotkeys", QVariantMap{{"keys", QVariantList{key(5, 1 | 4, 0x43)}}});
    ASSERT_TRUE(xdotool({"key", "alt+shift+c"}));
    ASSERT_TRUE(pressed(5, 1));
    EXPECT_EQ(slots_, (std::vector<int>{0, 5}));

    // A missing "keys" removes them too: the combination is free for others again.
    call("registerHotkeys", QVariant());
    EXPECT_TRUE(other_.grab(XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT, 'c'));
}

TEST_F(ScreenTools, DeletingTheChannelReleasesItsHotKeys) {
    call("registerHotkeys", QVariantMap{{"keys", QVariantList{key(0, 2 | 4, 0x50)}}});
    // Shows that the channel really holds the combination. Without this check the successful grab
    // after the reset would prove nothing.
    EXPECT_FALSE(other_.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, 'p'));
    channel_.reset();
    EXPECT_TRUE(other_.grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, 'p'));
}

// --------------------------------------------------------------------------------------------
// Monitors and capture

TEST_F(ScreenTools, MonitorsAndTheCapturedAreaFollowThePointer) {
    const QVariantList expected{QVariantMap{{"x", 0}, {"y", 0}, {"width", 1920}, {"height", 1080}, {"primary", true}},
                                QVariantMap{{"x", 1920}, {"y", 0}, {"width", 1920}, {"height", 1080}, {"primary", false}}};
    EXPECT_EQ(call("monitors").value.toList(), expected);

    const QString path = dir_.filePath("all.bmp");
    // The pointer is on the left monitor, yet "all" gives both: 1920 + 1920 = 3840 wide.
    EXPECT_EQ(call("capture", QVariantMap{{"path", path}, {"all", true}}).value.toMap(), rect(0, 0, 3840, 1080));
    ASSERT_TRUE(xdotool({"mousemove", "2500", "500"}));
    EXPECT_EQ(call("monitor").value.toMap(), rect(1920, 0, 1920, 1080));
    EXPECT_EQ(call("capture", QVariantMap{{"path", path}}).value.toMap(), rect(1920, 0, 1920, 1080));
    Bmp right;
    ASSERT_TRUE(right.read(path));
    EXPECT_EQ(right.width, 1920);
    // Image coordinates start at the captured area's left edge: 2500 - 1920 + 100 = 680 is screen
    // x 2600, inside the window's 2400 to 3039, and y 300 is inside its 100 to 579.
    EXPECT_EQ(right.at(2500 - 1920 + 100, 300), kMainColour);  // the main window at 2400, 100
    ASSERT_TRUE(xdotool({"mousemove", "100", "900"}));
    EXPECT_EQ(call("monitor").value.toMap(), rect(0, 0, 1920, 1080));

    // No path, or a path that cannot be written: the error, with an empty message.
    for (const QVariant& arg : {QVariant(QVariantMap{{"all", true}}), QVariant(QVariantMap{{"path", "/proc/kv.bmp"}}),
                                QVariant(QVariantMap{{"path", 7}})}) {
        const ChannelReply failed = call("capture", arg);
        EXPECT_EQ(failed.kind, ChannelReply::Kind::error);
        EXPECT_EQ(failed.code, "capture_failed");
        EXPECT_TRUE(failed.message.isEmpty());
    }
}

TEST_F(ScreenTools, TheCaptureHoldsTheScreenPixelForPixelWithTheCursorOnlyWhereItIs) {
    const QRgb red = 0xE02020, green = 0x20C040;
    // Override-redirect keeps the window manager from moving or framing the windows, so their
    // edges are known to the pixel.
    const xcb_window_t a = other_.window(100, 100, 200, 150, red, true);
    const xcb_window_t b = other_.window(400, 300, 300, 200, green, true);
    other_.map(a);
    other_.map(b);
    ASSERT_TRUE(xdotool({"mousemove", "1000", "800"}));

    const QString plain = dir_.filePath("plain.bmp"), withCursor = dir_.filePath("cursor.bmp");
    ASSERT_TRUE(call("capture", QVariantMap{{"path", plain}}).succeeded());
    ASSERT_TRUE(call("capture", QVariantMap{{"path", withCursor}, {"cursor", true}}).succeeded());
    Bmp p, c;
    ASSERT_TRUE(p.read(plain));
    ASSERT_TRUE(c.read(withCursor));
    // 1920 * 1080 * 4 = 8294400 bytes of pixels and 54 of headers make 8294454, the figure the
    // header must also carry at offset 2.
    ASSERT_EQ(p.bytes.size(), 54 + 1920 * 1080 * 4);
    EXPECT_EQ(qFromLittleEndian<quint32>(p.bytes.constData() + 2), quint32(54 + 1920 * 1080 * 4));
    EXPECT_EQ(p.bytes.left(2), "BM");
    EXPECT_EQ(p.width, 1920);
    EXPECT_EQ(p.height, 1080);
    EXPECT_EQ(qFromLittleEndian<quint16>(p.bytes.constData() + 28), 32);
    // Byte 57 is 54 + 3, the alpha of the first stored pixel.
    EXPECT_EQ(uchar(p.bytes[57]), 255);

    struct Probe {
        int x, y;
        QRgb colour;
    };
    // The probes sit on both sides of the edges: red starts at 100 and is 200 wide, so column 299
    // is its last and 300 is root again; its last row is 100 + 150 - 1 = 249. The outermost ones
    // check the corners of the monitor.
    for (const Probe& probe : {Probe{0, 0, kRootColour}, Probe{99, 100, kRootColour}, Probe{100, 100, red},
                               Probe{299, 249, red}, Probe{300, 249, kRootColour}, Probe{400, 300, green},
                               Probe{699, 499, green}, Probe{700, 499, kRootColour}, Probe{1919, 1079, kRootColour}})
        EXPECT_EQ(p.at(probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;
    qsizetype opaque = 0;
    for (qsizetype i = 0; i < qsizetype(p.width) * p.height; ++i) opaque += p.alphaAt(i) == 255;
    EXPECT_EQ(opaque, qsizetype(p.width) * p.height);

    // The pointer is drawn in near (1000, 800) and nowhere else.
    int differing = 0, outside = 0;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            if (p.at(x, y) != c.at(x, y)) {
                ++differing;
                if (std::abs(x - 1000) > 64 || std::abs(y - 800) > 64) ++outside;
            }
    // Both halves are needed: enough changed pixels to show that a cursor was drawn, and none
    // farther than 64 pixels from the pointer in either direction.
    EXPECT_GT(differing, 10);
    EXPECT_EQ(outside, 0);

    // An area that starts left of the screen: its part off the screen is black, the rest the screen.
    const QString straddling = dir_.filePath("straddling.bmp");
    // The rectangle is left, top, right, bottom, so it is 110 - -10 = 120 wide and 10 high. Image
    // x is screen x + 10 and image y is screen y - 95: probe (110, 5) is screen (100, 100), the
    // first red pixel, while (9, 9) is column -1, off the screen.
    ASSERT_TRUE(kestova::runner::platform::CaptureRectToBmp({-10, 95, 110, 105}, false, straddling));
    Bmp s;
    ASSERT_TRUE(s.read(straddling));
    ASSERT_EQ(s.width, 120);
    ASSERT_EQ(s.height, 10);
    for (const Probe& probe : {Probe{0, 0, 0}, Probe{9, 9, 0}, Probe{10, 0, kRootColour}, Probe{109, 4, kRootColour},
                               Probe{110, 5, red}, Probe{119, 9, red}})
        EXPECT_EQ(s.at(probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;
    // Pixel 0 in file order is the bottom left one, off the screen: the black filling is opaque
    // too.
    EXPECT_EQ(s.alphaAt(0), 255);
    other_.destroy(a);
    other_.destroy(b);
}

// --------------------------------------------------------------------------------------------
// Windows

TEST_F(ScreenTools, TheWindowListMatchesTheWindowManagersStackingAndLeavesOutWhatItMust) {
    OtherClient& o = other_;
    // Only alpha, beta and edge belong in the list. The other five each miss it for one reason: a
    // utility type, a height of 63, no title, an owner, or being minimised.
    const xcb_window_t alpha = o.window(200, 600, 300, 200, 0x808080, false, "Kv alpha");
    const xcb_window_t beta = o.window(600, 600, 320, 220, 0x808080, false, "Kv béta ✓");
    const xcb_window_t tool = o.window(1000, 600, 300, 200, 0x808080, false, "Kv tool");
    o.setAtoms(tool, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_UTILITY"});
    // One row short of the 64 × 64 window that follows, which still qualifies. Both are
    // undecorated, since a frame would add to their size and blur the limit.
    const xcb_window_t low = o.window(200, 900, 300, 63, 0x808080, false, "Kv low");
    o.undecorated(low);
    const xcb_window_t edge = o.window(600, 900, 64, 64, 0x808080, false, "Kv edge");
    o.undecorated(edge);
    const xcb_window_t untitled = o.window(1000, 900, 300, 100, 0x808080, false);
    const xcb_window_t dialog = o.window(1400, 600, 300, 200, 0x808080, false, "Kv dialog");
    o.transientFor(dialog, alpha);
    const xcb_window_t hidden = o.window(1400, 900, 300, 100, 0x808080, false, "Kv minimised");
    const std::vector<xcb_window_t> all{alpha, beta, tool, low, edge, untitled, dialog, hidden};
    for (xcb_window_t w : all) o.map(w);
    // Managing happens in the window manager's own time. The frame extents are awaited as well,
    // because the expected rectangles are computed from them.
    ASSERT_TRUE(wait_until([&] {
        const auto managed = window_ids(xprop(0, "_NET_CLIENT_LIST_STACKING"));
        for (xcb_window_t w : all)
            if (std::find(managed.begin(), managed.end(), w) == managed.end()) return false;
        return xprop(edge, "_NET_FRAME_EXTENTS").contains('=') && xprop(alpha, "_NET_FRAME_EXTENTS").contains('=');
    }));
    ASSERT_TRUE(xdotool({"windowminimize", "--sync", QString::number(hidden)}));

    // What the list must be, from xprop and xwininfo: the stacking list from the top, the windows
    // that qualify, their frames around them and their titles.
    std::vector<xcb_window_t> top = window_ids(xprop(0, "_NET_CLIENT_LIST_STACKING"));
    // The property lists windows from the bottom up, while the channel answers from the top down.
    std::reverse(top.begin(), top.end());
    QVariantList expected;
    for (xcb_window_t w : top) {
        if (w != alpha && w != beta && w != edge) continue;
        const Geometry g = xwininfo(w);
        const auto f = QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)").match(xprop(w, "_NET_FRAME_EXTENTS"));
        ASSERT_TRUE(f.hasMatch());
        // The extents come as left, right, top, bottom. With 1, 1, 20, 5 a client of 300 × 200 at
        // (201, 620) has a frame at (200, 600) of 302 × 225.
        const int l = f.captured(1).toInt(), r = f.captured(2).toInt(), t = f.captured(3).toInt(), b = f.captured(4).toInt();
        QVariantMap entry = rect(g.x - l, g.y - t, g.width + l + r, g.height + t + b);
        const auto title = QRegularExpression("= \"(.*)\"").match(xprop(w, "_NET_WM_NAME"));
        entry.insert("title", title.captured(1));
        expected << entry;
    }
    // Makes sure that all three windows were found, so the comparison cannot pass on a shorter
    // list.
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(call("windows").value.toList(), expected);
    for (xcb_window_t w : all) o.destroy(w);
}

// --------------------------------------------------------------------------------------------
// Overlay

TEST_F(ScreenTools, TheOverlayCoversItsRectangleAboveTheOthersAndTheWindowComesBack) {
    EXPECT_EQ(call("exitOverlay").value, QVariant(true));  // nothing saved: nothing changes
    ASSERT_TRUE(wait_until([&] { return xwininfo(mainId()) == Geometry{2400, 100, 640, 480}; }));

    QVariantMap overlay = rect(100, 50, 800, 400);
    overlay.insert("radius", 12);
    ASSERT_TRUE(call("enterOverlay", overlay).succeeded());
    EXPECT_TRUE(wait_until([&] { return xwininfo(mainId()) == Geometry{100, 50, 800, 400}; }));
    EXPECT_TRUE(wait_until([&] { return xprop(mainId(), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"); }));
    // The overlay map has no "activate" entry, so this also checks that activating is the default.
    EXPECT_TRUE(wait_until([&] { return window_ids(xprop(0, "_NET_ACTIVE_WINDOW")) == std::vector{mainId()}; }));
    const QString shot = dir_.filePath("overlay.bmp");
    Bmp bmp;
    // Polled, since repainting and reshaping take time. The pointer is on the left monitor, so
    // image and screen coordinates agree: (500, 250) is the middle of the overlay, (100, 50) its
    // corner pixel, and (112, 50) lies 12 pixels along the top edge, where a radius of 12 has run
    // out.
    const auto corner_and_middle = [&](QRgb corner) {
        return call("capture", QVariantMap{{"path", shot}}).succeeded() && bmp.read(shot) &&
               bmp.at(500, 250) == kMainColour && bmp.at(100, 50) == corner && bmp.at(112, 50) == kMainColour;
    };
    EXPECT_TRUE(wait_until([&] { return corner_and_middle(kRootColour); }));  // rounded off

    overlay.insert("radius", 0);
    // Entered again without leaving first. The exit below must still restore 2400, 100, so the
    // second call may not save the overlay's own geometry as the place to return to.
    ASSERT_TRUE(call("enterOverlay", overlay).succeeded());
    EXPECT_TRUE(wait_until([&] { return corner_and_middle(kMainColour); }));  // square again

    EXPECT_EQ(call("exitOverlay").value, QVariant(true));
    EXPECT_TRUE(wait_until([&] { return xwininfo(mainId()) == Geometry{2400, 100, 640, 480}; }));
    EXPECT_TRUE(wait_until([&] { return !xprop(mainId(), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"); }));
    EXPECT_FALSE(window_->flags() & Qt::WindowStaysOnTopHint);
}

TEST_F(ScreenTools, AMinimisedWindowIsMinimisedAgainAfterTheOverlay) {
    window_->showMinimized();
    ASSERT_TRUE(wait_until([&] { return xprop(mainId(), "WM_STATE").contains("Iconic"); }));
    ASSERT_TRUE(call("enterOverlay", rect(0, 0, 1920, 1080)).succeeded());
    EXPECT_TRUE(wait_until([&] { return xprop(mainId(), "WM_STATE").contains("Normal"); }));
    EXPECT_TRUE(wait_until([&] { return xwininfo(mainId()) == Geometry{0, 0, 1920, 1080}; }));
    // The answer is false when the window goes back to being minimised, and true when it comes
    // back as a normal window.
    EXPECT_EQ(call("exitOverlay").value, QVariant(false));
    EXPECT_TRUE(wait_until([&] { return xprop(mainId(), "WM_STATE").contains("Iconic"); }));
    // The answer stays until the next overlay.
    EXPECT_EQ(call("exitOverlay").value, QVariant(false));
}

TEST_F(ScreenTools, AnOverlayThatDoesNotActivateLeavesTheActiveWindowActive) {
    const xcb_window_t front = other_.window(300, 300, 400, 300, 0x406080, false, "Kv front");
    other_.map(front);
    // Another window must be active beforehand, or the check after the overlay could not tell
    // whether the overlay took the focus.
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", QString::number(front)}));
    ASSERT_TRUE(wait_until([&] { return window_ids(xprop(0, "_NET_ACTIVE_WINDOW")) == std::vector{front}; }));

    QVariantMap overlay = rect(1920, 0, 1920, 1080);
    overlay.insert("activate", false);
    ASSERT_TRUE(call("enterOverlay", overlay).succeeded());
    ASSERT_TRUE(wait_until([&] { return xwininfo(mainId()) == Geometry{1920, 0, 1920, 1080}; }));
    // The overlay has to be in place and on top before the active window is read; an earlier look
    // would pass before anything had happened.
    ASSERT_TRUE(wait_until([&] { return xprop(mainId(), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"); }));
    EXPECT_EQ(window_ids(xprop(0, "_NET_ACTIVE_WINDOW")), std::vector{front});
    EXPECT_EQ(call("exitOverlay").value, QVariant(true));
    other_.destroy(front);
}

// --------------------------------------------------------------------------------------------
// Clipboard

TEST_F(ScreenTools, ACapturedPictureReachesTheClipboardPixelForPixel) {
    const xcb_window_t a = other_.window(10, 10, 50, 40, 0x11AA33, true);
    other_.map(a);
    const QString path = dir_.filePath("clip.bmp");
    ASSERT_TRUE(call("capture", QVariantMap{{"path", path}}).succeeded());
    EXPECT_EQ(call("copyImage", QVariantMap{{"path", path}}).value, QVariant(true));
    // xclip is a separate process, so the picture really crosses the X selection, and asking for
    // image/png checks that this format is on offer.
    const std::optional<QByteArray> png =
        run(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
    ASSERT_TRUE(png.has_value());
    const QImage image = QImage::fromData(*png, "PNG");
    Bmp bmp;
    ASSERT_TRUE(bmp.read(path));
    ASSERT_EQ(image.size(), QSize(bmp.width, bmp.height));
    int differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) differing += (image.pixel(x, y) & 0xFFFFFF) != bmp.at(x, y);
    EXPECT_EQ(differing, 0);
    // Screen (20, 20) lies inside the window at (10, 10). This ties the picture to a known colour,
    // where the loop only compares it with the file.
    EXPECT_EQ(image.pixel(20, 20) & 0xFFFFFF, 0x11AA33u);

    // Too small, missing, or not a picture: never on the clipboard.
    QFile small(dir_.filePath("small.bmp"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    // Fourteen bytes are just the length of a BMP file header, with no room for the picture's size
    // or pixels.
    small.write(QByteArray(14, 'B'));
    small.close();
    for (const QString& bad : {small.fileName(), dir_.filePath("missing.bmp"), QString()})
        EXPECT_EQ(call("copyImage", QVariantMap{{"path", bad}}).value, QVariant(false)) << bad.toStdString();
    other_.destroy(a);
}

TEST_F(ScreenTools, BeepExclusionAndUnknownMethods) {
    const ChannelReply beep = call("beep");
    EXPECT_TRUE(beep.succeeded());
    EXPECT_FALSE(beep.value.isValid());
    // On this platform the request is answered with false, as not carried out, and not with an
    // error.
    EXPECT_EQ(call("excludeFromCapture", QVariantMap{{"on", true}}).value, QVariant(false));
    EXPECT_EQ(call("zoom").kind, ChannelReply::Kind::notImplemented);
    // Arguments of the wrong kind read as the defaults: an overlay of no size at (0, 0) is still
    // a window (of one pixel), and the way back restores the window.
    EXPECT_TRUE(call("enterOverlay", QVariantList{1, 2}).succeeded());
    // X has no windows of zero width or height, so one pixel is the smallest the overlay can be.
    EXPECT_TRUE(wait_until([&] { return xwininfo(mainId()) == Geometry{0, 0, 1, 1}; }));
    EXPECT_EQ(call("exitOverlay", "junk").value, QVariant(true));
    EXPECT_TRUE(wait_until([&] { return xwininfo(mainId()) == Geometry{2400, 100, 640, 480}; }));
}

}  // namespace

int main(int argc, char** argv) {
    // The application comes first: platformName() is only known once it exists, and Qt takes its
    // own arguments out of argv before the test library reads the rest.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (on_x11()) {
        // Two monitors of 1920 × 1080 side by side on the one screen, the left one primary (the
        // second replaces the screen's own monitor by taking its output).
        run(QStringLiteral("xrandr"), {"--setmonitor", "*left", "1920/508x1080/286+0+0", "screen"});
        // The same size 1920 pixels further right. "none" means that the monitor has no output of
        // its own, the single one being taken by the left monitor.
        run(QStringLiteral("xrandr"), {"--setmonitor", "right", "1920/508x1080/286+1920+0", "none"});
        // The window manager is up once it names its check window on the root.
        wait_until([] { return xprop(0, "_NET_SUPPORTING_WM_CHECK").contains("window id"); });
    }
    return RUN_ALL_TESTS();
}
