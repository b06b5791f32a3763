// The library screens in a real window (Xvfb): the welcome flow from a fresh data folder, keyboard
// navigation in the tracks list, the tag editor's number check. With KV_SHOTS_DIR set, screenshots
// of the welcome screen, the tracks list (450 rows, light and dark) and the tag editor in English and French.
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include "kestova/design/design_qml.hpp"
#include "kestova/l10n/l10n_qml.hpp"
#include "kestova/library/screen_models.hpp"
#include "kestova/library/tracks_model.hpp"
#include "kestova/router/router.hpp"
#include "screens_support.hpp"

// Static QML plugins have to be named here so that they are linked in and their types registered.
// The macros stay at file scope, outside the namespaces, because they refer to global plugin
// symbols.
Q_IMPORT_QML_PLUGIN(Kestova_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_StatePlugin)
Q_IMPORT_QML_PLUGIN(Kestova_L10nPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_RouterPlugin)
Q_IMPORT_QML_PLUGIN(Kestova_PlaybackPlugin)

namespace kestova::library::testing {
namespace {

// Searches the whole tree below root and returns the first object of type T, or null when there is
// none. root itself is dereferenced and must not be null.
template <class T>
T* find_object(QObject* root) {
    return root->findChild<T*>();
}

// Sends one key click per character to the window, so the text lands in whichever item has the
// focus; the caller must set that first.
void type(QQuickView& view, const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(&view, *c);
}

// Returns at once when KV_SHOTS_DIR is unset or empty, without the 400 ms wait, so no check may
// count on the time a screenshot takes.
void shot(QQuickView& view, const QString& name) {
    const QString dir = qEnvironmentVariable("KV_SHOTS_DIR");
    if (dir.isEmpty()) return;
    wait_ms(400);
    view.grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

class Screens : public RealLibrary {
protected:
    void SetUp() override {
        RealLibrary::SetUp();
        // The language belongs to a shared instance, not to the container, so it has to be set for
        // each test and cleared again in TearDown. The texts compared below are in English unless
        // a test switches it.
        l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    }
    void TearDown() override { l10n::L10nQml::instance()->setPreferredLanguage(QString()); }

    // The view works on the fixture's container. Tests hold the view in a local variable, so it is
    // destroyed before that container.
    std::unique_ptr<QQuickView> open(const QString& file, QVariantMap properties = {}) {
        return open_screen(*container, file, properties, QSize(1280, 800));
    }

    // The tracks screen over `rows` added rows, loaded; list is null when it could not load.
    struct TracksList {
        // Owns the screen that model and list point into; both pointers end with it.
        std::unique_ptr<QQuickView> view;
        TracksModel* model = nullptr;
        QQuickItem* list = nullptr;
    };
    // Adds the rows before the screen opens, then waits for the model and the layout in turn. A
    // failed wait shows as a null list, not as a test failure, so callers assert list before using
    // anything else.
    TracksList openTracks(int rows) {
        addRows(rows);
        TracksList t;
        t.view = open(QStringLiteral("TracksScreen.qml"), {{"fixed", QVariantMap{{"favoritesOnly", false}}}});
        t.model = find_object<TracksModel>(t.view->rootObject());
        // The total alone is not enough: the model must also have finished loading before the list
        // is looked up.
        if (t.model && spin_until([&] { return t.model->total() == rows && !t.model->loading(); }))
            t.list = find_item(t.view->rootObject(), "tracksList");
        // The rows are laid out once the list knows its height.
        if (t.list && !spin_until([&] { return t.list->property("contentHeight").toDouble() > 0; })) t.list = nullptr;
        return t;
    }

    // Calls the item's activate method directly, with no mouse event, so its position on screen
    // does not matter. The assertion leaves this helper only; the calling test goes on after a
    // missing item.
    static void press(QQuickItem* root, const QString& name) {
        QQuickItem* item = find_item(root, name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        QMetaObject::invokeMethod(item, "activate");
    }
};

TEST_F(Screens, WelcomeFromAFreshFolderToTheTracksList) {
    const QString music = QString::fromStdString(fixture().music.string());
    // Answers the folder request with the fixture's music folder, so no dialog has to be driven.
    // The path is captured by value and does not depend on this function's locals.
    setFolderPicker([music]() -> QCoro::Task<std::optional<QString>> { co_return music; });
    auto view = open(QStringLiteral("WelcomeScreen.qml"));
    QQuickItem* root = view->rootObject();
    auto* model = find_object<WelcomeModel>(root);
    ASSERT_NE(model, nullptr);
    shot(*view, "welcome-language-en");
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
    shot(*view, "welcome-language-fr");
    // Back to English before going on, because the summary checked below is English text.
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    press(root, "welcomeContinue");
    ASSERT_TRUE(spin_until([&] { return model->step() == 1; }));
    wait_ms(200);
    EXPECT_FALSE(model->canScan());
    EXPECT_EQ(model->summary(), "no folders · about 0 files");
    press(root, "addFolder");
    // The folder gets an entry in counts once its count has come in; reading it with at() before
    // that would throw.
    ASSERT_TRUE(spin_until([&] { return model->counts().count(music) == 1; }, std::chrono::seconds(15)));
    EXPECT_TRUE(model->canScan());
    const uint32_t files = model->counts().at(music);
    // A lower bound, since the folder may hold more files than the fixture lists as tracks. The
    // counted number is then used for the texts expected below.
    EXPECT_GE(files, fixture().tracks.size());
    EXPECT_EQ(model->summary(), QString("1 folder · about %1 files").arg(files));
    shot(*view, "welcome-folders-en");
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
    shot(*view, "welcome-folders-fr");
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));

    // The scan needs the indexer: the app starts it at launch.
    auto service = container->read(indexingProvider);
    ASSERT_TRUE(spin_until([&] { return service->polling(); }, std::chrono::seconds(20)));
    press(root, "welcomeScan");
    ASSERT_TRUE(spin_until([&] { return model->step() == 2 && model->hasStatus(); }, std::chrono::seconds(10)));
    // arg() replaces both %1 marks with the same number: with 12 files the heading must read "12
    // files of about 12". The wait therefore ends when the scan has reached the whole count, not
    // at its first progress.
    ASSERT_TRUE(spin_until([&] {
        return model->card().value("heading").toString() == QString("%1 files of about %1").arg(files);
    }, std::chrono::seconds(30)));
    // The result is ignored on purpose: the albums matter to the screenshot, and their absence
    // does not fail the test.
    spin_until([&] { return !model->albums().isEmpty(); }, std::chrono::seconds(5));
    shot(*view, "welcome-scan-en");
    auto router = container->read(router::routerProvider);
    // Puts the router on the welcome path first, so that reaching /listen below shows a move made
    // after the button was pressed.
    router->go(QStringLiteral("/welcome"));
    press(root, "welcomeStart");
    ASSERT_TRUE(spin_until([&] { return container->read(onboardingProvider).done; }));
    ASSERT_TRUE(spin_until([&] { return router->path() == "/listen"; }));

    // The library the user arrives at.
    auto tracks = open(QStringLiteral("TracksScreen.qml"), {{"fixed", QVariantMap{{"favoritesOnly", false}}}});
    auto* list = find_object<TracksModel>(tracks->rootObject());
    ASSERT_TRUE(spin_until([&] { return list->total() >= static_cast<int>(fixture().tracks.size()); }));
    // The picker is set outside the container and would outlast this test, so it is cleared here.
    setFolderPicker({});
}

TEST_F(Screens, TracksListKeyboardAndScreenshots) {
    TracksList t = openTracks(450);
    ASSERT_TRUE(t.list);
    auto& view = t.view;
    QQuickItem* root = view->rootObject();
    TracksModel* model = t.model;
    QQuickItem* list = t.list;
    // Key clicks go to the focused item, so the list needs the focus before the first arrow key.
    list->forceActiveFocus();
    QTest::keyClick(view.get(), Qt::Key_Down);  // no cursor: row 0
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(model->cursor(), 2);
    // Shift extends the choice from row 2 over rows 3 and 4, which makes three chosen rows.
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(model->chosenCount(), 3);
    QQuickItem* count = find_item(root, "selectionCount");
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(spin_until([&] { return count->isVisible() && count->property("text").toString() == "3 selected"; }))
        << count->property("text").toString().toStdString();
    // Without Shift the jump drops the range and leaves the new cursor row chosen. How far it goes
    // depends on how many rows fit in the window, hence a bound and not an exact row.
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    EXPECT_GT(model->cursor(), 10);
    EXPECT_EQ(model->chosenCount(), 1);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(model->chosenCount(), 0);
    // Shift+F10 opens the menu of the cursor row.
    QTest::keyClick(view.get(), Qt::Key_F10, Qt::ShiftModifier);
    QQuickItem* menu = find_item(root, "contextMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QTest::keyClick(view.get(), Qt::Key_Escape);
    // Escape closes the menu and the list has the keys again.
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(list->hasActiveFocus());
    // The row reached by Page Down is not fixed, so the next step is compared with the cursor's
    // own value.
    const int before = model->cursor();
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(model->cursor(), before + 1);

    // These calls go straight to the model to prepare a choice for the pictures; nothing is
    // asserted on them.
    model->click(3);
    model->pointerDown(7, false, true);
    model->click(7);
    // A resting pointer marks its row in the screenshots.
    QTest::mouseMove(view.get(), list->mapToScene(QPointF(200, list->property("contentHeight").toDouble() / 450 * 5.5)).toPoint());
    design::KvTheme* theme = design::KvTheme::instance();
    // The theme is a shared instance, so its mode is kept here and put back at the end of the
    // test.
    const QString mode = theme->mode();
    theme->setMode(QStringLiteral("light"));
    shot(*view, "tracks-450-en");
    theme->setMode(QStringLiteral("dark"));
    shot(*view, "tracks-450-en-dark");
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
    // Read with no wait: the open screen must follow the language change at once.
    EXPECT_EQ(find_item(root, "tracksCount")->property("text").toString(), "450 titres");
    shot(*view, "tracks-450-fr-dark");
    theme->setMode(QStringLiteral("light"));
    shot(*view, "tracks-450-fr");
    theme->setMode(mode);
}

// The list's one pointer handler finds the row under the pointer: taps choose, Ctrl adds, the
// right button opens that row's menu, and the hover mark follows a scroll under a resting pointer.
TEST_F(Screens, TracksListPointerChoosesHoversAndOpensTheMenuOfItsRow) {
    TracksList t = openTracks(450);
    ASSERT_TRUE(t.list);
    auto& view = t.view;
    QQuickItem* root = view->rootObject();
    TracksModel* model = t.model;
    QQuickItem* list = t.list;
    // Dividing the content height by the row count relies on equal rows and nothing else in the
    // content, such as a header.
    const double rowHeight = list->property("contentHeight").toDouble() / 450;
    // A point in the title column of a row, in window coordinates.
    auto at = [&](int row) {
        // Takes the middle of the row and subtracts the scroll, read anew at each call so that
        // points stay right after scrolling. With rows of 40, row 13 lies at 540 in the content,
        // and at 140 in the list once it has scrolled by 400.
        const double y = (row + 0.5) * rowHeight - list->property("contentY").toDouble();
        return list->mapToScene(QPointF(200, y)).toPoint();
    };

    QTest::mouseClick(view.get(), Qt::LeftButton, {}, at(2));
    EXPECT_EQ(model->cursor(), 2);
    EXPECT_EQ(model->chosenCount(), 1);
    EXPECT_TRUE(list->hasActiveFocus());
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::ControlModifier, at(4));
    EXPECT_EQ(model->cursor(), 4);
    EXPECT_EQ(model->chosenCount(), 2);

    QTest::mouseMove(view.get(), at(5));
    EXPECT_TRUE(spin_until([&] { return list->property("hoveredRow").toInt() == 5; }))
        << list->property("hoveredRow").toInt();
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    // The number of rows scrolled past, rounded to the nearest: 480 over rows of 40 gives 12.
    const int moved = static_cast<int>(list->property("contentY").toDouble() / rowHeight + 0.5);
    EXPECT_GT(moved, 5);
    // The pointer has not moved since it marked row 5, so the row now under it is 5 plus the rows
    // scrolled: with 12 scrolled, row 17.
    EXPECT_EQ(list->property("hoveredRow").toInt(), 5 + moved);

    QQuickItem* menu = find_item(root, "contextMenu");
    ASSERT_NE(menu, nullptr);
    // Counts from the first row in view, because a row number from before the scroll could lie
    // outside the window.
    QTest::mouseClick(view.get(), Qt::RightButton, {}, at(moved + 3));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(model->cursor(), moved + 3);
    EXPECT_EQ(model->chosenCount(), 1);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(list->hasActiveFocus());
}

TEST_F(Screens, TagEditorRefusesANumberThatIsNotWhole) {
    const fs::path source = fixture().tracks.front().path;
    // The name carries number, artist and title for the fill and rename steps. The test edits a
    // copy in its own data folder because the fixture files are shared by the other tests.
    const fs::path copy = fs::path(dir.path().toStdString()) / ("03 - The Band - Blue Water" + source.extension().string());
    fs::copy_file(source, copy);
    ASSERT_FALSE(settle(container->read(indexerApiProvider)->start()).error);
    const std::string path = copy.string();
    auto id = settle(api().libraryAddFile(db, path, std::string("Blue Water"), false, fs::file_size(copy)));
    ASSERT_TRUE(id.value);
    // The added file wakes the indexer: let it read the file's tags before the editor opens.
    ASSERT_TRUE(spin_until([&] {
        // A failed status reply counts as not ready yet, so the wait asks again until its time is
        // up.
        auto s = settle(api().indexerStatus(db));
        return s.value && s.value->tagsPending == 0;
    }, std::chrono::seconds(20)));
    auto view = open(QStringLiteral("TracksScreen.qml"), {{"fixed", QVariantMap{{"favoritesOnly", false}}}});
    QQuickItem* root = view->rootObject();
    auto* model = find_object<TracksModel>(root);
    ASSERT_TRUE(spin_until([&] { return model->total() == 1 && !model->loading(); }));
    model->click(0);
    find_item(root, "tracksList")->forceActiveFocus();
    QTest::keyClick(view.get(), Qt::Key_I, Qt::ControlModifier);
    TagEditorModel* editor = nullptr;
    ASSERT_TRUE(spin_until([&] {
        // The editor may not exist right after the shortcut, so it is looked up again at each try
        // and tested for null before loaded() is called.
        editor = find_object<TagEditorModel>(root);
        return editor && editor->loaded();
    }, std::chrono::seconds(10)));
    QQuickItem* save = find_item(root, "tagSave");
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->property("actionable").toBool());
    // From "03 - The Band - Blue Water" the number arrives as "3", without its leading zero, and
    // the middle part becomes the artist.
    QMetaObject::invokeMethod(find_item(root, "fillFromName"), "activate");
    EXPECT_EQ(editor->text("trackNo"), "3");
    EXPECT_EQ(editor->text("artist"), "The Band");
    QMetaObject::invokeMethod(find_item(root, "renameChip"), "activate");
    // The literal already ends in a dot, so mid(1) takes the dot off the extension: ".mp3" would
    // add "mp3". Only the end of the note is compared.
    EXPECT_TRUE(editor->note().endsWith("The Band - Blue Water." + QString::fromStdString(source.extension().string()).mid(1)));
    QQuickItem* year = find_item(root, "tag-year");
    ASSERT_NE(year, nullptr);
    // The named item wraps the real text field; the focus has to go to that inner input for the
    // typed keys to reach it.
    QQuickItem* input = year->property("input").value<QQuickItem*>();
    ASSERT_NE(input, nullptr);
    input->forceActiveFocus();
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);  // over the year read from the file
    type(*view, "20x5");
    EXPECT_TRUE(editor->invalid());
    EXPECT_FALSE(save->property("actionable").toBool());
    QTest::keyClick(view.get(), Qt::Key_Return);  // Enter does nothing while invalid
    // Leaves time for a mistaken save to close the dialog; checked at once, the editor could still
    // be visible in either case.
    wait_ms(100);
    EXPECT_TRUE(find_item(root, "tagEditor")->isVisible());
    shot(*view, "tag-editor-invalid-en");
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
    shot(*view, "tag-editor-invalid-fr");
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    // Four presses for the four characters of "20x5"; change the count together with that text.
    for (int i = 0; i < 4; ++i) QTest::keyClick(view.get(), Qt::Key_Backspace);
    // The spaces around the year are deliberate: they must not make the number invalid.
    type(*view, " 2024 ");
    EXPECT_FALSE(editor->invalid());
    shot(*view, "tag-editor-en");
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("fr"));
    shot(*view, "tag-editor-fr");
    l10n::L10nQml::instance()->setPreferredLanguage(QStringLiteral("en"));
    QTest::keyClick(view.get(), Qt::Key_Return);  // saves: the dialog closes and the row follows
    ASSERT_TRUE(spin_until([&] { return !find_item(root, "tagEditor")->isVisible(); }, std::chrono::seconds(10)));
    // A second wait, since the row may be read again after the dialog has closed. itemAt can give
    // null, so it is tested before the artist is read.
    ASSERT_TRUE(spin_until([&] { return model->itemAt(0) && model->itemAt(0)->artist == std::optional<std::string>("The Band"); }));
    EXPECT_NE(model->itemAt(0)->path.find("The Band - Blue Water"), std::string::npos);
}

}  // namespace
}  // namespace kestova::library::testing
