// Adding tracks to a playlist from anywhere (showAddToPlaylistDialog): the add-to dialog, then
// the name dialog for a new playlist or the addition to the chosen one, then the "tracks added"
// snack bar. Create it over the view that asks, set `ids` and call start(); it destroys itself
// when the exchange ends. `host` (the snack bar's view) is taken before the dialogs open.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library
import Kestova.Playlists

Item {
    id: flow
    objectName: "addToPlaylistFlow"
    property var ids: []
    property Item host: parent
    readonly property var t: L10n.texts
    anchors.fill: parent
    z: 300

    PlaylistActions { id: actions; host: flow.host }

    function start() {
        if (!ids || ids.length === 0) { finish(); return }
        chooser.visible = true
        chooser.forceActiveFocus()
    }
    function finish() { flow.destroy() }
    function addedText(name) {
        const n = flow.ids.length
        return t.fill(n === 1 ? "playlistAddedOne" : "playlistAddedOther", { n: String(n), name: name })
    }
    function choose(playlist) {
        chooser.visible = false
        if (playlist) {
            actions.addTo(playlist.id, flow.ids, playlist.name)
            finish()
        } else {
            nameLoader.active = true
        }
    }

    DialogFrame {
        id: chooser
        objectName: "addToDialog"
        visible: false
        title: flow.t.playlistAddToTitle
        contentWidth: 400
        onDismissed: flow.finish()
        Flickable {
            width: parent.width
            height: Math.min(360, rows.implicitHeight)
            contentHeight: rows.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: rows
                width: parent.width
                Pressable {
                    objectName: "addToNew"
                    width: rows.width; height: 48; radius: 10
                    hoverColor: KvTheme.colors.hover
                    semanticLabel: flow.t.playlistNewEllipsis
                    onTapped: flow.choose(null)
                    Row {
                        x: 10; spacing: 12
                        anchors.verticalCenter: parent.verticalCenter
                        KvIcon { icon: KvIcons.regular(0xE3D4); size: 18; color: KvTheme.colors.accent; anchors.verticalCenter: parent.verticalCenter }
                        KvText { text: flow.t.playlistNewEllipsis; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
                Repeater {
                    model: actions.playlists
                    Pressable {
                        required property var modelData
                        objectName: "addToRow"
                        width: rows.width; height: 48; radius: 10
                        hoverColor: KvTheme.colors.hover
                        semanticLabel: modelData.name
                        onTapped: flow.choose(modelData)
                        KvIcon {
                            x: 10; anchors.verticalCenter: parent.verticalCenter
                            icon: KvIcons.regular(0xE6AA); size: 18; color: KvTheme.colors.textMuted
                        }
                        KvText {
                            x: 40; width: parent.width - 40 - count.width - 20
                            anchors.verticalCenter: parent.verticalCenter
                            text: parent.modelData.name
                            elide: Text.ElideRight
                        }
                        KvText {
                            id: count
                            anchors.right: parent.right; anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            style: KvType.caption; color: KvTheme.colors.textMuted
                            text: parent.modelData.countText
                        }
                    }
                }
            }
        }
        buttons: [ PillButton { filled: false; label: flow.t.cancel; onTapped: flow.finish() } ]
    }

    Loader {
        id: nameLoader
        anchors.fill: parent
        active: false
        sourceComponent: NameDialog {
            id: nameDialog
            create: true
            save: function(name, withQueue) { actions.create(name, flow.ids) }
            onClosed: (result) => {
                if (result) KvToasts.show(flow.host, flow.addedText(result.name))
                flow.finish()
            }
            Connections {
                target: actions
                function onSaveFinished(playlist, error) {
                    if (playlist) nameDialog.finish(playlist)
                    else nameDialog.fail(error)
                }
            }
        }
    }
}
