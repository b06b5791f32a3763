// The queue's bar: the output of all files (plain mode), the output folder, the run options, the
// summary with the elapsed time, and Convert or Stop. Labels show from 1150 pixels of width.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.ToolsStyle
import Kestova.Convert

Rectangle {
    id: footer
    property ConvertScreenModel model
    property var texts
    readonly property bool wide: width >= 1150
    signal chooseAll(Item item)

    height: 60
    color: "#131416"
    Rectangle { width: parent.width; height: 1; color: "#2A2B2E" }

    Row {
        id: left
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        TkText {
            visible: footer.wide && !footer.model.toolMode
            anchors.verticalCenter: parent.verticalCenter
            tk: Tk.text(12.5, { c: "#B4B6BB" })
            text: footer.texts.cvConvertAllTo
        }
        TkSelectBox {
            id: allBox
            objectName: "convertAllBox"
            visible: !footer.model.toolMode
            anchors.verticalCenter: parent.verticalCenter
            width: 210
            height: 32
            label: footer.model.allTitle
            semanticLabel: footer.texts.cvConvertAllTo + " " + footer.model.allTitle
            actionable: footer.model.available
            leading: Component { TkFormatIcon { ext: footer.model.allFormat; kind: footer.model.allKind } }
            onTapped: footer.chooseAll(allBox)
        }
        TkText {
            visible: footer.wide
            anchors.verticalCenter: parent.verticalCenter
            tk: Tk.text(12.5, { c: "#B4B6BB" })
            text: footer.texts.cvFolder
        }
        Rectangle {
            id: folderBox
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(300, folderRow.implicitWidth + 16)
            height: 32
            radius: 5
            color: "#242528"
            border.color: "#333438"
            Pressable {
                anchors.fill: parent
                actionable: false
                tooltip: footer.model.outDir
                semanticLabel: footer.model.outDir
            }
            Row {
                id: folderRow
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                KvIcon { icon: KvIcons.regular(0xE24A); size: 15; color: "#B4B6BB"; anchors.verticalCenter: parent.verticalCenter }
                TkText {
                    objectName: "folderText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 300 - 16 - 21 - 6 - change.implicitWidth - 6)
                    tk: Tk.text(12.5)
                    text: footer.model.folderText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                Pressable {
                    id: change
                    objectName: "changeDirLink"
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: changeText.implicitWidth
                    width: implicitWidth
                    height: 22
                    semanticLabel: footer.texts.cvChange
                    onTapped: footer.model.changeDir()
                    TkText { id: changeText; anchors.verticalCenter: parent.verticalCenter; tk: Tk.text(12.5, { c: KvTheme.accent, weight: 600 }); text: footer.texts.cvChange }
                }
            }
        }
        TkButton {
            id: optionsButton
            objectName: "optionsButton"
            anchors.verticalCenter: parent.verticalCenter
            height: 32
            ghost: true
            icon: KvIcons.regular(0xE434)
            label: footer.wide ? footer.texts.cvOptions : ""
            tooltip: footer.texts.cvOptions
            semanticLabel: footer.texts.cvOptions
            onTapped: menu.open = true
        }
    }

    TkText {
        objectName: "summaryText"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: left.right
        anchors.leftMargin: 12
        anchors.right: runButton.left
        anchors.rightMargin: 12
        horizontalAlignment: Text.AlignRight
        tk: Tk.text(12.5, { c: "#B4B6BB" })
        text: footer.model.summary
        elide: Text.ElideLeft
        maximumLineCount: 1
    }

    TkButton {
        id: runButton
        objectName: footer.model.running ? "stopButton" : "convertButton"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        height: 36
        primary: !footer.model.running
        danger: footer.model.running
        icon: footer.model.running ? KvIcons.fill(0xE46C) : KvIcons.fill(0xE3D0)
        label: footer.model.running ? footer.texts.cvStop : footer.texts.cvConvert
        actionable: footer.model.running || (footer.model.available && footer.model.hasWork)
        onTapped: footer.model.running ? footer.model.stop() : footer.model.start()
    }

    OverlayPopup {
        id: menu
        anchorItem: optionsButton
        popupWidth: 260
        colors: KvTheme.toolsDarkColors
        onDismissed: open = false
        Column {
            width: parent.width
            Repeater {
                model: [
                    { value: "multi", label: footer.texts.cvMulti, on: footer.model.multi },
                    { value: "shutdown", label: footer.texts.cvShutdown, on: footer.model.shutdown },
                    { value: "notify", label: footer.texts.cvNotify, on: footer.model.notify }
                ]
                Pressable {
                    required property var modelData
                    objectName: "option_" + modelData.value
                    width: parent.width
                    height: 48
                    hoverColor: "#26282B"
                    semanticLabel: modelData.label
                    selected: modelData.on
                    onTapped: { footer.model.toggleOption(modelData.value); menu.open = false }
                    KvIcon {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        visible: parent.modelData.on
                        icon: KvIcons.regular(0xE182)
                        size: 16
                        color: Tk.accent
                    }
                    TkText {
                        x: 40
                        anchors.verticalCenter: parent.verticalCenter
                        tk: Tk.text(13)
                        text: parent.modelData.label
                    }
                }
            }
        }
    }
}
