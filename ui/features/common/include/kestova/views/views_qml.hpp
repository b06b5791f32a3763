// The shared views' rules as QML sees them: the singleton KvViews of the module Kestova.Views.
// Each function answers what its counterpart in view_rules.hpp or track_bar.hpp answers; lists
// and records come back as JavaScript arrays and objects. UI thread only; nothing throws.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kestova::views {

class KvViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static KvViews* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE QString formatClock(double ms) const;
    Q_INVOKABLE double knobCentre(double shown, double width, double radius) const;
    Q_INVOKABLE QString percent(double fraction) const;  // "42 %"
    Q_INVOKABLE QString classifyPlayback(const QString& message) const;
    Q_INVOKABLE bool isDamagedLibrary(const QString& errorText) const;
    // { columns, tileWidth }
    Q_INVOKABLE QVariantMap skeletonGrid(double width, double tileWidth, double inset) const;
    // { folder, name }
    Q_INVOKABLE QVariantMap splitPath(const QString& path) const;
    // The file URL of a local path (file_url); empty for an empty path.
    Q_INVOKABLE QUrl fileUrl(const QString& path) const;
    // pressed: -1 for none
    Q_INVOKABLE QVariantList morphSlotWidths(const QVariantList& weights, double gap, double width, int pressed,
                                             bool reduced) const;
    Q_INVOKABLE int marqueeCycleMs(double textWidth) const;
    // [x0, y0, x1, y1, …]
    Q_INVOKABLE QVariantList scallopOutline(double width, double height, double rotation) const;
    // { topLeft, topRight, bottomLeft, bottomRight }
    Q_INVOKABLE QVariantMap sheetRowCorners(int index, int count) const;
    // { duration, start }
    Q_INVOKABLE QVariantMap sheetGroupEntrance(int index) const;
    // Puts the text on the clipboard.
    Q_INVOKABLE void copyText(const QString& text) const;

private:
    using QObject::QObject;
};

}  // namespace kestova::views
