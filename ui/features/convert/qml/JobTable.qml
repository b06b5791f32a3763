// The queue as a table: a header, one 64-pixel row per job and a drop hint at the end. From 760
// pixels of width the duration and size columns show. A row selects its job; an editable output
// cell opens the format picker (`chooseOutput` with the job and the cell).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.ToolsStyle
import Kestova.Convert

Item {
    id: table
    property ConvertScreenModel model
    property var texts
    readonly property bool wide: width >= 760
    signal chooseOutput(string jobId, Item item)

    // Header
    Item {
        id: header
        width: parent.width
        height: 32
        Row {
            x: 16
            width: parent.width - 32
            height: parent.height
            Item { width: 100; height: 1 }
            TkText {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 100 - (table.wide ? 64 + 12 + 72 : 0) - 16 - 214 - 12 - 150
                tk: Tk.text(11.5, { c: "#8A8D93" })
                text: table.texts.cvName
            }
            TkText {
                visible: table.wide
                anchors.verticalCenter: parent.verticalCenter
                width: 64
                horizontalAlignment: Text.AlignRight
                tk: Tk.text(11.5, { c: "#8A8D93" })
                text: table.texts.cvDuration
            }
            Item { visible: table.wide; width: 12; height: 1 }
            TkText {
                visible: table.wide
                anchors.verticalCenter: parent.verticalCenter
                width: 72
                horizontalAlignment: Text.AlignRight
                tk: Tk.text(11.5, { c: "#8A8D93" })
                text: table.texts.cvSize
            }
            Item { width: 16; height: 1 }
            TkText {
                anchors.verticalCenter: parent.verticalCenter
                width: 214
                tk: Tk.text(11.5, { c: "#8A8D93" })
                text: table.texts.cvOutput
            }
            Item { width: 12; height: 1 }
            TkText {
                anchors.verticalCenter: parent.verticalCenter
                width: 150
                tk: Tk.text(11.5, { c: "#8A8D93" })
                text: table.texts.cvStatus
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#2A2B2E" }
    }

    ListView {
        id: list
        objectName: "jobList"
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: table.model ? table.model.jobs : null
        reuseItems: true
        delegate: JobRow {
            width: list.width
            wide: table.wide
            texts: table.texts
            onPicked: table.model.select(jobId)
            onOutputAsked: (item) => table.chooseOutput(jobId, item)
        }
        footer: Item {
            width: list.width
            height: 68
            Rectangle {
                anchors.fill: parent
                anchors.margins: 14
                radius: 6
                color: "transparent"
                border.color: "#333438"
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    KvIcon { icon: KvIcons.regular(0xE61E); size: 16; color: "#8A8D93"; anchors.verticalCenter: parent.verticalCenter }
                    TkText {
                        anchors.verticalCenter: parent.verticalCenter
                        tk: Tk.text(12.5, { c: "#8A8D93" })
                        text: table.texts.cvDropHere
                    }
                }
            }
        }
    }
}
