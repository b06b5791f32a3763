// The dialogs of the playlists pages over the page: new playlist (with the queue and smart
// switches), rename, delete, add tracks, the smart rules and the smart deletion.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library
import Kestova.Playlists

Item {
    id: root
    objectName: "playlistDialogs"
    property PlaylistActions actions
    readonly property var t: L10n.texts
    anchors.fill: parent
    z: 300

    function newPlaylist() {
        nameLoader.setSource("NameDialog.qml", { create: true, initialName: "", queueIds: actions.queueIds(),
                                                 hasSmart: true })
    }
    function rename(id, name) {
        nameLoader.setSource("NameDialog.qml", { create: false, initialName: name, queueIds: [], hasSmart: false })
        nameLoader.renameId = id
    }
    function confirmDelete(id, name) {
        confirm.kind = "playlist"; confirm.targetId = id
        confirm.title = t.fill("playlistDeleteQuestion", { name: name })
        confirm.text = t.playlistDeleteText
        confirm.confirmLabel = t.playlistDelete
        confirm.visible = true
        confirm.forceActiveFocus()
    }
    function confirmDeleteSmart(id, name, done) {
        confirm.kind = "smart"; confirm.targetId = id; confirm.done = done
        confirm.title = t.fill("playlistDeleteQuestion", { name: name })
        confirm.text = t.smartDeleteText
        confirm.confirmLabel = t.smartDelete
        confirm.visible = true
        confirm.forceActiveFocus()
    }
    function addTracks(id) { tracksLoader.setSource("AddTracksDialog.qml", { playlistId: id, actions: root.actions }) }
    function smartRules(existingId, name) {
        rulesLoader.setSource("SmartRulesDialog.qml", { existingId: existingId || "", presetName: name || "",
                                                        actions: root.actions })
    }

    Loader {
        id: nameLoader
        property double renameId: -1
        anchors.fill: parent
        onLoaded: {
            const d = item
            d.save = function(name, withQueue) {
                if (d.create) actions.create(name, withQueue ? d.queueIds : [])
                else actions.rename(nameLoader.renameId, name)
            }
            d.closed.connect(function(result) {
                if (result && d.create) actions.openPlaylist(result.id)
                nameLoader.source = ""
            })
            d.smartRequested.connect(function(name) { root.smartRules("", name) })
        }
        Connections {
            target: nameLoader.item ? root.actions : null
            function onSaveFinished(playlist, error) {
                const d = nameLoader.item
                if (!d) return
                if (error.length > 0) d.fail(error)
                else d.finish(playlist)
            }
        }
    }
    Loader {
        id: tracksLoader
        anchors.fill: parent
        onLoaded: item.closed.connect(function() { tracksLoader.source = "" })
    }
    Loader {
        id: rulesLoader
        anchors.fill: parent
        onLoaded: item.closed.connect(function() { rulesLoader.source = "" })
    }

    DialogFrame {
        id: confirm
        objectName: "confirmDialog"
        visible: false
        property string kind
        property var targetId
        property var done: null
        property string text
        property string confirmLabel
        onDismissed: visible = false
        KvText { width: parent.width; color: KvTheme.colors.textSecondary; wrapMode: Text.Wrap; text: confirm.text }
        buttons: [
            PillButton { filled: false; label: root.t.cancel; onTapped: confirm.visible = false },
            PillButton {
                objectName: "confirmDelete"
                fill: KvTheme.colors.danger
                label: confirm.confirmLabel
                onTapped: {
                    confirm.visible = false
                    if (confirm.kind === "playlist") root.actions.deletePlaylist(confirm.targetId)
                    else {
                        root.actions.removeSmart(confirm.targetId)
                        if (typeof confirm.done === "function") confirm.done()
                    }
                }
            }
        ]
    }
}
