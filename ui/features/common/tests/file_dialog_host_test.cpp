// The app's own folder dialog in a real window: made with the root view before the view has its
// window, as the app does, it still opens in that window, and Cancel answers an empty pick.
#include <QtCore/QElapsedTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "kestova/views/file_dialogs.hpp"

namespace {

QQuickItem* find_visible(QQuickItem* root, const QString& name) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = find_visible(child, name)) return found;
    return nullptr;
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
