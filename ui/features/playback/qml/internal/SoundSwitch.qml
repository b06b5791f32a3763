// An on/off switch of the sound panel: `checked`, `interactive` (false: drawn disabled, inert),
// `label` (accessible name); `toggled(on)` asks for the other value.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Playback

Pressable {
    id: root
    // The colour set it draws with: the theme's, or the dark player's fixed dark set.
    property var colors: KvTheme.colors
    property bool checked: false
    property bool interactive: true
    property string label
    signal toggled(bool on)

    width: 40
    height: 24
    radius: 999
    actionable: interactive
    semanticLabel: label
    selected: checked
    pressScale: 0.94
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    onTapped: root.toggled(!root.checked)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        opacity: root.interactive ? 1 : 0.4
        color: root.checked ? root.colors.play : root.colors.hover
        border.width: root.checked ? 0 : 1
        border.color: root.colors.borderStrong
        Rectangle {
            width: 18; height: 18; radius: 9
            anchors.verticalCenter: parent.verticalCenter
            x: root.checked ? parent.width - width - 3 : 3
            color: root.checked ? root.colors.onPlay : root.colors.textMuted
            Behavior on x { NumberAnimation { duration: KvMotion.d(140) } }
        }
    }
}
