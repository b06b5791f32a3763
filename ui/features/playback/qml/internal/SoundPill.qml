// A preset choice of the sound panel: a rounded label, filled while `selected`.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.Playback

Pressable {
    id: root
    // The colour set it draws with: the theme's, or the dark player's fixed dark set.
    property var colors: KvTheme.colors
    property string label
    width: text.implicitWidth + 28
    height: 32
    radius: 999
    hoverColor: root.colors.hover
    semanticLabel: label
    Accessible.role: Accessible.RadioButton
    Accessible.checked: selected

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.selected ? root.colors.play : "transparent"
        border.width: root.selected ? 0 : 1
        border.color: root.colors.border
    }
    KvText {
        id: text
        anchors.centerIn: parent
        style: KvType.labelStrong
        text: root.label
        color: root.selected ? root.colors.onPlay : root.colors.textSecondary
    }
}
