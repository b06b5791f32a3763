// The torrents screen's buttons: filled with the accent colour (`primary`) or outlined, an
// optional icon before the label; without an action (`actionable` false) at half opacity and inert.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root
    property string label
    property int icon: 0
    property bool primary: false
    property color tint: KvTheme.colors.text
    height: 36
    width: row.implicitWidth + 28
    radius: 10
    semanticLabel: label
    hoverColor: primary ? "transparent" : KvTheme.colors.hover
    opacity: actionable ? 1 : 0.5

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.primary ? KvTheme.colors.accent : "transparent"
        border.width: root.primary ? 0 : 1
        border.color: KvTheme.colors.borderStrong
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        KvIcon {
            visible: root.icon !== 0
            anchors.verticalCenter: parent.verticalCenter
            icon: root.icon
            size: 16
            color: root.primary ? KvTheme.onAccent : root.tint
        }
        KvText {
            anchors.verticalCenter: parent.verticalCenter
            style: KvType.labelStrong
            color: root.primary ? KvTheme.onAccent : root.tint
            text: root.label
        }
    }
}
