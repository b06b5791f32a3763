// What the screen tests share: waiting, finding a named item, and a library screen opened in a
// window of its own over a container.
#pragma once

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>

#include "library_support.hpp"

namespace kestova::library::testing {

inline void wait_ms(int ms) { spin_until([] { return false; }, std::chrono::milliseconds(ms)); }

inline QQuickItem* find_item(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_item(child, name)) return found;
    return nullptr;
}

// qrc:/Kestova/Library/<file> in a shown window; a load error fails the test.
inline std::unique_ptr<QQuickView> open_screen(state::Container& container, const QString& file,
                                               const QVariantMap& properties, QSize size) {
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    container.attach(view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    view->setColor(QColor("#0E0E12"));
    view->setInitialProperties(properties);
    view->setSource(QUrl(QStringLiteral("qrc:/Kestova/Library/") + file));
    for (const auto& e : view->errors()) ADD_FAILURE() << e.toString().toStdString();
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
}

}  // namespace kestova::library::testing
