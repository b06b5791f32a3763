// "/get/downloads?tab=": every download to follow and control. The title with the summary line
// and the pause/resume-all button, the three segments, then one row per download of the chosen
// segment (DownloadsScreenModel decides rows, texts, colours and actions). Queued tasks reorder
// by dragging their thumbnail onto another row or with Alt+Up / Alt+Down on it.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library
import Kestova.Downloads

Item {
    id: screen
    objectName: "downloadsScreen"
    property var params: ({})
    property string location
    readonly property var t: L10n.texts
    readonly property bool compact: width < 600

    function toneColor(tone) {
        switch (tone) {
        case "success": return KvTheme.colors.accentText
        case "warning": return KvTheme.colors.warning
        case "danger": return KvTheme.colors.danger
        case "accent": return KvTheme.accent
        default: return KvTheme.colors.textMuted
        }
    }

    DownloadsScreenModel {
        id: vm
        host: screen
        tab: screen.params.tab !== undefined ? screen.params.tab : "active"
    }

    // One list whose rows are made only while they are in view: a progress tick of a row out
    // of sight costs nothing.
    ListView {
        id: page
        objectName: "downloadsList"
        anchors.fill: parent
        readonly property real side: screen.compact ? 16 : 48
        leftMargin: side
        rightMargin: side
        topMargin: screen.compact ? 8 : 24
        bottomMargin: screen.compact ? 16 : 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        spacing: 8
        reuseItems: true
        model: vm
        header: Column {
            width: page.width - 2 * page.side
            bottomPadding: 8
            // Title, summary and the pause/resume-all button.
            Item {
                width: parent.width
                height: Math.max(head.implicitHeight, allButton.height)
                Column {
                    id: head
                    anchors.left: parent.left
                    anchors.right: allButton.left
                    anchors.rightMargin: 12
                    spacing: 4
                    KvText { width: parent.width; style: KvType.titleLg; text: screen.t.dlTitle; elide: Text.ElideRight }
                    KvText {
                        objectName: "downloadsSummary"
                        width: parent.width
                        style: KvType.bodySm
                        color: KvTheme.colors.textMuted
                        text: vm.summary
                        wrapMode: Text.Wrap
                    }
                }
                Pressable {
                    id: allButton
                    objectName: "downloadsPauseAll"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: allRow.implicitWidth + 28
                    height: 36
                    radius: 18
                    actionable: vm.pauseAllEnabled
                    opacity: vm.pauseAllEnabled ? 1 : 0.5
                    hoverColor: KvTheme.colors.hover
                    semanticLabel: vm.resumesAll ? screen.t.dlResumeAll : screen.t.dlPauseAll
                    onTapped: vm.pauseAll()
                    Rectangle { anchors.fill: parent; radius: parent.radius; color: "transparent"; border.width: 1; border.color: KvTheme.colors.borderStrong; z: -3 }
                    Row {
                        id: allRow
                        anchors.centerIn: parent
                        spacing: 6
                        KvIcon { anchors.verticalCenter: parent.verticalCenter; icon: vm.resumesAll ? KvIcons.play : KvIcons.pause; size: 14; color: KvTheme.colors.text }
                        KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.labelStrong; text: vm.resumesAll ? screen.t.dlResumeAll : screen.t.dlPauseAll }
                    }
                }
            }
            Item { width: 1; height: 16 }

            // The segments.
            Rectangle {
                id: segments
                width: screen.compact ? parent.width : segRow.implicitWidth + 8
                height: 40
                radius: 20
                color: KvTheme.colors.surface
                border.width: 1
                border.color: KvTheme.colors.border
                Row {
                    id: segRow
                    x: 4; y: 4
                    spacing: 0
                    Repeater {
                        // A fixed model: the labels change, the segments stay.
                        model: ["active", "done", "failed"]
                        Pressable {
                            required property string modelData
                            readonly property bool on: vm.tab === modelData
                            readonly property string label: modelData === "active" ? vm.activeLabel
                                                            : modelData === "done" ? vm.doneLabel : vm.failedLabel
                            objectName: "downloadsTab_" + modelData
                            width: screen.compact ? (segments.width - 8) / 3 : segLabel.implicitWidth + 28
                            height: 32
                            radius: 16
                            selected: on
                            semanticLabel: label
                            hoverColor: on ? "transparent" : KvTheme.colors.hover
                            onTapped: vm.tab = modelData
                            Rectangle { anchors.fill: parent; radius: 16; color: parent.on ? KvTheme.colors.surfaceRaised : "transparent"; z: -3 }
                            KvText {
                                id: segLabel
                                anchors.centerIn: parent
                                width: Math.min(implicitWidth, parent.width - 8)
                                elide: Text.ElideRight
                                style: KvType.labelStrong
                                color: parent.on ? KvTheme.colors.text : KvTheme.colors.textMuted
                                text: parent.label
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 16 }

            Rectangle {
                objectName: "downloadsEmpty"
                visible: vm.count === 0
                width: parent.width
                height: visible ? 96 : 0
                radius: 14
                color: "transparent"
                border.width: 1
                border.color: KvTheme.colors.border
                KvText { anchors.centerIn: parent; style: KvType.body; color: KvTheme.colors.textMuted; text: screen.t.dlEmpty }
            }

        }
        delegate: DownloadRow {
            width: page.width - 2 * page.side
            compact: screen.compact
            screenModel: vm
            toneColor: screen.toneColor
            onCancelAsked: (taskId, title) => {
                cancelDialog.taskId = taskId
                cancelDialog.ask(screen.t.dlCancelTitle, L10n.texts.fill("dlCancelText", { title: title }))
            }
        }
    }

    ConfirmDialog {
        id: cancelDialog
        objectName: "downloadsCancelDialog"
        property string taskId
        anchors.fill: parent
        cancelLabel: screen.t.dlKeepDownloading
        confirmLabel: screen.t.dlCancelConfirm
        onConfirmed: vm.confirmCancel(taskId)
        onClosed: vm.cancelQuestionClosed()
    }
    // The download ended under the question: there is nothing left to cancel.
    Connections {
        target: vm
        function onCancelQuestionEnded() { if (cancelDialog.visible) cancelDialog.finish(false) }
    }
}
