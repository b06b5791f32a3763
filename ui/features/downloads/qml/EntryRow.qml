// One entry of a web playlist: a check box, its number, its title and its duration (or
// "Unavailable", the row dimmed).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Pressable {
    id: root
    property var entry: ({})
    property bool compact: false
    signal toggled()

    height: compact ? 52 : 44
    actionable: entry.available === true
    selected: entry.ticked === true
    semanticLabel: entry.a11y || ""
    opacity: entry.available ? 1 : 0.55
    hoverColor: KvTheme.colors.hover
    onTapped: root.toggled()

    CheckBox {
        id: box
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        ticked: root.entry.ticked === true && root.entry.available === true
        active: root.entry.available === true
    }
    KvText {
        id: number
        anchors.left: box.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        font.family: KvType.mono.font.family
        size: 12
        color: KvTheme.colors.textMuted
        text: root.entry.number || ""
    }
    KvText {
        anchors.left: number.right
        anchors.leftMargin: 6
        anchors.right: side.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        style: KvType.body
        elide: Text.ElideRight
        maximumLineCount: 1
        text: root.entry.title || ""
    }
    KvText {
        id: side
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        font.family: KvType.mono.font.family
        size: 12
        color: KvTheme.colors.textMuted
        text: root.entry.side || ""
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: KvTheme.colors.divider }
}
