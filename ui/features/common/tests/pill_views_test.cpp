// What only the choice views and the video tile do: which taps report a choice, the drop-down
// opening in the window's overlay and closing, the tile's menu only when it has one, the watched
// bar clamped.
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A statically linked QML plugin has to be named in the program, or its module may not be linked
// in and registered. The macro must stand outside any namespace.
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)

namespace {

// Shows one piece of QML in a real window, then finds its items and clicks them as a user would.
// The view is declared before the root, so the root is destroyed first, while the engine it was
// made with still exists.
struct Scene {
    QQuickView view;
    std::unique_ptr<QQuickItem> root;

    explicit Scene(const char* qml) {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.resize(500, 400);
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        // A constructor cannot use the ASSERT macros, which return a value expression. It records
        // the failure and leaves `root` null instead, so each test checks `root` before going on.
        if (!root) ADD_FAILURE() << component.errorString().toStdString();
        if (!root) return;
        // This sets only the visual parent; the unique_ptr still owns the item.
        root->setParentItem(view.contentItem());
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Numbers logged by a handler are read back as text, so a choice of 1 gives "1", and an empty
    // log gives an empty string. Needs a non-null root.
    QString log() const { return root->property("log").toStringList().join(QLatin1Char(' ')); }
    // Through the visual tree: items made by a Repeater are not QObject children of their row.
    static QQuickItem* search(QQuickItem* from, const std::function<bool(QQuickItem*)>& match) {
        // Depth first, in child order: the first match wins, and `from` itself is not tested.
        for (auto* child : from->childItems()) {
            if (match(child)) return child;
            if (auto* found = search(child, match)) return found;
        }
        return nullptr;
    }
    QQuickItem* find(const char* name) const {
        // Starts at the window's content item, not at `root`, so items placed in the overlay are
        // found too.
        return search(view.contentItem(), [&](QQuickItem* i) { return i->objectName() == QLatin1String(name); });
    }
    QQuickItem* labelled(const QString& label) const {
        return search(view.contentItem(), [&](QQuickItem* i) {
            // The label must match in full. isVisible() is also false when an ancestor is hidden,
            // so an entry inside a hidden list is passed over.
            return i->property("semanticLabel").toString() == label && i->isVisible();
        });
    }
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
        // A null item, such as a failed search, is recorded as a failure, but this returns from
        // click() only and the test carries on.
        ASSERT_TRUE(item);
        const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, button, {}, c.toPoint());
    }
};

}  // namespace

TEST(PillViews, OnlyAnotherSegmentOrChipReportsAChoice) {
    for (const char* type : {"PillSegment", "ChoiceChips"}) {
        SCOPED_TRACE(type);
        // Both types take the same options, selected value and handler, so one source serves for
        // both with only the type name swapped.
        const QByteArray qml = QByteArray(R"(
            import QtQuick
            import Kestova.Views
            )") + type + R"( {
                width: 400
                property var log: []
                options: [{ value: "a", label: "Alpha" }, { value: "b", label: "Beta" }]
                selected: "a"
                onChanged: (v) => log = log.concat([v])
            })";
        Scene s(qml.constData());
        ASSERT_TRUE(s.root);
        ASSERT_TRUE(s.labelled(QStringLiteral("Alpha")));
        s.click(s.labelled(QStringLiteral("Alpha")));
        EXPECT_EQ(s.log(), QString());
        s.click(s.labelled(QStringLiteral("Beta")));
        EXPECT_EQ(s.log(), QStringLiteral("b"));
        // The handler only logs and leaves `selected` at "a", so Alpha must stay selected after
        // the click on Beta: the view reports a choice and its owner applies it.
        EXPECT_TRUE(s.labelled(QStringLiteral("Alpha"))->property("selected").toBool());
    }
}

TEST(PillViews, MenuOpensInTheOverlayAndTheSameEntryStillCounts) {
    Scene s(R"(
        import QtQuick
        import Kestova.Views
        Item {
            width: 300; height: 60; clip: true
            property var log: []
            PillMenu {
                objectName: "menu"
                label: "Sort"
                options: [{ value: 1, label: "Title" }, { value: 2, label: "Year" }]
                selected: 1
                onChanged: (v) => parent.log = parent.log.concat([v])
            }
        })");
    ASSERT_TRUE(s.root);
    QQuickItem* menu = s.find("menu");
    ASSERT_TRUE(menu);
    // The closed button's label joins its own label with that of the selected option. It therefore
    // differs from the entry's plain "Title", which the exact search further down relies on.
    EXPECT_EQ(menu->property("semanticLabel").toString(), QStringLiteral("Sort : Title"));
    s.click(menu);
    ASSERT_TRUE(menu->property("open").toBool());
    // The list lives in the window's top layer, outside the clipping card.
    QQuickItem* layer = s.find("overlayLayer");
    ASSERT_TRUE(layer);
    // The holder is 60 high and clips, so a list placed inside it would be cut off.
    EXPECT_EQ(layer->parentItem(), s.view.contentItem());
    // A second click at the button closes the list, and closing it this way reports nothing.
    s.click(menu);
    EXPECT_FALSE(menu->property("open").toBool());
    EXPECT_EQ(s.log(), QString());

    s.click(menu);
    // Title is already the selected value, yet picking it reports 1, unlike a segment or chip,
    // where the selected one stays silent.
    s.click(s.labelled(QStringLiteral("Title")));
    EXPECT_FALSE(menu->property("open").toBool());
    EXPECT_EQ(s.log(), QStringLiteral("1"));
}

TEST(PillViews, TileMenuOnlyWhenGivenAndBarClamped) {
    Scene s(R"(
        import QtQuick
        import Kestova.Views
        Column {
            property var log: []
            VideoTile { objectName: "plain"; width: 160; title: "A long title that does not fit on one line at all"; progress: 1.4
                        onTapped: parent.log = parent.log.concat(["tap"]) }
            VideoTile { objectName: "menu"; x: 200; width: 160; title: "B"; menuEnabled: true; progress: 0
                        onTapped: parent.log = parent.log.concat(["tapB"])
                        onMenuRequested: (p) => parent.log = parent.log.concat(["menu", Math.round(p.x) + "," + Math.round(p.y)]) }
        })");
    ASSERT_TRUE(s.root);
    QQuickItem* plain = s.find("plain");
    QQuickItem* withMenu = s.find("menu");
    // Without menuEnabled a right click must do nothing at all: no menu and no tap.
    s.click(plain, Qt::RightButton);
    EXPECT_EQ(s.log(), QString());
    s.click(plain);
    EXPECT_EQ(s.log(), QStringLiteral("tap"));
    // A point away from the tile's centre, so a menu placed at the centre instead of at the
    // pointer would fail the comparison. For the same reason the clicks here do not go through
    // click(), which aims at the centre.
    const QPoint at = withMenu->mapToScene(QPointF(30, 40)).toPoint();
    // The tile reports the menu position in screen coordinates, so the expected point is converted
    // from the window's.
    const QPoint screenAt = s.view.mapToGlobal(at);
    const QString where = QStringLiteral("%1,%2").arg(screenAt.x()).arg(screenAt.y());
    QTest::mouseClick(&s.view, Qt::RightButton, {}, at);
    // The leading "tap" is left from the click on the plain tile. The right click adds the menu
    // and its point, and no "tapB".
    EXPECT_EQ(s.log(), QStringLiteral("tap menu ") + where);
    // A tile with a menu still opens on a click of the mouse (a long-press handler above its
    // mouse area would take the release); a long press opens the menu where the pointer is.
    s.root->setProperty("log", QStringList());
    QTest::mouseClick(&s.view, Qt::LeftButton, {}, at);
    EXPECT_EQ(s.log(), QStringLiteral("tapB"));
    s.root->setProperty("log", QStringList());
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);  // not a double click
    QTest::mousePress(&s.view, Qt::LeftButton, {}, at);
    // The hold has to outlast the tile's long-press time, or the release would count as a tap.
    QTest::qWait(700);
    QTest::mouseRelease(&s.view, Qt::LeftButton, {}, at);
    // At the pointer (within the press's 0.98 shrink), and no tap at the release.
    const QStringList logged = s.root->property("log").toStringList();
    // One menu request logs two entries, its name and its point; a tap at the release would add a
    // third. Stopping here also protects the indexing below.
    ASSERT_EQ(logged.size(), 2) << s.log().toStdString();
    EXPECT_EQ(logged[0], QStringLiteral("menu"));
    const QStringList xy = logged[1].split(QLatin1Char(','));
    ASSERT_EQ(xy.size(), 2);
    // A 0.98 shrink moves a point by about 2% of its distance from the fixed point. In a tile 160
    // wide, x = 30 is at most 130 from it, so the shift stays near 2.6 pixels.
    EXPECT_NEAR(xy[0].toDouble(), screenAt.x(), 3);
    EXPECT_NEAR(xy[1].toDouble(), screenAt.y(), 3);

    // Searched from the tile, not the window, so the other tile's parts cannot be picked up.
    auto* fill = Scene::search(plain, [](QQuickItem* i) { return i->objectName() == QLatin1String("progressFill"); });
    ASSERT_TRUE(fill);
    EXPECT_TRUE(fill->parentItem()->parentItem()->isVisible());
    // Clamped to the whole bar (which the software renderer keeps between the rounded corners).
    auto* bar = Scene::search(plain, [](QQuickItem* i) { return i->objectName() == QLatin1String("tileProgress"); });
    ASSERT_TRUE(bar);
    // Progress is 1.4, so an unclamped fill would be 1.4 times as wide as the bar.
    EXPECT_DOUBLE_EQ(fill->width(), bar->width());
    // The bar must be wider than 128 pixels, so the equality above cannot hold merely because both
    // widths are zero.
    EXPECT_GT(bar->width(), 160.0 * 0.8);
    auto* none = Scene::search(withMenu, [](QQuickItem* i) { return i->objectName() == QLatin1String("tileProgress"); });
    // With progress 0 the tile may either make no bar, leaving `none` null, or keep it hidden;
    // both pass.
    EXPECT_FALSE(none && none->isVisible() && none->parentItem()->isVisible());
}
