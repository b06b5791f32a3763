// An on/off switch: a 44 x 26 track with a sliding knob.
import QtQuick
import Kestova.Design
import Kestova.Controls

Pressable {
    id: sw
    property bool checked: false
    property var colors: KvTheme.colors
    signal toggled(bool checked)
    width: 44
    height: 26
    radius: 13
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    onTapped: sw.toggled(!sw.checked)
    Rectangle {
        anchors.fill: parent
        radius: 13
        color: sw.checked ? sw.colors.accent : sw.colors.surfaceRaised
        border.color: sw.checked ? "transparent" : sw.colors.borderStrong
        Behavior on color { ColorAnimation { duration: KvMotion.state } }
    }
    Rectangle {
        width: 20; height: 20; radius: 10
        y: 3
        x: sw.checked ? sw.width - width - 3 : 3
        color: sw.checked ? KvTheme.onAccent : sw.colors.textMuted
        Behavior on x { NumberAnimation { duration: KvMotion.state; easing.type: Easing.OutCubic } }
    }
}
