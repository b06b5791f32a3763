// A box that opens a choice: a leading view, the label (and an optional second line), a caret.
// Without an action (`actionable: false`) it is inert but drawn the same.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.ToolsStyle

Pressable {
    id: root

    property string label
    property string sub
    property Component leading: null
    property color fill: "#242528"

    height: 32
    implicitHeight: height
    implicitWidth: 6 + (lead.item ? lead.item.implicitWidth + 9 : 0) + Math.max(labelLine.implicitWidth, subLine.visible ? subLine.implicitWidth : 0) + 6 + 13 + 8
    radius: 5
    hoverColor: "transparent"
    pressScale: 0.97
    selected: false
    semanticLabel: label

    Rectangle {
        anchors.fill: parent
        z: -3
        radius: 5
        color: root.fill
        border.width: 1
        border.color: "#333438"
    }

    Loader {
        id: lead
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: root.leading
    }

    Column {
        id: texts
        anchors.left: lead.item ? lead.right : parent.left
        anchors.leftMargin: lead.item ? 9 : 6
        anchors.right: caret.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        TkText {
            id: labelLine
            objectName: "tkSelectLabel"
            width: parent.width
            tk: Tk.text(12.5, { weight: 500 })
            text: root.label
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        TkText {
            id: subLine
            objectName: "tkSelectSub"
            visible: root.sub !== ""
            width: parent.width
            tk: Tk.text(11.5, { c: "#8A8D93" })
            text: root.sub
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    KvIcon {
        id: caret
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        icon: KvIcons.regular(0xE136)
        size: 13
        color: "#62656B"
    }
}
