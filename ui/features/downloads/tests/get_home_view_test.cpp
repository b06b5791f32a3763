// What only the Get home's view does: Enter in the link field submits, a refused link comes back
// as the note with the focus in the field, and typing removes the note.
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include "kestova/app_services/app_providers.hpp"
#include "kestova/core_client/corva_lib.hpp"
#include "kestova/router/router.hpp"
#include "kestova/state/container.hpp"
#include "support.hpp"

// Loading GetHomeScreen.qml resolves its imports through these static plugins; each has to be
// named so that the linker keeps it.
Q_IMPORT_QML_PLUGIN(Kestova_DownloadsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_CoversPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)

namespace kestova::downloads {
namespace {

using ui::testing::settle;
using ui::testing::spin_until;

// Walks the tree of visual children depth first and returns the first match. QObject::findChild
// follows object ownership instead, which can differ from the visual tree for items made by
// delegates. A null item gives null, so a screen that failed to load shows up as a failed
// ASSERT_NE below.
QQuickItem* find_item(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_item(child, name)) return found;
    return nullptr;
}

TEST(GetHomeView, EnterSubmitsAndARefusedLinkKeepsTheFocusInTheField) {
    // The core library is one instance per process, so it is initialised once and skipped if that
    // has already happened.
    if (!ui::CorvaLib::instance().initialized()) {
        auto s = settle(ui::CorvaLib::instance().init(ui::CoreLocation{KV_BRIDGE_LIBRARY, "built core"}));
        ASSERT_FALSE(s.error) << s.error_text<std::exception>();
    }
    QTemporaryDir dir;
    auto open = settle(ui::CorvaLib::instance().api().appOpenDatabase(dir.path().toStdString()));
    ASSERT_TRUE(open.value) << open.error_text<std::exception>();
    state::Container container(std::vector<state::Override>{
        state::overrideWithValue(app::databasePathProvider, open.value->databasePath),
        state::overrideWithValue(router::initialRouteProvider, QStringLiteral("/get"))});
    // Once the view has gone, the core answers what the screen asked while the container lives.
    struct LetTheCoreAnswer {
        // The order of declaration matters: locals are destroyed in reverse, so the view goes
        // first, then this runs, then the container goes.
        ~LetTheCoreAnswer() { ui::testing::settle_core_replies(); }
    } answers;

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    // The container is attached before the source is set, because the screen's objects are created
    // during setSource().
    container.attach(view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1200, 800);
    view.setSource(QUrl(QStringLiteral("qrc:/Kestova/Downloads/GetHomeScreen.qml")));
    for (const auto& e : view.errors()) ADD_FAILURE() << e.toString().toStdString();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    QQuickItem* field = find_item(view.rootObject(), QStringLiteral("get-link"));
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    // One key press per character goes through the field's real input handling. toLatin1() is
    // enough because the link is plain ASCII.
    for (const QChar c : QStringLiteral("ftp://example.com/a")) QTest::keyClick(&view, c.toLatin1());
    QTest::keyClick(&view, Qt::Key_Return);
    QQuickItem* note = find_item(view.rootObject(), QStringLiteral("issueMessage"));
    ASSERT_NE(note, nullptr);
    // The link is checked asynchronously, so the note is awaited. The checks after it need no
    // wait: focus and location must simply be unchanged.
    ASSERT_TRUE(spin_until([&] { return note->isVisible(); }, std::chrono::seconds(10)));
    EXPECT_EQ(note->property("text").toString(), QStringLiteral("Only http and https links are supported."));
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(container.read(router::routerProvider)->location(), QStringLiteral("/get"));

    // Deleting one character counts as typing, and the note has to be gone as soon as the key has
    // been handled.
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_FALSE(note->isVisible());
}

}  // namespace
}  // namespace kestova::downloads
