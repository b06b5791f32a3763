// "Recently downloaded" on the Get home: the last four finished downloads, each playable.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views

Column {
    id: root
    property var entries: []
    signal play(int index)
    signal history()
    spacing: 12

    SectionHead { width: parent.width; title: L10n.texts.getRecent; actionLabel: L10n.texts.getHistoryLink; onAction: root.history() }
    KvText {
        visible: root.entries.length === 0
        width: parent.width
        style: KvType.bodySm
        color: KvTheme.colors.textMuted
        wrapMode: Text.WordWrap
        text: L10n.texts.getRecentEmpty
    }
    Rectangle {
        visible: root.entries.length > 0
        width: parent.width
        height: rows.height
        radius: 12
        color: KvTheme.colors.surface
        border.width: 1
        border.color: KvTheme.colors.border
        clip: true
        Column {
            id: rows
            width: parent.width
            Repeater {
                model: root.entries
                Item {
                    id: row
                    required property var modelData
                    required property int index
                    width: rows.width
                    height: 56
                    Rectangle { visible: row.index > 0; width: parent.width; height: 1; color: KvTheme.colors.divider }
                    KvIcon {
                        id: kind
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        icon: KvIcons.regular(row.modelData.audio ? 0xE33C : 0xE4DA)
                        size: 18
                        color: KvTheme.colors.textMuted
                    }
                    Column {
                        anchors.left: kind.right
                        anchors.leftMargin: 12
                        anchors.right: playButton.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        KvText { width: parent.width; style: KvType.labelStrong; elide: Text.ElideRight; maximumLineCount: 1; text: row.modelData.title }
                        KvText { width: parent.width; font.family: KvType.mono.font.family; size: 11.5; color: KvTheme.colors.textMuted; elide: Text.ElideRight; maximumLineCount: 1; text: row.modelData.detail }
                    }
                    Pressable {
                        id: playButton
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 32
                        height: 32
                        radius: 16
                        semanticLabel: row.modelData.a11y
                        onTapped: root.play(row.index)
                        Rectangle { anchors.fill: parent; radius: 16; color: KvTheme.colors.accentSoft }
                        KvIcon { anchors.centerIn: parent; icon: KvIcons.fill(0xE3D0); size: 14; color: KvTheme.colors.accentText }
                    }
                }
            }
        }
    }
}
