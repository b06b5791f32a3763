// One playlist: its head (mosaic, age, name, summary, Play, Add tracks, menu), its entries as a
// reorderable list (drag on the handle, Alt+↑/↓, the row's step actions), and the keyboard hint.
// Keys reach PlaylistViewModel.key while the view has the focus.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library
import Kestova.Playlists

FocusScope {
    id: view
    objectName: "playlistView"
    property double playlistId: -1
    property bool compact: false
    property PlaylistActions actions
    readonly property var t: L10n.texts
    readonly property alias model: entryModel
    readonly property real rowHeight: compact ? 60 : 48

    signal addTracksRequested(double id)
    signal renameRequested(double id, string name)
    signal deleteRequested(double id, string name)

    PlaylistViewModel { id: entryModel; playlistId: view.playlistId }

    Keys.onPressed: (event) => {
        if (entryModel.key(event.key, event.modifiers, event.isAutoRepeat)) event.accepted = true
    }

    LibraryMessage {
        anchors.fill: parent
        visible: entryModel.status === "none"
        icon: KvIcons.regular(0xE6AA)
        title: view.t.playlistsEmptyTitle
        text: view.t.playlistsEmptyText
    }

    Item {
        id: body
        anchors.fill: parent
        visible: entryModel.status === "ready"

        Row {
            id: head
            x: view.compact ? 16 : 32
            y: view.compact ? 12 : 28
            width: parent.width - 2 * x
            spacing: 20
            PlaylistMosaic {
                id: mosaic
                covers: entryModel.covers
                size: view.compact ? 96 : 132
                seed: view.playlistId
            }
            Column {
                width: head.width - mosaic.width - head.spacing
                anchors.bottom: mosaic.bottom
                spacing: 6
                KvText { style: KvType.overline; color: KvTheme.colors.textMuted; text: entryModel.overline }
                KvText {
                    objectName: "playlistName"
                    width: parent.width
                    style: KvType.display
                    size: view.compact ? 24 : 34
                    text: entryModel.name
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                KvText { objectName: "playlistLine"; style: KvType.bodySm; color: KvTheme.colors.textMuted; text: entryModel.line }
                Row {
                    spacing: 10
                    topPadding: 6
                    PillButton {
                        size: "large"
                        fill: KvTheme.colors.play
                        ink: KvTheme.colors.onPlay
                        objectName: "playlistPlay"
                        icon: KvIcons.fill(0xE3D0)
                        label: view.t.playlistPlay
                        actionable: entryModel.count > 0
                        onTapped: entryModel.play(0)
                    }
                    PillButton {
                        filled: false
                        objectName: "playlistAddTracks"
                        icon: KvIcons.regular(0xE3D4)
                        label: view.t.playlistAddTracks
                        onTapped: view.addTracksRequested(view.playlistId)
                    }
                    DiscButton {
                        id: moreButton
                        objectName: "playlistMore"
                        diameter: 36; iconSize: 18
                        icon: KvIcons.regular(0xE1FE)
                        label: view.t.playlistMoreOptions
                        onTapped: menu.visible = !menu.visible
                    }
                }
            }
        }

        KvText {
            visible: entryModel.count === 0
            x: head.x
            anchors.top: head.bottom
            anchors.topMargin: 28
            color: KvTheme.colors.textMuted
            text: view.t.playlistEmpty
        }

        ListView {
            id: list
            objectName: "playlistEntries"
            x: view.compact ? 8 : 24
            width: parent.width - 2 * x
            anchors.top: head.bottom
            anchors.topMargin: 24
            anchors.bottom: hint.visible ? hint.top : parent.bottom
            anchors.bottomMargin: 8
            clip: true
            visible: entryModel.count > 0
            model: entryModel
            boundsBehavior: Flickable.StopAtBounds
            property int dragFrom: -1
            property real dragY: 0
            interactive: dragFrom < 0

            delegate: PlaylistRow {
                width: list.width
                compact: view.compact
                opacity: list.dragFrom === index ? 0.3 : (missing ? 0.72 : 1)
                onTapped: (i) => {
                    if (view.compact) { entryModel.play(i); return }
                    entryModel.select(i)
                    view.forceActiveFocus()
                }
                onDoubleTapped: (i) => { if (!view.compact) entryModel.play(i) }
                onRemoveRequested: (i) => entryModel.removeAt(i)
                onStepRequested: (i, s) => entryModel.step(i, s)
                onDragMoved: (i, y) => { list.dragFrom = i; list.dragY = mapToItem(list.contentItem, 0, y).y }
                onDragEnded: (i, y) => list.drop(i, mapToItem(list.contentItem, 0, y).y)
            }

            // The slot under the pointer: k is the gap above entry k (n below the last one).
            function drop(from, contentY) {
                const moved = dragFrom >= 0
                dragFrom = -1
                if (!moved) return
                const slot = Math.max(0, Math.min(entryModel.count, Math.round(contentY / view.rowHeight)))
                if (slot === from || slot === from + 1) return
                entryModel.move(from, slot > from ? slot - 1 : slot)
            }

            Rectangle {
                // The dragged entry, lifted.
                visible: list.dragFrom >= 0
                width: list.width
                height: view.rowHeight
                y: list.dragY - list.contentY - height / 2
                radius: 12
                color: KvTheme.colors.surfaceRaised
                border.width: 1
                border.color: KvTheme.colors.accent
                z: 10
                Rectangle { anchors.fill: parent; anchors.topMargin: 6; z: -1; radius: 12; color: "#66000000" }
                KvText {
                    x: 80; anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 100
                    elide: Text.ElideRight
                    text: list.dragFrom >= 0 && list.itemAtIndex(list.dragFrom) ? list.itemAtIndex(list.dragFrom).title : ""
                }
            }
            Timer {
                // Scrolls while a drag is near an edge.
                interval: 16
                repeat: true
                running: list.dragFrom >= 0
                onTriggered: {
                    const top = list.dragY - list.contentY
                    const speed = 50 * 16 / 1000 * 10
                    if (top < 40) list.contentY = Math.max(0, list.contentY - speed)
                    else if (top > list.height - 40)
                        list.contentY = Math.min(Math.max(0, list.contentHeight - list.height), list.contentY + speed)
                }
            }
        }

        KvText {
            id: hint
            objectName: "keyboardHint"
            visible: entryModel.count > 0 && !view.compact
            x: list.x + 8
            width: list.width - 16
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            style: KvType.caption
            color: KvTheme.colors.textFaint
            elide: Text.ElideRight
            text: view.t.playlistKeyboardHint
        }

        MenuBox {
            id: menu
            objectName: "playlistMenu"
            x: Math.min(body.width - width - 16, head.x + mosaic.width + head.spacing + 300)
            y: head.y + head.height + 4
            entries: [{ act: "export", label: view.t.playlistsExport, hint: "", style: "" },
                      { act: "rename", label: view.t.playlistRename, hint: "", style: "" },
                      { act: "delete", label: view.t.playlistDeleteMenu, hint: "", style: "danger" }]
            onChosen: (act) => {
                visible = false
                if (act === "export") view.actions.exportPlaylist(view.playlistId, entryModel.name)
                else if (act === "rename") view.renameRequested(view.playlistId, entryModel.name)
                else if (act === "delete") view.deleteRequested(view.playlistId, entryModel.name)
            }
        }
    }
}
