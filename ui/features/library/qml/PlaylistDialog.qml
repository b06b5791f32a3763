// Which playlist takes the chosen tracks: the list of playlists, or a name for a new one.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views

Item {
    id: dialog
    property QtObject actions
    property var ids: []
    property var playlists: []
    visible: false
    z: 200

    function ask(list) { ids = list; playlists = []; visible = true; nameBox.text = ""; actions.loadPlaylists() }
    Connections {
        target: dialog.actions
        function onPlaylistsLoaded(list) { dialog.playlists = list }
    }

    Rectangle { anchors.fill: parent; color: KvTheme.colors.scrim; MouseArea { anchors.fill: parent; onClicked: dialog.visible = false } }
    Rectangle {
        width: Math.min(420, parent.width - 48)
        height: content.implicitHeight + 40
        anchors.centerIn: parent
        radius: 18
        color: KvTheme.colors.surfaceRaised
        border.color: KvTheme.colors.popupBorder
        MouseArea { anchors.fill: parent }
        Column {
            id: content
            x: 20; y: 20
            width: parent.width - 40
            spacing: 8
            KvText { style: KvType.heading; text: L10n.texts.playlistPickTitle }
            Repeater {
                model: dialog.playlists
                Pressable {
                    required property var modelData
                    width: content.width; height: 36; radius: 8
                    hoverColor: KvTheme.colors.hover
                    semanticLabel: modelData.name
                    onTapped: { dialog.visible = false; dialog.actions.addToPlaylist(dialog.ids, modelData.id, modelData.name) }
                    KvText { x: 10; anchors.verticalCenter: parent.verticalCenter; text: parent.modelData.name }
                }
            }
            KvText { style: KvType.caption; color: KvTheme.colors.textMuted; text: L10n.texts.playlistNew }
            Row {
                spacing: 8
                FieldBox { id: nameBox; width: content.width - createButton.width - 8; hint: L10n.texts.playlistNameHint }
                PillButton {
                    id: createButton
                    label: L10n.texts.playlistCreate
                    actionable: nameBox.text.trim().length > 0
                    onTapped: { dialog.visible = false; dialog.actions.addToPlaylist(dialog.ids, -1, nameBox.text) }
                }
            }
        }
    }
}
