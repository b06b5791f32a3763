// One settings row: the label over its description, the control at the end.
import QtQuick
import Kestova.Design
import Kestova.Views

Item {
    id: row
    property string label
    property string description
    property var colors: KvTheme.colors  // the tools workspace hands in its dark set
    default property alias trailing: slot.children
    width: parent ? parent.width : 600
    height: Math.max(texts.height + 28, slot.childrenRect.height + 20, 56)

    Column {
        id: texts
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - 36 - slot.width - 16
        spacing: 3
        KvText { width: parent.width; wrapMode: Text.Wrap; style: KvType.labelStrong; color: row.colors.text; text: row.label }
        KvText {
            visible: row.description !== ""
            width: parent.width
            wrapMode: Text.Wrap
            style: KvType.caption
            size: 12.5
            color: row.colors.textMuted
            text: row.description
        }
    }
    Item {
        id: slot
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
