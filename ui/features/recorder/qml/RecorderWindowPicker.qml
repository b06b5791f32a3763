// The modal list of windows to film, laid over the whole window: a title per row with its size,
// "No window to film." when there is none, and Cancel.
import QtQuick
import Kestova.Design
import Kestova.Views
import Kestova.Controls
import Kestova.L10n
import Kestova.ToolsStyle

Item {
    id: picker
    signal chosen(string title)
    readonly property var t: L10n.texts
    property var windows: []
    visible: false
    z: 100

    function openWith(list) {
        windows = list
        const top = picker.Window.window ? picker.Window.window.contentItem : null
        if (top) parent = top
        anchors.fill = parent
        visible = true
    }
    function close() { visible = false }

    Rectangle { anchors.fill: parent; color: KvTheme.colors.scrim; MouseArea { anchors.fill: parent; onClicked: picker.close() } }
    Rectangle {
        objectName: "recorderWindowPicker"
        width: 480
        height: Math.min(parent.height - 80, list.contentHeight + 110)
        anchors.centerIn: parent
        radius: 12
        color: "#1F2023"
        border.color: "#333438"
        MouseArea { anchors.fill: parent }
        TkText { x: 20; y: 16; tk: Tk.text(15, { weight: 600 }); text: picker.t.recChooseWindow }
        TkText {
            visible: picker.windows.length === 0
            x: 20; y: 52
            tk: Tk.text(12.5, { c: "#8A8D93" })
            text: picker.t.recNoWindow
        }
        ListView {
            id: list
            x: 12; y: 48
            width: parent.width - 24
            height: parent.height - 48 - 56
            clip: true
            model: picker.windows
            delegate: Pressable {
                id: item
                required property var modelData
                width: list.width
                height: 40
                radius: 6
                hoverColor: "#2B2D31"
                semanticLabel: modelData.title
                onTapped: {
                    picker.close()
                    picker.chosen(modelData.title)
                }
                KvIcon { x: 8; anchors.verticalCenter: parent.verticalCenter; icon: 0xE5DA; size: 16; color: "#B4B6BB" }
                TkText {
                    x: 34; anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 34 - size.width - 20
                    tk: Tk.text(13)
                    elide: Text.ElideRight
                    text: item.modelData.title
                }
                KvText {
                    id: size
                    anchors.right: parent.right; anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    style: KvType.mono; size: 12; color: "#8A8D93"
                    text: item.modelData.size
                }
            }
        }
        TkButton {
            anchors.right: parent.right; anchors.rightMargin: 16
            anchors.bottom: parent.bottom; anchors.bottomMargin: 14
            label: picker.t.recCancel
            onTapped: picker.close()
        }
    }
}
