// The watched folders, one row each: icon, path, optional count line, the kind selector and a
// remove button. `folders` is [{path, kind, countText}]; the actions go to `model`
// (setKind(path, kind), removeFolder(path)).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views

Column {
    id: list
    property var folders: []
    property QtObject model
    spacing: 8

    Repeater {
        model: list.folders
        Rectangle {
            id: rowBox
            required property var modelData
            width: list.width
            height: 64
            radius: 14
            color: KvTheme.colors.surface
            border.color: KvTheme.colors.border
            KvIcon { id: folderIcon; x: 16; anchors.verticalCenter: parent.verticalCenter; icon: KvIcons.regular(0xE24A); size: 22; color: KvTheme.colors.accent }
            Column {
                x: folderIcon.x + folderIcon.width + 12
                width: parent.width - x - kinds.width - 36 - 40
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                KvText {
                    width: parent.width
                    elide: Text.ElideRight
                    style: KvType.mono
                    size: 12
                    font.weight: Font.Bold
                    text: rowBox.modelData.path
                }
                KvText {
                    visible: rowBox.modelData.countText.length > 0
                    style: KvType.caption
                    color: KvTheme.colors.textMuted
                    text: rowBox.modelData.countText
                }
            }
            Row {
                id: kinds
                anchors.right: removeButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: [{ v: "music", l: L10n.texts.kindMusic }, { v: "video", l: L10n.texts.kindVideo }, { v: "focus", l: L10n.texts.kindFocus }]
                    Pressable {
                        id: seg
                        required property var modelData
                        required property int index
                        readonly property bool on: rowBox.modelData.kind === modelData.v
                        width: segText.implicitWidth + 22; height: 30
                        radius: 999
                        actionable: !on
                        selected: on
                        semanticLabel: modelData.l
                        onTapped: list.model.setKind(rowBox.modelData.path, modelData.v)
                        Rectangle {
                            anchors.fill: parent; radius: 999
                            color: seg.on ? KvTheme.colors.accentSoft : "transparent"
                            border.color: seg.on ? KvTheme.colors.accentLine : KvTheme.colors.border
                        }
                        KvText { id: segText; anchors.centerIn: parent; style: KvType.label; color: seg.on ? KvTheme.colors.accentText : KvTheme.colors.textSecondary; text: seg.modelData.l }
                    }
                }
            }
            Pressable {
                id: removeButton
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 36; height: 36; radius: 999
                hoverColor: KvTheme.colors.hover
                tooltip: L10n.texts.folderRemove
                semanticLabel: L10n.texts.folderRemoveLabel.replace("{path}", rowBox.modelData.path)
                onTapped: list.model.removeFolder(rowBox.modelData.path)
                KvIcon { anchors.centerIn: parent; icon: KvIcons.regular(0xE4F6); size: 16; color: KvTheme.colors.textMuted }
            }
        }
    }
}
