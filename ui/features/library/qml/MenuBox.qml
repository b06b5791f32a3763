// A small popup menu of entries {act, label, hint, style} ("accent", "danger", "divider").
// Escape hides it and tells `dismissed`, so its owner can give the focus back.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views

Rectangle {
    id: menu
    property var entries: []
    signal chosen(string act)
    signal dismissed()
    objectName: "contextMenu"
    visible: false
    width: 250
    implicitHeight: column.implicitHeight + 12
    height: implicitHeight
    radius: 12
    color: KvTheme.colors.surfaceRaised
    border.color: KvTheme.colors.popupBorder
    z: 100
    Keys.onEscapePressed: { visible = false; dismissed() }

    Column {
        id: column
        x: 6; y: 6
        width: parent.width - 12
        Repeater {
            model: menu.entries
            Item {
                required property var modelData
                width: column.width
                height: modelData.style === "divider" ? 9 : 34
                Rectangle {
                    visible: parent.modelData.style === "divider"
                    anchors.centerIn: parent
                    width: parent.width - 8; height: 1
                    color: KvTheme.colors.divider
                }
                Pressable {
                    visible: parent.modelData.style !== "divider"
                    objectName: "menu:" + parent.modelData.act
                    anchors.fill: parent
                    radius: 8
                    hoverColor: KvTheme.colors.hover
                    semanticLabel: parent.modelData.label
                    onTapped: menu.chosen(parent.modelData.act)
                    KvText {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        style: KvType.body
                        color: parent.parent.modelData.style === "accent" ? KvTheme.colors.accent
                             : parent.parent.modelData.style === "danger" ? KvTheme.colors.danger : KvTheme.colors.text
                        text: parent.parent.modelData.label
                    }
                    KvText {
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        style: KvType.mono
                        size: 11
                        color: KvTheme.colors.textFaint
                        text: parent.parent.modelData.hint || ""
                    }
                }
            }
        }
    }
}
