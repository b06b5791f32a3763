// What only the track table's view does: a row dragged onto a drop area hands over its track (a
// missing one cannot be dragged), a right press opens the menu at the pointer with the artist's
// choice only for a real artist, a choice reaches the screen's operation, the A button loads and
// is disabled for a missing file, and typing in the search field hands every text to the browser.
#include <algorithm>

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "dj_track_table.hpp"
#include "dj_view_test_support.hpp"

Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DjPlugin)

namespace kestova::dj {
namespace {

api::LibraryItem track(TrackId id, std::string title, std::optional<std::string> artist, bool missing = false) {
    api::LibraryItem i;
    i.id = id;
    i.title = std::move(title);
    i.path = "/music/" + std::to_string(id) + ".mp3";
    i.artist = std::move(artist);
    i.missing = missing;
    i.duration = 187.4;
    return i;
}

struct TableScene {
    QQuickView view;
    QQuickItem* root = nullptr;
    QQuickItem* table = nullptr;
    explicit TableScene(int more = 0) {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.resize(1000, 420);
        QQmlComponent component(view.engine());
        component.setData(R"(
            import QtQuick
            import Kestova.Dj
            Item {
                width: 1000; height: 420
                property var drops: []
                property var log: []
                // Ids the table shows after a drop (a drop that changes the list, as the queue's does).
                property var afterDrop: null
                TrackTable {
                    id: table
                    objectName: "table"
                    width: 1000; height: 300
                    onLoad: (deck, track) => log = log.concat(["load " + deck + " " + track.id])
                    onCorrectBpm: (track) => log = log.concat(["bpm " + track.id])
                    onReplaceQuery: (text) => log = log.concat(["query " + text])
                    onReplaceFilters: (a, b, c) => log = log.concat(["filters " + a + b + c])
                }
                DropArea {
                    x: 0; y: 320; width: 1000; height: 100
                    keys: ["kestova/dj-track"]
                    onDropped: (drop) => {
                        drops = drops.concat([drop.source.track.id])
                        if (afterDrop) table.tracks = afterDrop
                    }
                }
            })",
                          QUrl());
        root = qobject_cast<QQuickItem*>(component.create());
        EXPECT_TRUE(root) << component.errorString().toStdString();
        if (!root) return;
        root->setParentItem(view.contentItem());
        table = root->findChild<QQuickItem*>(QStringLiteral("table"));
        auto* model = root->findChild<DjTrackTable*>();
        EXPECT_TRUE(model);
        DjStateChange c;
        std::vector<api::LibraryItem> listed{track(1, "Night Drive", "Kora Lane"), track(2, "Blank artist", "  "),
                                             track(3, "Gone", "Kora Lane", true)};
        for (int i = 0; i < more; ++i) listed.push_back(track(10 + i, "Tune " + std::to_string(100 + i), "Band"));
        c.library = freeze(std::move(listed));
        if (model) model->rebuildWith(DjState{}.copy(c));
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.requestActivate();
    }
    ~TableScene() { delete root; }
    QStringList log() const { return root->property("log").toStringList(); }
    std::string logText() const { return log().join(" | ").toStdString(); }
    QVariantList dropped() const { return root->property("drops").toList(); }
    std::vector<QQuickItem*> items(const QString& name) const {
        std::vector<QQuickItem*> found, todo{view.contentItem()};
        while (!todo.empty()) {
            QQuickItem* i = todo.back();
            todo.pop_back();
            if (i->objectName() == name && i->isVisible()) found.push_back(i);
            for (QQuickItem* c : i->childItems()) todo.push_back(c);
        }
        return found;
    }
    QQuickItem* item(const QString& name) const {
        const auto found = items(name);
        return found.empty() ? nullptr : found.front();
    }
    // The menu's item once the menu has laid it out. Its column places the items on the next
    // frame, not when the menu opens (the panel is sized and placed from the column), and the
    // items of a menu opened before go with the next deferred deletion.
    QQuickItem* menuItem(const QString& value) const {
        const QString name = QStringLiteral("djTrackMenu_") + value;
        const auto laidOut = [&] {
            QQuickItem* panel = item(QStringLiteral("overlayPanel"));
            const auto found = items(name);
            if (!panel || found.size() != 1) return false;
            QQuickItem* column = found.front()->parentItem();
            std::vector<qreal> tops;
            for (QQuickItem* c : column->childItems())
                if (c->isVisible() && c->objectName().startsWith(QLatin1String("djTrackMenu_"))) tops.push_back(c->y());
            std::sort(tops.begin(), tops.end());
            for (std::size_t k = 0; k < tops.size(); ++k)
                if (tops[k] != 32.0 * k) return false;
            QQuickItem* i = found.front();
            return column->height() == 32.0 * tops.size() &&
                   panel->contains(panel->mapFromItem(i, QPointF(i->width() / 2, i->height() / 2)));
        };
        return QTest::qWaitFor(laidOut) ? item(name) : nullptr;
    }
    QPoint centre(QQuickItem* i) const { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); }
    // Press at `from`, move in steps to `to`, release.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 12; ++i) QTest::mouseMove(&view, from + (to - from) * i / 12);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    }
};


TEST(DjTableView, ARowDraggedOntoADropAreaHandsOverItsTrack) {
    TableScene s;
    ASSERT_TRUE(s.root);
    QQuickItem* row0 = s.item(QStringLiteral("djTrackRow_0"));
    QQuickItem* row2 = s.item(QStringLiteral("djTrackRow_2"));
    ASSERT_TRUE(row0 && row2);
    // Grabbed far right of its title, the chip still stands under the pointer.
    const QPoint from(600, s.centre(row0).y()), to(620, 370);
    QTest::mousePress(&s.view, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 12; ++i) QTest::mouseMove(&s.view, from + (to - from) * i / 12);
    QQuickItem* chip = s.item(QStringLiteral("djDragChip"));
    ASSERT_TRUE(chip);
    EXPECT_TRUE(chip->contains(chip->mapFromScene(QPointF(to))));
    QTest::mouseRelease(&s.view, Qt::LeftButton, {}, to);
    EXPECT_EQ(s.dropped(), (QVariantList{1}));
    EXPECT_FALSE(s.item(QStringLiteral("djDragChip"))) << "the chip goes with the drag";
    s.drag(QPoint(300, s.centre(row2).y()), QPoint(320, 370));  // a missing file stays put
    EXPECT_EQ(s.dropped(), (QVariantList{1}));
}

// A drop that rebuilds the table destroys the dragged row before the drop returns: the drag
// must be over by then, with no QML error and no chip left behind.
TEST(DjTableView, ADropThatRebuildsTheTableEndsTheDragCleanly) {
    std::vector<std::string> warnings;
    {
        const viewtest::QmlWarnings kept;
        TableScene s;
        ASSERT_TRUE(s.root);
        s.root->setProperty("afterDrop", QVariant::fromValue(QVariantList{2}));
        QQuickItem* row0 = s.item(QStringLiteral("djTrackRow_0"));
        ASSERT_TRUE(row0);
        s.drag(s.centre(row0), QPoint(500, 370));
        EXPECT_EQ(s.dropped(), (QVariantList{1}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s.item(QStringLiteral("djTrackRow_1")); }));
        EXPECT_FALSE(s.item(QStringLiteral("djDragChip")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old rows go
        warnings = kept.all();
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST(DjTableView, TheMenuOpensAtTheRightPressAndItsChoiceReachesTheScreen) {
    TableScene s;
    ASSERT_TRUE(s.root);
    QQuickItem* row1 = s.item(QStringLiteral("djTrackRow_1"));
    ASSERT_TRUE(row1);
    QTest::mousePress(&s.view, Qt::RightButton, {}, QPoint(400, s.centre(row1).y()));
    QTest::mouseRelease(&s.view, Qt::RightButton, {}, QPoint(400, s.centre(row1).y()));
    QQuickItem* bpm = s.menuItem(QStringLiteral("bpm"));
    ASSERT_TRUE(bpm);
    EXPECT_FALSE(s.item(QStringLiteral("djTrackMenu_artist"))) << "a blank artist is no artist";
    const QPointF top = s.menuItem(QStringLiteral("A"))->mapToScene(QPointF(0, 0));
    EXPECT_NEAR(top.y(), s.centre(row1).y(), 12);  // the menu stands at the pointer
    QTest::mouseClick(&s.view, Qt::LeftButton, {}, s.centre(bpm));
    EXPECT_EQ(s.log(), (QStringList{"bpm 2"}));
    EXPECT_FALSE(s.item(QStringLiteral("djTrackMenu_bpm"))) << "the menu closes with a choice";

    // A missing track's menu offers everything, its load included.
    QQuickItem* row2 = s.item(QStringLiteral("djTrackRow_2"));
    QTest::mousePress(&s.view, Qt::RightButton, {}, QPoint(400, s.centre(row2).y()));
    QTest::mouseRelease(&s.view, Qt::RightButton, {}, QPoint(400, s.centre(row2).y()));
    ASSERT_TRUE(s.menuItem(QStringLiteral("artist")));
    QQuickItem* loadB = s.menuItem(QStringLiteral("B"));
    ASSERT_TRUE(loadB);
    QTest::mouseClick(&s.view, Qt::LeftButton, {}, s.centre(loadB));
    EXPECT_EQ(s.log(), (QStringList{"bpm 2", "load 1 3"})) << s.logText();
}

TEST(DjTableView, ButtonsAndSearchReachTheirOperations) {
    TableScene s;
    ASSERT_TRUE(s.root);
    QQuickItem* row0 = s.item(QStringLiteral("djTrackRow_0"));
    QQuickItem* row2 = s.item(QStringLiteral("djTrackRow_2"));
    ASSERT_TRUE(row0 && row2);
    const auto button = [](QQuickItem* row, const char* name) {
        return row->findChild<QQuickItem*>(QString::fromLatin1(name));
    };
    QTest::mouseClick(&s.view, Qt::LeftButton, {}, s.centre(button(row0, "djLoadB")));
    QTest::mouseClick(&s.view, Qt::LeftButton, {}, s.centre(button(row2, "djLoadA")));  // disabled
    EXPECT_EQ(s.log(), (QStringList{"load 1 1"}));

    QQuickItem* input = s.item(QStringLiteral("djSearchInput"));
    ASSERT_TRUE(input);
    input->forceActiveFocus();
    QTest::keyClick(&s.view, Qt::Key_K);
    QTest::keyClick(&s.view, Qt::Key_O);
    QTest::mouseClick(&s.view, Qt::LeftButton, {}, s.centre(s.item(QStringLiteral("djFilterAnalysed"))));
    EXPECT_EQ(s.log(), (QStringList{"load 1 1", "query k", "query ko", "filters falsefalsetrue"}));
}

TEST(DjTableView, TheKeysAndTheScrollBarScrollTheList) {
    TableScene scene(57);  // 60 rows of 28 in a list of 300 less the header
    QQuickItem* list = scene.item(QStringLiteral("djTrackList"));
    ASSERT_NE(list, nullptr);
    const double height = list->height();
    const double most = list->property("contentHeight").toDouble() - height;
    ASSERT_GT(most, 1000);
    const auto y = [&] { return list->property("contentY").toDouble(); };
    list->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasActiveFocus());
    const double page = height - 28;
    const std::pair<Qt::Key, double> keys[] = {
        {Qt::Key_Down, 28}, {Qt::Key_Down, 56}, {Qt::Key_Up, 28}, {Qt::Key_PageDown, 28 + page},
        {Qt::Key_PageUp, 28}, {Qt::Key_Up, 0}, {Qt::Key_Up, 0}, {Qt::Key_End, most}, {Qt::Key_Down, most},
        {Qt::Key_Home, 0},
    };
    for (const auto& [key, want] : keys) {
        QTest::keyClick(&scene.view, key);
        EXPECT_NEAR(y(), want, 0.5) << key;
    }

    // Dragging the scroll bar's handle to the bottom shows the end of the list.
    QQuickItem* bar = scene.item(QStringLiteral("djTrackScrollBar"));
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->width(), 0);
    const QPoint from = bar->mapToScene(QPointF(bar->width() / 2, 8)).toPoint();
    const QPoint to = bar->mapToScene(QPointF(bar->width() / 2, bar->height() + 40)).toPoint();
    QTest::mousePress(&scene.view, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 6; ++i) QTest::mouseMove(&scene.view, from + (to - from) * i / 6);
    QTest::mouseRelease(&scene.view, Qt::LeftButton, {}, to);
    EXPECT_NEAR(y(), most, 1.0);
    // A press on the bar's track above the handle moves up.
    QTest::mouseClick(&scene.view, Qt::LeftButton, {}, bar->mapToScene(QPointF(bar->width() / 2, 20)).toPoint());
    EXPECT_LT(y(), most);
}

}  // namespace
}  // namespace kestova::dj

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
