// Picking library tracks to add to one playlist: a search (200 ms after the last key, at most
// 100 tracks by title) and one add button per track. An addition shows "Added" at once; a failed
// one takes the mark back (PlaylistActions shows the error).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Covers
import Kestova.Library
import Kestova.Playlists

DialogFrame {
    id: dialog
    objectName: "addTracksDialog"
    property double playlistId: -1
    property PlaylistActions actions
    property string query: ""
    property var results: []
    property var added: ({})
    readonly property var t: L10n.texts
    signal closed()

    title: t.playlistAddTracks
    onDismissed: closed()
    onClosed: debounce.stop()
    Component.onCompleted: { search.input.forceActiveFocus(); dialog.actions.search("") }

    function add(id) {
        const next = Object.assign({}, added)
        next[id] = true
        added = next
        actions.addOne(playlistId, id)
    }
    Connections {
        target: dialog.actions
        function onSearchFinished(ticket, items) { dialog.results = items }
        function onAddFailed(mediaId) {
            const next = Object.assign({}, dialog.added)
            delete next[mediaId]
            dialog.added = next
        }
    }
    Timer { id: debounce; interval: 200; onTriggered: dialog.actions.search(dialog.query) }

    Column {
        width: parent.width
        spacing: 10
        FieldBox {
            id: search
            objectName: "addTracksSearch"
            width: parent.width
            hint: dialog.t.playlistSearchHint
            leadingInset: 22
            onEdited: (text) => { dialog.query = text; debounce.restart() }
            KvIcon {
                objectName: "addTracksMagnifier"
                x: 12; anchors.verticalCenter: parent.verticalCenter
                icon: KvIcons.regular(0xE30C); size: 16; color: KvTheme.colors.textFaint
            }
        }
        ListView {
            id: list
            width: parent.width
            height: 420 - 46
            clip: true
            model: dialog.results
            boundsBehavior: Flickable.StopAtBounds
            delegate: Item {
                id: row
                required property var modelData
                readonly property bool isAdded: dialog.added[modelData.id] === true
                width: list.width
                height: 52
                CoverArt {
                    x: 4; anchors.verticalCenter: parent.verticalCenter
                    size: 36; radius: 8; seed: row.modelData.id
                    path: row.modelData.thumbnail || ""
                }
                Column {
                    x: 52; width: parent.width - 52 - 60
                    anchors.verticalCenter: parent.verticalCenter
                    KvText { width: parent.width; text: row.modelData.title; elide: Text.ElideRight }
                    KvText {
                        width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted
                        text: row.modelData.artist || dialog.t.artistUnknown; elide: Text.ElideRight
                    }
                }
                DiscButton {
                    objectName: "addTrack"
                    visible: !row.isAdded
                    anchors.right: parent.right; anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    diameter: 36; iconSize: 16
                    icon: KvIcons.regular(0xE3D4)
                    label: dialog.t.playlistAddTracks + " " + row.modelData.title
                    onTapped: dialog.add(row.modelData.id)
                }
                KvText {
                    visible: row.isAdded
                    anchors.right: parent.right; anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    style: KvType.labelStrong; color: KvTheme.colors.accent
                    text: dialog.t.playlistAdded
                }
            }
        }
    }
    buttons: [ PillButton { label: dialog.t.playlistClose; onTapped: dialog.closed() } ]
}
