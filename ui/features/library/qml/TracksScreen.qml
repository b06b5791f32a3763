// The music library as one long table: "/listen/music/tracks", or the favourites with
// fixed.favoritesOnly. The view model (TracksModel) decides; this view lays out the title line,
// the chips and selection bar, the column header, the rows and the menus and dialogs.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library

Item {
    id: screen
    objectName: "tracksScreen"
    property var params: ({})
    property var fixed: ({})
    property string location

    readonly property bool favoritesOnly: fixed.favoritesOnly === true
    readonly property bool compact: width < 1280
    readonly property real rowHeight: KvTheme.listRowHeight > 0 ? KvTheme.listRowHeight : 44
    readonly property var t: L10n.texts
    // The phone layout is another view of the same model (PhoneTracksLayout).
    readonly property bool phone: phoneLib.phone
    readonly property TracksModel tracksModel: tracks

    PhoneLibrary { id: phoneLib }
    Loader {
        id: phoneLayout
        anchors.fill: parent
        active: screen.phone
        sourceComponent: PhoneTracksLayout { tracks: screen.tracksModel; favoritesOnly: screen.favoritesOnly }
    }

    TracksModel {
        id: tracks
        favoritesOnly: screen.favoritesOnly
        host: screen
        onMenuRequested: (row) => screen.openMenuAt(row, 240, 160)
        onEditTagsRequested: (item) => tagEditor.open(item)
        onRemoveRequested: (title, text) => removeDialog.ask(title, text)
        onAddToPlaylistRequested: (ids) => screen.showAddToPlaylist(ids)
    }
    TrackActions { id: actions; host: screen }

    // The playlists' add-to dialog when the program has it, else the library's own picker.
    function showAddToPlaylist(ids) {
        const flow = Qt.createComponent("qrc:/Kestova/Playlists/AddToPlaylistFlow.qml")
        if (flow.status === Component.Ready) flow.createObject(screen, { ids: ids }).start()
        else playlistDialog.ask(ids)
    }

    // ---------------------------------------------------------------------------------- layout
    Column {
        id: top
        visible: !screen.phone
        x: 32
        width: screen.width - 64
        y: 24
        spacing: 14

        Item {
            width: parent.width
            height: 56
            Column {
                anchors.verticalCenter: parent.verticalCenter
                KvText {
                    style: KvType.display
                    text: screen.favoritesOnly ? screen.t.favoritesTitle : screen.t.tracksTitle
                }
                KvText {
                    objectName: "tracksCount"
                    style: KvType.bodySm
                    color: KvTheme.colors.textMuted
                    text: tracks.countText
                }
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                FieldBox {
                    id: filter
                    objectName: "tracksFilter"
                    width: 260
                    hint: screen.t.tracksFilterHint
                    onEdited: (text) => tracks.setFilter(text)
                    KvIcon {
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        icon: KvIcons.regular(0xE30C)
                        size: 16
                        color: KvTheme.colors.textFaint
                    }
                }
                PillButton {
                    objectName: "playAll"
                    label: screen.t.tracksPlayAll
                    icon: KvIcons.fill(0xE3D0)
                    fill: KvTheme.colors.play
                    ink: KvTheme.colors.onPlay
                    dim: 0.4
                    actionable: tracks.loadedCount > 0
                    onTapped: tracks.play(0)
                }
            }
        }

        // Chips, then the selection bar while more than one track is chosen.
        Flickable {
            width: parent.width
            height: 30
            contentWidth: chipRow.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: chipRow
                spacing: 8
                Repeater {
                    model: [
                        { key: "all", label: screen.t.chipAll },
                        { key: "favorites", label: screen.t.chipFavorites },
                        { key: "neverPlayed", label: screen.t.chipNeverPlayed },
                        { key: "hiRes", label: screen.t.chipHiRes },
                        { key: "missing", label: screen.t.chipMissing.replace("{n}", tracks.missingCount) },
                        { key: "addedThisMonth", label: screen.t.chipAddedThisMonth }
                    ]
                    Pressable {
                        id: chip
                        required property var modelData
                        readonly property bool on: tracks.generation >= 0 && tracks.chipOn(modelData.key)
                        objectName: "chip:" + modelData.key
                        visible: modelData.key !== "missing" || tracks.missingCount > 0
                        width: visible ? chipLabel.implicitWidth + 28 : -8
                        height: 30
                        radius: 999
                        selected: on
                        actionable: tracks.generation >= 0 && tracks.chipActive(modelData.key)
                        semanticLabel: modelData.label
                        hoverColor: KvTheme.colors.hover
                        onTapped: tracks.tapChip(modelData.key)
                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            color: chip.on ? KvTheme.colors.accentSoft : "transparent"
                            border.width: 1
                            border.color: chip.on ? KvTheme.colors.accentLine : KvTheme.colors.border
                            Behavior on color { ColorAnimation { duration: KvMotion.state } }
                        }
                        KvText {
                            id: chipLabel
                            anchors.centerIn: parent
                            style: KvType.label
                            color: chip.on ? KvTheme.colors.accentText : KvTheme.colors.textSecondary
                            text: chip.modelData.label
                        }
                    }
                }
                Row {
                    visible: tracks.chosenCount > 1
                    spacing: 8
                    height: 30
                    Item { width: 12; height: 1 }
                    KvText {
                        objectName: "selectionCount"
                        anchors.verticalCenter: parent.verticalCenter
                        style: KvType.labelStrong
                        text: tracks.selectedText
                    }
                    KvText { anchors.verticalCenter: parent.verticalCenter; text: " · "; color: KvTheme.colors.textFaint }
                    Pressable {
                        anchors.verticalCenter: parent.verticalCenter
                        width: nextLabel.implicitWidth + 8; height: 26; radius: 8
                        semanticLabel: screen.t.menuPlayNext
                        onTapped: tracks.enqueue(true)
                        KvText { id: nextLabel; anchors.centerIn: parent; style: KvType.labelStrong; color: KvTheme.colors.accent; text: screen.t.menuPlayNext }
                    }
                    KvText { anchors.verticalCenter: parent.verticalCenter; text: " · "; color: KvTheme.colors.textFaint }
                    Pressable {
                        id: addTo
                        anchors.verticalCenter: parent.verticalCenter
                        width: addLabel.implicitWidth + 16; height: 26; radius: 999
                        hoverColor: KvTheme.colors.hover
                        semanticLabel: screen.t.selectionAddTo
                        onTapped: addMenu.visible = !addMenu.visible
                        Rectangle { anchors.fill: parent; radius: 999; color: "transparent"; border.color: KvTheme.colors.border }
                        KvText { id: addLabel; anchors.centerIn: parent; style: KvType.label; text: screen.t.selectionAddTo }
                    }
                    IconButton {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: KvIcons.regular(0xE4F6)
                        label: screen.t.selectionClear
                        onTapped: tracks.clearSelection()
                    }
                }
            }
        }

        // The column header.
        Item {
            id: header
            width: parent.width
            height: 32
            Row {
                anchors.fill: parent
                HeaderCell { width: 40; label: screen.t.columnNumber; column: "" }
                HeaderCell { width: columns.title; label: screen.t.columnTitle; column: "title" }
                HeaderCell { width: columns.artist; label: screen.t.columnArtist; column: "artist" }
                HeaderCell { width: columns.album; visible: !screen.compact; label: screen.t.columnAlbum; column: "album" }
                HeaderCell { width: 110; visible: !screen.compact; label: screen.t.columnFormat; column: "format" }
                HeaderCell { width: 60; label: screen.t.columnDuration; column: "duration"; alignRight: true }
                Item { width: 36; height: 1 }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: KvTheme.colors.divider }
        }
    }

    QtObject {
        id: columns
        readonly property real fixedWidth: 40 + 60 + 36 + (screen.compact ? 0 : 110)
        readonly property real shares: screen.compact ? 33 : 46
        readonly property real rest: Math.max(0, top.width - fixedWidth)
        readonly property real title: rest * 20 / shares
        readonly property real artist: rest * 13 / shares
        readonly property real album: screen.compact ? 0 : rest * 13 / shares
    }

    component HeaderCell: Pressable {
        id: cell
        property string label
        property string column
        property bool alignRight: false
        readonly property bool active: column !== "" && tracks.sort === column
        height: 32
        actionable: column !== ""
        cursorShape: column !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        semanticLabel: column === "" ? label
            : screen.t.sortBy.replace("{column}", label)
              + (active ? (tracks.ascending ? screen.t.sortAscending : screen.t.sortDescending) : "")
        onTapped: tracks.setSort(column)
        Row {
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: cell.alignRight ? parent.right : undefined
            anchors.left: cell.alignRight ? undefined : parent.left
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 4
            KvText {
                style: KvType.overline
                color: cell.active ? KvTheme.colors.accent : KvTheme.colors.textMuted
                text: cell.label.toUpperCase()
            }
            KvIcon {
                visible: cell.active
                anchors.verticalCenter: parent.verticalCenter
                icon: KvIcons.regular(0xE08E)
                size: 12
                color: KvTheme.colors.accent
                rotation: tracks.ascending ? 0 : 180
            }
        }
    }

    // ------------------------------------------------------------------------------------ body
    Item {
        id: body
        anchors.top: parent.top
        anchors.topMargin: screen.phone ? (phoneLayout.item ? phoneLayout.item.bodyTop : 0) : top.y + top.height + 4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        LibraryErrorView {
            anchors.fill: parent
            visible: tracks.error.length > 0
            error: tracks.error
            onRetry: tracks.reload()
        }
        SkeletonList {
            anchors.fill: parent
            visible: tracks.error.length === 0 && tracks.total === 0 && tracks.loading && !screen.phone
            count: 8
            rowHeight: 44
            inset: 32
        }
        readonly property bool noRows: tracks.error.length === 0 && !tracks.loading && tracks.total === 0
        LibraryMessage {
            anchors.fill: parent
            visible: parent.noRows && tracks.emptyView === "favorites"
            icon: KvIcons.regular(0xE2A8)
            title: screen.t.noFavoritesTitle
            text: screen.t.noFavoritesText
        }
        // A filter or a chip that matches nothing: the library itself is not empty.
        LibraryMessage {
            objectName: "tracksNoMatch"
            anchors.fill: parent
            visible: parent.noRows && tracks.emptyView === "noMatch"
            icon: KvIcons.regular(0xE30C)
            title: tracks.noMatchTitle
            text: screen.t.searchNoResultText
        }
        LibraryEmpty {
            objectName: "tracksLibraryEmpty"
            anchors.fill: parent
            visible: parent.noRows && tracks.emptyView === "library"
            icon: KvIcons.regular(0xE340)
            title: screen.t.noTracksTitle
            baseMessage: screen.t.noTracksText
            folderKind: "music"
            onChanged: tracks.reload()
            onAddFolderRequested: (kind) => actions.addFolderAndScan(kind)
        }

        ListView {
            id: list
            objectName: "tracksList"
            anchors.fill: parent
            anchors.leftMargin: 32
            anchors.rightMargin: 32
            visible: tracks.error.length === 0 && tracks.total > 0 && !screen.phone
            model: screen.phone ? null : tracks
            clip: true
            focus: true
            activeFocusOnTab: true
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            cacheBuffer: 0
            // The cursor is the model's, not the view's current item: a current item is kept
            // outside the pool of recycled rows and would be built anew at every jump.
            currentIndex: -1
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_PageDown || event.key === Qt.Key_PageUp) {
                    // The view moves by a page first, so the cursor lands on a row already shown.
                    const page = Math.max(1, Math.floor(list.height / screen.rowHeight) - 1)
                    const step = event.key === Qt.Key_PageDown ? page : -page
                    const last = Math.max(0, list.contentHeight - list.height)
                    list.contentY = list.originY + Math.max(0, Math.min(last, list.contentY - list.originY + step * screen.rowHeight))
                    tracks.moveCursor(Math.max(0, tracks.cursor) + step, event.modifiers & Qt.ShiftModifier)
                    event.accepted = true
                } else {
                    event.accepted = tracks.key(event.key, event.modifiers)
                }
            }
            Connections {
                target: tracks
                // Rows have one height: the cursor row is brought into view by moving the content
                // alone, only when it is outside.
                function onSelectionChanged() {
                    if (tracks.cursor < 0) return
                    const top = tracks.cursor * screen.rowHeight
                    const y = list.contentY - list.originY
                    if (top < y) list.contentY = list.originY + top
                    else if (top + screen.rowHeight > y + list.height)
                        list.contentY = list.originY + top + screen.rowHeight - list.height
                }
            }

            // The row under the pointer, from the pointer's place in the list and the scroll: it
            // follows a scroll at once, without waiting for a hover event on the moved rows.
            readonly property int hoveredRow: {
                if (!rowHover.hovered) return -1
                const p = rowHover.point.position
                if (p.x < x || p.x >= x + width || p.y < y || p.y >= y + height) return -1
                const row = Math.floor((p.y - y + contentY - originY) / screen.rowHeight)
                return row < tracks.total ? row : -1
            }

            // One pointer handler for every row, behind them: presses, taps, double taps and the
            // menu button. Recycled rows hold no handler of their own but the heart.
            MouseArea {
                id: rowPointer
                parent: list.contentItem
                z: -1
                y: list.originY
                width: list.width
                height: list.contentHeight
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                function rowAt(m) {
                    const p = mapToItem(list.contentItem, m.x, m.y)
                    return list.indexAt(p.x, p.y)
                }
                onPressed: (m) => {
                    if (m.button !== Qt.LeftButton) return
                    const row = rowAt(m)
                    if (row < 0) return
                    list.forceActiveFocus()
                    tracks.pointerDown(row, m.modifiers & Qt.ControlModifier, m.modifiers & Qt.ShiftModifier)
                }
                onClicked: (m) => {
                    const row = rowAt(m)
                    if (m.button === Qt.LeftButton && row >= 0) tracks.click(row)
                }
                onDoubleClicked: (m) => {
                    const row = rowAt(m)
                    if (m.button === Qt.LeftButton && row >= 0) tracks.play(row)
                }
                onReleased: (m) => {
                    const row = rowAt(m)
                    if (m.button !== Qt.RightButton || row < 0) return
                    const p = mapToItem(screen, m.x, m.y)
                    screen.openMenuAt(row, p.x, p.y)
                }
            }

            delegate: TrackRow {
                width: list.width
                height: screen.rowHeight
                compact: screen.compact
                hovered: index === list.hoveredRow
                columnTitle: columns.title
                columnArtist: columns.artist
                columnAlbum: columns.album
                onHeart: (row) => tracks.toggleFavorite(row)
            }
        }
        HoverHandler { id: rowHover }
        ScrollHandle { flickable: list; anchors.right: parent.right; anchors.rightMargin: 8; height: list.height; y: list.y }
    }

    Connections {
        target: actions
        function onFolderAdded() { tracks.reload() }
    }

    // ------------------------------------------------------------------------ menus and dialogs
    function openMenuAt(row, x, y) {
        contextMenu.entries = tracks.openMenu(row)
        contextMenu.x = Math.min(x, screen.width - 250 - 8)
        contextMenu.y = Math.min(y, screen.height - contextMenu.implicitHeight - 8)
        contextMenu.visible = contextMenu.entries.length > 0
        contextMenu.forceActiveFocus()
    }

    MouseArea {
        anchors.fill: parent
        visible: contextMenu.visible || addMenu.visible
        onPressed: { contextMenu.visible = false; addMenu.visible = false; list.forceActiveFocus() }
    }

    MenuBox {
        id: contextMenu
        onChosen: (act) => { visible = false; list.forceActiveFocus(); tracks.run(act) }
        onDismissed: list.forceActiveFocus()
    }
    MenuBox {
        id: addMenu
        x: Math.min(screen.width - 258, top.x + chipRow.implicitWidth - 120)
        y: top.y + 56 + 14 + 34
        entries: [{ act: "queue", label: screen.t.menuAddToQueue, hint: "", style: "" },
                  { act: "playlist", label: screen.t.menuAddToPlaylist, hint: "", style: "" }]
        onChosen: (act) => { visible = false; tracks.run(act) }
    }

    ConfirmDialog {
        id: removeDialog
        anchors.fill: parent
        cancelLabel: screen.t.cancel
        confirmLabel: screen.t.removeConfirm
        onConfirmed: tracks.confirmRemove()
        onClosed: list.forceActiveFocus()
    }
    PlaylistDialog {
        id: playlistDialog
        anchors.fill: parent
        actions: actions
    }
    TagEditor {
        id: tagEditor
        anchors.fill: parent
        onFinished: (result) => {
            if (result) tracks.replaceItem(result)
            list.forceActiveFocus()
        }
    }
}
