// The switch between the two spaces at the top of the sidebar: side by side when expanded,
// stacked when collapsed. The selected segment has no tap action.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Shell

Rectangle {
    id: spaceSwitch
    objectName: "spaceSwitch"
    property bool isGet: false
    property bool collapsed: false
    property QtObject router
    readonly property string tourSpot: "space"
    TourTarget.spot: tourSpot

    implicitHeight: collapsed ? 2 * 34 + 2 * 3 + 2 : 34 + 2 * 3
    radius: collapsed ? 18 : height / 2
    color: KvTheme.colors.background
    border.width: 1
    border.color: KvTheme.colors.border

    component Segment: Pressable {
        id: segment
        property int glyph: 0
        property string label
        property string route
        property color selectedColor
        property bool isSelected: false
        objectName: "space:" + route
        height: 34
        radius: 999
        pressScale: 0.98
        selected: isSelected
        actionable: !isSelected
        semanticLabel: label
        tooltip: spaceSwitch.collapsed ? label : ""
        onTapped: if (spaceSwitch.router) spaceSwitch.router.go(route)

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: segment.isSelected ? KvTheme.colors.surface : "transparent"
            border.width: 1
            border.color: segment.isSelected ? KvTheme.colors.borderStrong : "transparent"
            Behavior on color { ColorAnimation { duration: KvMotion.d(120) } }
        }
        Row {
            anchors.centerIn: parent
            spacing: 6
            width: Math.min(implicitWidth, segment.width - 12)
            KvIcon {
                id: segmentIcon
                anchors.verticalCenter: parent.verticalCenter
                size: 18
                icon: KvIcons.regular(segment.glyph)
                alternate: KvIcons.fill(segment.glyph)
                showAlternate: segment.isSelected
                color: segment.isSelected ? segment.selectedColor : KvTheme.colors.textMuted
            }
            Text {
                visible: !spaceSwitch.collapsed
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, segment.width - 12 - 18 - 6)
                text: segment.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: KvType.family
                font.pixelSize: KvType.captionStrong.size
                font.weight: KvType.captionStrong.weight
                color: segment.isSelected ? KvTheme.colors.text : KvTheme.colors.textMuted
            }
        }
    }

    Grid {
        anchors.fill: parent
        anchors.margins: 3
        columns: spaceSwitch.collapsed ? 1 : 2
        spacing: spaceSwitch.collapsed ? 2 : 0
        readonly property real cell: spaceSwitch.collapsed ? width : width / 2
        Segment {
            width: parent.cell
            glyph: 0xE20C
            label: L10n.texts.spaceGet
            route: "/get"
            selectedColor: KvTheme.accent
            isSelected: spaceSwitch.isGet
        }
        Segment {
            width: parent.cell
            glyph: 0xE340
            label: L10n.texts.spaceListen
            route: "/listen/music/tracks"
            selectedColor: KvTheme.colors.play
            isSelected: !spaceSwitch.isGet
        }
    }
}
