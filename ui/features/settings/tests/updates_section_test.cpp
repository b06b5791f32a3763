// The updates section on a scripted core: what each phase shows and which buttons act. With
// KV_SCREENSHOT_DIR set, each state is also saved as a picture (English and French, light and
// dark) for looking at.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

#include "../../updates/tests/scripted_updates.hpp"
#include "kestova/design/design_qml.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/state/container.hpp"
#include "kestova/updates/updates.hpp"
#include "view_support.hpp"

// The other QML modules are imported by view_support.hpp; this test also needs the updates module,
// and a statically linked plugin has to be named once in the program.
Q_IMPORT_QML_PLUGIN(Kestova_UpdatesPlugin)

namespace kestova::updates {
namespace {

// One updates section with its own scripted core, container, engine and window. The order of the
// members matters: the container's initialiser uses `api`, and `window` comes after `engine`, so
// it is destroyed while the engine still exists.
struct Section {
    std::shared_ptr<ScriptedApi> api = std::make_shared<ScriptedApi>();
    // The conversion to the interface pointer gives the override the provider's type; `api` still
    // points at the same object, so a test can change its answers later.
    state::Container container{{state::overrideWithValue(updatesApiProvider, std::shared_ptr<UpdatesApi>(api))}};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;

    Section() {
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Links the engine to this container, so that the views and `flow()` work on the same
        // state.
        container.attach(&engine);
    }
    // Kept apart from the constructor so that a test can script `api` before the view first reads
    // it.
    void show() {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Kestova.Design\nimport Kestova.Settings\n"
                          "Rectangle { width: 840; height: 760; color: KvTheme.colors.background\n"
                          "  function setMode(m) { KvTheme.mode = m }\n"
                          "  UpdatesSettings { objectName: 'section'; x: 40; y: 32; width: 760 } }",
                          QUrl());
        auto* item = qobject_cast<QQuickItem*>(component.create());
        ASSERT_NE(item, nullptr) << component.errorString().toStdString();
        window = std::make_unique<QQuickWindow>();
        window->resize(840, 760);
        item->setParentItem(window->contentItem());
        root = item;
        window->show();
    }
    QQuickItem* item(const char* name) {
        QQuickItem* found = find_item(root, QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Five waits of 10 ms each run the event loop, giving the views time to follow a change of
    // phase.
    void settle() {
        for (int i = 0; i < 5; ++i) QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(10)));
    }
    // Does nothing unless the directory is set. Otherwise it settles first, so the picture shows
    // the new phase.
    void save(const QString& name) {
        const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        settle();
        QDir().mkpath(dir);
        window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    UpdatesController& flow() { return container.notifier(updatesProvider); }
};

TEST(UpdatesSection, EachPhaseShowsItsCardAndButtons) {
    design::load_fonts();
    for (const char* language : {"en", "fr"}) {
        for (const char* mode : {"light", "dark"}) {
            // The language belongs to a shared instance, not to this section, which is why the
            // test sets it back to English at the end.
            l10n::L10nQml::instance()->setPreferredLanguage(QString::fromLatin1(language));
            Section s;
            s.show();
            // An untyped QML function parameter is a QVariant to invokeMethod, so the argument has
            // to be wrapped as one.
            QMetaObject::invokeMethod(s.root, "setMode", Q_ARG(QVariant, QString::fromLatin1(mode)));
            const QString suffix = QStringLiteral("-%1-%2").arg(QLatin1String(language), QLatin1String(mode));

            // Nothing known yet: the check row.
            EXPECT_FALSE(s.item("updatesReleaseCard")->isVisible());
            EXPECT_TRUE(s.item("updatesCheckRow")->isVisible());
            s.save(QStringLiteral("updates-idle") + suffix);

            s.api->checkAnswer = [] {
                return release("0.5.0", 83886080, "- Faster start on large libraries\n- The converter keeps folder names\n\n* Fixes");
            };
            EXPECT_TRUE(QCoro::waitFor(s.flow().check()));
            s.settle();
            EXPECT_TRUE(s.item("updatesReleaseCard")->isVisible());
            EXPECT_FALSE(s.item("updatesCheckRow")->isVisible());
            EXPECT_TRUE(s.item("updatesPrimary")->isEnabled());
            s.save(QStringLiteral("updates-available") + suffix);

            // Set before the download starts, so that it stays unfinished while the downloading
            // phase is checked.
            s.api->holdDownload = true;
            s.api->progressAnswer = 31457280;
            // The task is kept, not awaited: the checks below need the download still running.
            auto downloading = s.flow().download();
            QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(1100)));  // the section polls each second
            EXPECT_TRUE(s.item("updatesCancel")->isVisible());
            // The bar gets a width only once a poll has brought the progress in: 31457280 of
            // 83886080 is 37.5 %.
            EXPECT_GT(s.item("updatesProgress")->childItems().front()->width(), 0);
            s.save(QStringLiteral("updates-downloading") + suffix);
            // The hold is lifted and the answer set before the event loop runs again, so the
            // waiting download finds both in place.
            s.api->holdDownload = false;
            s.api->downloadAnswer = [] { return release("0.5.0", 83886080, "- Faster start on large libraries"); };
            QCoro::waitFor(std::move(downloading));
            s.settle();
            EXPECT_TRUE(s.item("updatesLater")->isVisible());
            EXPECT_TRUE(s.item("updatesPrimary")->isEnabled());
            s.save(QStringLiteral("updates-ready") + suffix);
        }
    }
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
}

TEST(UpdatesSection, WithoutTheCoreOnlyTheVersionShows) {
    Section s;
    // Set before `show()`, so the section is built with the core already off.
    s.api->on = false;
    s.show();
    EXPECT_TRUE(s.item("updatesDevBuild")->isVisible());
    EXPECT_FALSE(s.item("updatesReleaseCard")->isVisible());
    EXPECT_FALSE(s.item("updatesCheckRow")->isVisible());
}

}  // namespace
}  // namespace kestova::updates
