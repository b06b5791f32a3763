// The now-playing screen loaded in a real QML engine against the real queue and a scripted engine.
#include <QtCore/QCoreApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExpression>
#include <QtQuick/QQuickItem>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

#include "scripted_engine.hpp"
#include "kestova/router/router.hpp"
#include "kestova/playback/vinyl.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)

using namespace kestova;
using namespace kestova::playback;
using namespace kestova::playback::testing;

namespace {
// One pass can queue further events, such as a state change that then updates a binding, hence
// ten. Nothing here waits, so work that needs real time may still be running afterwards.
void settle() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}
// Blocks until the coroutine has finished, so the queue is already changed when the next line
// runs.
void run(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }

// Members are destroyed in reverse order: the items first, then the window and the engine, and the
// container after them, so state outlives the QML that reads it.
struct Screen {
    std::shared_ptr<ScriptedEngine> media = std::make_shared<ScriptedEngine>();
    state::Container container{{state::overrideWithValue(mediaEngineProvider, std::shared_ptr<MediaEngine>(media))}};
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    // The params go in as initial properties, so they are set before the screen completes. When
    // loading fails, root stays null and find() and tab() must not be called; tests therefore
    // assert root first.
    explicit Screen(const QVariantMap& params, const char* file = "NowPlayingScreen.qml") {
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Attached before the component is created, because bindings evaluated during creation may
        // already read state.
        container.attach(&engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Kestova/Playback/") + QLatin1String(file)));
        std::unique_ptr<QObject> object(component.createWithInitialProperties({{QStringLiteral("params"), params}}));
        EXPECT_TRUE(object) << component.errorString().toStdString();
        root.reset(qobject_cast<QQuickItem*>(object.release()));
        if (!root) return;
        // This sets the visual parent only; root keeps ownership. The size fixes the widths that
        // the tests compare.
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1280, 700));
        settle();
    }
    ~Screen() { root.reset(); }
    QQuickItem* find(const char* name) const { return root->findChild<QQuickItem*>(QString::fromLatin1(name)); }
    QString tab() const { return root->property("tab").toString(); }
};
}  // namespace

TEST(NowPlayingScreen, TabFollowsTheRouteValueOnlyWhenItChanges) {
    struct Case {
        const char* value;
        const char* tab;
    };
    // The match is exact and case-sensitive: "sound" selects its tab, while "Sound", the unknown
    // "video" and an empty value all end on lyrics.
    for (const Case& c : {Case{"sound", "sound"}, Case{"Sound", "lyrics"}, Case{"video", "lyrics"}, Case{"", "lyrics"}}) {
        Screen s({{QStringLiteral("tab"), QString::fromLatin1(c.value)}});
        ASSERT_TRUE(s.root);
        EXPECT_EQ(s.tab(), QString::fromLatin1(c.tab)) << c.value;
    }
    Screen s({{QStringLiteral("tab"), QStringLiteral("lyrics")}});
    ASSERT_TRUE(s.root);
    s.root->setProperty("tab", QStringLiteral("sound"));  // the user picked the sound segment
    s.root->setProperty("params", QVariantMap{{QStringLiteral("tab"), QStringLiteral("lyrics")}});
    EXPECT_EQ(s.tab(), QStringLiteral("sound"));  // same route value: the pick stays
    // Going through "queue" makes the following "lyrics" a new route value, so it replaces the
    // pick that the repeated value left alone.
    s.root->setProperty("params", QVariantMap{{QStringLiteral("tab"), QStringLiteral("queue")}});
    s.root->setProperty("params", QVariantMap{{QStringLiteral("tab"), QStringLiteral("lyrics")}});
    EXPECT_EQ(s.tab(), QStringLiteral("lyrics"));
}

TEST(NowPlayingScreen, NothingPlayingThenAnEntryWithItsChips) {
    Screen s({});
    ASSERT_TRUE(s.root);
    EXPECT_TRUE(s.find("nowNothing")->isVisible());
    EXPECT_FALSE(s.find("nowColumn")->isVisible());
    EXPECT_TRUE(s.find("nowPanel")->isVisible());

    // Artist comes from the entry() helper and album is set here, which gives the subtitle both of
    // its parts.
    QueueEntry song = entry("Song");
    song.libraryId = 3;
    song.album = QStringLiteral("Album");
    run(s.container.notifier(queueProvider).playAll({song}, 0));
    settle();
    EXPECT_FALSE(s.find("nowNothing")->isVisible());
    EXPECT_TRUE(s.find("nowColumn")->isVisible());
    EXPECT_EQ(s.find("nowTitle")->property("text").toString(), QStringLiteral("Song"));
    EXPECT_EQ(s.find("nowSubtitle")->property("text").toString(), QStringLiteral("Artist · Album"));
    EXPECT_TRUE(s.find("nowHeart")->isVisible());
    EXPECT_FALSE(s.find("qualityChip")->isVisible());
    EXPECT_FALSE(s.find("clipChip")->isVisible());
    // The main area is 1280 − 24 − 20 − 20 − 420 = 796 wide and 664 high: picture 360, column 430.
    EXPECT_DOUBLE_EQ(s.find("nowPicture")->width(), 360);
    EXPECT_DOUBLE_EQ(s.find("nowColumn")->width(), 430);

    EXPECT_EQ(s.find("speedChip")->property("active").toBool(), false);
    PlaybackSnapshot fast;
    fast.status = PlaybackStatus::playing;
    fast.speed = 1.25;
    s.media->send(fast);
    settle();
    EXPECT_EQ(s.find("speedChip")->property("label").toString(), QStringLiteral("1,25×"));
    EXPECT_TRUE(s.find("speedChip")->property("active").toBool());

    s.container.notifier(vinylModeProvider).toggle();
    settle();
    EXPECT_TRUE(s.find("recordChip")->property("active").toBool());
    // find() returns null for a missing item, so this checks that the tone arm exists, not that it
    // is visible.
    EXPECT_NE(s.find("toneArm"), nullptr);
}

namespace {
// The colours every visible text and glyph of `item` draws with, in tree order.
void ink_of(QQuickItem* item, QStringList& out) {
    // A hidden item ends the walk for its whole subtree, so closed parts of the screen add nothing
    // to the list.
    if (!item->isVisible()) return;
    const QVariant color = item->property("color");
    // inherits() also accepts types derived from the text item. The colour is written with its
    // alpha, so a change in transparency alone makes two lists differ.
    if (item->inherits("QQuickText") && color.isValid())
        out << QString::fromLatin1(item->metaObject()->className()) + QLatin1Char(' ') +
                   item->property("text").toString().left(24) + QLatin1Char('=') + color.value<QColor>().name(QColor::HexArgb);
    for (QQuickItem* child : item->childItems()) ink_of(child, out);
}
void set_theme(QQmlEngine& engine, QQuickItem* root, const char* mode) {
    // Evaluated in the root's own context, so that KvTheme resolves through the imports of the
    // screen's file. The mode is pasted between quotes and has to be a plain word.
    QQmlExpression set(engine.contextForObject(root), root, QStringLiteral("KvTheme.mode = \"%1\"").arg(QLatin1String(mode)));
    set.evaluate();
    EXPECT_FALSE(set.hasError()) << set.error().toString().toStdString();
}
}  // namespace

// The player draws with the fixed dark set whatever the app's theme: with every tab of its panel
// the screen shows the same colours in the light theme as in the dark one.
TEST(NowPlayingScreen, EveryTabKeepsTheDarkColoursInTheLightTheme) {
    for (const char* tab : {"queue", "lyrics", "sound"}) {
        Screen s({{QStringLiteral("tab"), QString::fromLatin1(tab)}});
        ASSERT_TRUE(s.root);
        QueueEntry song = entry("Song");
        QueueEntry next = entry("Next one");
        run(s.container.notifier(queueProvider).playAll({song, next}, 0, true));
        settle();
        QQuickItem* panel = s.root.get();  // the whole screen: the main column and the panel
        // Dark is set explicitly, so the reference list does not depend on the mode the app starts
        // in.
        set_theme(s.engine, s.root.get(), "dark");
        settle();
        QStringList dark;
        ink_of(panel, dark);
        set_theme(s.engine, s.root.get(), "light");
        settle();
        QStringList light;
        ink_of(panel, light);
        set_theme(s.engine, s.root.get(), "dark");
        // Two empty lists would compare equal, so at least four coloured texts must have been
        // found for the next check to mean anything.
        EXPECT_GT(dark.size(), 3) << tab;
        EXPECT_EQ(light, dark) << tab;
    }
}

// The bar's lyrics and queue buttons open those tabs of the player.
TEST(PlaybackBarView, LyricsAndQueueButtonsOpenTheirTabs) {
    Screen s({}, "PlaybackBar.qml");
    ASSERT_TRUE(s.root);
    for (const auto& [button, location] : {std::pair{"queueButton", "/now?tab=queue"}, std::pair{"lyricsButton", "/now?tab=lyrics"}}) {
        QQuickItem* b = s.find(button);
        ASSERT_NE(b, nullptr) << button;
        // Calls the button's method directly, without a mouse event. Both cases share one screen,
        // so the second starts from the location the first one opened.
        QMetaObject::invokeMethod(b, "activate");
        settle();
        EXPECT_EQ(s.container.read(router::routerProvider)->location().toStdString(), location) << button;
    }
}
