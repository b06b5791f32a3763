// One entry of the sidebar: glyph, label and badge (expanded), or the glyph alone with a tooltip
// (collapsed). An active entry is outlined and has no tap action.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Shell

Pressable {
    id: item
    property var entry: ({})
    property bool collapsed: false
    property bool getSpace: false
    property bool settings: false
    property QtObject router

    readonly property bool isActive: entry.active === true
    readonly property bool live: entry.style === "live"
    readonly property string label: entry.key ? (L10n.texts[entry.key] || "") : ""
    readonly property string tourSpot: entry.tourSpot || ""
    readonly property string badgeText: entry.badge || ""
    TourTarget.spot: tourSpot

    objectName: "nav:" + (entry.route || "")
    height: 38
    radius: 999
    hoverColor: Qt.rgba(KvTheme.colors.surface.r, KvTheme.colors.surface.g, KvTheme.colors.surface.b, 0.6)
    pressScale: 0.98
    selected: isActive
    actionable: !isActive
    semanticLabel: label
    tooltip: collapsed ? label : ""
    onTapped: if (router && entry.route) router.go(entry.route)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: item.isActive ? KvTheme.colors.surface : "transparent"
        border.width: 1
        border.color: item.isActive ? KvTheme.colors.border : "transparent"
        Behavior on color { ColorAnimation { duration: KvMotion.state; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard } }
        Behavior on border.color { ColorAnimation { duration: KvMotion.state; easing.type: Easing.Bezier; easing.bezierCurve: KvMotion.standard } }
    }

    KvIcon {
        id: glyph
        x: item.collapsed ? (parent.width - width) / 2 : 13
        anchors.verticalCenter: parent.verticalCenter
        size: 20
        icon: KvIcons.regular(item.entry.icon || 0)
        alternate: KvIcons.fill(item.entry.icon || 0)
        showAlternate: item.isActive || item.live
        color: item.live ? "#F07070"
             : item.isActive ? (item.getSpace && !item.settings ? KvTheme.colors.accentText : KvTheme.colors.play)
             : KvTheme.colors.textMuted
    }

    Text {
        visible: !item.collapsed
        anchors.left: glyph.right
        anchors.leftMargin: 12
        anchors.right: badge.visible ? badge.left : parent.right
        anchors.rightMargin: badge.visible ? 8 : 12
        anchors.verticalCenter: parent.verticalCenter
        text: item.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: KvType.family
        font.pointSize: KvType.label.size * 0.75
        font.weight: KvType.label.weight
        color: item.isActive ? KvTheme.colors.text : KvTheme.colors.textMuted
    }

    Rectangle {
        id: badge
        objectName: "badge"
        readonly property string style: item.entry.style || "none"
        readonly property bool pill: style === "live" || style === "accent" || style === "warning"
        visible: !item.collapsed && item.badgeText !== ""
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: badgeText.implicitWidth + (pill ? (style === "warning" ? 14 : 10) : 0)
        height: pill ? 18 : badgeText.implicitHeight
        radius: style === "warning" ? height / 2 : 4
        color: style === "live" ? "#3A2620"
             : style === "accent" ? KvTheme.colors.accentSoft
             : style === "warning" ? KvTheme.colors.warningSoft
             : "transparent"
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: item.entry.badge || ""
            textFormat: Text.PlainText
            readonly property bool mono: badge.style === "live" || badge.style === "accent"
            font.family: mono ? KvType.monoFamily : KvType.family
            font.pointSize: (mono ? 11 : 11.5) * 0.75
            font.weight: mono ? Font.DemiBold : badge.style === "warning" ? Font.Bold : KvType.caption.weight
            color: badge.style === "live" ? "#F07070"
                 : badge.style === "accent" ? KvTheme.colors.accentBright
                 : badge.style === "warning" ? KvTheme.colors.warning
                 : KvTheme.colors.textFaint
        }
    }
}
