// A labelled on/off row of the playlist dialogs: the label, then the shared switch at 40 x 22; the
// whole row toggles.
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
    KvSwitch {
        id: track
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 22
        uncheckedColor: KvTheme.colors.surface
        checked: root.checked
        enabled: false  // the whole row takes the click
    }
}
