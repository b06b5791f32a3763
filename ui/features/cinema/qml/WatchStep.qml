// A step button of a menu value line: a circular 32 px outlined button with a minus or plus sign;
// dimmed and inert when it has no action.
import QtQuick
import Kestova.Design
import Kestova.Controls

Pressable {
    id: step
    property bool minus: true
    property string label
    width: 32
    height: 32
    radius: 16
    hoverColor: Qt.rgba(1, 1, 1, 0.08)
    semanticLabel: label
    tooltip: label
    opacity: actionable ? 1 : 0.38
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.28)
    }
    KvIcon {
        anchors.centerIn: parent
        icon: step.minus ? KvIcons.regular(0xE32A) : KvIcons.regular(0xE3D4)
        size: 16
        color: KvTheme.darkColors.text
    }
}
