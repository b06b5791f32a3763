// The tools' check box: a 15 px box and its label. It keeps no state: activation emits
// `toggled(!value)` and the owner passes the new `value` back.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.ToolsStyle

Pressable {
    id: root

    property string label
    property bool value: false
    signal toggled(bool value)

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(15, labelText.implicitHeight)
    width: implicitWidth
    height: implicitHeight
    radius: 999
    hoverColor: "transparent"
    pressScale: 0.97
    semanticLabel: label
    selected: value
    onTapped: root.toggled(!root.value)

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Rectangle {
            objectName: "tkCheckBox"
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            radius: 3
            color: root.value ? Tk.accent : "transparent"
            border.width: 1
            border.color: root.value ? Tk.accent : "#404146"
            KvIcon {
                objectName: "tkCheckTick"
                visible: root.value
                anchors.centerIn: parent
                icon: KvIcons.regular(0xE182)
                size: 11
                color: Tk.onAccent
            }
        }
        TkText {
            id: labelText
            anchors.verticalCenter: parent.verticalCenter
            tk: Tk.text(12.5, { c: "#B4B6BB" })
            text: root.label
        }
    }
}
