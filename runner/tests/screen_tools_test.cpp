// The screen tools' rules (argument reading, key symbols, the nearest monitor, which windows are
// listed, the BMP headers) and the channel's answers where no display can be reached (the
// offscreen platform stands for a Wayland session without XWayland).
#include <gtest/gtest.h>

#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <optional>

#include "channel_args.hpp"
#include "kestova/app_services/channels.hpp"
#include "platform/clipboard_image.hpp"
#include "platform/displays.hpp"
#include "platform/hotkeys.hpp"
#include "platform/screen_capture.hpp"
#include "platform/window_list.hpp"
#include "screen_tools_channel.hpp"

using namespace kestova::runner;
using namespace kestova::runner::platform;
using kestova::app::ChannelReply;
using kestova::app::Messenger;

namespace {

ChannelReply call(const QString& method, const QVariant& argument = {}) {
    std::optional<ChannelReply> answer;
    Messenger::instance().invoke(QString::fromLatin1(kestova::app::kScreenToolsChannel), method, argument,
                                 [&](const ChannelReply& r) { answer = r; });
    QEventLoop loop;
    while (!answer) loop.processEvents(QEventLoop::WaitForMoreEvents);
    return *answer;
}

}  // namespace

TEST(ScreenToolsArgs, LookupsFallBackForMissingKeysAndWrongKinds) {
    const QVariantMap m{{"t", true},     {"f", false},           {"one", 1},  {"text", "true"},
                        {"real", 2.0},   {"big", qint64(0x1'0000'0005)}, {"neg", qint64(-3)},
                        {"s", "a path"}, {"n", 5}};
    EXPECT_TRUE(MapBool(m, "t"));
    for (const char* k : {"f", "one", "text", "missing"}) EXPECT_FALSE(MapBool(m, k)) << k;
    EXPECT_EQ(MapInt(m, "one", -1), 1);
    EXPECT_EQ(MapInt(m, "big", -1), 5);  // the low 32 bits
    EXPECT_EQ(MapInt(m, "neg", 0), -3);
    for (const char* k : {"real", "text", "t", "missing"}) EXPECT_EQ(MapInt(m, k, -7), -7) << k;
    EXPECT_EQ(MapString(m, "s"), "a path");
    EXPECT_EQ(MapString(m, "n"), QString());
    EXPECT_TRUE(ArgumentMap(QVariantList{1, 2}).isEmpty());
    EXPECT_TRUE(ArgumentMap(QStringLiteral("x")).isEmpty());
    EXPECT_EQ(ArgumentMap(QVariantHash{{"k", 1}}).value("k"), QVariant(1));
}

TEST(ScreenToolsKeys, VirtualKeysMapToTheirKeySymbols) {
    struct Case {
        int vk;
        std::optional<uint32_t> sym;
    };
    for (const Case& c : {Case{0x41, 0x61}, Case{0x5A, 0x7A}, Case{0x30, 0x30}, Case{0x39, 0x39}, Case{0x70, 0xFFBE},
                          Case{0x7B, 0xFFC9}, Case{0x20, 0x20}, Case{0x2C, 0xFF61}, Case{0x2D, 0xFF63},
                          Case{0x2E, 0xFFFF}, Case{0x24, 0xFF50}, Case{0x23, 0xFF57}, Case{0x21, 0xFF55},
                          Case{0x22, 0xFF56}, Case{0x7C, std::nullopt}, Case{0x0D, std::nullopt},
                          Case{0x40, std::nullopt}, Case{0, std::nullopt}})
        EXPECT_EQ(keysym_of_vk(c.vk), c.sym) << std::hex << c.vk;
}

TEST(ScreenToolsMonitors, TheMonitorUnderThePointerElseTheNearest) {
    const std::vector<MonitorEntry> two{{{0, 0, 1920, 1080}, true}, {{1920, 0, 3840, 1080}, false}};
    struct Case {
        Point at;
        ScreenRect expected;
    };
    for (const Case& c : {Case{{0, 0}, two[0].rect}, Case{{1919, 500}, two[0].rect}, Case{{1920, 500}, two[1].rect},
                          Case{{5000, 10}, two[1].rect}, Case{{-40, 2000}, two[0].rect}, Case{{1930, -5}, two[1].rect}})
        EXPECT_EQ(nearest_monitor(two, c.at), c.expected) << c.at.x << "," << c.at.y;
    EXPECT_EQ(nearest_monitor({}, {1, 1}), std::nullopt);
}

TEST(ScreenToolsWindows, EachRuleLeavesItsWindowOut) {
    const WindowFacts good{.title = "Editor", .rect = ScreenRect{10, 20, 410, 320}};
    EXPECT_EQ(listed_window(good), (WindowEntry{{10, 20, 410, 320}, "Editor"}));
    struct Case {
        const char* what;
        std::function<void(WindowFacts&)> change;
    };
    const std::vector<Case> left_out{
        {"own", [](WindowFacts& f) { f.own = true; }},
        {"hidden", [](WindowFacts& f) { f.visible = false; }},
        {"minimised", [](WindowFacts& f) { f.minimised = true; }},
        {"owned", [](WindowFacts& f) { f.owned = true; }},
        {"tool", [](WindowFacts& f) { f.toolWindow = true; }},
        {"other desktop", [](WindowFacts& f) { f.otherDesktop = true; }},
        {"untitled", [](WindowFacts& f) { f.title.clear(); }},
        {"no rectangle", [](WindowFacts& f) { f.rect.reset(); }},
        {"63 high", [](WindowFacts& f) { f.rect = ScreenRect{0, 0, 400, 63}; }},
        {"63 wide", [](WindowFacts& f) { f.rect = ScreenRect{-100, 0, -37, 400}; }},
    };
    for (const Case& c : left_out) {
        WindowFacts f = good;
        c.change(f);
        EXPECT_EQ(listed_window(f), std::nullopt) << c.what;
    }
    WindowFacts square = good;
    square.rect = ScreenRect{0, 0, 64, 64};
    EXPECT_TRUE(listed_window(square).has_value());
}

TEST(ScreenToolsWindows, TitlesAreCutAt511UnitsAndTheListAt64) {
    WindowFacts f{.title = QString(600, 'a'), .rect = ScreenRect{0, 0, 100, 100}};
    EXPECT_EQ(listed_window(f)->title.size(), 511);
    f.title = QString(510, 'a') + QString::fromUtf8("😀") + "b";  // the pair would straddle the cut
    EXPECT_EQ(listed_window(f)->title, QString(510, 'a'));

    std::vector<WindowFacts> many;
    for (int i = 0; i < 100; ++i)
        many.push_back(WindowFacts{.minimised = i % 10 == 0, .title = QString::number(i), .rect = ScreenRect{0, 0, 100, 100}});
    const std::vector<WindowEntry> listed = listed_windows(many);
    ASSERT_EQ(listed.size(), 64u);
    EXPECT_EQ(listed.front().title, "1");  // 0 is minimised
    EXPECT_EQ(listed.back().title, "71");  // the first 64 that qualify, from the top
}

TEST(ScreenToolsBmp, HeadersOfTheCaptureLayout) {
    const std::optional<QByteArray> h = bmp_headers(1920, 1080);
    ASSERT_TRUE(h.has_value());
    ASSERT_EQ(h->size(), 54);
    const char* d = h->constData();
    EXPECT_EQ(h->left(2), "BM");
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 2), 54u + 1920u * 1080u * 4u);
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 6), 0u);
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 10), 54u);
    EXPECT_EQ(qFromLittleEndian<quint32>(d + 14), 40u);
    EXPECT_EQ(qFromLittleEndian<qint32>(d + 18), 1920);
    EXPECT_EQ(qFromLittleEndian<qint32>(d + 22), 1080);
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 26), 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(d + 28), 32);
    EXPECT_EQ(h->mid(30), QByteArray(24, '\0'));
    // No side, or more pixels than the 32-bit file size can count: no file.
    for (auto [w, hgt] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{32768, 32768}})
        EXPECT_FALSE(bmp_headers(w, hgt).has_value()) << w << "x" << hgt;
}

// Without a display: hot keys refused, captures failing, empty lists, the overlay a no-op answer.
TEST(ScreenToolsChannelNoDisplay, AnswersTheFailureValues) {
    ASSERT_FALSE(screen_tools_available());
    QWindow window;
    ScreenToolsChannel channel(&window);
    const QVariantList keys{QVariantMap{{"id", 0}, {"mods", 1}, {"key", 0x43}}, QVariantMap{{"id", 9}, {"key", 0x43}},
                            QVariantMap{{"id", 2}, {"mods", 3}, {"key", 0x50}}, QVariant("not a map")};
    EXPECT_EQ(call("registerHotkeys", QVariantMap{{"keys", keys}}).value.toList(), (QVariantList{0, 2}));
    EXPECT_TRUE(channel.registeredIds().isEmpty());

    QTemporaryDir dir;
    const ChannelReply capture = call("capture", QVariantMap{{"path", dir.filePath("x.bmp")}, {"all", true}});
    EXPECT_EQ(capture.kind, ChannelReply::Kind::error);
    EXPECT_EQ(capture.code, "capture_failed");
    EXPECT_FALSE(QFile::exists(dir.filePath("x.bmp")));
    const ChannelReply monitor = call("monitor");
    EXPECT_TRUE(monitor.succeeded());
    EXPECT_FALSE(monitor.value.isValid());
    EXPECT_EQ(call("monitors").value, QVariant(QVariantList()));
    EXPECT_EQ(call("windows").value, QVariant(QVariantList()));
    EXPECT_EQ(call("exitOverlay").value, QVariant(true));
    EXPECT_EQ(call("excludeFromCapture", QVariantMap{{"on", true}}).value, QVariant(false));
    EXPECT_EQ(call("copyImage", QVariantList{"not a map"}).value, QVariant(false));
    EXPECT_EQ(call("other").kind, ChannelReply::Kind::notImplemented);
}

TEST(ScreenToolsChannelNoDisplay, OnlyTheEightSlotsAreSentToTheUi) {
    QWindow window;
    ScreenToolsChannel channel(&window);
    std::vector<QVariant> sent;
    Messenger::instance().setHandler(kestova::app::ui_end(kestova::app::kScreenToolsChannel),
                                     [&](const QString& method, const QVariant& argument, kestova::app::ReplyFn reply) {
                                         if (method == QLatin1String("hotkey")) sent.push_back(argument);
                                         reply(ChannelReply::ok());
                                     });
    EXPECT_TRUE(channel.HandleHotkeyMessage(HOTKEY_ID_BASE + 7));
    EXPECT_TRUE(channel.HandleHotkeyMessage(HOTKEY_ID_BASE));
    EXPECT_FALSE(channel.HandleHotkeyMessage(HOTKEY_ID_BASE + 8));
    EXPECT_FALSE(channel.HandleHotkeyMessage(HOTKEY_ID_BASE - 1));
    EXPECT_EQ(call("beep").kind, ChannelReply::Kind::success);  // the answer comes after the two calls
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], QVariant(7));
    EXPECT_EQ(sent[1], QVariant(0));
    Messenger::instance().setHandler(kestova::app::ui_end(kestova::app::kScreenToolsChannel), {});
}

TEST(ScreenToolsClipboard, FilesOutsideTheSizeBoundsAreRefused) {
    QTemporaryDir dir;
    QFile small(dir.filePath("small.bmp"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(QByteArray(14, 'B'));
    small.close();
    EXPECT_FALSE(CopyBmpFileToClipboard(small.fileName()));
    EXPECT_FALSE(CopyBmpFileToClipboard(dir.filePath("missing.bmp")));
    // A sparse file of 512 MiB and one byte is refused by its size before anything is read.
    QFile big(dir.filePath("big.bmp"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kClipboardFileMax + 1));
    big.close();
    EXPECT_FALSE(CopyBmpFileToClipboard(big.fileName()));
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
