// The panel beside the page: its media, the formats of the selected one and the two ways to
// download it. MediaPanelModel decides.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Browser

Rectangle {
    id: panel
    objectName: "mediaPanel"
    property var candidates: []
    signal closed()
    readonly property var t: L10n.texts

    color: KvTheme.colors.surface
    Rectangle { width: 1; height: parent.height; color: KvTheme.colors.divider }

    MediaPanelModel {
        id: vm
        host: panel
        candidates: panel.candidates
        onCloseRequested: panel.closed()
    }

    Item {
        id: header
        x: 16
        width: parent.width - 32
        height: 56
        KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.heading; text: panel.t.browserPanelTitle }
        IconButton {
            objectName: "panelClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            icon: KvIcons.regular(0xE4F6)
            label: panel.t.browserPanelClose
            onTapped: panel.closed()
        }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: column.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 16
            width: panel.width - 32
            spacing: 8

            Repeater {
                model: vm.candidates
                Pressable {
                    id: card
                    required property var modelData
                    readonly property bool current: modelData.url === vm.selectedUrl
                    width: column.width
                    height: cardColumn.implicitHeight + 20
                    radius: 12
                    semanticLabel: modelData.label
                    selected: current
                    onTapped: vm.select(modelData.url)
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: card.current ? KvTheme.colors.currentRow : "transparent"
                        border.width: 1
                        border.color: card.current ? KvTheme.colors.accent : KvTheme.colors.divider
                    }
                    Column {
                        id: cardColumn
                        x: 12
                        y: 10
                        width: parent.width - 24
                        spacing: 4
                        KvText { width: parent.width; style: KvType.labelStrong; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight; text: card.modelData.label }
                        KvText { width: parent.width; style: KvType.monoStyle(11.5, 500); color: KvTheme.colors.textMuted; maximumLineCount: 1; elide: Text.ElideRight; text: card.modelData.detail }
                    }
                }
            }

            // The formats of the selected item.
            Rectangle {
                objectName: "analysisProgress"
                visible: vm.analysis === "running"
                width: column.width
                height: 3
                radius: 2
                color: KvTheme.colors.accentSoft
                clip: true
                Rectangle {
                    width: parent.width / 3
                    height: parent.height
                    radius: 2
                    color: KvTheme.colors.accent
                    NumberAnimation on x { running: vm.analysis === "running"; from: -column.width / 3; to: column.width; duration: 1200; loops: Animation.Infinite }
                }
            }
            KvText {
                objectName: "analysisFailed"
                visible: vm.analysis === "failed"
                width: column.width
                wrapMode: Text.Wrap
                style: KvType.bodySm
                color: KvTheme.colors.textSecondary
                text: panel.t.browserProtected
            }
            Column {
                visible: vm.analysis === "ready"
                width: column.width
                Repeater {
                    model: vm.offers
                    Pressable {
                        id: offerRow
                        required property var modelData
                        width: column.width
                        height: 40
                        radius: 10
                        semanticLabel: modelData.label
                        selected: modelData.chosen
                        hoverColor: KvTheme.colors.hover
                        onTapped: vm.choose(modelData.id)
                        Rectangle { anchors.fill: parent; radius: 10; color: offerRow.modelData.chosen ? KvTheme.colors.currentRow : "transparent" }
                        Rectangle {
                            id: radio
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            radius: 8
                            color: "transparent"
                            border.width: 2
                            border.color: offerRow.modelData.chosen ? KvTheme.colors.accent : KvTheme.colors.borderStrong
                            Rectangle { anchors.centerIn: parent; width: 8; height: 8; radius: 4; color: KvTheme.colors.accent; visible: offerRow.modelData.chosen }
                        }
                        KvText {
                            anchors.left: radio.right
                            anchors.leftMargin: 10
                            anchors.right: sizeText.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            style: KvType.label
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            text: offerRow.modelData.label
                        }
                        KvText {
                            id: sizeText
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            style: KvType.monoStyle(11.5, 500)
                            color: KvTheme.colors.textMuted
                            text: offerRow.modelData.size
                        }
                    }
                }
                Item { width: 1; height: 10 }
                Row {
                    width: column.width
                    spacing: 8
                    PanelButton {
                        objectName: "addToQueue"
                        width: (column.width - 8) / 2
                        label: panel.t.browserAddToQueue
                        actionable: !vm.busy
                        onTapped: vm.start(false)
                    }
                    PanelButton {
                        objectName: "downloadNow"
                        width: (column.width - 8) / 2
                        primary: true
                        label: panel.t.browserDownload
                        actionable: !vm.busy
                        onTapped: vm.start(true)
                    }
                }
            }
            Item { width: 1; height: 6 }
            KvText { width: column.width; wrapMode: Text.Wrap; style: KvType.caption; color: KvTheme.colors.textMuted; text: panel.t.browserOwnMedia }
        }
    }
}
