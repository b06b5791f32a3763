// "/listen/music/playlists/playlist": one playlist as its own page (the phone layout), under a
// Back button that pops the page, or goes to the playlists when there is none beneath.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Playlists

Item {
    id: screen
    objectName: "playlistPage"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts

    PlaylistActions { id: screenActions; host: screen }

    IconButton {
        id: back
        objectName: "playlistBack"
        x: 8; y: 8
        width: 48; height: 48
        icon: KvIcons.regular(0xE058)
        iconSize: 22
        label: screen.t.playlistBack
        onTapped: screenActions.back()
    }
    PlaylistView {
        anchors.top: back.bottom
        width: screen.width
        height: screen.height - back.height - 8
        playlistId: screen.params.id !== undefined ? screen.params.id : -1
        compact: true
        actions: screenActions
        onAddTracksRequested: (id) => dialogs.addTracks(id)
        onRenameRequested: (id, name) => dialogs.rename(id, name)
        onDeleteRequested: (id, name) => dialogs.confirmDelete(id, name)
    }
    PlaylistDialogs { id: dialogs; actions: screenActions }
}
