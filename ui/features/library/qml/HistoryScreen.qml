// "/listen/history": what was played on this device, newest first and grouped by day, each line
// with the position where playback stopped. HistoryModel decides.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Covers
import Kestova.L10n
import Kestova.Views
import Kestova.Library

Item {
    id: screen
    objectName: "historyScreen"
    property var params: ({})
    property var fixed: ({})
    property string location

    readonly property bool compact: width < 720
    readonly property real side: compact ? 16 : 32
    readonly property var t: L10n.texts

    HistoryModel { id: vm; host: screen }

    Item {
        id: head
        x: screen.side
        y: 24
        width: screen.width - 2 * screen.side
        height: Math.max(titles.implicitHeight, tools.height)
        Column {
            id: titles
            width: parent.width - tools.width - 16
            spacing: 2
            KvText { style: KvType.display; text: screen.t.historyTitle }
            KvText { width: parent.width; style: KvType.bodySm; color: KvTheme.colors.textMuted; elide: Text.ElideRight; text: screen.t.historySubtitle }
        }
        Row {
            id: tools
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Rectangle {
                height: 36
                width: segments.implicitWidth + 8
                radius: 18
                color: KvTheme.colors.surface
                border.width: 1
                border.color: KvTheme.colors.border
                Row {
                    id: segments
                    anchors.centerIn: parent
                    Repeater {
                        model: [
                            { key: "", label: screen.t.historyAll },
                            { key: "music", label: screen.t.historyMusic },
                            { key: "cinema", label: screen.t.historyCinema },
                            { key: "focus", label: screen.t.historyFocus }
                        ]
                        Pressable {
                            id: seg
                            required property var modelData
                            readonly property bool on: vm.filter === modelData.key
                            objectName: "historyFilter_" + (modelData.key || "all")
                            width: segText.implicitWidth + 24
                            height: 28
                            radius: 14
                            selected: on
                            semanticLabel: modelData.label
                            actionable: !on
                            onTapped: vm.filter = modelData.key
                            Rectangle { anchors.fill: parent; radius: 14; color: seg.on ? KvTheme.colors.accentSoft : "transparent" }
                            KvText { id: segText; anchors.centerIn: parent; style: KvType.label; color: seg.on ? KvTheme.colors.accentText : KvTheme.colors.textSecondary; text: seg.modelData.label }
                        }
                    }
                }
            }
            PillButton {
                objectName: "historyClear"
                label: screen.t.historyClear
                filled: false
                actionable: vm.hasRows
                onTapped: clearDialog.open()
            }
        }
    }

    Item {
        anchors.fill: parent
        anchors.topMargin: head.y + head.height + 16

        LibraryErrorView { anchors.fill: parent; visible: vm.phase === "error"; error: vm.error; onRetry: vm.retry() }
        SkeletonList { visible: vm.phase === "loading"; width: parent.width; count: 8; rowHeight: 60; inset: screen.side }
        LibraryMessage {
            objectName: "historyEmpty"
            anchors.fill: parent
            visible: vm.phase === "empty"
            icon: KvIcons.regular(0xE1A0)
            title: screen.t.historyEmptyTitle
            text: screen.t.historyEmptyText
        }
        ListView {
            id: list
            anchors.fill: parent
            visible: vm.phase === "list"
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: vm.lines
            delegate: Item {
                id: slot
                required property var modelData
                width: list.width
                height: modelData.header ? (modelData.first ? 30 : 48) : (screen.compact ? 72 : 64)
                KvText {
                    visible: slot.modelData.header
                    x: screen.side
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 6
                    style: KvType.heading
                    text: slot.modelData.header ? slot.modelData.text : ""
                }
                Pressable {
                    id: line
                    objectName: "historyLine"
                    visible: !slot.modelData.header
                    x: screen.side
                    width: parent.width - 2 * screen.side
                    height: parent.height
                    radius: 10
                    semanticLabel: slot.modelData.title || ""
                    hoverColor: KvTheme.colors.hover
                    onTapped: vm.open(slot.modelData.row, slot.modelData.finished)
                    KvText {
                        id: time
                        visible: !screen.compact
                        x: 8
                        width: 64
                        anchors.verticalCenter: parent.verticalCenter
                        style: KvType.mono
                        size: 11.5
                        color: KvTheme.colors.textMuted
                        text: slot.modelData.time || ""
                    }
                    Item {
                        id: coverBox
                        x: screen.compact ? 8 : 72
                        width: 80
                        height: parent.height
                        CoverArt {
                            anchors.verticalCenter: parent.verticalCenter
                            size: slot.modelData.video ? 80 : 48
                            aspect: slot.modelData.video ? 16 / 9 : 1
                            radius: 8
                            seed: slot.modelData.id || 0
                            path: slot.modelData.cover || ""
                        }
                    }
                    Column {
                        x: coverBox.x + coverBox.width + 8
                        width: parent.width - x - (screen.compact ? button.width + 16 : 200 + 120 + 24)
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        KvText { width: parent.width; style: KvType.body; elide: Text.ElideRight; maximumLineCount: 1; text: slot.modelData.title || "" }
                        KvText { width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted; elide: Text.ElideRight; maximumLineCount: 1; text: slot.modelData.second || "" }
                        KvText {
                            visible: screen.compact
                            width: parent.width
                            style: KvType.caption
                            color: KvTheme.colors.textMuted
                            elide: Text.ElideRight
                            text: (slot.modelData.time || "") + " · " + (slot.modelData.status || "")
                        }
                    }
                    Column {
                        visible: !screen.compact
                        x: parent.width - 120 - 200 - 12
                        width: 200
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        KvText { width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted; elide: Text.ElideRight; text: slot.modelData.status || "" }
                        Rectangle {
                            width: parent.width
                            height: 3
                            radius: 1.5
                            color: KvTheme.colors.border
                            Rectangle {
                                width: parent.width * (slot.modelData.progress || 0)
                                height: 3
                                radius: 1.5
                                color: slot.modelData.finished ? KvTheme.accent : KvTheme.colors.textSecondary
                            }
                        }
                    }
                    Item {
                        width: screen.compact ? button.width : 120
                        height: parent.height
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        PillButton {
                            id: button
                            objectName: "historyButton"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            label: slot.modelData.button || ""
                            semanticLabel: slot.modelData.buttonLabel || ""
                            filled: !slot.modelData.finished
                            onTapped: vm.open(slot.modelData.row, slot.modelData.finished)
                        }
                    }
                }
            }
        }
    }

    ConfirmClearHistory {
        id: clearDialog
        anchors.fill: parent
        onConfirmed: vm.clear()
    }
}
