// "/get/convert": the conversion queue. Files come from the file dialog, a folder, the window's
// drop channel or another screen; in plain mode each joins the queue with its kind's output, in
// tool mode the tool's options dialog opens first. The table shows every job, the side panel the
// selected one (from 1000 px of width), the footer the outputs, folder, options and the run.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.ToolsStyle
import Kestova.Convert

Item {
    id: screen
    objectName: "convertScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts
    readonly property ConvertScreenModel model: convert

    ConvertScreenModel {
        id: convert
        view: screen
        onShutdownScheduled: shutdownDialog.open = true
    }

    Rectangle { anchors.fill: parent; color: "#18191B" }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: footer.top }
        readonly property bool showJobDetails: width >= 1000

        Item {
            id: main
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
            width: body.showJobDetails ? body.width - 300 : body.width

            Column {
                id: head
                width: parent.width

                // Toolbar
                Item {
                    width: parent.width
                    height: 52
                    Row {
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        TkButton {
                            objectName: "addFilesButton"
                            height: 30
                            label: screen.t.cvAddFiles
                            icon: KvIcons.regular(0xE3D4)
                            actionable: convert.available
                            onTapped: convert.pickFiles()
                        }
                        TkButton {
                            objectName: "addFolderButton"
                            height: 30
                            ghost: true
                            label: screen.t.cvAddFolder
                            icon: KvIcons.regular(0xE258)
                            actionable: convert.available
                            onTapped: convert.pickFolder()
                        }
                        Rectangle { width: 1; height: 20; color: "#333438"; anchors.verticalCenter: parent.verticalCenter }
                        TkButton {
                            objectName: "removeButton"
                            height: 30
                            ghost: true
                            label: screen.t.cvRemove
                            icon: KvIcons.regular(0xE32C)
                            actionable: convert.hasSelection
                            onTapped: {
                                if (convert.removeNeedsConfirm()) removeDialog.open = true
                                else convert.removeSelected()
                            }
                        }
                        TkButton {
                            objectName: "clearButton"
                            height: 30
                            ghost: true
                            label: screen.t.cvClear
                            icon: KvIcons.regular(0xEC54)
                            actionable: !convert.empty
                            onTapped: convert.clear()
                        }
                    }
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#2A2B2E" }
                }

                // Tool strip
                Rectangle {
                    visible: convert.toolMode
                    width: parent.width
                    height: visible ? 44 : 0
                    color: "#1E1F22"
                    Row {
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        KvIcon { icon: KvIcons.regular(convert.toolIcon); size: 18; color: Tk.accent; anchors.verticalCenter: parent.verticalCenter }
                        TkText {
                            anchors.verticalCenter: parent.verticalCenter
                            tk: Tk.text(13, { weight: 600 })
                            text: convert.toolLabel
                        }
                        TkText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, parent.width - x - (switches.visible ? switches.width + 10 : 0))
                            tk: Tk.text(12.5, { c: "#B4B6BB" })
                            text: convert.toolHelp
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Row {
                            id: switches
                            visible: convert.toolSwitches
                            spacing: 4
                            anchors.verticalCenter: parent.verticalCenter
                            TkButton {
                                height: 28
                                label: screen.t.cvVideo
                                ghost: convert.toolCategory !== 0
                                onTapped: convert.setToolCategory(0)
                            }
                            TkButton {
                                height: 28
                                label: screen.t.cvAudio
                                ghost: convert.toolCategory !== 1
                                onTapped: convert.setToolCategory(1)
                            }
                        }
                    }
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#2A2B2E" }
                }

                // Without the media tools
                Item {
                    visible: !convert.available
                    width: parent.width
                    height: visible ? warning.implicitHeight + 16 : 0
                    TkText {
                        id: warning
                        objectName: "notInstalledLine"
                        x: 16
                        y: 8
                        width: parent.width - 32
                        tk: Tk.text(12.5, { c: "#E2B358" })
                        text: screen.t.cvNotInstalled
                        wrapMode: Text.WordWrap
                    }
                }
            }

            // The list is empty
            Item {
                objectName: "convertEmpty"
                visible: convert.empty
                anchors { left: parent.left; right: parent.right; top: head.bottom; bottom: parent.bottom }
                Column {
                    anchors.centerIn: parent
                    width: Math.min(380, parent.width - 32)
                    spacing: 10
                    KvIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        icon: KvIcons.regular(convert.toolMode ? convert.toolIcon : 0xE094)
                        size: 34
                        color: "#8A8D93"
                    }
                    TkText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        tk: Tk.text(15, { weight: 600 })
                        text: screen.t.cvEmpty
                    }
                    TkText {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        tk: Tk.text(12.5, { c: "#B4B6BB", height: 1.3 })
                        text: convert.toolMode ? screen.t.cvEmptyToolHint : screen.t.cvEmptyHint
                    }
                    Item { width: 1; height: 4 }
                    TkButton {
                        anchors.horizontalCenter: parent.horizontalCenter
                        height: 34
                        primary: true
                        label: screen.t.cvAddFiles
                        icon: KvIcons.regular(0xE3D4)
                        actionable: convert.available
                        onTapped: convert.pickFiles()
                    }
                }
            }

            JobTable {
                visible: !convert.empty
                anchors { left: parent.left; right: parent.right; top: head.bottom; bottom: parent.bottom }
                model: convert
                texts: screen.t
                onChooseOutput: (jobId, item) => screen.openPicker(jobId, item)
            }
        }

        JobDetails {
            visible: body.showJobDetails
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
            width: 300
            model: convert
            texts: screen.t
            onChooseOutput: (jobId, item) => screen.openPicker(jobId, item)
        }
    }

    ConvertFooter {
        id: footer
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        model: convert
        texts: screen.t
        onChooseAll: (item) => screen.openPicker("", item)
    }

    function openPicker(jobId, item) {
        if (!item) return
        const p = item.mapToItem(screen, 0, 0)
        convert.chooseOutput(jobId, Qt.rect(p.x, p.y, item.width, item.height), screen.width, screen.height)
    }

    ConvertPicker {
        id: pickerPanel
        model: convert
        texts: screen.t
        host: screen
    }

    ConvertOptionsDialog {
        model: convert
        texts: screen.t
    }

    // Confirmation before a converting job is removed.
    ToolLayer {
        id: removeDialog
        onDismissed: open = false
        ToolDialog {
            title: ""
            message: convert.removeQuestion
            Row {
                spacing: 8
                TkButton { height: 36; label: screen.t.cvCancel; onTapped: removeDialog.open = false }
                TkButton {
                    objectName: "confirmRemoveButton"
                    height: 36
                    danger: true
                    label: screen.t.cvRemove
                    onTapped: { removeDialog.open = false; convert.removeSelected() }
                }
            }
        }
    }

    // After the end-of-run shutdown was scheduled.
    ToolLayer {
        id: shutdownDialog
        onDismissed: open = false
        ToolDialog {
            title: screen.t.cvShutdownTitle
            message: screen.t.cvShutdownText
            TkButton {
                objectName: "cancelShutdownButton"
                height: 36
                primary: true
                label: screen.t.cvCancelShutdown
                onTapped: { convert.cancelShutdown(); shutdownDialog.open = false }
            }
        }
    }
}
