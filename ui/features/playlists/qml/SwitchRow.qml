// A labelled on/off switch row of the playlist dialogs: the label, then a compact track and knob.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root
    property string label
    property bool checked: false
    signal toggled(bool on)

    implicitHeight: 36
    implicitWidth: 320
    radius: 8
    semanticLabel: label
    hoverColor: KvTheme.colors.hover
    Accessible.role: Accessible.CheckBox
    Accessible.checked: checked
    onTapped: { checked = !checked; toggled(checked) }

    KvText {
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.right: track.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        elide: Text.ElideRight
    }
    Rectangle {
        id: track
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 40; height: 22; radius: 11
        color: root.checked ? KvTheme.colors.accent : KvTheme.colors.surface
        border.width: root.checked ? 0 : 1
        border.color: KvTheme.colors.borderStrong
        Rectangle {
            width: 16; height: 16; radius: 8
            y: 3
            x: root.checked ? parent.width - width - 3 : 3
            color: root.checked ? KvTheme.onAccent : KvTheme.colors.textMuted
        }
    }
}
