// "/get/history": finished, failed and cancelled downloads by the day they ended, each with its
// actions (show in folder, try again, copy the link), and clearing the list. GetHistoryModel
// decides.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.Views
import Kestova.L10n
import Kestova.Library
import Kestova.Downloads

Item {
    id: screen
    objectName: "getHistoryScreen"
    property var params: ({})
    property var fixed: ({})
    property string location

    readonly property var t: L10n.texts
    readonly property bool compact: width < 600
    readonly property real side: compact ? 16 : 32

    GetHistoryModel { id: vm; host: screen }

    // One entry: end time, icon, title, status, and the actions menu.
    component HistoryRow: Item {
        id: row
        required property var modelData
        width: parent ? parent.width : 600
        height: 52
        readonly property bool failed: modelData.kind === "failed"
        property bool menuOpen: false
        KvText {
            id: time
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            style: KvType.mono
            size: 12
            color: KvTheme.colors.textMuted
            text: row.modelData.time
        }
        KvIcon {
            id: kindIcon
            x: 64
            anchors.verticalCenter: parent.verticalCenter
            size: 18
            icon: KvIcons.regular(row.modelData.kind === "audio" ? 0xE33C : row.modelData.kind === "video" ? 0xE792
                                : row.failed ? 0xE4F8 : 0xE3DE)
            color: row.failed ? KvTheme.colors.danger : KvTheme.colors.textSecondary
        }
        KvText {
            x: 94
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - x - status.width - menuButton.width - 36
            style: KvType.body
            elide: Text.ElideRight
            maximumLineCount: 1
            text: row.modelData.title
        }
        KvText {
            id: status
            objectName: "historyStatus"
            anchors.right: menuButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, row.width * (screen.compact ? 0.35 : 0.42))
            horizontalAlignment: Text.AlignRight
            style: KvType.caption
            color: row.failed ? KvTheme.colors.danger : KvTheme.colors.textMuted
            elide: Text.ElideRight
            maximumLineCount: 1
            text: row.modelData.status
        }
        Pressable {
            id: menuButton
            objectName: "historyMenu"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 32; height: 32; radius: 16
            hoverColor: KvTheme.colors.hover
            semanticLabel: row.modelData.menuLabel
            onTapped: row.menuOpen = !row.menuOpen
            KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(0xE208); size: 18; color: KvTheme.colors.textSecondary }
        }
        OverlayPopup {
            objectName: "historyMenuList"
            anchorItem: menuButton
            alignRight: true
            open: row.menuOpen
            popupWidth: Math.max(200, entries.widest + 28)
            onDismissed: row.menuOpen = false
            Column {
                id: entries
                width: parent.width
                property real widest: 0
                Repeater {
                    model: row.modelData.menu
                    Pressable {
                        required property var modelData
                        objectName: "historyAction:" + modelData.value
                        width: entries.width
                        height: 36
                        enabled: modelData.enabled
                        opacity: enabled ? 1 : 0.5
                        hoverColor: KvTheme.colors.hover
                        semanticLabel: modelData.text
                        onTapped: { row.menuOpen = false; vm.act(row.modelData.id, modelData.value) }
                        KvText {
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            style: KvType.label
                            text: parent.modelData.text
                            Component.onCompleted: entries.widest = Math.max(entries.widest, implicitWidth)
                        }
                    }
                }
            }
        }
    }

    Item {
        id: head
        x: screen.side
        y: 24
        width: screen.width - 2 * screen.side
        height: 44
        KvText { anchors.verticalCenter: parent.verticalCenter; style: KvType.display; text: screen.t.histTitle }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            PillSegment {
                objectName: "historySegments"
                options: [{ value: "downloads", label: screen.t.histDownloads }, { value: "plays", label: screen.t.histPlays }]
                selected: "downloads"
                onChanged: (v) => { if (v === "plays") vm.showPlays() }
            }
            PillButton {
                objectName: "historyClear"
                anchors.verticalCenter: parent.verticalCenter
                filled: false
                label: screen.t.histClear
                actionable: !vm.empty
                onTapped: clearDialog.ask(screen.t.histDialogTitle, screen.t.histDialogText)
            }
        }
    }

    Flickable {
        id: page
        anchors.fill: parent
        anchors.topMargin: head.y + head.height + 16
        contentHeight: groups.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: groups
            x: screen.side
            width: page.width - 2 * screen.side
            spacing: 18
            Rectangle {
                objectName: "historyEmpty"
                visible: vm.empty
                width: parent.width
                height: 84
                radius: 14
                color: "transparent"
                border.color: KvTheme.colors.border
                KvText { anchors.centerIn: parent; width: parent.width - 32; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; style: KvType.bodySm; color: KvTheme.colors.textMuted; text: screen.t.histEmpty }
            }
            Repeater {
                model: vm.groups
                Column {
                    id: group
                    required property var modelData
                    width: groups.width
                    spacing: 8
                    KvText { style: KvType.overline; color: KvTheme.colors.textMuted; text: group.modelData.heading }
                    Rectangle {
                        width: parent.width
                        height: groupRows.height
                        radius: 14
                        color: KvTheme.colors.surface
                        border.color: KvTheme.colors.border
                        Column {
                            id: groupRows
                            width: parent.width
                            Repeater {
                                model: group.modelData.rows
                                HistoryRow {}
                            }
                        }
                    }
                }
            }
            KvText {
                objectName: "historyNote"
                visible: !vm.empty
                style: KvType.caption
                color: KvTheme.colors.textMuted
                text: screen.t.histNote
            }
        }
    }

    ConfirmDialog {
        id: clearDialog
        anchors.fill: parent
        cancelLabel: screen.t.histCancel
        confirmLabel: screen.t.histClear
        onConfirmed: vm.clearHistory()
    }
}
