// The phone form of the tracks and favourites screens over the screen's TracksModel: the library
// header, a toolbar (count line, sort chip, quick chips, shuffle, list or grid switch) and the
// list or the grid of the loaded rows. `bodyTop` is where the screen's own error and empty views
// start. A row's long press or more button opens the item sheet, which first makes that row the
// only chosen one; its actions run through the model like the desktop menu's.
import QtQuick
import Kestova.Design
import Kestova.Controls
import Kestova.L10n
import Kestova.Views
import Kestova.Library

Item {
    id: layout
    objectName: "phoneTracks"
    property TracksModel tracks
    property bool favoritesOnly: false
    readonly property real bodyTop: toolbar.y + toolbar.height
    readonly property var t: L10n.texts
    readonly property bool showsRows: tracks.error.length === 0 && (tracks.loadedCount > 0 || tracks.loading)
    readonly property var sortLabels: ({ title: t.columnTitle, artist: t.columnArtist, album: t.columnAlbum,
                                         format: t.columnFormat, duration: t.columnDuration, added: t.groupSortAdded })

    PhoneLibrary { id: lib }
    TrackActions { id: actions; host: layout }
    TrackInfoSheet { id: info; parent: layout; anchors.fill: parent; z: 10 }

    PhoneLibraryHeader {
        id: header
        route: layout.favoritesOnly ? "/listen/music/favorites" : "/listen/music/tracks"
        title: layout.favoritesOnly ? layout.t.favoritesTitle : ""
    }

    Item {
        id: toolbar
        y: header.height
        width: layout.width
        height: 66
        Flickable {
            id: strip
            x: 20
            width: parent.width - x - buttons.width - 16
            height: parent.height
            contentWidth: stripRow.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: stripRow
                height: strip.height
                spacing: 8
                KvText {
                    objectName: "phoneCount"
                    anchors.verticalCenter: parent.verticalCenter
                    style: KvType.labelStrong
                    color: KvTheme.colors.textSecondary
                    text: layout.tracks.countText
                }
                Item { width: 4; height: 1 }
                TallChip {
                    objectName: "phoneSortChip"
                    label: layout.sortLabels[layout.tracks.sort] || ""
                    icon: KvIcons.regular(0xE08E)
                    iconRotation: layout.tracks.ascending ? 0 : 180
                    onTapped: layout.openSortSheet()
                }
                Repeater {
                    model: [
                        { key: "all", label: layout.t.chipAll },
                        { key: "favorites", label: layout.t.chipFavorites },
                        { key: "neverPlayed", label: layout.t.chipNeverPlayed },
                        { key: "hiRes", label: layout.t.chipHiRes },
                        { key: "missing", label: layout.t.chipMissing.replace("{n}", layout.tracks.missingCount) },
                        { key: "addedThisMonth", label: layout.t.chipAddedThisMonth }
                    ]
                    TallChip {
                        required property var modelData
                        visible: modelData.key !== "missing" || layout.tracks.missingCount > 0
                        label: modelData.label
                        on: layout.tracks.generation >= 0 && layout.tracks.chipOn(modelData.key)
                        actionable: layout.tracks.generation >= 0 && layout.tracks.chipActive(modelData.key)
                        onTapped: layout.tracks.tapChip(modelData.key)
                    }
                }
                Item { width: 24; height: 1 }
            }
        }
        // The strip's last tenth fades into the background.
        Rectangle {
            x: strip.x + strip.width * 0.9
            width: strip.width * 0.1 + 1
            height: strip.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(KvTheme.colors.background.r, KvTheme.colors.background.g, KvTheme.colors.background.b, 0) }
                GradientStop { position: 1; color: KvTheme.colors.background }
            }
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            ToolbarButton {
                objectName: "phoneShuffle"
                icon: KvIcons.regular(0xE422)
                label: layout.t.barShuffle
                actionable: layout.tracks.loadedCount > 0
                onTapped: lib.shuffle(layout.tracks)
            }
            ToolbarButton {
                objectName: "phoneGridSwitch"
                icon: lib.grid ? KvIcons.regular(0xE2F0) : KvIcons.regular(0xE464)
                label: lib.grid ? layout.t.groupViewList : layout.t.groupViewGrid
                onTapped: lib.setGrid(!lib.grid)
            }
        }
    }

    Item {
        id: area
        y: layout.bodyTop
        width: layout.width
        height: layout.height - y
        visible: layout.showsRows

        ListView {
            id: list
            objectName: "phoneTracksList"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            opacity: lib.grid ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: KvMotion.screen } }
            model: lib.grid ? null : layout.tracks
            spacing: 3
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            bottomMargin: 24
            delegate: PhoneTrackRow {
                required property int index
                required property var model
                width: list.width
                itemId: model.itemId
                title: model.title
                artist: model.artist
                format: model.format
                missing: model.missing
                cover: model.cover
                current: model.playing
                first: index === 0
                last: index === layout.tracks.total - 1
                moreKey: "track-more-" + model.itemId
                onTapped: layout.tracks.play(index)
                onMore: layout.openSheet(index)
            }
        }
        GridView {
            id: grid
            objectName: "phoneTracksGrid"
            readonly property real tile: lib.tileWidth(area.width)
            x: 20
            width: area.width - 30
            height: area.height
            opacity: lib.grid ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: KvMotion.screen } }
            model: lib.grid ? layout.tracks : null
            cellWidth: tile + 10
            cellHeight: tile + 54 + 14
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            bottomMargin: 24
            delegate: PhoneTrackTile {
                required property int index
                required property var model
                width: grid.tile
                itemId: model.itemId
                title: model.title
                artist: model.artist
                format: model.format
                missing: model.missing
                cover: model.cover
                current: model.playing
                onTapped: layout.tracks.play(index)
                onMore: layout.openSheet(index)
            }
        }
    }

    // ------------------------------------------------------------------------------- sheets
    function openSheet(row) {
        const item = lib.itemAt(layout.tracks, row)
        if (item.id === undefined) return
        layout.tracks.click(row)
        const favourite = item.favorite === true
        const id = item.id
        const first = [
            { icon: KvIcons.regular(0xE6AC), label: t.menuPlayNext, onTap: function() { layout.tracks.run("playNext") } },
            { icon: KvIcons.regular(0xE2F8), label: t.menuAddToQueue, onTap: function() { layout.tracks.run("queue") } },
            { icon: KvIcons.regular(0xE3D4), label: t.menuAddToPlaylist, onTap: function() { layout.tracks.run("playlist") } }
        ]
        if (!item.video && !item.missing)
            first.push({ icon: KvIcons.regular(0xE77E), label: t.menuStartRadio, onTap: function() { layout.tracks.run("radio") } })
        first.push({ icon: favourite ? KvIcons.fill(0xE2A8) : KvIcons.regular(0xE2A8),
                     label: favourite ? t.heartRemove : t.heartAdd,
                     onTap: function() {
                         const at = lib.rowOfId(layout.tracks, id)
                         if (at >= 0) layout.tracks.toggleFavorite(at)
                     } })
        const second = []
        if (item.album) second.push({ icon: KvIcons.regular(0xE340), label: t.sheetGoToAlbum, onTap: function() { actions.openGroup("album", item.album) } })
        if (item.artist) second.push({ icon: KvIcons.regular(0xE340), label: t.sheetGoToArtist, onTap: function() { actions.openGroup("artist", item.artist) } })
        second.push({ icon: KvIcons.regular(0xE2CE), label: t.sheetTrackInfo, onTap: function() { info.show(item) } })
        // Device media (share, delete from the phone) is not supported in this build.
        const third = [{ icon: KvIcons.regular(0xE4A6), label: t.menuRemove, destructive: true,
                         onTap: function() { layout.tracks.run("remove") } }]
        KvToasts.showActionSheet(layout, [first, second, third],
                                 { title: item.title, subtitle: item.artist ? item.artist : t.artistUnknown,
                                   cover: item.thumbnail || "" })
    }

    function openSortSheet() {
        const keys = ["title", "artist", "album", "added", "duration"]
        const entries = keys.map(function(key) {
            const current = layout.tracks.sort === key
            return { icon: current ? KvIcons.regular(0xE08E) : KvIcons.regular(0xE03E),
                     label: layout.sortLabels[key], detail: current ? "✓" : "",
                     onTap: function() { layout.tracks.setSort(key) } }
        })
        KvToasts.showActionSheet(layout, [entries], { title: t.phoneSortTitle, subtitle: "", cover: "" })
    }

    // ---------------------------------------------------------------------------- components
    component TallChip: Pressable {
        id: chip
        property string label
        property int icon: 0
        property real iconRotation: 0
        property bool on: false
        width: visible ? chipRow.implicitWidth + 32 : -8
        height: 40
        radius: 999
        selected: on
        semanticLabel: label
        hoverColor: KvTheme.colors.hover
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: chip.on ? KvTheme.colors.accentSoft : "transparent"
            border.width: 1
            border.color: chip.on ? KvTheme.colors.accentLine : KvTheme.colors.border
            Behavior on color { ColorAnimation { duration: KvMotion.state } }
        }
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            KvIcon {
                visible: chip.icon !== 0
                anchors.verticalCenter: parent.verticalCenter
                icon: chip.icon
                size: 14
                rotation: chip.iconRotation
                color: KvTheme.colors.textSecondary
            }
            KvText {
                anchors.verticalCenter: parent.verticalCenter
                style: KvType.label
                color: chip.on ? KvTheme.colors.accentText : KvTheme.colors.textSecondary
                text: chip.label
            }
        }
    }

    component ToolbarButton: Pressable {
        id: button
        property int icon: 0
        property string label
        width: 46
        height: 46
        radius: 999
        pressScale: 0.88
        semanticLabel: label
        tooltip: label
        hoverColor: KvTheme.colors.hover
        KvIcon {
            anchors.centerIn: parent
            icon: button.icon
            size: 22
            color: button.actionable ? KvTheme.colors.text : KvTheme.colors.textFaint
        }
    }
}
