// The smart playlists below the regular ones: nothing while there are none; else a header and
// one row each (icon tile, name, rules line). On the desktop the selected one is highlighted.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views

Column {
    id: section
    property var rows: []
    property string selected: ""
    property bool compact: false
    signal opened(string id)

    visible: rows.length > 0
    spacing: 2

    KvText {
        topPadding: 16
        bottomPadding: 6
        leftPadding: 8
        style: KvType.overline
        color: KvTheme.colors.textMuted
        text: L10n.texts.smartSectionTitle.toUpperCase()
    }
    Repeater {
        model: section.rows
        Pressable {
            id: smartRow
            required property var modelData
            readonly property bool current: !section.compact && section.selected === modelData.id
            objectName: "smartRow"
            width: section.width
            height: (section.compact ? 52 : 44) + 12
            radius: 10
            hoverColor: KvTheme.colors.hover
            selected: current
            semanticLabel: modelData.name
            onTapped: section.opened(modelData.id)
            Rectangle { objectName: "smartRowMark"; anchors.fill: parent; radius: 10; visible: smartRow.current; color: KvTheme.colors.accentSoft }
            Rectangle {
                id: tile
                x: 6; anchors.verticalCenter: parent.verticalCenter
                width: section.compact ? 52 : 44; height: width; radius: 8
                color: KvTheme.colors.accentSoft
                KvIcon { anchors.centerIn: parent; icon: KvIcons.fill(0xE6A2); size: 20; color: KvTheme.colors.accent }
            }
            Column {
                x: tile.x + tile.width + 12
                width: parent.width - x - 8
                anchors.verticalCenter: parent.verticalCenter
                KvText { width: parent.width; text: smartRow.modelData.name; elide: Text.ElideRight }
                KvText {
                    width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted
                    text: smartRow.modelData.line; elide: Text.ElideRight
                }
            }
        }
    }
}
