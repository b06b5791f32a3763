/*
 * Opens the C++ view rules to QML. Apart from copyText, which writes to the clipboard, the methods
 * convert their arguments, call the matching free function and convert the result: structs become
 * maps and number lists become variant lists. QML reads the maps by their string keys, so a key
 * renamed here must be renamed there too.
 */
#include "kestova/views/views_qml.hpp"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QJSEngine>

#include <cmath>

#include "kestova/views/track_bar.hpp"
#include "kestova/views/view_rules.hpp"

namespace kestova::views {

KvViews* KvViews::create(QQmlEngine*, QJSEngine*) {
    static KvViews* one = new KvViews;
    // The static pointer hands the same object to every caller, so no engine may delete it as its
    // own.
    QJSEngine::setObjectOwnership(one, QJSEngine::CppOwnership);
    return one;
}

QString KvViews::formatClock(double ms) const {
    // std::llround has no defined result for NaN or infinity, so these read 0:00. 61500 ms reads
    // 1:01.
    if (!std::isfinite(ms)) ms = 0;
    return format_clock(microseconds(std::llround(ms * 1000)));
}

QString KvViews::percent(double fraction) const { return percent_text(fraction); }

double KvViews::knobCentre(double shown, double width, double radius) const {
    return knob_centre(shown, width, radius);
}

QString KvViews::classifyPlayback(const QString& message) const {
    return playback_problem_name(classify_playback(message));
}

bool KvViews::isDamagedLibrary(const QString& errorText) const { return is_damaged_library(errorText); }

QVariantMap KvViews::skeletonGrid(double width, double tileWidth, double inset) const {
    const SkeletonGrid g = skeleton_grid(width, tileWidth, inset);
    return {{QStringLiteral("columns"), g.columns}, {QStringLiteral("tileWidth"), g.tileWidth}};
}

QVariantMap KvViews::splitPath(const QString& path) const {
    const PathParts p = split_path(path);
    return {{QStringLiteral("folder"), p.folder}, {QStringLiteral("name"), p.name}};
}

QUrl KvViews::fileUrl(const QString& path) const { return file_url(path); }

QVariantList KvViews::morphSlotWidths(const QVariantList& weights, double gap, double width, int pressed,
                                      bool reduced) const {
    std::vector<double> w;
    // An entry that is not a number converts to 0 and so gets a slot of no width.
    for (const QVariant& v : weights) w.push_back(v.toDouble());
    QVariantList out;
    // QML passes a plain int, so a negative index stands for no pressed slot.
    for (double x : morph_slot_widths(w, gap, width, pressed >= 0 ? std::optional<int>(pressed) : std::nullopt, reduced))
        out.push_back(x);
    return out;
}

int KvViews::marqueeCycleMs(double textWidth) const { return marquee_cycle_ms(textWidth); }

// The points come as one flat list, x then y, so the 181 points make 362 numbers and a reader must
// step by two. With depth 0.07 the outline stays between 93 % and 100 % of the radius.
QVariantList KvViews::scallopOutline(double width, double height, double rotation) const {
    QVariantList out;
    for (const QPointF& p : scallop_outline(width, height, 9, 0.07, rotation)) {
        out.push_back(p.x());
        out.push_back(p.y());
    }
    return out;
}

QVariantMap KvViews::sheetRowCorners(int index, int count) const {
    const RowCorners c = sheet_row_corners(index, count);
    return {{QStringLiteral("topLeft"), c.topLeft},
            {QStringLiteral("topRight"), c.topRight},
            {QStringLiteral("bottomLeft"), c.bottomLeft},
            {QStringLiteral("bottomRight"), c.bottomRight}};
}

QVariantMap KvViews::sheetGroupEntrance(int index) const {
    const Entrance e = sheet_group_entrance(index);
    return {{QStringLiteral("duration"), e.durationMs}, {QStringLiteral("start"), e.startFraction}};
}

void KvViews::copyText(const QString& text) const {
    // Without a clipboard the text is dropped and the caller is not told.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

}  // namespace kestova::views
