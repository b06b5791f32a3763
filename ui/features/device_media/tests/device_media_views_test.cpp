// What only the access views do: the banner's one button follows the ask, its close button, and the
// full pages' buttons. With KV_SHOT_DIR set, the pages and the banner are also written there as
// pictures in English and French (the desktop program never shows them, so nothing else does).
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "kestova/l10n/l10n_qml.hpp"

// Static QML plugins register only when imported by name; without these lines the engine would not
// find the modules, including those the views import themselves.
Q_IMPORT_QML_PLUGIN(Kestova_DeviceMediaPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)

namespace {

// Shows a QML snippet in a real window and lets a test find, click and picture its items. `view`
// is declared before `root`, so the item is destroyed before the engine that made it.
struct Scene {
    QQuickView view;
    std::unique_ptr<QQuickItem> root;

    explicit Scene(const char* qml, QSize size = {412, 860}) {
        // The modules' files are compiled in as resources, and this makes the engine look there.
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.resize(size);
        view.setColor(QColor(QStringLiteral("#0E0E0E")));
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl());
        // create() hands ownership to the caller, and setParentItem() below sets only the visual
        // parent, so the unique_ptr stays the owner. The cast gives null when the snippet does not
        // compile or its root is no Item.
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        // ASSERT macros return from the function, which a constructor does not allow, so the
        // failure is added by hand and each test asserts `root` itself.
        if (!root) ADD_FAILURE() << component.errorString().toStdString();
        if (!root) return;
        root->setParentItem(view.contentItem());
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QString log() const { return root->property("log").toStringList().join(QLatin1Char(' ')); }
    static QQuickItem* search(QQuickItem* from, const std::function<bool(QQuickItem*)>& match) {
        // Walks the visual tree depth first, without testing `from` itself. QObject::findChild
        // would miss items whose QObject parent lies elsewhere, as with delegates.
        for (auto* child : from->childItems()) {
            if (match(child)) return child;
            if (auto* found = search(child, match)) return found;
        }
        return nullptr;
    }
    QQuickItem* find(const char* name) const {
        return search(view.contentItem(), [&](QQuickItem* i) { return i->objectName() == QLatin1String(name); });
    }
    void click(QQuickItem* item) {
        // On a missing item this leaves only click(); the test goes on, and its log check then
        // fails as well.
        ASSERT_TRUE(item);
        // The centre of the item in scene coordinates, which are the window's own.
        const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, c.toPoint());
    }
    void shoot(const QString& name) {
        const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
        if (dir.isEmpty()) return;
        // Gives the scene time to draw its latest state before the grab; runs without the variable
        // have already returned.
        QTest::qWait(50);
        view.grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

TEST(DeviceMediaViews, BannerButtonFollowsTheAskAndCloses) {
    for (const char* language : {"en", "fr"}) {
        // Set before the scene is built, on an instance shared by the whole program, hence the
        // return to English after the loop.
        kestova::l10n::L10nQml::instance()->setPreferredLanguage(QString::fromLatin1(language));
        Scene s(R"(
            import QtQuick
            import Kestova.DeviceMedia
            Item {
                property var log: []
                width: 412; height: 200
                DeviceAccessBanner {
                    objectName: "banner"; x: 16; y: 16; width: 380
                    onAllow: parent.log = parent.log.concat(["allow"])
                    onOpenSettings: parent.log = parent.log.concat(["settings"])
                    onClose: parent.log = parent.log.concat(["close"])
                }
            })", {412, 200});
        ASSERT_TRUE(s.root);
        QQuickItem* action = s.find("bannerAction");
        ASSERT_TRUE(action);
        // Kept to compare with the label after the ask; testing for a difference works in both
        // languages without fixing any text.
        const QString allow = action->property("label").toString();
        s.shoot(QStringLiteral("banner_%1").arg(QLatin1String(language)));
        s.click(action);
        // The same button now sends openSettings instead of allow, so the two clicks on it leave
        // different words in the log.
        s.find("banner")->setProperty("asked", true);
        EXPECT_NE(action->property("label").toString(), allow) << "the settings after the first ask";
        s.click(action);
        s.click(s.find("bannerClose"));
        // The words are joined in order of arrival, so a signal that is missing, doubled or out of
        // order fails here.
        EXPECT_EQ(s.log(), QStringLiteral("allow settings close"));
    }
    kestova::l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
}

TEST(DeviceMediaViews, FullPagesAskAndLeadToTheSettings) {
    for (const char* language : {"en", "fr"}) {
        kestova::l10n::L10nQml::instance()->setPreferredLanguage(QString::fromLatin1(language));
        Scene ask(R"(
            import QtQuick
            import Kestova.DeviceMedia
            AskAccessView { property var log: []; width: 412; height: 860; onAllow: log = log.concat(["allow"]) })");
        ASSERT_TRUE(ask.root);
        QQuickItem* allow = ask.find("askAllow");
        ASSERT_TRUE(allow);
        // Maps the button's lower edge: it must lie below y = 788 in a page 860 high, so within
        // the last 72 pixels.
        EXPECT_GT(allow->mapToScene(QPointF(0, allow->height())).y(), 860 - 72) << "the button at the bottom";
        ask.shoot(QStringLiteral("ask_%1").arg(QLatin1String(language)));
        ask.click(allow);
        EXPECT_EQ(ask.log(), QStringLiteral("allow"));

        Scene denied(R"(
            import QtQuick
            import Kestova.DeviceMedia
            AccessDeniedView { property var log: []; width: 412; height: 860; onOpenSettings: log = log.concat(["settings"]) })");
        // The first window is still open here; clicks go to the view of their own Scene, so the
        // two do not mix.
        ASSERT_TRUE(denied.root);
        denied.shoot(QStringLiteral("denied_%1").arg(QLatin1String(language)));
        denied.click(denied.find("deniedSettings"));
        EXPECT_EQ(denied.log(), QStringLiteral("settings"));
    }
    kestova::l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QGuiApplication reads it; offscreen lets the windows be shown and grabbed without
    // a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
