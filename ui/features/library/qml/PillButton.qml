// A pill button of the library screens: filled (accent or play colour) or outlined; without an
// action it is drawn at half opacity (`dim`) and does nothing.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root
    property string label
    property int icon: 0
    property bool filled: true
    property color fill: KvTheme.colors.accent
    property color labelColor: filled ? KvTheme.onAccent : KvTheme.colors.text
    property real minWidth: 0
    property real dim: 0.5

    implicitHeight: 36
    implicitWidth: Math.max(minWidth, content.implicitWidth + 32)
    radius: 999
    semanticLabel: label
    opacity: actionable ? 1 : dim
    hoverColor: filled ? "transparent" : KvTheme.colors.hover

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.filled ? root.fill : "transparent"
        border.width: root.filled ? 0 : 1
        border.color: KvTheme.colors.borderStrong
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8
        KvIcon {
            visible: root.icon !== 0
            icon: root.icon
            size: 16
            color: root.labelColor
            anchors.verticalCenter: parent.verticalCenter
        }
        KvText {
            style: KvType.labelStrong
            color: root.labelColor
            text: root.label
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
