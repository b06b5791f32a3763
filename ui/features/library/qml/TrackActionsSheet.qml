// Everything that can be done with one library track, as the window's action sheet:
// show(item, changed) opens it; `changed` runs after the favourite flag changed.
import QtQuick
import Kestova.Design
import Kestova.L10n
import Kestova.Views
import Kestova.Library

Item {
    id: root
    property Item context: parent
    readonly property var t: L10n.texts

    TrackActions { id: actions; host: root.context }
    TrackInfoSheet { id: info; parent: root.context; anchors.fill: parent }

    function show(item, changed) {
        const favourite = item.favorite === true
        const first = [
            { icon: KvIcons.regular(0xE6AC), label: t.menuPlayNext, onTap: function() { actions.playNext(item) } },
            { icon: KvIcons.regular(0xE2F8), label: t.menuAddToQueue, onTap: function() { actions.addToQueue(item) } },
            { icon: KvIcons.regular(0xE3D4), label: t.menuAddToPlaylist, onTap: function() { root.addToPlaylist(item) } }
        ]
        if (!item.video)
            first.push({ icon: KvIcons.regular(0xE77E), label: t.menuStartRadio, onTap: function() { actions.startRadio(item) } })
        first.push({ icon: favourite ? KvIcons.fill(0xE2A8) : KvIcons.regular(0xE2A8),
                     label: favourite ? t.heartRemove : t.heartAdd,
                     onTap: function() { root.pendingChanged = changed; actions.toggleFavorite(item) } })
        const second = []
        if (item.album) second.push({ icon: KvIcons.regular(0xE340), label: t.sheetGoToAlbum, onTap: function() { actions.openGroup("album", item.album) } })
        if (item.artist) second.push({ icon: KvIcons.regular(0xE340), label: t.sheetGoToArtist, onTap: function() { actions.openGroup("artist", item.artist) } })
        second.push({ icon: KvIcons.regular(0xE2CE), label: t.sheetTrackInfo, onTap: function() { info.show(item) } })
        // Sharing and deleting from a phone never apply on the desktop.
        KvToasts.showActionSheet(root.context, [first, second],
                                 { title: item.title, subtitle: actions.artistLabel(item), cover: item.thumbnail || "" })
    }
    property var pendingChanged: null
    property var playlistTarget: null
    function addToPlaylist(item) {
        playlistTarget = [item.id]
        const flow = Qt.createComponent("qrc:/Kestova/Playlists/AddToPlaylistFlow.qml")
        if (flow.status === Component.Ready) flow.createObject(root.context, { ids: playlistTarget }).start()
        else playlistPicker.ask(playlistTarget)
    }
    PlaylistDialog { id: playlistPicker; parent: root.context; anchors.fill: parent; actions: actions }

    Connections {
        target: actions
        function onFavoriteChanged(id, favourite) {
            const done = root.pendingChanged
            root.pendingChanged = null
            if (typeof done === "function") done()
        }
    }
}
