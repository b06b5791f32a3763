// A QML snippet of the DJ module in an offscreen window, for the tests of what only the views
// have (keys, drags, focus), and the pointer and key helpers they use.
#pragma once

#include <string>
#include <vector>

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace kestova::dj::viewtest {

// By object name through the visual tree (a Repeater's items are not QObject children).
inline QQuickItem* findItem(QQuickItem* in, const QString& name) {
    if (!in) return nullptr;
    if (in->objectName() == name) return in;
    for (QQuickItem* child : in->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
}

struct Scene {
    QQuickView view;
    QQuickItem* root = nullptr;
    explicit Scene(const QByteArray& qml, QSize size = {420, 320}) {
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(size);
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl());
        root = qobject_cast<QQuickItem*>(component.create());
        EXPECT_NE(root, nullptr) << component.errorString().toStdString();
        if (!root) return;
        view.setContent(QUrl(), &component, root);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QQuickItem* item(const char* name) const { return findItem(root, QString::fromLatin1(name)); }
    // A point of the named item, as fractions of its size, in window coordinates.
    QPoint at(const char* name, double fx, double fy) const {
        QQuickItem* it = item(name);
        return it->mapToScene(QPointF(it->width() * fx, it->height() * fy)).toPoint();
    }
    void click(QPoint p) { QTest::mouseClick(&view, Qt::LeftButton, {}, p); }
    void key(const char* name, Qt::Key k) {
        item(name)->forceActiveFocus();
        QTest::keyClick(&view, k);
    }
    // A press, four moves and a release.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(&view, from + (to - from) * i / 4);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    }
    // What the snippet's `reported` list holds.
    QVariantList reported() const { return root->property("reported").toList(); }
    double last() const { return reported().isEmpty() ? -1 : reported().last().toDouble(); }
};

// Keeps the QML warnings written while it lives (the tests that a view writes none).
class QmlWarnings {
public:
    QmlWarnings() : before_(qInstallMessageHandler(keep)) { seen().clear(); }
    ~QmlWarnings() { qInstallMessageHandler(before_); }
    QmlWarnings(const QmlWarnings&) = delete;
    QmlWarnings& operator=(const QmlWarnings&) = delete;
    static const std::vector<std::string>& all() { return seen(); }
    static std::string first() { return seen().empty() ? std::string() : seen().front(); }

private:
    static std::vector<std::string>& seen() {
        static std::vector<std::string> kept;
        return kept;
    }
    static void keep(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg && text.contains(QLatin1String(".qml")))
            seen().push_back(text.toStdString());
    }
    QtMessageHandler before_;
};

}  // namespace kestova::dj::viewtest
