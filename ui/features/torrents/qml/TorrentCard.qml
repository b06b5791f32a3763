// One torrent: state icon, name and status line, the main action, "Open folder" and remove; a
// 4 px progress bar; the statistics of its state. Every value comes from the cards model.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views

Rectangle {
    id: card
    required property string hash
    required property string name
    required property string folder
    required property string state
    required property string status
    required property real progress
    required property var stats
    required property var statValues
    required property string mainLabel
    required property string mainAction
    required property bool mainEnabled
    required property bool folderEnabled
    required property bool removeEnabled
    required property string removeTip
    signal action(string hash, string action)
    signal openFolder(string folder)
    signal removeAsked(string hash)
    readonly property var t: L10n.texts

    objectName: "torrentCard"
    height: column.implicitHeight + 32
    radius: 14
    color: KvTheme.colors.surface
    border.color: KvTheme.colors.border

    function stateIcon() {
        switch (card.state) {
        case "finished": return KvIcons.regular(0xE408)
        case "paused": return KvIcons.regular(0xE39E)
        case "error": return KvIcons.regular(0xE4E2)
        case "checking": return KvIcons.regular(0xE2B2)
        case "inactive": return KvIcons.regular(0xE46E)
        }
        return KvIcons.regular(0xE20C)
    }

    Column {
        id: column
        x: 16; y: 16
        width: card.width - 32
        spacing: 12
        Item {
            width: parent.width
            height: 40
            KvIcon {
                id: stateGlyph
                anchors.verticalCenter: parent.verticalCenter
                icon: card.stateIcon()
                size: 22
                color: card.state === "error" ? KvTheme.colors.warning : KvTheme.colors.textMuted
            }
            Column {
                anchors.left: stateGlyph.right
                anchors.leftMargin: 12
                anchors.right: actions.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                KvText {
                    objectName: "torrentName"
                    width: parent.width
                    style: KvType.labelStrong
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: card.name
                }
                KvText {
                    objectName: "torrentStatus"
                    width: parent.width
                    style: KvType.mono
                    color: KvTheme.colors.textSecondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: card.status
                }
            }
            Row {
                id: actions
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                TorrentButton {
                    objectName: "torrentMain"
                    anchors.verticalCenter: parent.verticalCenter
                    height: 32
                    label: card.mainLabel
                    icon: KvIcons.regular(card.mainAction === "resume" ? 0xE3D0 : 0xE39E)
                    actionable: card.mainEnabled
                    onTapped: card.action(card.hash, card.mainAction)
                }
                TorrentIconAction {
                    objectName: "torrentFolder"
                    icon: KvIcons.regular(0xE256)
                    tooltip: card.t.torrentOpenFolder
                    actionable: card.folderEnabled
                    onTapped: card.openFolder(card.folder)
                }
                TorrentIconAction {
                    objectName: "torrentRemove"
                    icon: KvIcons.regular(0xE4A6)
                    tooltip: card.removeTip
                    actionable: card.removeEnabled
                    onTapped: card.removeAsked(card.hash)
                }
            }
        }
        Rectangle {
            width: parent.width
            height: 4
            radius: 2
            color: KvTheme.colors.divider
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, card.progress))
                height: parent.height
                radius: 2
                color: card.state === "error" ? KvTheme.colors.warning
                     : card.state === "paused" ? KvTheme.colors.textMuted : KvTheme.colors.accent
            }
        }
        Flow {
            width: parent.width
            visible: card.stats.length > 0
            spacing: 20
            // Counted, so that new figures update the rows in place instead of making them again;
            // the values are apart from the rest, so that new figures re-read only the values.
            Repeater {
                model: card.stats.length
                Row {
                    required property int index
                    readonly property var modelData: card.stats[index] || ({})
                    spacing: 6
                    KvIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 14
                        icon: {
                            switch (modelData.kind) {
                            case "sharing": return KvIcons.regular(0xE408)
                            case "ratio": return KvIcons.regular(0xE094)
                            case "peers": return KvIcons.regular(0xE4D6)
                            case "down": return KvIcons.regular(0xE03E)
                            case "up": return KvIcons.regular(0xE08E)
                            }
                            return KvIcons.regular(0xE19A)
                        }
                        color: KvTheme.colors.textMuted
                    }
                    KvText {
                        objectName: "torrentStatLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        style: KvType.caption
                        color: KvTheme.colors.textMuted
                        text: modelData.label
                    }
                    KvText {
                        objectName: "torrentStatValue"
                        anchors.verticalCenter: parent.verticalCenter
                        style: KvType.mono
                        color: modelData.tone === "sharing" ? KvTheme.colors.accent
                             : modelData.tone === "download" ? KvTheme.colors.play : KvTheme.colors.text
                        text: card.statValues[index] ?? ""
                    }
                }
            }
        }
    }
}
