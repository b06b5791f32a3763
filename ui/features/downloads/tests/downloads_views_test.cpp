// What only the views have: the reorder handle's keys and its drag onto a row's drop area, in a
// real window.
#include <QtCore/QtPlugin>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QtTest>

#include <cmath>

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include "kestova/downloads/download_labels.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/state/container.hpp"

// These QML modules are static plugins, so each plugin class has to be named in the program.
// Without the macro the linker may drop one, and the scene's imports would not resolve when the
// component is compiled.
Q_IMPORT_QML_PLUGIN(Kestova_DownloadsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)

namespace {

// The scene records what its items report in ups, downs and droppedId, and the tests read those
// back as properties. The drop area's key has to match the one the handle's drag carries, or
// onDropped does not run. The area spans y 180 to 280 while the handle sits at y 20, so the
// pointer has to travel down to reach it.
const char* kScene = R"(
import QtQuick
import Kestova.Views
import Kestova.Downloads
Item {
    id: scene
    width: 400; height: 320
    property int ups: 0
    property int downs: 0
    property string droppedId: ""
    Handle {
        objectName: "handle"
        x: 20; y: 20
        reorderId: "a"
        label: "Reorder A"
        onMoveRequested: (step) => { if (step < 0) ups++; else downs++ }
    }
    Thumb { objectName: "missing"; x: 200; y: 20; path: "/nonexistent/cover.jpg"; audio: true }
    Thumb { objectName: "video"; x: 300; y: 20 }
    ToastHost { objectName: "toasts"; anchors.fill: parent; z: 10 }
    DropArea {
        objectName: "target"
        x: 0; y: 180; width: 400; height: 100
        keys: ["kestova/download-task"]
        onDropped: (drag) => scene.droppedId = drag.source.reorderId
    }
}
)";

}  // namespace

class DownloadsViews : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function, so each test starts with a new window, both
    // counters at zero and an empty droppedId.
    void init() {
        view_ = std::make_unique<QQuickView>();
        view_->engine()->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent c(view_->engine());
        // The URL names the in-memory scene for error messages and relative lookups; no resource
        // of that name has to exist.
        c.setData(kScene, QUrl(QStringLiteral("qrc:/handle_scene.qml")));
        QVERIFY2(c.isReady(), qPrintable(c.errorString()));
        root_ = qobject_cast<QQuickItem*>(c.create());
        QVERIFY(root_);
        // The view takes over the root item here, which is why cleanup() resets the view and does
        // not delete root_ itself.
        view_->setContent(QUrl(), nullptr, root_);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        handle_ = root_->findChild<QQuickItem*>(QStringLiteral("handle"));
        QVERIFY(handle_);
    }
    void cleanup() {
        view_.reset();
        root_ = nullptr;
    }

    void altArrowsMoveOnceAndPlainArrowsPassOn() {
        const QPoint centre = handle_->mapToScene(QPointF(handle_->width() / 2, handle_->height() / 2)).toPoint();
        // The click is there for the focus: the keys below go to the window, which passes them to
        // whichever item holds it.
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY(handle_->hasActiveFocus());
        QTest::keyClick(view_.get(), Qt::Key_Up);
        QTest::keyClick(view_.get(), Qt::Key_Down);
        QCOMPARE(root_->property("ups").toInt(), 0);
        QCOMPARE(root_->property("downs").toInt(), 0);
        QTest::keyClick(view_.get(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(root_->property("ups").toInt(), 1);
        QTest::keyClick(view_.get(), Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(view_.get(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(root_->property("downs").toInt(), 2);
        // The two downward steps must leave the other counter alone: downs is 2 and ups is still
        // 1.
        QCOMPARE(root_->property("ups").toInt(), 1);
    }

    void verticalDragCarriesTheIdHorizontalDoesNot() {
        const QPoint from = handle_->mapToScene(QPointF(handle_->width() / 2, handle_->height() / 2)).toPoint();
        // Sideways: no drag starts.
        QTest::mousePress(view_.get(), Qt::LeftButton, {}, from);
        // A drag starts from move events that pass a distance threshold, so the pointer is led
        // there in steps of 20 pixels, 200 in all, and does not jump.
        for (int i = 1; i <= 10; ++i) QTest::mouseMove(view_.get(), from + QPoint(i * 20, 0));
        QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, from + QPoint(200, 0));
        QCOMPARE(root_->property("droppedId").toString(), QString());
        // Down onto the drop area: it receives the task's id.
        QTest::mousePress(view_.get(), Qt::LeftButton, {}, from);
        // Twelve steps of 18 pixels end 216 below the start. From a handle whose top is at y 20,
        // that is y 236 plus half its height, inside the drop area as long as that half stays
        // under 44.
        for (int i = 1; i <= 12; ++i) QTest::mouseMove(view_.get(), from + QPoint(0, i * 18));
        QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, from + QPoint(0, 216));
        QTRY_COMPARE(root_->property("droppedId").toString(), QStringLiteral("a"));
    }

    void missingPicturesShowThePlaceholderOfTheirKind() {
        // One tile has a path to a file that does not exist, the other has no path at all; both
        // must end up with the placeholder.
        for (const char* name : {"missing", "video"}) {
            auto* thumb = root_->findChild<QQuickItem*>(QString::fromLatin1(name));
            QVERIFY(thumb);
            // The tile is 16:9 with its height rounded to whole pixels. At a width of 72, 72 * 9 /
            // 16 is 40.5, which rounds to 41.
            QCOMPARE(thumb->height(), std::round(thumb->width() * 9 / 16));
            auto* image = thumb->findChild<QQuickItem*>(QStringLiteral("thumbImage"));
            auto* mark = thumb->findChild<QQuickItem*>(QStringLiteral("thumbPlaceholder"));
            QVERIFY(image && mark);
            QTRY_VERIFY(mark->isVisible());
            QVERIFY(!image->isVisible());
        }
        auto* image = root_->findChild<QQuickItem*>(QStringLiteral("missing"))->findChild<QQuickItem*>(QStringLiteral("thumbImage"));
        QCOMPARE(image->property("sourceSize").toSize().width(), 144);  // decoded at twice the tile's width
    }

    void aPictureWhoseNameHoldsUrlCharactersShows() {
        QTemporaryDir dir;
        QImage picture(320, 180, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // Read as a URL, '#' would start a fragment, '?' a query and '%' an escape. A path pasted
        // in unencoded would be cut after "clip ", and the picture would not be found.
        const QString path = dir.filePath(QStringLiteral("clip #1 50% ?.png"));
        QVERIFY(picture.save(path));
        auto* thumb = root_->findChild<QQuickItem*>(QStringLiteral("video"));
        // The tile was built without a path, so this also covers a picture that arrives after the
        // placeholder is already showing.
        thumb->setProperty("path", path);
        auto* image = thumb->findChild<QQuickItem*>(QStringLiteral("thumbImage"));
        QTRY_VERIFY(image->isVisible());
        QVERIFY(!thumb->findChild<QQuickItem*>(QStringLiteral("thumbPlaceholder"))->isVisible());
    }

    void playingAFileThatLeftTheLibrarySaysSo() {
        kestova::state::Container container;
        kestova::api::HistoryInfo entry;  // no final path: nothing to look up
        entry.title = "Gone";
        // The handle stands for the item the user acted on. The message can come after this call
        // returns, so the last check polls for it.
        auto task = kestova::downloads::playDownload(container, handle_, entry);
        auto* toasts = root_->findChild<QObject*>(QStringLiteral("toasts"));
        QVERIFY(toasts);
        QObject* controller = toasts->property("controller").value<QObject*>();
        QVERIFY(controller);
        QTRY_COMPARE(controller->property("message").toString(), QStringLiteral("This file is no longer in the library."));
    }

    // Without a file manager, "Show in folder" says so instead of doing nothing.
    void showInFolderWithoutAFileManagerSaysSo() {
        // The message is compared as English text, so the language is fixed first and does not
        // depend on the machine's locale.
        kestova::l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
        kestova::state::Container container({kestova::state::overrideWithValue(
            kestova::downloads::revealProvider,
            kestova::downloads::Reveal([](QString, bool) -> QCoro::Task<void> {
                throw std::runtime_error("the file manager could not be started");
                // This line is not reached, but it makes the lambda a coroutine. The exception is
                // therefore stored in the task and comes out where the task is awaited; without
                // it, the call itself would throw.
                co_return;
            }))});
        QObject model;  // a view model declared inside the view: its parent is the view
        // The model lives on the stack and has a parent. It is destroyed when the test returns,
        // before cleanup() deletes the view, and takes itself off the handle's children, so it is
        // not deleted twice.
        model.setParent(handle_);
        auto task = kestova::downloads::revealOrSay(container, &model, QStringLiteral("/music/a.mp3"), true);
        auto* toasts = root_->findChild<QObject*>(QStringLiteral("toasts"));
        QObject* controller = toasts->property("controller").value<QObject*>();
        QVERIFY(controller);
        QTRY_COMPARE(controller->property("message").toString(),
                     QStringLiteral("No file manager could show this folder."));
    }

private:
    // This owns the window and, through it, the scene; the two pointers below are borrowed from
    // that scene.
    std::unique_ptr<QQuickView> view_;
    QQuickItem* root_ = nullptr;
    QQuickItem* handle_ = nullptr;
};

QTEST_MAIN(DownloadsViews)
#include "downloads_views_test.moc"
