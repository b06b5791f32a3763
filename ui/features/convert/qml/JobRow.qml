// One job of the table: thumbnail, name and meta line, duration and size (wide), output cell and
// status. The row's values come from the jobs model's roles.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.ToolsStyle

Pressable {
    id: row
    required property string jobId
    required property string name
    required property string meta
    required property string durationText
    required property string sizeText
    required property int thumbKind
    required property bool showBadge
    required property string outFormat
    required property int outKind
    required property string outTitle
    required property string outDetail
    required property bool editable
    required property string jobState
    required property string stateText
    required property real progress
    required property string progressText
    required property string doneText
    required property string error
    required property bool selected
    required property string label
    property bool wide: true
    property var texts
    signal picked()
    signal outputAsked(Item item)

    height: 64
    hoverColor: "#1F2124"
    pressScale: 0.97
    semanticLabel: label
    onTapped: row.picked()

    Rectangle {
        anchors.fill: parent
        z: -3
        color: row.selected ? Qt.rgba(KvTheme.accent.r, KvTheme.accent.g, KvTheme.accent.b, 0.09) : "transparent"
        Rectangle { visible: row.selected; width: 2; height: parent.height; color: Tk.accent }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#2A2B2E" }
    }

    Row {
        x: 16
        width: parent.width - 32
        height: parent.height

        // Thumbnail
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 88
            height: 50
            radius: 3
            color: "#242528"
            KvIcon {
                anchors.centerIn: parent
                icon: KvIcons.regular(row.thumbKind === 1 ? 0xE33C : row.thumbKind === 2 ? 0xE2CA : 0xE792)
                size: 20
                color: "#8A8D93"
            }
            Rectangle {
                visible: row.showBadge
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 3
                width: badge.implicitWidth + 6
                height: badge.implicitHeight + 2
                radius: 2
                color: "#B3000000"
                TkText { id: badge; anchors.centerIn: parent; tk: Tk.text(10, { c: "#D9DADD" }); text: row.durationText }
            }
        }
        Item { width: 12; height: 1 }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 100 - (row.wide ? 64 + 12 + 72 : 0) - 16 - 214 - 12 - 150
            spacing: 4
            TkText {
                width: parent.width
                tk: Tk.text(13, { weight: 600 })
                text: row.name
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            TkText {
                width: parent.width
                tk: Tk.text(12, { c: "#B4B6BB" })
                text: row.meta
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        TkText {
            visible: row.wide
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            horizontalAlignment: Text.AlignRight
            tk: Tk.text(12.5, { c: "#B4B6BB" })
            text: row.durationText
        }
        Item { visible: row.wide; width: 12; height: 1 }
        TkText {
            visible: row.wide
            anchors.verticalCenter: parent.verticalCenter
            width: 72
            horizontalAlignment: Text.AlignRight
            tk: Tk.text(12.5, { c: "#B4B6BB" })
            text: row.sizeText
        }
        Item { width: 16; height: 1 }

        // Output cell
        Pressable {
            id: cell
            objectName: "outputCell"
            anchors.verticalCenter: parent.verticalCenter
            width: 214
            height: 42
            radius: 5
            actionable: row.editable
            hoverColor: "#242528"
            tooltip: row.editable ? row.texts.cvOutput : ""
            semanticLabel: row.texts.cvOutput + " " + row.outTitle
            onTapped: row.outputAsked(cell)
            Rectangle {
                anchors.fill: parent
                z: -1
                radius: 5
                color: "transparent"
                border.width: cell.hovered && cell.active ? 1 : 0
                border.color: "#333438"
            }
            TkFormatIcon {
                id: icon
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                ext: row.outFormat
                kind: row.outKind
            }
            Column {
                anchors.left: icon.right
                anchors.leftMargin: 10
                anchors.right: caret.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                TkText {
                    width: parent.width
                    tk: Tk.text(12.5, { weight: 600 })
                    text: row.outTitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                TkText {
                    visible: row.outDetail !== ""
                    width: parent.width
                    tk: Tk.text(11.5, { c: "#B4B6BB" })
                    text: row.outDetail
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            KvIcon {
                id: caret
                visible: row.editable
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                icon: KvIcons.regular(0xE136)
                size: 13
                color: "#62656B"
            }
        }
        Item { width: 12; height: 1 }

        // Status cell
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 150
            height: 36
            Pressable {
                anchors.fill: parent
                visible: row.jobState === "failed"
                actionable: false
                tooltip: row.error
                semanticLabel: row.stateText
            }
            Column {
                visible: row.jobState === "converting"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: 6
                Item {
                    width: parent.width
                    height: convertingText.implicitHeight
                    TkText { id: convertingText; tk: Tk.text(12.5); text: row.stateText; width: parent.width - pct.implicitWidth - 4; elide: Text.ElideRight }
                    TkText { id: pct; anchors.right: parent.right; tk: Tk.text(12.5, { c: "#B4B6BB" }); text: row.progressText }
                }
                Rectangle {
                    width: parent.width
                    height: 3
                    radius: 2
                    color: "#2A2B2E"
                    Rectangle {
                        objectName: "progressFill"
                        height: parent.height
                        radius: 2
                        color: Tk.accent
                        width: parent.width * Math.max(0, Math.min(1, row.progress / 100))
                        Behavior on width { NumberAnimation { duration: 900; easing.type: Easing.Linear } }
                    }
                }
            }
            Row {
                visible: row.jobState === "done" || row.jobState === "failed"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: 6
                KvIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: row.jobState === "done" ? KvIcons.fill(0xE184) : KvIcons.regular(0xE4E2)
                    size: 15
                    color: row.jobState === "done" ? "#6BCB77" : "#F07070"
                }
                TkText {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 21
                    tk: Tk.text(12.5, { c: row.jobState === "done" ? "#6BCB77" : "#F07070" })
                    text: row.jobState === "done" ? row.doneText : row.stateText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            TkText {
                visible: row.jobState !== "converting" && row.jobState !== "done" && row.jobState !== "failed"
                anchors.verticalCenter: parent.verticalCenter
                tk: Tk.text(12.5, { c: "#B4B6BB" })
                text: row.stateText
            }
        }
    }
}
