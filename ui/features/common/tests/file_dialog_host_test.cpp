// The app's own folder and file dialogs in a real window: made with the root view before the view
// has its window, as the app does, they still open in that window, and Cancel answers an empty
// pick. Over the dark tools workspace every part is dark, and a typed folder path enters the
// folder and leaves "Open" usable.
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "kestova/views/file_dialogs.hpp"

namespace {

QQuickItem* find_visible(QQuickItem* root, const QString& name) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = find_visible(child, name)) return found;
    return nullptr;
}

// The first visible item whose type name starts with `type` (Qt's dialog parts have no names).
QQuickItem* find_type(QQuickItem* root, const char* type) {
    if (!root || !root->isVisible()) return nullptr;
    if (QString::fromLatin1(root->metaObject()->className()).startsWith(QLatin1String(type))) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = find_type(child, type)) return found;
    return nullptr;
}

QColor palette_color(QQuickItem* item, const char* role) {
    QObject* palette = item ? item->property("palette").value<QObject*>() : nullptr;
    return palette ? palette->property(role).value<QColor>() : QColor();
}

// The WCAG contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// `top` drawn over the opaque `under`.
QColor over(const QColor& top, const QColor& under) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a), top.greenF() * a + under.greenF() * (1 - a),
                            top.blueF() * a + under.blueF() * (1 - a));
}

template <class F>
bool spin_until(F done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace

TEST(FileDialogHost, TheFolderDialogOpensInTheWindowAndCancelAnswersNothing) {
    using kestova::views::DialogRequest;
    using kestova::views::FileDialogBroker;
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1000, 700);
    QQmlComponent component(view.engine());
    component.setData(R"(
        import QtQuick
        import Kestova.Views
        Rectangle { color: "black"; FileDialogHost {} })",
                      QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());  // before it has a window
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    view.setContent(QUrl(), &component, root);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(FileDialogBroker::instance().hosted());

    DialogRequest request;
    request.kind = DialogRequest::Kind::folder;
    request.title = QStringLiteral("Add a folder");
    std::optional<std::optional<QStringList>> answer;
    auto ask = [&]() -> QCoro::Task<void> { answer = co_await FileDialogBroker::instance().ask(request); };
    auto task = ask();
    QQuickItem* title = nullptr;
    ASSERT_TRUE(spin_until([&] { return (title = find_visible(view.contentItem(), QStringLiteral("dialogTitleBarLabel"))); }))
        << "the dialog did not open in the window";
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Add a folder"));

    // The dialog's own Cancel button ends the pick with nothing.
    QTest::keyClick(&view, Qt::Key_Escape);
    ASSERT_TRUE(spin_until([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_TRUE((*answer)->isEmpty());
    delete root;
}

namespace {

// A window like the app's: the tools workspace on screen (the dialogs take its dark colours over
// it) and the dialogs' host.
struct ToolsWindow {
    QQuickView view;
    QQuickItem* root = nullptr;
    ToolsWindow() {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1000, 700);
        QQmlComponent component(view.engine());
        component.setData(R"(
            import QtQuick
            import Kestova.Views
            Rectangle {
                color: "black"
                Item { objectName: "toolsWorkspace"; anchors.fill: parent }
                FileDialogHost {}
            })",
                          QUrl());
        root = qobject_cast<QQuickItem*>(component.create());
        if (!root) return;
        view.setContent(QUrl(), &component, root);
        view.show();
    }
    ~ToolsWindow() { delete root; }
};

}  // namespace

TEST(FileDialogHost, EveryPartOfTheFolderDialogIsDarkOverTheToolsAndAFolderCanBeTyped) {
#if defined(__SANITIZE_ADDRESS__)
    // Qt's software scene graph keeps the textures it made for the dialog's icons to the end, and
    // their stacks hold no frame of this program's: they are left out of the leak check.
    __lsan::ScopedDisabler qt_keeps_its_textures;
#endif
    using kestova::views::DialogRequest;
    using kestova::views::FileDialogBroker;
    ToolsWindow window;
    ASSERT_NE(window.root, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.view));
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Camera roll")));

    for (const auto kind : {DialogRequest::Kind::folder}) {
        SCOPED_TRACE("folder dialog");
        DialogRequest request;
        request.kind = kind;
        request.title = QStringLiteral("Convert");
        request.nameFilters = {QStringLiteral("Videos (*.mp4)")};
        request.folder = QUrl::fromLocalFile(home.path());
        std::optional<std::optional<QStringList>> answer;
        auto ask = [&]() -> QCoro::Task<void> { answer = co_await FileDialogBroker::instance().ask(request); };
        auto task = ask();
        QQuickItem* content = window.view.contentItem();
        ASSERT_TRUE(spin_until([&] { return find_visible(content, QStringLiteral("dialogTitleBarLabel")); }));

        // The path bar (drawn on a fixed white by Qt), the filter box and its label, the list's
        // scroll bar: all dark, with light text.
        QQuickItem* bar = find_type(content, "FolderBreadcrumbBar");
        ASSERT_NE(bar, nullptr);
        auto* bar_background = bar->property("background").value<QQuickItem*>();
        ASSERT_NE(bar_background, nullptr);
        EXPECT_LT(bar_background->property("color").value<QColor>().lightnessF(), 0.3);
        std::vector<QQuickItem*> parts{find_type(content, "ScrollBar")};
        if (kind == DialogRequest::Kind::openFiles) {
            parts.push_back(find_type(content, "ComboBox"));
            parts.push_back(find_type(content, "Label"));
        }
        for (QQuickItem* part : parts) {
            ASSERT_NE(part, nullptr);
            SCOPED_TRACE(part->metaObject()->className());
            EXPECT_LT(palette_color(part, "button").lightnessF(), 0.3);
            EXPECT_LT(palette_color(part, "base").lightnessF(), 0.3);
            EXPECT_GT(palette_color(part, "windowText").lightnessF(), 0.7);
        }

        // Ctrl+L opens the path field; a typed folder is entered.
        QTest::keyClick(&window.view, Qt::Key_L, Qt::ControlModifier);
        QQuickItem* field = nullptr;
        ASSERT_TRUE(spin_until([&] { return (field = find_type(bar, "TextField")) && field->hasActiveFocus(); }));
        EXPECT_LT(palette_color(field, "base").lightnessF(), 0.3);
        const QString folder = home.path() + QStringLiteral("/Camera roll");
        field->setProperty("text", folder);
        QTest::keyClick(&window.view, Qt::Key_Return);
        QObject* dialog = window.root->findChild<QObject*>(
            kind == DialogRequest::Kind::folder ? QStringLiteral("appFolderDialog") : QStringLiteral("appFileDialog"));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(spin_until([&] { return dialog->property("currentFolder").toUrl() == QUrl::fromLocalFile(folder); }));
        if (kind == DialogRequest::Kind::folder) {
            // "Open" answers the folder entered.
            QQuickItem* buttons = find_type(content, "DialogButtonBox");
            ASSERT_NE(buttons, nullptr);
            QQuickItem* open = find_type(buttons, "Button");
            ASSERT_NE(open, nullptr);
            EXPECT_TRUE(open->isEnabled());
            QMetaObject::invokeMethod(open, "clicked");
            ASSERT_TRUE(spin_until([&] { return answer.has_value(); }));
            ASSERT_TRUE(answer->has_value());
            EXPECT_EQ(**answer, QStringList{folder});
        } else {
            QTest::keyClick(&window.view, Qt::Key_Escape);
            ASSERT_TRUE(spin_until([&] { return answer.has_value(); }));
        }
        ASSERT_TRUE(spin_until([&] { return !find_visible(content, QStringLiteral("dialogTitleBarLabel")); }));
    }
}

namespace {

// Empty files of these names in `folder`.
void make_files(const QString& folder, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
}

// Several files to open from `folder`, as the converter asks for them.
kestova::views::DialogRequest open_files_request(const QString& folder, const QString& filter) {
    kestova::views::DialogRequest request;
    request.kind = kestova::views::DialogRequest::Kind::openFiles;
    request.title = QStringLiteral("Convert");
    request.nameFilters = {filter};
    request.folder = QUrl::fromLocalFile(folder);
    return request;
}

}  // namespace

// Opening files: the app's own chooser, dark over the tools. A typed folder is entered; Ctrl+ and
// Shift+click pick several files, which Open answers in the list's order.
TEST(FileDialogHost, TheFileChooserTakesSeveralFilesByCtrlAndShiftClicks) {
    using kestova::views::DialogRequest;
    using kestova::views::FileDialogBroker;
    ToolsWindow window;
    ASSERT_NE(window.root, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.view));
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/Camera roll");
    ASSERT_TRUE(QDir().mkpath(folder));
    make_files(folder, {"a.mp4", "b.mp4", "c.mp4", "d.mp4"});
    const DialogRequest request = open_files_request(home.path(), QStringLiteral("Videos (*.mp4)"));
    std::optional<std::optional<QStringList>> answer;
    auto ask = [&]() -> QCoro::Task<void> { answer = co_await FileDialogBroker::instance().ask(request); };
    auto task = ask();
    QQuickItem* content = window.view.contentItem();
    QQuickItem* title = nullptr;
    ASSERT_TRUE(spin_until([&] { return (title = find_visible(content, QStringLiteral("fileChooserTitle"))); }));
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Convert"));
    QQuickItem* list = find_visible(content, QStringLiteral("fileChooserList"));
    ASSERT_NE(list, nullptr);
    EXPECT_LT(palette_color(list, "base").lightnessF(), 0.3);
    EXPECT_GT(palette_color(list, "text").lightnessF(), 0.7);

    QTest::keyClick(&window.view, Qt::Key_L, Qt::ControlModifier);
    QQuickItem* field = find_visible(content, QStringLiteral("fileChooserPath"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(spin_until([&] { return field->hasActiveFocus(); }));
    field->setProperty("text", folder);
    QTest::keyClick(&window.view, Qt::Key_Return);
    ASSERT_TRUE(spin_until([&] { return find_visible(content, QStringLiteral("fileChooserRow3")); }));

    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        QQuickItem* item = find_visible(content, QStringLiteral("fileChooserRow%1").arg(row));
        ASSERT_NE(item, nullptr);
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window.view, Qt::LeftButton, modifiers, at.toPoint());
    };
    click(0, Qt::NoModifier);
    click(2, Qt::ControlModifier);
    click(3, Qt::ControlModifier | Qt::ShiftModifier);
    QQuickItem* open = find_visible(content, QStringLiteral("fileChooserOpen"));
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->isEnabled());
    const QPointF at = open->mapToScene(QPointF(open->width() / 2, open->height() / 2));
    QTest::mouseClick(&window.view, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    ASSERT_TRUE(spin_until([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ(**answer, (QStringList{folder + "/a.mp4", folder + "/c.mp4", folder + "/d.mp4"}));
    EXPECT_EQ(FileDialogBroker::instance().startFolder(), QUrl::fromLocalFile(folder));  // the next opening
    ASSERT_TRUE(spin_until([&] { return !find_visible(content, QStringLiteral("fileChooserTitle")); }));
}

// Each opening of the chooser starts with nothing selected: the files accepted last time are not
// chosen again by one Enter. Open, disabled then, still reads its word; enabled, too.
TEST(FileDialogHost, EachOpeningOfTheFileChooserStartsWithNothingSelected) {
    using kestova::views::DialogRequest;
    using kestova::views::FileDialogBroker;
    ToolsWindow window;
    ASSERT_NE(window.root, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.view));
    QTemporaryDir home;
    make_files(home.path(), {"a.png", "cover.png"});
    const DialogRequest request = open_files_request(home.path(), QStringLiteral("Pictures (*.png)"));
    QQuickItem* content = window.view.contentItem();
    std::optional<std::optional<QStringList>> first, second;
    auto ask = [&](std::optional<std::optional<QStringList>>& answer) -> QCoro::Task<void> {
        answer = co_await FileDialogBroker::instance().ask(request);
    };
    const auto shown = [&] { return spin_until([&] { return find_visible(content, QStringLiteral("fileChooserRow1")); }); };
    // The Open button's word against its face, over the chooser's own background.
    const auto open_contrast = [&](QQuickItem* open) {
        auto* face = open->property("background").value<QQuickItem*>();
        auto* word = open->property("contentItem").value<QQuickItem*>();
        if (!face || !word) return 0.0;
        const QColor under = palette_color(open, "window");
        const QColor faceColor = face->isVisible() ? over(face->property("color").value<QColor>(), under) : under;
        return contrast(over(word->property("color").value<QColor>(), faceColor), faceColor);
    };

    auto firstTask = ask(first);
    ASSERT_TRUE(shown());
    QQuickItem* row = find_visible(content, QStringLiteral("fileChooserRow1"));
    const QPointF at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    QTest::mouseClick(&window.view, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QQuickItem* open = find_visible(content, QStringLiteral("fileChooserOpen"));
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->isEnabled());
    EXPECT_GE(open_contrast(open), 3.0);
    QTest::keyClick(&window.view, Qt::Key_Return);
    ASSERT_TRUE(spin_until([&] { return first.has_value(); }));
    ASSERT_TRUE(first->has_value());
    EXPECT_EQ(**first, QStringList{home.path() + "/cover.png"});
    ASSERT_TRUE(spin_until([&] { return !find_visible(content, QStringLiteral("fileChooserTitle")); }));

    auto secondTask = ask(second);
    ASSERT_TRUE(shown());
    for (const char* name : {"fileChooserRow0", "fileChooserRow1"}) {
        QQuickItem* item = find_visible(content, QString::fromLatin1(name));
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->property("selected").toBool()) << name;
    }
    open = find_visible(content, QStringLiteral("fileChooserOpen"));
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->isEnabled());
    EXPECT_GE(open_contrast(open), 3.0) << "a disabled Open reads blank";
    // Enter picks nothing; the chooser stays until it is cancelled.
    QTest::keyClick(&window.view, Qt::Key_Return);
    EXPECT_TRUE(find_visible(content, QStringLiteral("fileChooserTitle")));
    QTest::keyClick(&window.view, Qt::Key_Escape);
    ASSERT_TRUE(spin_until([&] { return second.has_value(); }));
    ASSERT_TRUE(second->has_value());
    EXPECT_TRUE((*second)->isEmpty());
    ASSERT_TRUE(spin_until([&] { return !find_visible(content, QStringLiteral("fileChooserTitle")); }));
}
