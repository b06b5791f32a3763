// A QML snippet shown in a window of its own, for the benchmarks and galleries that draw views
// of the app's modules (import path qrc:/). Returns the root item, or null after printing the
// component's errors.
#pragma once

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <cstdio>

inline QQuickItem* show_scene(QQuickView& view, const char* qml, QSize size) {
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(size);
    QQmlComponent component(view.engine());
    component.setData(qml, QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    view.setContent(QUrl(), &component, root);
    view.show();
    return QTest::qWaitForWindowExposed(&view) ? root : nullptr;
}
