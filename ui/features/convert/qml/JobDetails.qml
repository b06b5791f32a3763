// The side panel: the selected job's source facts, its output (a select box when it has a pick)
// and, once done, the produced file with "Open the folder"; a failed job's error.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.ToolsStyle
import Kestova.Convert

Rectangle {
    id: panel
    property ConvertScreenModel model
    property var texts
    readonly property var job: model ? model.jobDetails : ({})
    readonly property bool has: job.id !== undefined
    signal chooseOutput(string jobId, Item item)

    color: "#1E1F22"
    Rectangle { width: 1; height: parent.height; color: "#2A2B2E" }

    TkText {
        visible: !panel.has
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        tk: Tk.text(12.5, { c: "#B4B6BB" })
        text: panel.texts.cvSelectHint
    }

    Item {
        id: top
        visible: panel.has
        x: 1
        width: parent.width - 1
        height: 52
        TkText {
            objectName: "jobDetailsName"
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            tk: Tk.text(13, { weight: 600 })
            text: panel.has ? panel.job.name : ""
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#2A2B2E" }
    }

    Flickable {
        visible: panel.has
        anchors { left: parent.left; leftMargin: 1; right: parent.right; top: top.bottom; bottom: parent.bottom }
        contentHeight: details.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: details
            x: 16
            y: 16
            width: parent.width - 32
            Rectangle {
                width: parent.width
                height: width * 9 / 16
                radius: 5
                color: "#242528"
                border.color: "#333438"
                TkFormatIcon {
                    anchors.centerIn: parent
                    large: true
                    ext: panel.has ? panel.job.inputExt : ""
                    kind: panel.has ? panel.job.inputKind : 0
                }
            }
            Item { width: 1; height: 18 }
            TkText { tk: Tk.text(11.5, { c: "#8A8D93", weight: 600 }); text: panel.texts.cvSource }
            Item { width: 1; height: 9 }
            Repeater {
                model: panel.has ? panel.job.source : []
                Row {
                    required property var modelData
                    width: details.width
                    height: value.implicitHeight + 7
                    TkText { width: 88; tk: Tk.text(12.5, { c: "#B4B6BB" }); text: parent.modelData.label }
                    TkText { id: value; width: parent.width - 88; tk: Tk.text(12.5); text: parent.modelData.value; elide: Text.ElideRight }
                }
            }
            Item { width: 1; height: 12 }
            TkText { tk: Tk.text(11.5, { c: "#8A8D93", weight: 600 }); text: panel.texts.cvOutput }
            Item { width: 1; height: 9 }
            Column {
                visible: panel.has && !panel.job.hasPick
                width: parent.width
                spacing: 7
                Row {
                    TkText { width: 88; tk: Tk.text(12.5, { c: "#B4B6BB" }); text: panel.texts.cvFormat }
                    TkText { tk: Tk.text(12.5); text: panel.has ? panel.job.outFormat : "" }
                }
                TkText {
                    visible: panel.has && panel.job.toolLine !== ""
                    width: parent.width
                    tk: Tk.text(12.5, { c: "#B4B6BB" })
                    text: panel.has ? panel.job.toolLine : ""
                    elide: Text.ElideRight
                }
            }
            TkSelectBox {
                id: outputBox
                objectName: "jobDetailsOutput"
                visible: panel.has && panel.job.hasPick === true
                width: parent.width
                height: 44
                fill: "#18191B"
                label: panel.has && panel.job.hasPick ? panel.job.pickTitle : ""
                sub: panel.has && panel.job.hasPick ? panel.job.pickSub : ""
                actionable: panel.has && panel.job.editable === true
                leading: Component {
                    TkFormatIcon {
                        ext: panel.job.pickFormat || ""
                        kind: panel.job.pickKind || 0
                    }
                }
                onTapped: panel.chooseOutput(panel.job.id, outputBox)
            }
            Column {
                visible: panel.has && panel.job.done === true
                width: parent.width
                Item { width: 1; height: 16 }
                TkText { tk: Tk.text(11.5, { c: "#8A8D93", weight: 600 }); text: panel.texts.cvResult }
                Item { width: 1; height: 9 }
                TkText {
                    width: parent.width
                    tk: Tk.text(12.5)
                    text: panel.has ? panel.job.resultName : ""
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Item { width: 1; height: 10 }
                TkButton {
                    objectName: "openFolderButton"
                    height: 30
                    label: panel.texts.cvOpenFolder
                    icon: KvIcons.regular(0xE256)
                    onTapped: panel.model.revealOutput()
                }
            }
            Column {
                visible: panel.has && panel.job.error !== ""
                width: parent.width
                Item { width: 1; height: 16 }
                TkText {
                    width: parent.width
                    tk: Tk.text(12, { c: "#F07070" })
                    text: panel.has ? panel.job.error : ""
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
