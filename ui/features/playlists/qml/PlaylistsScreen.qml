// "/listen/music/playlists": the playlists list on the left (300 px) and the chosen playlist or
// smart playlist on the right; on the phone the list fills the page and a playlist opens as its
// own page. The route's "id" names the playlist to show (else the first).
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library
import Kestova.Playlists

Item {
    id: screen
    objectName: "playlistsScreen"
    property var params: ({})
    property var fixed: ({})
    property string location
    readonly property var t: L10n.texts
    readonly property bool desktop: screenActions.desktop

    PlaylistActions { id: screenActions; host: screen }
    PlaylistsScreenModel {
        id: page
        routeId: screen.params.id !== undefined ? screen.params.id : null
    }

    Item {
        id: listPane
        width: screen.desktop ? 300 : screen.width
        height: screen.height

        Item {
            id: headRow
            x: 16; y: 20
            width: parent.width - 32
            height: 40
            KvText {
                visible: screen.desktop
                anchors.verticalCenter: parent.verticalCenter
                style: KvType.title
                text: screen.t.playlistsListTitle
            }
            PillButton {
                filled: false
                objectName: "newPlaylist"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: KvIcons.regular(0xE3D4)
                label: screen.t.playlistsNew
                onTapped: dialogs.newPlaylist()
            }
        }

        Flickable {
            id: listBody
            anchors.top: headRow.bottom
            anchors.topMargin: 12
            anchors.bottom: footRow.top
            anchors.bottomMargin: 8
            x: 8
            width: parent.width - 16
            contentHeight: listColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            readonly property bool empty: page.hasValue && page.playlists.length === 0
            Column {
                id: listColumn
                width: parent.width
                visible: !listBody.empty
                Repeater {
                    model: page.playlists
                    Pressable {
                        id: playlistRow
                        required property var modelData
                        readonly property bool chosen: modelData.id === page.chosenId
                        objectName: "playlistRow"
                        width: listColumn.width
                        height: (screen.desktop ? 44 : 52) + 12
                        radius: 10
                        hoverColor: KvTheme.colors.hover
                        semanticLabel: modelData.name
                        selected: chosen
                        onTapped: { page.clearSmart(); screenActions.openPlaylist(modelData.id) }
                        Rectangle {
                            objectName: "playlistRowMark"
                            anchors.fill: parent; radius: 10
                            visible: screen.desktop && playlistRow.chosen
                            color: KvTheme.colors.accentSoft
                        }
                        PlaylistMosaic {
                            id: rowMosaic
                            x: 6; anchors.verticalCenter: parent.verticalCenter
                            covers: playlistRow.modelData.covers
                            size: screen.desktop ? 44 : 52
                            seed: playlistRow.modelData.id
                        }
                        Column {
                            x: rowMosaic.x + rowMosaic.width + 12
                            width: parent.width - x - 8
                            anchors.verticalCenter: parent.verticalCenter
                            KvText { width: parent.width; text: playlistRow.modelData.name; elide: Text.ElideRight }
                            KvText {
                                width: parent.width; style: KvType.caption; color: KvTheme.colors.textMuted
                                text: playlistRow.modelData.line; elide: Text.ElideRight
                            }
                        }
                    }
                }
                SmartSection {
                    width: listColumn.width
                    rows: page.smartRows
                    selected: page.selectedSmart
                    compact: !screen.desktop
                    onOpened: (id) => {
                        if (screen.desktop) page.selectSmart(id)
                        else smartPage.open(id)
                    }
                }
            }
            LibraryMessage {
                width: listBody.width
                height: 280
                visible: listBody.empty && !screen.desktop
                icon: KvIcons.regular(0xE6AA)
                title: screen.t.playlistsEmptyTitle
                text: screen.t.playlistsEmptyText
            }
        }

        // On the desktop the two buttons share the 300-pixel pane: without icons, each as wide as
        // its label needs and half of what is left, so that no language cuts "Import M3U".
        Row {
            id: footRow
            x: 16
            width: parent.width - 32
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            spacing: 8
            readonly property real room: width - spacing
            readonly property real need: importButton.implicitWidth + exportButton.implicitWidth
            function share(own) { return need <= room ? own + (room - need) / 2 : own * room / need }
            PillButton {
                id: importButton
                filled: false
                objectName: "importPlaylist"
                width: screen.desktop ? footRow.share(implicitWidth) : footRow.width
                icon: screen.desktop ? 0 : KvIcons.regular(0xE20C)
                label: screen.t.playlistsImport
                onTapped: screenActions.importFile()
            }
            PillButton {
                id: exportButton
                filled: false
                objectName: "exportPlaylist"
                visible: screen.desktop
                width: footRow.share(implicitWidth)
                label: screen.t.playlistsExport
                actionable: page.currentId >= 0
                onTapped: screenActions.exportPlaylist(page.currentId, page.currentName)
            }
        }
        Rectangle {
            visible: screen.desktop
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: KvTheme.colors.divider
        }
    }

    Item {
        id: detail
        visible: screen.desktop
        x: listPane.width
        width: screen.width - x
        height: screen.height

        Repeater {
            // Built afresh for every selected id.
            model: page.selectedSmart.length > 0 ? [page.selectedSmart] : []
            SmartPlaylistView {
                required property var modelData
                width: detail.width
                height: detail.height
                smartId: modelData
                actions: screenActions
                onEditRequested: (id) => dialogs.smartRules(id, "")
                onDeleteRequested: (id, name) => dialogs.confirmDeleteSmart(id, name, null)
            }
        }
        LibraryMessage {
            anchors.fill: parent
            visible: page.selectedSmart.length === 0 && page.hasValue && page.currentId < 0
            icon: KvIcons.regular(0xE6AA)
            title: screen.t.playlistsEmptyTitle
            text: screen.t.playlistsEmptyText
        }
        Repeater {
            // One view per playlist id, so that the selected row never carries over.
            model: page.selectedSmart.length === 0 && page.currentId >= 0 ? [page.currentId] : []
            PlaylistView {
                required property var modelData
                width: detail.width
                height: detail.height
                playlistId: modelData
                actions: screenActions
                onAddTracksRequested: (id) => dialogs.addTracks(id)
                onRenameRequested: (id, name) => dialogs.rename(id, name)
                onDeleteRequested: (id, name) => dialogs.confirmDelete(id, name)
            }
        }
    }

    // The phone's full page of a smart playlist.
    Rectangle {
        id: smartPage
        property string smartId: ""
        anchors.fill: parent
        visible: smartId.length > 0
        color: KvTheme.colors.background
        z: 100
        function open(id) { smartId = id }
        Loader {
            anchors.fill: parent
            active: smartPage.smartId.length > 0
            sourceComponent: SmartPlaylistView {
                smartId: smartPage.smartId
                compact: true
                actions: screenActions
                onBackRequested: smartPage.smartId = ""
                onEditRequested: (id) => dialogs.smartRules(id, "")
                onDeleteRequested: (id, name) => dialogs.confirmDeleteSmart(id, name, function() { smartPage.smartId = "" })
            }
        }
    }

    PlaylistDialogs { id: dialogs; actions: screenActions }
}
