// An on/off switch: a track with a sliding knob, 44 x 26 unless sized otherwise (the knob keeps a
// 3-pixel margin). `checkedColor` fills the track when on (the accent unless a view gives its play
// colour), `uncheckedColor` when off, inside a `borderColor` line; `interactive: false` draws it faded
// and inert. `toggled(checked)` asks for the other value; the owner sets `checked`.
import QtQuick
import Kestova.Design

Pressable {
    id: sw
    property bool checked: false
    property bool interactive: true
    property var colors: KvTheme.colors
    property color checkedColor: colors.accent
    property color uncheckedColor: colors.surfaceRaised
    property color knobCheckedColor: KvTheme.onAccent
    property color knobUncheckedColor: colors.textMuted
    property color borderColor: colors.borderStrong
    signal toggled(bool checked)
    width: 44
    height: 26
    radius: height / 2
    actionable: interactive
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    onTapped: sw.toggled(!sw.checked)
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        opacity: sw.interactive ? 1 : 0.4
        color: sw.checked ? sw.checkedColor : sw.uncheckedColor
        border.width: sw.checked ? 0 : 1
        border.color: sw.borderColor
        Behavior on color { ColorAnimation { duration: KvMotion.state } }
        Rectangle {
            width: sw.height - 6; height: width; radius: width / 2
            y: 3
            x: sw.checked ? sw.width - width - 3 : 3
            color: sw.checked ? sw.knobCheckedColor : sw.knobUncheckedColor
            Behavior on x { NumberAnimation { duration: KvMotion.state; easing.type: Easing.OutCubic } }
        }
    }
}
