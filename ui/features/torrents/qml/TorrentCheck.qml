// A full-width row with a tick box, the label and an optional trailing text in monospace; one
// tappable area whose tap asks for the opposite value.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root
    property bool value: false
    property string label
    property string trailing
    signal toggled(bool value)
    height: 36
    radius: 8
    hoverColor: KvTheme.colors.hover
    semanticLabel: label
    selected: value
    onTapped: root.toggled(!root.value)

    KvIcon {
        id: box
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        icon: KvIcons.regular(root.value ? 0xE186 : 0xE45E)
        size: 20
        color: root.value ? KvTheme.colors.accent : KvTheme.colors.textMuted
    }
    KvText {
        anchors.left: box.right
        anchors.leftMargin: 10
        anchors.right: tail.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideMiddle
        maximumLineCount: 1
        text: root.label
    }
    KvText {
        id: tail
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        style: KvType.mono
        color: KvTheme.colors.textSecondary
        text: root.trailing
    }
}
