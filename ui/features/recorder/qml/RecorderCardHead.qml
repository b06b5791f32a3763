// The head of a source card: its icon, the selection dot and the title.
import QtQuick
import Kestova.Design
import Kestova.ToolsStyle

Row {
    id: head
    property int icon: 0
    property string title
    property bool selected: false
    spacing: 8
    Rectangle {
        width: 18; height: 18; radius: 9
        anchors.verticalCenter: parent.verticalCenter
        color: "transparent"
        border.width: 1.5
        border.color: head.selected ? KvTheme.accent : "#55585E"
        Rectangle { visible: head.selected; anchors.centerIn: parent; width: 8; height: 8; radius: 4; color: KvTheme.accent }
    }
    KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: head.icon; size: 18; color: head.selected ? KvTheme.accent : "#B4B6BB" }
    TkText { anchors.verticalCenter: parent.verticalCenter; tk: Tk.text(14, { weight: 600 }); text: head.title }
}
