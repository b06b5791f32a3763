// The options dialog of a tool: the files it takes (pending ones first), the tool's option rows
// and "Add to the list", which adds them all in one request. Closes after a successful addition,
// on Cancel, on its close button and on Esc (a press beside it keeps it); a failure keeps it open
// with its files and options.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.ToolsStyle
import Kestova.Convert

ToolLayer {
    id: root
    property ConvertScreenModel model
    property var texts
    readonly property var options: model ? model.options : null
    open: options !== null
    // The files gathered and the times set are not thrown away by a press beside the dialog.
    closesOnOutsidePress: false
    onDismissed: model.closeOptions()

    readonly property color fg: !options ? KvTheme.accent : options.category === 1 ? "#8FB3D9" : options.category === 2 ? "#E8B04B" : KvTheme.accent
    readonly property color bg: !options ? "#1F3A3C" : options.category === 1 ? "#242424" : options.category === 2 ? "#2B2616" : "#1F3A3C"

    Rectangle {
        objectName: "optionsDialog"
        anchors.centerIn: parent
        width: Math.min(560, parent.width - 32)
        // As tall as its content, at most 680.
        height: Math.min(680, parent.height - 32, 24 + head.height + 16 + body.implicitHeight + 16 + buttons.height + 24)
        radius: 18
        color: "#1E1F22"
        border.color: "#3A3B40"
        MouseArea { anchors.fill: parent }

        // Header
        Item {
            id: head
            x: 24
            y: 24
            width: parent.width - 48
            height: Math.max(36, titles.implicitHeight)
            Rectangle {
                id: badge
                width: Math.max(52, 36)
                height: 36
                radius: 10
                color: root.bg
                KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(root.options ? root.options.icon : 0); size: 20; color: root.fg }
            }
            Column {
                id: titles
                anchors.left: badge.right
                anchors.leftMargin: 12
                anchors.right: close.left
                anchors.rightMargin: 12
                TkText { width: parent.width; tk: Tk.text(16, { weight: 600 }); text: root.options ? root.options.title : "" }
                TkText { width: parent.width; tk: Tk.text(12.5, { c: "#B4B6BB" }); text: root.options ? root.options.help : ""; wrapMode: Text.WordWrap }
            }
            Pressable {
                id: close
                objectName: "optionsClose"
                anchors.right: parent.right
                width: 32
                height: 32
                radius: 16
                hoverColor: "#26282B"
                tooltip: root.texts.cvClose
                semanticLabel: root.texts.cvClose
                onTapped: root.model.closeOptions()
                KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(0xE4F6); size: 16; color: "#B4B6BB" }
            }
        }

        Flickable {
            anchors { left: parent.left; right: parent.right; top: head.bottom; topMargin: 16; bottom: buttons.top; bottomMargin: 16 }
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: body
                x: 24
                width: parent.width - 48
                spacing: 0

                // Files
                Rectangle {
                    width: parent.width
                    height: fileColumn.implicitHeight + 16
                    radius: 10
                    color: "#18191B"
                    border.color: "#333438"
                    Column {
                        id: fileColumn
                        x: 8
                        y: 8
                        width: parent.width - 16
                        TkText {
                            visible: root.options !== null && root.options.files.length === 0
                            width: parent.width
                            height: 44
                            verticalAlignment: Text.AlignVCenter
                            horizontalAlignment: Text.AlignHCenter
                            tk: Tk.text(12.5, { c: "#8A8D93" })
                            text: root.texts.cvNoFiles
                        }
                        Repeater {
                            model: root.options ? root.options.files : []
                            Item {
                                required property var modelData
                                required property int index
                                width: fileColumn.width
                                height: 44
                                KvIcon { id: fileIcon; x: 6; anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(root.options.category === 1 ? 0xE33C : root.options.category === 2 ? 0xE2CA : 0xE792); size: 16; color: root.fg }
                                TkText {
                                    anchors.left: fileIcon.right
                                    anchors.leftMargin: 10
                                    anchors.right: size.left
                                    anchors.rightMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    tk: Tk.text(12.5)
                                    text: parent.modelData.name
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                TkText { id: size; anchors.right: remove.left; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter; tk: Tk.text(12, { c: "#8A8D93" }); text: parent.modelData.size }
                                Pressable {
                                    id: remove
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 28
                                    height: 28
                                    radius: 14
                                    hoverColor: "#26282B"
                                    tooltip: root.texts.cvRemove
                                    semanticLabel: root.texts.cvRemove
                                    onTapped: root.options.removeFile(parent.index)
                                    KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(0xE4F6); size: 13; color: "#B4B6BB" }
                                }
                            }
                        }
                        Item { width: 1; height: 6 }
                        Row {
                            spacing: 8
                            ToolButton { label: root.texts.cvAddFiles; icon: KvIcons.regular(0xE3D4); onTapped: root.options.pickFiles() }
                            ToolButton { label: root.texts.cvAddFolder; icon: KvIcons.regular(0xE258); onTapped: root.options.pickFolder() }
                        }
                    }
                }
                Item { width: 1; height: 8 }

                Repeater {
                    model: root.options ? root.options.rows : []
                    OptionRow {
                        required property string modelData
                        width: body.width
                        kind: modelData
                        options: root.options
                        texts: root.texts
                        outDir: root.model.outDir
                        visible: !(modelData === "size" && !root.options.bySize) && !(modelData === "cquality" && root.options.bySize)
                    }
                }
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            spacing: 8
            ToolButton { label: root.texts.cvCancel; onTapped: root.model.closeOptions() }
            ToolButton {
                objectName: "optionsAdd"
                primary: true
                label: root.options ? root.options.addText : ""
                icon: KvIcons.regular(0xE3D4)
                actionable: root.options !== null && root.options.canAdd
                onTapped: root.options.add()
            }
        }
    }
}
