// A format pill: the label and, after it, the badge in small accent text; the selected chip has
// the accent surface and border.
import QtQuick
import Kestova.Design
import Kestova.Controls

Pressable {
    id: chip
    property string label
    property string badge
    property bool chosen: false

    selected: chosen
    implicitWidth: row.implicitWidth + 24
    implicitHeight: 32
    radius: height / 2
    semanticLabel: badge.length > 0 ? label + ", " + badge : label
    hoverColor: KvTheme.colors.hover

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: chip.chosen ? KvTheme.colors.accentSoft : KvTheme.colors.surface
        border.width: 1
        border.color: chip.chosen ? KvTheme.colors.accent : KvTheme.colors.border
        z: -1
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            color: KvTheme.colors.text
            font.family: KvType.family
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.badge.length > 0
            text: chip.badge
            textFormat: Text.PlainText
            color: KvTheme.colors.accentText
            font.family: KvType.family
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }
}
